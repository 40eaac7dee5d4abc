// The arithmetic of the paramline family, step by step in the camera's order.
// Integer steps are signed 32-bit with division truncating toward zero;
// products that may leave 32 bits wrap through unsigned arithmetic, which is
// what the camera's code does in practice, without undefined behaviour here.
#include "gray_temperature.h"

#include <cmath>
#include <vector>

#include "byte_order.h"
#include "lumo_tables.h"

namespace lumo {

namespace {

constexpr int32_t kelvin_offset_tenths = 2735;
constexpr int32_t paramline_check_bytes = 270;
// (10^6 + 21148) / 2: half the linear term of the 0.95 correction, for its inverse.
constexpr double high_term_half = 510574.0;
// Temperatures handed to the inverse are saturated here (tenths): far
// beyond every table, and small enough that no step can overflow.
constexpr int32_t inverse_tenths_limit = 1000000;

int32_t wrap_mul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
int32_t wrap_add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Below absolute zero the fourth power would turn a reading positive again
// (an extreme paramline offset, or a bar placed at -300 degC): such a
// temperature is taken as 0 K.
double fourth_power(double k) { return k > 0.0 ? std::pow(k, 4.0) : 0.0; }

double fourth_root(double radicand) { return radicand > 0.0 ? std::pow(radicand, 0.25) : 0.0; }

}  // namespace

uint16_t paramline_u16(const uint8_t *p, size_t o) { return radx::bytes::le_u16(p + o); }
int16_t paramline_i16(const uint8_t *p, size_t o) { return radx::bytes::le_i16(p + o); }
int32_t paramline_i32(const uint8_t *p, size_t o) { return radx::bytes::le_i32(p + o); }

int32_t curve_table_for(uint8_t curve_set, int16_t range_flag) {
    const bool high = range_flag != 0;
    switch (curve_set) {
    case 2: return high ? 4 : 5;
    case 3: return high ? 0 : 1;
    case 10: return high ? 9 : 8;
    case 11: return high ? 7 : 6;
    default: return high ? 2 : 3;
    }
}

gain_offset coefficient_set(int32_t a2, int32_t a1, int16_t a0, int32_t b2, int32_t b1, int16_t b0, uint16_t e_scale,
                            int32_t r, int32_t q, uint16_t distance_tenths_m, uint16_t humidity) {
    const int32_t l = int32_t{distance_tenths_m} - 50;
    const int32_t h = humidity;
    const uint16_t g = static_cast<uint16_t>(wrap_add(a0, wrap_add(wrap_mul(wrap_mul(a2, l), l), wrap_mul(a1, l)) / 10000));
    const int16_t k = static_cast<int16_t>(wrap_add(b0, wrap_add(wrap_mul(wrap_mul(b2, l), l), wrap_mul(b1, l)) / 10000));
    const uint16_t i = static_cast<uint16_t>((5060 - h) * int32_t{g} / 5000);
    const uint16_t gain = static_cast<uint16_t>(wrap_mul(i, e_scale) / 1000);
    const int16_t base = static_cast<int16_t>(wrap_add(wrap_add(wrap_mul(i, r) / 1000, q), k));
    return {gain, base};
}

double background_kelvin(int16_t reflection_tenths, int16_t ambient_tenths) {
    const int32_t diff = int32_t{reflection_tenths} - ambient_tenths;
    const int32_t b = (diff > 20 || diff < -20) ? reflection_tenths : ambient_tenths;
    return (b + kelvin_offset_tenths) / 10.0;
}

int32_t prepare_conversion(const uint8_t *paramline, size_t paramline_size, const lumo_measure_param &mp,
                           conversion &out) {
    if (paramline == nullptr || paramline_size < paramline_check_bytes || paramline[0] != 0xAA ||
        paramline[1] != 0x55)
        return -1;
    if (mp.emissivity == 0 || mp.emissivity > 100) return -2;
    if (mp.humidity > 100) return -3;
    if (mp.distance < 5 || mp.distance > 5000) return -4;
    if (mp.reflection < -400 || mp.reflection > 5500) return -5;
    if (mp.ambient < -400 || mp.ambient > 1000) return -6;
    if (mp.scale < 1 || mp.scale > 200) return -7;
    if (mp.offset < -100 || mp.offset > 100) return -8;

    namespace at = paramline_at;
    const uint8_t *p = paramline;
    conversion c;
    c.table = curve_tables[curve_table_for(p[at::curve_set], paramline_i16(p, at::range_flag))];
    c.coeff = coefficient_set(paramline_i32(p, at::a2), paramline_i32(p, at::a1), paramline_i16(p, at::a0),
                              paramline_i32(p, at::b2), paramline_i32(p, at::b1), paramline_i16(p, at::b0),
                              paramline_u16(p, at::e_scale), paramline_i32(p, at::r), paramline_i32(p, at::q),
                              mp.distance, mp.humidity);
    c.temperature_offset = paramline_i16(p, at::temperature_offset);
    c.emissivity = mp.emissivity < 50 ? 50 : mp.emissivity;
    c.background_k = background_kelvin(mp.reflection, mp.ambient);
    c.scale = mp.scale;
    c.offset = mp.offset;
    out = c;
    return 0;
}

int16_t emissivity_corrected_tenths(int32_t w_tenths, int32_t emissivity, double background_k) {
    if (emissivity >= 100) return static_cast<int16_t>(w_tenths);
    const double tm = (w_tenths + kelvin_offset_tenths) / 10.0;
    const double tb4 = fourth_power(background_k);
    // The camera divides by e + 1, not e: kept, since stored readings rely on it.
    const double radicand = tb4 + (fourth_power(tm) - tb4) * 100 / (emissivity + 1);
    const double x = 10 * fourth_root(radicand);
    // w is at most a 16-bit table value plus a 16-bit offset, so x < 10^5.
    return static_cast<int16_t>(static_cast<int32_t>(x - kelvin_offset_tenths));
}

float high_temperature_term(int16_t t_tenths) {
    const float t = t_tenths;
    return (t * t + 21148.0f * t) / 1000000.0f - 12.0f;
}

float celsius_at_index(int32_t u, const conversion &c) {
    const int32_t w = int32_t{c.table[u]} + c.temperature_offset;
    const int16_t t = emissivity_corrected_tenths(w, c.emissivity, c.background_k);
    const float corr = (c.emissivity == 95 && t > 1550) ? high_temperature_term(t) : 0.0f;
    return ((t + corr) * c.scale / 100 + c.offset) / 10;
}

float count_to_celsius(int16_t count, const conversion &c) { return celsius_at_index(curve_index(count, c.coeff), c); }

int32_t inverse_apparent_tenths(float celsius, const conversion &c) {
    const float t10 = celsius * 10;
    const int32_t tenths = t10 >= inverse_tenths_limit    ? inverse_tenths_limit
                           : t10 > -inverse_tenths_limit ? static_cast<int32_t>(t10)
                                                         : -inverse_tenths_limit;
    int32_t w = (tenths - c.offset) * 100 / c.scale;
    if (c.emissivity == 95) {
        double radicand = w * 1e6 + 12e6 + high_term_half * high_term_half;
        if (radicand < 0) radicand = 0;
        const int32_t w2 = static_cast<int32_t>(std::sqrt(radicand) - high_term_half);
        if (w2 > 1550) w = w2;
    }
    // The forward direction applies the emissivity below 100, this one below
    // 98; kept as the camera does it.
    if (c.emissivity < 98) {
        const double tm = (w + kelvin_offset_tenths) / 10.0;
        const double tb4 = fourth_power(c.background_k);
        const double radicand = ((fourth_power(tm) - tb4) * (c.emissivity + 1) + 100 * tb4) / 100;
        w = static_cast<int32_t>(10 * fourth_root(radicand) - kelvin_offset_tenths);
    }
    return w;
}

int16_t celsius_to_count(float celsius, const conversion &c) {
    const int32_t w = inverse_apparent_tenths(celsius, c);
    const int32_t d = w - c.temperature_offset;
    int32_t u = curve_index_max;
    for (int32_t i = 0; i <= curve_index_max; ++i) {
        if (c.table[i] >= d) {
            u = i;
            break;
        }
    }
    if (c.coeff.gain == 0) return 0;
    const int32_t count = static_cast<int32_t>(8192.0 / c.coeff.gain * (u - c.coeff.base));
    return static_cast<int16_t>(count < 0 ? 0 : (count > curve_index_max ? curve_index_max : count));
}

int16_t rounded_tenths(float celsius) {
    const float tenths = std::round(10 * celsius);
    return static_cast<int16_t>(tenths >= 32767.0f ? 32767.0f : (tenths <= -32768.0f ? -32768.0f : tenths));
}

int32_t convertgray2temper(const int16_t *counts, const uint8_t *paramline, size_t paramline_size, size_t n,
                           const lumo_measure_param &mp, float *out_celsius) {
    conversion c;
    const int32_t s = prepare_conversion(paramline, paramline_size, mp, c);
    if (s != 0) return s;
    if (n <= curve_size) {
        for (size_t i = 0; i < n; ++i) out_celsius[i] = count_to_celsius(counts[i], c);
        return 0;
    }
    // A whole frame: the reading depends on the curve index alone, so each
    // of the 16384 indices is converted once (the emissivity step costs two
    // powers a pixel otherwise).
    std::vector<float> by_index(curve_size);
    for (size_t u = 0; u < curve_size; ++u) by_index[u] = celsius_at_index(static_cast<int32_t>(u), c);
    for (size_t i = 0; i < n; ++i) out_celsius[i] = by_index[static_cast<size_t>(curve_index(counts[i], c.coeff))];
    return 0;
}

int32_t converttemper2gray(const float *celsius, const uint8_t *paramline, size_t paramline_size, size_t n,
                           const lumo_measure_param &mp, int16_t *out_counts) {
    conversion c;
    const int32_t s = prepare_conversion(paramline, paramline_size, mp, c);
    if (s != 0) return s;
    if (c.coeff.gain == 0) return -1;
    for (size_t i = 0; i < n; ++i) out_counts[i] = celsius_to_count(celsius[i], c);
    return 0;
}

}  // namespace lumo
