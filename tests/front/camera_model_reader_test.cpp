// The camera-model reader on hand-built files: marker walk, both EXIF byte
// orders, the ASCII trimming rules, the vendor segment, and hostile bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "camera_model_reader.h"
#include "jpeg_bytes.h"
#include "vendor_tag.h"

using radx::front::byte_stream;
using radx::front::camera_info;
using radx::front::read_camera_model;
using namespace front_test;

namespace {

// The reader only ever sees this private copy, and the size is narrowed to int32_t to match
// read_camera_model's length parameter.
camera_info read(const bytes &file) {
    // An exact-size heap copy, so that a read past the end trips the sanitizer.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[file.size() ? file.size() : 1]);
    // The copy is skipped for an empty input, where file.data() need not point at anything.
    if (!file.empty()) std::memcpy(copy.get(), file.data(), file.size());
    return read_camera_model(copy.get(), static_cast<int32_t>(file.size()));
}

// Builds an APP1 segment with the EXIF block, then an APP4 vendor segment carrying the given tag;
// big selects big-endian (MM) TIFF byte order.
bytes camera_file(const std::string &make, const std::string &model, uint32_t w, uint32_t h,
                  bool big = false) {
    return jpeg_file({segment(0xE1, camera_exif(make, model, w, h, big)), segment(0xE4, vendor_payload("lumo"))});
}

// The layout's IFD0 holds the Make tag 0x010F plus the caller's entry, so every case can check
// that the make survives whatever the model entry does.
tiff_layout with_model(const entry &model, bool big = false) {
    tiff_layout t;
    t.big_endian = big;
    t.ifd0 = {ascii(0x010F, "Orlen"), model};
    return t;
}

}  // namespace

// A take succeeds only if at least one byte is left after it. Of four bytes, take(4) fails and
// take(3) returns the start. The single byte left then cannot be taken, and an empty stream
// refuses even take(0).
TEST(ByteStream, NeverConsumesTheLastByte) {
    const uint8_t data[4] = {1, 2, 3, 4};
    byte_stream s(data, sizeof data);
    const uint8_t *p = nullptr;
    EXPECT_FALSE(s.take(4, &p));   // would reach the end
    ASSERT_TRUE(s.take(3, &p));
    EXPECT_EQ(p, data);
    uint8_t last = 0;
    EXPECT_FALSE(s.take_u8(&last));
    byte_stream empty(data, 0);
    EXPECT_FALSE(empty.take(0, &p));
}

// The vendor tag comes back as eight bytes, the four-letter name padded with NULs, and the vendor
// magic is read from the same APP4 segment.
TEST(CameraModelReader, ReadsMakeModelSizeAndVendorTag) {
    const camera_info info = read(camera_file("Orlen", "QV40R", 640, 512));
    EXPECT_EQ(info.make, "Orlen");
    EXPECT_EQ(info.model, "QV40R");
    EXPECT_EQ(info.image_width, 640u);
    EXPECT_EQ(info.image_height, 512u);
    EXPECT_EQ(info.vendor_tag, std::string("lumo\0\0\0\0", 8));
    EXPECT_EQ(info.vendor_magic, 0xFFD1D2FFu);
}

// The 17-character model is too long to sit inline in its entry, so both byte orders must also
// agree on reading the string from an offset.
TEST(CameraModelReader, BigEndianTwinReadsTheSame) {
    const camera_info le = read(camera_file("Orlen", "ORLEN2-FIELD-PLUS", 640, 512, false));
    const camera_info be = read(camera_file("Orlen", "ORLEN2-FIELD-PLUS", 640, 512, true));
    EXPECT_EQ(be.make, le.make);
    EXPECT_EQ(be.model, le.model);
    EXPECT_EQ(be.image_width, 640u);
    EXPECT_EQ(be.image_height, 512u);
    EXPECT_EQ(be.vendor_tag, le.vendor_tag);
}

// An empty file, a lone 0xFF, a PNG signature and an end-of-image marker are all refused. Each
// must leave the defaults: an empty model, the tag "none" and magic 0.
TEST(CameraModelReader, NotAJpegReadsNothing) {
    for (const bytes &file : {bytes{}, bytes{0xFF}, bytes{0x89, 'P', 'N', 'G', 0, 0}, bytes{0xFF, 0xD9, 0, 0}}) {
        const camera_info info = read(file);
        EXPECT_EQ(info.model, "");
        EXPECT_EQ(info.vendor_tag, "none");
        EXPECT_EQ(info.vendor_magic, 0u);
    }
    // Even a well-formed file is refused when given a negative length.
    const bytes good = camera_file("Orlen", "QV40R", 640, 512);
    EXPECT_EQ(read_camera_model(good.data(), -1).model, "");
    // A null pointer with a positive length is refused as well.
    EXPECT_EQ(read_camera_model(nullptr, 100).model, "");
}

