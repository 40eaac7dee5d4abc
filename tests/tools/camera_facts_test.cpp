// Make, model, dimensions and vendor tag from hand-built JPEG headers, and
// hostile headers that must neither crash nor read outside the buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera_facts.h"

namespace radx::cli {
namespace {

using bytes = std::vector<uint8_t>;

// Appends 16- and 32-bit values in the byte order chosen by big: most significant byte first for
// "MM" files, last for "II" files.
struct tiff_builder {
    bool big = false;
    bytes b;
    void u16(uint16_t v) {
        if (big) b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)});
        else b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
    }
    void u32(uint32_t v) {
        if (big) b.insert(b.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
        else b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    }
};

// APP1 payload: IFD0 with Make (at an offset), Model (inline when it fits
// in four bytes) and the Exif IFD pointer; the Exif IFD with the two
// dimensions as SHORT or LONG.
bytes exif(const std::string &make, const std::string &model, uint32_t w, uint32_t h, bool big, bool shorts) {
    tiff_builder t{big, {}};
    t.b = big ? bytes{'M', 'M'} : bytes{'I', 'I'};
    t.u16(42);
    t.u32(8);
    // IFD0 is a 2-byte entry count, three 12-byte entries and a 4-byte next-IFD offset: 42 bytes.
    // Because the header is 8 bytes, the Exif IFD starts at 50.
    const uint32_t ifd0_size = 2 + 3 * 12 + 4;
    const uint32_t exif_ifd = 8 + ifd0_size;
    // Two entries in the Exif IFD: 2 + 24 + 4 = 30 bytes. The make string therefore starts at 50 +
    // 30 = 80, and the model starts after the make's terminating zero.
    const uint32_t exif_size = 2 + 2 * 12 + 4;
    const uint32_t make_at = exif_ifd + exif_size;
    const uint32_t model_at = make_at + static_cast<uint32_t>(make.size()) + 1;
    t.u16(3);
    t.u16(0x010F), t.u16(2), t.u32(static_cast<uint32_t>(make.size()) + 1), t.u32(make_at);
    const uint32_t model_count = static_cast<uint32_t>(model.size()) + 1;
    t.u16(0x0110), t.u16(2), t.u32(model_count);
    // An ASCII value of at most four bytes, counting its zero, sits in the entry's own value
    // field, padded with zeros. "QV40R" needs 6 bytes, so it is stored at model_at instead.
    if (model_count <= 4) {
        bytes v(model.begin(), model.end());
        v.resize(4, 0);
        t.b.insert(t.b.end(), v.begin(), v.end());
    } else {
        t.u32(model_at);
    }
    // Exif IFD pointer entry: type LONG, count 1, value the offset 50 computed above.
    t.u16(0x8769), t.u16(4), t.u32(1), t.u32(exif_ifd);
    // A zero next-IFD offset ends the chain after IFD0.
    t.u32(0);
    t.u16(2);
    for (auto [tag, v] : {std::pair<uint16_t, uint32_t>{0xA002, w}, {0xA003, h}}) {
        t.u16(tag), t.u16(shorts ? 3 : 4), t.u32(1);
        // A SHORT value fills the first two bytes of the 4-byte field in either byte order,
        // followed by two zero bytes.
        if (shorts) t.u16(static_cast<uint16_t>(v)), t.u16(0);
        else t.u32(v);
    }
    t.u32(0);
    // The strings are written in the same order, and at the same offsets, that make_at and
    // model_at assumed.
    t.b.insert(t.b.end(), make.begin(), make.end());
    t.b.push_back(0);
    t.b.insert(t.b.end(), model.begin(), model.end());
    t.b.push_back(0);
    // TIFF offsets count from the "II"/"MM" bytes, so this 6-byte Exif header goes in front
    // without shifting any offset.
    bytes payload{'E', 'x', 'i', 'f', 0, 0};
    payload.insert(payload.end(), t.b.begin(), t.b.end());
    return payload;
}

// Four fixed bytes, then the tag cut or zero-padded to eight bytes, then zeros up to size. The
// default of 40 bytes gives a segment the reader accepts.
bytes vendor_segment(const std::string &tag8, size_t size = 40) {
    bytes p{0xFF, 0xD2, 0xD1, 0xFF};
    bytes tag(tag8.begin(), tag8.end());
    tag.resize(8, 0);
    p.insert(p.end(), tag.begin(), tag.end());
    p.resize(size, 0);
    return p;
}

