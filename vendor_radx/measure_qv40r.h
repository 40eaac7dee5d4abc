// Count-to-temperature model of class-D cameras and its inverse. All of it
// is single precision in a fixed order of steps; "round" is halves away
// from zero (std::round), never round-half-even.
#pragma once

#include <cstdint>
#include <vector>

namespace radx::qv40r {

inline constexpr int32_t last_index = 16383;
inline constexpr float kelvin_offset = 273.0f;

// Header offsets of the fields the model reads.
namespace field {
inline constexpr uint32_t k1 = 36, k2 = 40, k3 = 44, k4 = 48, kf = 52, b1 = 56, b2 = 60;
inline constexpr uint32_t distance = 68, humidity = 70, emiss = 72, reflection = 74;
inline constexpr uint32_t d1 = 76, d2 = 80, kj = 84, db = 86, kk = 88;
inline constexpr uint32_t shutter_power_on = 100, shutter_now = 132, sensor_now = 136;
inline constexpr uint32_t shutter_ffc = 164, sensor_ffc = 168;
inline constexpr uint32_t count_offset = 326, header_version = 328;
inline constexpr uint32_t metering_flags = 820, metering_count = 824;
inline constexpr uint32_t pseudo_color = 1412;
}  // namespace field

// Everything of one measurement that does not depend on the pixel.
struct coefficients {
    float o0 = 0, o1 = 0, o2 = 0, o3 = 0, o4 = 0;
    int32_t c0 = 0;              // shutter count: 4 x curve index of the FFC shutter temperature
    uint16_t count_offset = 0;   // subtracted from every raw count
    float reflected4 = 0;        // (Reflection / 10 + 273)^4
    uint16_t emiss = 100;        // hundredths
    uint16_t kj = 100;           // final gain in hundredths
    int16_t db = 0;              // final offset in tenths
};

float pow4(float x);
float fourth_root(float v);   // of max(v, 0)

// round(t x 10) as a 16-bit value, saturated (NaN gives 0).
int16_t tenths_rounded(float t);
// trunc(t x 10) as a 16-bit value, saturated (NaN gives 0).
int16_t tenths_truncated(float t);

// Index of the first curve interval (curve[i], curve[i + 1]] that holds
// round(t x 10), as i + 1. `resume` is the index found for the previous,
// lower temperature: that index is still a candidate, so two temperatures
// that fall into the same interval get the same index.
int32_t index_of(const int16_t *curve, float t, int32_t resume);

// Derived coefficients from a 2560-byte header (user parameters already
// written into it). 0, or -7 when a header temperature is below -273.5.
int32_t prepare(const uint8_t *header, const int16_t *curve, coefficients &k);

// Corrected curve index x of a raw count, clamped to 0..65535.
uint16_t corrected_index(uint16_t count, const coefficients &k);

// Temperature in degrees Celsius of one raw count (steps 5 to 8).
float count_to_celsius(uint16_t count, const coefficients &k, const int16_t *curve);

// The count of temperature `t` (degC); `resume` carries the curve index
// between ascending calls (start with 0).
uint16_t celsius_to_count(float t, const coefficients &k, const int16_t *curve, int32_t &resume);

// One count to tenths of a degree (-2730 when the shutter count is 0). 0 or -7.
int32_t point_tenths(const uint8_t *header, const int16_t *curve, uint16_t count, int16_t &out);

// Counts of ascending temperatures given in tenths. 0, -7 (falling
// temperatures or a bad header temperature).
int32_t rfind_counts(const uint8_t *header, const int16_t *curve, const std::vector<int16_t> &tenths,
                     std::vector<uint16_t> &counts);

// What a frame measurement does before its first pixel: the validity log,
// the coefficients and the shutter count. 0, -7 (header temperature), -4
// (shutter count 0).
int32_t frame_coefficients(const uint8_t *header, const int16_t *curve, coefficients &k);

// The same coefficients, bit for bit (a per-count table built under one
// stays right under the other).
bool same_coefficients(const coefficients &a, const coefficients &b);

// A whole frame: 0, -7 (header temperature), -4 (shutter count 0).
int32_t measure_frame_tenths(const uint8_t *header, const int16_t *curve, const uint16_t *raw,
                             uint32_t pixels, int16_t *out);
int32_t measure_frame_celsius(const uint8_t *header, const int16_t *curve, const uint16_t *raw,
                              uint32_t pixels, float *out);

}  // namespace radx::qv40r
