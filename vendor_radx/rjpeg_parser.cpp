// Walks the JPEG marker segments once, gathering every run of consecutive
// APP2..APP5 segments into one heap block (counted first, then copied, so
// each payload is allocated once at its final size). Every position is
// checked against the input before its 4-byte header is read, and a run
// that would run backwards or past 512 MiB refuses the file.
#include "rjpeg_parser.h"

#include <array>
#include <new>

#include "byte_order.h"
#include "plugin_log.h"

namespace radx {

using radx::bytes::be_u16;
using radx::bytes::le_i16;

namespace {

constexpr const char *parse_fn = "ir_parse_rjpeg_from_data";
constexpr const char *curve_fn = "__is_header_monotonicity";

struct table_entry {
    uint16_t marker;
    rjpeg_block block;
};

struct segment_walk {
    const uint8_t *data;
    int64_t size;

    // A segment whose 4-byte header does not fit lies beyond the last byte.
    bool fits(int64_t pos) const { return pos >= 0 && pos + 4 <= size; }
    uint16_t marker(int64_t pos) const { return be_u16(data + pos); }
    uint16_t length(int64_t pos) const { return be_u16(data + pos + 2); }

    // Addresses for the message only; a position past the input is never
    // formed as a pointer into it.
    int32_t out_of_range(int64_t pos) const {
        const uintptr_t base = reinterpret_cast<uintptr_t>(data);
        VLOG(log::E, parse_fn, "APPx data in out of range %p > %p",
             reinterpret_cast<const void *>(base + static_cast<uintptr_t>(pos)),
             reinterpret_cast<const void *>(base + static_cast<uintptr_t>(size - 1)));
        return -7;
    }
};

// Gathers the run of segments with the marker of `pos` into `entry`. On
// success `pos` is the first segment after the run.
int32_t gather_run(const segment_walk &walk, int64_t &pos, table_entry &entry) {
    const int64_t first = pos;

    // First pass: count the payload bytes of the run.
    uint32_t count = 0;
    int64_t next = pos;
    for (;;) {
        const uint16_t length = walk.length(next);
        if (length < 2) {
            // A length of 0 or 1 would make the count run backwards.
            VLOG(log::E, parse_fn, "app packet size error");
            VLOG(log::E, parse_fn, "segment length [%d] inside tag [0x%x] is invalid", length, entry.marker);
            return -7;
        }
        count += length - 2u;
        next += length + 2;
        if (!walk.fits(next)) return walk.out_of_range(next);
        if (walk.marker(next) != entry.marker) break;
        if (count > max_gathered_bytes) break;
    }
    if (count > max_gathered_bytes) {
        VLOG(log::E, parse_fn, "tag [0x%x] payload exceeds [%u] bytes", entry.marker, max_gathered_bytes);
        return -7;
    }
    VLOG(log::D, parse_fn, "finished parsing tag [0x%x] size [%d][0x%x]", entry.marker, static_cast<int>(count),
         count);

    rjpeg_block block;
    uint8_t *dst = nullptr;
    if (count > 0) {
        dst = block.allocate(count);
        if (dst == nullptr) {
            VLOG(log::E, parse_fn, "malloc [%d] failed", static_cast<int>(count));
            return -1;
        }
    }

    // Second pass: copy the payloads. The first pass saw every header of
    // the run and the header after it, so each payload lies in the input.
    uint32_t remaining = count;
    for (int64_t at = first; at < next && remaining > 0;) {
        const uint16_t length = walk.length(at);
        if (length <= 2) {
            VLOG(log::E, parse_fn, "app packet size error");
            VLOG(log::E, parse_fn, "expect [%d] actual [%d]", static_cast<int>(remaining + 2), length);
        } else {
            const uint32_t n = length - 2u;
            std::memcpy(dst, walk.data + at + 4, n);
            dst += n;
            remaining -= n;
        }
        at += length + 2;
    }

    // The walk goes on after the whole run: trailing empty segments of the
    // same marker must not start a second, empty run that would replace
    // this one, and an all-empty run must not be met again for ever.
    pos = next;
    entry.block = std::move(block);
    return 0;
}

}  // namespace

bool is_class_d_rjpeg(const uint8_t *block, uint32_t size) {
    if (size < class_d_header_bytes || block == nullptr) return false;
    return block[0] == 0xAA && block[1] == 0x55 && block[2] == 0x12 && block[3] == 0x06;
}

bool is_class_g_rjpeg(const uint8_t *block, uint32_t size) {
    if (size < class_g_block_bytes || block == nullptr) return false;
    return std::memcmp(block, "Plug", 4) == 0;
}

int32_t is_header_monotonicity(const ir_rjpeg_info &info) {
    const uint32_t n = info.curve.size / 2;
    if (n < 2) {
        VLOG(log::E, curve_fn, "Curve LUT increasement steps check failed. [%d]", 0);
        return -6;
    }
    const uint8_t *c = info.curve.bytes();
    // A branch-free pass first: nearly every file's curve passes, and only
    // a failing one needs the walk below for the place of its first fault.
    {
        uint32_t falls = 0, rises = 0;
        for (uint32_t i = 1; i < n; ++i) {
            const int32_t before = le_i16(c + 2 * (i - 1)), here = le_i16(c + 2 * i);
            falls += here < before;
            rises += here > before;
        }
        if (falls == 0 && rises != 0) return 0;
    }
    uint32_t rises = 0;
    for (uint32_t i = 1; i < n; ++i) {
        const int16_t before = le_i16(c + 2 * (i - 1));
        const int16_t here = le_i16(c + 2 * i);
        if (here < before) {
            VLOG(log::E, curve_fn, "Curve LUT monotonicity check failed. [%d: %d] to [%d: %d]",
                 static_cast<int>(i - 1), before, static_cast<int>(i), here);
            return -6;
        }
        if (here > before) ++rises;
    }
    if (rises == 0) {
        VLOG(log::E, curve_fn, "Curve LUT increasement steps check failed. [%d]", 0);
        return -6;
    }
    return 0;
}

int32_t ir_parse_rjpeg_from_data(const uint8_t *data, int32_t size, ir_rjpeg_info &info) {
    info = ir_rjpeg_info{};
    if (data == nullptr || size < 4) {
        VLOG(log::E, parse_fn, "Exif header is invalid");
        return -7;
    }
    if (!(data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF && (data[3] == 0xE0 || data[3] == 0xE1))) {
        VLOG(log::E, parse_fn, "Exif header is invalid");
        return -7;
    }

    std::array<table_entry, 4> table{{{0xFFE2, {}}, {0xFFE3, {}}, {0xFFE4, {}}, {0xFFE5, {}}}};
    const segment_walk walk{data, size};

    // The leading APP0/APP1 segment is stepped over, never gathered.
    int64_t pos = size >= 6 ? 4 + be_u16(data + 4) : int64_t{size};
    if (!walk.fits(pos)) return walk.out_of_range(pos);
    if ((walk.marker(pos) >> 8) != 0xFF) {
        VLOG(log::E, parse_fn, "Exif APP is invalid 0x%04x", walk.marker(pos));
        return -7;
    }

    // Ends at the first header whose marker does not begin with 0xFF,
    // normally the entropy-coded data after the start of scan.
    while ((walk.marker(pos) >> 8) == 0xFF) {
        const uint16_t marker = walk.marker(pos);
        const uint16_t length = walk.length(pos);
        table_entry *match = nullptr;
        for (size_t i = 0; i < table.size() && length != 0; ++i) {
            if (table[i].marker == marker) {
                VLOG(log::D, parse_fn, "find matched tag [%d] = [0x%04x]", static_cast<int>(i), marker);
                match = &table[i];
                break;
            }
        }
        if (match == nullptr) {
            pos += length + 2;
            if (!walk.fits(pos)) return walk.out_of_range(pos);
            continue;
        }
        const int32_t status = gather_run(walk, pos, *match);
        if (status != 0) return status;
    }

    rjpeg_block &app2 = table[0].block;
    rjpeg_block &app3 = table[1].block;
    rjpeg_block &app4 = table[2].block;
    rjpeg_block &app5 = table[3].block;
    if (is_class_d_rjpeg(app4.bytes(), app4.size)) {
        VLOG(log::D, parse_fn, "Found CLASS [D] R-JPEG [%d:%d]", 1, 1);
        info.class_id = class_d_id;
        info.class_version = 1;
        info.raw = std::move(app3);
        info.header = std::move(app4);
        info.curve = std::move(app5);
    } else if (is_class_g_rjpeg(app2.bytes(), app2.size)) {
        VLOG(log::D, parse_fn, "Found CLASS [G] R-JPEG [%d:%d]", 2, 1);
        info.class_id = class_g_id;
        info.class_version = 1;
        info.raw = std::move(app4);
        info.header = std::move(app2);
        info.curve = std::move(app3);
    } else {
        VLOG(log::E, parse_fn, "Unknow R-JPEG CLASS [%d:%d]", 255, 255);
        info.class_id = class_unknown;
        info.class_version = class_unknown;
        return -7;
    }

    int32_t status = is_header_monotonicity(info);
    if (status == 0 && info.curve.size < curve_bytes) {
        // Both measurement models index the curve up to entry 16383.
        VLOG(log::E, curve_fn, "Curve LUT size [%u] is less than minimum [%u]", info.curve.size, curve_bytes);
        status = -6;
    }
    if (status != 0) {
        const uint8_t class_id = info.class_id, class_version = info.class_version;
        info = ir_rjpeg_info{};
        info.class_id = class_id;
        info.class_version = class_version;
    }
    return status;
}

}  // namespace radx