// The first APP1 carries an XMP namespace string instead of the Exif header. The reader must pass
// over it and take its fields from the second APP1.
TEST(CameraModelReader, XmpBeforeExifIsSkipped) {
    const std::string xmp = "http://ns.adobe.com/xap/1.0/";
    bytes payload(xmp.begin(), xmp.end());
    payload.push_back(0);
    const bytes file = jpeg_file({segment(0xE1, payload), segment(0xE1, camera_exif("Orlen", "VQ L", 160, 120))});
    const camera_info info = read(file);
    EXPECT_EQ(info.model, "VQ L");
    EXPECT_EQ(info.image_width, 160u);
}

// Type 2 is ASCII. Counts of four or fewer are stored inline, longer ones at an offset. Inline
// strings keep blanks and lose only one final NUL, so AB\0\0 gives AB\0. Offset strings are cut at
// the first NUL and lose trailing blanks. Other types, a zero count, and offsets that lie past the
// segment or wrap 32 bits all give an empty model.
TEST(CameraModelReader, AsciiTrimmingRules) {
    const struct {
        const char *name;
        entry model;
        std::string want;
    } cases[] = {
        {"four characters inline, no NUL", ascii(0x0110, "VQ L", false), "VQ L"},
        {"five with NUL at an offset", ascii(0x0110, "VQ L", true), "VQ L"},
        {"offset, trailing blanks removed", ascii(0x0110, "QV40R  ", true), "QV40R"},
        {"inline blank kept", ascii(0x0110, "QV4 ", false), "QV4 "},
        {"inline, only a final NUL dropped", entry{0x0110, 2, 4, {'A', 'B', 0, 0}}, std::string("AB\0", 3)},
        {"offset, cut at the first NUL", entry{0x0110, 2, 8, {'A', 'B', 0, 'C', 'D', 0, 0, 0}}, "AB"},
        {"offset, no NUL within count", entry{0x0110, 2, 6, {'Q', 'V', '4', '0', 'R', 'X'}}, "QV40RX"},
        {"not ASCII: ignored", entry{0x0110, 7, 4, {'V', 'Q', ' ', 'L'}}, ""},
        {"count 0: ignored", entry{0x0110, 2, 0, {}}, ""},
        {"offset beyond the segment: empty", entry{0x0110, 2, 9, {}, false, 0x7FFF}, ""},
        {"offset wraps 32 bits: empty", entry{0x0110, 2, 9, {}, false, 0xFFFFFFFA}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh file with the model entry alone in an otherwise valid IFD0.
        const camera_info info = read(jpeg_file({segment(0xE1, exif_payload(with_model(c.model)))}));
        EXPECT_EQ(info.model, c.want);
        // The make must be read in every case, so a bad model entry may not abort the rest of
        // IFD0.
        EXPECT_EQ(info.make, "Orlen");
    }
}

// Width and height are tags 0xA002 and 0xA003. Each is accepted as SHORT or LONG in either byte
// order.
TEST(CameraModelReader, DimensionsAsShortOrLongInEitherOrder) {
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "MM" : "II");
        tiff_layout t = with_model(ascii(0x0110, "QV40R"), big);
        t.exif_ifd = {short_entry(big, 0xA002, 640), short_entry(big, 0xA003, 512)};
        camera_info info = read(jpeg_file({segment(0xE1, exif_payload(t))}));
        EXPECT_EQ(info.image_width, 640u);
        EXPECT_EQ(info.image_height, 512u);

        // 70000 does not fit in 16 bits, so only the LONG path can give it. The RATIONAL height is
        // skipped and keeps its default of 0.
        t.exif_ifd = {long_entry(big, 0xA002, 70000), entry{0xA003, 5 /* RATIONAL */, 1, u32(big, 9)}};
        info = read(jpeg_file({segment(0xE1, exif_payload(t))}));
        EXPECT_EQ(info.image_width, 70000u);
        EXPECT_EQ(info.image_height, 0u);   // wrong type: left alone

        // IFD0 may carry them too.
        t.exif_ifd.clear();
        // With no Exif IFD entries left, the same tags in IFD0 are used instead.
        t.ifd0.push_back(short_entry(big, 0xA002, 320));
        t.ifd0.push_back(long_entry(big, 0xA003, 240));
        info = read(jpeg_file({segment(0xE1, exif_payload(t))}));
        EXPECT_EQ(info.image_width, 320u);
        EXPECT_EQ(info.image_height, 240u);
    }
}

