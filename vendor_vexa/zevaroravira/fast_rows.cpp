// Row-wise noise reduction and enhancement. The per-pixel forms copy a
// window for every pixel; here each neighbour offset runs along a whole row
// of the inner image, and only the two-pixel frame around it goes through
// the per-pixel arithmetic. Every result is an integer that does not depend
// on the order of the sums, so the bytes are those of the per-pixel forms.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Not on Windows: its 64-bit stack keeps 16-byte alignment, which spilled
// 32-byte vectors of a function-level AVX2 target do not get there.
#if (defined(__x86_64__) || defined(__i386__)) && !defined(_WIN32)
#include <immintrin.h>
#define ZV_HAVE_AVX2_PATH 1
#endif

#include "enhance_stages.h"
#include "fast_stages.h"
#include "irproc_log.h"
#include "pixel_math.h"

namespace zevaroravira {
namespace {

// ---- noise reduction --------------------------------------------------------

// A weight falls by whole steps as the difference d grows, so it is the
// number of step points above d: weight(d) = sum over k of (d < step[k]).
// Differences of 16 and more weigh nothing, like the skipped ones.
constexpr int32_t weight_at(int32_t dy, int32_t dx, int32_t d) { return d < 16 ? snr_weight(dy, dx, d) : 0; }

template <int DY, int DX>
struct weight_steps {
    static constexpr int32_t count = weight_at(DY, DX, 0);
    static constexpr std::array<int16_t, count> at = [] {
        std::array<int16_t, count> s{};
        int32_t k = 0;
        for (int32_t d = 1; d <= 16; ++d)
            for (int32_t drop = weight_at(DY, DX, d - 1) - weight_at(DY, DX, d); drop > 0; --drop)
                s[static_cast<size_t>(k++)] = static_cast<int16_t>(d);
        return s;
    }();
    static constexpr bool exact = [] {
        for (int32_t d = 0; d <= 16; ++d) {
            if (d > 0 && weight_at(DY, DX, d) > weight_at(DY, DX, d - 1)) return false;
            int32_t w = 0;
            for (const int16_t step : at) w += d < step ? 1 : 0;
            if (w != weight_at(DY, DX, d)) return false;
        }
        return true;
    }();
    static_assert(exact, "noise-reduction weights must fall by whole steps");
};

// Values up to 32767 keep every difference inside int16; with weights of 7
// at most and nothing past a difference of 15, the sums stay small too
// (|sum| <= 24 * 15 * 7, total <= 12 + 24 * 7). Eight pixels at a time;
// the sums are integers, so their order does not matter. Each mask of a
// comparison is -1, so the sums are gathered negated.
#if defined(__SSE2__)
using lanes = __m128i;

template <int DY, int DX>
__attribute__((always_inline)) inline void accumulate(lanes c, const uint16_t *other, lanes &sum_neg, lanes &total_neg) {
    constexpr auto steps = weight_steps<DY, DX>::at;
    const lanes n = _mm_loadu_si128(reinterpret_cast<const lanes *>(other + DX));
    const lanes diff = _mm_sub_epi16(c, n);
    const lanes d = _mm_max_epi16(diff, _mm_sub_epi16(_mm_setzero_si128(), diff));
    lanes w_neg = _mm_setzero_si128();
    for (const int16_t step : steps) w_neg = _mm_add_epi16(w_neg, _mm_cmplt_epi16(d, _mm_set1_epi16(step)));
    sum_neg = _mm_add_epi16(sum_neg, _mm_mullo_epi16(diff, w_neg));
    total_neg = _mm_add_epi16(total_neg, w_neg);
}

template <int DY>
__attribute__((always_inline)) inline void accumulate_row(lanes c, const uint16_t *other, lanes &sum_neg, lanes &total_neg) {
    accumulate<DY, -2>(c, other, sum_neg, total_neg);
    accumulate<DY, -1>(c, other, sum_neg, total_neg);
    if constexpr (DY != 0) accumulate<DY, 0>(c, other, sum_neg, total_neg);
    accumulate<DY, 1>(c, other, sum_neg, total_neg);
    accumulate<DY, 2>(c, other, sum_neg, total_neg);
}

// c - sum / total of the per-pixel form, eight pixels of one inner row at
// a time from x0 on; returns where the eight-wide steps stopped. The
// quotient is taken in float: |sum| < 2^12 and total <= 180, so a quotient
// that is not a whole number lies at least 1/180 from one, far beyond the
// float's rounding, and truncation gives the integer division's result.
int64_t inner_rows(const uint16_t *row, int64_t w, int64_t x0, int64_t x1, uint16_t *out) {
    int64_t x = x0;
    const lanes zero = _mm_setzero_si128();
    for (; x + 8 <= x1; x += 8) {
        const lanes c = _mm_loadu_si128(reinterpret_cast<const lanes *>(row + x));
        lanes sum_neg = zero, total_neg = zero;
        accumulate_row<-2>(c, row - 2 * w + x, sum_neg, total_neg);
        accumulate_row<-1>(c, row - w + x, sum_neg, total_neg);
        accumulate_row<0>(c, row + x, sum_neg, total_neg);
        accumulate_row<1>(c, row + w + x, sum_neg, total_neg);
        accumulate_row<2>(c, row + 2 * w + x, sum_neg, total_neg);
        const lanes s = _mm_sub_epi16(zero, sum_neg);
        const lanes t = _mm_sub_epi16(_mm_set1_epi16(static_cast<int16_t>(snr_weight(0, 0, 0))), total_neg);
        // Widen to int32 (sign-extended) and divide in float.
        const lanes s_lo = _mm_srai_epi32(_mm_unpacklo_epi16(zero, s), 16);
        const lanes s_hi = _mm_srai_epi32(_mm_unpackhi_epi16(zero, s), 16);
        const lanes t_lo = _mm_srai_epi32(_mm_unpacklo_epi16(zero, t), 16);
        const lanes t_hi = _mm_srai_epi32(_mm_unpackhi_epi16(zero, t), 16);
        const lanes q_lo = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(s_lo), _mm_cvtepi32_ps(t_lo)));
        const lanes q_hi = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(s_hi), _mm_cvtepi32_ps(t_hi)));
        const lanes q = _mm_packs_epi32(q_lo, q_hi);
        // c <= 32767 and |q| <= 15: only the lower clamp can apply.
        const lanes v = _mm_max_epi16(_mm_sub_epi16(c, q), zero);
        _mm_storeu_si128(reinterpret_cast<lanes *>(out + x), v);
    }
    return x;
}
#else
int64_t inner_rows(const uint16_t *, int64_t, int64_t x0, int64_t, uint16_t *) { return x0; }
#endif

