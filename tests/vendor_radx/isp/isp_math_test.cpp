// Per-pixel steps of the pipeline against values worked out by hand.
#include <gtest/gtest.h>

#include "isp_math.h"

namespace radx::isp {
namespace {

TEST(CountToDomain, BitDepthScalesAndClampsToDomain) {
    const struct { uint16_t count; uint8_t bits; double want; } cases[] = {
        {0, 16, 0.0},
        {256, 16, 1.0},
        {1000, 16, 3.90625},
        {65535, 16, 255.99609375},     // top of a 16-bit sensor is the top of the domain
        {64, 14, 1.0},
        {16383, 14, 255.984375},
        {16384, 14, 255.99609375},     // a 14-bit file holding 2^14 would reach 256
        {65535, 14, 255.99609375},     // ... or 1023.98: clamped, not beyond the histogram
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " @ " << int{c.bits});
        EXPECT_EQ(count_to_domain(c.count, c.bits), c.want);
    }
}

TEST(HistogramBin, QuarterBinsStayInsideTheTable) {
    const struct { double v; int want; } cases[] = {
        {0.0, 0}, {0.2499, 0}, {0.25, 1}, {3.90625, 15}, {4.0, 16},
        {255.75, 1023}, {255.99609375, 1023}, {300.0, 1023}, {-1.0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(histogram_bin(c.v), c.want);
    }
}

TEST(DomainToCount, FloorsAndKeepsWithinTheSensorRange) {
    const struct { double v; uint8_t bits; uint32_t want; } cases[] = {
        {3.90625, 16, 1000}, {3.9, 16, 998},   // 998.4
        {255.99609375, 16, 65535}, {255.99609375, 14, 16383},
        {1.0, 14, 64}, {0.0, 16, 0}, {-1.0, 16, 0}, {300.0, 14, 16383},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(domain_to_count_floor(c.v, c.bits), c.want);
    }
}

TEST(Stretch, MapsTheRangeOntoTheWholeDomain) {
    const struct { double v, low, high, want; } cases[] = {
        {9.0, 10.0, 20.0, 0.0},               // below: black end
        {10.0, 10.0, 20.0, 0.0},
        {15.0, 10.0, 20.0, 127.998046875},    // 5 x 255.99609375 / 10
        {20.0, 10.0, 20.0, 255.99609375},
        {21.0, 10.0, 20.0, 255.99609375},     // above: hot end
        {0.5, 0.0, 2.0, 63.9990234375},       // 0.5 x 255.99609375 / 2
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(stretch(c.v, c.low, c.high), c.want);
    }
}

TEST(PaletteAt, InterpolatesBetweenNeighboursAndStopsAtTheLastEntry) {
    double table[256];
    for (int i = 0; i < 256; ++i) table[i] = 10.0 * i;
    table[255] = 200.0;   // a drop at the end, to see the last interval
    const struct { double v, want; } cases[] = {
        {0.0, 0.0},
        {2.5, 25.0},
        {100.25, 255.99609375},  // 1002.5 clamped to the domain
        {25.5, 255.0},
        {254.5, 255.99609375},   // 2540 + (200 - 2540) x 0.5 = 1370, clamped
        {255.5, 200.0},          // j = i = 255, the fraction cannot pass the end
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(palette_at(table, c.v), c.want);
    }
}

TEST(PaletteAt, FractionOfTheLastStepUsesBothEntries) {
    double table[256] = {};
    table[254] = 100.0;
    table[255] = 140.0;
    EXPECT_EQ(palette_at(table, 254.75), 130.0);
}

TEST(BrightnessGain, EndsAndMiddle) {
    EXPECT_DOUBLE_EQ(brightness_gain(0), 0.3);
    EXPECT_EQ(brightness_gain(50), 1.0);
    EXPECT_DOUBLE_EQ(brightness_gain(100), 1.7);
    EXPECT_EQ(apply_gain(200.0, 1.7), 255.99609375);
    EXPECT_EQ(apply_gain(126.0, 1.0), 126.0);
}

TEST(YcbcrToRgb, StudioRangeWithoutRounding) {
    const struct { double y, cb, cr, r, g, b; } cases[] = {
        {16, 128, 128, 0, 0, 0},
        {235, 128, 128, 255.0036, 255.0036, 255.0036},   // 219 x 1.1644
        // Y' 84, Cb' -38, Cr' 72
        {100, 90, 200, 97.8096 + 114.912, 97.8096 + 14.8884 - 58.536, 97.8096 - 76.6536},
        // R far above the domain clamps; G and B inside it
        {235, 128, 255.99609375, 255.99609375, 219 * 1.1644 - 0.813 * 127.99609375, 255.0036},
        {0, 128, 128, 0, 0, 0},                          // below black clamps to 0
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.y);
        const rgbf got = ycbcr_to_rgb(c.y, c.cb, c.cr);
        EXPECT_NEAR(got.r, c.r, 1e-9);
        EXPECT_NEAR(got.g, c.g, 1e-9);
        EXPECT_NEAR(got.b, c.b, 1e-9);
    }
}

TEST(FloorByte, FloorsNeverRounds) {
    EXPECT_EQ(floor_byte(255.99609375), 255);
    EXPECT_EQ(floor_byte(128.9), 128);
    EXPECT_EQ(floor_byte(0.999), 0);
    EXPECT_EQ(floor_byte(-3.0), 0);
}

}  // namespace
}  // namespace radx::isp
