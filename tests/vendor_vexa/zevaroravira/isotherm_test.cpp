// Isotherm: the raw value decides the band, the index image the entry.
#include <array>
#include <climits>

#include "irproc_test.h"

using zv_test::logged;
using zv_test::res_of;

// A pixel is in the band when lower <= raw <= upper, and then its index picks the iron entry.
// Outside the band it is gray: Y equals the index, and U and V are 128. With lower above upper
// nothing is in the band. The full int range takes every pixel, and an all-negative band takes
// none of the unsigned raws.
TEST(Isotherm, Bounds) {
    // Iron entries 0 and 128 are 4,144,125 and 115,63,228; outside the band
    // a pixel is gray with Y = its index.
    const std::vector<uint16_t> raw{199, 200, 250, 300, 301, 200};
    // The index is independent of the raw value. Pixel 5 has raw 200 and index 128, so it shows
    // iron 128 wherever 200 is in the band.
    const std::vector<uint8_t> index{0, 0, 128, 128, 0, 128};
    using px = std::array<uint8_t, 3>;
    const px gray0{0, 128, 128}, iron0{4, 144, 125}, iron128{115, 63, 228}, gray128{128, 128, 128};
    const struct {
        const char *what;
        int32_t upper, lower;
        std::array<px, 6> want;
    } cases[] = {
        {"200..300 inclusive", 300, 200, {gray0, iron0, iron128, iron128, gray0, iron128}},
        {"lower = upper = 200", 200, 200, {gray0, iron0, gray128, gray128, gray0, iron128}},
        {"lower above upper: all gray", 200, 300, {gray0, gray0, gray128, gray128, gray0, gray128}},
        {"whole int range", INT32_MAX, INT32_MIN, {iron0, iron0, iron128, iron128, iron0, iron128}},
        {"negative band", -1, -100, {gray0, gray0, gray128, gray128, gray0, gray128}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Mode 3 is the iron palette, followed by the upper and then the lower bound.
        const isotherm_param p{3, c.upper, c.lower};
        // The output is 3 bytes per pixel for the 6 pixels, filled with 0xAA so that any byte left
        // unwritten would show.
        std::vector<uint8_t> yuv(18, 0xAA);
        ASSERT_EQ(image_isotherm(raw.data(), index.data(), res_of(3, 2), &p, yuv.data()), 0);
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_EQ((px{yuv[3 * i], yuv[3 * i + 1], yuv[3 * i + 2]}), c.want[i]) << "pixel " << i;
        }
    }
}

// Every mode other than 3 is refused, and so is a null in any of the four pointers. Each refusal
// returns -1 and leaves all six output bytes at 0xAA.
TEST(Isotherm, Refusals) {
    const std::vector<uint16_t> raw{1, 2};
    const std::vector<uint8_t> index{1, 2};
    const struct {
        const char *what;
        bool null_raw, null_index, null_param, null_yuv;
        int32_t mode;
        const char *message;
    } cases[] = {
        {"mode 0", false, false, false, false, 0, "color mode unsupported!\n"},
        {"mode 2", false, false, false, false, 2, "color mode unsupported!\n"},
        {"mode 12", false, false, false, false, 12, "color mode unsupported!\n"},
        {"mode -1", false, false, false, false, -1, "color mode unsupported!\n"},
        {"null raw", true, false, false, false, 3, "data is NULL\n"},
        {"null index", false, true, false, false, 3, "data is NULL\n"},
        {"null param", false, false, true, false, 3, "data is NULL\n"},
        {"null output", false, false, false, true, 3, "data is NULL\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The band 0..100 is valid, so only the mode or a null pointer can cause the refusal.
        const isotherm_param p{c.mode, 100, 0};
        std::vector<uint8_t> yuv(6, 0xAA);
        int32_t status = 0;
        const std::string text = logged([&] {
            status = image_isotherm(c.null_raw ? nullptr : raw.data(), c.null_index ? nullptr : index.data(),
                                    res_of(2, 1), c.null_param ? nullptr : &p, c.null_yuv ? nullptr : yuv.data());
        });
        EXPECT_EQ(status, -1);
        EXPECT_THAT(text, testing::EndsWith(std::string("/image_isotherm] ") + c.message));
        EXPECT_EQ(yuv, std::vector<uint8_t>(6, 0xAA));
    }
}
