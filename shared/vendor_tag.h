// Which plug-in serves an image: a few camera models are pinned to a
// plug-in whatever their vendor segment says; every other image goes to the
// plug-in named by its own vendor tag.
#pragma once

#include <string>

#include "camera_model_reader.h"

namespace radx::front {

// The tag to look up in the catalogue: the override for the model (exact,
// case-sensitive, whole-string comparison), else the vendor-segment tag cut
// at its first NUL byte ("none" when the image has no vendor segment).
std::string vendor_tag_for_image(const camera_info &info);

}  // namespace radx::front
