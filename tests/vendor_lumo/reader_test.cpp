// The container reader: EXIF in both byte orders, the maker check, the
// segment walk and joining, and the refusal of broken or hostile files.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "lumo_fixture.h"
#include "lumo_log.h"
#include "rjpeg_reader.h"

using namespace lumo_test;

namespace {

struct parse_outcome {
    int32_t status;
    std::string log;
    lumo::rjpeg_blocks blocks;
};

// Raises the log level to 5 before capturing stdout so the reader's messages land in o.log for
// ParseCases to search, then sets the level back to 0 once the capture has ended.
parse_outcome parse(const bytes &file) {
    lumo::log::set_level(5);
    parse_outcome o;
    testing::internal::CaptureStdout();
    o.status = lumo::read_exif_data(file.data(), file.size(), o.blocks);
    o.log = testing::internal::GetCapturedStdout();
    lumo::log::set_level(0);
    return o;
}

// A case starts from the default file_parts. change edits the parts before build_file and must be
// set in every row because the loop calls it unconditionally. corrupt edits the finished bytes and
// may be nullptr. message is a substring looked for anywhere in the captured log.
struct parse_case {
    const char *name;
    std::function<void(file_parts &)> change;
    std::function<void(bytes &)> corrupt;  // applied to the built file
    int32_t status;
    const char *message;                   // expected in the log
};

}  // namespace

TEST(LumoReader, ParseCases) {
    // Edge pairs sit side by side: a 269-byte paramline is refused while 270 passes, and an APP3
    // total two bytes short or long of 655360 is refused. The fixed byte offsets in the corrupt
    // lambdas only hit their targets in the default layout built from an unchanged file_parts.
    const parse_case cases[] = {
        {"little-endian EXIF", [](file_parts &) {}, nullptr, 0, "small end mode"},
        {"big-endian EXIF", [](file_parts &s) { s.exif.big_endian = true; }, nullptr, 0, "small end mode"},
        {"paramline length logged", [](file_parts &) {}, nullptr, 0, "paramline data length:300"},
        {"APP0 before EXIF", [](file_parts &s) { s.app0_first = true; }, nullptr, -4, "no exif block"},
        {"not a JPEG", [](file_parts &) {}, [](bytes &f) { f[1] = 0x50; }, -10, "is not a JPG picture"},
        {"unknown TIFF header", [](file_parts &s) { s.exif.tiff_magic = "MX"; }, nullptr, -7, "no exif block"},
        {"TIFF magic in the wrong order", [](file_parts &s) { s.exif.tiff_magic = std::string("II\0\x2A", 4); },
         nullptr, -7, "no exif block"},
        {"wrong maker", [](file_parts &s) { s.exif.make = "Velta"; }, nullptr, -5, "is not a Velto jpeg picture"},
        {"maker with a suffix", [](file_parts &s) { s.exif.make = "Velto Ltd"; }, nullptr, -5,
         "is not a Velto jpeg picture"},
        {"short maker stored inline", [](file_parts &s) { s.exif.make = "Vel"; }, nullptr, -5,
         "is not a Velto jpeg picture"},
        {"big-endian wrong maker", [](file_parts &s) { s.exif.big_endian = true; s.exif.make = "velto"; }, nullptr, -5,
         "is not a Velto jpeg picture"},
        {"no maker entry", [](file_parts &s) { s.exif.with_make = false; }, nullptr, -5, "is not a Velto jpeg picture"},
        {"APP3 two bytes short", [](file_parts &s) { s.raw_bytes = 655358; }, nullptr, -7, "raw data length is error"},
        {"APP3 two bytes long", [](file_parts &s) { s.raw_bytes = 655362; }, nullptr, -7, "raw data length is error"},
        {"paramline signature swapped", [](file_parts &s) { s.paramline[0] = 0x55; s.paramline[1] = 0xAA; }, nullptr,
         -7, "paramline data error"},
        {"APP4 of lead-in only", [](file_parts &s) { s.paramline.clear(); }, nullptr, -7, "paramline data error"},
        {"paramline of 269 bytes", [](file_parts &s) { s.paramline.resize(269); }, nullptr, -7,
         "paramline data too short"},
        {"paramline of 270 bytes", [](file_parts &s) { s.paramline.resize(270); }, nullptr, 0,
         "paramline data length:270"},
        {"no APP3", [](file_parts &s) { s.with_app3 = false; }, nullptr, -7, "no raw data or paramline found"},
        {"no APP4", [](file_parts &s) { s.with_app4 = false; }, nullptr, -7, "no raw data or paramline found"},
        {"raw frame in one-byte-odd chunks", [](file_parts &s) { s.raw_chunk = 65531; }, nullptr, 0, "small end mode"},
        {"APP1 length past the file", [](file_parts &) {},
         [](bytes &f) { f.resize(40); }, -7, "no exif block"},
        {"IFD0 count past the block, Make not among the real entries", [](file_parts &) {},
         [](bytes &f) { f[20] = 0xFF; f[21] = 0x7F; f[22] = 0x10; }, -7, "exif block is cut short"},
        {"Make offset past the block", [](file_parts &) {},
         [](bytes &f) { f[20 + 2 + 8] = 0xF0; f[20 + 2 + 9] = 0xFF; }, -7, "exif block is cut short"},
        {"Make count huge", [](file_parts &) {},
         [](bytes &f) { f[20 + 2 + 4] = 0xFF; f[20 + 2 + 5] = 0xFF; f[20 + 2 + 6] = 0xFF; f[20 + 2 + 7] = 0xFF; },
         -7, "exif block is cut short"},
    };
    // SCOPED_TRACE tags any failure with the case name. A failing log search also prints the whole
    // log.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        file_parts parts;
        c.change(parts);
        bytes file = build_file(parts);
        if (c.corrupt) c.corrupt(file);
        const parse_outcome o = parse(file);
        EXPECT_EQ(o.status, c.status);
        EXPECT_NE(o.log.find(c.message), std::string::npos) << o.log;
    }
}

