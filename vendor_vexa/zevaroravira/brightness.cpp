// Brightness of a YUV 4:4:4 picture: only Y is scaled, U and V of the
// destination are left alone so the caller can work in place.
#include "irproc_log.h"
#include "pixel_math.h"
#include "zevaroravira.h"

using namespace zevaroravira;

extern "C" RADX_EXPORT int32_t yuv_brightness_adjust(const uint8_t *src, uint32_t pixel_count, float factor,
                                                     uint8_t *dst) {
    if (src == nullptr || dst == nullptr) {
        ZV_ERROR("data is NULL\n");
        return IRPROC_ERROR_PARAM;
    }
    if (!(factor >= 0.5f && factor <= 2.0f)) {  // NaN fails too
        ZV_ERROR("brightness out of range\n");
        return IRPROC_ERROR_PARAM;
    }
    for (uint64_t i = 0; i < pixel_count; ++i) dst[3 * i] = brightness_y(src[3 * i], factor);
    return IRPROC_OK;
}
