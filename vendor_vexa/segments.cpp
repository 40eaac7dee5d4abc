// Readers of the second family's application segments: a walk from SOI to a
// wanted marker, and one extractor each for APP4 (header), APP3 (raw frame,
// possibly over several segments) and APP5 (tau grid). The hard part is
// that the layout gives fixed payload sizes but the file may be cut or
// lie about its lengths: every read is checked against the bytes that
// remain in the file, and the frame is either filled completely or refused.
#include <algorithm>

#include "adapter_log.h"
#include "vexa_context.h"

namespace vexa {

namespace {

// Marker (2 bytes) plus length field (2 bytes).
constexpr size_t segment_head = 4;

// The grid announced by the head of correct_table must be the grid that was
// copied. An old-layout grid (built-in, or the first 7168 bytes of a file
// of R-JPEG version 0x100/0x200) keeps the stored version's byte 2 in the
// head only while it reads as the old layout; otherwise the head says 0.
// A file's whole grid area goes with the head the file wrote: its u16 at
// byte 2 is how the correction has always told that grid's layout.
void build_correct_table(vexa_context &c, bool old_grid_copied) {
    std::memset(c.correct_table, 0, correct_table_head);
    put_le_u32(c.correct_table, c.dist_table_version);
    if (old_grid_copied && le_u16(c.correct_table + 2) >= new_layout_version) {
        const uint8_t byte2 = c.correct_table[2];
        c.correct_table[2] = byte2 < new_layout_version ? byte2 : 0;
        c.correct_table[3] = 0;
    }
    std::memcpy(c.correct_table + correct_table_head, c.grid_area, grid_area_bytes);
}

void copy_builtin(vexa_context &c, const old_grid &grid) {
    uint8_t *out = c.grid_area;
    for (size_t r = 0; r < old_grid_rows; ++r) {
        for (size_t k = 0; k < old_grid_cols; ++k, out += 2) put_le_u16(out, grid[r][k]);
    }
}

}  // namespace

int32_t skip_unrelate_section(const uint8_t *data, int32_t size, vexa_context *ctx, uint8_t marker_code,
                              uint32_t *cursor) {
    VEXA_TRACE("[%s][%d] start\n");
    if (data == nullptr || ctx == nullptr || cursor == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    const size_t n = size > 0 ? static_cast<size_t>(size) : 0;
    if (n < 2 || data[0] != 0xFF || data[1] != 0xD8) {
        VEXA_MSG("[%s][%d] invalid header\n");
        return RADX_ERROR_HEADER;
    }
    size_t pos = 2;
    while (pos < n && data[pos] == 0xFF) {
        if (pos + segment_head > n) {
            VEXA_MSG("[%s][%d] segment at %zu cut by the end of the file\n", pos);
            return RADX_ERROR_RJPEG_PARSE;
        }
        if (data[pos + 1] == marker_code) break;
        const size_t next = pos + 2 + be_u16(data + pos + 2);
        if (next > n) {
            VEXA_MSG("[%s][%d] segment at %zu runs past the end of the file\n", pos);
            return RADX_ERROR_RJPEG_PARSE;
        }
        pos = next;
    }
    *cursor = static_cast<uint32_t>(pos);
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

int32_t app4_data_extract(const uint8_t *segment, size_t available, vexa_context *ctx, uint32_t *cursor) {
    VEXA_TRACE("[%s][%d] start\n");
    if (segment == nullptr || ctx == nullptr || cursor == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    *cursor = 0;
    if (available < segment_head || segment[0] != 0xFF || segment[1] != 0xE4) {
        VEXA_MSG("[%s][%d] invalid header\n");
        return RADX_ERROR_HEADER;
    }
    // The layout, not the length field, says how much is read (as the
    // camera software has always done); only the end of the file bounds it.
    const size_t in_file = available - segment_head;
    const uint8_t *payload = segment + segment_head;
    // The magic decides the layout, so at least the preamble must be there.
    if (in_file < 32) {
        VEXA_MSG("[%s][%d] APP4 payload of %zu bytes is too short\n", in_file);
        return RADX_ERROR_RJPEG_PARSE;
    }
    const uint32_t magic = le_u32(payload);
    VEXA_MSG("[%s][%d] magic number:%X\n", magic);
    const bool has_magic = magic == app4_magic;
    const size_t needed = has_magic ? app4_payload_with_magic : app4_payload_plain;
    if (in_file < needed) {
        VEXA_MSG("[%s][%d] APP4 payload of %zu bytes is shorter than its layout (%zu)\n", in_file, needed);
        return RADX_ERROR_RJPEG_PARSE;
    }

    uint8_t header[header_size];
    std::memcpy(header + preamble_offset, payload, 32);
    const uint8_t *blocks = payload + (has_magic ? 32 : 0);
    std::memcpy(header + measurement_offset, blocks, 96 + 128);
    if (!has_magic) {
        // Files without the preamble predate the version and size fields.
        const uint8_t old_version[4] = {0, 1, 0, 0};
        std::memcpy(header + version_offset, old_version, 4);
        put_le_u16(header + width_offset, 640);
        put_le_u16(header + height_offset, 512);
    }
    const uint8_t *v = header + version_offset;
    VEXA_MSG("[%s][%d] RJPEG version:%d.%d.%d.%d\n", v[0], v[1], v[2], v[3]);
    if (le_u16(header + width_offset) == 0 || le_u16(header + height_offset) == 0) {
        VEXA_MSG("[%s][%d] RJPEG image's width or height is 0!\n");
        return RADX_ERROR_INVALID_PARAM;
    }
    std::memcpy(ctx->rjpeg_header, header, header_size);
    *cursor = static_cast<uint32_t>(segment_head + needed);
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

int32_t app3_data_extract(const uint8_t *segment, size_t available, uint16_t *raw_buffer, size_t raw_bytes,
                          uint32_t *cursor) {
    VEXA_TRACE("[%s][%d] start\n");
    if (segment == nullptr || raw_buffer == nullptr || cursor == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    *cursor = 0;
    // Walk the segments first: a frame that turns out short or cut must
    // leave the caller's buffer as it was. Then copy straight from them.
    size_t pos = 0, gathered = 0;
    while (pos + 1 < available && segment[pos] == 0xFF && segment[pos + 1] == 0xE3) {
        if (pos + segment_head > available) {
            VEXA_MSG("[%s][%d] APP3 segment at %zu cut by the end of the file\n", pos);
            return RADX_ERROR_RJPEG_PARSE;
        }
        const uint16_t length = be_u16(segment + pos + 2);
        if (length < 2) {
            VEXA_MSG("[%s][%d] APP3 segment at %zu has length %u\n", pos, static_cast<unsigned>(length));
            return RADX_ERROR_RJPEG_PARSE;
        }
        const size_t n = static_cast<size_t>(length) - 2;
        if (pos + segment_head + n > available) {
            VEXA_MSG("[%s][%d] APP3 segment at %zu runs past the end of the file\n", pos);
            return RADX_ERROR_RJPEG_PARSE;
        }
        gathered += std::min(n, raw_bytes - gathered);
        pos += segment_head + n;
    }
    if (gathered < raw_bytes) {
        VEXA_MSG("[%s][%d] APP3 data of %zu bytes are shorter than the frame (%zu)\n", gathered, raw_bytes);
        return RADX_ERROR_SOURCE_IMAGE;
    }
    auto *bytes = reinterpret_cast<uint8_t *>(raw_buffer);
    size_t at = 0, copied = 0;
    while (copied < raw_bytes) {
        const size_t n = static_cast<size_t>(be_u16(segment + at + 2)) - 2;
        const size_t take = std::min(n, raw_bytes - copied);
        std::memcpy(bytes + copied, segment + at + segment_head, take);
        copied += take;
        at += segment_head + n;
    }
    // Samples are little-endian in the file, whatever the host.
    if constexpr (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__)
        for (size_t i = 0; i < raw_bytes / 2; ++i) raw_buffer[i] = le_u16(bytes + 2 * i);
    *cursor = static_cast<uint32_t>(pos);
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

int32_t app5_data_extract(const uint8_t *segment, size_t available, vexa_context *ctx, uint32_t *cursor) {
    VEXA_TRACE("[%s][%d] start\n");
    if (segment == nullptr || ctx == nullptr || cursor == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    *cursor = 0;
    if (available < segment_head || segment[0] != 0xFF || segment[1] != 0xE5) {
        VEXA_MSG("[%s][%d] invalid header\n");
        return RADX_ERROR_HEADER;
    }
    // As for APP4: the layout says how much is read, the file bounds it.
    const size_t in_file = available - segment_head;
    if (in_file < app5_payload_bytes) {
        VEXA_MSG("[%s][%d] APP5 payload of %zu bytes is shorter than its layout (%zu)\n", in_file,
                 app5_payload_bytes);
        return RADX_ERROR_RJPEG_PARSE;
    }
    const uint8_t *payload = segment + segment_head;
    vexa_context &c = *ctx;
    c.dist_table_version = le_u32(payload);
    const uint8_t *file_grid = payload + app5_grid_offset;
    const uint32_t version = header_version(c);
    std::memset(c.grid_area, 0, grid_area_bytes);
    c.range.distance = {1.0f, 25.0f};
    if (c.dist_table_version == no_dist_table) {
        const uint8_t gain = header_gain(c);
        if (gain == 1) {
            copy_builtin(c, builtin_grid_g1);
            c.grid = grid_source::builtin;
        } else if (gain == 0) {
            copy_builtin(c, builtin_grid_g0);
            c.grid = grid_source::builtin;
        } else {
            // Measuring needs a grid; the adapter refuses it for this file.
            VEXA_MSG("[%s][%d] no distance table and no built-in table for gain mode %d\n", gain);
            c.grid = grid_source::none;
        }
    } else if (version == 0x00000100u || version == 0x00000200u) {
        VEXA_TRACE("[%s][%d] no distance table version, use default\n");
        std::memcpy(c.grid_area, file_grid, old_grid_bytes);
        c.grid = grid_source::file_old;
    } else {
        const uint8_t table_version = static_cast<uint8_t>(c.dist_table_version >> 16);
        const uint8_t gain = static_cast<uint8_t>(c.dist_table_version);
        VEXA_TRACE("[%s][%d] dist_table_version:%d,(gain:%d)\n", table_version, gain);
        if (table_version >= new_layout_version) c.range.distance.max = 300.0f;
        std::memcpy(c.grid_area, file_grid, grid_area_bytes);
        c.grid = grid_source::file_full;
    }
    build_correct_table(c, c.grid == grid_source::builtin || c.grid == grid_source::file_old);

    const uint8_t *tail = file_grid + grid_area_bytes;
    std::memcpy(c.app5_block, tail, app5_block_bytes);
    tail += app5_block_bytes;
    c.app5_u16 = le_u16(tail);
    c.app5_u32a = le_u32(tail + 2);
    c.app5_u32b = le_u32(tail + 6);
    *cursor = static_cast<uint32_t>(segment_head + app5_payload_bytes);
    const int32_t status = print_app5_info(&c);
    if (status != RADX_SUCCESS) return status;
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

int32_t print_app5_info(const vexa_context *ctx) {
    VEXA_TRACE("[%s][%d] start\n");
    if (ctx == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

}  // namespace vexa
