// Radiometric correction and the sensor's calibration arithmetic.
//
// Correction: a measured temperature becomes the object's temperature through
// the Stefan-Boltzmann balance with emissivity and tau (transmissivity x
// 16384), tau read from grids indexed by target temperature (or ambient and
// humidity) and distance. The precision of every step is part of the result:
// where a value is rounded to float it says so, everything else is double.
//
// Calibration: fixed-point routines whose shifts, rounding constants and
// 32-bit results are part of their answers. Products that could pass 32 bits
// are taken in 64 (or 128) bits; a documented 32-bit quantity that does not
// fit is refused instead of wrapping.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "byte_order.h"
#include "irtemp_log.h"
#include "razuduzar.h"

namespace razuduzar {
namespace {

constexpr double kelvin_offset = 273.15;
constexpr int32_t tau_one = 16384;   // tau of a perfectly clear atmosphere
constexpr double axis_tolerance = 0.001;

// ---- axes -----------------------------------------------------------------

constexpr std::array<float, 88> new_dist_axis = {
    0.25f, 0.3f,  0.35f, 0.4f,  0.45f, 0.5f,  0.55f, 0.6f,  0.65f, 0.7f,  0.75f, 0.8f,  0.85f,
    0.9f,  0.95f, 1.0f,  1.05f, 1.1f,  1.15f, 1.2f,  1.3f,  1.4f,  1.5f,  1.6f,  1.7f,  1.8f,
    1.9f,  2.0f,  2.2f,  2.4f,  2.6f,  2.8f,  3.0f,  3.2f,  3.4f,  3.6f,  3.8f,  4.0f,  4.5f,
    5.0f,  5.5f,  6.0f,  6.5f,  7.0f,  7.5f,  8.0f,  9.0f,  10.0f, 11.0f, 12.0f, 13.0f, 14.0f,
    16.0f, 18.0f, 20.0f, 22.0f, 24.0f, 26.0f, 28.0f, 30.0f, 35.0f, 40.0f, 45.0f, 50.0f,
    // the new axis goes on past 50 m
    60.0f, 70.0f, 80.0f, 90.0f, 100.0f, 120.0f, 140.0f, 160.0f, 180.0f, 200.0f, 220.0f, 240.0f,
    260.0f, 280.0f, 300.0f, 350.0f, 400.0f, 450.0f, 500.0f, 600.0f, 700.0f, 800.0f, 900.0f,
    1000.0f};
constexpr int32_t old_dist_count = 64;
constexpr int32_t new_dist_count = 88;
const float *const old_dist_axis = new_dist_axis.data();

// 248.15 K (-25 degrees C) upwards in 25 K steps: 56 rows up to 1623.15 K on
// the old axis, 42 rows up to 1273.15 K on the new one.
constexpr std::array<float, 56> make_target_axis() {
    std::array<float, 56> axis{};
    for (int i = 0; i < 56; ++i) axis[i] = static_cast<float>(248.15 + 25.0 * i);
    return axis;
}
constexpr std::array<float, 56> target_axis = make_target_axis();
constexpr int32_t old_target_count = 56;
constexpr int32_t new_target_count = 42;

// Ambient temperature (degrees C) of the ambient-humidity table; the 14th
// row repeats 55 so that the row after the last real one exists.
constexpr std::array<float, 14> ambient_axis = {-5.0f, 0.0f,  5.0f,  10.0f, 15.0f, 20.0f, 25.0f,
                                                30.0f, 35.0f, 40.0f, 45.0f, 50.0f, 55.0f, 55.0f};
constexpr int32_t humidity_stride = 14 * 64;
constexpr int32_t ambient_stride = 64;

// Counts i up while v > axis[i] - 0.001 and answers i - 1 (0 for i = 0): the
// entry at or just below v, an entry within the tolerance counting as hit.
int32_t count_axis_index(const float *axis, int32_t n, float v) {
    int32_t i = 0;
    while (i < n && static_cast<double>(v) > static_cast<double>(axis[i]) - axis_tolerance) ++i;
    return i == 0 ? 0 : i - 1;
}

// Interpolated values are kept to the u16 range before they are converted, so
// that an extrapolation below the first axis entry cannot wrap.
uint16_t to_tau(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 65535.0) return 65535;
    return static_cast<uint16_t>(v);
}

bool finite(float v) { return std::isfinite(v); }

// ---- object temperature ---------------------------------------------------

// The measured temperature t is the sensor's view of tau*eps of the object's
// radiance plus (1 - tau*eps) of the ambient's. Inputs already checked.
float object_temp(float ems, uint16_t tau, float ta, float t) {
    const double a = std::pow(static_cast<double>(static_cast<float>(t + kelvin_offset)), 4.0);
    const double b = std::pow(ta + kelvin_offset, 4.0);
    const double n = std::max(0.0, a - b * (1.0 - tau * static_cast<double>(ems) / 16384.0));
    const float d = static_cast<float>(tau) * ems * (1.0f / 16384.0f);
    const float root = static_cast<float>(std::sqrt(std::sqrt(n / d)));
    return static_cast<float>(root - kelvin_offset);
}

// The inverse: what the sensor reads for an object at temperature t.
float measured_temp(float ems, uint16_t tau, float ta, float t) {
    const double a = std::pow(static_cast<double>(static_cast<float>(t + kelvin_offset)), 4.0);
    const double b = std::pow(ta + kelvin_offset, 4.0);
    const double tau_f = tau / 16384.0;
    const double radiance = a * ems * tau_f + b * (1.0 - tau_f * ems);
    const float root = static_cast<float>(std::sqrt(std::sqrt(radiance)));
    return static_cast<float>(root - kelvin_offset);
}

bool temp_inputs_valid(const float *out, float ems, uint16_t tau) {
    return out != nullptr && ems >= 0.001f && tau != 0;
}

// ---- correct_table grid ----------------------------------------------------

struct grid {
    const unsigned char *bytes;   // first entry
    int32_t rows;
    int32_t cols;
    const float *dist_axis;