#if defined(ZV_HAVE_AVX2_PATH)
// Sixteen pixels at a time where the processor has AVX2: the weight is a
// byte lookup of the difference held to 15 (every weight is 0 from a
// difference of 12 on, and the skipped ones weigh nothing either). The
// lookup tables are the per-pixel weights, row by row of the window.
struct weight_bytes {
    alignas(16) uint8_t at[25][16];
};
constexpr weight_bytes window_weights = [] {
    weight_bytes b{};
    for (int32_t dy = -2; dy <= 2; ++dy)
        for (int32_t dx = -2; dx <= 2; ++dx)
            for (int32_t d = 0; d < 16; ++d)
                b.at[(dy + 2) * 5 + (dx + 2)][d] = static_cast<uint8_t>(snr_weight(dy, dx, d));
    return b;
}();
static_assert([] {
    for (int32_t dy = -2; dy <= 2; ++dy)
        for (int32_t dx = -2; dx <= 2; ++dx)
            if (snr_weight(dy, dx, 15) != 0 || snr_weight(dy, dx, 12) != 0) return false;
    return true;
}(), "a difference held to 15 must weigh what a skipped one does");

__attribute__((target("avx2"))) int64_t inner_rows_avx2(const uint16_t *row, int64_t w, int64_t x0, int64_t x1,
                                                        uint16_t *out) {
    __m256i tables[25];
    for (int k = 0; k < 25; ++k)
        tables[k] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(window_weights.at[k])));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i fifteen = _mm256_set1_epi16(15);
    const __m256i high_bytes = _mm256_set1_epi16(static_cast<int16_t>(0x8000));  // looked up as 0
    int64_t x = x0;
    for (; x + 16 <= x1; x += 16) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(row + x));
        __m256i sum = zero, total = _mm256_set1_epi16(static_cast<int16_t>(snr_weight(0, 0, 0)));
        for (int32_t dy = -2; dy <= 2; ++dy) {
            const uint16_t *other = row + dy * w + x;
            for (int32_t dx = -2; dx <= 2; ++dx) {
                if (dy == 0 && dx == 0) continue;
                const __m256i n = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(other + dx));
                const __m256i diff = _mm256_sub_epi16(c, n);
                const __m256i d = _mm256_or_si256(_mm256_min_epi16(_mm256_abs_epi16(diff), fifteen), high_bytes);
                const __m256i weight = _mm256_shuffle_epi8(tables[(dy + 2) * 5 + (dx + 2)], d);
                sum = _mm256_add_epi16(sum, _mm256_mullo_epi16(diff, weight));
                total = _mm256_add_epi16(total, weight);
            }
        }
        const __m256 s_lo = _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm256_castsi256_si128(sum)));
        const __m256 s_hi = _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm256_extracti128_si256(sum, 1)));
        const __m256 t_lo = _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm256_castsi256_si128(total)));
        const __m256 t_hi = _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm256_extracti128_si256(total, 1)));
        const __m256i q_lo = _mm256_cvttps_epi32(_mm256_div_ps(s_lo, t_lo));
        const __m256i q_hi = _mm256_cvttps_epi32(_mm256_div_ps(s_hi, t_hi));
        // packs works per 128-bit half: put the halves back in order.
        const __m256i q = _mm256_permute4x64_epi64(_mm256_packs_epi32(q_lo, q_hi), 0xD8);
        const __m256i v = _mm256_max_epi16(_mm256_sub_epi16(c, q), zero);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + x), v);
    }
    return x;
}

