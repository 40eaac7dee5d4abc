// The per-image state of the second-family plug-in and the readers that fill
// it from the file's APP4 (header), APP3 (raw frame) and APP5 (tau grid)
// segments. Every reader is given the number of bytes that remain in the
// file from the position it starts at, and never reads beyond them: the
// segment lengths in a file are data, not promises.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include <radx/radx.h>

#include "byte_order.h"

namespace vexa {

// Offsets inside the 256-byte header kept from APP4: a 32-byte preamble
// slot, the measurement block, two blocks kept as they are, the image block.
inline constexpr size_t header_size = 256;
inline constexpr size_t preamble_offset = 0;
inline constexpr size_t measurement_offset = 32;
inline constexpr size_t image_block_offset = 128;

// Measurement block fields (little-endian float32).
inline constexpr size_t env_temp_offset = measurement_offset + 0;
inline constexpr size_t dist_offset = measurement_offset + 4;
inline constexpr size_t ems_offset = measurement_offset + 8;
inline constexpr size_t hum_offset = measurement_offset + 12;
inline constexpr size_t ref_temp_offset = measurement_offset + 16;

// Image block fields.
inline constexpr size_t gain_offset = image_block_offset + 0;
inline constexpr size_t color_mode_offset = image_block_offset + 1;
inline constexpr size_t version_offset = image_block_offset + 25;
inline constexpr size_t width_offset = image_block_offset + 29;
inline constexpr size_t height_offset = image_block_offset + 31;

// The magic of the 32-byte preamble: bytes FF D2 D1 FF read little-endian.
inline constexpr uint32_t app4_magic = 0xFFD1D2FFu;

// APP4 payload sizes of the two layouts.
inline constexpr size_t app4_payload_plain = 224;
inline constexpr size_t app4_payload_with_magic = 256;

// Tau grids: entries are transmissivity x 16384.
inline constexpr size_t grid_area_bytes = 7936;        // 62 x 128
inline constexpr size_t old_grid_rows = 56;
inline constexpr size_t old_grid_cols = 64;
inline constexpr size_t old_grid_bytes = old_grid_rows * old_grid_cols * 2;   // 7168
inline constexpr size_t new_grid_rows = 42;
inline constexpr size_t new_grid_cols = 88;
inline constexpr size_t correct_table_head = 256;
inline constexpr size_t correct_table_bytes = correct_table_head + grid_area_bytes;   // 8192
inline constexpr size_t app5_block_bytes = 16384;

// APP5 payload: version, 252 unused bytes, grid area, block, u16, u32, u32.
inline constexpr size_t app5_grid_offset = 256;
inline constexpr size_t app5_payload_bytes = app5_grid_offset + grid_area_bytes + app5_block_bytes + 2 + 4 + 4;

// The stored version of a file without a table.
inline constexpr uint32_t no_dist_table = 0xFFFFFFFFu;

// The smallest table version (byte 2) that announces the 42 x 88 layout.
inline constexpr uint16_t new_layout_version = 64;

enum class grid_source : uint8_t {
    none,         // no table in the file and no built-in grid for its gain mode
    builtin,      // G0 or G1, old layout
    file_old,     // the first 7168 bytes of the file's grid area
    file_full,    // the whole grid area, layout by the table version
};

// Corrected temperatures by 14-bit count, for the counts the raw frame
// holds. The raw frame never changes after opening, so the list of its
// distinct counts is worked out once; the entries hold for the measurement
// block they were computed under and are recomputed when it changes.
inline constexpr size_t count_levels = 16384;

struct count_table {
    bool counts_known = false;           // `order` lists the frame's counts
    bool entries_valid = false;          // the entries below match `key`
    bool work_current = false;           // the work frame holds these entries' counts
    std::vector<uint16_t> order;         // distinct counts, by first appearance in the frame
    uint8_t key[20] = {};                // measurement block of the entries
    std::vector<float> celsius;          // corrected temperature
    std::vector<uint16_t> work_counts;   // the work frame's value
    std::vector<int16_t> tenths;         // the tenths output
};

// Storage whose elements are left unset when it grows: the reader writes a
// frame in full, or create fails and the frame is never read, so zeroing it
// first would be one more pass over every pixel for nothing.
template <typename T>
struct unset_allocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = unset_allocator<U>;
    };
    unset_allocator() = default;
    template <typename U>
    unset_allocator(const unset_allocator<U> &) noexcept {}
    template <typename U>
    void construct(U *p) noexcept {
        ::new (static_cast<void *>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U *p, Args &&...args) {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
};
using frame_buffer = std::vector<uint16_t, unset_allocator<uint16_t>>;

struct vexa_context {
    frame_buffer raw_frame;    // 1/16 K counts after the 16-to-14-bit shift
    frame_buffer work_frame;   // what rendering reads; rewritten by measure
    uint8_t rjpeg_header[header_size];
    RADX_MEASUREMENT_PARAMS_RANGE_t range;
    uint32_t dist_table_version;
    uint8_t grid_area[grid_area_bytes];
    uint8_t correct_table[correct_table_bytes];
    uint8_t app5_block[app5_block_bytes];
    uint16_t app5_u16;
    uint32_t app5_u32a;
    uint32_t app5_u32b;
    RADX_ISOTHERM_t isotherm;
    RADX_COLOR_BAR_t color_bar;
    int32_t brightness;
    grid_source grid;
    count_table by_count;
};

// ---- little-endian fields of the header ------------------------------------

using radx::bytes::be_u16;
using radx::bytes::le_f32;
using radx::bytes::le_u16;
using radx::bytes::le_u32;
using radx::bytes::put_le_f32;
using radx::bytes::put_le_u16;
using radx::bytes::put_le_u32;

inline uint16_t header_width(const vexa_context &c) { return le_u16(c.rjpeg_header + width_offset); }
inline uint16_t header_height(const vexa_context &c) { return le_u16(c.rjpeg_header + height_offset); }
inline uint8_t header_gain(const vexa_context &c) { return c.rjpeg_header[gain_offset]; }
inline uint8_t header_color_mode(const vexa_context &c) { return c.rjpeg_header[color_mode_offset]; }
inline uint32_t header_version(const vexa_context &c) { return le_u32(c.rjpeg_header + version_offset); }

// ---- segment readers ---------------------------------------------------------
// Status codes are the public ones: -2 null pointer, -3 zero image size,
// -4 APP3 data shorter than the frame, -5 missing SOI or wrong marker,
// -7 a segment that runs past the end of the file.

// Sets *cursor to the offset of the first segment whose marker code is
// `marker_code`, walking from SOI; when absent, to the first byte that does
// not start a marker (possibly `size`).
int32_t skip_unrelate_section(const uint8_t *data, int32_t size, vexa_context *ctx,
                              uint8_t marker_code, uint32_t *cursor);

// `segment` points at the marker; `available` bytes remain in the file from
// there. The cursor ends just past what was consumed, from `segment`.
int32_t app4_data_extract(const uint8_t *segment, size_t available, vexa_context *ctx, uint32_t *cursor);
int32_t app3_data_extract(const uint8_t *segment, size_t available, uint16_t *raw_buffer,
                          size_t raw_bytes, uint32_t *cursor);
int32_t app5_data_extract(const uint8_t *segment, size_t available, vexa_context *ctx, uint32_t *cursor);
int32_t print_app5_info(const vexa_context *ctx);

// The built-in grids, old layout (56 rows x 64 columns), gain modes 1 and 0.
using old_grid = std::array<std::array<uint16_t, old_grid_cols>, old_grid_rows>;
extern const old_grid builtin_grid_g1;
extern const old_grid builtin_grid_g0;

}  // namespace vexa
