// The per-pixel steps, checked against values worked out from the formulas.
#include "pixel_math.h"

#include "irproc_test.h"

using namespace zevaroravira;

// The index is value / 64, truncated, so 8191 gives 127 and 8192 gives 128. Values beyond 14 bits
// are held at 255.
TEST(PixelMath, PaletteIndexBoundaries) {
    const struct {
        uint16_t value;
        uint8_t want;
    } cases[] = {{0, 0}, {63, 0}, {64, 1}, {8191, 127}, {8192, 128}, {16383, 255},
                 // beyond 14 bits: held at the hottest entry
                 {16384, 255}, {65535, 255}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(palette_index(c.value), c.want);
    }
}

// Indices are clamped to 16383, so any 16-bit value stays inside a 16384-entry map.
TEST(PixelMath, MapIndexHeldTo14Bits) {
    EXPECT_EQ(map_index(0), 0u);
    EXPECT_EQ(map_index(16383), 16383u);
    EXPECT_EQ(map_index(16384), 16383u);
    EXPECT_EQ(map_index(65535), 16383u);
}

// The weight depends on where the neighbour sits (centre, edge, diagonal, two steps straight,
// distance 3 or corner) and on its difference d. Differences of 12 to 15 weigh 0 in every
// position.
TEST(PixelMath, NoiseWeights) {
    const struct {
        int32_t dy, dx, d, want;
    } cases[] = {
        {0, 0, 0, 12},   // centre
        {0, 1, 4, 5},    // edge neighbour
        {-1, 0, 11, 1},  // edge neighbour, last nonzero
        {1, 1, 2, 5},    // diagonal
        {-1, 1, 9, 2},   // diagonal
        {0, 2, 2, 4},    // two steps straight
        {-2, 0, 5, 3},   // two steps straight
        {1, 2, 0, 4},    // distance 3
        {2, -1, 3, 3},   // distance 3
        {2, 2, 4, 2},    // corner
        {-2, -2, 11, 1}, // corner
        {0, 1, 12, 0},   // 12..15 weigh nothing
        {2, 2, 15, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.dy << "," << c.dx << " d " << c.d);
        EXPECT_EQ(snr_weight(c.dy, c.dx, c.d), c.want);
    }
}

// The output is centre - sum / total, with the quotient truncated toward zero. For example, 100 -
// (-20 / 17) = 100 - (-1) = 101.
TEST(PixelMath, NoiseOutputTruncatesTowardZero) {
    EXPECT_EQ(snr_output(100, -20, 17), 101);  // -1.18 -> -1
    EXPECT_EQ(snr_output(104, 20, 17), 103);
    EXPECT_EQ(snr_output(100, -88, 56), 101);  // -1.57 -> -1
    EXPECT_EQ(snr_output(100, 16, 17), 100);   // 0.94 -> 0
}

// The result is (v - low) x 16383 / (high - low), truncated. When low equals high the result steps
// from 0 to 16383. When low is above high the value passes through unchanged.
TEST(PixelMath, StretchValue) {
    const struct {
        uint16_t v, low, high, want;
    } cases[] = {
        {2756, 2756, 13886, 0},       // at the low limit
        {5721, 2756, 13886, 4364},    // 2965 * 16383 / 11130 = 4364.38
        {11286, 2756, 13886, 12555},  // 8530 * 16383 / 11130 = 12555.88
        {13886, 2756, 13886, 16383},  // at the high limit
        {500, 500, 500, 0},           // low = high: 0 up to the limit ...
        {501, 500, 500, 16383},       // ... 16383 above
        {700, 900, 800, 700},         // low above high: unchanged
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(stretch_value(c.v, c.low, c.high), c.want);
    }
}

// The result is offset + span x acc / total. The last case needs a 64-bit product, because 16383 x
// 4294967295 overflows 32 bits.
TEST(PixelMath, MapValue) {
    EXPECT_EQ(map_value(0, 16383, 3, 315), 156u);     // 49149 / 315
    EXPECT_EQ(map_value(0, 16383, 110, 315), 5721u);  // 1802130 / 315
    EXPECT_EQ(map_value(0, 16383, 315, 315), 16383u);
    EXPECT_EQ(map_value(4914, 1000, 1, 3), 5247u);    // 4914 + 333
    // 16383 x 4294967295 needs 46 bits
    EXPECT_EQ(map_value(0, 16383, 4294967295u, 4294967295u), 16383u);
}

