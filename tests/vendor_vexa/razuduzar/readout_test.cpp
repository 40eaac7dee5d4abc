// Point, line and rectangle readings on small frames, with every expected
// trimmed mean worked out by hand in the comments.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "log_capture.h"
#include "razuduzar.h"

namespace {

// 5 x 4 ramp: f(x, y) = 10 + 10 x + 50 y.
//   10  20  30  40  50
//   60  70  80  90 100
//  110 120 130 140 150
//  160 170 180 190 200
struct ramp_frame {
    // The frame is 5 wide and 4 high, which gives the 20 samples drawn above, stored row by row.
    static constexpr int32_t width = 5, height = 4;
    // Height goes in the upper 16 bits and width in the lower 16, here (4 << 16) | 5, and every
    // reading call takes this as the frame's size.
    static constexpr uint32_t res = (uint32_t{height} << 16) | width;
    std::vector<uint16_t> data;
    // Row-major fill, so index y * width + x holds f(x, y); for example (2, 1) sits at index 7 and
    // holds 10 + 20 + 50 = 80.
    ramp_frame() {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) data.push_back(static_cast<uint16_t>(10 + 10 * x + 50 * y));
    }
};

// Compares only the two coordinates, so the expectations can check a reported position in one
// call.
bool same(const irtemp_point_t &a, const irtemp_point_t &b) { return a.x == b.x && a.y == b.y; }

// Each case takes the 3 x 3 window, with any sample outside the frame replaced by the centre
// value, drops one largest and one smallest, and divides the other seven with +3 for rounding, as
// the case comments work out.
TEST(PointTemp, TrimmedMeanOfThreeByThree) {
    const ramp_frame f;
    const struct {
        int32_t x, y;
        uint16_t want;
        const char *why;
    } cases[] = {
        // 10 x6 (five outside + centre), 20, 60, 70: (210 - 70 - 10 + 3) / 7
        {0, 0, 19, "top-left corner: five neighbours are the centre"},
        // 30 30 30 / 20 30 40 / 70 80 90: (420 - 90 - 20 + 3) / 7
        {2, 0, 44, "top border"},
        // 140 150 200 / 190 200 200 / 200 200 200: (1680 - 200 - 140 + 3) / 7
        {4, 3, 191, "bottom-right corner"},
        // interior of a ramp: sum 9c, max c + 60, min c - 60: c + 3/7
        {2, 1, 80, "interior"},
    };
    // SCOPED_TRACE adds the case's reason to any failure inside this iteration.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        uint16_t t = 0;
        // ASSERT ends the iteration on a non-zero return, so the value check never reads an output
        // that was not written.
        ASSERT_EQ(get_point_temp(f.data.data(), f.res, irtemp_point_t{c.x, c.y}, &t), 0);
        EXPECT_EQ(t, c.want);
    }
}

// The 65535 beside eight 100s is dropped as the maximum, so one saturated pixel cannot lift the
// point reading.
TEST(PointTemp, OneHotPixelDoesNotDecide) {
    std::vector<uint16_t> data(9, 100);
    data[0] = 65535;
    uint16_t t = 0;
    // 8 x 100 + 65535: (66335 - 65535 - 100 + 3) / 7 = 100
    ASSERT_EQ(get_point_temp(data.data(), (3u << 16) | 3u, irtemp_point_t{1, 1}, &t), 0);
    EXPECT_EQ(t, 100);
}

// The same scheme on a 5 x 5 window: 25 samples, maximum and minimum dropped, 23 kept, and +11 for
// rounding.
TEST(NucValue, TrimmedMeanOfFiveByFive) {
    const ramp_frame f;
    const struct {
        int32_t x, y;
        uint16_t want;
    } cases[] = {
        // row -1 outside (5 x centre 80) + the whole frame (2100): (2500 - 200 - 10 + 11) / 23
        {2, 1, 100},
        // 3 x 3 inside (630) + 16 x 10: (790 - 130 - 10 + 11) / 23
        {0, 0, 28},
    };
    for (const auto &c : cases) {
        uint16_t t = 0;
        ASSERT_EQ(get_NUC_value(f.data.data(), f.res, irtemp_point_t{c.x, c.y}, &t), 0);
        EXPECT_EQ(t, c.want);
    }
}

