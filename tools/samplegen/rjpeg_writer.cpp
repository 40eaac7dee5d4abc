// Writes the container around the vendor payloads: EXIF in either byte
// order, APPn segments split at the 16-bit length limit, and a real JPEG
// picture from libjpeg so that ordinary viewers open the files.
#include "rjpeg_writer.h"

#include <jpeglib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace radx::samples {

namespace {

constexpr uint16_t tag_make = 0x010F;
constexpr uint16_t tag_model = 0x0110;
constexpr uint16_t tag_exif_ifd = 0x8769;
constexpr uint16_t tag_pixel_x = 0xA002;
constexpr uint16_t tag_pixel_y = 0xA003;
// TIFF field type codes: ASCII text, SHORT (2 bytes) and LONG (4 bytes); the writers below pick
// one of these for each entry.
constexpr uint16_t type_ascii = 2, type_short = 3, type_long = 4;

// TIFF writer in one byte order; offsets are relative to the TIFF header.
class tiff_block {
public:
    // The byte order is fixed at construction, and every multi-byte write below follows it, so one
    // block never mixes orders.
    explicit tiff_block(byte_order order) : big_(order == byte_order::big) {}

    void u16(uint16_t v) {
        if (big_) {
            data_.push_back(static_cast<uint8_t>(v >> 8));
            data_.push_back(static_cast<uint8_t>(v));
        } else {
            data_.push_back(static_cast<uint8_t>(v));
            data_.push_back(static_cast<uint8_t>(v >> 8));
        }
    }
    // A u32 is written as two u16 halves, high half first in big order: 0x12345678 becomes 12 34
    // 56 78 in big order and 78 56 34 12 in little order.
    void u32(uint32_t v) {
        if (big_) {
            u16(static_cast<uint16_t>(v >> 16));
            u16(static_cast<uint16_t>(v));
        } else {
            u16(static_cast<uint16_t>(v));
            u16(static_cast<uint16_t>(v >> 16));
        }
    }
    void raw(const bytes &b) { data_.insert(data_.end(), b.begin(), b.end()); }
    size_t size() const { return data_.size(); }
    // The reference is mutable so exif_payload can patch a value field that has already been
    // written.
    bytes &data() { return data_; }

private:
    bool big_;
    bytes data_;
};

struct ifd_entry {
    uint16_t tag, type;
    uint32_t count;
    bytes inline_value;      // exactly 4 bytes, already in file order
    bytes external;          // written to the data area when not inline
};

// A SHORT in a 4-byte value field takes the first two bytes and the rest is zero; for example, 640
// in big order gives 02 80 00 00.
bytes value_field_u16(byte_order order, uint16_t v) {
    tiff_block t(order);
    t.u16(v);
    t.u16(0);
    return t.data();
}

bytes value_field_u32(byte_order order, uint32_t v) {
    tiff_block t(order);
    t.u32(v);
    return t.data();
}

ifd_entry ascii_entry(uint16_t tag, const std::string &text, const exif_options &o) {
    bytes value(text.begin(), text.end());
    if (o.nul_terminate) value.push_back(0);
    // The count is the byte length including the NUL when nul_terminate is set. "LM640" plus NUL
    // is 6 bytes and goes external; "abc" plus NUL is 4 bytes and stays inline. An empty string
    // with no NUL has count 0 and an all-zero field.
    ifd_entry e{tag, type_ascii, static_cast<uint32_t>(value.size()), bytes(4, 0), {}};
    if (value.size() <= 4)
        std::copy(value.begin(), value.end(), e.inline_value.begin());
    else
        e.external = value;
    return e;
}

ifd_entry dimension_entry(uint16_t tag, uint32_t v, const exif_options &o) {
    if (o.dimensions == dimension_type::short_type)
        return {tag, type_short, 1, value_field_u16(o.order, static_cast<uint16_t>(v)), {}};
    return {tag, type_long, 1, value_field_u32(o.order, v), {}};
}

// Writes one IFD at the block's end with its external values right after
// it; returns the IFD's offset.
uint32_t write_ifd(tiff_block &t, std::vector<ifd_entry> &entries, byte_order order) {
    const auto start = static_cast<uint32_t>(t.size());
    // External data starts right after the IFD: a 2-byte count, 12 bytes per entry and a 4-byte
    // next-IFD offset. IFD0 at offset 8 with 3 entries gives 8 + 2 + 36 + 4 = 50.
    uint32_t data_at = start + 2 + 12 * static_cast<uint32_t>(entries.size()) + 4;
    t.u16(static_cast<uint16_t>(entries.size()));
    for (auto &e : entries) {
        t.u16(e.tag);
        t.u16(e.type);
        t.u32(e.count);
        if (e.external.empty()) {
            t.raw(e.inline_value);
        } else {
            t.raw(value_field_u32(order, data_at));
            // Each external value is advanced by its size rounded up to even. This must match the
            // pad byte written in the second loop, or later offsets would point one byte off.
            data_at += static_cast<uint32_t>(e.external.size() + (e.external.size() & 1));
        }
    }
    t.u32(0);   // no next IFD
    // This second pass writes the values in the same order the offsets were handed out, so each
    // entry's stored offset lands on its value.
    for (auto &e : entries) {
        if (e.external.empty()) continue;
        t.raw(e.external);
        if (e.external.size() & 1) t.raw({0});
    }
    return start;
}

void put_segment(bytes &out, uint8_t marker, const uint8_t *payload, size_t n) {
    // The length field counts its own two bytes and holds only 16 bits, so n must stay at or below
    // max_segment_payload; app_split keeps its chunks within that.
    const size_t length = n + 2;
    out.push_back(0xFF);
    out.push_back(marker);
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.push_back(static_cast<uint8_t>(length));
    out.insert(out.end(), payload, payload + n);
}

bytes encode_jpeg(uint32_t width, uint32_t height, int components, const bytes &pixels) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    // libjpeg's default error handler exits the process. This one throws the formatted message
    // instead, and the catch below destroys the compressor, frees the buffer and rethrows.
    jerr.error_exit = [](j_common_ptr info) {
        char text[JMSG_LENGTH_MAX];
        (*info->err->format_message)(info, text);
        throw std::runtime_error(text);
    };
    unsigned char *mem = nullptr;
    unsigned long mem_size = 0;
    bytes out;
    try {
        jpeg_create_compress(&cinfo);
        // libjpeg allocates mem with malloc and sets mem_size when compression finishes, which is
        // why it is released with std::free on both paths.
        jpeg_mem_dest(&cinfo, &mem, &mem_size);
        cinfo.image_width = width;
        cinfo.image_height = height;
        cinfo.input_components = components;
        // The preview setters and build only ever pass 1 or 3 components.
        cinfo.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, 90, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(components);
        while (cinfo.next_scanline < cinfo.image_height) {
            // Row r starts at r * stride bytes into pixels. The const_cast only satisfies the
            // JSAMPROW parameter type.
            JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + cinfo.next_scanline * stride);
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
        // The output is copied out before mem is freed below.
        out.assign(mem, mem + mem_size);
    } catch (...) {
        jpeg_destroy_compress(&cinfo);
        std::free(mem);
        throw;
    }
    jpeg_destroy_compress(&cinfo);
    std::free(mem);
    return out;
}

