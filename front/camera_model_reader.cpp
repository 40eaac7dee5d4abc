// JPEG marker walk and the few EXIF/TIFF tags that choose a plug-in. Every
// read is bounded by the segment it belongs to; offsets from the file are
// added in 64 bits so that a hostile value cannot wrap around a check.
#include "camera_model_reader.h"

#include <cstring>

#include "byte_order.h"

namespace radx::front {

bool byte_stream::take(size_t n, const uint8_t **out) {
    const size_t left = static_cast<size_t>(end_ - cur_);
    if (n >= left) return false;
    *out = cur_;
    cur_ += n;
    return true;
}

bool byte_stream::take_u8(uint8_t *out) {
    const uint8_t *p = nullptr;
    if (!take(1, &p)) return false;
    *out = p[0];
    return true;
}

bool byte_stream::take_u16be(uint16_t *out) {
    const uint8_t *p = nullptr;
    if (!take(2, &p)) return false;
    *out = bytes::be_u16(p);
    return true;
}

namespace {

constexpr uint16_t tag_make = 0x010F;
constexpr uint16_t tag_model = 0x0110;
constexpr uint16_t tag_exif_ifd = 0x8769;
constexpr uint16_t tag_pixel_x = 0xA002;
constexpr uint16_t tag_pixel_y = 0xA003;

constexpr uint16_t type_ascii = 2;
constexpr uint16_t type_short = 3;
constexpr uint16_t type_long = 4;

// Offsets inside the segment are relative to the TIFF header, which starts
// after "Exif\0\0".
constexpr uint64_t tiff_start = 6;
constexpr size_t entry_size = 12;

// Shortest APP4 payload that can be a vendor segment is 33 bytes.
constexpr size_t vendor_min_payload = 33;
constexpr uint8_t vendor_signature[4] = {0xFF, 0xD2, 0xD1, 0xFF};
constexpr size_t vendor_tag_offset = 4;
constexpr size_t vendor_tag_size = 8;

struct tiff_reader {
    const uint8_t *base;
    size_t n;
    bool big_endian;

    // Callers have checked that [at, at + 2) or [at, at + 4) lies inside.
    uint16_t u16(size_t at) const { return bytes::u16(base + at, big_endian); }
    uint32_t u32(size_t at) const { return bytes::u32(base + at, big_endian); }
};

struct ifd_entry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    size_t value_at;   // offset of the 4-byte value field in the segment
};

ifd_entry read_entry(const tiff_reader &r, size_t at) {
    return ifd_entry{r.u16(at), r.u16(at + 2), r.u32(at + 4), at + 8};
}

// ASCII value: inline when it fits the value field (only a final NUL is
// dropped), else at an offset (cut at the first NUL, trailing blanks
// removed). Other types and empty counts leave the field alone.
void read_ascii(const tiff_reader &r, const ifd_entry &e, std::string &field) {
    if (e.type != type_ascii || e.count == 0) return;
    if (e.count <= 4) {
        std::string s(reinterpret_cast<const char *>(r.base + e.value_at), e.count);
        if (s.back() == '\0') s.pop_back();
        field = s;
        return;
    }
    const uint64_t at = tiff_start + r.u32(e.value_at);
    if (at + e.count > r.n) {
        field.clear();
        return;
    }
    const char *text = reinterpret_cast<const char *>(r.base + at);
    const void *nul = std::memchr(text, '\0', e.count);
    size_t len = nul != nullptr ? static_cast<size_t>(static_cast<const char *>(nul) - text) : e.count;
    while (len > 0 && text[len - 1] == ' ') --len;
    field.assign(text, len);
}

void read_dimension(const tiff_reader &r, const ifd_entry &e, uint32_t &field) {
    if (e.count < 1) return;
    if (e.type == type_long) field = r.u32(e.value_at);
    else if (e.type == type_short) field = r.u16(e.value_at);
}

// One entry of IFD0 or the Exif IFD; `exif_ifd` receives 0x8769's target.
void apply_entry(const tiff_reader &r, const ifd_entry &e, camera_info &info, uint64_t *exif_ifd) {
    switch (e.tag) {
        case tag_make: read_ascii(r, e, info.make); break;
        case tag_model: read_ascii(r, e, info.model); break;
        case tag_pixel_x: read_dimension(r, e, info.image_width); break;
        case tag_pixel_y: read_dimension(r, e, info.image_height); break;
        case tag_exif_ifd:
            if (exif_ifd != nullptr) *exif_ifd = tiff_start + r.u32(e.value_at);
            break;
        default: break;
    }
}

}  // namespace

