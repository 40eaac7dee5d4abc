// Spatial noise reduction: a 5 x 5 weighted mean of the differences to the
// centre, the weights falling with distance and with the difference, so that
// edges (differences of 16 or more) take no part. A direct windowed loop.
#include <memory>
#include <new>

#include "irproc_log.h"
#include "pixel_math.h"
#include "zevaroravira.h"

namespace zevaroravira {
namespace {

uint16_t snr_one_pixel_process(const uint16_t *src, int64_t w, int64_t h, int64_t y, int64_t x) {
    const int32_t c = src[y * w + x];
    int32_t sum = 0, total = 0;  // |sum| <= 25 * 15 * 12: no overflow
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

}  // namespace
}  // namespace zevaroravira

using namespace zevaroravira;

extern "C" RADX_EXPORT int32_t y14_image_spatial_noise_reduction(const uint16_t *src, image_res res, uint16_t *dst) {
    if (src == nullptr || dst == nullptr) {
        ZV_ERROR("data is NULL\n");
        return IRPROC_ERROR_PARAM;
    }
    const int64_t w = image_width(res), h = image_height(res);
    for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x) dst[y * w + x] = snr_one_pixel_process(src, w, h, y, x);
    return IRPROC_OK;
}
