// The range walk counts whole bins, so a frame of fewer than 100 pixels
// (trim 0) takes the extreme counts 32767 and -32768 as its range.
#include "render.h"

#include <algorithm>
#include <cmath>

#include "lumo_tables.h"

namespace lumo {

// 65536 bins, one for each int16 value. A count c lands in bin c + 32768, so -32768 falls in bin 0
// and 32767 in bin 65535.
std::vector<uint32_t> count_histogram(const int16_t *counts, size_t n) {
    std::vector<uint32_t> h(65536, 0);
    for (size_t i = 0; i < n; ++i) ++h[static_cast<size_t>(int32_t{counts[i]} + 32768)];
    return h;
}

// Each walk stops at the first count where the running total reaches trim. For a full 640 by 512
// frame, render passes a trim of 3276, which cuts about 1 % of pixels from each end.
count_range trimmed_range(const std::vector<uint32_t> &histogram, uint32_t trim) {
    count_range r{-32768, -32768};
    uint64_t seen = 0;
    for (int32_t c = 32767; c >= -32768; --c) {
        seen += histogram[static_cast<size_t>(c + 32768)];
        if (seen >= trim) {
            r.hi = c;
            break;
        }
    }
    seen = 0;
    for (int32_t c = -32768; c <= 32767; ++c) {
        seen += histogram[static_cast<size_t>(c + 32768)];
        if (seen >= trim) {
            r.lo = c;
            break;
        }
    }
    return r;
}

linear_map map_for_range(count_range range, int32_t brightness) {
    const int32_t span = range.hi - range.lo;
    // A narrow range is padded so that sensor noise on a flat scene does not
    // fill the whole bar.
    const int32_t pad = span >= 128 ? 128 : (128 - span) / 2 + 128;
    // Example: a span of 1000 keeps a pad of 128, giving a gain of 150 / 1128 * 1.5 ≈ 0.1995. A
    // flat span of 0 gets a pad of 192 and a gain of about 1.17.
    const float gain = 150.0f / (span + pad) * 75 / 50;
    // brightness * 100 / 50 is integer arithmetic and is applied before the float subtraction.
    const float offset = brightness * 100 / 50 - gain * (range.hi + range.lo) / 2;
    return {gain, offset};
}

float map_to_float(int32_t count, linear_map m) {
    const float v = m.gain * count + m.offset;
    // A NaN fails both tests and becomes 0.
    return v >= 255.0f ? 255.0f : (v > 0.0f ? v : 0.0f);
}

uint8_t map_to_8bit(int32_t count, linear_map m) { return static_cast<uint8_t>(map_to_float(count, m)); }

level_colouring colouring_for(const render_settings &s, linear_map m, count_range range, const int16_t iso_counts[2]) {
    // iso_counts[1] is the count of the low threshold and iso_counts[0] the count of the high one,
    // in the order render passed them to converttemper2gray.
    level_colouring c{palettes[std::clamp<int32_t>(s.palette, 0, palette_count - 1)],
                      palettes[0],
                      map_to_8bit(iso_counts[1], m),
                      map_to_8bit(iso_counts[0], m),
                      map_to_8bit(range.lo, m),
                      map_to_8bit(range.hi, m),
                      s.isotherm,
                      s.manual_bar};
    if (s.isotherm && s.manual_bar) {
        c.iso_low = std::max(c.iso_low, c.bar_low);
        c.iso_high = std::min(c.iso_high, c.bar_high);
    }
    return c;
}

int32_t render(const int16_t *counts, size_t n, const uint8_t *paramline, size_t paramline_size,
               const lumo_measure_param &mp, const render_settings &s, uint8_t *rgb, reported_range &reported) {
    const std::vector<uint32_t> histogram = count_histogram(counts, n);
    count_range range = trimmed_range(histogram, static_cast<uint32_t>(n / 100));
    reported_range shown{s.bar_high, s.bar_low};
    if (s.manual_bar) {
        const float bar[2] = {s.bar_high, s.bar_low};
        int16_t bar_counts[2];
        const int32_t st = converttemper2gray(bar, paramline, paramline_size, 2, mp, bar_counts);
        if (st != 0) return st;
        range = {bar_counts[1], bar_counts[0]};
    } else {
        // The reported temperatures come from a looser 0.2 % trim (655 pixels on a full frame), so
        // the bar can show a wider span than the one the map uses.
        const count_range wide = trimmed_range(histogram, static_cast<uint32_t>(n * 0.2 / 100));
        const int16_t ends[2] = {static_cast<int16_t>(wide.hi), static_cast<int16_t>(wide.lo)};
        float ends_c[2];
        const int32_t st = convertgray2temper(ends, paramline, paramline_size, 2, mp, ends_c);
        if (st != 0) return st;
        shown = {ends_c[0], ends_c[1]};
    }
    const float iso[2] = {s.isotherm_high, s.isotherm_low};
    int16_t iso_counts[2];
    // The isotherm thresholds are converted on every call, whether the isotherm is on or off.
    const int32_t st = converttemper2gray(iso, paramline, paramline_size, 2, mp, iso_counts);
    if (st != 0) return st;

    const linear_map m = map_for_range(range, s.brightness);
    const level_colouring colouring = colouring_for(s, m, range, iso_counts);
    for (size_t i = 0; i < n; ++i) {
        // Palette entries are blue, green, red; the output is written red first.
        const uint8_t *entry = colouring.entry(map_to_8bit(counts[i], m));
        rgb[3 * i] = entry[2];
        rgb[3 * i + 1] = entry[1];
        rgb[3 * i + 2] = entry[0];
    }
    reported = shown;
    return 0;
}

void stretch(const int16_t *counts, size_t n, float *out) {
    const std::vector<uint32_t> histogram = count_histogram(counts, n);
    const linear_map m = map_for_range(trimmed_range(histogram, static_cast<uint32_t>(n / 100)), 50);
    for (size_t i = 0; i < n; ++i) out[i] = map_to_float(counts[i], m);
}

}  // namespace lumo
