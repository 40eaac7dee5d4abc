// Palette lookups of 14-bit images to RGB, YUV 4:4:4 and YUYV 4:2:2, the
// color-bar path and the palette export. The palette index is the value's
// top 8 of 14 bits; larger values take the hottest entry.
#include <cstring>
#include <memory>
#include <new>

#include "irproc_log.h"
#include "palettes.h"
#include "pixel_math.h"
#include "fast_stages.h"
#include "zevaroravira.h"

namespace zevaroravira {
namespace {

// Checks shared by the lookups; the palette or nullptr after logging.
const uint8_t *lookup_palette(const char *function, const void *src, const void *out, uint32_t color_mode,
                              bool yuv, int32_t *status) {
    // Nulls are checked before the mode, and *status is written on every path, so a caller that
    // gets nullptr returns *status directly. Each message carries the exported function's name
    // passed in as `function`, not this helper's.
    if (src == nullptr || out == nullptr) {
        ZV_ERROR_IN(function, "data is NULL\n");
        *status = IRPROC_ERROR_PARAM;
        return nullptr;
    }
    if (!color_mode_supported(color_mode)) {
        ZV_ERROR_IN(function, "color mode unsupported!\n");
        *status = IRPROC_ERROR_PARAM;
        return nullptr;
    }
    *status = IRPROC_OK;
    // For a mode that passed the check, neither table getter returns nullptr, so a null result
    // from this function always means a refusal.
    return yuv ? yuv_palette(color_mode) : rgb_palette(color_mode);
}

// The out buffer must hold 3 * pixel_count bytes. Each value picks entry value >> 6: for example,
// 1000 >> 6 = 15 copies palette bytes 45..47, and any value above 16383 takes entry 255.
void lookup3(const uint16_t *src, uint32_t pixel_count, const uint8_t *palette, uint8_t *out) {
    for (uint64_t i = 0; i < pixel_count; ++i)
        std::memcpy(out + 3 * i, palette + 3 * size_t{palette_index(src[i])}, 3);
}

// Like lookup3 over the YUV palette, but it also stores each pixel's palette index in index_image,
// which needs pixel_count bytes; this is the kind of index image that image_isotherm reads.
int32_t y14_map_to_yuv_colorbar(const uint16_t *src, uint32_t pixel_count, uint32_t color_mode,
                                uint8_t *index_image, uint8_t *yuv) {
    if (src == nullptr || index_image == nullptr || yuv == nullptr) {
        ZV_ERROR("data is NULL\n");
        return IRPROC_ERROR_PARAM;
    }
    if (!color_mode_supported(color_mode)) {
        ZV_ERROR("color mode unsupported!\n");
        return IRPROC_ERROR_PARAM;
    }
    const uint8_t *palette = yuv_palette(color_mode);
    for (uint64_t i = 0; i < pixel_count; ++i) {
        const uint8_t index = palette_index(src[i]);
        index_image[i] = index;
        std::memcpy(yuv + 3 * i, palette + 3 * size_t{index}, 3);
    }
    return IRPROC_OK;
}

// The color-bar rendering over the enhancement given; `function` names
// the caller in its lines.
int32_t colorbar(const char *function, int32_t (*enhance)(const uint16_t *, image_res, const enhance_param *, uint16_t *),
                 const uint16_t *src, image_res res, const enhance_param *param, uint32_t color_mode,
                 uint8_t *index_image, uint8_t *yuv) {
    // These checks run before the allocation and before the enhancement; a null here logs under
    // the caller's name and allocates nothing.
    if (src == nullptr || param == nullptr || index_image == nullptr || yuv == nullptr) {
        ZV_ERROR_IN(function, "data is NULL\n");
        return IRPROC_ERROR_PARAM;
    }
    // n is width * height; the largest, 65535 * 65535 = 4294836225, still fits the uint32_t pixel
    // count passed on below.
    const uint64_t n = image_pixels(res);
    // A failed allocation reaches the enhancement as a null image, which
    // refuses it; its status is this call's.
    const std::unique_ptr<uint16_t[]> enhanced(new (std::nothrow) uint16_t[n]);
    const enhance_param copy = *param;
    const int32_t status = enhance(src, res, &copy, enhanced.get());
    // A negative status returns before index_image or yuv is written, so both are left as they
    // were.
    if (status < 0) {
        ZV_ERROR_IN(function, "image enhance error:%d\n", status);
        return status;
    }
    return y14_map_to_yuv_colorbar(enhanced.get(), static_cast<uint32_t>(n), color_mode, index_image, yuv);
}

}  // namespace
}  // namespace zevaroravira

using namespace zevaroravira;