// Each point outside the frame, including extreme ints, must return -1, log its own function's
// message, and leave the output at its prefilled 7.
TEST(PointRefusals, OutsideTheFrameOrNull) {
    const ramp_frame f;
    const irtemp_point_t outside[] = {{5, 0}, {-1, 0}, {0, 4}, {0, -1}, {INT32_MIN, INT32_MAX}};
    for (const auto &p : outside) {
        SCOPED_TRACE(p.x);
        uint16_t t = 7;
        // irtemp_output returns the log text produced while the lambda runs, and the next line
        // searches it for the expected message.
        std::string log = irtemp_output(1, [&] { EXPECT_EQ(get_point_temp(f.data.data(), f.res, p, &t), -1); });
        EXPECT_TRUE(contains(log, "/get_point_temp] the point is invalid\n")) << log;
        log = irtemp_output(1, [&] { EXPECT_EQ(get_NUC_value(f.data.data(), f.res, p, &t), -1); });
        EXPECT_TRUE(contains(log, "/get_NUC_value] the point is invalid\n")) << log;
        EXPECT_EQ(t, 7);
    }
    uint16_t t = 7;
    // A null source or a null output also returns -1, but only get_NUC_value's null-source case is
    // checked for its log text.
    EXPECT_EQ(get_point_temp(nullptr, f.res, irtemp_point_t{0, 0}, &t), -1);
    EXPECT_EQ(get_point_temp(f.data.data(), f.res, irtemp_point_t{0, 0}, nullptr), -1);
    const std::string log =
        irtemp_output(1, [&] { EXPECT_EQ(get_NUC_value(nullptr, f.res, irtemp_point_t{0, 0}, &t), -1); });
    EXPECT_TRUE(contains(log, "src is NULL")) << log;
    EXPECT_EQ(get_NUC_value(f.data.data(), f.res, irtemp_point_t{0, 0}, nullptr), -1);
    // An empty frame has no point at all.
    EXPECT_EQ(get_point_temp(f.data.data(), 0u, irtemp_point_t{0, 0}, &t), -1);
    EXPECT_EQ(t, 7);
}

// One line reading's expected max, min and avg, and where the max and the min were found; why
// labels the case in traces.
struct line_case {
    irtemp_line_t line;
    uint16_t max, min, avg;
    irtemp_point_t max_point, min_point;
    const char *why;
};