    uint16_t at(int32_t r, int32_t k) const {
        return radx::bytes::le_u16(bytes + 2 * (static_cast<size_t>(r) * cols + k));
    }
};

int32_t get_compatible_target_temp_read_index(float c, int32_t rows) {
    if (c < target_axis[0]) {
        IRTEMP_DEBUG("dist is too short\n");
        return 0;
    }
    if (c >= target_axis[rows - 1]) {
        IRTEMP_DEBUG("dist is too long\n");
        return rows - 1;
    }
    return count_axis_index(target_axis.data(), rows, c);
}

int32_t get_compatible_dist_read_index(float d, const float *axis, int32_t cols) {
    if (d < axis[0]) {
        IRTEMP_DEBUG("dist is too short\n");
        return 0;
    }
    if (d >= axis[cols - 1]) {
        IRTEMP_DEBUG("dist is too long\n");
        return cols - 1;
    }
    return count_axis_index(axis, cols, d);
}

// Bilinear over rows r, r + 1 and columns k, k + 1, rounded half up. In the
// last column there is no next distance: the temperature alone is
// interpolated (distances from 49.999 m on the old axis land there too).
double interpolate_rows(const grid &g, int32_t r, int32_t k, double c, double d) {
    const double c0 = target_axis[r], c1 = target_axis[r + 1];
    if (k == g.cols - 1)
        return (g.at(r, k) * (c1 - c) + g.at(r + 1, k) * (c - c0)) / std::fabs(c1 - c0) + 0.5;
    const double d0 = g.dist_axis[k], d1 = g.dist_axis[k + 1];
    return (g.at(r, k + 1) * (d - d0) * (c1 - c) + g.at(r, k) * (c1 - c) * (d1 - d) +
            g.at(r + 1, k) * (c - c0) * (d1 - d) + g.at(r + 1, k + 1) * (c - c0) * (d - d0)) /
               (std::fabs(c1 - c0) * std::fabs(d1 - d0)) +
           0.5;
}

int32_t read_compatible_tau_with_target_temp_and_dist(const void *table, float target_temp,
                                                       float dist, uint16_t *tau) {
    if (table == nullptr || tau == nullptr) {
        IRTEMP_ERROR("data is NULL\n");
        return -1;
    }
    const auto *head = static_cast<const unsigned char *>(table);
    const uint16_t layout = radx::bytes::le_u16(head + 2);
    grid g{head + IRTEMP_CORRECT_TABLE_HEAD, old_target_count, old_dist_count, old_dist_axis};
    if (layout >= 64) {
        IRTEMP_DEBUG("use new correct table\n");
        g.rows = new_target_count;
        g.cols = new_dist_count;
        g.dist_axis = new_dist_axis.data();
    } else {
        IRTEMP_DEBUG("use old correct table\n");
    }

    const float c = static_cast<float>(target_temp + kelvin_offset);
    const int32_t r = get_compatible_target_temp_read_index(c, g.rows);
    IRTEMP_DEBUG("target_temp index=%d\n", r);
    const int32_t k = get_compatible_dist_read_index(dist, g.dist_axis, g.cols);
    IRTEMP_DEBUG("dist index=%d\n", k);

    double v = 0.0;
    if (r < g.rows - 1) {
        v = interpolate_rows(g, r, k, c, dist);
    } else if (k == g.cols - 1) {
        v = g.at(r, k);
    } else {
        const double d0 = g.dist_axis[k], d1 = g.dist_axis[k + 1];
        v = (g.at(r, k) * (d1 - dist) + g.at(r, k + 1) * (dist - d0)) / std::fabs(d1 - d0);
    }
    *tau = to_tau(v);
    return 0;
}

// Water vapour in Pa (Magnus formula), rounded to float and kept to
// 800..3000. A NaN (no vapour at an impossible ambient) counts as dry.
int32_t calculate_vapor_pressure(float hum, float ta, float *pressure) {
    if (!(hum >= 0.0f && hum <= 1.0f)) {
        IRTEMP_ERROR("x is invalid\n");
        return -1;
    }
    float p = static_cast<float>(611.2 * std::exp(17.67 * ta / (ta + 243.5)) * hum);
    if (!(p >= 800.0f)) p = 800.0f;
    if (p > 3000.0f) p = 3000.0f;
    *pressure = p;
    return 0;
}

// How strongly water vapour bends tau at the first-pass temperature; zero
// below 0 degrees C and from 1000 degrees C on.
double vapor_coefficient(float first_temp) {
    const float k = static_cast<float>(first_temp + kelvin_offset);
    if (k < 273.15) return 0.0;
    if (k < 410.15) return (std::pow(410.15 / k, 4.0) - 1.0) * 0.01 - 0.04;
    if (k < 1273.15) return (std::pow(k / 410.15, 4.0) - 1.0) * -0.003 - 0.04;
    return 0.0;
}

// tau2 scaled by (p / 1425 Pa) to the power log2(distance) x coefficient.
// The product is kept to 16 bits by saturating, never by wrapping.
uint16_t recalc_tau(uint16_t tau2, float pressure, float dist, double coef) {
    // The logarithm in double: std::log of a float would round it to float.
    const double exponent = std::log(static_cast<double>(std::max(1.0f, dist))) * 1.4427 * coef;
    const double factor = std::pow(static_cast<int32_t>(pressure) / 1425.0, exponent);
    IRTEMP_DEBUG("coef=%f\n", factor);
    return to_tau(std::trunc(tau2 * factor));
}

// ---- ambient-humidity and target-temperature tables -------------------------

int32_t get_hum_index(float hum, int32_t *index) {
    if (!(hum >= 0.0f && hum <= 1.0f)) {
        IRTEMP_ERROR("humidity is invalid\n");
        return -1;
    }
    *index = hum < 0.3 ? 0 : (hum < 0.5 ? 1 : (hum < 0.7 ? 2 : 3));
    return 0;
}

int32_t get_dist_read_index(float dist, int32_t *index) {
    if (!(dist >= 0.25f && dist < 50.0f)) {
        IRTEMP_ERROR("dist is invalid\n");
        return -1;
    }
    *index = count_axis_index(old_dist_axis, old_dist_count, dist);
    return 0;
}

int32_t get_dist_write_index(float dist, int32_t *index) {
    if (!(dist > 0.249 && dist < 50.001)) {
        IRTEMP_ERROR("d is invalid\n");
        return -1;
    }
    for (int32_t k = 0; k < old_dist_count; ++k) {
        if (std::fabs(dist - old_dist_axis[k]) < axis_tolerance) {
            *index = k;
            return 0;
        }
    }
    // Writing an off-grid distance into the 50 m column would corrupt it.
    IRTEMP_ERROR("distance index not found\n");
    return -1;
}

int32_t get_temp_write_index(float ta, int32_t *index) {
    if (!(ta >= -5.0f && ta <= 55.0f)) {
        IRTEMP_ERROR("d is invalid\n");
        return -1;
    }
    for (int32_t e = 0; e <= 12; ++e) {
        if (std::fabs(ta - ambient_axis[e]) < axis_tolerance) {
            *index = e;
            return 0;
        }
    }
    IRTEMP_ERROR("ambient temperature index not found\n");
    return -1;
}

int32_t get_target_temp_write_index(float target_temp, int32_t *index) {
    const float c = static_cast<float>(target_temp + kelvin_offset);
    if (!(c > 248.149 && c < 1623.151)) {
        IRTEMP_ERROR("target tempperature is invalid\n");
        return -1;
    }
    for (int32_t r = 0; r < old_target_count; ++r) {
        if (std::fabs(c - target_axis[r]) < axis_tolerance) {
            *index = r;
            return 0;
        }
    }
    IRTEMP_ERROR("target temperature index not found\n");
    return -1;
}

// Linear in distance along one row of 64 old-axis entries starting at `row`;
// the last column has no neighbour and is read as it is.
double interpolate_dist(const uint16_t *row, int32_t k, double d) {
    if (k == old_dist_count - 1) return row[k];
    const double d0 = old_dist_axis[k], d1 = old_dist_axis[k + 1];
    return (row[k] * (d1 - d) + row[k + 1] * (d - d0)) / std::fabs(d1 - d0);
}

// Bilinear between two rows of 64 (row0 and the one 64 entries on) at the
// coordinates y0 <= y <= y1; falls back to the rows alone in the last column.
double interpolate_two_rows(const uint16_t *row0, int32_t k, double y0, double y1, double y,
                            double d) {
    const uint16_t *row1 = row0 + 64;
    if (k == old_dist_count - 1)
        return (row0[k] * (y1 - y) + row1[k] * (y - y0)) / std::fabs(y1 - y0);
    const double d0 = old_dist_axis[k], d1 = old_dist_axis[k + 1];
    return (row0[k + 1] * (d - d0) * (y1 - y) + row0[k] * (y1 - y) * (d1 - d) +
            row1[k] * (y - y0) * (d1 - d) + row1[k + 1] * (y - y0) * (d - d0)) /
           (std::fabs(y1 - y0) * std::fabs(d1 - d0));
}

// ---- calibration helpers ---------------------------------------------------

bool fits_i32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

int32_t clamp_nuc(__int128 v) {
    return static_cast<int32_t>(v < 0 ? 0 : (v > 16383 ? 16383 : v));
}

// NUC(X) of the first form: X in kelvin.
int32_t nuc_first_form(const nuc_factor &f, int32_t x) {
    const __int128 X = x;
    return clamp_nuc(((X * (f.c2 * X + f.c1) + (1 << 19)) >> 20) + f.c0);
}

// NUC(X) of the new form: X in 1/16 K.
int32_t nuc_new_form(const nuc_factor &f, int32_t x) {
    const __int128 X = x;
    return clamp_nuc(((((f.c1 * X) >> 4) + ((f.c2 * X * X) >> 8) + (1 << 19)) >> 20) + f.c0);
}

// E, Tau and the Ta/Tu range of the gain; the messages of the new form carry
// "new" in front.
int32_t check_env_param(const env_param &env, uint8_t gain, bool new_form, const char *caller) {
    const int32_t one = new_form ? 16384 : 128;
    const char *form = new_form ? "new " : "";
    if (env.ems < 1 || env.ems > one) {
        ::razuduzar::log_error("razuduzar error [%s:%d/%s] %sEMS is invalid\n", __FILE__, __LINE__, caller,
                               form);
        return -1;
    }
    if (env.tau < 1 || env.tau > one) {
        ::razuduzar::log_error("razuduzar error [%s:%d/%s] %sTAU is invalid\n", __FILE__, __LINE__, caller,
                               form);
        return -1;
    }
    const int32_t scale = new_form ? 16 : 1;   // kelvin or 1/16 K
    int32_t low = 0, high = 0;
    if (gain == IRTEMP_HIGH_GAIN) {
        low = 230 * scale;
        high = (new_form ? 6880 : 430);
    } else if (gain == IRTEMP_LOW_GAIN) {
        low = 230 * scale;
        high = (new_form ? 13968 : 873);
    } else {
        return 0;
    }
    if (env.ta < low || env.ta > high || env.tu < low || env.tu > high) {
        ::razuduzar::log_error("razuduzar error [%s:%d/%s] %sTa or Tu is invalid in %s gain mode\n", __FILE__,
                               __LINE__, caller, form, gain == IRTEMP_HIGH_GAIN ? "high" : "low");
        return -1;
    }
    return 0;
}

// p = ((128 - E) << 14) / E and q = ((128 - Tau) << 21) / (E x Tau); both fit
// 32 bits for E, Tau in 1..128.
int32_t first_p(const env_param &env) { return ((128 - env.ems) << 14) / env.ems; }
int32_t first_q(const env_param &env) { return ((128 - env.tau) << 21) / (env.ems * env.tau); }

// p = ((16384 - E) << 14) / E fits 32 bits; q is taken in 64 bits and only
// its low 32 bits, unsigned, are used.
int32_t new_p(const env_param &env) { return ((16384 - env.ems) << 14) / env.ems; }
uint32_t new_q(const env_param &env) {
    return static_cast<uint32_t>((static_cast<int64_t>(16384 - env.tau) << 28) /
                                 (static_cast<int64_t>(env.ems) * env.tau));
}

int32_t store_pair(int64_t k, int64_t b, kb_pair *out, const char *caller) {
    if (!fits_i32(k) || !fits_i32(b)) {
        ::razuduzar::log_error("razuduzar error [%s:%d/%s] K or B is out of range\n", __FILE__, __LINE__,
                               caller);
        return -1;
    }
    *out = kb_pair{static_cast<int32_t>(k), static_cast<int32_t>(b)};
    return 0;
}

int32_t saturate_nuc(double v, uint16_t *nuc) {
    *nuc = static_cast<uint16_t>(v < 0.0 ? 0.0 : (v > 16383.0 ? 16383.0 : v));
    return 0;
}

constexpr int32_t nuc_table_size = IRTEMP_NUC_TABLE_ENTRIES;

// A NUC table under construction. Indices past the table are skipped, never
// written. The fixed ends and the polynomial need not reach every entry (the
// first index of the sweep equal to the initial "previous" 0, the step from
// the sweep's last index to the upper end): such an entry takes the value of
// the entry before it, so the caller never gets stale memory back and the
// table stays non-decreasing.
class nuc_table_builder {
public:
    void put(int64_t i, uint16_t value) {
        if (i < 0 || i >= nuc_table_size) return;
        table_[i] = value;
        written_[i] = true;
    }

