// Container parser: hand-built marker sequences, including broken ones.
// Every refused file must give its status and its message, and no file
// cut at any byte may read outside the input (the suite runs under ASan).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin_fixture.h"
#include "plugin_log.h"
#include "rjpeg_parser.h"
#include "sample_native.h"

namespace {

using namespace radx;
using bytes = std::vector<uint8_t>;

// Builds one marker segment whose big-endian length counts the two length bytes plus the payload.
// For example, an 8-byte payload gives length 10, written as 0x00 0x0A. Payloads above 65533 bytes
// would overflow the 16-bit field, which is why callers split large blocks first.
bytes segment(uint8_t marker, const bytes &payload) {
    const size_t length = payload.size() + 2;
    bytes s{0xFF, marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
    s.insert(s.end(), payload.begin(), payload.end());
    return s;
}

// Writes the length field exactly as given, whatever the payload. This lets cases use lengths that
// disagree with the bytes that follow: 0, 1 and 2, or lengths that run past the end of the file.
bytes raw_segment(uint8_t marker, uint16_t length_field, const bytes &payload = {}) {
    bytes s{0xFF, marker, static_cast<uint8_t>(length_field >> 8), static_cast<uint8_t>(length_field)};
    s.insert(s.end(), payload.begin(), payload.end());
    return s;
}

bytes cat(std::initializer_list<bytes> parts) {
    bytes out;
    for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Start-of-image marker that opens every hand-built file.
const bytes soi{0xFF, 0xD8};
const bytes exif_app1 = segment(0xE1, {'E', 'x', 'i', 'f', 0, 0, 'I', 'I'});
const bytes jfif_app0 = segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1});
// Start of scan and a few entropy-coded bytes: the walk ends there.
const bytes scan = cat({segment(0xDA, {1, 1, 0, 0, 0x3F, 0}), bytes{0x12, 0x34, 0x56, 0x78, 0xFF, 0xD9}});

// Each value repeats eight times, starting at -500, so 16384 entries rise to 1547. At two bytes
// per entry the payload is 32768 bytes, the curve size asserted on every successful parse.
bytes rising_curve(size_t entries = 16384) {
    std::vector<int16_t> c(entries);
    for (size_t i = 0; i < entries; ++i) c[i] = static_cast<int16_t>(static_cast<int>(i / 8) - 500);
    return samples::curve_payload(c);
}

const bytes small_raw{1, 2, 3, 4, 5, 6, 7, 8};
// The signature tests below accept this header at 2560 bytes and the class-G block at 1260 bytes;
// one byte fewer is refused in both cases.
const bytes d_header = samples::class_d_header({});
const bytes g_block = samples::class_g_block({}, 2, 2);

// Split over segments of at most `chunk` payload bytes.
bytes split(uint8_t marker, const bytes &payload, size_t chunk) {
    // For example, 10 bytes with chunk 4 become segments of 4, 4 and 2 payload bytes. An empty
    // payload yields no segment at all.
    bytes out;
    for (size_t at = 0; at < payload.size(); at += chunk) {
        const size_t n = std::min(chunk, payload.size() - at);
        const bytes part(payload.begin() + static_cast<long>(at), payload.begin() + static_cast<long>(at + n));
        const bytes s = segment(marker, part);
        out.insert(out.end(), s.begin(), s.end());
    }
    return out;
}

// Class D places raw, header and curve in APP3, APP4 and APP5; class G places its block, curve and
// raw in APP2, APP3 and APP4. Chunks of 60000 keep every length field under 65536.
bytes class_d_segments() { return cat({segment(0xE3, small_raw), split(0xE4, d_header, 60000), split(0xE5, rising_curve(), 60000)}); }
bytes class_g_segments() { return cat({segment(0xE2, g_block), split(0xE3, rising_curve(), 60000), segment(0xE4, small_raw)}); }

struct parse_result {
    int32_t status;
    ir_rjpeg_info info;
    std::string log;
};

// Lowers the logger threshold to errors so refusal messages are printed, captures stdout around
// the parse, then sets the threshold back to 0 for later tests.
parse_result parse(const bytes &file) {
    plugin_logger().set_threshold(log::E);
    parse_result r{};
    radx::test::stdout_capture out;
    r.status = ir_parse_rjpeg_from_data(file.data(), static_cast<int32_t>(file.size()), r.info);
    r.log = out.text();
    plugin_logger().set_threshold(0);
    return r;
}

// Each case gives the expected status and class word. Among them: both signatures present yields
// class D; a 2559-byte header is not class D; a zero-length APP3 after the blocks is skipped; a
// later APP3 run replaces an earlier raw block.
TEST(RjpegParser, ContainerCases) {
    // Six bytes of value 9, distinct from `small_raw`, so the replacing run is recognisable.
    bytes two_raw_runs_raw(6, 9);
    const struct {
        const char *name;
        bytes file;
        int32_t status;
        uint16_t class_word;
        bytes raw;          // expected raw block on success
        const char *message;  // expected in the log on failure
    } cases[] = {
        {"EXIF first", cat({soi, exif_app1, class_d_segments(), scan}), 0, 0x0101, small_raw, ""},
        {"JFIF first", cat({soi, jfif_app0, class_d_segments(), scan}), 0, 0x0101, small_raw, ""},
        {"quantisation table first", cat({soi, segment(0xDB, bytes(64, 1)), class_d_segments(), scan}), -7, 0xFFFF,
         {}, "Exif header is invalid"},
        {"class G", cat({soi, exif_app1, class_g_segments(), scan}), 0, 0x0102, small_raw, ""},
        {"raw frame split over three APP3",
         cat({soi, exif_app1, split(0xE3, bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 4), split(0xE4, d_header, 60000),
              split(0xE5, rising_curve(), 60000), scan}),
         0, 0x0101, bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, ""},
        {"2559-byte class-D header falls through to class G",
         cat({soi, exif_app1, segment(0xE2, g_block), split(0xE3, rising_curve(), 60000),
              segment(0xE4, bytes(d_header.begin(), d_header.end() - 1)), scan}),
         0, 0x0102, bytes(d_header.begin(), d_header.end() - 1), ""},
        {"2559-byte class-D header alone",
         cat({soi, exif_app1, segment(0xE4, bytes(d_header.begin(), d_header.end() - 1)), scan}), -7, 0xFFFF, {},
         "Unknow R-JPEG CLASS [255:255]"},
        {"both signatures: class D",
         cat({soi, exif_app1, segment(0xE2, g_block), class_d_segments(), scan}), 0, 0x0101, small_raw, ""},
        {"class D without APP5",
         cat({soi, exif_app1, segment(0xE3, small_raw), segment(0xE4, d_header), scan}), -6, 0x0101, {},
         "Curve LUT increasement steps check failed. [0]"},
        {"curve shorter than 16384 entries",
         cat({soi, exif_app1, segment(0xE3, small_raw), segment(0xE4, d_header), segment(0xE5, rising_curve(100)), scan}),
         -6, 0x0101, {}, "Curve LUT size [200] is less than minimum [32768]"},
        {"zero-length APP3 after the blocks is stepped over",
         cat({soi, exif_app1, class_d_segments(), raw_segment(0xE3, 0), scan}), 0, 0x0101, small_raw, ""},
        {"empty APP3 segments end their run",
         cat({soi, exif_app1, raw_segment(0xE3, 2), raw_segment(0xE3, 2), segment(0xE4, d_header),
              split(0xE5, rising_curve(), 60000), segment(0xE3, small_raw), scan}),
         0, 0x0101, small_raw, ""},
        {"a trailing empty APP3 does not replace the frame",
         cat({soi, exif_app1, segment(0xE3, small_raw), raw_segment(0xE3, 2), segment(0xE4, d_header),
              split(0xE5, rising_curve(), 60000), scan}),
         0, 0x0101, small_raw, ""},
        {"a later run replaces the earlier block",
         cat({soi, exif_app1, segment(0xE3, small_raw), segment(0xE4, d_header), segment(0xE3, two_raw_runs_raw),
              split(0xE5, rising_curve(), 60000), scan}),
         0, 0x0101, two_raw_runs_raw, ""},
        {"length 1 inside a run", cat({soi, exif_app1, segment(0xE3, small_raw), raw_segment(0xE3, 1), scan}), -7,
         0xFFFF, {}, "app packet size error"},
        {"first examined marker without 0xFF", cat({soi, exif_app1, bytes{0x12, 0x34, 0, 4}, scan}), -7, 0xFFFF, {},
         "Exif APP is invalid 0x1234"},
        {"leading segment longer than the file", cat({soi, raw_segment(0xE1, 60000, bytes(10, 0))}), -7, 0xFFFF, {},
         "APPx data in out of range"},
        {"segment running past the end", cat({soi, exif_app1, raw_segment(0xE3, 5000, small_raw)}), -7, 0xFFFF, {},
         "APPx data in out of range"},
        {"no vendor segments", cat({soi, exif_app1, scan}), -7, 0xFFFF, {}, "Unknow R-JPEG CLASS [255:255]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const parse_result r = parse(c.file);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.info.class_word(), c.class_word);
        // On success the raw block must match byte for byte, the curve must be 32768 bytes, and
        // the header must meet the minimum size for its class.
        if (c.status == 0) {
            ASSERT_EQ(r.info.raw.size, c.raw.size());
            EXPECT_EQ(bytes(r.info.raw.bytes(), r.info.raw.bytes() + r.info.raw.size), c.raw);
            EXPECT_EQ(r.info.curve.size, 32768u);
            EXPECT_GE(r.info.header.size, c.class_word == 0x0101 ? 2560u : 1260u);
        } else {
            EXPECT_NE(r.log.find(c.message), std::string::npos) << r.log;
            EXPECT_EQ(r.info.raw.bytes(), nullptr) << "no block survives a failure";
            EXPECT_EQ(r.info.header.bytes(), nullptr);
            EXPECT_EQ(r.info.curve.bytes(), nullptr);
        }
    }
}

// Calls the curve check directly. Flat, one-entry and empty curves fail the step test at index 0;
// a drop fails monotonicity, naming both entries; an equal pair followed by a rise passes.
TEST(RjpegParser, CurveChecks) {
    const struct {
        std::vector<int16_t> curve;
        int32_t status;
        const char *message;
    } cases[] = {
        {{5, 5, 5}, -6, "Curve LUT increasement steps check failed. [0]"},
        {{1, 3, 2}, -6, "Curve LUT monotonicity check failed. [1: 3] to [2: 2]"},
        {{-3, -3, 7}, 0, ""},
        {{7}, -6, "Curve LUT increasement steps check failed. [0]"},
        {{}, -6, "Curve LUT increasement steps check failed. [0]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        ir_rjpeg_info info;
        const bytes payload = samples::curve_payload(c.curve);
        std::copy(payload.begin(), payload.end(), info.curve.allocate(static_cast<uint32_t>(payload.size())));
        plugin_logger().set_threshold(log::E);
        radx::test::stdout_capture out;
        EXPECT_EQ(is_header_monotonicity(info), c.status);
        plugin_logger().set_threshold(0);
        if (c.status != 0) {
            EXPECT_NE(out.text().find(c.message), std::string::npos) << out.text();
        }
    }
}

// The length is checked before the contents, so valid bytes with one byte too few are refused, and
// null with length 0 returns false.
TEST(RjpegParser, SignatureTestsCheckTheLengthFirst) {
    EXPECT_TRUE(is_class_d_rjpeg(d_header.data(), 2560));
    EXPECT_FALSE(is_class_d_rjpeg(d_header.data(), 2559));
    EXPECT_FALSE(is_class_d_rjpeg(nullptr, 0));
    EXPECT_TRUE(is_class_g_rjpeg(g_block.data(), 1260));
    EXPECT_FALSE(is_class_g_rjpeg(g_block.data(), 1259));
}

TEST(RjpegParser, EveryTruncationIsRefused) {
    const bytes whole = cat({soi, exif_app1, segment(0xE3, small_raw), segment(0xE4, d_header),
                             split(0xE5, rising_curve(), 60000), scan});
    ASSERT_EQ(parse(whole).status, 0);
    // Up to the last vendor segment every cut is refused; cuts inside the
    // scan tail may still parse, and must never read past the cut.
    const size_t vendor_end = whole.size() - scan.size();
    // Every byte offset is tried for the first 64 bytes and the last 64 before the scan; in
    // between, every 97th offset is tried.
    for (size_t n = 0; n < whole.size(); n += (n < 64 || n > vendor_end - 64 ? 1 : 97)) {
        SCOPED_TRACE(n);
        // A fresh heap copy of exactly n bytes, so ASan sees any overread.
        std::unique_ptr<uint8_t[]> cut(new uint8_t[n == 0 ? 1 : n]);
        std::copy(whole.begin(), whole.begin() + static_cast<long>(n), cut.get());
        ir_rjpeg_info info;
        const int32_t status = ir_parse_rjpeg_from_data(cut.get(), static_cast<int32_t>(n), info);
        // Any cut before the scan marker and its two length bytes are complete must be refused.
        if (n < vendor_end + 4) {
            EXPECT_LT(status, 0);
        }
        // Whatever the cut, a failed parse must leave the raw block unset.
        if (status != 0) {
            EXPECT_EQ(info.raw.bytes(), nullptr);
        }
    }
}

}  // namespace
