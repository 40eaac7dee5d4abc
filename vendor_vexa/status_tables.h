// Fixed translations between the inner libraries and the public interface:
// their status codes, and the palette numbers of the image library.
#pragma once

#include <cstdint>

#include <radx/radx.h>

namespace vexa {

int32_t irtemp_error_code_convert(int32_t code);
int32_t irparse_error_code_convert(int32_t code);
int32_t irproc_error_code_convert(int32_t code);

// 0 and the converted value, -2 for a null output, -3 for a value outside
// the table (nothing written).
int32_t color_convert_radx2irproc(RADX_PSEUDO_COLOR_t pseudo_color, uint32_t *color_mode);
int32_t color_convert_irproc2radx(uint32_t color_mode, RADX_PSEUDO_COLOR_t *pseudo_color);

}  // namespace vexa
