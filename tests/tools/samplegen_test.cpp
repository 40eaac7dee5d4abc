// The sample writer's files are ordinary JPEGs with the segments asked for.
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <csetjmp>
#include <cstring>

#include "rjpeg_writer.h"
#include "scene.h"

using namespace radx::samples;

namespace {

// One marker segment found by segments(): the byte that follows FF, and where its payload lies in
// the file.
struct segment_view {
    uint8_t marker;
    size_t offset;    // of the payload
    size_t length;    // payload bytes
};

// Walks the marker segments up to start of scan.
std::vector<segment_view> segments(const bytes &f) {
    // Walking starts at offset 2 to skip SOI. Each segment's big-endian length counts its own two
    // bytes but not the marker, so the payload is len - 2 bytes starting at at + 4, and the next
    // marker is at at + 2 + len. For example, FF E1 00 10 gives a 14-byte payload and moves at by
    // 18. The walk stops at SOS (FF DA), at a byte other than FF, or when fewer than 4 bytes
    // remain.
    std::vector<segment_view> out;
    size_t at = 2;
    while (at + 4 <= f.size() && f[at] == 0xFF && f[at + 1] != 0xDA) {
        const size_t len = (static_cast<size_t>(f[at + 2]) << 8) | f[at + 3];
        out.push_back({f[at + 1], at + 4, len - 2});
        at += 2 + len;
    }
    return out;
}

// ok stays false when libjpeg reported an error; otherwise it holds the decoded size and component
// count.
struct decoded {
    bool ok = false;
    uint32_t width = 0, height = 0;
    int components = 0;
};

// jpeg_error_mgr is the first member, so the err pointer that libjpeg passes back can be cast to
// the whole struct to reach the jump buffer.
struct error_jump {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

decoded decode(const bytes &f) {
    jpeg_decompress_struct cinfo{};
    error_jump err{};
    cinfo.err = jpeg_std_error(&err.mgr);
    // libjpeg's default error_exit ends the process; replacing it with a longjmp back to the
    // setjmp below turns any decode error into a returned result with ok false.
    err.mgr.error_exit = [](j_common_ptr info) { std::longjmp(reinterpret_cast<error_jump *>(info->err)->jump, 1); };
    decoded d;
    // setjmp returns nonzero only when reached through the longjmp in error_exit; the decompressor
    // is destroyed there before the default result is returned.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return d;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, f.data(), static_cast<unsigned long>(f.size()));
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    // Every scanline is read, so a broken entropy-coded stream fails here instead of passing on
    // the header alone.
    std::vector<uint8_t> row(cinfo.output_width * static_cast<size_t>(cinfo.output_components));
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&cinfo, &r, 1);
    }
    d = {true, cinfo.output_width, cinfo.output_height, cinfo.output_components};
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return d;
}

// rd16 and rd32 read unsigned integers in the EXIF block's TIFF byte order: big-endian for "MM",
// little-endian for "II".
uint16_t rd16(const uint8_t *p, bool big) { return big ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]); }
uint32_t rd32(const uint8_t *p, bool big) {
    return big ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
               : (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
}

}  // namespace

// The file carries an EXIF block, a 200000-byte APP3 payload that must be split over several
// segments, and a grayscale preview, and it must still decode as a plain 64x48 single-component
// JPEG; an RGB preview decodes with three components.
TEST(RjpegWriter, FileDecodesAsAnOrdinaryJpeg) {
    const auto scene = scene_celsius(64, 48);
    const bytes file = rjpeg_writer()
                           .exif("Velto", "VQ L", 64, 48)
                           .app(3, bytes(200000, 7))
                           .preview_gray(64, 48, gray_preview(scene))
                           .build();
    const decoded d = decode(file);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 64u);
    EXPECT_EQ(d.height, 48u);
    EXPECT_EQ(d.components, 1);

    const bytes rgb_file = rjpeg_writer().preview_rgb(4, 2, bytes(24, 200)).build();
    const decoded rgb = decode(rgb_file);
    ASSERT_TRUE(rgb.ok);
    EXPECT_EQ(rgb.components, 3);
}

TEST(RjpegWriter, LongPayloadIsSplitIntoFullSegments) {
    // The payload is two full segments plus 10 bytes; the i * 31 pattern makes any lost or
    // reordered byte show once the pieces are joined back.
    bytes payload(2 * max_segment_payload + 10);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 31);
    const bytes file = rjpeg_writer().exif("m", "n", 8, 8).app(3, payload).app(4, {}).build();
    const auto segs = segments(file);
    // Expected in order: the EXIF APP1, three APP3 pieces and the empty APP4, which is why segs[4]
    // is the APP4.
    ASSERT_GE(segs.size(), 5u);
    EXPECT_EQ(segs[0].marker, 0xE1);
    std::vector<segment_view> app3;
    for (const auto &s : segs)
        if (s.marker == 0xE3) app3.push_back(s);
    ASSERT_EQ(app3.size(), 3u);
    EXPECT_EQ(app3[0].length, max_segment_payload);
    EXPECT_EQ(app3[1].length, max_segment_payload);
    EXPECT_EQ(app3[2].length, 10u);
    bytes joined;
    for (const auto &s : app3) joined.insert(joined.end(), file.begin() + s.offset, file.begin() + s.offset + s.length);
    EXPECT_EQ(joined, payload);
    EXPECT_EQ(segs[4].marker, 0xE4);
    EXPECT_EQ(segs[4].length, 0u);   // an empty payload is one segment of length 2
    // The encoder's own SOI and APP0 are gone: no second FF D8, no APP0.
    for (const auto &s : segs) EXPECT_NE(s.marker, 0xE0);
}

