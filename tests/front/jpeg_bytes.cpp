// Byte builders for hand-made JPEG and EXIF test files.
#include "jpeg_bytes.h"

namespace front_test {

// Big-endian puts the high byte first: 0x1234 gives 12 34, while little-endian gives 34 12.
bytes u16(bool big, uint16_t v) {
    return big ? bytes{uint8_t(v >> 8), uint8_t(v)} : bytes{uint8_t(v), uint8_t(v >> 8)};
}

bytes u32(bool big, uint32_t v) {
    return big ? bytes{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}
               : bytes{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// Type 2 is TIFF ASCII, and the count includes the NUL when one is added; for example, "X1" with
// nul counts 3.
entry ascii(uint16_t tag, const std::string &text, bool nul, bool force_offset) {
    bytes v(text.begin(), text.end());
    if (nul) v.push_back(0);
    return entry{tag, 2, static_cast<uint32_t>(v.size()), v, force_offset};
}

entry short_entry(bool big, uint16_t tag, uint16_t v) {
    bytes b = u16(big, v);
    // A SHORT fills two bytes of the four-byte value field, and the rest is zero.
    b.resize(4, 0);
    return entry{tag, 3, 1, b};
}

entry long_entry(bool big, uint16_t tag, uint32_t v) { return entry{tag, 4, 1, u32(big, v)}; }

namespace {

void append(bytes &out, const bytes &b) { out.insert(out.end(), b.begin(), b.end()); }

// A two-byte entry count, 12 bytes per entry and a four-byte next-IFD offset, so 2 entries take 30
// bytes.
size_t ifd_size(size_t n) { return 2 + 12 * n + 4; }

// Writes one IFD at the end of `tiff`, spilling long values to `data`
// (whose TIFF offset starts at `data_at`).
void write_ifd(bytes &tiff, bytes &data, uint32_t data_at, bool big, const std::vector<entry> &entries) {
    append(tiff, u16(big, static_cast<uint16_t>(entries.size())));
    for (const entry &e : entries) {
        append(tiff, u16(big, e.tag));
        append(tiff, u16(big, e.type));
        append(tiff, u32(big, e.count));
        // An explicit offset is written as given, so layouts can point anywhere.
        if (e.offset >= 0) {
            append(tiff, u32(big, static_cast<uint32_t>(e.offset)));
        } else if (e.value.size() <= 4 && !e.force_offset) {
            bytes v = e.value;
            v.resize(4, 0);
            append(tiff, v);
        } else {
            // Longer values go to the data area; offsets count from the TIFF header, so the value
            // lands at data_at plus what the area already holds.
            append(tiff, u32(big, data_at + static_cast<uint32_t>(data.size())));
            append(data, e.value);
        }
    }
    // A next-IFD offset of 0 ends the chain.
    append(tiff, u32(big, 0));
}

}  // namespace

bytes exif_payload(const tiff_layout &layout) {
    const bool big = layout.big_endian;
    std::vector<entry> ifd0 = layout.ifd0;
    // The Exif pointer is added even with an empty Exif IFD when it is meant to point past the
    // end.
    const bool has_exif = !layout.exif_ifd.empty() || layout.pointer_past_end;
    const uint32_t ifd0_at = 8;
    const size_t ifd0_entries = ifd0.size() + (has_exif ? 1 : 0);
    // The Exif IFD follows IFD0, whose size already counts the pointer entry pushed below.
    const uint32_t exif_at = ifd0_at + static_cast<uint32_t>(ifd_size(ifd0_entries));
    // For camera_exif, IFD0 holds make, model and the pointer: 3 entries, 42 bytes. That puts the
    // Exif IFD at 50, and its two entries take 30, so the data area starts at 80.
    const uint32_t data_at =
        exif_at + static_cast<uint32_t>(layout.exif_ifd.empty() ? 0 : ifd_size(layout.exif_ifd.size()));
    // 0x8769 is the Exif IFD pointer tag, and 0x10000 lies beyond any segment, since a segment's
    // length field holds at most 0xFFFF.
    if (has_exif) ifd0.push_back(long_entry(big, 0x8769, layout.pointer_past_end ? 0x10000 : exif_at));

    // Byte-order mark, then 42 and the offset of IFD0, completing the 8-byte TIFF header.
    bytes tiff = big ? bytes{'M', 'M'} : bytes{'I', 'I'};
    append(tiff, u16(big, 42));
    append(tiff, u32(big, ifd0_at));
    bytes data;
    write_ifd(tiff, data, data_at, big, ifd0);
    if (!layout.exif_ifd.empty()) write_ifd(tiff, data, data_at, big, layout.exif_ifd);
    append(tiff, data);

    // The Exif identifier and two zero bytes come before the TIFF data.
    bytes out = {'E', 'x', 'i', 'f', 0, 0};
    append(out, tiff);
    return out;
}

bytes camera_exif(const std::string &make, const std::string &model, uint32_t width, uint32_t height,
                  bool big_endian) {
    tiff_layout t;
    t.big_endian = big_endian;
    t.ifd0 = {ascii(0x010F, make), ascii(0x0110, model)};
    // 0xA002 and 0xA003 are the Exif pixel X and Y dimension tags.
    t.exif_ifd = {long_entry(big_endian, 0xA002, width), long_entry(big_endian, 0xA003, height)};
    return exif_payload(t);
}

bytes segment(uint8_t marker, const bytes &payload) {
    bytes out = {0xFF, marker};
    // The length counts its own two bytes but not the marker, so a 10-byte payload gives 00 0C.
    const size_t length = payload.size() + 2;
    out.push_back(uint8_t(length >> 8));
    out.push_back(uint8_t(length));
    append(out, payload);
    return out;
}

bytes vendor_payload(const std::string &tag8, size_t size) {
    bytes out = {0xFF, 0xD2, 0xD1, 0xFF};
    bytes tag(tag8.begin(), tag8.end());
    // The tag is cut or zero-padded to exactly 8 bytes.
    tag.resize(8, 0);
    append(out, tag);
    // Padding only grows the payload; any size below 12 leaves it at 12 bytes.
    if (out.size() < size) out.resize(size, 0);
    return out;
}

bytes jpeg_file(const std::vector<bytes> &segments) {
    bytes out = {0xFF, 0xD8};
    for (const bytes &s : segments) append(out, s);
    // A start-of-scan header with length 8 and one component, then a few scan bytes and EOI, so a
    // reader finds the scan after the segments.
    append(out, bytes{0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00});
    append(out, bytes{0x12, 0x34, 0x56, 0xFF, 0xD9});
    return out;
}

}  // namespace front_test