// The encoder's output without its SOI and leading APP0 segments: what
// follows the vendor segments in the file.
bytes strip_soi_and_app0(const bytes &jpeg) {
    // Scanning starts at 2 to skip SOI. Each leading APP0 is skipped as 2 marker bytes plus its
    // length, so an APP0 with length 16 moves at from 2 to 20. The loop stops at the first marker
    // that is not APP0.
    size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] == 0xE0)
        at += 2 + ((static_cast<size_t>(jpeg[at + 2]) << 8) | jpeg[at + 3]);
    return bytes(jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.end());
}

}  // namespace

bytes exif_payload(const std::string &make, const std::string &model, uint32_t width, uint32_t height,
                   const exif_options &o) {
    tiff_block t(o.order);
    // This is the 8-byte TIFF header: the byte-order mark, 42, then offset 8, so IFD0 follows the
    // header directly.
    t.raw(o.order == byte_order::big ? bytes{'M', 'M'} : bytes{'I', 'I'});
    t.u16(42);
    t.u32(8);
    std::vector<ifd_entry> ifd0 = {ascii_entry(tag_make, make, o), ascii_entry(tag_model, model, o)};
    // The Exif IFD pointer starts as zero because its offset is only known after IFD0 and its
    // external strings are written.
    if (o.with_exif_ifd) ifd0.push_back({tag_exif_ifd, type_long, 1, bytes(4, 0), {}});
    write_ifd(t, ifd0, o.order);
    if (o.with_exif_ifd) {
        // The Exif IFD goes at the block's current end, after IFD0's external values.
        const auto exif_at = static_cast<uint32_t>(t.size());
        // Patch IFD0's pointer: the third entry's value field.
        const bytes pointer = value_field_u32(o.order, exif_at);
        // 8 (header) + 2 (entry count) + 24 (the Make and Model entries) + 8 (tag, type and count
        // of the third entry) = 42, which is the third entry's value field. This relies on the
        // pointer being the third entry.
        std::copy(pointer.begin(), pointer.end(), t.data().begin() + 8 + 2 + 2 * 12 + 8);
        std::vector<ifd_entry> exif_ifd = {dimension_entry(tag_pixel_x, width, o),
                                           dimension_entry(tag_pixel_y, height, o)};
        write_ifd(t, exif_ifd, o.order);
    }
    static constexpr uint8_t exif_header[6] = {'E', 'x', 'i', 'f', 0, 0};
    // The 6-byte header comes before the TIFF data, but all offsets stay relative to the TIFF
    // header, so nothing needs shifting.
    bytes payload(sizeof exif_header + t.size());
    std::memcpy(payload.data(), exif_header, sizeof exif_header);
    std::memcpy(payload.data() + sizeof exif_header, t.data().data(), t.size());
    return payload;
}

