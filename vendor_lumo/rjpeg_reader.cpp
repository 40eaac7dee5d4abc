// The EXIF step only looks for the Make entry of IFD0; the other entries are
// not used by this family. Offsets inside the TIFF block are checked against
// the block's own length (from the APP1 length field, itself checked against
// the file), so a hostile offset can never reach past the file.
#include "rjpeg_reader.h"

#include <bit>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "byte_order.h"
#include "lumo_log.h"

namespace lumo {

namespace {

// 271 is the TIFF tag number of the Make entry.
constexpr uint16_t tag_make = 271;
constexpr std::string_view expected_make = "Velto";

using radx::bytes::be_u16;

// One TIFF block in either byte order. has() compares offset and n with size without adding them,
// so a huge offset cannot wrap around.
struct tiff_view {
    const uint8_t *p;
    size_t size;
    bool big_endian;

    bool has(size_t offset, size_t n) const { return offset <= size && n <= size - offset; }
    uint16_t u16(size_t o) const { return radx::bytes::u16(p + o, big_endian); }
    uint32_t u32(size_t o) const { return radx::bytes::u32(p + o, big_endian); }
};

// Byte size of one value of each TIFF field type. An unknown type gives 0, which makes the entry's
// data length 0.
size_t type_size(uint16_t type) {
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
    }
}

enum class make_result { velto, other, broken };

// IFD0 sits at TIFF offset 8 whatever the header's own offset says.
make_result check_make(const tiff_view &tiff) {
    // Each 12-byte entry is bounds-checked before it is read. Data of at most 4 bytes sits inside
    // the entry; longer data lies at an offset whose whole span must fit in the block. A missing
    // Make entry counts as other.
    constexpr size_t ifd0 = 8;
    if (!tiff.has(ifd0, 2)) return make_result::broken;
    const uint16_t count = tiff.u16(ifd0);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = ifd0 + 2 + size_t{i} * 12;
        if (!tiff.has(entry, 12)) return make_result::broken;
        if (tiff.u16(entry) != tag_make) continue;
        const uint64_t bytes = uint64_t{type_size(tiff.u16(entry + 2))} * tiff.u32(entry + 4);
        const uint8_t *text = nullptr;
        if (bytes <= 4) {
            text = tiff.p + entry + 8;
        } else {
            const uint32_t at = tiff.u32(entry + 8);
            // bytes is 64-bit. Testing it against size first keeps the cast to size_t from
            // dropping high bits.
            if (bytes > tiff.size || !tiff.has(at, static_cast<size_t>(bytes))) return make_result::broken;
            text = tiff.p + at;
        }
        const size_t n = static_cast<size_t>(bytes);
        const void *nul = std::memchr(text, 0, n);
        // The text is compared only up to its first NUL, so a Make of "Velto" followed by a
        // terminator matches.
        const size_t len = nul != nullptr ? static_cast<size_t>(static_cast<const uint8_t *>(nul) - text) : n;
        return std::string_view(reinterpret_cast<const char *>(text), len) == expected_make ? make_result::velto
                                                                                          : make_result::other;
    }
    return make_result::other;
}

// The payloads of one run of same-marker segments, left in the file until
// the run is routed, so that the frame is copied once, into its place.
struct segment_run {
    // These pointers point into the caller's data and are valid only during the parse.
    std::vector<std::pair<const uint8_t *, size_t>> pieces;
    size_t size = 0;

    void add(const uint8_t *p, size_t n) {
        pieces.emplace_back(p, n);
        size += n;
    }
    void clear() {
        pieces.clear();
        size = 0;
    }
    void copy_to(uint8_t *out) const {
        for (const auto &[p, n] : pieces) {
            if (n != 0) std::memcpy(out, p, n);
            out += n;
        }
    }
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> v(size);
        copy_to(v.data());
        return v;
    }
};

// The APP3 run must total exactly 655360 bytes of little-endian counts. The APP4 run drops its
// 32-byte lead-in, must then start 0xAA 0x55 and must hold at least 270 bytes. The APP5 run is
// kept as it is, and runs with any other marker are dropped.
RADX_STATUS_t route_block(uint16_t marker, const segment_run &run, rjpeg_blocks &out, bool &have_raw,
                          bool &have_paramline) {
    switch (marker) {
    case 0xFFE3:
        if (run.size != raw_block_bytes) {
            LUMO_LOG(log::E, "raw data length is error");
            return RADX_ERROR_RJPEG_PARSE;
        }
        out.raw.resize(frame_pixels);
        // On a little-endian host the file's byte order matches int16, so the run is copied
        // straight into the vector.
        if constexpr (std::endian::native == std::endian::little) {
            run.copy_to(reinterpret_cast<uint8_t *>(out.raw.data()));
        } else {
            const std::vector<uint8_t> block = run.bytes();
            for (int32_t i = 0; i < frame_pixels; ++i)
                out.raw[i] = radx::bytes::le_i16(block.data() + 2 * i);
        }
        have_raw = true;
        return RADX_SUCCESS;
    case 0xFFE4: {
        const std::vector<uint8_t> block = run.bytes();
        const size_t length = block.size() > app4_lead_in ? block.size() - app4_lead_in : 0;
        LUMO_LOG(log::I, "paramline data length:%d\n", static_cast<int>(length));
        // Testing length first keeps the two signature reads inside the block.
        if (length < 2 || block[app4_lead_in] != 0xAA || block[app4_lead_in + 1] != 0x55) {
            LUMO_LOG(log::E, "paramline data error");
            return RADX_ERROR_RJPEG_PARSE;
        }
        if (length < paramline_min_bytes) {
            LUMO_LOG(log::E, "paramline data too short:%d, needs %d", static_cast<int>(length),
                     static_cast<int>(paramline_min_bytes));
            return RADX_ERROR_RJPEG_PARSE;
        }
        out.paramline.assign(block.begin() + app4_lead_in, block.end());
        have_paramline = true;
        return RADX_SUCCESS;
    }
    case 0xFFE5:
        out.extra = run.bytes();
        return RADX_SUCCESS;
    default:
        return RADX_SUCCESS;
    }
}

}  // namespace

