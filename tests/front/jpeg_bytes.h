// Hand-built JPEG byte strings for the camera-model reader: every field is
// placed by the test, so corrupt and hostile layouts are one edit away.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace front_test {

using bytes = std::vector<uint8_t>;

// One IFD entry. `value` holds the value bytes in file order; up to four
// bytes sit in the entry's own field, longer values go to the data area.
struct entry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    bytes value;
    bool force_offset = false;   // put even a short value in the data area
    int64_t offset = -1;         // when >= 0, written as the value offset as is
};

struct tiff_layout {
    bool big_endian = false;
    std::vector<entry> ifd0;
    std::vector<entry> exif_ifd;        // written after IFD0 when not empty
    bool pointer_past_end = false;      // 0x8769 points beyond the segment
};

bytes u16(bool big, uint16_t v);
bytes u32(bool big, uint32_t v);

// ASCII entry: the text and, when `nul`, one NUL, counted.
entry ascii(uint16_t tag, const std::string &text, bool nul = true, bool force_offset = false);
entry short_entry(bool big, uint16_t tag, uint16_t v);
entry long_entry(bool big, uint16_t tag, uint32_t v);

// "Exif\0\0" + TIFF header + IFD0 (+ Exif IFD) + data area.
bytes exif_payload(const tiff_layout &layout);

// The usual camera block: Make, Model and the pixel dimensions as LONG.
bytes camera_exif(const std::string &make, const std::string &model, uint32_t width, uint32_t height,
                  bool big_endian = false);

// FF marker, big-endian length, payload.
bytes segment(uint8_t marker, const bytes &payload);

// APP4 vendor payload: FF D2 D1 FF, the 8-byte tag, zero padding to `size`.
bytes vendor_payload(const std::string &tag8, size_t size = 64);

// SOI, the segments, then a start of scan with a few bytes of data and EOI.
bytes jpeg_file(const std::vector<bytes> &segments);

}  // namespace front_test
