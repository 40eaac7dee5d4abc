// The adapter's per-value conversions, kept as small pure functions with
// their exact types: frames hold 1/16 K counts, the public records degrees
// Celsius, and the rounding of each step is part of the result.
#pragma once

#include <cmath>
#include <cstdint>

namespace vexa {

inline constexpr double kelvin_offset = 273.15;
inline constexpr uint16_t y14_max = 16383;

// v / 16 K in degrees Celsius: the product rounded to float, then the
// subtraction in double, rounded to float.
inline float counts_to_celsius(uint16_t v) {
    const float kelvin = static_cast<float>(v * 0.0625);
    return static_cast<float>(kelvin - kelvin_offset);
}

// truncate((float)(t + 273.15) * 16.0), before any clamping.
inline double celsius_to_counts_exact(float t) {
    return std::trunc(static_cast<double>(static_cast<float>(t + kelvin_offset)) * 16.0);
}

// Counts for a 16-bit frame or a 16-bit limit: clamped to 0..max, so that a
// temperature below absolute zero or beyond the range never wraps.
inline uint16_t celsius_to_counts(float t, uint16_t max = 65535) {
    const double c = celsius_to_counts_exact(t);
    if (!(c > 0.0)) return 0;   // also catches NaN
    return c >= max ? max : static_cast<uint16_t>(c);
}

// Isotherm bounds are compared, signed, with 16-bit counts: any value
// beyond -1 .. 65536 compares the same as that end, so clamp there.
inline int32_t celsius_to_bound(float t) {
    const double c = celsius_to_counts_exact(t);
    if (!(c > -1.0)) return -1;
    return c >= 65536.0 ? 65536 : static_cast<int32_t>(c);
}

// 0 gives 0.5, 50 gives 1.0, 100 gives 2.0.
inline float brightness_factor(int32_t brightness) {
    if (brightness >= 50) return static_cast<float>(brightness) / 50.0f;
    return static_cast<float>(brightness / 100.0 + 0.5);
}

// How many pixels from each end the adaptive range skips: 0.2 % of the
// frame, and at least one so that small frames still get a range.
inline int64_t adaptive_count(uint32_t width, uint32_t height) {
    const float pixels = static_cast<float>(width) * static_cast<float>(height);
    const auto n = static_cast<int64_t>(pixels * 0.002);
    return n < 1 ? 1 : n;
}

// Tenths of a degree for the 16-bit output, clamped to its range.
inline int16_t celsius_to_tenths(float t) {
    const double tenths = std::trunc(static_cast<double>(t) * 10.0);
    if (!(tenths > -32768.0)) return -32768;
    return tenths >= 32767.0 ? 32767 : static_cast<int16_t>(tenths);
}

}  // namespace vexa
