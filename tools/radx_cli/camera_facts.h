// What the library does not tell through its interface but a user wants to
// see: the camera's make and model from EXIF, the vendor tag of the APP4
// vendor segment, and from those the plug-in that serves the file. Read
// from the file's bytes without decoding the picture; never fails, a
// missing fact stays empty (or "none" for the tag).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace radx::cli {

struct camera_facts {
    std::string make;
    std::string model;
    uint32_t exif_width = 0;
    uint32_t exif_height = 0;
    std::string segment_tag = "none";   // vendor segment's tag, up to its first NUL
};

camera_facts read_camera_facts(const std::vector<uint8_t> &file);

// The vendor tag libradx chooses for these facts: a few camera models are
// bound to a plug-in whatever their vendor segment says.
std::string vendor_tag(const camera_facts &facts);

// The library file listed for `tag` in the plug-in list beside libradx, or
// an empty string when there is none.
std::string plugin_file(const std::string &tag);

}  // namespace radx::cli