// Each raw sample gets a value derived from its index, so segments joined out of order or dropped
// compare unequal to parts.raw.
TEST(LumoReader, JoinsElevenSegmentsInOrder) {
    file_parts parts;
    for (size_t i = 0; i < parts.raw.size(); ++i) parts.raw[i] = static_cast<int16_t>(i * 7 - 20000);
    const bytes file = build_file(parts);
    size_t app3 = 0;
    // Counting FF E3 pairs also counts any that occur by chance inside payloads, so the count only
    // bounds the number of APP3 segments from below; hence ASSERT_GE rather than an exact eleven.
    for (size_t i = 0; i + 1 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xE3) ++app3;
    ASSERT_GE(app3, 11u);
    const parse_outcome o = parse(file);
    ASSERT_EQ(o.status, 0) << o.log;
    // All three block kinds are checked: raw against the frame, paramline against the bytes after
    // the lead-in, and extra against the APP5 payload.
    EXPECT_EQ(o.blocks.raw, parts.raw);
    EXPECT_EQ(o.blocks.paramline, parts.paramline);
    EXPECT_EQ(o.blocks.extra, parts.app5);
}

// Only the first byte pair after the lead-in is the signature: every other
// pair is refused.
TEST(LumoReader, ParamlineSignaturePairs) {
    // Only the first pair is accepted. The rest cover the reversed pair and pairs where one byte
    // is right and the other wrong.
    const uint8_t pairs[][2] = {{0xAA, 0x55}, {0x55, 0xAA}, {0xAA, 0x00}, {0x00, 0x55}, {0xFF, 0xFF}};
    for (const auto &pr : pairs) {
        SCOPED_TRACE(testing::Message() << int(pr[0]) << "," << int(pr[1]));
        file_parts parts;
        parts.paramline[0] = pr[0];
        parts.paramline[1] = pr[1];
        const bool good = pr[0] == 0xAA && pr[1] == 0x55;
        EXPECT_EQ(parse(build_file(parts)).status, good ? 0 : -7);
    }
}

// The walk stops at the first marker below APP0: blocks after it are not seen.
TEST(LumoReader, WalkEndsAtFirstNonApplicationMarker) {
    file_parts parts;
    parts.with_app4 = false;
    bytes file = build_file(parts);
    file.resize(file.size() - 2);  // drop the end of image
    bytes app4 = vendor_lead_in();
    app4.insert(app4.end(), parts.paramline.begin(), parts.paramline.end());
    // The appended APP4 follows the end of the blocks build_file wrote, past the point where the
    // existing comment says the walk stops. The reader therefore finds no paramline and returns
    // -7.
    append_segment(file, 0xE4, app4);
    EXPECT_EQ(parse(file).status, -7);
}

// Cutting a valid file anywhere gives a negative status and never reads
// past the cut (the sanitizer build checks the latter).
TEST(LumoReader, EveryTruncationIsRefused) {
    const bytes file = build_file(file_parts{});
    std::vector<size_t> cuts;
    // Every cut inside the first 120 bytes, covering SOI and the start of the EXIF block.
    for (size_t n = 0; n < 120; ++n) cuts.push_back(n);
    for (size_t i = 2; i + 1 < file.size(); ++i) {
        // Around each application marker the cuts land on the marker itself, on its length bytes,
        // one and two bytes into the payload, and on the byte before. Starting at i = 2 keeps i -
        // 1 from wrapping.
        if (file[i] == 0xFF && file[i + 1] >= 0xE0) {
            for (size_t d : {0, 1, 2, 3, 4, 5}) cuts.push_back(i + d);
            cuts.push_back(i - 1);
        }
    }
    // Up to the APP5 block every cut loses the raw frame or the paramline;
    // past it a cut may leave a complete file.
    size_t app5 = 0;
    // If the file held no APP5, app5 would stay 0 and the check below would skip every cut.
    for (size_t i = 2; i + 1 < file.size() && app5 == 0; ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xE5) app5 = i;
    for (size_t cut : cuts) {
        if (cut >= app5) continue;
        SCOPED_TRACE(cut);
        // A fresh buffer of exactly the cut length, so any overread is caught.
        const bytes part(file.begin(), file.begin() + cut);
        lumo::rjpeg_blocks blocks;
        // An empty cut passes nullptr with size 0, so the null-pointer path is exercised as well.
        const int32_t s = lumo::read_exif_data(part.empty() ? nullptr : part.data(), part.size(), blocks);
        EXPECT_LT(s, 0);
    }
}