    // Entries [from, to) of the table.
    void fill(int64_t from, int64_t to, uint16_t value) {
        from = std::clamp<int64_t>(from, 0, nuc_table_size);
        to = std::clamp<int64_t>(to, 0, nuc_table_size);
        for (int64_t i = from; i < to; ++i) put(i, value);
    }

    // Writes `value` at idx, or over every index from previous + 1 up to idx
    // when the polynomial jumped over some.
    void sweep(int64_t previous, int64_t idx, uint16_t value) {
        if (idx == previous) return;
        if (idx - previous <= 1)
            put(idx, value);
        else
            fill(previous + 1, idx + 1, value);
    }

    void finish(uint16_t lowest, uint16_t *out) {
        uint16_t carry = lowest;
        for (int32_t i = 0; i < nuc_table_size; ++i) {
            if (written_[i])
                carry = table_[i];
            else
                table_[i] = carry;
        }
        std::memcpy(out, table_.data(), sizeof table_);
    }

private:
    std::array<uint16_t, nuc_table_size> table_{};
    std::array<bool, nuc_table_size> written_{};
};

// Table index of temperature T (kelvin): b + ((c2 T + c1) T >> 21).
int64_t nuc_table_index(const nuc_factor &f, int64_t t) {
    return (f.c0 >> 1) + (((f.c2 * t + f.c1) * t) >> 21);
}

}  // namespace
}  // namespace razuduzar

