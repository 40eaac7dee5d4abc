// Exposure judgements on a raw frame: whether the sensor gain should switch
// (too many pixels at the hot or the cold end) and whether too many pixels
// are saturated. Shares are compared in single precision, strictly.
#include "irproc_log.h"
#include "pixel_math.h"
#include "zevaroravira.h"

using namespace zevaroravira;

namespace {

// A share bound is usable when it is not above 1; NaN is refused as well,
// since it would silently answer "no" to every frame.
bool prop_usable(float prop) { return prop <= 1.0f; }

}  // namespace

extern "C" {

RADX_EXPORT int32_t gain_switch_detect(const uint16_t *frame, image_res res, const gain_switch_param *param,
                                       uint8_t *decision) {
    if (frame == nullptr || decision == nullptr || param == nullptr) {
        ZV_ERROR("param is NULL\n");
        return IRPROC_ERROR_PARAM;
    }
    if (!prop_usable(param->high_pixel_prop) || !prop_usable(param->low_pixel_prop)) {
        ZV_ERROR("pixel_prop is out of range\n");
        return IRPROC_ERROR_PARAM;
    }
    const uint64_t n = image_pixels(res);
    uint64_t high = 0, low = 0;
    for (uint64_t i = 0; i < n; ++i) {
        const int32_t v = frame[i];
        if (v >= param->high_threshold) ++high;  // the high test first: a pixel counts once
        else if (v <= param->low_threshold) ++low;
    }
    const float pixels = static_cast<float>(n);
    if (static_cast<float>(low) > pixels * param->low_pixel_prop) *decision = IRPROC_GAIN_TOO_COLD;
    else if (static_cast<float>(high) > pixels * param->high_pixel_prop) *decision = IRPROC_GAIN_TOO_HOT;
    else *decision = IRPROC_GAIN_KEEP;
    return IRPROC_OK;
}

RADX_EXPORT int32_t overexposure_detect(const uint16_t *frame, image_res res, int32_t threshold,
                                        float pixel_above_prop, uint8_t *overexposed) {
    if (frame == nullptr || overexposed == nullptr) {
        ZV_ERROR("param is NULL\n");
        return IRPROC_ERROR_PARAM;
    }
    if (!prop_usable(pixel_above_prop)) {
        ZV_ERROR("pixel_above_prop is out of range\n");
        return IRPROC_ERROR_PARAM;
    }
    const uint64_t n = image_pixels(res);
    uint64_t count = 0;
    for (uint64_t i = 0; i < n; ++i) count += frame[i] >= threshold ? 1u : 0u;
    *overexposed = static_cast<float>(count) > static_cast<float>(n) * pixel_above_prop ? 1 : 0;
    return IRPROC_OK;
}

}  // extern "C"
