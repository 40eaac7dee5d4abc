/*
 * Models radiometric temperature correction, lookups in transmittance (tau) tables, YUV and Y14
 * pixel conversions, and sensor calibration arithmetic in plain double/float and 64-bit integer
 * steps. The enhanced correction path works in stages: compatible_tau reads a tau from the byte
 * table, temp_correct uses it for a first estimate, and a second lookup at that estimate, adjusted
 * by recalc_tau for humidity and distance, feeds the final temp_correct. Every table lookup finds
 * the lower grid cell with count_index or clamped_index, interpolates in two dimensions inside the
 * grid or in one at its edges, and saturates to 16 bits. The calibration section sweeps a
 * quadratic to fill 8192-entry NUC tables and searches such a table in reverse.
 */
#include "reference_model.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstring>

namespace ref {

namespace {

bool finite(float v) { return std::isfinite(v); }

double pow4(double x) { return std::pow(x, 4.0); }

// i counts up while x > axis[i] - 0.001; the entry below x. Callers handle
// the two ends before counting.
int count_index(double x, const float *axis, int n) {
    // Example: x = 0.32 over old_dist_axis counts past 0.25 and 0.3, but 0.32 > 0.349 fails at
    // 0.35, so i stops at 2 and 1 is returned, the cell [0.3, 0.35). An x up to 0.001 below an
    // entry already counts as reaching it.
    int i = 0;
    while (i < n && x > static_cast<double>(axis[i]) - 0.001) ++i;
    // Nothing counted gives 0, the same as the first cell; x past every entry gives n - 1.
    return i == 0 ? 0 : i - 1;
}

// Pins x below the first entry to 0, and x at or above the last entry to n - 1, so callers can
// detect the far edge by testing for n - 1.
int clamped_index(double x, const float *axis, int n) {
    if (x < axis[0]) return 0;
    if (x >= axis[n - 1]) return n - 1;
    return count_index(x, axis, n);
}

// Truncates before clamping: 65535.9 gives 65535, and -0.7 gives 0.
uint16_t saturate_u16(double v) {
    v = std::trunc(v);
    if (v < 0.0) return 0;
    if (v > 65535.0) return 65535;
    return static_cast<uint16_t>(v);
}

// Assembled byte by byte, so the table is read little-endian on any host.
uint16_t le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

} // namespace

// 64 ascending distances, used with the 56-row table layout and the headless u16 tables.
const float old_dist_axis[64] = {
    0.25f, 0.3f, 0.35f, 0.4f, 0.45f, 0.5f, 0.55f, 0.6f, 0.65f, 0.7f, 0.75f, 0.8f, 0.85f,
    0.9f,  0.95f, 1.0f, 1.05f, 1.1f, 1.15f, 1.2f, 1.3f, 1.4f, 1.5f, 1.6f, 1.7f, 1.8f,
    1.9f,  2.0f, 2.2f, 2.4f, 2.6f, 2.8f, 3.0f, 3.2f, 3.4f, 3.6f, 3.8f, 4.0f, 4.5f,
    5.0f,  5.5f, 6.0f, 6.5f, 7.0f, 7.5f, 8.0f, 9.0f, 10.0f, 11.0f, 12.0f, 13.0f, 14.0f,
    16.0f, 18.0f, 20.0f, 22.0f, 24.0f, 26.0f, 28.0f, 30.0f, 35.0f, 40.0f, 45.0f, 50.0f};

// 88 distances: the same 64 steps, then continuing up to 1000.
const float new_dist_axis[88] = {
    0.25f,  0.3f,   0.35f,  0.4f,   0.45f,  0.5f,   0.55f,  0.6f,   0.65f,  0.7f,  0.75f,
    0.8f,   0.85f,  0.9f,   0.95f,  1.0f,   1.05f,  1.1f,   1.15f,  1.2f,   1.3f,  1.4f,
    1.5f,   1.6f,   1.7f,   1.8f,   1.9f,   2.0f,   2.2f,   2.4f,   2.6f,   2.8f,  3.0f,
    3.2f,   3.4f,   3.6f,   3.8f,   4.0f,   4.5f,   5.0f,   5.5f,   6.0f,   6.5f,  7.0f,
    7.5f,   8.0f,   9.0f,   10.0f,  11.0f,  12.0f,  13.0f,  14.0f,  16.0f,  18.0f, 20.0f,
    22.0f,  24.0f,  26.0f,  28.0f,  30.0f,  35.0f,  40.0f,  45.0f,  50.0f,  60.0f, 70.0f,
    80.0f,  90.0f,  100.0f, 120.0f, 140.0f, 160.0f, 180.0f, 200.0f, 220.0f, 240.0f, 260.0f,
    280.0f, 300.0f, 350.0f, 400.0f, 450.0f, 500.0f, 600.0f, 700.0f, 800.0f, 900.0f, 1000.0f};

// Ambient temperatures in °C. read_tau searches only the first 13 entries and selects index 13
// directly.
const float ambient_axis[14] = {-5.0f, 0.0f,  5.0f,  10.0f, 15.0f, 20.0f, 25.0f,
                                30.0f, 35.0f, 40.0f, 45.0f, 50.0f, 55.0f, 55.0f};

// Kelvin: 248.15 is -25 °C and each step adds 25 K, so index 2 is 298.15 K.
float old_target_axis(int i) { return static_cast<float>(248.15 + 25.0 * i); }
float new_target_axis(int i) { return static_cast<float>(248.15 + 25.0 * i); }

// ---- radiometric correction --------------------------------------------

bool temp_correct(float ems, uint16_t tau, float ta, float t, float &out) {
    // Zero tau or an emissivity under 0.001 would make the divisor d zero or near zero, so both
    // are refused.
    if (!finite(ems) || !finite(ta) || !finite(t)) return false;
    if (ems < 0.001f || tau == 0) return false;
    const float tk = static_cast<float>(static_cast<double>(t) + 273.15);
    const double a = pow4(tk);
    const double b = pow4(static_cast<double>(ta) + 273.15);
    // Solves t⁴ = τε·T⁴ + (1 − τε)·Ta⁴ for T, with tau scaled so 16384 means 1. Flooring at zero
    // means a reading colder than the ambient share gives 0 K (-273.15 °C) instead of a NaN root.
    const double n = std::max(0.0, a - b * (1.0 - tau * static_cast<double>(ems) / 16384.0));
    // The divisor is formed in float while the numerator stays in double; changing either
    // precision alters the last bits of the result.
    const float d = static_cast<float>(tau) * ems * (1.0f / 16384.0f);
    const float root = static_cast<float>(std::sqrt(std::sqrt(n / d)));
    out = static_cast<float>(root - 273.15);
    // Overflow to infinity is refused here.
    return std::isfinite(out);
}

// Forward counterpart of temp_correct: mixes the object term weighted by ε·τ with the ambient term
// weighted by the rest. Example: tau = 16384 and ems = 1 give sum = tk⁴, so out ≈ t.
bool reverse_temp_correct(float ems, uint16_t tau, float ta, float t, float &out) {
    if (!finite(ems) || !finite(ta) || !finite(t)) return false;
    if (ems < 0.001f || tau == 0) return false;
    const double tau_f = tau / 16384.0;
    const float tk = static_cast<float>(static_cast<double>(t) + 273.15);
    const double sum = pow4(tk) * ems * tau_f +
                       pow4(static_cast<double>(ta) + 273.15) * (1.0 - tau_f * ems);
    const float root = static_cast<float>(std::sqrt(std::sqrt(sum)));
    out = static_cast<float>(root - 273.15);
    return std::isfinite(out);
}

bool compatible_tau(const uint8_t *table, float target_c, float dist, uint16_t &out) {
    if (table == nullptr) return false;
    if (!finite(target_c) || !finite(dist)) return false;
    // The head word at byte 2 selects the layout: 64 or more selects the 42 × 88 grid on the new
    // axes, and anything less selects the 56 × 64 grid on the old axes.
    const bool fresh = le16(table + 2) >= 64;
    const int rows = fresh ? 42 : 56;
    const int cols = fresh ? 88 : 64;
    const float *daxis = fresh ? new_dist_axis : old_dist_axis;
    // Sized for the larger row count of the two layouts.
    float caxis[56];
    for (int i = 0; i < rows; ++i) caxis[i] = fresh ? new_target_axis(i) : old_target_axis(i);
    // Cells begin after the 256-byte head, two little-endian bytes each, in rows by target
    // temperature.
    const uint8_t *grid = table + 256;
    auto T = [&](int r, int k) -> double { return le16(grid + 2 * (r * cols + k)); };

    // Converted to kelvin to match the target axis.
    const float c = static_cast<float>(static_cast<double>(target_c) + 273.15);
    const int r = clamped_index(c, caxis, rows);
    const int k = clamped_index(dist, daxis, cols);
    const double cd = c, d = dist;
    double v;
    // Interior cell: each corner is weighted by the area opposite it, and the 0.5 makes
    // saturate_u16's truncation round to nearest. At the exact centre every weight is a quarter,
    // which gives the mean of the four corners.
    if (r < rows - 1 && k < cols - 1) {
        const double cr = caxis[r], cr1 = caxis[r + 1], dk = daxis[k], dk1 = daxis[k + 1];
        v = (T(r, k + 1) * (d - dk) * (cr1 - cd) + T(r, k) * (cr1 - cd) * (dk1 - d) +
             T(r + 1, k) * (cd - cr) * (dk1 - d) + T(r + 1, k + 1) * (cd - cr) * (d - dk)) /
                (std::fabs(cr1 - cr) * std::fabs(dk1 - dk)) +
            0.5;
    } else if (r < rows - 1) {
        // No column beyond the last distance: interpolate in temperature only.
        const double cr = caxis[r], cr1 = caxis[r + 1];
        v = (T(r, k) * (cr1 - cd) + T(r + 1, k) * (cd - cr)) / std::fabs(cr1 - cr) + 0.5;
    } else if (k == cols - 1) {
        // Both indices at their last entries: the stored corner is used as is, with no 0.5 added.
        v = T(r, k);
    } else {
        // Last temperature row but an inner distance: interpolate along distance only. This branch
        // also adds no 0.5, so it truncates.
        const double dk = daxis[k], dk1 = daxis[k + 1];
        v = (T(r, k) * (dk1 - d) + T(r, k + 1) * (d - dk)) / std::fabs(dk1 - dk);
    }
    out = saturate_u16(v);
    return true;
}

bool vapor_pressure(float hum, float ta, float &out) {
    // Humidity is a fraction from 0 to 1; the negated test also refuses NaN.
    if (!(hum >= 0.0f && hum <= 1.0f)) return false;
    // Saturation vapour pressure of Magnus form in pascals at ta °C, scaled by the relative
    // humidity.
    float p = static_cast<float>(611.2 * std::exp(17.67 * ta / (ta + 243.5)) * hum);
    if (std::isnan(p)) p = 800.0f; // no vapour at an impossible ambient
    // Example: hum = 0 gives 800, and a saturated 40 °C ambient (about 7.4 kPa) gives 3000.
    p = std::clamp(p, 800.0f, 3000.0f);
    out = p;
    return true;
}

// Both middle pieces give -0.04 at 410.15 K, so they meet there. The first piece is close to zero
// (about 0.0008) at 273.15 K.
double coefficient(float t1) {
    const float k = static_cast<float>(static_cast<double>(t1) + 273.15);
    if (k < 273.15) return 0.0;
    if (k < 410.15) return (pow4(410.15 / k) - 1.0) * 0.01 - 0.04;
    if (k < 1273.15) return (pow4(k / 410.15) - 1.0) * -0.003 - 0.04;
    return 0.0;
}

uint16_t recalc_tau(uint16_t tau2, float pressure, float dist, double coef) {
    // Pressure is truncated to whole pascals and compared with 1425: base is below 1 under it and
    // above 1 over it.
    const double base = std::trunc(pressure) / 1425.0;
    // ln × 1.4427 approximates log₂. Distances under 1 are raised to 1, which makes the exponent 0
    // and f = 1, so tau2 passes through unchanged.
    const double expo = std::log(std::max(1.0, static_cast<double>(dist))) * 1.4427 * coef;
    const double f = std::pow(base, expo);
    // Example: pressure 1425 makes base 1, so tau2 = 8000 returns 8000 whatever the exponent.
    return saturate_u16(tau2 * f);
}

bool enhance_distance_temp_correct(const env &e, const uint8_t *table, float t, float &out) {
    if (table == nullptr) return false;
    if (!finite(e.dist) || !finite(e.ems) || !finite(e.hum) || !finite(e.ta) || !finite(t))
        return false;
    uint16_t tau1 = 0, tau2 = 0;
    float t1 = 0.0f, p = 0.0f;
    // The first lookup uses the raw measured temperature as the target.
    if (!compatible_tau(table, t, e.dist, tau1)) return false;
    if (!temp_correct(e.ems, tau1, e.ta, t, t1)) return false;
    // The second lookup is made at the first corrected estimate t1.
    if (!compatible_tau(table, t1, e.dist, tau2)) return false;
    if (!vapor_pressure(e.hum, e.ta, p)) return false;
    // The exponent factor depends on t1, not on the raw t.
    const uint16_t tau3 = recalc_tau(tau2, p, e.dist, coefficient(t1));
    // The final correction starts again from the raw t, with the adjusted tau.
    return temp_correct(e.ems, tau3, e.ta, t, out);
}

bool read_tau(const uint16_t *table, float hum, float ta, float dist, uint16_t &out) {
    if (table == nullptr || !finite(hum) || !finite(ta) || !finite(dist)) return false;
    if (hum < 0.0f || hum > 1.0f) return false;
    // The bands are compared in double: 0.7f (0.69999999) lies below 0.7.
    const double hd = hum;
    // Four humidity bands, each 896 = 14 × 64 entries long.
    const int h = hd < 0.3 ? 0 : hd < 0.5 ? 1 : hd < 0.7 ? 2 : 3;
    int e;
    // An ambient within 0.001 of 55 takes row 13. Below -5 takes row 0, above 55 takes row 12, and
    // anything else uses the counting search over 13 entries.
    if (std::fabs(ta - 55.0) < 0.001)
        e = 13;
    else if (ta < -5.0f)
        e = 0;
    else if (ta > 55.0f)
        e = 12;
    else
        e = count_index(ta, ambient_axis, 13);
    // Only distances in [0.25, 50) are accepted.
    if (!(dist >= 0.25f && dist < 50.0f)) return false;
    const int k = count_index(dist, old_dist_axis, 64);
    // Band-major, then ambient row of 64 cells, then distance. Example: h = 1, e = 2, k = 5 gives
    // 896 + 128 + 5 = 1029.
    const int base = h * 896 + e * 64 + k;
    const double d = dist;
    double v;
    if (k == 63) {
        // Within the tolerance of the last entry: that column, ambient only.
        if (e >= 1 && e <= 11) {
            // Inner ambient rows blend with the next row, 64 cells further on.
            const double a = ta, ae = ambient_axis[e], ae1 = ambient_axis[e + 1];
            v = (table[base] * (ae1 - a) + table[base + 64] * (a - ae)) / std::fabs(ae1 - ae);
        } else {
            // Rows 0, 12 and 13 take the cell with no ambient blending.
            v = table[base];
        }
    } else if (e >= 1 && e <= 11) {
        // Bilinear like compatible_tau but with no 0.5 added, so the result truncates.
        const double a = ta, ae = ambient_axis[e], ae1 = ambient_axis[e + 1];
        const double dk = old_dist_axis[k], dk1 = old_dist_axis[k + 1];
        v = (table[base + 1] * (d - dk) * (ae1 - a) + table[base] * (ae1 - a) * (dk1 - d) +
             table[base + 64] * (a - ae) * (dk1 - d) + table[base + 65] * (a - ae) * (d - dk)) /
            (std::fabs(ae1 - ae) * std::fabs(dk1 - dk));
    } else {
        // Edge ambient rows interpolate along distance only.
        const double dk = old_dist_axis[k], dk1 = old_dist_axis[k + 1];
        v = (table[base] * (dk1 - d) + table[base + 1] * (d - dk)) / std::fabs(dk1 - dk);
    }
    out = saturate_u16(v);
    return true;
}

bool read_tau_target(const uint16_t *table, float target_c, float dist, uint16_t &out) {
    if (table == nullptr || !finite(target_c) || !finite(dist)) return false;
    float axis[56];
    for (int i = 0; i < 56; ++i) axis[i] = old_target_axis(i);
    const float c = static_cast<float>(static_cast<double>(target_c) + 273.15);
    // Counting without clamping: a target below 248.15 K gets row 0, and one past 1623.149 K gets
    // row 55.
    const int r = count_index(c, axis, 56);
    if (!(dist >= 0.25f && dist < 50.0f)) return false;
    const int k = count_index(dist, old_dist_axis, 64);
    // Native u16 cells, row-major, 64 per row.
    auto T = [&](int rr, int kk) -> double { return table[rr * 64 + kk]; };
    const double cd = c, d = dist;
    double v;
    // Only rows 1 to 54 blend toward row r + 1, and only those rows add the 0.5 rounding.
    if (r >= 1 && r <= 54) {
        const double cr = axis[r], cr1 = axis[r + 1];
        if (k == 63) {
            // Last distance column: interpolate in temperature only.
            v = (T(r, k) * (cr1 - cd) + T(r + 1, k) * (cd - cr)) / std::fabs(cr1 - cr) + 0.5;
        } else {
            const double dk = old_dist_axis[k], dk1 = old_dist_axis[k + 1];
            v = (T(r, k + 1) * (d - dk) * (cr1 - cd) + T(r, k) * (cr1 - cd) * (dk1 - d) +
                 T(r + 1, k) * (cd - cr) * (dk1 - d) + T(r + 1, k + 1) * (cd - cr) * (d - dk)) /
                    (std::fabs(cr1 - cr) * std::fabs(dk1 - dk)) +
                0.5;
        }
    } else if (k == 63) {
        // Edge row and last column: the stored value as is.
        v = T(r, 63);
    } else {
        const double dk = old_dist_axis[k], dk1 = old_dist_axis[k + 1];
        // Edge row with an inner column: distance-only interpolation, truncated.
        v = (T(r, k) * (dk1 - d) + T(r, k + 1) * (d - dk)) / std::fabs(dk1 - dk);
    }
    out = saturate_u16(v);
    return true;
}

// ---- pixel formats -----------------------------------------------------

uint8_t y14_to_y8(uint16_t v) {
    // Clamps to 14 bits, then scales by 255/16383 with integer truncation: 16383 gives 255 and
    // 8192 gives 127.
    const uint32_t c = std::min<uint32_t>(v, 16383);
    return static_cast<uint8_t>(c * 255 / 16383);
}

void yuv_to_rgb(uint8_t y, uint8_t u8, uint8_t v8, uint8_t rgb[3]) {
    // Chroma is centred on 128.
    const double u = u8 - 128.0, v = v8 - 128.0;
    // These are the conventional analog YUV-to-RGB weights.
    const double r = y + 1.14 * v;
    const double g = y - 0.394 * u - 0.581 * v;
    const double b = y + 2.032 * u;
    auto px = [](double x) {
        int i = static_cast<int>(x); // toward zero
        // Truncation comes first, so -3.7 becomes -3 and is then clamped to 0.
        return static_cast<uint8_t>(std::clamp(i, 0, 255));
    };
    rgb[0] = px(r);
    rgb[1] = px(g);
    rgb[2] = px(b);
}

// Each pair of 3-byte Y,U,V pixels becomes one Y0,U,Y1,V group, with U and V averaged and rounded
// down. An odd last pixel is dropped because count / 2 truncates.
void yuv444_to_yuv422(const uint8_t *src, int32_t count, uint8_t *dst) {
    for (int32_t p = 0; p < count / 2; ++p) {
        const uint8_t *s = src + 6 * p;
        uint8_t *d = dst + 4 * p;
        d[0] = s[0];
        d[1] = static_cast<uint8_t>((s[1] + s[4]) >> 1);
        d[2] = s[3];
        d[3] = static_cast<uint8_t>((s[2] + s[5]) >> 1);
    }
}

// Every Y inside the count: 2 bytes a pixel, Y at the even ones.
void yuv422_add_y(const uint8_t *src, int32_t count, int16_t offset, uint8_t *dst) {
    // The sum is formed in int before clamping, so 250 + 10 gives 255. The odd chroma bytes of dst
    // are left untouched.
    for (int32_t i = 0; i < count; ++i) dst[2 * i] = static_cast<uint8_t>(std::clamp(src[2 * i] + offset, 0, 255));
}

void yuv422_to_rgb(const uint8_t *src, int32_t count, uint8_t *dst) {
    // Both pixels of a group share its U at s[1] and its V at s[3].
    for (int32_t p = 0; p < count / 2; ++p) {
        const uint8_t *s = src + 4 * p;
        yuv_to_rgb(s[0], s[1], s[3], dst + 6 * p);
        yuv_to_rgb(s[2], s[1], s[3], dst + 6 * p + 3);
    }
}

// ---- calibration -------------------------------------------------------

namespace {

// Gain 1 checks both temperatures against [lo, hi_high] and gain 0 against [lo, hi_low]; any other
// gain passes unchecked.
bool temps_ok(uint8_t gain, int32_t ta, int32_t tu, int32_t lo, int32_t hi_high, int32_t hi_low) {
    if (gain == 1) return ta >= lo && ta <= hi_high && tu >= lo && tu <= hi_high;
    if (gain == 0) return ta >= lo && ta <= hi_low && tu >= lo && tu <= hi_low;
    return true;
}

// Limits to the 14-bit range 0..16383.
int64_t clamp_nuc(int64_t v) { return std::clamp<int64_t>(v, 0, 16383); }

// KE and BE are 32-bit answers: one that does not fit is refused, not wrapped.
bool store(int64_t k, int64_t b, kb &out) {
    if (k < INT32_MIN || k > INT32_MAX || b < INT32_MIN || b > INT32_MAX) return false;
    out = kb{static_cast<int32_t>(k), static_cast<int32_t>(b)};
    return true;
}

} // namespace

bool calculate_KE_and_BE(int32_t E, int32_t Tau, int32_t Ta, int32_t Tu, int32_t c0, int32_t c1,
                         int32_t c2, uint8_t gain, kb &out) {
    // Zero is excluded so the divisions by E and E·Tau are defined.
    if (E < 1 || E > 128 || Tau < 1 || Tau > 128) return false;
    if (!temps_ok(gain, Ta, Tu, 230, 430, 873)) return false;
    // Q14 fixed point of (128 − E)/E: E = 64 gives 16384, that is 1.0.
    const int32_t p = ((128 - E) << 14) / E;
    // (128 − Tau)/(E·Tau) scaled by 2²¹; Tau = 128 gives 0.
    const int32_t q = ((128 - Tau) << 21) / (E * Tau);
    auto N = [&](int64_t x) {
        // Adding 2¹⁹ before the 20-bit shift rounds to nearest; the result is then offset by c0
        // and clamped to 14 bits.
        return clamp_nuc(((x * (int64_t{c2} * x + c1) + (1 << 19)) >> 20) + c0);
    };
    // Example: E = Tau = 128 gives 268419072 / 16384 = 16383.
    const int64_t k = 268419072 / (E * Tau);
    // Adding 8192 before the 14-bit shift rounds the Q14 sum.
    const int64_t b = (int64_t{q} * N(Ta) + int64_t{p} * N(Tu) + 8192) >> 14;
    return store(k, b, out);
}

bool calculate_new_KE_and_BE(int32_t E, int32_t Tau, int32_t Ta, int32_t Tu, int32_t c0,
                             int32_t c1, int32_t c2, uint8_t gain, kb &out) {
    if (E < 1 || E > 16384 || Tau < 1 || Tau > 16384) return false;
    if (!temps_ok(gain, Ta, Tu, 3680, 6880, 13968)) return false;
    // Q14 of (16384 − E)/E on the wider 1..16384 scale.
    const int32_t p = ((16384 - E) << 14) / E;
    // Formed in 64 bits because (16384 − Tau) << 28 exceeds 32 bits, then narrowed to unsigned 32
    // bits.
    const int64_t q64 = (int64_t{16384 - Tau} << 28) / (int64_t{E} * Tau);
    const uint32_t q = static_cast<uint32_t>(q64);
    auto N = [&](int64_t x) {
        // The two terms are pre-shifted by 4 and 8 before the rounding shift of 20.
        return clamp_nuc(
            ((((int64_t{c1} * x) >> 4) + ((int64_t{c2} * x * x) >> 8) + (1 << 19)) >> 20) + c0);
    };
    // Example: E = Tau = 16384 gives 2⁴² / 2²⁸ = 16384.
    const int64_t k = (int64_t{1} << 42) / (int64_t{E} * Tau);
    const int64_t b = (int64_t{p} * N(Tu) + int64_t{q} * N(Ta) + 8192) >> 14;
    return store(k, b, out);
}

bool calculate_Kn_and_Bn(int16_t p0, int16_t p1, uint16_t p2, uint16_t k0, uint16_t k1, int32_t o0,
                         int32_t o1, kb &out) {
    // Both values are divisors below.
    if (k0 == k1 || p0 == 0) return false;
    // Exact products; a 32-bit result that does not fit is refused.
    auto fits = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
    // Integer division truncates toward zero.
    const int64_t g = (int64_t{k1} + 1 + p2 - p1) * 16384 / p0;
    const int64_t kn = (int64_t{p0} * (int64_t{o0} - o1) / (int32_t{k1} - int32_t{k0})) >> 4;
    if (!fits(g) || !fits(kn)) return false;
    // kn and g both fit 32 bits by this point, so their product cannot overflow int64.
    const int64_t bn = int64_t{o0} * 1024 - kn * g;
    if (!fits(bn)) return false;
    out.k = static_cast<int32_t>(kn);
    out.b = static_cast<int32_t>(bn);
    return true;
}

namespace {

// Half of c0 plus the quadratic in t scaled down by 2²¹; the shift floors negative values.
int64_t table_index(int32_t c0, int32_t c1, int32_t c2, int64_t t) {
    return (c0 >> 1) + (((int64_t{c2} * t + c1) * t) >> 21);
}

// Entries the generator never reached take the value before them.
void fill_unreached(std::vector<uint16_t> &table, const std::vector<bool> &set, uint16_t lowest) {
    // Giving index 0 a value guarantees the forward fill always has something to copy.
    if (!set[0]) table[0] = lowest;
    for (size_t i = 1; i < table.size(); ++i)
        if (!set[i]) table[i] = table[i - 1];
}

void put(std::vector<uint16_t> &table, std::vector<bool> &set, int64_t i, uint16_t v) {
    // Out-of-range indices are dropped, so sweeps may produce negative or oversized indices.
    if (i < 0 || i >= 8192) return;
    table[i] = v;
    set[i] = true;
}

} // namespace

bool generate_high_gain_nuc_t(int32_t c0, int32_t c1, int32_t c2, std::vector<uint16_t> &table) {
    // The table is reset on every call.
    table.assign(8192, 0);
    std::vector<bool> set(8192, false);
    const int64_t b = c0 >> 1;
    const int64_t start = table_index(c0, c1, c2, 253);
    const int64_t end = table_index(c0, c1, c2, 423);
    // Indices before start get 4048, one below the sweep's smallest value.
    for (int64_t i = 0; i < start; ++i) put(table, set, i, 4048);
    int64_t prev = 0;
    // j >> 2 runs from 4048 to 6767, so the fill values 4048 and 6768 sit just outside the sweep
    // on each side.
    for (int64_t j = 16192; j <= 27071; ++j) {
        // Not kept to 16 bits: a sweep starting below index 0 would wrap
        // and its gap fill would cover the whole table.
        const int64_t idx = ((j * j * c2) >> 33) + ((j * c1) >> 27) + b;
        // A repeated index keeps the first j that reached it. A forward jump of more than one
        // fills every skipped index with the current value, and a backward step writes only that
        // index.
        if (idx != prev) {
            if (idx - prev <= 1)
                put(table, set, idx, static_cast<uint16_t>(j >> 2));
            else
                for (int64_t i = prev + 1; i <= idx; ++i) put(table, set, i, static_cast<uint16_t>(j >> 2));
        }
        prev = idx;
    }
    // Indices from end on get 6768; the start is clipped to 0.
    if (end < 8192)
        for (int64_t i = std::max<int64_t>(end, 0); i < 8192; ++i) put(table, set, i, 6768);
    fill_unreached(table, set, 4048);
    return true;
}

bool generate_low_gain_nuc_t(int32_t c0, int32_t c1, int32_t c2, std::vector<uint16_t> &table) {
    table.assign(8192, 0);
    std::vector<bool> set(8192, false);
    const int64_t b = c0 >> 1;
    const int64_t start = table_index(c0, c1, c2, 273);
    const int64_t end = table_index(c0, c1, c2, 823);
    // Inclusive of start, unlike the high-gain loop.
    for (int64_t i = 0; i <= start; ++i) put(table, set, i, 4368);
    int64_t prev = 0;
    // j × 2 runs from 4368 to 13166, bracketed by the fill values 4368 and 13168.
    for (int64_t j = 2184; j <= 6583; ++j) {
        const int64_t idx = ((j * j * c2) >> 27) + ((c1 * j) >> 24) + b;
        if (idx != prev) {
            if (idx - prev <= 1)
                put(table, set, idx, static_cast<uint16_t>(j * 2));
            else
                for (int64_t i = prev + 1; i <= idx; ++i) put(table, set, i, static_cast<uint16_t>(j * 2));
        }
        prev = idx;
    }
    // The loop bound already stops at 8192, so no range check on end is needed.
    for (int64_t i = std::max<int64_t>(end, 0); i < 8192; ++i) put(table, set, i, 13168);
    fill_unreached(table, set, 4368);
    return true;
}

bool reverse_calc_NUC_with_nuc_t(const uint16_t *table, float t, uint16_t &out) {
    if (table == nullptr || !finite(t)) return false;
    // The bounds come from the two end entries only.
    const int32_t hi = std::max(table[0], table[8191]);
    const int32_t lo = std::min(table[0], table[8191]);
    // Kelvin × 16, truncated: t = 25 gives 298.15 × 16 = 4770.4, hence 4770.
    const double cd = std::trunc((static_cast<double>(t) + 273.15) * 16.0);
    // Saturated to ±1e9 before conversion, so the cast cannot overflow.
    int64_t c = cd > 1e9 ? int64_t{1000000000} : cd < -1e9 ? int64_t{-1000000000} : int64_t(cd);
    // Targets beyond the ends are moved one step inside so that a bracket can still be found.
    if (c > hi) c = hi - 1;
    if (c < lo) c = lo + 1;
    for (int i = 0; i < 8192; ++i) {
        const int64_t a = table[i];
        if (a == c) {
            // The result is twice the index, from 0 to 16382.
            out = static_cast<uint16_t>(2 * i);
            return true;
        }
        if (i == 8191) break;
        const int64_t b = table[i + 1];
        // Strictly between neighbours, the nearer one wins, and a tie goes to i + 1.
        if ((a < c && c < b) || (b < c && c < a)) {
            out = static_cast<uint16_t>(std::llabs(c - a) < std::llabs(b - c) ? 2 * i : 2 * (i + 1));
            return true;
        }
    }
    return false;
}

bool calculate_nuc_with_nuc_factor(int32_t c0, int32_t c1, int32_t c2, float t, uint16_t &out) {
    if (!finite(t)) return false;
    const float x = static_cast<float>(static_cast<double>(t) + 273.15);
    // Computed entirely in float: (c2·x² + c1·x) / 2²⁰ + c0.
    const float v = (static_cast<float>(c2) * x * x + static_cast<float>(c1) * x) / 1048576.0f +
                    static_cast<float>(c0);
    const float tv = std::trunc(v);
    // The negated test also refuses NaN.
    if (!(tv >= 0.0f && tv <= 65535.0f)) return false;
    out = static_cast<uint16_t>(tv);
    return true;
}

bool reverse_calc_NUC_with_env_correct(int32_t c0, int32_t c1, int32_t c2, double x,
                                       uint16_t &out) {
    if (!std::isfinite(x)) return false;
    // Adding 2¹⁹ gives +0.5 after the division, so the truncation below rounds to nearest for
    // non-negative values.
    const double v = (c2 * (x * x) + c1 * x + 524288.0) / 1048576.0 + c0;
    if (!std::isfinite(v)) return false;
    // Clamped to the 14-bit range rather than refused, unlike calculate_nuc_with_nuc_factor.
    out = static_cast<uint16_t>(std::clamp(std::trunc(v), 0.0, 16383.0));
    return true;
}

} // namespace ref