// The Exif IFD pointer aims beyond the segment. Fields already read from IFD0 stay, the dimensions
// stay 0, and the walk still reaches the later APP4.
TEST(CameraModelReader, ExifPointerPastTheSegmentKeepsIfd0) {
    tiff_layout t = with_model(ascii(0x0110, "QV40R"));
    t.pointer_past_end = true;
    const camera_info info = read(jpeg_file({segment(0xE1, exif_payload(t)), segment(0xE4, vendor_payload("radx"))}));
    EXPECT_EQ(info.make, "Orlen");
    EXPECT_EQ(info.model, "QV40R");
    EXPECT_EQ(info.image_width, 0u);
    EXPECT_EQ(info.image_height, 0u);
    EXPECT_EQ(info.vendor_tag.substr(0, 4), "radx");   // the walk went on
}

// The vendor payload must be longer than 32 bytes: 32 is refused and 33 accepted.
TEST(CameraModelReader, VendorSegmentNeedsMoreThan32Bytes) {
    const bytes exif = segment(0xE1, camera_exif("Orlen", "X1", 640, 512));
    EXPECT_EQ(read(jpeg_file({exif, segment(0xE4, vendor_payload("lumo", 32))})).vendor_tag, "none");
    EXPECT_EQ(read(jpeg_file({exif, segment(0xE4, vendor_payload("lumo", 33))})).vendor_tag,
              std::string("lumo\0\0\0\0", 8));
    bytes wrong = vendor_payload("lumo", 64);
    // Changing the payload's fourth byte to 0xFE makes the vendor segment unrecognised.
    wrong[3] = 0xFE;
    EXPECT_EQ(read(jpeg_file({exif, segment(0xE4, wrong)})).vendor_tag, "none");
    // Before the EXIF block counts as well; the walk goes to the scan.
    EXPECT_EQ(read(jpeg_file({segment(0xE4, vendor_payload("abcdefgh")), exif})).vendor_tag, "abcdefgh");
}

TEST(CameraModelReader, MarkerWalkDetails) {
    const bytes exif = segment(0xE1, camera_exif("Orlen", "QV40R", 640, 512));
    // Fill bytes before a marker, a stand-alone marker between segments.
    bytes filled = {0xFF, 0xFF};
    // The segment without its first byte, after two 0xFF, leaves one extra fill byte before the
    // APP1 marker.
    filled.insert(filled.end(), exif.begin() + 1, exif.end());
    // 0xFF 0xD0 is a stand-alone restart marker with no length field. The walk must step over it.
    EXPECT_EQ(read(jpeg_file({bytes{0xFF, 0xD0}, filled})).model, "QV40R");
    // A later EXIF block overwrites what it holds.
    EXPECT_EQ(read(jpeg_file({exif, segment(0xE1, camera_exif("Orlen", "VQ L", 1, 2))})).model, "VQ L");
    // Nothing after the start of scan is read.
    bytes after_scan = jpeg_file({});
    // The EXIF segment is inserted before the final two bytes, which puts it after the start of
    // scan.
    after_scan.insert(after_scan.end() - 2, exif.begin(), exif.end());
    EXPECT_EQ(read(after_scan).model, "");
    // A segment length below 3 stops the walk.
    EXPECT_EQ(read(jpeg_file({bytes{0xFF, 0xE0, 0x00, 0x02}, exif})).model, "");
    // Bytes that are not a marker stop it too.
    EXPECT_EQ(read(jpeg_file({bytes{0x00, 0xE0}, exif})).model, "");
}

