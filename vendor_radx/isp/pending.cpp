// Placeholder until the pipeline and the palette table land: rendering
// reports failure and the palette table is black.
#include <cstring>

#include "isp_types.h"
#include "palettes.h"

namespace radx {

int32_t ir_process_velto_generic::process(const isp_input &, const image_processing &, const uint16_t *,
                                          uint32_t, void *, uint16_t *, uint16_t *) {
    return -1;
}

const ycbcr_palette &palette_ycbcr(int) {
    static const ycbcr_palette black{};
    return black;
}

void palette_lut_rgb(RADX_PSEUDO_COLOR_LUT_t *lut) {
    if (lut != nullptr) std::memset(lut, 0, sizeof *lut);
}

}  // namespace radx