RADX_STATUS_t read_exif_data(const uint8_t *data, size_t size, rjpeg_blocks &out) {
    if (data == nullptr || size < 2 || data[0] != 0xFF || data[1] != 0xD8) {
        LUMO_LOG(log::E, "is not a JPG picture");
        return RADX_ERROR_FORMAT;
    }
    if (size < 6 || data[2] != 0xFF || data[3] != 0xE1) {
        LUMO_LOG(log::E, "no exif block");
        return RADX_ERROR_SOURCE_IMAGE;
    }
    // APP1 length counts itself; 6 bytes "Exif\0\0" and an 8-byte TIFF header
    // must fit inside it, and it must fit inside the file.
    const size_t app1_length = be_u16(data + 4);
    static constexpr uint8_t exif_id[6] = {'E', 'x', 'i', 'f', 0, 0};
    static constexpr uint8_t tiff_mm[8] = {'M', 'M', 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08};
    static constexpr uint8_t tiff_ii[8] = {'I', 'I', 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00};
    // app1_length counts its own two bytes, so the TIFF block runs from data + 12 to data + 4 +
    // app1_length, which is app1_length - 8 bytes. 16 is the least length that holds the Exif id
    // and the 8-byte header.
    if (app1_length < 16 || app1_length + 4 > size || std::memcmp(data + 6, exif_id, 6) != 0 ||
        (std::memcmp(data + 12, tiff_mm, 8) != 0 && std::memcmp(data + 12, tiff_ii, 8) != 0)) {
        LUMO_LOG(log::E, "no exif block");
        return RADX_ERROR_RJPEG_PARSE;
    }
    const tiff_view tiff{data + 12, app1_length - 8, data[12] == 'M'};
    // Kept for compatibility: the message names one mode but marks the end of
    // the EXIF step in both byte orders.
    LUMO_LOG(log::D, "small end mode");

    switch (check_make(tiff)) {
    case make_result::velto: break;
    case make_result::other:
        LUMO_LOG(log::E, "is not a Velto jpeg picture");
        return RADX_ERROR_HEADER;
    case make_result::broken:
        LUMO_LOG(log::E, "exif block is cut short");
        return RADX_ERROR_RJPEG_PARSE;
    }

    bool have_raw = false, have_paramline = false;
    // Segments after APP1 are read while their markers are 0xFFE0 or above; the first lower marker
    // ends the walk.
    size_t pos = app1_length + 4;
    uint16_t block_marker = 0;
    segment_run block;
    // pos never passes size, because each step advances by no more than the bytes that remain.
    while (size - pos >= 2) {
        const uint16_t marker = be_u16(data + pos);
        if (marker < 0xFFE0) break;
        if (size - pos < 4) {
            LUMO_LOG(log::E, "segment 0x%04X is cut short", marker);
            return RADX_ERROR_RJPEG_PARSE;
        }
        const size_t length = be_u16(data + pos + 2);
        // length counts its own two bytes, so it must be at least 2 and fit in what follows the
        // marker.
        if (length < 2 || length > size - pos - 2) {
            LUMO_LOG(log::E, "segment 0x%04X length %d runs past the file", marker, static_cast<int>(length));
            return RADX_ERROR_RJPEG_PARSE;
        }
        // Adjacent segments with the same marker form one run, because a 655360-byte frame needs
        // several segments of at most 65533 payload bytes. A run is routed when the marker
        // changes.
        if (marker != block_marker && block_marker != 0) {
            const RADX_STATUS_t s = route_block(block_marker, block, out, have_raw, have_paramline);
            if (s != RADX_SUCCESS) return s;
            block.clear();
        }
        block_marker = marker;
        block.add(data + pos + 4, length - 2);
        pos += 2 + length;
    }
    // The last run has no following marker to route it, so it is routed here.
    if (block_marker != 0) {
        const RADX_STATUS_t s = route_block(block_marker, block, out, have_raw, have_paramline);
        if (s != RADX_SUCCESS) return s;
    }
    if (!have_raw || !have_paramline) {
        LUMO_LOG(log::E, "no raw data or paramline found");
        return RADX_ERROR_RJPEG_PARSE;
    }
    return RADX_SUCCESS;
}

}  // namespace lumo
