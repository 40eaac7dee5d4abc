// The legend strip: labels, the bar's palette entries, and the geometry of
// the widened picture, on pictures as small as one row.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "bitmap_font.h"
#include "failure.h"
#include "legend.h"

namespace radx::cli {
namespace {

TEST(LegendLabel, OneDecimalAndDegreeSign) {
    const std::string deg = std::string(1, font::degree) + "C";
    const struct {
        float v;
        std::string want;
    } cases[] = {
        {25.0f, "25.0" + deg},   {-18.25f, "-18.2" + deg},   // printf rounds the binary value
        {140.0f, "140.0" + deg}, {-0.04f, "0.0" + deg},      // no "-0.0"
        {0.05f, "0.1" + deg},    {std::numeric_limits<float>::quiet_NaN(), "0.0" + deg},
    };
    for (const auto &c : cases) EXPECT_EQ(legend_label(c.v), c.want) << c.v;
}

TEST(BarEntry, HotAtTopColdAtBottomRounded) {
    const struct {
        int y, top, bottom;
        uint8_t want;
    } cases[] = {
        {0, 0, 255, 255}, {255, 0, 255, 0}, {128, 0, 255, 127},
        {10, 10, 20, 255}, {20, 10, 20, 0}, {15, 10, 20, 128},   // 5 * 255 / 10 = 127.5, rounds up
        {5, 10, 20, 255}, {25, 10, 20, 0},                        // outside the bar: clamped
        {3, 3, 3, 255},                                           // one-row bar
    };
    for (const auto &c : cases) EXPECT_EQ(bar_entry(c.y, c.top, c.bottom), c.want) << c.y << " " << c.top << " " << c.bottom;
}

TEST(BitmapFont, KnowsTheLabelCharacters) {
    for (char c : std::string("0123456789-. C") + font::degree) EXPECT_NE(font::glyph(c), nullptr) << c;
    EXPECT_EQ(font::glyph('F'), nullptr);
    EXPECT_EQ(font::text_width("25"), 11);
    EXPECT_EQ(font::text_width(""), 0);
}

RADX_PSEUDO_COLOR_LUT_t test_lut() {
    RADX_PSEUDO_COLOR_LUT_t lut{};
    for (int p = 0; p < RADX_PSEUDO_COLOR_NUM; ++p)
        for (int i = 0; i < 256; ++i) {
            lut.red[p][i] = static_cast<uint8_t>(i);
            lut.green[p][i] = static_cast<uint8_t>(p);
            lut.blue[p][i] = static_cast<uint8_t>(255 - i);
        }
    return lut;
}

TEST(WithLegend, PictureKeptStripAddedBarUsesPalette) {
    const auto lut = test_lut();
    rgb_image pic{4, 60, std::vector<uint8_t>(4 * 60 * 3, 7)};
    const auto out = with_legend(pic, lut, 3, -10.0f, 40.0f);
    ASSERT_EQ(out.height, 60u);
    ASSERT_GT(out.width, 4u);
    ASSERT_EQ(out.rgb.size(), size_t{out.width} * out.height * 3);
    for (uint32_t y = 0; y < 60; ++y)
        for (uint32_t x = 0; x < 12; ++x) ASSERT_EQ(out.rgb[(y * out.width) * 3 + x], 7) << y;
    // Scale 1, margin 4: the bar starts 4 columns right of the picture and
    // spans rows 3 (glyph height / 2) to 56.
    const auto px = [&](uint32_t x, uint32_t y) { return &out.rgb[(size_t{y} * out.width + x) * 3]; };
    EXPECT_EQ(px(8, 3)[0], 255);   // hot end on top
    EXPECT_EQ(px(8, 3)[1], 3);     // palette 3's plane
    EXPECT_EQ(px(8, 56)[0], 0);    // cold end at the bottom
    EXPECT_EQ(px(8, 56)[2], 255);
}

TEST(WithLegend, TinyAndOddPicturesStayInBounds) {
    const auto lut = test_lut();
    for (uint32_t h : {1u, 2u, 20u, 21u}) {
        rgb_image pic{1, h, std::vector<uint8_t>(size_t{h} * 3, 0)};
        const auto out = with_legend(pic, lut, 0, 0.0f, 1.0f);
        EXPECT_EQ(out.height, h);
        EXPECT_EQ(out.rgb.size(), size_t{out.width} * h * 3);
    }
    rgb_image pic{2, 2, std::vector<uint8_t>(12, 0)};
    EXPECT_THROW(with_legend(pic, lut, 10, 0.0f, 1.0f), failure);
    EXPECT_THROW(with_legend(pic, lut, -1, 0.0f, 1.0f), failure);
}

}  // namespace
}  // namespace radx::cli
