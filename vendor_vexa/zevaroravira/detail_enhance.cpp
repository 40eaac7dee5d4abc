// Enhancement: the equalized image plus the image's detail layer (the image
// minus its 3 x 3 Gaussian blur) amplified by a gain that depends on the
// detail's magnitude (DDE). With the fixed 3 x 3 kernel every weight is a
// multiple of 1/256, so the float sum of the blur is exact.
#include <cmath>
#include <memory>
#include <new>

#include "enhance_stages.h"
#include "irproc_log.h"
#include "pixel_math.h"

namespace zevaroravira {
namespace {

// The corners are 13, the edges 36 and the centre 60, so 4·13 + 4·36 + 60 = 256.
constexpr int32_t gauss3_weights[9] = {13, 36, 13, 36, 60, 36, 13, 36, 13};  // sum 256

// The n x n window centred on (row, column), row-major; positions outside
// the image take the centre pixel's value.
int32_t isp_pixel_square_array_get(const uint16_t *src, image_res res, int64_t row, int64_t column, int32_t n,
                                   uint16_t *window) {
    if (src == nullptr || window == nullptr) {
        ZV_ERROR("data is NULL\n");
        return IRPROC_ERROR_PARAM;
    }
    // With n = 3, half = 1 and dy runs -1..1. For an even n such as 4, half = 2 and dy runs -2..1,
    // so the window sits one pixel toward the top left.
    const int64_t w = image_width(res), h = image_height(res), half = n / 2;
    // The centre is read without a bounds check, so `row` and `column` must lie inside the image.
    const uint16_t centre = src[row * w + column];
    int64_t k = 0;
    for (int64_t dy = -half; dy < n - half; ++dy)
        for (int64_t dx = -half; dx < n - half; ++dx) {
            const int64_t y = row + dy, x = column + dx;
            // Outside positions copy the centre, not the nearest edge pixel. At the corner (0, 0)
            // with n = 3, five of the nine entries are src[0].
            window[k++] = (y < 0 || y >= h || x < 0 || x >= w) ? centre : src[y * w + x];
        }
    return IRPROC_OK;
}

// Weights of an n x n kernel, normalised to sum 1; 3 x 3 is the fixed table.
int32_t gauss_kernel(int32_t n, float sigma, float *kernel) {
    // A negative sigma passes here; gaussian_filter rejects it before calling.
    if (n <= 0 || sigma == 0.0f) return IRPROC_ERROR_PARAM;
    // For n = 3, sigma is ignored: every 3 x 3 request gets the same fixed weights.
    if (n == 3) {
        for (int k = 0; k < 9; ++k) kernel[k] = static_cast<float>(gauss3_weights[k]) / 256.0f;
        return IRPROC_OK;
    }
    const int32_t half = n / 2;
    const float two_sigma2 = 2.0f * sigma * sigma;
    float sum = 0.0f;
    int64_t k = 0;
    for (int32_t y = -half; y < n - half; ++y)
        for (int32_t x = -half; x < n - half; ++x) {
            // The constant divisor cancels in the normalisation below, so only the exponential
            // shapes the weights.
            const float weight =
                std::exp(-static_cast<float>(x * x + y * y) / two_sigma2) / (6.283f * sigma * sigma);
            kernel[k++] = weight;
            sum += weight;
        }
    for (int64_t i = 0; i < int64_t{n} * n; ++i) kernel[i] /= sum;
    return IRPROC_OK;
}

int32_t y14_image_extract_detail(const uint16_t *src, image_res res, int16_t *detail) {
    if (src == nullptr || detail == nullptr) {
        ZV_ERROR("data is NULL\n");
        return IRPROC_ERROR_PARAM;
    }
    const uint64_t n = image_pixels(res);
    const std::unique_ptr<uint16_t[]> blur(new (std::nothrow) uint16_t[n]);
    if (!blur) {
        ZV_ERROR("alloc blured image memory failed\n");
        return IRPROC_ERROR_ALLOC;
    }
    // n = 3 selects the fixed table, so the 1.0 sigma has no effect on the blur.
    const int32_t status = gaussian_filter(src, res, 3, 1.0f, blur.get());
    if (status != IRPROC_OK) {
        ZV_ERROR("gaussian blur is NULL\n");
        return status;
    }
    // The difference of two 16-bit values, kept as a signed 16-bit value.
    for (uint64_t i = 0; i < n; ++i) detail[i] = static_cast<int16_t>(int32_t{src[i]} - int32_t{blur[i]});
    return IRPROC_OK;
}

// `detail` comes from an int16_t, so negating it cannot overflow int32_t.
int32_t dde_coefficient_calculate(int32_t detail, const dde_param &p, float *gain) {
    if (gain == nullptr) {
        ZV_ERROR("data is NULL\n");
        return IRPROC_ERROR_PARAM;
    }
    *gain = dde_gain(detail < 0 ? -detail : detail, p);
    return IRPROC_OK;
}

// Every gain is checked before any pixel is written, so a rejected dde_param leaves `dst`
// untouched. The per-pixel call only fails on a null gain pointer, and here that pointer is always
// a local.
int32_t y14_image_digital_detail_enhance(const uint16_t *agc, const int16_t *detail, image_res res,
                                         const dde_param &p, uint16_t *dst) {
    if (agc == nullptr || detail == nullptr || dst == nullptr) {
        ZV_ERROR("data is NULL\n");
        return IRPROC_ERROR_PARAM;
    }
    // A NaN or infinite gain would make every output meaningless.
    for (const float g : p.detail_gain)
        if (!std::isfinite(g)) {
            ZV_ERROR("dde_param out of range\n");
            return IRPROC_ERROR_PARAM;
        }
    const uint64_t n = image_pixels(res);
    for (uint64_t i = 0; i < n; ++i) {
        float gain = 0.0f;
        const int32_t status = dde_coefficient_calculate(detail[i], p, &gain);
        if (status != IRPROC_OK) {
            ZV_ERROR("dde coefficient calculate failed\n\n");
            return status;
        }
        dst[i] = dde_output(agc[i], detail[i], gain);
    }
    return IRPROC_OK;
}

// The stages run in this order: detail from `src`, AGC of `src` into `equalized`, then DDE
// combines the two into `dst`. Both scratch buffers are allocated before any work starts. `dst` is
// written only by the last stage, so any earlier failure leaves it as it was.
int32_t enhance(const char *function, const uint16_t *src, image_res res, const enhance_param *param,
                uint16_t *dst, bool localized) {
    if (src == nullptr || param == nullptr || dst == nullptr) {
        ZV_ERROR_IN(function, "data is NULL\n");
        return IRPROC_ERROR_PARAM;
    }
    agc_param agc = param->agc_param;  // the AGC rewrites its limits: work on copies
    const dde_param dde = param->dde_param;
    const uint64_t n = image_pixels(res);
    const std::unique_ptr<int16_t[]> detail(new (std::nothrow) int16_t[n]);
    if (!detail) {
        ZV_ERROR_IN(function, "alloc detail image memory failed\n");
        return IRPROC_ERROR_ALLOC;
    }
    const std::unique_ptr<uint16_t[]> equalized(new (std::nothrow) uint16_t[n]);
    if (!equalized) {
        ZV_ERROR_IN(function, "alloc agc image memory failed\n");
        return IRPROC_ERROR_ALLOC;
    }
    int32_t status = y14_image_extract_detail(src, res, detail.get());
    if (status != IRPROC_OK) {
        ZV_ERROR_IN(function, "Y14 image extract detail failed\n\n");
        return status;
    }
    // The AGC stages take the pixel count, not the resolution; `localized` picks the stretching
    // variant.
    status = localized ? y14_image_auto_gain_control_localized_stretch(src, n, &agc, equalized.get())
                       : y14_image_auto_gain_control(src, n, &agc, equalized.get());
    if (status != IRPROC_OK) {
        ZV_ERROR_IN(function, "y14 image auto gain control failed\n\n");
        return status;
    }
    status = y14_image_digital_detail_enhance(equalized.get(), detail.get(), res, dde, dst);
    if (status != IRPROC_OK) {
        ZV_ERROR_IN(function, "y14 image digital detail enhance failed\n\n");
        return status;
    }
    return IRPROC_OK;
}

}  // namespace

// Sigma is checked before the pointers, so a NaN or non-positive sigma fails without a log line.
int32_t gaussian_filter(const uint16_t *src, image_res res, int32_t n, float sigma, uint16_t *dst) {
    if (!(sigma > 0.0f)) return IRPROC_ERROR_PARAM;
    if (src == nullptr || dst == nullptr) {
        ZV_ERROR("data is NULL\n");
        return IRPROC_ERROR_PARAM;
    }
    if (n <= 0 || n > 255) {  // a window of more than 255 x 255 is no blur this library asks for
        ZV_ERROR("get gauss kernel failed\n");
        return IRPROC_ERROR_PARAM;
    }
    // At most 255 · 255 = 65025 taps, well within size_t.
    const size_t taps = size_t(n) * size_t(n);
    const std::unique_ptr<float[]> kernel(new (std::nothrow) float[taps]);
    if (!kernel) {
        ZV_ERROR("alloc kernel memory failed\n");
        return IRPROC_ERROR_ALLOC;
    }
    if (gauss_kernel(n, sigma, kernel.get()) != IRPROC_OK) {
        ZV_ERROR("get gauss kernel failed\n");
        return IRPROC_ERROR_PARAM;
    }
    const std::unique_ptr<uint16_t[]> window(new (std::nothrow) uint16_t[taps]);
    if (!window) {
        ZV_ERROR("alloc pixel array memory failed\n");
        return IRPROC_ERROR_ALLOC;
    }
    const int64_t w = image_width(res), h = image_height(res);
    for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x) {
            // Its status is not checked; both pointers are non-null here and (y, x) is always
            // inside the image.
            isp_pixel_square_array_get(src, res, y, x, n, window.get());
            float sum = 0.0f;
            for (size_t k = 0; k < taps; ++k) sum += static_cast<float>(window[k]) * kernel[k];
            // The sum is truncated toward zero. With the exact 3 x 3 weights, a window of nine
            // 1000s gives exactly 1000.
            dst[y * w + x] = static_cast<uint16_t>(static_cast<int32_t>(sum));
        }
    return IRPROC_OK;
}

}  // namespace zevaroravira

using namespace zevaroravira;

extern "C" {

// Global AGC variant; `__func__` makes failures log under this exported name.
RADX_EXPORT int32_t y14_image_enhance(const uint16_t *src, image_res res, const enhance_param *param,
                                      uint16_t *dst) {
    return enhance(__func__, src, res, param, dst, false);
}

// Same pipeline, with the localized-stretch AGC.
RADX_EXPORT int32_t y14_image_enhance_localized_stretch(const uint16_t *src, image_res res,
                                                        const enhance_param *param, uint16_t *dst) {
    return enhance(__func__, src, res, param, dst, true);
}

}  // extern "C"
