// Per-pixel arithmetic of the rendering pipeline, one small pure function per
// step. Every value is a double in the 8.8 domain (0 .. 256 - 1/256), and the
// expressions are written in the order the results must be rounded in: the
// bytes of a rendering must not move with the optimiser.
#pragma once

#include <cmath>
#include <cstdint>

namespace radx::isp {

// Largest value in the 8.8 domain: 256 - 1/256.
inline constexpr double domain_max = 255.99609375;

inline constexpr int histogram_bins = 1024;

// Studio-range Y and chroma centre, for out-of-domain pixels.
inline constexpr double y_black = 16.0;
inline constexpr double chroma_zero = 128.0;

inline double clamp_domain(double v) {
    if (v < 0.0) return 0.0;
    if (v > domain_max) return domain_max;
    return v;
}

// 2^(bit_depth - 8): sensor counts per unit of the 8.8 domain.
inline double domain_scale(uint8_t bit_depth) {
    return std::ldexp(1.0, static_cast<int>(bit_depth) - 8);
}

// A sensor count in the 8.8 domain. A 14-bit sensor whose file holds counts
// above 16383 would leave the domain (and the histogram): clamp.
inline double count_to_domain(uint16_t count, uint8_t bit_depth) {
    const double v = static_cast<double>(count) * std::ldexp(1.0, -(static_cast<int>(bit_depth) - 8));
    return v > domain_max ? domain_max : v;
}

// Quarter-unit histogram bin; stays inside the 1024 bins whatever comes in.
inline int histogram_bin(double v) {
    if (!(v > 0.0)) return 0;
    const double b = v * 4.0;
    if (b >= static_cast<double>(histogram_bins - 1)) return histogram_bins - 1;
    return static_cast<int>(b);
}

// 8.8 value to a sensor count, floored and kept within the sensor's range.
inline uint32_t domain_to_count_floor(double v, uint8_t bit_depth) {
    const double c = std::floor(v * domain_scale(bit_depth));
    const double top = std::ldexp(1.0, bit_depth) - 1.0;
    if (!(c > 0.0)) return 0;
    if (c > top) return static_cast<uint32_t>(top);
    return static_cast<uint32_t>(c);
}

// Contrast stretch of one value onto the whole domain (low < high).
inline double stretch(double v, double low, double high) {
    if (v < low) return 0.0;
    if (v > high) return domain_max;
    return clamp_domain((v - low) * domain_max / (high - low));
}

// Linear interpolation in a 256-entry palette channel at v >= 0.
inline double palette_at(const double *table, double v) {
    const int i = v >= 255.0 ? 255 : static_cast<int>(v);
    const int j = i + 1 > 255 ? 255 : i + 1;
    const double step = static_cast<double>(j - i);
    const double frac = v - static_cast<double>(i);
    const double f = step < frac ? step : frac;
    return clamp_domain(table[i] + (table[j] - table[i]) * f);
}

// 0 -> 0.3, 50 -> 1.0, 100 -> 1.7.
inline double brightness_gain(uint8_t brightness) {
    return static_cast<double>(brightness) * 1.4 / 100 + 0.3;
}

inline double apply_gain(double y, double gain) { return clamp_domain(y * gain); }

struct rgbf {
    double r, g, b;
};

// BT.601 studio range to RGB, no rounding: the camera node floors.
inline rgbf ycbcr_to_rgb(double y, double cb, double cr) {
    const double yp = y - 16;
    const double cbp = cb - 128;
    const double crp = cr - 128;
    return {clamp_domain(1.1644 * yp + 1.596 * crp), clamp_domain(1.1644 * yp - 0.3918 * cbp - 0.813 * crp),
            clamp_domain(1.1644 * yp + 2.0172 * cbp)};
}

inline uint8_t floor_byte(double v) { return static_cast<uint8_t>(std::floor(clamp_domain(v))); }

}  // namespace radx::isp
