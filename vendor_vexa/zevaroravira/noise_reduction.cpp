// Spatial noise reduction: a 5 x 5 weighted mean of the differences to the
// centre, the weights falling with distance and with the difference, so that
// edges (differences of 16 or more) take no part. A direct windowed loop.
#include <memory>
#include <new>

#include "irproc_log.h"
#include "pixel_math.h"
#include "zevaroravira.h"

using namespace zevaroravira;

extern "C" RADX_EXPORT int32_t y14_image_spatial_noise_reduction(const uint16_t *src, image_res res, uint16_t *dst) {
    if (src == nullptr || dst == nullptr) {
        ZV_ERROR("data is NULL\n");
        return IRPROC_ERROR_PARAM;
    }
    const int64_t w = image_width(res), h = image_height(res);
    for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x) dst[y * w + x] = snr_pixel(src, w, h, y, x);
    return IRPROC_OK;
}
