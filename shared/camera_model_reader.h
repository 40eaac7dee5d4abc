// Reads the four facts that choose a plug-in (maker, model, EXIF pixel
// dimensions, vendor tag of the APP4 vendor segment) from the caller's
// bytes without decoding the picture. It never fails loudly: whatever was
// read before the walk stopped is returned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace radx::front {

struct camera_info {
    uint32_t vendor_magic = 0;        // first four payload bytes, little-endian
    std::string vendor_tag = "none";  // eight bytes, NUL bytes kept
    std::string make;
    std::string model;
    uint32_t image_width = 0;
    uint32_t image_height = 0;
};

// A cursor over [data, data + size). A take of n bytes succeeds only when
// the cursor plus n stays strictly before the end, so the very last byte of
// the buffer is never consumed.
class byte_stream {
public:
    byte_stream(const uint8_t *data, size_t size) : cur_(data), end_(data + size) {}

    // Points `out` at the n bytes under the cursor and moves past them.
    bool take(size_t n, const uint8_t **out);
    bool take_u8(uint8_t *out);
    bool take_u16be(uint16_t *out);

private:
    const uint8_t *cur_;
    const uint8_t *end_;
};

// Outcome of parsing one APP1 payload as EXIF.
enum class exif_result { not_exif, corrupt, unknown_byte_order, parsed };

// Parses an APP1 payload of n bytes into `info` (only the fields it holds
// are overwritten; a corrupt block keeps what was read before the fault).
exif_result parse_exif_segment(const uint8_t *payload, size_t n, camera_info &info);

// The marker walk from SOI to SOS/EOI. A negative count reads nothing.
camera_info read_camera_model(const uint8_t *data, int32_t count);

}  // namespace radx::front
