// Pictures as the viewer sends them: PNG bytes in memory (nothing is
// written to disk, see encode_png), and small copies for the file list.
#pragma once

#include <cstdint>
#include <string>

#include "raster.h"

namespace radx::cli {

// The picture shrunk to fit max_w x max_h, each output pixel the mean of
// the source pixels it covers; a picture that already fits is returned as
// it is.
rgb_image shrink_to_fit(const rgb_image &picture, uint32_t max_w, uint32_t max_h);

}  // namespace radx::cli