// Bytes 6–7 are the byte order, 8–9 the TIFF magic, 10–13 the IFD0 offset and 14–15 IFD0's entry
// count. Each corruption stops the whole walk, so the APP4 that follows is never read.
TEST(CameraModelReader, CorruptExifStopsTheWalk) {
    const bytes vendor = segment(0xE4, vendor_payload("radx"));
    bytes bad_order = camera_exif("Orlen", "QV40R", 640, 512);
    bad_order[6] = 'X';
    bad_order[7] = 'X';
    bytes bad_magic = camera_exif("Orlen", "QV40R", 640, 512);
    bad_magic[8] = 43;
    bytes huge_ifd0 = camera_exif("Orlen", "QV40R", 640, 512);
    huge_ifd0[10] = huge_ifd0[11] = huge_ifd0[12] = 0xFF;
    huge_ifd0[13] = 0xFF;
    bytes huge_count = camera_exif("Orlen", "QV40R", 640, 512);
    huge_count[14] = huge_count[15] = 0xFF;
    // The block stops part-way through the IFD0 offset, leaving no room for it.
    const bytes short_block = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0};
    for (const bytes &payload : {bad_order, bad_magic, huge_ifd0, huge_count, short_block}) {
        const camera_info info = read(jpeg_file({segment(0xE1, payload), vendor}));
        EXPECT_EQ(info.model, "");
        EXPECT_EQ(info.vendor_tag, "none");
    }
    // An Exif IFD whose entries overrun the segment: IFD0 fields stay.
    tiff_layout t = with_model(ascii(0x0110, "QV40R"));
    t.exif_ifd = {long_entry(false, 0xA002, 640)};
    bytes payload = exif_payload(t);
    // 6 Exif header + 8 TIFF header + 2 count + 3 IFD0 entries of 12 bytes (make, model, Exif
    // pointer) + 4 next-IFD offset = 56. That is the Exif IFD's little-endian entry count, which
    // 0x40 raises from 1 to 64 entries.
    const size_t exif_ifd_at = 6 + 8 + 2 + 12 * 3 + 4;
    payload[exif_ifd_at] = 0x40;
    const camera_info info = read(jpeg_file({segment(0xE1, payload), vendor}));
    EXPECT_EQ(info.model, "QV40R");
    EXPECT_EQ(info.image_width, 0u);
    // The overrun stops the walk here too, so the vendor segment after it is not read.
    EXPECT_EQ(info.vendor_tag, "none");
}

// The same rule as in byte_stream: a segment ending exactly at the last byte is refused. One more
// byte after it lets it be read.
TEST(CameraModelReader, SegmentEndingAtTheLastByteIsNotTaken) {
    const bytes exif = segment(0xE1, camera_exif("Orlen", "QV40R", 640, 512));
    bytes exact = {0xFF, 0xD8};
    exact.insert(exact.end(), exif.begin(), exif.end());
    EXPECT_EQ(read(exact).model, "");
    exact.push_back(0xFF);
    EXPECT_EQ(read(exact).model, "QV40R");
}

TEST(CameraModelReader, EveryTruncationIsSafe) {
    const bytes file = jpeg_file({segment(0xE1, bytes{'<', 'x', '/', '>'}),
                                  segment(0xE1, camera_exif("Orlen", "ORLEN2-FIELD-PLUS", 640, 512, true)),
                                  segment(0xE4, vendor_payload("vexa"))});
    // Every prefix of the file is read, from empty to complete. The model must either be missing
    // or complete, never cut short.
    for (size_t n = 0; n <= file.size(); ++n) {
        const camera_info info = read(bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n)));
        if (!info.model.empty()) {
            EXPECT_EQ(info.model, "ORLEN2-FIELD-PLUS");
        }
    }
    // And every single byte flipped.
    for (size_t i = 0; i < file.size(); ++i) {
        bytes broken = file;
        broken[i] ^= 0xFF;
        (void)read(broken);
    }
}

// A model override wins over the segment tag. QV40R and VQ L always give radx. ORLEN2-FIELD-PLUS
// gives vexa only at 640×512 and none at any other size, even with a lumo segment. Other models
// fall back to the segment tag up to its first NUL, so eight NULs give an empty string. Model
// matches are exact and case-sensitive.
TEST(VendorTagChoice, OverridesThenTheSegmentTag) {
    const struct {
        const char *model;
        uint32_t width, height;
        std::string segment_tag;
        const char *want;
    } cases[] = {
        {"QV40R", 0, 0, "none", "radx"},
        {"VQ L", 0, 0, std::string("lumo\0\0\0\0", 8), "radx"},
        {"ORLEN2-FIELD-PLUS", 640, 512, "none", "vexa"},
        {"ORLEN2-FIELD-PLUS", 640, 480, std::string("lumo\0\0\0\0", 8), "none"},
        {"ORLEN2-FIELD-PLUS", 512, 640, "none", "none"},
        {"qv40r", 0, 0, std::string("lumo\0\0\0\0", 8), "lumo"},   // case matters
        {"QV40R ", 0, 0, std::string("lumo\0\0\0\0", 8), "lumo"},  // whole string
        {"X1", 0, 0, "none", "none"},
        {"X1", 0, 0, "abcdefgh", "abcdefgh"},
        {"X1", 0, 0, std::string("lu\0mo\0\0\0", 8), "lu"},
        {"X1", 0, 0, std::string(8, '\0'), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
        // A camera_info is filled by hand, so this choice is tested apart from the reader.
        camera_info info;
        info.model = c.model;
        info.image_width = c.width;
        info.image_height = c.height;
        info.vendor_tag = c.segment_tag;
        EXPECT_EQ(radx::front::vendor_tag_for_image(info), c.want);
    }
}
