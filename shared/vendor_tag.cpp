// The override table. Models are compared as whole strings with letter case,
// so "qv40r" or "QV40R " fall through to the vendor segment.
#include "vendor_tag.h"

#include <cstdint>

namespace radx::front {

namespace {

// This camera's files carry a second-family layout only at this size.
constexpr uint32_t field_plus_width = 640;
constexpr uint32_t field_plus_height = 512;

}  // namespace

std::string vendor_tag_for_image(const camera_info &info) {
    if (info.model == "QV40R") return "radx";
    if (info.model == "VQ L") return "radx";
    if (info.model == "ORLEN2-FIELD-PLUS") {
        return info.image_width == field_plus_width && info.image_height == field_plus_height ? "vexa"
                                                                                              : "none";
    }
    // The segment's tag is eight bytes; a shorter tag is padded with NULs.
    return std::string(info.vendor_tag.c_str());
}

}  // namespace radx::front
