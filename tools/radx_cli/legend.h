// The legend strip of `--colorbar`: the palette's 256 entries as a vertical
// bar, hot end at the top, labelled with the color bar's high, middle and
// low temperatures, placed to the right of the picture.
#pragma once

#include <string>

#include <radx/radx.h>
#include "raster.h"

namespace radx::cli {

// "-12.5°C" with the font's degree byte; one decimal.
std::string legend_label(float celsius);

// Entry of the palette for row y of a bar spanning rows top..bottom
// (top gets 255, bottom 0, rounded to nearest).
uint8_t bar_entry(int y, int top, int bottom);

// The picture widened by the strip; throws failure on a bad palette value.
rgb_image with_legend(const rgb_image &picture, const RADX_PSEUDO_COLOR_LUT_t &lut, RADX_PSEUDO_COLOR_t palette,
                      float low, float high);

}  // namespace radx::cli