exif_result parse_exif_segment(const uint8_t *payload, size_t n, camera_info &info) {
    static constexpr uint8_t exif_header[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (n < 6 || std::memcmp(payload, exif_header, 6) != 0) return exif_result::not_exif;
    if (n <= 13) return exif_result::corrupt;

    tiff_reader r{payload, n, false};
    if (payload[6] == 'I' && payload[7] == 'I') r.big_endian = false;
    else if (payload[6] == 'M' && payload[7] == 'M') r.big_endian = true;
    else return exif_result::unknown_byte_order;

    if (r.u16(8) != 42) return exif_result::corrupt;

    const uint64_t o = r.u32(10);
    if (!(o + 6 < n && o + 8 <= n)) return exif_result::corrupt;
    const uint64_t c0 = r.u16(static_cast<size_t>(o + 6));
    if (c0 * entry_size + o + 12 > n) return exif_result::corrupt;

    uint64_t exif_ifd = 0;
    bool has_exif_ifd = false;
    for (uint64_t i = 0; i < c0; ++i) {
        const ifd_entry e = read_entry(r, static_cast<size_t>(o + 8 + i * entry_size));
        uint64_t target = 0;
        apply_entry(r, e, info, &target);
        if (e.tag == tag_exif_ifd) {
            exif_ifd = target;
            has_exif_ifd = true;
        }
    }

    // A pointer past the segment is ignored, not fatal: IFD0 still counts.
    if (has_exif_ifd && exif_ifd + 4 <= n) {
        const uint64_t c1 = r.u16(static_cast<size_t>(exif_ifd));
        if (c1 * entry_size + exif_ifd + 6 > n) return exif_result::corrupt;
        for (uint64_t i = 0; i < c1; ++i) {
            const ifd_entry e = read_entry(r, static_cast<size_t>(exif_ifd + 2 + i * entry_size));
            if (e.tag == tag_pixel_x || e.tag == tag_pixel_y) apply_entry(r, e, info, nullptr);
        }
    }
    return exif_result::parsed;
}

namespace {

bool is_vendor_segment(const uint8_t *payload, size_t n) {
    return n >= vendor_min_payload && std::memcmp(payload, vendor_signature, 4) == 0;
}

// Markers that stand alone, without a length field.
bool has_no_length(uint8_t marker) {
    return marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8) || marker == 0xFF;
}

}  // namespace

camera_info read_camera_model(const uint8_t *data, int32_t count) {
    camera_info info;
    if (data == nullptr || count <= 0) return info;
    byte_stream in(data, static_cast<size_t>(count));

    const uint8_t *two = nullptr;
    if (!in.take(2, &two) || two[0] != 0xFF || two[1] != 0xD8) return info;

    bool taken = in.take(2, &two);
    while (taken && two[0] == 0xFF) {
        uint8_t marker = two[1];
        while (marker == 0xFF) {
            if (!in.take_u8(&marker)) return info;
        }
        if (marker == 0xD9 || marker == 0xDA) break;
        if (has_no_length(marker)) {
            taken = in.take(2, &two);
            continue;
        }
        uint16_t length = 0;
        if (!in.take_u16be(&length)) break;
        if (length <= 2) break;
        const uint8_t *payload = nullptr;
        const size_t n = static_cast<size_t>(length) - 2;
        if (!in.take(n, &payload)) break;

        if (marker == 0xE1) {
            const exif_result r = parse_exif_segment(payload, n, info);
            if (r == exif_result::corrupt || r == exif_result::unknown_byte_order) break;
        } else if (marker == 0xE4 && is_vendor_segment(payload, n)) {
            info.vendor_magic = bytes::le_u32(payload);
            info.vendor_tag.assign(reinterpret_cast<const char *>(payload + vendor_tag_offset),
                                   vendor_tag_size);
        }
        taken = in.take(2, &two);
    }
    return info;
}

}  // namespace radx::front