// The gain rises linearly from g0 to g1 over t0..t1 and holds at g1 to t2. It then falls linearly
// to g2 at t3 and holds there. For example, 41 gives 250 - 170 x 1 / 40 = 245.75.
TEST(PixelMath, DdeGainCurve) {
    // The adapter's curve: 0 up to 250 over details 0..5, 250 up to 40,
    // down to 80 at 80, then 80.
    const dde_param p{{0.0f, 250.0f, 80.0f}, {0, 5, 40, 80}};
    const struct {
        int32_t a;
        float want;
    } cases[] = {
        {0, 0.0f},    {1, 50.0f},    {3, 150.0f},    // 250 x 3 / 5
        {5, 250.0f},  // exactly t1 takes g1
        {6, 250.0f},  {40, 250.0f},  {41, 245.75f},  // (250 x 39 + 80) / 40
        {60, 165.0f}, {80, 80.0f},   {81, 80.0f},    {30000, 80.0f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.a);
        EXPECT_EQ(dde_gain(c.a, p), c.want);
    }
}

// With t0 = t1 and t2 = t3, neither ramp is taken. A value at t0 gives g0, one up to t2 gives g1,
// and only one above t3 gives g2.
TEST(PixelMath, DdeGainEqualThresholdsDivideByNothing) {
    const dde_param p{{1.0f, 2.0f, 3.0f}, {5, 5, 9, 9}};
    EXPECT_EQ(dde_gain(5, p), 1.0f);
    EXPECT_EQ(dde_gain(6, p), 2.0f);
    EXPECT_EQ(dde_gain(9, p), 2.0f);
    EXPECT_EQ(dde_gain(10, p), 3.0f);
}

// The result is agc + detail x gain, truncated and clamped to 0..16383. For example, 11286 - 14 x
// 250 = 7786. Huge gains clamp instead of overflowing the conversion.
TEST(PixelMath, DdeOutputSaturates) {
    const struct {
        uint16_t agc;
        int16_t detail;
        float gain;
        uint16_t want;
    } cases[] = {
        {16000, 10, 250.0f, 16383},  // 18500
        {16382, 1, 0.5f, 16382},     // 16382.5 truncates
        {16382, 1, 1.0f, 16383},     // exactly 16383
        {100, -10, 250.0f, 0},       // -2400
        {5, -1, 5.5f, 0},            // -0.5
        {100, 3, 150.0f, 550},
        {100, -1, 50.0f, 50},
        {1000, 1, 0.5f, 1000},       // 1000.5 truncates
        {11286, -14, 250.0f, 7786},
        {0, 32767, 1e30f, 16383},    // no out-of-range conversion
        {0, -32768, 1e30f, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.agc << " " << c.detail << " " << c.gain);
        EXPECT_EQ(dde_output(c.agc, c.detail, c.gain), c.want);
    }
}

// The result is y x factor, truncated and capped at 255. So 127 x 2 = 254, 101 x 0.5 = 50.5 gives
// 50, and 3 x 1.5 = 4.5 gives 4.
TEST(PixelMath, BrightnessOfY) {
    const struct {
        uint8_t y;
        float factor;
        uint8_t want;
    } cases[] = {{200, 2.0f, 255}, {127, 2.0f, 254}, {128, 2.0f, 255}, {100, 0.5f, 50},
                 {101, 0.5f, 50},  {3, 1.5f, 4},     {255, 1.0f, 255}, {0, 2.0f, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.y) << " x " << c.factor);
        EXPECT_EQ(brightness_y(c.y, c.factor), c.want);
    }
}

// The shared chroma of a YUYV pair is (a + b) / 2, rounded down. The inputs here are the U and V
// of iron entries 0 and 128.
TEST(PixelMath, YuyvChromaIsFloorOfMean) {
    EXPECT_EQ(yuyv_chroma(144, 63), 103);  // 207 / 2
    EXPECT_EQ(yuyv_chroma(125, 228), 176); // 353 / 2
    EXPECT_EQ(yuyv_chroma(255, 255), 255);
    EXPECT_EQ(yuyv_chroma(0, 1), 0);
}