using namespace razuduzar;

extern "C" {

// ---- correction ------------------------------------------------------------

RADX_EXPORT int32_t temp_correct(float ems, uint16_t tau, float ta, float temp, float *out) {
    if (!temp_inputs_valid(out, ems, tau)) {
        IRTEMP_ERROR("ems=%f\n\n", ems);
        IRTEMP_ERROR("tau=%d\n\n", tau);
        IRTEMP_ERROR("data is invalid\n");
        return -1;
    }
    if (!finite(ems) || !finite(ta) || !finite(temp)) {
        IRTEMP_ERROR("data is invalid\n");
        return -1;
    }
    const float result = object_temp(ems, tau, ta, temp);
    if (!finite(result)) {
        IRTEMP_ERROR("data is invalid\n");
        return -1;
    }
    *out = result;
    return 0;
}

RADX_EXPORT int32_t reverse_temp_correct(float ems, uint16_t tau, float ta, float temp,
                                         float *out) {
    if (!temp_inputs_valid(out, ems, tau) || !finite(ems) || !finite(ta) || !finite(temp)) {
        IRTEMP_ERROR("data is invalid\n");
        return -1;
    }
    // An emissivity above 1 can make the radiance negative: no temperature.
    const float result = measured_temp(ems, tau, ta, temp);
    if (!finite(result)) {
        IRTEMP_ERROR("data is invalid\n");
        return -1;
    }
    *out = result;
    return 0;
}

RADX_EXPORT int32_t calculate_tau(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    if (c == d) {
        IRTEMP_ERROR("c and d are equal\n");
        return -1;
    }
    const double v = static_cast<double>(a - b) / static_cast<double>(c - d) * tau_one;
    return static_cast<int32_t>(std::min(static_cast<double>(tau_one), v));
}

RADX_EXPORT int32_t read_tau(const uint16_t *table, float hum, float ta, float dist,
                             uint16_t *tau) {
    if (table == nullptr || tau == nullptr) {
        IRTEMP_ERROR("correct table is NULL\n");
        return -1;
    }
    int32_t h = 0;
    if (get_hum_index(hum, &h) != 0) return -1;
    if (!finite(ta)) {
        IRTEMP_ERROR("ta is invalid\n");
        return -1;
    }
    int32_t e = 0;
    if (std::fabs(ta - 55.0) < axis_tolerance)
        e = 13;
    else if (ta < -5.0f)
        e = 0;
    else if (ta > 55.0f)
        e = 12;
    else
        e = count_axis_index(ambient_axis.data(), 14, ta);
    int32_t k = 0;
    if (get_dist_read_index(dist, &k) != 0) return -1;

    const uint16_t *row = table + h * humidity_stride + e * ambient_stride;
    double v = 0.0;
    if (e >= 1 && e <= 11)
        v = interpolate_two_rows(row, k, ambient_axis[e], ambient_axis[e + 1], ta, dist);
    else
        v = interpolate_dist(row, k, dist);
    *tau = to_tau(std::trunc(v));
    return 0;
}

RADX_EXPORT int32_t write_tau(uint16_t *table, float hum, float ta, float dist, uint16_t value) {
    if (table == nullptr) {
        IRTEMP_ERROR("correct table is NULL\n");
        return -1;
    }
    int32_t h = 0, e = 0, k = 0;
    if (get_hum_index(hum, &h) != 0 || get_temp_write_index(ta, &e) != 0 ||
        get_dist_write_index(dist, &k) != 0)
        return -1;
    table[h * humidity_stride + e * ambient_stride + k] = value;
    return 0;
}

RADX_EXPORT int32_t read_tau_with_target_temp_and_dist(const uint16_t *table, float target_temp,
                                                       float dist, uint16_t *tau) {
    if (table == nullptr || tau == nullptr) {
        IRTEMP_ERROR("data is NULL\n");
        return -1;
    }
    if (!finite(target_temp)) {
        IRTEMP_ERROR("target temperature is invalid\n");
        return -1;
    }
    const float c = static_cast<float>(target_temp + kelvin_offset);
    const int32_t r = count_axis_index(target_axis.data(), old_target_count, c);
    int32_t k = 0;
    if (get_dist_read_index(dist, &k) != 0) return -1;

    const uint16_t *row = table + r * 64;
    double v = 0.0;
    if (r >= 1 && r <= old_target_count - 2)
        v = interpolate_two_rows(row, k, target_axis[r], target_axis[r + 1], c, dist) + 0.5;
    else
        v = interpolate_dist(row, k, dist);
    *tau = to_tau(std::trunc(v));
    return 0;
}

RADX_EXPORT int32_t write_tau_with_target_temp_and_dist(uint16_t *table, float target_temp,
                                                        float dist, uint16_t value) {
    if (table == nullptr) {
        IRTEMP_ERROR("correct table is NULL\n");
        return -1;
    }
    int32_t r = 0, k = 0;
    if (get_target_temp_write_index(target_temp, &r) != 0 || get_dist_write_index(dist, &k) != 0)
        return -1;
    table[r * 64 + k] = value;
    return 0;
}

RADX_EXPORT int32_t enhance_distance_temp_correct(const env_correct_param *param,
                                                  const void *correct_table, uint32_t table_size,
                                                  float temp, float *new_temp) {
    if (param == nullptr || correct_table == nullptr || new_temp == nullptr) {
        IRTEMP_ERROR("env_correct_param or correct_table or new_temp is invalid\n");
        return -1;
    }
    if (table_size < IRTEMP_CORRECT_TABLE_SIZE) {
        IRTEMP_ERROR("correct_table size %u is too small\n", table_size);
        return -1;
    }
    if (!finite(param->dist) || !finite(param->ems) || !finite(param->hum) || !finite(param->ta) ||
        !finite(temp)) {
        IRTEMP_ERROR("env_correct_param or temperature is not finite\n");
        return -1;
    }
    const float dist = param->dist, ems = param->ems, hum = param->hum, ta = param->ta;

    uint16_t tau1 = 0;
    int32_t rc = read_compatible_tau_with_target_temp_and_dist(correct_table, temp, dist, &tau1);
    if (rc != 0) {
        IRTEMP_ERROR("read_compatible_tau_with_target_temp_and_dist first failed\n");
        return rc;
    }
    IRTEMP_DEBUG("first read  tau=%d\n", tau1);

    float first = 0.0f;
    if (temp_correct(ems, tau1, ta, temp, &first) != 0) {
        IRTEMP_ERROR("temp_correct failed\n");
        return -1;
    }
    IRTEMP_DEBUG("first correct temp=%f\n", first);

    uint16_t tau2 = 0;
    rc = read_compatible_tau_with_target_temp_and_dist(correct_table, first, dist, &tau2);
    if (rc != 0) {
        IRTEMP_ERROR("read_compatible_tau_with_target_temp_and_dist second failed\n");
        return rc;
    }
    IRTEMP_DEBUG("second read  tau=%d\n", tau2);

    float pressure = 0.0f;
    if (calculate_vapor_pressure(hum, ta, &pressure) != 0) {
        IRTEMP_ERROR("calculate_vapor_pressure failed\n");
        return -1;
    }
    IRTEMP_DEBUG("calculate vapor pressure=%f\n", pressure);

    const double coef = vapor_coefficient(first);
    IRTEMP_DEBUG("calculate  coef=%f\n", coef);
    const uint16_t tau3 = recalc_tau(tau2, pressure, dist, coef);
    IRTEMP_DEBUG("calculate  tau3=%d\n", tau3);

    float result = 0.0f;
    rc = temp_correct(ems, tau3, ta, temp, &result);
    if (rc != 0) {
        IRTEMP_ERROR("second temp correct failed\n");
        return rc;
    }
    IRTEMP_DEBUG("second correct temp=%f\n", result);
    *new_temp = result;
    return 0;
}

// ---- calibration -------------------------------------------------------------

RADX_EXPORT int32_t calculate_KE_and_BE(const env_param *env, const nuc_factor *factor,
                                        uint8_t gain, kb_pair *out) {
    if (env == nullptr || factor == nullptr || out == nullptr) {
        IRTEMP_ERROR("data is NULL\n");
        return -1;
    }
    if (check_env_param(*env, gain, false, __func__) != 0) return -1;
    const int64_t p = first_p(*env), q = first_q(*env);
    const int64_t ke = 268419072 / (env->ems * env->tau);   // 16383 x 16384 / (E x Tau)
    const int64_t be =
        (q * nuc_first_form(*factor, env->ta) + p * nuc_first_form(*factor, env->tu) + 8192) >> 14;
    return store_pair(ke, be, out, __func__);
}

RADX_EXPORT int32_t calculate_new_KE_and_BE(const env_param *env, const nuc_factor *factor,
                                            uint8_t gain, kb_pair *out) {
    if (env == nullptr || factor == nullptr || out == nullptr) {
        IRTEMP_ERROR("data is NULL\n");
        return -1;
    }
    if (check_env_param(*env, gain, true, __func__) != 0) return -1;
    const int64_t p = new_p(*env);
    const int64_t q = new_q(*env);
    const int64_t ke = (int64_t{1} << 42) / (int64_t{env->ems} * env->tau);
    const int64_t be =
        (p * nuc_new_form(*factor, env->tu) + q * nuc_new_form(*factor, env->ta) + 8192) >> 14;
    return store_pair(ke, be, out, __func__);
}

// N(Ta) and N(Tu) looked up in a NUC table at the given kelvin values, each
// at most 16384.
static int32_t table_nucs(const uint16_t *nuc_table, int32_t ta_k, int32_t tu_k, int64_t *n_ta,
                          int64_t *n_tu, const char *caller) {
    uint16_t a = 0, u = 0;
    int32_t rc = reverse_calc_NUC_with_nuc_t(nuc_table, static_cast<float>(ta_k - kelvin_offset), &a);
    if (rc == 0) rc = reverse_calc_NUC_with_nuc_t(nuc_table, static_cast<float>(tu_k - kelvin_offset), &u);
    if (rc != 0) {
        ::razuduzar::log_error("razuduzar error [%s:%d/%s] reverse calculate NUC value failed\n", __FILE__,
                               __LINE__, caller);
        return rc;
    }
    *n_ta = std::min<int64_t>(a, 16384);
    *n_tu = std::min<int64_t>(u, 16384);
    return 0;
}

RADX_EXPORT int32_t calculate_org_KE_and_BE_with_nuc_t(const env_param *env,
                                                       const uint16_t *nuc_table, uint8_t gain,
                                                       kb_pair *out) {
    if (env == nullptr || nuc_table == nullptr || out == nullptr) {
        IRTEMP_ERROR(" env_param or nuc_table or env_factor is invalid\n");
        return -1;
    }
    if (check_env_param(*env, gain, false, __func__) != 0) return -1;
    int64_t n_ta = 0, n_tu = 0;
    const int32_t rc = table_nucs(nuc_table, env->ta, env->tu, &n_ta, &n_tu, __func__);
    if (rc != 0) return rc;
    const int64_t p = first_p(*env), q = first_q(*env);
    const int64_t ke = 268435456 / (env->ems * env->tau);   // 2^28 / (E x Tau)
    const int64_t be = (p * n_tu + q * n_ta + 8192) >> 14;
    return store_pair(ke, be, out, __func__);
}

RADX_EXPORT int32_t calculate_new_KE_and_BE_with_nuc_t(const env_param *env,
                                                       const uint16_t *nuc_table, uint8_t gain,
                                                       kb_pair *out) {
    if (env == nullptr || nuc_table == nullptr || out == nullptr) {
        IRTEMP_ERROR(" env_param or nuc_table or env_factor is invalid\n");
        return -1;
    }
    if (check_env_param(*env, gain, true, __func__) != 0) return -1;
    int64_t n_ta = 0, n_tu = 0;
    const int32_t rc = table_nucs(nuc_table, env->ta >> 4, env->tu >> 4, &n_ta, &n_tu, __func__);
    if (rc != 0) return rc;
    const int64_t p = new_p(*env);
    const int64_t q = new_q(*env);
    const int64_t ke = (int64_t{1} << 42) / (int64_t{env->ems} * env->tau);
    const int64_t be = (p * n_tu + q * n_ta + 8192) >> 14;
    return store_pair(ke, be, out, __func__);
}

RADX_EXPORT int32_t calculate_Kn_and_Bn(const kn_bn_param *param, const kt_info *kt, int32_t o0,
                                        int32_t o1, kb_pair *out) {
    if (param == nullptr || kt == nullptr || out == nullptr) {
        IRTEMP_ERROR("data is NULL\n");
        return -1;
    }
    if (kt->k0 == kt->k1) {
        IRTEMP_ERROR("kt_info is invalid\n");
        return -1;
    }
    if (param->p0 == 0) {
        IRTEMP_ERROR("p0 is 0\n");
        return -1;
    }
    const int64_t g = (int64_t{kt->k1} + 1 + param->p2 - param->p1) * 16384 / param->p0;
    const int64_t kn = (param->p0 * (int64_t{o0} - o1) / (int32_t{kt->k1} - kt->k0)) >> 4;
    if (!fits_i32(g) || !fits_i32(kn)) {
        IRTEMP_ERROR("K or B is out of range\n");
        return -1;
    }
    const int64_t bn = int64_t{o0} * 1024 - kn * g;
    return store_pair(kn, bn, out, __func__);
}

RADX_EXPORT int32_t single_point_recalibrate_KB(const kb_pair *kb, int32_t x, double t,
                                                kb_pair *out) {
    if (kb == nullptr || out == nullptr) {
        IRTEMP_ERROR("data is NULL\n");
        return -1;
    }
    const double b = std::trunc(1024.0 * t - static_cast<double>(int64_t{x} * kb->k + kb->b));
    if (!(b >= INT32_MIN && b <= INT32_MAX)) {
        IRTEMP_ERROR("K or B is out of range\n");
        return -1;
    }
    *out = kb_pair{1024, static_cast<int32_t>(b)};
    return 0;
}

RADX_EXPORT int32_t double_point_recalibrate_KB(const kb_pair *kb, int32_t x0, int32_t x1,
                                                double t0, double t1, kb_pair *out) {
    if (kb == nullptr || out == nullptr) {
        IRTEMP_ERROR("data is NULL\n");
        return -1;
    }
    const int64_t divisor = (int64_t{x0} - x1) * kb->k;
    if (divisor == 0) {
        IRTEMP_ERROR("x0 equals x1 or K is 0\n");
        return -1;
    }
    const double k = std::trunc(1048576.0 * (t0 - t1) / static_cast<double>(divisor));
    if (!(k >= INT32_MIN && k <= INT32_MAX)) {
        IRTEMP_ERROR("K or B is out of range\n");
        return -1;
    }
    const int32_t k_new = static_cast<int32_t>(k);
    const __int128 count = static_cast<__int128>(k_new) * (static_cast<__int128>(kb->k) * x0 + kb->b);
    const double b = std::trunc(1024.0 * t0 - static_cast<double>(count) / 1024.0);
    if (!(b >= INT32_MIN && b <= INT32_MAX)) {
        IRTEMP_ERROR("K or B is out of range\n");
        return -1;
    }
    *out = kb_pair{k_new, static_cast<int32_t>(b)};
    return 0;
}

RADX_EXPORT int32_t env_temp_calculate(int32_t k0, int32_t k1, int32_t e0, int32_t e1, uint16_t x,
                                       double *out) {
    if (out == nullptr) {
        IRTEMP_ERROR("data is NULL\n");
        return -1;
    }
    *out = ((static_cast<double>(k0) * x + k1) * e0 / 1024.0 + e1) / 1024.0;
    return 0;
}

RADX_EXPORT int32_t calculate_nuc_with_nuc_factor(const nuc_factor *factor, float temp,
                                                  uint16_t *nuc) {
    if (factor == nullptr || nuc == nullptr || !finite(temp)) {
        IRTEMP_ERROR("data is invalid\n");
        return -1;
    }
    // The polynomial in single precision, as the sensor computes it.
    const float x = static_cast<float>(temp + kelvin_offset);
    const float v = (static_cast<float>(factor->c2) * x * x + static_cast<float>(factor->c1) * x) /
                        1048576.0f +
                    static_cast<float>(factor->c0);
    const float t = std::trunc(v);
    if (!(t >= 0.0f && t <= 65535.0f)) {
        IRTEMP_ERROR("NUC %f is out of range\n", static_cast<double>(v));
        return -1;
    }
    *nuc = static_cast<uint16_t>(t);
    return 0;
}

RADX_EXPORT int32_t reverse_calc_NUC_with_env_correct(const nuc_factor *factor, double temp_k,
                                                      uint16_t *nuc) {
    if (factor == nullptr) {
        IRTEMP_ERROR("nuc_factor is NULL\n");
        return -1;
    }
    if (nuc == nullptr || !std::isfinite(temp_k)) {
        IRTEMP_ERROR("data is invalid\n");
        return -1;
    }
    const double v = std::trunc((factor->c2 * temp_k * temp_k + factor->c1 * temp_k + 524288.0) /
                                    1048576.0 +
                                factor->c0);
    if (std::isnan(v)) {
        IRTEMP_ERROR("data is invalid\n");
        return -1;
    }
    return saturate_nuc(v, nuc);
}

RADX_EXPORT int32_t recalc_NUC_with_env_correct(const env_factor *factor, uint16_t x,
                                                uint16_t *nuc) {
    if (factor == nullptr || nuc == nullptr) {
        IRTEMP_ERROR("env_factor is NULL\n");
        return -1;
    }
    const int64_t v = ((int64_t{x} * factor->k) >> 14) - factor->b;
    return saturate_nuc(static_cast<double>(v), nuc);
}

RADX_EXPORT int32_t reverse_calc_NUC_without_env_correct(const env_factor *factor, uint16_t x,
                                                         uint16_t *nuc) {
    if (factor == nullptr || nuc == nullptr) {
        IRTEMP_ERROR("env_factor is NULL\n");
        return -1;
    }
    if (factor->k == 0) {
        IRTEMP_ERROR("env_factor k is 0\n");
        return -1;
    }
    const int64_t v = ((int64_t{factor->b} + x) * 16384) / factor->k;
    return saturate_nuc(static_cast<double>(v), nuc);
}

RADX_EXPORT int32_t generate_high_gain_nuc_t(const nuc_factor *factor, uint16_t *nuc_table) {
    if (factor == nullptr || nuc_table == nullptr) {
        IRTEMP_ERROR("data is invalid\n");
        return -1;
    }
    const int64_t b = factor->c0 >> 1;
    const int64_t start = nuc_table_index(*factor, 253);
    const int64_t end = nuc_table_index(*factor, 423);
    nuc_table_builder table;
    table.fill(0, start, 253 * 16);
    // j is the temperature in 1/64 K from 253 K to 423 K; j x j x c2 stays
    // below 2^61, inside 64 bits. The index is not cut to 16 bits: inside
    // the table that changes nothing, and below it a wrapped index would
    // send the gap fill over the whole table.
    int64_t previous = 0;
    for (int64_t j = 16192; j <= 27071; ++j) {
        const int64_t idx = ((j * j * factor->c2) >> 33) + ((j * factor->c1) >> 27) + b;
        table.sweep(previous, idx, static_cast<uint16_t>(j >> 2));
        previous = idx;
    }
    table.fill(end, nuc_table_size, 423 * 16);
    table.finish(253 * 16, nuc_table);
    return 0;
}

RADX_EXPORT int32_t generate_low_gain_nuc_t(const nuc_factor *factor, uint16_t *nuc_table) {
    if (factor == nullptr || nuc_table == nullptr) {
        IRTEMP_ERROR("data is invalid\n");
        return -1;
    }
    const int64_t b = factor->c0 >> 1;
    const int64_t start = nuc_table_index(*factor, 273);
    const int64_t end = nuc_table_index(*factor, 823);
    nuc_table_builder table;
    table.fill(0, start + 1, 273 * 16);
    // j is the temperature in 1/8 K from 273 K to 823 K. The index is not
    // kept to 16 bits here: a sweep that starts below index 0 would wrap to
    // 65xxx and its gap fill would flood the table with the 273 K value.
    int64_t previous = 0;
    for (int64_t j = 2184; j <= 6583; ++j) {
        const int64_t idx = ((j * j * factor->c2) >> 27) + ((factor->c1 * j) >> 24) + b;
        table.sweep(previous, idx, static_cast<uint16_t>(j * 2));
        previous = idx;
    }
    table.fill(end, nuc_table_size, 823 * 16);
    table.finish(273 * 16, nuc_table);
    return 0;
}

RADX_EXPORT int32_t reverse_calc_NUC_with_nuc_t(const uint16_t *nuc_table, float temp,
                                                uint16_t *nuc) {
    if (nuc_table == nullptr || nuc == nullptr || !finite(temp)) {
        IRTEMP_ERROR("data is invalid\n");
        return -1;
    }
    const int32_t first = nuc_table[0], last = nuc_table[nuc_table_size - 1];
    const int32_t max = std::max(first, last), min = std::min(first, last);
    IRTEMP_DEBUG("NUC_MAX=%d,NUC_MIN=%d\n", max, min);
    IRTEMP_DEBUG("nuc_table[0]=%d\n", first);

    // Outside the table's range the answer is one count inside its end.
    const double target = std::trunc((temp + kelvin_offset) * 16.0);
    int32_t c = 0;
    if (target > max)
        c = max - 1;
    else if (target < min)
        c = min + 1;
    else
        c = static_cast<int32_t>(target);
    IRTEMP_DEBUG("target_temp=%d\n", c);

    for (int32_t i = 0; i < nuc_table_size; ++i) {
        const int32_t here = nuc_table[i];
        int32_t value = -1;
        if (here == c) {
            value = 2 * i;
        } else if (i + 1 < nuc_table_size) {
            const int32_t next = nuc_table[i + 1];
            if ((here < c && c < next) || (next < c && c < here))
                value = std::abs(c - here) < std::abs(next - c) ? 2 * i : 2 * (i + 1);
        }
        if (value >= 0) {
            IRTEMP_DEBUG("i=%d,nuc_value=%d\n", i, value);
            *nuc = static_cast<uint16_t>(value);
            return 0;
        }
    }
    IRTEMP_ERROR("reverse calculate failed\n");
    return -1;
}

RADX_EXPORT int32_t remap_temp(const uint16_t *nuc_table, uint16_t nuc, uint16_t *temp) {
    if (nuc_table == nullptr || temp == nullptr) {
        IRTEMP_ERROR("nuc_table is NULL\n");
        return -1;
    }
    // NUC values are 14 bits; a larger one would index past the table.
    if (nuc > 16383) {
        IRTEMP_ERROR("nuc %u is invalid\n", nuc);
        return -1;
    }
    *temp = nuc_table[nuc / 2];
    return 0;
}

RADX_EXPORT int32_t find_start_and_end_addr(const uint16_t *array, uint16_t from, uint16_t to,
                                            int32_t count, uint16_t *start, uint16_t *end) {
    if (array == nullptr || start == nullptr || end == nullptr) {
        IRTEMP_ERROR("data is NULL\n");
        return -1;
    }
    if (count <= 0 || count > 65536 || from >= count || to >= count) {
        IRTEMP_ERROR("count %d, from %u or to %u is invalid\n", count, from, to);
        return -1;
    }
    // Both scans stay inside the array: the forward one compares i with
    // i + 1 up to the last pair, the backward one i - 1 with i down to 1.
    int32_t found_start = -1, found_end = -1;
    for (int32_t i = from; i + 1 < count; ++i) {
        if (array[i] != array[i + 1]) {
            found_start = i + 1;
            break;
        }
    }
    for (int32_t i = to; i >= 1; --i) {
        if (array[i - 1] != array[i]) {
            found_end = i;
            break;
        }
    }
    if (found_start >= 0) *start = static_cast<uint16_t>(found_start);
    if (found_end >= 0) *end = static_cast<uint16_t>(found_end);
    return 0;
}

}  // extern "C"