rjpeg_writer &rjpeg_writer::exif(const std::string &make, const std::string &model, uint32_t width,
                                 uint32_t height, const exif_options &options) {
    exif_payload_ = exif_payload(make, model, width, height, options);
    has_exif_ = true;
    // These dimensions size the fallback picture in build when no preview is given.
    exif_width_ = width;
    exif_height_ = height;
    return *this;
}

rjpeg_writer &rjpeg_writer::app1_before_exif(const bytes &payload) {
    pre_exif_.push_back(payload);
    return *this;
}

rjpeg_writer &rjpeg_writer::jfif_first() {
    jfif_first_ = true;
    return *this;
}

rjpeg_writer &rjpeg_writer::app(int n, const bytes &payload) {
    return app_split(n, payload, max_segment_payload);
}

rjpeg_writer &rjpeg_writer::app_split(int n, const bytes &payload, size_t chunk) {
    if (n < 0 || n > 15) throw std::invalid_argument("APPn marker out of range");
    if (chunk == 0 || chunk > max_segment_payload) throw std::invalid_argument("bad chunk size");
    const auto marker = static_cast<uint8_t>(0xE0 + n);
    // An empty payload still yields one segment, whose length field will be 2.
    if (payload.empty()) {
        segments_.push_back({marker, {}});
        return *this;
    }
    // For example, a 70000-byte payload with chunk 65533 gives segments of 65533 and 4467 bytes,
    // both with the same marker.
    for (size_t at = 0; at < payload.size(); at += chunk) {
        const size_t n_bytes = std::min(chunk, payload.size() - at);
        segments_.push_back({marker, bytes(payload.begin() + static_cast<std::ptrdiff_t>(at),
                                           payload.begin() + static_cast<std::ptrdiff_t>(at + n_bytes))});
    }
    return *this;
}

