// Renders a synthetic thermal scene with every palette into PNG files in the
// test's working folder, to be looked at by a person.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "isp_frame.h"
#include "png_out.h"

namespace radx {
namespace {

// A 16-bit frame: sky-to-ground gradient, a hot joint, a cold patch and a
// warm window; counts about 80 a degree around 8000.
std::vector<uint16_t> scene_counts(uint16_t w, uint16_t h) {
    std::vector<uint16_t> c(size_t{w} * h);
    for (uint16_t y = 0; y < h; ++y) {
        for (uint16_t x = 0; x < w; ++x) {
            double t = -5.0 + 35.0 * y / h;
            const double dx = x - 0.7 * w, dy = y - 0.35 * h;
            t += 110.0 * std::exp(-(dx * dx + dy * dy) / (0.002 * w * h));
            const double ex = x - 0.2 * w, ey = y - 0.7 * h;
            t -= 15.0 * std::exp(-(ex * ex + ey * ey) / (0.004 * w * h));
            if (x > 0.35 * w && x < 0.55 * w && y > 0.15 * h && y < 0.45 * h) t += 12.0;
            c[size_t{y} * w + x] = static_cast<uint16_t>(8000 + 80.0 * t);
        }
    }
    return c;
}

TEST(RenderPng, EveryPaletteOfASyntheticScene) {
    const uint16_t w = 160, h = 128;
    const test::frame f(w, h, scene_counts(w, h));
    for (uint8_t p = 0; p < 10; ++p) {
        image_processing s;
        s.pseudo_color = p;
        const auto r = test::render(f, s);
        ASSERT_EQ(r.status, 0);
        EXPECT_TRUE(test::write_png("scene_palette_" + std::to_string(p) + ".png", w, h, r.rgb));
    }
    image_processing iso;
    iso.isotherm_enable = 1;
    iso.isotherm_low_ad = 8000 + 80 * 20;
    iso.isotherm_high_ad = 8000 + 80 * 30;
    iso.pseudo_color = 1;
    EXPECT_TRUE(test::write_png("scene_isotherm_palette_1.png", w, h, test::render(f, iso).rgb));
    iso.pseudo_color = 0;
    EXPECT_TRUE(test::write_png("scene_isotherm_palette_0.png", w, h, test::render(f, iso).rgb));
}

}  // namespace
}  // namespace radx
