// The ten palettes of the native plug-in, held in studio-range Y/Cb/Cr form
// (values on quarter steps) and converted back to the public RGB palettes.
#pragma once

#include <cstdint>

#include "palette_knots.h"
#include <radx/radx.h>

namespace radx {

struct ycbcr_palette {
    double y[256];
    double cb[256];
    double cr[256];
};

// Palette p = 0..9 (the public RADX_PSEUDO_COLOR_t value).
const ycbcr_palette &palette_ycbcr(int p);

// Slot 21's conversion of one stored entry: y = (Y - 16) x 1.1644, chroma
// centred on 128, each channel plus 0.5, clamped and truncated to a byte.
palette::rgb ycbcr_entry_to_rgb(double Y, double Cb, double Cr);

// Slot 21: the whole table in RGB planes.
void palette_lut_rgb(RADX_PSEUDO_COLOR_LUT_t *lut);

}  // namespace radx
