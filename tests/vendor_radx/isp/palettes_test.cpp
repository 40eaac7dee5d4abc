// The Y/Cb/Cr palette table and its conversion back to RGB (slot 21).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "palettes.h"

namespace radx {
namespace {

// Knot line of one channel, worked out here from the public knots.
double knot_line(int p, int i, int channel) {
    // Linear interpolation between the two knots that bracket entry i; channel 0 is red, 1 green,
    // 2 blue. For example, knots (0, 0) and (255, 255) give 77 at entry 77.
    const auto &list = palette::knots[p];
    for (int k = 0; k + 1 < list.count; ++k) {
        const auto &a = list.k[k], &b = list.k[k + 1];
        // An entry on a shared knot is matched by the earlier segment, which ends at the knot's
        // own value.
        if (i < a.index || i > b.index) continue;
        const int va = channel == 0 ? a.r : channel == 1 ? a.g : a.b;
        const int vb = channel == 0 ? b.r : channel == 1 ? b.g : b.b;
        return va + (vb - va) * double(i - a.index) / double(b.index - a.index);
    }
    // Outside every knot span the result is far off, so the one-unit check fails loudly.
    return -1000;
}

class PaletteLut : public testing::Test {
protected:
    void SetUp() override { palette_lut_rgb(&lut); }
    RADX_PSEUDO_COLOR_LUT_t lut{};
};

TEST_F(PaletteLut, EveryEntryWithinOneUnitOfTheKnotLine) {
    for (int p = 0; p < 10; ++p) {
        for (int i = 0; i < 256; ++i) {
            SCOPED_TRACE(testing::Message() << "palette " << p << " entry " << i);
            EXPECT_LE(std::fabs(lut.red[p][i] - knot_line(p, i, 0)), 1.0);
            EXPECT_LE(std::fabs(lut.green[p][i] - knot_line(p, i, 1)), 1.0);
            EXPECT_LE(std::fabs(lut.blue[p][i] - knot_line(p, i, 2)), 1.0);
        }
    }
}

TEST_F(PaletteLut, EveryEntryIsThePublicEntry) {
    for (int p = 0; p < 10; ++p) {
        for (int i = 0; i < 256; ++i) {
            SCOPED_TRACE(testing::Message() << "palette " << p << " entry " << i);
            const palette::rgb want = palette::entry(p, i);
            EXPECT_EQ(lut.red[p][i], want.r);
            EXPECT_EQ(lut.green[p][i], want.g);
            EXPECT_EQ(lut.blue[p][i], want.b);
        }
    }
}

// Palette 0 rises as a gray ramp and palette 9 runs the other way: entry 77 gives 77 in one and
// 255 - 77 = 178 in the other.
TEST_F(PaletteLut, TellingRows) {
    const struct { int p, i; uint8_t r, g, b; } rows[] = {
        {2, 128, 255, 66, 0},   {7, 128, 131, 255, 123}, {1, 128, 255, 88, 0}, {8, 192, 255, 204, 204},
        {0, 0, 0, 0, 0},        {0, 255, 255, 255, 255}, {9, 0, 255, 255, 255}, {9, 255, 0, 0, 0},
        {0, 77, 77, 77, 77},    {9, 77, 178, 178, 178},  {6, 84, 0, 6, 255},    {4, 0, 64, 32, 64},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << "palette " << row.p << " entry " << row.i);
        EXPECT_EQ(lut.red[row.p][row.i], row.r);
        EXPECT_EQ(lut.green[row.p][row.i], row.g);
        EXPECT_EQ(lut.blue[row.p][row.i], row.b);
    }
}

TEST_F(PaletteLut, SameBytesOnEveryCall) {
    RADX_PSEUDO_COLOR_LUT_t again;
    // The 0xAB fill differs from the fixture's zeroed table, so memcmp over the whole struct
    // catches any byte the second call fails to write.
    std::memset(&again, 0xAB, sizeof again);
    palette_lut_rgb(&again);
    EXPECT_EQ(std::memcmp(&lut, &again, sizeof lut), 0);
}

TEST(PaletteYcbcr, TellingRows) {
    const struct { int p, i; double y, cb, cr; } rows[] = {
        {0, 0, 16, 128, 128},          {0, 255, 235, 128, 128},
        {1, 64, 60.25, 102.5, 203.5},  {1, 128, 125.75, 64.5, 207.75},
        {8, 255, 73.5, 94.75, 226.5},  {9, 0, 235, 128, 128},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << "palette " << row.p << " entry " << row.i);
        const ycbcr_palette &pal = palette_ycbcr(row.p);
        EXPECT_EQ(pal.y[row.i], row.y);
        EXPECT_EQ(pal.cb[row.i], row.cb);
        EXPECT_EQ(pal.cr[row.i], row.cr);
    }
}