bool has_avx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
#endif

// ---- enhancement ------------------------------------------------------------

constexpr int32_t gauss3[9] = {13, 36, 13, 36, 60, 36, 13, 36, 13};

// The blur of the per-pixel form is a float sum of multiples of 1/256 below
// 65536, all exact in float, truncated: the integer sum shifted by 8.
// Positions outside the image take the centre value.
uint16_t blur_pixel(const uint16_t *src, int64_t w, int64_t h, int64_t y, int64_t x) {
    const uint16_t c = src[y * w + x];
    int32_t sum = 0, k = 0;
    for (int64_t dy = -1; dy <= 1; ++dy)
        for (int64_t dx = -1; dx <= 1; ++dx) {
            const int64_t yy = y + dy, xx = x + dx;
            const uint16_t v = (yy < 0 || yy >= h || xx < 0 || xx >= w) ? c : src[yy * w + xx];
            sum += gauss3[k++] * int32_t{v};
        }
    return static_cast<uint16_t>(sum >> 8);
}

// Detail (image minus blur, as int16) of one row.
void detail_row(const uint16_t *src, int64_t w, int64_t h, int64_t y, int16_t *detail) {
    const uint16_t *row = src + y * w;
    if (y == 0 || y == h - 1 || w < 3) {
        for (int64_t x = 0; x < w; ++x)
            detail[x] = static_cast<int16_t>(int32_t{row[x]} - int32_t{blur_pixel(src, w, h, y, x)});
        return;
    }
    const uint16_t *up = row - w, *down = row + w;
    detail[0] = static_cast<int16_t>(int32_t{row[0]} - int32_t{blur_pixel(src, w, h, y, 0)});
    for (int64_t x = 1; x < w - 1; ++x) {
        const int32_t sum = 13 * (int32_t{up[x - 1]} + up[x + 1] + down[x - 1] + down[x + 1]) +
                            36 * (int32_t{up[x]} + down[x] + row[x - 1] + row[x + 1]) + 60 * int32_t{row[x]};
        detail[x] = static_cast<int16_t>(int32_t{row[x]} - (sum >> 8));
    }
    detail[w - 1] = static_cast<int16_t>(int32_t{row[w - 1]} - int32_t{blur_pixel(src, w, h, y, w - 1)});
}