rjpeg_writer &rjpeg_writer::raw_segment(uint8_t marker, uint16_t length_field, const bytes &payload) {
    // The caller's length field is kept even when it disagrees with the payload size.
    segments_.push_back({marker, payload, true, length_field});
    return *this;
}

rjpeg_writer &rjpeg_writer::preview_gray(uint32_t width, uint32_t height, const bytes &pixels) {
    // The size is multiplied in size_t, and a mismatch throws before any state changes.
    if (pixels.size() != static_cast<size_t>(width) * height) throw std::invalid_argument("gray preview size");
    preview_width_ = width;
    preview_height_ = height;
    preview_components_ = 1;
    preview_ = pixels;
    return *this;
}

rjpeg_writer &rjpeg_writer::preview_rgb(uint32_t width, uint32_t height, const bytes &pixels) {
    if (pixels.size() != static_cast<size_t>(width) * height * 3) throw std::invalid_argument("rgb preview size");
    preview_width_ = width;
    preview_height_ = height;
    preview_components_ = 3;
    preview_ = pixels;
    return *this;
}

bytes rjpeg_writer::build() const {
    // The file starts with SOI; the order that follows is the one build's declaration lists.
    bytes out = {0xFF, 0xD8};
    if (jfif_first_) {
        const bytes jfif = {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
        put_segment(out, 0xE0, jfif.data(), jfif.size());
    }
    for (const auto &p : pre_exif_) put_segment(out, 0xE1, p.data(), p.size());
    if (has_exif_) put_segment(out, 0xE1, exif_payload_.data(), exif_payload_.size());
    for (const auto &s : segments_) {
        // Verbatim segments are written as given, with no length recomputed.
        if (s.verbatim) {
            out.push_back(0xFF);
            out.push_back(s.marker);
            out.push_back(static_cast<uint8_t>(s.length_field >> 8));
            out.push_back(static_cast<uint8_t>(s.length_field));
            out.insert(out.end(), s.payload.begin(), s.payload.end());
        } else {
            put_segment(out, s.marker, s.payload.data(), s.payload.size());
        }
    }
    bytes picture;
    if (preview_components_ != 0) {
        picture = encode_jpeg(preview_width_, preview_height_, preview_components_, preview_);
    } else {
        // With no EXIF size either, an 8x8 picture is used, filled with mid-gray 128.
        const uint32_t w = exif_width_ ? exif_width_ : 8, h = exif_height_ ? exif_height_ : 8;
        picture = encode_jpeg(w, h, 1, bytes(static_cast<size_t>(w) * h, 128));
    }
    // The encoder's own SOI and APP0 are dropped because out already has SOI and its segments; the
    // rest of the encoder output is appended unchanged.
    const bytes body = strip_soi_and_app0(picture);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

void put_u16le(bytes &b, size_t offset, uint16_t v) {
    // The buffer grows zero-filled when the field runs past its end, so payloads can be built by
    // writing at any offset.
    if (b.size() < offset + 2) b.resize(offset + 2);
    b[offset] = static_cast<uint8_t>(v);
    b[offset + 1] = static_cast<uint8_t>(v >> 8);
}

void put_u32le(bytes &b, size_t offset, uint32_t v) {
    if (b.size() < offset + 4) b.resize(offset + 4);
    for (int i = 0; i < 4; ++i) b[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

void put_f32le(bytes &b, size_t offset, float v) {
    uint32_t bits;
    // memcpy copies the float's bit pattern into an integer without breaking aliasing rules.
    std::memcpy(&bits, &v, 4);
    put_u32le(b, offset, bits);
}

bool write_file(const std::string &path, const bytes &data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
    // The stream state after the write reports failure, so false comes from either a failed open
    // or a failed write.
    return static_cast<bool>(out);
}

}  // namespace radx::samples
