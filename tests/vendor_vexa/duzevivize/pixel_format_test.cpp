// Pixel-format conversions: hand-worked values, in-place runs, odd counts of
// the 4:2:2 functions (buffers sized exactly, so a stray access shows under
// the sanitizers and in the guard bytes), refusals and the log sinks.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "duzevivize.h"

namespace {

template <typename Call>
std::string irparse_output(int32_t level, Call &&call) {
    irparse_log_register(level);
    testing::internal::CaptureStdout();
    call();
    std::string text = testing::internal::GetCapturedStdout();
    irparse_log_register(2);
    return text;
}

TEST(Y14ToY8, ScalesAndClips) {
    const struct {
        uint16_t in;
        uint8_t out;
    } cases[] = {
        {0, 0},        {64, 0},   // 64 x 255 = 16320 < 16383
        {65, 1},                  // 16575 / 16383
        {8192, 127},              // 2088960 / 16383 = 127.5
        {16382, 254},  {16383, 255}, {16384, 255}, {65535, 255},
    };
    std::vector<uint16_t> src;
    for (const auto &c : cases) src.push_back(c.in);
    std::vector<uint8_t> y8(src.size()), rgb(3 * src.size()), yuv(3 * src.size());
    ASSERT_EQ(y14_to_y8(src.data(), static_cast<int32_t>(src.size()), y8.data()), 0);
    ASSERT_EQ(y14_to_rgb(src.data(), static_cast<int32_t>(src.size()), rgb.data()), 0);
    ASSERT_EQ(y14_to_yuv444(src.data(), static_cast<int32_t>(src.size()), yuv.data()), 0);
    for (size_t i = 0; i < src.size(); ++i) {
        SCOPED_TRACE(src[i]);
        EXPECT_EQ(y8[i], cases[i].out);
        EXPECT_EQ(rgb[3 * i], cases[i].out);
        EXPECT_EQ(rgb[3 * i + 1], cases[i].out);
        EXPECT_EQ(rgb[3 * i + 2], cases[i].out);
        EXPECT_EQ(yuv[3 * i], cases[i].out);
        EXPECT_EQ(yuv[3 * i + 1], 128);
        EXPECT_EQ(yuv[3 * i + 2], 128);
    }
}

TEST(Y16ToY14, DropsTwoBitsInPlace) {
    std::vector<uint16_t> v = {65535, 65532, 4, 3, 0, 1024};
    ASSERT_EQ(y16_to_y14(v.data(), static_cast<int32_t>(v.size()), v.data()), 0);
    EXPECT_EQ(v, (std::vector<uint16_t>{16383, 16383, 1, 0, 0, 256}));
}

// Whole frames go eight values at a time; every placement of the output,
// overlapping ones included, must give what one value at a time gives.
TEST(Y16ToY14, EveryPlacementOfTheOutputMatchesOneValueAtATime) {
    for (const int32_t count : {1, 7, 8, 9, 31, 64, 1001}) {
        for (const ptrdiff_t offset : {ptrdiff_t{0}, ptrdiff_t{-3}, ptrdiff_t{3}, ptrdiff_t{-8}, ptrdiff_t{9}, ptrdiff_t{2000}}) {
            std::vector<uint16_t> buffer(4096), expected;
            for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<uint16_t>(i * 2654435761u >> 7);
            expected = buffer;
            const size_t from = 1024;
            const auto to = static_cast<size_t>(static_cast<ptrdiff_t>(from) + offset);
            for (size_t i = 0; i < static_cast<size_t>(count); ++i)
                expected[to + i] = static_cast<uint16_t>(expected[from + i] >> 2);
            ASSERT_EQ(y16_to_y14(buffer.data() + from, count, buffer.data() + to), 0);
            EXPECT_EQ(buffer, expected) << count << " values, output at " << offset;
        }
    }
}

struct yuv_case {
    uint8_t y, u, v;
    uint8_t r, g, b;
    const char *why;
};

// R = Y + 1.14 v, G = Y - 0.394 u - 0.581 v, B = Y + 2.032 u with u, v
// centred on 128; truncated toward zero, then clamped.
const yuv_case yuv_cases[] = {
    {0, 128, 255, 144, 0, 0, "R = 144.78, G = -73.79 clamps to 0"},
    {128, 128, 128, 128, 128, 128, "grey"},
    {255, 255, 255, 255, 131, 255, "G = 255 - 50.04 - 73.79 = 131.18"},
    {100, 0, 0, 0, 224, 0, "R = -45.92, G = 224.80, B = -160.10"},
    {50, 138, 118, 38, 51, 70, "R = 38.6, G = 51.87, B = 70.32"},
};

TEST(YuvToRgb, Yuv444HandWorkedAndInPlace) {
    std::vector<uint8_t> yuv, want;
    for (const auto &c : yuv_cases) {
        yuv.insert(yuv.end(), {c.y, c.u, c.v});
        want.insert(want.end(), {c.r, c.g, c.b});
    }
    const int32_t n = static_cast<int32_t>(yuv.size() / 3);
    std::vector<uint8_t> rgb(yuv.size());
    ASSERT_EQ(yuv444_to_rgb(yuv.data(), n, rgb.data()), 0);
    EXPECT_EQ(rgb, want);
    ASSERT_EQ(yuv444_to_rgb(yuv.data(), n, yuv.data()), 0);
    EXPECT_EQ(yuv, want);
}

TEST(YuvToRgb, Yuv422PairsShareUAndV) {
    // Pair (Y0 0, U 128, Y1 128, V 255): first as above (144, 0, 0);
    // second R = 128 + 144.78 -> 255, G = 128 - 73.79 = 54.2, B = 128.
    const std::vector<uint8_t> src = {0, 128, 128, 255};
    std::vector<uint8_t> rgb(6);
    ASSERT_EQ(yuv422_to_rgb(src.data(), 2, rgb.data()), 0);
    EXPECT_EQ(rgb, (std::vector<uint8_t>{144, 0, 0, 255, 54, 128}));
}

TEST(Yuv422, OddCountConvertsTheWholePairsOnly) {
    // Three pixels in 4:2:2 are one whole pair plus a pixel whose Y and U lie
    // inside the 6 bytes of the count but whose V does not: it has no
    // colour, and the conversions to RGB and from 4:4:4 leave it out.
    const std::vector<uint8_t> src = {0, 128, 128, 255, 77, 128};
    std::vector<uint8_t> rgb(9, 0xEE);
    ASSERT_EQ(yuv422_to_rgb(src.data(), 3, rgb.data()), 0);
    EXPECT_EQ(rgb, (std::vector<uint8_t>{144, 0, 0, 255, 54, 128, 0xEE, 0xEE, 0xEE}));

    const std::vector<uint8_t> yuv444 = {10, 100, 200, 20, 101, 51, 30, 1, 2};
    std::vector<uint8_t> yuv422(6, 0xEE);
    ASSERT_EQ(yuv444_to_yuv422(yuv444.data(), 3, yuv422.data()), 0);
    // U = (100 + 101) >> 1, V = (200 + 51) >> 1; the third pixel is dropped.
    EXPECT_EQ(yuv422, (std::vector<uint8_t>{10, 100, 20, 125, 0xEE, 0xEE}));

    // A single pixel has no pair at all: nothing is written.
    std::vector<uint8_t> untouched = {1, 2, 3};
    ASSERT_EQ(yuv422_to_rgb(untouched.data(), 1, untouched.data()), 0);
    EXPECT_EQ(untouched, (std::vector<uint8_t>{1, 2, 3}));
}

TEST(Yuv422, OddCountOffsetsTheLastLumaInsideTheCount) {
    // The luma offset needs no chroma: the lone pixel's Y (byte 4 of 3
    // pixels, byte 0 of one) lies inside the count and takes it; the Y
    // that would follow it lies beyond the count and is left alone.
    const struct {
        int32_t count;
        std::vector<uint8_t> before, after;
    } cases[] = {
        {3, {200, 7, 10, 9, 20, 8, 30, 6}, {255, 7, 110, 9, 120, 8, 30, 6}},
        {1, {200, 7, 10, 9}, {255, 7, 10, 9}},
        {5, {0, 1, 0, 2, 0, 3, 0, 4, 250, 5, 40, 6}, {100, 1, 100, 2, 100, 3, 100, 4, 255, 5, 40, 6}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<uint8_t> in_place = c.before;
        ASSERT_EQ(yuv422_add_y(in_place.data(), c.count, 100, in_place.data()), 0);
        EXPECT_EQ(in_place, c.after);
        // Sized exactly: 2 bytes a pixel, nothing past the count is touched.
        std::vector<uint8_t> exact(c.before.begin(), c.before.begin() + 2 * c.count);
        ASSERT_EQ(yuv422_add_y(exact.data(), c.count, 100, exact.data()), 0);
        EXPECT_TRUE(std::equal(exact.begin(), exact.end(), c.after.begin()));
        std::vector<uint8_t> out(c.before.size(), 0xEE);
        ASSERT_EQ(yuv422_add_y(c.before.data(), c.count, 100, out.data()), 0);
        for (size_t i = 0; i < out.size(); ++i) {
            const bool y_inside = i % 2 == 0 && i < size_t(2 * c.count);
            EXPECT_EQ(out[i], y_inside ? c.after[i] : 0xEE) << "byte " << i;
        }
    }
}

TEST(Yuv422, AddLumaClampsAndKeepsChroma) {
    const struct {
        uint8_t y0, y1;
        int16_t offset;
        uint8_t out0, out1;
    } cases[] = {
        {200, 10, 100, 255, 110},
        {30, 60, -50, 0, 10},
        {0, 255, 0, 0, 255},
        {128, 1, INT16_MAX, 255, 255},
        {128, 254, INT16_MIN, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.offset);
        const std::vector<uint8_t> src = {c.y0, 11, c.y1, 22};
        std::vector<uint8_t> dst = {0xEE, 0xEE, 0xEE, 0xEE};
        ASSERT_EQ(yuv422_add_y(src.data(), 2, c.offset, dst.data()), 0);
        // The destination's U and V are not written.
        EXPECT_EQ(dst, (std::vector<uint8_t>{c.out0, 0xEE, c.out1, 0xEE}));
    }
}

TEST(RgbToBgr, SwapsFirstAndThird) {
    std::vector<uint8_t> v = {1, 2, 3, 4, 5, 6};
    std::vector<uint8_t> out(6);
    ASSERT_EQ(rgb_to_bgr(v.data(), 2, out.data()), 0);
    EXPECT_EQ(out, (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));
    ASSERT_EQ(rgb_to_bgr(v.data(), 2, v.data()), 0);
    EXPECT_EQ(v, out);
}

TEST(RawDataCut, SplitsIntoTwo) {
    const std::vector<uint8_t> src = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::vector<uint8_t> a(3), b(4);
    ASSERT_EQ(raw_data_cut(src.data(), 3, 4, a.data(), b.data()), 0);
    EXPECT_EQ(a, (std::vector<uint8_t>{0, 1, 2}));
    EXPECT_EQ(b, (std::vector<uint8_t>{3, 4, 5, 6}));
    ASSERT_EQ(raw_data_cut(src.data(), 0, 0, a.data(), b.data()), 0);

    const std::string log = irparse_output(1, [&] {
        EXPECT_EQ(raw_data_cut(src.data(), -1, 4, a.data(), b.data()), -1);
        EXPECT_EQ(raw_data_cut(src.data(), 3, INT32_MIN, a.data(), b.data()), -1);
        EXPECT_EQ(raw_data_cut(nullptr, 3, 4, a.data(), b.data()), -1);
        EXPECT_EQ(raw_data_cut(src.data(), 3, 4, a.data(), nullptr), -1);
    });
    EXPECT_NE(log.find("length is negative"), std::string::npos) << log;
    EXPECT_NE(log.find("data is NULL"), std::string::npos) << log;
    EXPECT_EQ(b, (std::vector<uint8_t>{3, 4, 5, 6}));
}

// Every conversion with one source and one destination, typed as bytes.
struct conversion {
    const char *name;
    int32_t (*run)(const void *src, int32_t count, void *dst);
};

const conversion conversions[] = {
    {"y16_to_y14", [](const void *s, int32_t n, void *d) { return y16_to_y14(static_cast<const uint16_t *>(s), n, static_cast<uint16_t *>(d)); }},
    {"y14_to_y8", [](const void *s, int32_t n, void *d) { return y14_to_y8(static_cast<const uint16_t *>(s), n, static_cast<uint8_t *>(d)); }},
    {"y14_to_rgb", [](const void *s, int32_t n, void *d) { return y14_to_rgb(static_cast<const uint16_t *>(s), n, static_cast<uint8_t *>(d)); }},
    {"y14_to_yuv444", [](const void *s, int32_t n, void *d) { return y14_to_yuv444(static_cast<const uint16_t *>(s), n, static_cast<uint8_t *>(d)); }},
    {"yuv444_to_yuv422", [](const void *s, int32_t n, void *d) { return yuv444_to_yuv422(static_cast<const uint8_t *>(s), n, static_cast<uint8_t *>(d)); }},
    {"yuv422_add_y", [](const void *s, int32_t n, void *d) { return yuv422_add_y(static_cast<const uint8_t *>(s), n, 5, static_cast<uint8_t *>(d)); }},
    {"yuv422_to_rgb", [](const void *s, int32_t n, void *d) { return yuv422_to_rgb(static_cast<const uint8_t *>(s), n, static_cast<uint8_t *>(d)); }},
    {"yuv444_to_rgb", [](const void *s, int32_t n, void *d) { return yuv444_to_rgb(static_cast<const uint8_t *>(s), n, static_cast<uint8_t *>(d)); }},
    {"rgb_to_bgr", [](const void *s, int32_t n, void *d) { return rgb_to_bgr(static_cast<const uint8_t *>(s), n, static_cast<uint8_t *>(d)); }},
};

TEST(PixelFormatRefusals, NullAndEmpty) {
    for (const auto &c : conversions) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> src(64, 9), dst(64, 0xEE);
        const std::string function = std::string("/") + c.name + "] ";
        std::string log = irparse_output(1, [&] {
            EXPECT_EQ(c.run(nullptr, 2, dst.data()), -1);
            EXPECT_EQ(c.run(src.data(), 2, nullptr), -1);
        });
        EXPECT_NE(log.find(function + "data is NULL\n"), std::string::npos) << log;
        for (const int32_t n : {0, -1, INT32_MIN}) {
            log = irparse_output(1, [&] { EXPECT_EQ(c.run(src.data(), n, dst.data()), -1); });
            EXPECT_NE(log.find(function + "pixel number is 0\n"), std::string::npos) << log;
        }
        EXPECT_EQ(dst, std::vector<uint8_t>(64, 0xEE));
    }
}

TEST(IrparseLog, SinksAndPrefix) {
    const auto fail = [] { y14_to_y8(nullptr, 1, nullptr); };
    testing::internal::CaptureStdout();
    fail();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");   // silent until registered
    for (const int32_t level : {0, 1}) {
        const std::string log = irparse_output(level, fail);
        EXPECT_TRUE(std::regex_match(log, std::regex(R"(duzevivize error \[[^\]]*duzevivize\.cpp:[0-9]+/y14_to_y8\] data is NULL\n)")))
            << log;
    }
    for (const int32_t level : {2, -1, 100}) EXPECT_EQ(irparse_output(level, fail), "");
}

TEST(IrparseLog, Version) { EXPECT_STREQ(irparse_version(), "duzevivize 0.3.1"); }

}  // namespace