// Each sample along the line is a five-value trimmed mean, (sum - max - min + 1) / 3; a value past
// the frame takes the centre's. The reading's avg is (sum of samples + n / 2) / n, so a row of
// five adds 2.
TEST(LineTemp, HandWorkedReadings) {
    const ramp_frame f;
    const line_case cases[] = {
        // Row 0, samples of columns x-2..x+2 (outside: centre):
        // x0: 10 10 10 20 30 -> 41/3 = 13; x1: 20 10 20 30 40 -> 71/3 = 23;
        // x2: 91/3 = 30; x3: 20 30 40 50 40 -> 111/3 = 37; x4: 30 40 50 50 50 -> 141/3 = 47.
        // avg (150 + 2) / 5 = 30.
        {{{0, 0}, {4, 0}}, 47, 13, 30, {4, 0}, {0, 0}, "horizontal from column 0"},
        {{{4, 0}, {0, 0}}, 47, 13, 30, {4, 0}, {0, 0}, "horizontal, ends swapped"},
        // Inside the frame the neighbours come from the row, whatever the
        // line's length: x2 alone would be 30, x3 37.
        {{{2, 0}, {3, 0}}, 37, 30, 34, {3, 0}, {2, 0}, "short horizontal"},
        // Column 0: 10 60 110 160.
        // y0: 10 10 10 60 110 -> 81/3 = 27; y1: 60 10 60 110 160 -> 231/3 = 77;
        // y2: 10 60 110 160 110 -> 281/3 = 93; y3: 60 110 160 160 160 -> 431/3 = 143.
        // avg (340 + 2) / 4 = 85.
        {{{0, 3}, {0, 0}}, 143, 27, 85, {0, 3}, {0, 0}, "vertical"},
        // s = 0.75, points (0,0) (1,1) (2,2) (3,2) (4,3): 1.5 rounds half up.
        // Only list position 2 (130) lends its value, the rest use the centre:
        // 10 10 10 10 130 -> 31/3 = 10; 70 70 70 130 70 -> 211/3 = 70; 130;
        // 140 130 140 140 140 -> 421/3 = 140; 130 200 200 200 200 -> 601/3 = 200.
        // avg (550 + 2) / 5 = 110.
        {{{0, 0}, {4, 3}}, 200, 10, 110, {4, 3}, {0, 0}, "gentle slope"},
        // s = 3: y = i, x = round(y / 3 + 1): (1,0) (1,1) (2,2) (2,3); with
        // four points no position lends its value: samples 20 70 130 180.
        {{{1, 0}, {2, 3}}, 180, 20, 100, {2, 3}, {1, 0}, "steep, rising"},
        // s = -3 from (1,3): y = 3 - i, x = round((y - 3) / -3 + 1):
        // (1,3) (1,2) (2,1) (2,0): samples 170 120 80 30, avg 402/4 = 100.
        {{{2, 0}, {1, 3}}, 170, 30, 100, {1, 3}, {2, 0}, "steep, falling"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // Zeroing the reading first keeps leftovers from one case from passing the next.
        irtemp_reading_t r{};
        ASSERT_EQ(get_line_temp(f.data.data(), f.res, c.line, &r), 0);
        EXPECT_EQ(r.max, c.max);
        EXPECT_EQ(r.min, c.min);
        EXPECT_EQ(r.avg, c.avg);
        EXPECT_TRUE(same(r.max_point, c.max_point)) << r.max_point.x << "," << r.max_point.y;
        EXPECT_TRUE(same(r.min_point, c.min_point)) << r.min_point.x << "," << r.min_point.y;
    }
}

// All samples are equal, yet both max_point and min_point must be (4, 1), the line's last point:
// an equal sample replaces an earlier position.
TEST(LineTemp, LastOfEqualSamplesWins) {
    const std::vector<uint16_t> flat(20, 500);
    irtemp_reading_t r{};
    // The flat frame is 5 wide and 4 high, and the line runs along row 1.
    ASSERT_EQ(get_line_temp(flat.data(), (4u << 16) | 5u, irtemp_line_t{{0, 1}, {4, 1}}, &r), 0);
    EXPECT_EQ(r.avg, 500);
    EXPECT_TRUE(same(r.max_point, {4, 1}));
    EXPECT_TRUE(same(r.min_point, {4, 1}));
}

// At log level 0 the line's kind is reported with the "razuduzar debug [" prefix.
TEST(LineTemp, KindIsLoggedAtDebugLevel) {
    const ramp_frame f;
    irtemp_reading_t r{};
    const struct {
        irtemp_line_t line;
        const char *text;
    } cases[] = {
        {{{0, 0}, {4, 0}}, "this is horizontal line temperture\n"},
        {{{0, 0}, {0, 3}}, "this is vertical line temperture\n"},
        {{{0, 0}, {4, 3}}, "this is slope line temperture\n"},
    };
    for (const auto &c : cases) {
        // The return value is ignored here; only the logged kind is checked.
        const std::string log = irtemp_output(0, [&] { get_line_temp(f.data.data(), f.res, c.line, &r); });
        EXPECT_TRUE(contains(log, std::string("razuduzar debug [")));
        EXPECT_TRUE(contains(log, c.text)) << log;
    }
}

// A line of zero length is refused as a point. Lines reaching column 5 or row 4, negative ends and
// extreme ints are refused as not valid.
TEST(LineTemp, Refusals) {
    const ramp_frame f;
    const struct {
        irtemp_line_t line;
        const char *text;
    } cases[] = {
        {{{2, 2}, {2, 2}}, "this is point temperture\n"},
        {{{0, 0}, {5, 0}}, "line parameter is not valid\n"},
        {{{-1, 0}, {3, 0}}, "line parameter is not valid\n"},
        {{{0, 0}, {0, 4}}, "line parameter is not valid\n"},
        {{{INT32_MIN, 0}, {INT32_MAX, 3}}, "line parameter is not valid\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Non-zero prefill, so any write made during a refusal would show in max or min_point.y.
        irtemp_reading_t r{1, 2, 3, {4, 5}, {6, 7}};
        const std::string log =
            irtemp_output(1, [&] { EXPECT_EQ(get_line_temp(f.data.data(), f.res, c.line, &r), -1); });
        EXPECT_TRUE(contains(log, c.text)) << log;
        EXPECT_EQ(r.max, 1);
        EXPECT_EQ(r.min_point.y, 7);
    }
    irtemp_reading_t r{};
    EXPECT_EQ(get_line_temp(nullptr, f.res, irtemp_line_t{{0, 0}, {1, 0}}, &r), -1);
    EXPECT_EQ(get_line_temp(f.data.data(), f.res, irtemp_line_t{{0, 0}, {1, 0}}, nullptr), -1);
}

// The rect is given as x, y, w, h. On a linear ramp an interior 3 x 3 trimmed mean equals its
// centre, so each sample is just the pixel's own value.
TEST(RectTemp, InteriorOfARamp) {
    const ramp_frame f;
    irtemp_reading_t r{};
    // Columns 1..3, rows 1..2: every sample is its centre (70 80 90 / 120 130
    // 140); avg (630 + 3) / 6 = 105.
    ASSERT_EQ(get_rect_temp(f.data.data(), f.res, irtemp_rect_t{1, 1, 3, 2}, &r), 0);
    // The maximum is found at (3, 2) with 140 and the minimum at (1, 1) with 70.
    EXPECT_EQ(r.max, 140);
    EXPECT_EQ(r.min, 70);
    EXPECT_EQ(r.avg, 105);
    EXPECT_TRUE(same(r.max_point, {3, 2}));
    EXPECT_TRUE(same(r.min_point, {1, 1}));
    // A single pixel at the corner: the point reading.
    ASSERT_EQ(get_rect_temp(f.data.data(), f.res, irtemp_rect_t{0, 0, 1, 1}, &r), 0);
    EXPECT_EQ(r.avg, 19);
}

// A rect is refused when x + w reaches the width or y + h reaches the height, when w or h is zero
// or negative, when x or y is negative, and when x + w would pass 32 bits.
TEST(RectTemp, Refusals) {
    const ramp_frame f;
    const struct {
        irtemp_rect_t rect;
        const char *why;
    } cases[] = {
        {{0, 0, 5, 1}, "x + w equal to the width"},
        {{0, 0, 1, 4}, "y + h equal to the height"},
        {{1, 1, 0, 1}, "zero width (would divide by zero)"},
        {{1, 1, 1, 0}, "zero height (would divide by zero)"},
        {{3, 1, -2, 1}, "negative width"},
        {{-1, 0, 2, 2}, "negative x"},
        {{0, -1, 2, 2}, "negative y"},
        {{1, 1, INT32_MAX, 1}, "x + w past 32 bits"},
        {{INT32_MAX, 0, 1, 1}, "x at the limit"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // The avg of 3 must survive every refusal untouched.
        irtemp_reading_t r{1, 2, 3, {4, 5}, {6, 7}};
        const std::string log =
            irtemp_output(1, [&] { EXPECT_EQ(get_rect_temp(f.data.data(), f.res, c.rect, &r), -1); });
        EXPECT_TRUE(contains(log, "/get_rect_temp] the rect is invalid\n")) << log;
        EXPECT_EQ(r.avg, 3);
    }
    irtemp_reading_t r{};
    EXPECT_EQ(get_rect_temp(nullptr, f.res, irtemp_rect_t{0, 0, 1, 1}, &r), -1);
    EXPECT_EQ(get_rect_temp(f.data.data(), f.res, irtemp_rect_t{0, 0, 1, 1}, nullptr), -1);
}

// A value above high gives HIGH, below low gives LOW, and one equal to either limit gives NONE.
// High below low gives INVALID whatever the value. The limits are signed, so 0 is above a high of
// -1.
TEST(Alarms, PointAgainstThresholds) {
    const struct {
        int32_t high, low;
        uint16_t value;
        int32_t want;
    } cases[] = {
        {100, 50, 101, IRTEMP_ALARM_HIGH}, {100, 50, 100, IRTEMP_ALARM_NONE},
        {100, 50, 50, IRTEMP_ALARM_NONE},  {100, 50, 49, IRTEMP_ALARM_LOW},
        {50, 50, 50, IRTEMP_ALARM_NONE},   {10, 20, 15, IRTEMP_ALARM_INVALID},
        {10, 20, 0, IRTEMP_ALARM_INVALID}, {10, 20, 65535, IRTEMP_ALARM_INVALID},
        {100, -5, 0, IRTEMP_ALARM_NONE},   {-1, -5, 0, IRTEMP_ALARM_HIGH},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(point_over_threshold_alarm(irtemp_threshold_t{c.high, c.low}, c.value), c.want);
    }
}

// A reading gives HIGH when max or avg is above high and LOW when min or avg is below low. When
// both apply, HIGH is returned.
TEST(Alarms, ReadingAgainstThresholds) {
    const struct {
        int32_t high, low;
        uint16_t max, min, avg;
        int32_t want;
    } cases[] = {
        {100, 50, 101, 60, 80, IRTEMP_ALARM_HIGH},   // max above
        {100, 50, 90, 60, 101, IRTEMP_ALARM_HIGH},   // avg above
        {100, 50, 101, 40, 80, IRTEMP_ALARM_HIGH},   // high wins over low
        {100, 50, 90, 49, 70, IRTEMP_ALARM_LOW},     // min below
        {100, 50, 90, 60, 49, IRTEMP_ALARM_LOW},     // avg below
        {100, 50, 100, 50, 75, IRTEMP_ALARM_NONE},   // on both limits
        {40, 50, 45, 45, 45, IRTEMP_ALARM_INVALID},  // high below low
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.want);
        // The positions play no part in the threshold check, so they are left at zero.
        const irtemp_reading_t r{c.max, c.min, c.avg, {0, 0}, {0, 0}};
        EXPECT_EQ(line_rect_over_threshold_alarm(irtemp_threshold_t{c.high, c.low}, r), c.want);
    }
}

}  // namespace
