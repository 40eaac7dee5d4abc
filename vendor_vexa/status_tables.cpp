// The image library numbers its palettes its own way (1 and 3..11; 2 is a
// mode of the camera that no palette backs), so both directions go through
// one table and refuse anything outside it.
#include "status_tables.h"

#include <array>

#include "adapter_log.h"

namespace vexa {

namespace {

// Image library mode of each public palette value, in public order.
constexpr std::array<uint32_t, RADX_PSEUDO_COLOR_NUM> irproc_mode_of = {1, 10, 3, 8, 5, 9, 6, 4, 7, 11};

}  // namespace

int32_t irtemp_error_code_convert(int32_t code) {
    if (code >= 0) return RADX_SUCCESS;
    return code == -1 ? RADX_ERROR_INVALID_PARAM : RADX_ERROR_INNER;
}

int32_t irparse_error_code_convert(int32_t code) {
    if (code == 0) return RADX_SUCCESS;
    return code == -1 ? RADX_ERROR_INVALID_PARAM : RADX_ERROR_INNER;
}

int32_t irproc_error_code_convert(int32_t code) {
    switch (code) {
    case 0: return RADX_SUCCESS;
    case -1: return RADX_ERROR_INVALID_PARAM;
    case -2: return RADX_ERROR_FORMAT;
    case -3: return RADX_ERROR_ALLOC;
    case -4: return RADX_ERROR_SOURCE_IMAGE;
    default: return RADX_ERROR_INNER;
    }
}

int32_t color_convert_radx2irproc(RADX_PSEUDO_COLOR_t pseudo_color, uint32_t *color_mode) {
    if (color_mode == nullptr) return RADX_ERROR_NULL_POINTER;
    if (pseudo_color < 0 || pseudo_color >= RADX_PSEUDO_COLOR_NUM) {
        VEXA_MSG("[%s][%d] color mode unsupported!\n");
        return RADX_ERROR_INVALID_PARAM;
    }
    *color_mode = irproc_mode_of[static_cast<size_t>(pseudo_color)];
    return RADX_SUCCESS;
}

int32_t color_convert_irproc2radx(uint32_t color_mode, RADX_PSEUDO_COLOR_t *pseudo_color) {
    if (pseudo_color == nullptr) return RADX_ERROR_NULL_POINTER;
    for (size_t p = 0; p < irproc_mode_of.size(); ++p) {
        if (irproc_mode_of[p] == color_mode) {
            *pseudo_color = static_cast<RADX_PSEUDO_COLOR_t>(p);
            return RADX_SUCCESS;
        }
    }
    VEXA_MSG("[%s][%d] color mode unsupported!\n");
    return RADX_ERROR_INVALID_PARAM;
}

}  // namespace vexa
