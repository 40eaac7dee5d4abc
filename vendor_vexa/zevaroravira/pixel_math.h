// Per-pixel arithmetic of the library as small pure functions, so that every
// step can be checked against values worked out by hand. Types are the ones
// the results depend on: change one and a last bit may move.
#pragma once

#include <cmath>
#include <cstdint>

#include "zevaroravira.h"

namespace zevaroravira {

inline constexpr uint32_t y14_max = 16383;     // largest 14-bit value
inline constexpr uint32_t y14_levels = 16384;  // entries of histogram, accumulation and map

inline uint32_t image_width(image_res res) { return res & 0xFFFFu; }
inline uint32_t image_height(image_res res) { return res >> 16; }
inline uint64_t image_pixels(image_res res) { return uint64_t{image_width(res)} * image_height(res); }

// A 16-bit value indexes the 256-entry palettes through its top 8 of 14
// bits; values beyond 14 bits are outside the contract and take the hottest
// entry rather than reading past the table.
constexpr uint8_t palette_index(uint16_t value) {
    const uint32_t index = uint32_t{value} >> 6;
    return static_cast<uint8_t>(index > 255u ? 255u : index);
}

// Index into the 16384-entry map: caller data beyond 14 bits is clamped.
constexpr uint32_t map_index(uint32_t value) { return value > y14_max ? y14_max : value; }

// Noise-reduction weights by distance class (rows) and by the difference
// d = 0..15 to the centre (columns).
inline constexpr int32_t snr_weight_table[6][16] = {
    {12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // centre
    {7, 7, 6, 6, 5, 4, 4, 3, 3, 2, 1, 1, 0, 0, 0, 0},   // edge neighbour
    {6, 6, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1, 0, 0, 0, 0},   // diagonal
    {5, 5, 4, 4, 4, 3, 3, 2, 2, 2, 1, 1, 0, 0, 0, 0},   // two steps straight
    {4, 4, 4, 3, 3, 3, 2, 2, 2, 1, 1, 1, 0, 0, 0, 0},   // distance 3
    {3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0},   // corner of the 5 x 5 window
};

// Weight of a neighbour at (dy, dx) from the centre differing from it by d
// (0..15); neighbours differing by more are skipped before this is asked.
constexpr int32_t snr_weight(int32_t dy, int32_t dx, int32_t d) {
    const int32_t ady = dy < 0 ? -dy : dy, adx = dx < 0 ? -dx : dx;
    const int32_t distance = ady + adx;
    int32_t row = distance;
    if (distance == 2) row = (ady == 1 && adx == 1) ? 2 : 3;
    else if (distance >= 3) row = distance + 1;
    return snr_weight_table[row][d];
}

// c - sum / total, the division truncating toward zero; total >= 12 since
// the centre always counts.
constexpr uint16_t snr_output(int32_t centre, int32_t weighted_diff_sum, int32_t weight_total) {
    const int32_t out = centre - weighted_diff_sum / weight_total;
    return static_cast<uint16_t>(out < 0 ? 0 : (out > 65535 ? 65535 : out));
}

// One output pixel of the noise reduction, by its 5 x 5 window; the window
// is cut at the image's edges.
inline uint16_t snr_pixel(const uint16_t *src, int64_t w, int64_t h, int64_t y, int64_t x) {
    const int32_t c = src[y * w + x];
    int32_t sum = 0, total = 0;  // |sum| <= 25 * 15 * 12: no overflow
    for (int32_t dy = -2; dy <= 2; ++dy) {
        if (y + dy < 0 || y + dy >= h) continue;
        for (int32_t dx = -2; dx <= 2; ++dx) {
            if (x + dx < 0 || x + dx >= w) continue;
            const int32_t diff = c - int32_t{src[(y + dy) * w + (x + dx)]};
            const int32_t d = diff < 0 ? -diff : diff;
            if (d > 15) continue;
            const int32_t weight = snr_weight(dy, dx, d);
            sum += diff * weight;
            total += weight;
        }
    }
    return snr_output(c, sum, total);
}

// Stretch of an enabled stretch_param: low..high spread over 0..16383.
constexpr uint16_t stretch_value(uint16_t v, uint16_t low, uint16_t high) {
    if (low > high) return v;
    if (v <= low) return 0;
    if (v >= high) return static_cast<uint16_t>(y14_max);
    return static_cast<uint16_t>((uint32_t{v} - low) * y14_max / (uint32_t{high} - low));
}

// Equalization map entry: offset + span * acc / total, in 64 bits so the
// product of a 14-bit span and a 32-bit count cannot wrap.
constexpr uint32_t map_value(uint32_t offset, uint32_t span, uint32_t acc, uint32_t total) {
    return static_cast<uint32_t>(uint64_t{offset} + uint64_t{span} * acc / total);
}

// Gain of the detail layer for a detail magnitude a. The threshold
// differences are taken in 64 bits so extreme thresholds cannot overflow;
// within int32 range the floats are the same.
inline float dde_gain(int32_t a, const dde_param &p) {
    const float g0 = p.detail_gain[0], g1 = p.detail_gain[1], g2 = p.detail_gain[2];
    const int64_t t0 = p.detail_threshold[0], t1 = p.detail_threshold[1];
    const int64_t t2 = p.detail_threshold[2], t3 = p.detail_threshold[3];
    if (a <= t0) return g0;
    if (a <= t1)
        return (g0 * static_cast<float>(t1 - a) + g1 * static_cast<float>(a - t0)) / static_cast<float>(t1 - t0);
    if (a <= t2) return g1;
    if (a <= t3)
        return (g1 * static_cast<float>(t3 - a) + g2 * static_cast<float>(a - t2)) / static_cast<float>(t3 - t2);
    return g2;
}

// AGC value plus the amplified detail, truncated toward zero and held to
// 0..16383. The bounds are tested on the float so that a huge gain never
// reaches an out-of-range conversion.
inline uint16_t dde_output(uint16_t agc, int16_t detail, float gain) {
    const float out = static_cast<float>(agc) + static_cast<float>(detail) * gain;
    if (!(out < static_cast<float>(y14_max))) return static_cast<uint16_t>(y14_max);  // also NaN
    if (out < 0.0f) return 0;
    return static_cast<uint16_t>(static_cast<int32_t>(out));
}

// Brightness of one Y byte; factor already checked to lie in 0.5..2.0.
inline uint8_t brightness_y(uint8_t y, float factor) {
    const int32_t out = static_cast<int32_t>(static_cast<float>(y) * factor);
    return static_cast<uint8_t>(out > 255 ? 255 : out);
}

// Chroma shared by a YUYV pixel pair: floor of the mean.
constexpr uint8_t yuyv_chroma(uint8_t a, uint8_t b) { return static_cast<uint8_t>((uint32_t{a} + b) >> 1); }

// Full-range BT.601 (JFIF) YCbCr of an RGB triple, each channel rounded to
// the nearest integer and clamped to 0..255.
struct yuv {
    uint8_t y, u, v;
};
inline uint8_t rounded_channel(double x) {
    const double r = std::floor(x + 0.5);
    return static_cast<uint8_t>(r < 0.0 ? 0.0 : (r > 255.0 ? 255.0 : r));
}
inline yuv yuv_from_rgb(uint8_t r, uint8_t g, uint8_t b) {
    const double R = r, G = g, B = b;
    return {rounded_channel(0.299 * R + 0.587 * G + 0.114 * B),
            rounded_channel(128.0 - 0.168736 * R - 0.331264 * G + 0.5 * B),
            rounded_channel(128.0 + 0.5 * R - 0.418688 * G - 0.081312 * B)};
}

}  // namespace zevaroravira