#if defined(ZV_HAVE_AVX2_PATH)
// Eight pixels of an inner row (x0 >= 1, x1 <= w - 1, a row above and one
// below) at a time: the blur as its exact integer sum, the detail as the
// int16 the per-pixel form keeps, the gain from its table (magnitudes
// past `last` read entry `last`), and dde_output's float steps one by one,
// unfused. Returns where the steps stopped.
__attribute__((target("avx2"))) int64_t enhance_inner_avx2(const uint16_t *row, int64_t w, int64_t x0, int64_t x1,
                                                           const int32_t *lut, const float *gains, int32_t last,
                                                           uint16_t *out) {
#define load(p) _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)))
    const uint16_t *up = row - w, *down = row + w;
    const __m256i k13 = _mm256_set1_epi32(13), k36 = _mm256_set1_epi32(36), k60 = _mm256_set1_epi32(60);
    const __m256i top_index = _mm256_set1_epi32(static_cast<int32_t>(y14_max));
    const __m256i last_gain = _mm256_set1_epi32(last);
    const __m256 top_value = _mm256_set1_ps(static_cast<float>(y14_max));
    const __m256 zero_f = _mm256_setzero_ps();
    int64_t x = x0;
    for (; x + 8 <= x1; x += 8) {
        const __m256i c = load(row + x);
        const __m256i corners = _mm256_add_epi32(_mm256_add_epi32(load(up + x - 1), load(up + x + 1)),
                                                  _mm256_add_epi32(load(down + x - 1), load(down + x + 1)));
        const __m256i sides = _mm256_add_epi32(_mm256_add_epi32(load(up + x), load(down + x)),
                                               _mm256_add_epi32(load(row + x - 1), load(row + x + 1)));
        const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(corners, k13), _mm256_mullo_epi32(sides, k36)),
                                             _mm256_mullo_epi32(c, k60));
        const __m256i blur = _mm256_srli_epi32(sum, 8);
        const __m256i d = _mm256_srai_epi32(_mm256_slli_epi32(_mm256_sub_epi32(c, blur), 16), 16);
        const __m256i gain_index = _mm256_min_epi32(_mm256_abs_epi32(d), last_gain);
        const __m256 gain = _mm256_i32gather_ps(gains, gain_index, 4);
        const __m256i mapped = _mm256_i32gather_epi32(lut, _mm256_min_epi32(c, top_index), 4);
        const __m256 v = _mm256_add_ps(_mm256_cvtepi32_ps(mapped), _mm256_mul_ps(_mm256_cvtepi32_ps(d), gain));
        const __m256 below_top = _mm256_cmp_ps(v, top_value, _CMP_LT_OQ);  // false for NaN too
        const __m256 negative = _mm256_cmp_ps(v, zero_f, _CMP_LT_OQ);
        __m256i r = _mm256_blendv_epi8(top_index, _mm256_cvttps_epi32(v), _mm256_castps_si256(below_top));
        r = _mm256_andnot_si256(_mm256_castps_si256(negative), r);
        const __m128i packed = _mm_packus_epi32(_mm256_castsi256_si128(r), _mm256_extracti128_si256(r, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), packed);
    }
#undef load
    return x;
}
#endif

}  // namespace

int32_t y14_image_spatial_noise_reduction_rows(const uint16_t *src, image_res res, uint16_t *dst) {
#if defined(ZV_HAVE_AVX2_PATH)
    return y14_image_spatial_noise_reduction_rows_as(src, res, dst, has_avx2() ? row_width::avx2 : row_width::sse2);
#else
    return y14_image_spatial_noise_reduction_rows_as(src, res, dst, row_width::sse2);
#endif
}

int32_t y14_image_spatial_noise_reduction_rows_as(const uint16_t *src, image_res res, uint16_t *dst, row_width width) {
    if (src == nullptr || dst == nullptr) {
        ZV_ERROR_IN("y14_image_spatial_noise_reduction", "data is NULL\n");
        return IRPROC_ERROR_PARAM;
    }
    const int64_t w = image_width(res), h = image_height(res);
    const uint64_t n = image_pixels(res);
    uint16_t largest = 0;
    for (uint64_t i = 0; i < n; ++i) largest = src[i] > largest ? src[i] : largest;
    const bool rows = w >= 5 && h >= 5 && largest <= 32767;
    for (int64_t y = 0; y < h; ++y) {
        if (!rows || y < 2 || y >= h - 2) {
            for (int64_t x = 0; x < w; ++x) dst[y * w + x] = snr_pixel(src, w, h, y, x);
            continue;
        }
        const uint16_t *c = src + y * w;
        uint16_t *out = dst + y * w;
        const int64_t x0 = 2, x1 = w - 2;
        int64_t done = x0;
#if defined(ZV_HAVE_AVX2_PATH)
        if (width == row_width::avx2 && has_avx2()) done = inner_rows_avx2(c, w, done, x1, out);
#endif
        if (width != row_width::pixels) done = inner_rows(c, w, done, x1, out);
        for (int64_t x = 0; x < x0; ++x) out[x] = snr_pixel(src, w, h, y, x);
        for (int64_t x = done; x < w; ++x) out[x] = snr_pixel(src, w, h, y, x);
    }
    return IRPROC_OK;
}

int32_t y14_image_enhance_rows(const uint16_t *src, image_res res, const enhance_param *param, uint16_t *dst) {
#if defined(ZV_HAVE_AVX2_PATH)
    return y14_image_enhance_rows_as(src, res, param, dst, has_avx2() ? row_width::avx2 : row_width::sse2);
#else
    return y14_image_enhance_rows_as(src, res, param, dst, row_width::sse2);
#endif
}