TEST(PaletteYcbcr, GrayPalettesHaveNoChroma) {
    for (int p : {0, 9}) {
        for (int i = 0; i < 256; ++i) {
            EXPECT_EQ(palette_ycbcr(p).cb[i], 128.0);
            EXPECT_EQ(palette_ycbcr(p).cr[i], 128.0);
        }
    }
}

// stored x 4 being an integer means each stored value is a multiple of 0.25, e.g. 60.25, and it
// may lie at most a quarter from the exact BT.601 studio-range value.
TEST(PaletteYcbcr, QuarterStepsWithinAQuarterOfTheFormula) {
    for (int p = 0; p < 10; ++p) {
        const ycbcr_palette &pal = palette_ycbcr(p);
        for (int i = 0; i < 256; ++i) {
            SCOPED_TRACE(testing::Message() << "palette " << p << " entry " << i);
            const palette::rgb c = palette::entry(p, i);
            const double y = 16 + (65.481 * c.r + 128.553 * c.g + 24.966 * c.b) / 255;
            const double cb = 128 + (-37.797 * c.r - 74.203 * c.g + 112 * c.b) / 255;
            const double cr = 128 + (112 * c.r - 93.786 * c.g - 18.214 * c.b) / 255;
            for (const auto &[stored, exact] : {std::pair{pal.y[i], y}, {pal.cb[i], cb}, {pal.cr[i], cr}}) {
                EXPECT_EQ(stored * 4, std::floor(stored * 4));
                EXPECT_LE(std::fabs(stored - exact), 0.25);
            }
        }
    }
}

// Out-of-range indexes in both directions return palette 0's own object, not a copy.
TEST(PaletteYcbcr, IndexOutsideTheTableReadsPaletteZero) {
    EXPECT_EQ(&palette_ycbcr(10), &palette_ycbcr(0));
    EXPECT_EQ(&palette_ycbcr(-1), &palette_ycbcr(0));
}

// The conversion adds 0.5 and truncates, with clamping at both ends; the comments trace each
// channel.
TEST(YcbcrEntryToRgb, HandWorkedEntries) {
    const struct { double y, cb, cr; uint8_t r, g, b; } cases[] = {
        {16, 128, 128, 0, 0, 0},
        {235, 128, 128, 255, 255, 255},   // 255.0036 + 0.5, clamped below 256
        // y 51.5247, R 51.5247 + 120.498, G 0.134, B 0.086: palette 1 entry 64
        {60.25, 102.5, 203.5, 172, 0, 0},
        // y 114.9845, R 255.03, G 65.976 + 0.5, B 0.004: palette 2 entry 128
        {114.75, 71, 215.75, 255, 66, 0},
        {0, 128, 128, 0, 0, 0},           // far below black clamps at 0
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.y);
        const palette::rgb got = ycbcr_entry_to_rgb(c.y, c.cb, c.cr);
        EXPECT_EQ(got.r, c.r);
        EXPECT_EQ(got.g, c.g);
        EXPECT_EQ(got.b, c.b);
    }
}

// Passes as long as a null table does not crash.
TEST(PaletteLutRgb, NullTableIsIgnored) { palette_lut_rgb(nullptr); }

}  // namespace
}  // namespace radx
