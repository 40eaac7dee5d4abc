// Brightness scales Y only, within 0.5..2.0, and may work in place.
#include <cmath>
#include <limits>

#include "irproc_test.h"

using zv_test::logged;

// Pixels are 3 bytes with Y first. Y is multiplied by the factor, truncated, and held to 255: 200
// x 2 = 400 becomes 255, and 3 x 1.5 = 4.5 becomes 4. The 0xAA fill shows that the U and V bytes
// of dst are never written, not even copied from src.
TEST(Brightness, ScalesYOnly) {
    const std::vector<uint8_t> src{200, 10, 20, 100, 30, 40, 3, 50, 60};
    const struct {
        float factor;
        std::vector<uint8_t> want_y;
    } cases[] = {
        {2.0f, {255, 200, 6}},  // 400 held to 255
        {0.5f, {100, 50, 1}},   // 1.5 truncates
        {1.5f, {255, 150, 4}},  // 4.5 truncates
        {1.0f, {200, 100, 3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.factor);
        std::vector<uint8_t> dst(9, 0xAA);
        ASSERT_EQ(yuv_brightness_adjust(src.data(), 3, c.factor, dst.data()), 0);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(dst[3 * i], c.want_y[i]) << "pixel " << i;
            EXPECT_EQ(dst[3 * i + 1], 0xAA) << "U written at pixel " << i;
            EXPECT_EQ(dst[3 * i + 2], 0xAA) << "V written at pixel " << i;
        }
    }
}

// Passing the same buffer as source and destination works. Y 100 doubles to 200, Y 255 stays at
// the 255 limit, and chroma keeps its values.
TEST(Brightness, InPlace) {
    std::vector<uint8_t> yuv{100, 90, 80, 255, 1, 2};
    ASSERT_EQ(yuv_brightness_adjust(yuv.data(), 2, 2.0f, yuv.data()), 0);
    EXPECT_EQ(yuv, (std::vector<uint8_t>{200, 90, 80, 255, 1, 2}));
}

// The factor range is inclusive at both 0.5 and 2.0. NaN and infinity are refused like other
// out-of-range values, and a refusal writes nothing to dst.
TEST(Brightness, Bounds) {
    const std::vector<uint8_t> src{100, 128, 128};
    const struct {
        float factor;
        int32_t status;
    } cases[] = {{0.5f, 0},
                 {2.0f, 0},
                 {0.49f, -1},
                 {2.01f, -1},
                 {0.0f, -1},
                 {-1.0f, -1},
                 {std::numeric_limits<float>::quiet_NaN(), -1},
                 {INFINITY, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.factor);
        std::vector<uint8_t> dst(3, 0xAA);
        int32_t status = 1;
        const std::string text = logged([&] { status = yuv_brightness_adjust(src.data(), 1, c.factor, dst.data()); });
        EXPECT_EQ(status, c.status);
        if (c.status == 0) continue;
        EXPECT_THAT(text, testing::EndsWith("/yuv_brightness_adjust] brightness out of range\n"));
        EXPECT_EQ(dst, std::vector<uint8_t>(3, 0xAA));
    }
}

// A null source or destination gives -1 and leaves the other buffer as it was.
TEST(Brightness, NullRefused) {
    std::vector<uint8_t> buf(3, 7);
    std::string text = logged([&] { EXPECT_EQ(yuv_brightness_adjust(nullptr, 1, 1.0f, buf.data()), -1); });
    EXPECT_THAT(text, testing::EndsWith("/yuv_brightness_adjust] data is NULL\n"));
    text = logged([&] { EXPECT_EQ(yuv_brightness_adjust(buf.data(), 1, 1.0f, nullptr), -1); });
    EXPECT_THAT(text, testing::EndsWith("/yuv_brightness_adjust] data is NULL\n"));
    EXPECT_EQ(buf, std::vector<uint8_t>(3, 7));
}