extern "C" {

// The checks run in this order: size, then mode, then null. A null map with a wrong size therefore
// reports the map_size error.
RADX_EXPORT int32_t get_rgb_pseudocolor_maptable(uint32_t color_mode, int32_t map_size, uint8_t *map) {
    if (map_size != palette_bytes) {
        ZV_ERROR("error map_size!\n");
        return IRPROC_ERROR_PARAM;
    }
    if (!color_mode_supported(color_mode)) {
        ZV_ERROR("color mode unsupported!\n");
        return IRPROC_ERROR_PARAM;
    }
    if (map == nullptr) {
        ZV_ERROR("data is NULL\n");
        return IRPROC_ERROR_PARAM;
    }
    // The mode has been checked, so rgb_palette gives a 768-byte table here, never nullptr.
    std::memcpy(map, rgb_palette(color_mode), palette_bytes);
    return IRPROC_OK;
}

RADX_EXPORT int32_t y14_map_to_rgb_pseudocolor(const uint16_t *src, uint32_t pixel_count, uint32_t color_mode,
                                               uint8_t *rgb) {
    int32_t status;
    // Passing __func__ makes any refusal message name y14_map_to_rgb_pseudocolor.
    const uint8_t *palette = lookup_palette(__func__, src, rgb, color_mode, false, &status);
    if (palette == nullptr) return status;
    lookup3(src, pixel_count, palette, rgb);
    return IRPROC_OK;
}

RADX_EXPORT int32_t y14_map_to_yuv_pseudocolor(const uint16_t *src, uint32_t pixel_count, uint32_t color_mode,
                                               uint8_t *yuv) {
    int32_t status;
    const uint8_t *palette = lookup_palette(__func__, src, yuv, color_mode, true, &status);
    if (palette == nullptr) return status;
    lookup3(src, pixel_count, palette, yuv);
    return IRPROC_OK;
}

RADX_EXPORT int32_t y14_map_to_yuyv_pseudocolor(const uint16_t *src, uint32_t pixel_count, uint32_t color_mode,
                                                uint8_t *yuyv) {
    int32_t status;
    const uint8_t *palette = lookup_palette(__func__, src, yuyv, color_mode, true, &status);
    if (palette == nullptr) return status;
    // Pixels go in pairs, 4 bytes per pair. With 5 pixels there are 2 pairs in bytes 0..7, and the
    // fifth pixel fills bytes 8 and 9, for 10 bytes = 2 per pixel.
    const uint64_t pairs = pixel_count / 2;
    for (uint64_t k = 0; k < pairs; ++k) {
        const uint8_t *e0 = palette + 3 * size_t{palette_index(src[2 * k])};
        const uint8_t *e1 = palette + 3 * size_t{palette_index(src[2 * k + 1])};
        uint8_t *out = yuyv + 4 * k;
        out[0] = e0[0];
        // U and V are the floored means of the two entries' chroma: U of 100 and 103 gives 101.
        out[1] = yuyv_chroma(e0[1], e1[1]);
        out[2] = e1[0];
        out[3] = yuyv_chroma(e0[2], e1[2]);
    }
    if (pixel_count % 2 != 0) {
        // The last pixel pairs with itself; only its Y and U fit in the
        // 2 bytes a pixel the buffer holds.
        const uint8_t *e = palette + 3 * size_t{palette_index(src[pixel_count - 1])};
        yuyv[4 * pairs] = e[0];
        yuyv[4 * pairs + 1] = e[1];
    }
    return IRPROC_OK;
}

RADX_EXPORT int32_t y14_image_colorbar(const uint16_t *src, image_res res, const enhance_param *param,
                                       uint32_t color_mode, uint8_t *index_image, uint8_t *yuv) {
    // Colorbar rendering with the whole-image enhancement y14_image_enhance as its first stage.
    return colorbar(__func__, y14_image_enhance, src, res, param, color_mode, index_image, yuv);
}

}  // extern "C"

// Enhances into the caller's `enhanced` buffer and then maps the full ramp 0..16383 rather than
// the image. ramp_index must hold 16384 bytes and ramp_yuv 49152. Messages are logged under the
// name y14_image_colorbar.
int32_t zevaroravira::y14_image_colorbar_rows(const uint16_t *src, image_res res, const enhance_param *param,
                                              uint32_t color_mode, uint16_t *enhanced, uint8_t *ramp_index,
                                              uint8_t *ramp_yuv) {
    const char *function = "y14_image_colorbar";
    if (src == nullptr || param == nullptr || enhanced == nullptr || ramp_index == nullptr || ramp_yuv == nullptr) {
        ZV_ERROR_IN(function, "data is NULL\n");
        return IRPROC_ERROR_PARAM;
    }
    const enhance_param copy = *param;
    const int32_t status = y14_image_enhance_rows(src, res, &copy, enhanced);
    if (status < 0) {
        ZV_ERROR_IN(function, "image enhance error:%d\n", status);
        return status;
    }
    // Every value an enhanced pixel can take, through the same lookup.
    const std::unique_ptr<uint16_t[]> ramp(new (std::nothrow) uint16_t[y14_levels]);
    // By this point `enhanced` has already been written by the enhancement.
    if (!ramp) return IRPROC_ERROR_ALLOC;
    for (uint32_t v = 0; v < y14_levels; ++v) ramp[v] = static_cast<uint16_t>(v);
    // ramp_index[v] becomes v >> 6, so v = 16383 gives 255 and ramp_yuv holds that entry's Y, U,
    // V.
    return y14_map_to_yuv_colorbar(ramp.get(), y14_levels, color_mode, ramp_index, ramp_yuv);
}
