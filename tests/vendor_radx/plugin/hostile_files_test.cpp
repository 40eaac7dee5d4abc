// The native plug-in on files nobody should have written: cut anywhere,
// with corrupted or empty segment lengths, and with calibration constants
// at the ends of their types (zero, the extremes, NaN and infinities).
// Every one must open cleanly or fail with a negative status, and every
// slot on a file that opened must return a status, never crash.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "plugin_fixture.h"
#include <radx/radx.h>
#include "rjpeg_writer.h"
#include "sample_native.h"
#include "samples.h"

namespace {

using namespace radx;
using samples::bytes;

// ---- The parser on cut and corrupted files ------------------------------

// Start offsets of the marker segments up to and including start of scan.
std::vector<size_t> segment_starts(const bytes &f) {
    // Walks the JPEG marker chain from just after the 2-byte start-of-image marker.
    std::vector<size_t> out;
    size_t at = 2;
    // Stops when fewer than 4 bytes remain or when a byte other than 0xFF sits where a marker
    // should be. A short or broken file can therefore give fewer starts, or none.
    while (at + 4 <= f.size() && f[at] == 0xFF) {
        out.push_back(at);
        // Start of scan ends the walk; its start is the last entry.
        if (f[at + 1] == 0xDA) break;
        // The big-endian length counts its own two bytes but not the marker. For example, a
        // segment at 2 with length 0x0010 puts the next marker at 2 + 2 + 16 = 20.
        at += 2 + static_cast<size_t>((f[at + 2] << 8) | f[at + 3]);
    }
    return out;
}

// Opens through the plug-in and destroys at once. Status 0 must come with a context, and any other
// status must be negative. The status is returned for callers that check more.
int32_t create_and_drop(const bytes &f) {
    const auto &api = test::loaded_plugin().api;
    void *ctx = nullptr;
    const int32_t st = api.create_from_rjpeg(f.data(), static_cast<int32_t>(f.size()), &ctx);
    if (st == 0) {
        EXPECT_TRUE(ctx != nullptr);
        api.destroy(ctx);
    } else {
        EXPECT_LT(st, 0);
    }
    return st;
}

std::vector<samples::sample_file> native_files() {
    // The native samples and a small class-G frame.
    std::vector<samples::sample_file> files = samples::native_samples();
    const samples::class_g_calibration cal{};
    // Every pixel of the extra 64 x 48 class-G frame holds count 9000.
    std::vector<uint16_t> raw(64 * 48, 9000);
    files.push_back({"class-g", "small",
                     samples::class_g_file(64, 48, samples::class_g_block(cal, 64, 48), samples::counts_payload(raw),
                                           samples::curve_payload(samples::native_curve()))});
    return files;
}

TEST(ReferenceParser, CutFilesFailCleanly) {
    ASSERT_NE(test::loaded_plugin().module, nullptr);
    for (const auto &f : native_files()) {
        SCOPED_TRACE(f.name);
        // The uncut file must open, so that every failure below comes from the cut.
        ASSERT_EQ(create_and_drop(f.data), 0);

        std::vector<size_t> cuts;
        // Cuts from 6 bytes before to 5 bytes after each segment start; negative offsets are
        // skipped. For example, the start at 2 gives cuts 0 through 7.
        for (const size_t s : segment_starts(f.data))
            for (size_t d = 0; d < 12; ++d) {
                if (s + d >= 6) cuts.push_back(s + d - 6);
            }
        // 96 cuts spread evenly over the file, then the last five lengths.
        for (size_t i = 1; i < 97; ++i) cuts.push_back(f.data.size() * i / 97);
        for (size_t d = 1; d < 6; ++d) cuts.push_back(f.data.size() - d);
        // Start of the start-of-scan segment: a cut anywhere before it must fail.
        const size_t picture = segment_starts(f.data).back();
        for (const size_t n : cuts) {
            // Cuts at or past the end would be the whole file and are skipped.
            if (n >= f.data.size()) continue;
            const bytes cut(f.data.begin(), f.data.begin() + static_cast<std::ptrdiff_t>(n));
            // Cuts after the scan start may open or fail. Either way create_and_drop's rules on
            // status and context still apply.
            const int32_t st = create_and_drop(cut);
            // Everything up to the picture is needed.
            if (n < picture) {
                EXPECT_LT(st, 0) << "cut at " << n;
            }
        }
    }
}

TEST(ReferenceParser, CorruptedLengthsFailCleanly) {
    ASSERT_NE(test::loaded_plugin().module, nullptr);
    for (const auto &f : native_files()) {
        SCOPED_TRACE(f.name);
        for (const size_t s : segment_starts(f.data)) {
            // Lengths 0 and 1 are below JPEG's minimum of 2 (the length field alone). 2 is an
            // empty segment, and 0xFFFF and 0x8000 reach far past the file. Only create_and_drop's
            // rules are checked.
            for (const uint16_t len : {0x0000, 0x0001, 0x0002, 0x0003, 0xFFFF, 0x8000}) {
                bytes g = f.data;
                g[s + 2] = static_cast<uint8_t>(len >> 8);
                g[s + 3] = static_cast<uint8_t>(len);
                create_and_drop(g);
            }
            // Flips all bits, then only the lowest bit, of the high and low length bytes in turn.
            for (const int which : {2, 3}) {
                bytes g = f.data;
                g[s + static_cast<size_t>(which)] ^= 0xFF;
                create_and_drop(g);
                g = f.data;
                g[s + static_cast<size_t>(which)] ^= 0x01;
                create_and_drop(g);
            }
        }
    }
}

TEST(ReferenceParser, EmptyAndOneByteSegmentsInRuns) {
    ASSERT_NE(test::loaded_plugin().module, nullptr);
    const samples::class_d_calibration cal;
    const bytes header = samples::class_d_header(cal);
    const bytes curve = samples::curve_payload(samples::native_curve());
    std::vector<uint16_t> counts(640 * 512, 24000);
    const bytes raw = samples::counts_payload(counts);
    // The counts payload is split at byte 300000 into two APP3 segments, so that runs of tiny
    // segments can sit between them.
    const bytes half1(raw.begin(), raw.begin() + 300000), half2(raw.begin() + 300000, raw.end());
    for (const uint16_t len : {0, 1, 2}) {
        for (int runs = 1; runs <= 3; ++runs) {
            SCOPED_TRACE("length " + std::to_string(len) + " x " + std::to_string(runs));
            samples::rjpeg_writer w;
            w.exif("RADX", "QV40R", 640, 512).app(3, half1);
            // Segments declaring length len with an empty body: 0 and 1 are below the JPEG
            // minimum.
            for (int i = 0; i < runs; ++i) w.raw_segment(0xE3, len, {});
            w.app(3, half2);
            for (int i = 0; i < runs; ++i) w.raw_segment(0xE4, len, {});
            w.app(4, header);
            for (int i = 0; i < runs; ++i) w.raw_segment(0xE5, len, {});
            w.app(5, curve);
            for (int i = 0; i < runs; ++i) w.raw_segment(0xE5, len, {});
            create_and_drop(w.build());
            // The same segments at the very end of the file.
            samples::rjpeg_writer tail;
            tail.exif("RADX", "QV40R", 640, 512).app(3, raw).app(4, header).app(5, curve);
            for (int i = 0; i < runs; ++i) tail.raw_segment(0xE5, len, {});
            bytes t = tail.build();
            // Cuts the file at the last start segment_starts finds, dropping everything from there
            // on.
            const size_t end = segment_starts(t).back();
            t.resize(end);
            create_and_drop(t);
        }
    }
}

// ---- Hostile calibration constants --------------------------------------

// Opens the file through slot 0 and, when that succeeds, runs every
// measuring and rendering slot once: each must return 0 or a negative
// status, never crash.
void exercise(const bytes &file, uint32_t pixels) {
    // Every status is only required to be 0 or negative. Nothing is compared against expected
    // temperatures or pixels.
    const auto &api = test::loaded_plugin().api;
    void *ctx = nullptr;
    const int32_t st = api.create_from_rjpeg(file.data(), static_cast<int32_t>(file.size()), &ctx);
    EXPECT_LE(st, 0);
    // A file that was refused leaves no context to exercise or destroy.
    if (st != 0) return;
    std::vector<int16_t> tenths(pixels);
    std::vector<float> celsius(pixels);
    std::vector<uint8_t> rgb(pixels * 3);
    EXPECT_LE(api.measure(ctx, tenths.data(), static_cast<int32_t>(pixels * 2)), 0);
    EXPECT_LE(api.measure_ex(ctx, celsius.data(), static_cast<int32_t>(pixels * 4)), 0);
    EXPECT_LE(api.process(ctx, rgb.data(), static_cast<int32_t>(pixels * 3)), 0);
    // The celsius buffer is reused for the stretched rendering; its contents do not matter here.
    EXPECT_LE(api.process_strech(ctx, celsius.data(), static_cast<int32_t>(pixels * 4)), 0);
    // The extreme set: distance 25, 20 %, emissivity 0.1 and reflection 500.0, then measuring and
    // rendering run again under it.
    const RADX_MEASUREMENT_PARAMS_t p{25.0f, 20.0f, 0.1f, 500.0f};
    EXPECT_LE(api.set_measurement_params(ctx, &p), 0);
    EXPECT_LE(api.measure(ctx, tenths.data(), static_cast<int32_t>(pixels * 2)), 0);
    EXPECT_LE(api.process(ctx, rgb.data(), static_cast<int32_t>(pixels * 3)), 0);
    api.destroy(ctx);
}

TEST(ReferenceHostile, ClassDConstantsNeverCrash) {
    ASSERT_NE(test::loaded_plugin().module, nullptr);
    const float inf = INFINITY, nan = NAN;
    struct row {
        const char *name;
        size_t offset;
        uint32_t bits;   // written as 4 bytes (2 for 16-bit fields)
        int width;
    };
    // Copies the float's bit pattern into an integer with memcpy, which defines the result, unlike
    // a pointer cast.
    auto fbits = [](float f) {
        uint32_t b;
        std::memcpy(&b, &f, 4);
        return b;
    };
    // Offsets into the class-D header. Rows of width 2 write only the low 16 bits of bits.
    const row rows[] = {
        {"KF 0", 52, fbits(0.0f), 4},         {"KF -inf", 52, fbits(-inf), 4},
        {"K1 NaN", 36, fbits(nan), 4},        {"K2 inf", 40, fbits(inf), 4},
        {"B1 1e30", 56, fbits(1e30f), 4},     {"B2 -1e30", 60, fbits(-1e30f), 4},
        {"D1 max", 76, 0xFFFFFFFFu, 4},       {"D2 min", 80, 0x80000000u, 4},
        {"KJ 0", 84, 0, 2},                   {"KJ max", 84, 0xFFFF, 2},
        {"DB min", 86, 0x8000, 2},            {"KK min", 88, 0x8000, 2},
        {"shutter FFC NaN", 164, fbits(nan), 4}, {"power-on -273.6", 100, fbits(-273.6f), 4},
        {"shutter FFC 1e6", 164, fbits(1e6f), 4}, {"count offset max", 326, 0xFFFF, 2},
        {"sensor now -inf", 136, fbits(-inf), 4},
    };
    const samples::class_d_calibration cal{};
    const std::vector<int16_t> curve = samples::native_curve();
    std::vector<uint16_t> raw(640 * 512);
    // i x 7 wraps around the 16-bit range many times over the 327680 pixels, so the frame holds
    // counts from all over it.
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint16_t>(i * 7);
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        // Each row starts from a fresh default header, so each file differs from the default in
        // one field only.
        bytes header = samples::class_d_header(cal);
        if (r.width == 4) {
            samples::put_u32le(header, r.offset, r.bits);
        } else {
            samples::put_u16le(header, r.offset, static_cast<uint16_t>(r.bits));
        }
        exercise(samples::class_d_file(header, samples::counts_payload(raw), samples::curve_payload(curve)),
                 640 * 512);
    }
}

