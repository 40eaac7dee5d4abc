// Count-to-temperature ("convertgray2temper") and temperature-to-count for
// the paramline family. A coefficient set is built once per call from the
// paramline and the measurement state; each pixel then goes through a small
// pure function with the exact integer and float types of the camera's own
// arithmetic.
#pragma once

#include <cstddef>
#include <cstdint>

#include <radx/radx.h>

#include "lumo_tables.h"

namespace lumo {

// All 16-bit, as the camera keeps it.
struct lumo_measure_param {
    uint16_t emissivity = 100;  // x 100
    uint16_t humidity = 50;     // percent
    uint16_t distance = 50;     // tenths of a metre
    int16_t reflection = 230;   // tenths of a degree Celsius
    int16_t ambient = 230;      // tenths of a degree Celsius; never changed
    uint16_t scale = 100;       // percent; never changed
    int16_t offset = 0;         // tenths of a degree Celsius; never changed
};

// Paramline fields by offset from its 0xAA byte, little-endian.
namespace paramline_at {
inline constexpr size_t humidity = 4, distance = 6, emissivity = 8, reflection = 10;
inline constexpr size_t temperature_offset = 22, range_flag = 36, palette = 156, version = 186;
inline constexpr size_t curve_set = 232, resolution_tag = 233, curve_version = 234;
inline constexpr size_t a2 = 240, a1 = 244, a0 = 248, b2 = 250, b1 = 254, b0 = 258, e_scale = 260, r = 262, q = 266;
}  // namespace paramline_at

uint16_t paramline_u16(const uint8_t *paramline, size_t offset);
int16_t paramline_i16(const uint8_t *paramline, size_t offset);
int32_t paramline_i32(const uint8_t *paramline, size_t offset);

// Which of the ten curve tables a curve set and range flag select.
int32_t curve_table_for(uint8_t curve_set, int16_t range_flag);

struct gain_offset {
    uint16_t gain;   // L: counts to curve index, scaled by 8192
    int16_t base;    // added to the scaled count
};

// The distance- and humidity-dependent coefficients. Integer arithmetic is
// 32-bit two's complement that wraps like the camera's, never undefined.
gain_offset coefficient_set(int32_t a2, int32_t a1, int16_t a0, int32_t b2, int32_t b1, int16_t b0, uint16_t e_scale,
                            int32_t r, int32_t q, uint16_t distance_tenths_m, uint16_t humidity);

// Everything one conversion needs, checked and derived once per call.
struct conversion {
    const int16_t *table = nullptr;  // 16384 tenths of a degree Celsius
    gain_offset coeff{};
    int16_t temperature_offset = 0;  // paramline offset 22, tenths
    int32_t emissivity = 100;        // x 100, at least 50
    double background_k = 0;         // Tb, kelvin
    uint16_t scale = 100;
    int16_t offset = 0;
};

// 0, or -1 bad paramline, -2 emissivity, -3 humidity, -4 distance,
// -5 reflection, -6 ambient, -7 scale, -8 offset (the first that fails).
int32_t prepare_conversion(const uint8_t *paramline, size_t paramline_size, const lumo_measure_param &mp,
                           conversion &out);

// Reflected temperature as the background unless it lies within 2.0 degC of
// the ambient; kelvin.
double background_kelvin(int16_t reflection_tenths, int16_t ambient_tenths);

// Curve index of a raw count: scaled, offset, kept to 16 bits, clamped to
// the table. Inline, since whole frames and count tables go through it.
inline int32_t curve_index(int16_t count, gain_offset coeff) {
    // |count| * 65535 < 2^31: the product cannot overflow.
    const int16_t u = static_cast<int16_t>(int32_t{count} * coeff.gain / 8192 + coeff.base);
    return u < 0 ? 0 : (u > curve_index_max ? curve_index_max : u);
}

// Emissivity step forward: tenths of a degree Celsius of the object from the
// apparent reading W. A negative radicand (a cold object before a hot
// background at low emissivity) is taken as 0 instead of giving NaN.
int16_t emissivity_corrected_tenths(int32_t w_tenths, int32_t emissivity, double background_k);

// The 0.95 high-temperature term, tenths, single precision.
float high_temperature_term(int16_t t_tenths);

// The reading of a curve index (steps 2 to 6 of the conversion).
float celsius_at_index(int32_t u, const conversion &c);

float count_to_celsius(int16_t count, const conversion &c);

// Steps of the inverse before the table search: the apparent reading W in
// tenths for a temperature in degC (scale and offset, the 0.95 term, the
// emissivity). Temperatures are saturated at +-100000 degC first.
int32_t inverse_apparent_tenths(float celsius, const conversion &c);

// Temperature to count. A temperature above the table maps to index 16383.
// Needs c.coeff.gain != 0.
int16_t celsius_to_count(float celsius, const conversion &c);

// round(10 * celsius) half away from zero, saturated to 16 bits (an extreme
// paramline offset can push a reading past them). Not for NaN.
int16_t rounded_tenths(float celsius);

// Batch forms; return 0 or the negative code of prepare_conversion (and -1
// for a zero gain in the inverse direction). Outputs are written only on success.
int32_t convertgray2temper(const int16_t *counts, const uint8_t *paramline, size_t paramline_size, size_t n,
                           const lumo_measure_param &mp, float *out_celsius);
int32_t converttemper2gray(const float *celsius, const uint8_t *paramline, size_t paramline_size, size_t n,
                           const lumo_measure_param &mp, int16_t *out_counts);

}  // namespace lumo
