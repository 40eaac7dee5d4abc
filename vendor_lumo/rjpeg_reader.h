// Reads a paramline R-JPEG: start of image, the EXIF block right after it
// with its maker check, then the application segments that carry the raw
// frame (APP3), the parameter line (APP4, after a 32-byte lead-in) and an
// extra block (APP5). Every read is bounded by the bytes actually given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <radx/radx.h>

namespace lumo {

inline constexpr int32_t frame_width = 640;
inline constexpr int32_t frame_height = 512;
inline constexpr int32_t frame_pixels = frame_width * frame_height;
inline constexpr size_t raw_block_bytes = size_t{frame_pixels} * 2;
inline constexpr size_t app4_lead_in = 32;
// The last field of the paramline ends at byte 269.
inline constexpr size_t paramline_min_bytes = 270;

struct rjpeg_blocks {
    std::vector<int16_t> raw;        // frame_pixels counts, row by row
    std::vector<uint8_t> paramline;  // starts 0xAA 0x55
    std::vector<uint8_t> extra;      // APP5, kept but unread
};

// 0, or -10 not a JPEG, -4 no EXIF block, -5 wrong maker, -7 broken EXIF or
// segments, bad raw or paramline, or either missing. Logs each failure once.
RADX_STATUS_t read_exif_data(const uint8_t *data, size_t size, rjpeg_blocks &out);

}  // namespace lumo