TEST(ReferenceHostile, ClassGConstantsNeverCrash) {
    ASSERT_NE(test::loaded_plugin().module, nullptr);
    struct row {
        const char *name;
        size_t offset;
        uint32_t bits;
        int width;
    };
    // Offsets into the class-G calibration block, with the same widths as the class-D rows.
    const row rows[] = {
        {"gain 0", 1186, 0, 2},                {"gain min", 1186, 0x8000, 2},
        {"gain max", 1186, 0x7FFF, 2},         {"drift slope min", 1190, 0x8000, 2},
        {"body quad max", 1192, 0x7FFF, 2},    {"curve offset min", 1196, 0x8000, 2},
        {"dist a max", 1200, 0x7FFFFFFFu, 4},  {"dist b min", 1204, 0x80000000u, 4},
        {"temp offset max", 1210, 0x7FFF, 2},  {"count offset max", 1214, 0xFFFF, 2},
        {"temp 1 min", 1224, 0x8000, 2},       {"raw offset max", 1234, 0xFFFF, 2},
        {"k quad max", 1240, 0x7FFFFFFFu, 4},  {"temp 2 max", 1244, 0x7FFF, 2},
        {"k scale min", 1254, 0x8000, 2},      {"index offset max", 1256, 0x7FFF, 2},
        {"temp 2 ref min", 1258, 0x8000, 2},
    };
    constexpr uint32_t w = 64, h = 48;
    std::vector<uint16_t> raw(w * h);
    // i x 23 spreads the 3072 counts from 0 to 70633, wrapped modulo 65536, so many lie beyond the
    // 14-bit range.
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint16_t>(i * 23);
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        // A fresh block with the default calibration for each row, so only one field differs.
        bytes block = samples::class_g_block({}, w, h);
        if (r.width == 4) {
            samples::put_u32le(block, r.offset, r.bits);
        } else {
            samples::put_u16le(block, r.offset, static_cast<uint16_t>(r.bits));
        }
        exercise(samples::class_g_file(w, h, block, samples::counts_payload(raw),
                                       samples::curve_payload(samples::native_curve())),
                 w * h);
    }
}

}  // namespace
