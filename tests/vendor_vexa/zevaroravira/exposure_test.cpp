// Gain-switch and overexposure decisions at their thresholds and shares.
// Eight-pixel frames make every share below a whole number of pixels:
// 8 x 0.25 = 2, 8 x 0.375 = 3, 8 x 0.125 = 1, exactly in single precision.
#include <array>
#include <cmath>
#include <limits>

#include "irproc_test.h"

using zv_test::logged;
using zv_test::res_of;

namespace {
using frame8 = std::array<uint16_t, 8>;
}

// The cases show the rules of the gain-switch decision. A pixel is hot at or above the high
// threshold and cold at or below the low one. The decision is 1 when the hot count is strictly
// above share times the pixel count, and 2 for the cold count in the same way. Cold wins when both
// pass. For example, 3 hot against 0.375 x 8 = 3 gives 0, while 3 against 0.25 x 8 = 2 gives 1.
TEST(GainSwitch, CountsAgainstShares) {
    const struct {
        const char *what;
        frame8 frame;
        gain_switch_param param;  // high prop, high threshold, low prop, low threshold
        uint8_t want;
    } cases[] = {
        {"3 hot, bound 3: not above", {100, 100, 100, 50, 50, 50, 50, 50}, {0.375f, 100, 1.0f, 10}, 0},
        {"3 hot, bound 2", {100, 100, 100, 50, 50, 50, 50, 50}, {0.25f, 100, 1.0f, 10}, 1},
        {"99 is below the high threshold", {100, 99, 99, 50, 50, 50, 50, 50}, {0.125f, 100, 1.0f, 10}, 0},
        {"equal to the high threshold counts", {100, 100, 99, 50, 50, 50, 50, 50}, {0.125f, 100, 1.0f, 10}, 1},
        {"3 cold, bound 3: not above", {10, 10, 10, 50, 50, 50, 50, 50}, {1.0f, 100, 0.375f, 10}, 0},
        {"3 cold, bound 2", {10, 10, 10, 50, 50, 50, 50, 50}, {1.0f, 100, 0.25f, 10}, 2},
        {"11 is above the low threshold", {10, 11, 11, 50, 50, 50, 50, 50}, {1.0f, 100, 0.125f, 10}, 0},
        {"both too many: cold wins", {100, 100, 100, 10, 10, 10, 50, 50}, {0.25f, 100, 0.25f, 10}, 2},
        {"high test first: 10 is hot, not cold", {10, 10, 10, 10, 10, 10, 10, 10}, {0.5f, 10, 0.0f, 20}, 1},
        {"negative share: any count reports", {50, 50, 50, 50, 50, 50, 50, 50}, {-0.125f, 100, 1.0f, 10}, 1},
        {"nothing at either end", {50, 50, 50, 50, 50, 50, 50, 50}, {0.0f, 100, 0.0f, 10}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // 0xEE is none of the decisions 0, 1 or 2, so a passing check proves the call wrote its
        // answer.
        uint8_t decision = 0xEE;
        // A 4 x 2 image is 8 pixels, so every share in the table multiplies out to a whole pixel
        // bound.
        ASSERT_EQ(gain_switch_detect(c.frame.data(), res_of(4, 2), &c.param, &decision), 0);
        EXPECT_EQ(decision, c.want);
    }
}

// Each refusal returns -1, logs its reason on the error sink and leaves the decision unwritten. A
// null frame and a null output both give the same message.
TEST(GainSwitch, Refusals) {
    const frame8 frame{};
    // NaN fails every comparison, so this case shows that the share range check rejects it rather
    // than letting it through as in range.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char *what;
        bool null_frame, null_out;
        gain_switch_param param;
        const char *message;
    } cases[] = {
        {"null frame", true, false, {0.5f, 100, 0.5f, 10}, "param is NULL\n"},
        {"null output", false, true, {0.5f, 100, 0.5f, 10}, "param is NULL\n"},
        {"high share 1.5", false, false, {1.5f, 100, 0.5f, 10}, "pixel_prop is out of range\n"},
        {"low share 1.01", false, false, {0.5f, 100, 1.01f, 10}, "pixel_prop is out of range\n"},
        {"high share NaN", false, false, {nan, 100, 0.5f, 10}, "pixel_prop is out of range\n"},
        {"low share infinite", false, false, {0.5f, 100, INFINITY, 10}, "pixel_prop is out of range\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t decision = 0xEE;
        int32_t status = 0;
        // logged opens both sinks before the call and closes them afterwards, so only this call's
        // error line is captured.
        const std::string text = logged([&] {
            status = gain_switch_detect(c.null_frame ? nullptr : frame.data(), res_of(4, 2), &c.param,
                                        c.null_out ? nullptr : &decision);
        });
        EXPECT_EQ(status, -1);
        // Only the end of the line is matched, because the prefix carries a source line number.
        EXPECT_THAT(text, testing::EndsWith(std::string("/gain_switch_detect] ") + c.message));
        EXPECT_EQ(decision, 0xEE);
    }
}

// Pixels at or above 1000 count, and the result is 1 only when the count is strictly above share x
// 8. So share 1 never reports, even with all 8 pixels saturated, because 8 > 8 fails. A negative
// share reports even with no pixels, because 0 > -4.
TEST(Overexposure, CountsAgainstShare) {
    const struct {
        const char *what;
        frame8 frame;
        float share;
        uint8_t want;
    } cases[] = {
        {"share 0: one pixel at the threshold", {1000, 0, 0, 0, 0, 0, 0, 0}, 0.0f, 1},
        {"share 0: 999 is below", {999, 0, 0, 0, 0, 0, 0, 0}, 0.0f, 0},
        {"share 1: all saturated never reports", {4000, 4000, 4000, 4000, 4000, 4000, 4000, 4000}, 1.0f, 0},
        {"one of 8 against bound 1", {1000, 0, 0, 0, 0, 0, 0, 0}, 0.125f, 0},
        {"two of 8 against bound 1", {1000, 1001, 0, 0, 0, 0, 0, 0}, 0.125f, 1},
        {"negative share", {0, 0, 0, 0, 0, 0, 0, 0}, -0.5f, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t out = 0xEE;
        // One row of 8 pixels, with the threshold fixed at 1000 for every case.
        ASSERT_EQ(overexposure_detect(c.frame.data(), res_of(8, 1), 1000, c.share, &out), 0);
        EXPECT_EQ(out, c.want);
    }
}

// Only the share is range-checked here; 1.5 and NaN both give the same message, and the output
// keeps its sentinel.
TEST(Overexposure, Refusals) {
    const frame8 frame{};
    const struct {
        const char *what;
        bool null_frame, null_out;
        float share;
        const char *message;
    } cases[] = {
        {"null frame", true, false, 0.5f, "param is NULL\n"},
        {"null output", false, true, 0.5f, "param is NULL\n"},
        {"share 1.5", false, false, 1.5f, "pixel_above_prop is out of range\n"},
        {"share NaN", false, false, std::numeric_limits<float>::quiet_NaN(), "pixel_above_prop is out of range\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t out = 0xEE;
        int32_t status = 0;
        const std::string text = logged([&] {
            status = overexposure_detect(c.null_frame ? nullptr : frame.data(), res_of(8, 1), 1000, c.share,
                                         c.null_out ? nullptr : &out);
        });
        EXPECT_EQ(status, -1);
        EXPECT_THAT(text, testing::EndsWith(std::string("/overexposure_detect] ") + c.message));
        EXPECT_EQ(out, 0xEE);
    }
}