// The JPEG length field is big-endian and counts its own two bytes plus the payload.
void segment(bytes &file, uint8_t marker, const bytes &payload) {
    const size_t len = payload.size() + 2;
    file.insert(file.end(), {0xFF, marker, uint8_t(len >> 8), uint8_t(len)});
    file.insert(file.end(), payload.begin(), payload.end());
}

// SOI, the given segments, then an SOS with a bare length of 2 and EOI, so that parsing stops
// before any image data.
bytes jpeg(const std::vector<std::pair<uint8_t, bytes>> &segments) {
    bytes f{0xFF, 0xD8};
    for (const auto &[m, p] : segments) segment(f, m, p);
    f.insert(f.end(), {0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xD9});
    return f;
}

// Both byte orders, with both SHORT and LONG dimensions: four headers that must all give the same
// facts.
TEST(CameraFacts, ReadsEveryFactInBothByteOrders) {
    for (bool big : {false, true})
        for (bool shorts : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "big " << big << " shorts " << shorts);
            const auto f = read_camera_facts(
                jpeg({{0xE1, exif("Maker Co", "QV40R", 640, 512, big, shorts)}, {0xE4, vendor_segment("lumo")}}));
            EXPECT_EQ(f.make, "Maker Co");
            EXPECT_EQ(f.model, "QV40R");
            EXPECT_EQ(f.exif_width, 640u);
            EXPECT_EQ(f.exif_height, 512u);
            EXPECT_EQ(f.segment_tag, "lumo");
        }
}

// Builds the facts by hand, so each case reaches vendor_tag without any parsing.
TEST(VendorTag, OverridesThenSegmentTag) {
    const struct {
        const char *model;
        uint32_t w, h;
        const char *segment, *want;
    } cases[] = {
        {"QV40R", 640, 512, "lumo", "radx"},
        {"VQ L", 0, 0, "none", "radx"},
        {"ORLEN2-FIELD-PLUS", 640, 512, "radx", "vexa"},
        {"ORLEN2-FIELD-PLUS", 640, 480, "vexa", "none"},
        {"qv40r", 640, 512, "lumo", "lumo"},   // case matters
        {"Other", 320, 256, "vexa", "vexa"},
        {"Other", 320, 256, "none", "none"},
    };
    for (const auto &c : cases) {
        camera_facts f;
        f.model = c.model;
        f.exif_width = c.w;
        f.exif_height = c.h;
        f.segment_tag = c.segment;
        EXPECT_EQ(vendor_tag(f), c.want) << c.model;
    }
}

// An APP1 that is not Exif comes first and must be passed over to find the real Exif segment.
TEST(CameraFacts, XmpFirstAndShortVendorSegment) {
    const bytes xmp = {'h', 't', 't', 'p', ':', '/', '/', 'n', 's'};
    const auto f = read_camera_facts(
        jpeg({{0xE1, xmp}, {0xE1, exif("M", "VQ L", 1, 1, false, true)}, {0xE4, vendor_segment("vexa", 32)}}));
    EXPECT_EQ(f.model, "VQ L");
    EXPECT_EQ(f.segment_tag, "none");   // a 32-byte vendor payload is not one
}

TEST(CameraFacts, HostileInputNeverReadsOutside) {
    const bytes good = jpeg({{0xE1, exif("Maker", "Model X", 64, 48, false, false)}, {0xE4, vendor_segment("radx")}});
    // Every truncation: reads stop at the end, whatever was read stays.
    for (size_t n = 0; n <= good.size(); ++n) {
        // Every prefix, from zero bytes up to the whole file.
        const bytes cut(good.begin(), good.begin() + static_cast<long>(n));
        (void)read_camera_facts(cut);
    }
    // Corrupt offsets and counts inside the EXIF block: any byte set to 0xFF.
    for (size_t i = 4; i < good.size(); ++i) {
        bytes bad = good;
        bad[i] = 0xFF;
        (void)read_camera_facts(bad);
    }
    // An empty buffer leaves the model empty, and a file that is not a JPEG leaves the segment tag
    // at "none".
    EXPECT_EQ(read_camera_facts({}).model, "");
    EXPECT_EQ(read_camera_facts({0x89, 'P', 'N', 'G'}).segment_tag, "none");
}

}  // namespace
}  // namespace radx::cli
