// Isotherm: pixels whose raw value lies inside a band keep their palette
// color, all others turn gray. The enhanced brightness (index image) picks
// the entry; the raw value decides membership of the band.
#include <cstring>

#include "irproc_log.h"
#include "palettes.h"
#include "pixel_math.h"
#include "zevaroravira.h"

using namespace zevaroravira;

extern "C" RADX_EXPORT int32_t image_isotherm(const uint16_t *raw, const uint8_t *index_image, image_res res,
                                              const isotherm_param *param, uint8_t *yuv) {
    if (raw == nullptr || index_image == nullptr || yuv == nullptr || param == nullptr) {
        ZV_ERROR("data is NULL\n");
        return IRPROC_ERROR_PARAM;
    }
    if (!color_mode_supported(param->color_mode)) {
        ZV_ERROR("color mode unsupported!\n");
        return IRPROC_ERROR_PARAM;
    }
    const uint8_t *palette = yuv_palette(param->color_mode);
    const int32_t upper = param->upper_bound, lower = param->lower_bound;
    const uint64_t n = image_pixels(res);
    for (uint64_t i = 0; i < n; ++i) {
        const int32_t v = raw[i];
        const uint8_t index = index_image[i];
        uint8_t *out = yuv + 3 * i;
        if (lower <= v && v <= upper) {
            std::memcpy(out, palette + 3 * size_t{index}, 3);
        } else {  // the gray palette: Y = index, no chroma
            out[0] = index;
            out[1] = 128;
            out[2] = 128;
        }
    }
    return IRPROC_OK;
}
