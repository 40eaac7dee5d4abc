// Row-wise noise reduction and enhancement. The per-pixel forms copy a
// window for every pixel; here each neighbour offset runs along a whole row
// of the inner image, and only the two-pixel frame around it goes through
// the per-pixel arithmetic. Every result is an integer that does not depend
// on the order of the sums, so the bytes are those of the per-pixel forms.
#include <array>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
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

// The per-pixel form, for the frame around the inner image.
uint16_t snr_pixel(const uint16_t *src, int64_t w, int64_t h, int64_t y, int64_t x) {
    const int32_t c = src[y * w + x];
    int32_t sum = 0, total = 0;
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

}  // namespace

int32_t y14_image_spatial_noise_reduction_rows(const uint16_t *src, image_res res, uint16_t *dst) {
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
        const int64_t done = inner_rows(c, w, x0, x1, out);
        for (int64_t x = 0; x < x0; ++x) out[x] = snr_pixel(src, w, h, y, x);
        for (int64_t x = done; x < w; ++x) out[x] = snr_pixel(src, w, h, y, x);
    }
    return IRPROC_OK;
}

int32_t y14_image_enhance_rows(const uint16_t *src, image_res res, const enhance_param *param, uint16_t *dst) {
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
    // Gains by detail magnitude up to the last threshold; beyond it the
    // gain function itself answers.
    const int32_t last = dde.detail_threshold[3] < 0 ? 0 : (dde.detail_threshold[3] > 4096 ? 4096 : dde.detail_threshold[3]);
    std::array<float, 4097> gains{};
    for (int32_t a = 0; a <= last; ++a) gains[static_cast<size_t>(a)] = dde_gain(a, dde);
    for (int64_t y = 0; y < h; ++y) {
        detail_row(src, w, h, y, detail.get());
        const uint16_t *row = src + y * w;
        uint16_t *out = dst + y * w;
        for (int64_t x = 0; x < w; ++x) {
            const int32_t d = detail[x];
            const int32_t a = d < 0 ? -d : d;
            const float gain = a <= last ? gains[static_cast<size_t>(a)] : dde_gain(a, dde);
            out[x] = dde_output(lut[map_index(row[x])], detail[x], gain);
        }
    }
    return IRPROC_OK;
}

}  // namespace zevaroravira
