// Rendering of a paramline frame: a 1 %-trimmed automatic range (or the
// caller's bar placed on the count axis), a linear map to 8 bits with
// brightness, the isotherm band and the palette lookup; and the stretched
// float image. Counts are the signed 16-bit values of the frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gray_temperature.h"

namespace lumo {

struct count_range {
    int32_t lo;
    int32_t hi;
};

// Histogram of signed counts, bin = count + 32768.
std::vector<uint32_t> count_histogram(const int16_t *counts, size_t n);

// hi: first count walking down from 32767 at which `trim` pixels are
// counted; lo likewise walking up from -32768.
count_range trimmed_range(const std::vector<uint32_t> &histogram, uint32_t trim);

struct linear_map {
    float gain;
    float offset;
};

// The camera's map of a count range to 8 bits; brightness 0..100 moves it
// by -100..+100 levels.
linear_map map_for_range(count_range range, int32_t brightness);

// trunc(gain * c + offset) kept within 0..255 (a non-finite value gives 0).
uint8_t map_to_8bit(int32_t count, linear_map m);
float map_to_float(int32_t count, linear_map m);

struct render_settings {
    int32_t palette = 0;             // 0..9
    bool isotherm = false;
    float isotherm_high = 0, isotherm_low = 0;  // degC
    bool manual_bar = false;
    float bar_high = 0, bar_low = 0;             // degC
    int32_t brightness = 50;
};

// How an 8-bit level becomes a palette entry (blue, green, red) under the
// settings: inside the isotherm band the chosen palette, outside it the
// first; without an isotherm a manual bar sends the levels past its ends
// to the palette's ends.
struct level_colouring {
    const uint8_t (*current)[3];
    const uint8_t (*outside)[3];
    int32_t iso_low, iso_high, bar_low, bar_high;
    bool isotherm, manual_bar;

    const uint8_t *entry(int32_t v) const {
        if (isotherm) return (iso_low < v && v < iso_high) ? current[v] : outside[v];
        if (manual_bar) {
            if (v < bar_low) v = 0;
            else if (v > bar_high) v = 255;
        }
        return current[v];
    }
};

// The colouring for a map over `range`, with the isotherm's two counts
// (high, low); an isotherm band is kept within a manual bar.
level_colouring colouring_for(const render_settings &s, linear_map m, count_range range, const int16_t iso_counts[2]);

struct reported_range {
    float high;
    float low;
};

// Renders n counts into rgb (3 * n bytes: red, green, blue). Returns 0, or
// the negative code of a failed conversion; `reported` is the range the
// color bar shows afterwards (the bar's own when manual).
int32_t render(const int16_t *counts, size_t n, const uint8_t *paramline, size_t paramline_size,
               const lumo_measure_param &mp, const render_settings &settings, uint8_t *rgb,
               reported_range &reported);

// The automatic map at brightness 50, each value kept as a float.
void stretch(const int16_t *counts, size_t n, float *out);

}  // namespace lumo
