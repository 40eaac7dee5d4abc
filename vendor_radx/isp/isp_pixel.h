// The per-pixel steps of the nodes that depend on more than one value: the
// isotherm test, the stretch with its empty-range pass, and the palette
// lookup with the isotherm band and the brightness gain. The node loops and
// the per-count tables of the fast path call these same functions, so a
// table entry holds exactly the bits the node chain gives that count.
#pragma once

#include <cstdint>

#include "isp_math.h"
#include "palettes.h"

namespace radx::isp {

inline uint8_t isotherm_inside(double v, double low, double high) { return (low <= v && v <= high) ? 1 : 0; }

// An empty or inverted range leaves the value as it is.
inline double stretch_or_pass(double v, double low, double high) {
    return high <= low ? v : stretch(v, low, high);
}

struct ycc_value {
    double y, cb, cr;
};

// What "cm_yuv" reads besides the pixel: the selected and the isotherm
// palettes, whether the isotherm is on, and the brightness gain.
struct cm_yuv_setup {
    const ycbcr_palette *palette;
    const ycbcr_palette *isotherm;
    bool gray_palette;
    bool isotherm_enable;
    double gain;
};

// A colored palette shows the band in color on gray; a gray palette shows
// it in the colors of palette 2.
inline cm_yuv_setup make_cm_yuv_setup(uint8_t palette, bool isotherm_enable, double gain) {
    const bool gray = palette == 0 || palette == 9;
    return {&palette_ycbcr(palette), &palette_ycbcr(gray ? 2 : 0), gray, isotherm_enable, gain};
}

inline ycc_value cm_yuv_pixel(double v, bool inside, const cm_yuv_setup &c) {
    if (v < 0.0) return {y_black, chroma_zero, chroma_zero};
    bool use_iso = false;
    if (c.isotherm_enable) use_iso = c.gray_palette ? inside : !inside;
    const ycbcr_palette &p = use_iso ? *c.isotherm : *c.palette;
    return {apply_gain(palette_at(p.y, v), c.gain), palette_at(p.cb, v), palette_at(p.cr, v)};
}

}  // namespace radx::isp