int32_t y14_image_enhance_rows_as(const uint16_t *src, image_res res, const enhance_param *param, uint16_t *dst,
                                  [[maybe_unused]] row_width width) {  // only AVX2 or not matters here
    const char *function = "y14_image_enhance";
    if (src == nullptr || param == nullptr || dst == nullptr) {
        ZV_ERROR_IN(function, "data is NULL\n");
        return IRPROC_ERROR_PARAM;
    }
    agc_param agc = param->agc_param;  // the AGC rewrites its limits: work on copies
    const dde_param dde = param->dde_param;
    const uint64_t n = image_pixels(res);
    const std::unique_ptr<uint16_t[]> lut(new (std::nothrow) uint16_t[y14_levels]);
    const int64_t w = image_width(res), h = image_height(res);
    const std::unique_ptr<int16_t[]> detail(new (std::nothrow) int16_t[static_cast<size_t>(w) + 1]);
    if (!lut || !detail) {
        ZV_ERROR_IN(function, "alloc agc image memory failed\n");
        return IRPROC_ERROR_ALLOC;
    }
    int32_t status = y14_image_auto_gain_control_table("y14_image_auto_gain_control", src, n, &agc, lut.get());
    if (status != IRPROC_OK) {
        ZV_ERROR_IN(function, "y14 image auto gain control failed\n\n");
        return status;
    }
    // A NaN or infinite gain would make every output meaningless.
    for (const float g : dde.detail_gain)
        if (!std::isfinite(g)) {
            ZV_ERROR_IN("y14_image_digital_detail_enhance", "dde_param out of range\n");
            ZV_ERROR_IN(function, "y14 image digital detail enhance failed\n\n");
            return IRPROC_ERROR_PARAM;
        }
    // Gains by detail magnitude. Past the largest threshold the gain is the
    // same for every magnitude, so when that threshold is small the table
    // ends one entry after it and larger magnitudes read that entry;
    // otherwise the table covers 0..4096 and the gain function answers
    // beyond.
    const int64_t top_threshold = std::max(std::max(int64_t{dde.detail_threshold[0]}, int64_t{dde.detail_threshold[1]}),
                                           std::max(int64_t{dde.detail_threshold[2]}, int64_t{dde.detail_threshold[3]}));
    const bool flat_tail = top_threshold < 4096;
    const int32_t last = flat_tail ? static_cast<int32_t>(std::max<int64_t>(top_threshold, -1) + 1) : 4096;
    std::array<float, 4097> gains{};
    for (int32_t a = 0; a <= last; ++a) gains[static_cast<size_t>(a)] = dde_gain(a, dde);
    const auto gain_of = [&](int32_t a) {
        if (a <= last) return gains[static_cast<size_t>(a)];
        return flat_tail ? gains[static_cast<size_t>(last)] : dde_gain(a, dde);
    };
#if defined(ZV_HAVE_AVX2_PATH)
    std::vector<int32_t> lut32;
    const bool wide = width == row_width::avx2 && has_avx2() && flat_tail && w >= 3 && h >= 3;
    if (wide) lut32.assign(lut.get(), lut.get() + y14_levels);
#endif
    for (int64_t y = 0; y < h; ++y) {
        const uint16_t *row = src + y * w;
        uint16_t *out = dst + y * w;
        int64_t x = 0;
#if defined(ZV_HAVE_AVX2_PATH)
        if (wide && y > 0 && y < h - 1) {
            const auto pixel = [&](int64_t at) {
                const auto d = static_cast<int16_t>(int32_t{row[at]} - int32_t{blur_pixel(src, w, h, y, at)});
                return dde_output(lut[map_index(row[at])], d, gain_of(d < 0 ? -int32_t{d} : int32_t{d}));
            };
            out[0] = pixel(0);
            for (x = enhance_inner_avx2(row, w, 1, w - 1, lut32.data(), gains.data(), last, out); x < w; ++x)
                out[x] = pixel(x);
            continue;
        }
#endif
        detail_row(src, w, h, y, detail.get());
        for (; x < w; ++x) {
            const int32_t d = detail[x];
            out[x] = dde_output(lut[map_index(row[x])], detail[x], gain_of(d < 0 ? -d : d));
        }
    }
    return IRPROC_OK;
}

}  // namespace zevaroravira
