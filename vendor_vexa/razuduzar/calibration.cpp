// The sensor's calibration arithmetic: fixed-point routines whose shifts,
// rounding constants and 32-bit results are part of their answers. Products
// that could pass 32 bits are taken in 64 (or 128) bits; a documented 32-bit
// quantity that does not fit is refused instead of wrapping.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "irtemp_log.h"
#include "razuduzar.h"
#include "temp_internal.h"

namespace razuduzar {
namespace {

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