TEST(RjpegWriter, ExifInBothByteOrdersHoldsTheSameFields) {
    // Both byte orders must lay out the same IFD0 of three entries (make, model and the EXIF
    // pointer) and an EXIF IFD of two entries for the pixel dimensions; t points at the TIFF
    // header just after the six-byte "Exif\0\0" prefix, and every offset is relative to it.
    for (const auto order : {byte_order::little, byte_order::big}) {
        SCOPED_TRACE(order == byte_order::big ? "MM" : "II");
        exif_options o;
        o.order = order;
        const bytes p = exif_payload("Velto", "VQ L", 640, 512, o);
        ASSERT_EQ(std::memcmp(p.data(), "Exif\0\0", 6), 0);
        const uint8_t *t = p.data() + 6;
        const bool big = order == byte_order::big;
        EXPECT_EQ(t[0], big ? 'M' : 'I');
        EXPECT_EQ(rd16(t + 2, big), 42);
        const uint32_t ifd0 = rd32(t + 4, big);
        // Each entry is 12 bytes: tag at +0, type at +2, count at +4, and value or offset at +8;
        // so make's count sits at make + 4 and the model entry starts 12 bytes later.
        ASSERT_EQ(rd16(t + ifd0, big), 3);
        const uint8_t *make = t + ifd0 + 2;
        EXPECT_EQ(rd16(make, big), 0x010F);
        EXPECT_EQ(rd32(make + 4, big), 6u);   // "Velto" and its NUL, at an offset
        EXPECT_EQ(std::memcmp(t + rd32(make + 8, big), "Velto", 6), 0);
        const uint8_t *model = make + 12;
        EXPECT_EQ(rd32(model + 4, big), 5u);
        EXPECT_EQ(std::memcmp(t + rd32(model + 8, big), "VQ L", 5), 0);
        const uint8_t *exif_ptr = model + 12;
        EXPECT_EQ(rd16(exif_ptr, big), 0x8769);
        // The EXIF pointer's value field holds the offset of the EXIF IFD, whose two entries are
        // 12 bytes apart, so 0xA003 is at e + 14.
        const uint32_t e = rd32(exif_ptr + 8, big);
        ASSERT_EQ(rd16(t + e, big), 2);
        EXPECT_EQ(rd16(t + e + 2, big), 0xA002);
        EXPECT_EQ(rd32(t + e + 2 + 8, big), 640u);
        EXPECT_EQ(rd16(t + e + 14, big), 0xA003);
        EXPECT_EQ(rd32(t + e + 14 + 8, big), 512u);
    }
}

// With nul_terminate off, "VQ L" takes four bytes, fits the four-byte value field and is stored
// inline rather than at an offset; with short dimensions the type reads 3 (SHORT) and the width
// sits in the first two bytes of the value field.
TEST(RjpegWriter, ShortStringsInlineAndShortDimensions) {
    exif_options o;
    o.nul_terminate = false;
    o.dimensions = dimension_type::short_type;
    const bytes p = exif_payload("Ab", "VQ L", 640, 512, o);
    const uint8_t *t = p.data() + 6;
    // The model entry is reached by fixed position: 8 bytes of TIFF header, 2 for the entry count
    // and 12 for the make entry, which places IFD0 right after the header at offset 8.
    const uint8_t *model = t + 8 + 2 + 12;
    EXPECT_EQ(rd32(model + 4, false), 4u);
    EXPECT_EQ(std::memcmp(model + 8, "VQ L", 4), 0);   // inline, no NUL
    const uint32_t e = rd32(model + 12 + 8, false);
    EXPECT_EQ(rd16(t + e + 2 + 2, false), 3);           // SHORT
    EXPECT_EQ(rd16(t + e + 2 + 8, false), 640);
}

// jfif_first puts an APP0 ahead of everything, and app1_before_exif places the given APP1 payload
// before the EXIF APP1; the file must still decode.
TEST(RjpegWriter, JfifFirstAndXmpBeforeExif) {
    const bytes xmp = {'h', 't', 't', 'p'};
    const bytes file = rjpeg_writer().jfif_first().app1_before_exif(xmp).exif("a", "b", 8, 8).build();
    const auto segs = segments(file);
    ASSERT_GE(segs.size(), 3u);
    EXPECT_EQ(segs[0].marker, 0xE0);
    EXPECT_EQ(segs[1].marker, 0xE1);
    EXPECT_EQ(segs[1].length, 4u);
    EXPECT_EQ(std::memcmp(file.data() + segs[2].offset, "Exif", 4), 0);
    EXPECT_TRUE(decode(file).ok);
}

// The coldest pixel must lie between -21 and -10 and the hottest between 130 and 150, and two
// calls with the same size must give identical vectors.
TEST(Scene, PlausibleTemperatures) {
    const auto s = scene_celsius(640, 512);
    const auto [lo, hi] = std::minmax_element(s.begin(), s.end());
    EXPECT_GT(*lo, -21.0f);
    EXPECT_LT(*lo, -10.0f);
    EXPECT_GT(*hi, 130.0f);
    EXPECT_LT(*hi, 150.0f);
    EXPECT_EQ(s, scene_celsius(640, 512));   // deterministic
}
