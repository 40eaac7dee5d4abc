// Enhancement end to end: equalization with its range walk, limited
// accumulation, map and stretch limits, then the detail layer. With zero
// detail gains the output is the equalized image itself.
#include <cmath>
#include <cstring>
#include <limits>

#include "irproc_test.h"

using zv_test::agc_only_params;
using zv_test::logged;
using zv_test::res_of;
using zv_test::scene;
using zv_test::scene_map;

namespace {

const image_res scene_res = res_of(zv_test::scene_width, zv_test::scene_height);

// Output of each scene value (100, 200, 300, 400, 16383) under `p`.
std::vector<uint16_t> enhance_scene(const enhance_param &p, bool localized = false) {
    const std::vector<uint16_t> src = scene();
    std::vector<uint16_t> dst(src.size(), 0xBEEF);
    const int32_t status = localized ? y14_image_enhance_localized_stretch(src.data(), scene_res, &p, dst.data())
                                     : y14_image_enhance(src.data(), scene_res, &p, dst.data());
    EXPECT_EQ(status, 0);
    // Every pixel of a value must come out alike; report one of each.
    const uint16_t values[] = {100, 200, 300, 400, 16383};
    std::vector<uint16_t> out;
    for (const uint16_t v : values) {
        int first = -1;
        for (size_t i = 0; i < src.size(); ++i) {
            if (src[i] != v) continue;
            if (first < 0) first = static_cast<int>(i);
            EXPECT_EQ(dst[i], dst[static_cast<size_t>(first)]) << "value " << v << " pixel " << i;
        }
        out.push_back(dst[static_cast<size_t>(first)]);
    }
    return out;
}

enhance_param with_stretch(uint8_t enable, uint16_t low, uint16_t high) {
    enhance_param p = agc_only_params();
    p.agc_param.stretch_param = {enable, low, high};
    return p;
}

}  // namespace

TEST(Agc, SceneMapWorkedByHand) {
    EXPECT_EQ(enhance_scene(agc_only_params()),
              (std::vector<uint16_t>{scene_map(100), scene_map(200), scene_map(300), scene_map(400), 16383}));
}

TEST(Agc, StretchLimits) {
    // map[150] = 16383 x 53 / 315 = 2756, map[350] = 16383 x 267 / 315 = 13886,
    // map[101] = 16383 x 4 / 315 = 208; then (u - low) x 16383 / (high - low).
    const struct {
        const char *what;
        uint8_t enable;
        uint16_t low, high;
        std::vector<uint16_t> want;  // for 100, 200, 300, 400, 16383
    } cases[] = {
        {"inside the range: used as given", 1, 150, 350, {0, 4364, 12555, 16383, 16383}},
        // both become map[398] = map[399] = 16383: everything is at or below
        {"above the range: upper index - 1 and upper index", 1, 500, 600, {0, 0, 0, 0, 0}},
        {"below the range: lower index and lower index + 1", 1, 20, 50, {0, 16383, 16383, 16383, 16383}},
        // a color bar above about 750 degrees: the high limit is held to
        // 16383 (map 16383) instead of indexing past the map;
        // 2965 x 16383 / 13627 = 3564, 8530 x 16383 / 13627 = 10255
        {"high limit past 14 bits", 1, 150, 20000, {0, 3564, 10255, 16383, 16383}},
        {"both limits past 14 bits", 1, 20000, 30000, {0, 0, 0, 0, 0}},
        {"disabled: map only", 0, 150, 350, {156, 5721, 11286, 16383, 16383}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(enhance_scene(with_stretch(c.enable, c.low, c.high)), c.want);
    }
}

TEST(Agc, BadStretchEnableFallsBackToTheMap) {
    std::vector<uint16_t> out;
    const std::string text = logged([&] { out = enhance_scene(with_stretch(2, 150, 350)); });
    EXPECT_EQ(out, (std::vector<uint16_t>{156, 5721, 11286, 16383, 16383}));
    EXPECT_THAT(text, testing::HasSubstr("/check_stretch_param] error parameter:stretch_param.enable\n"));
}

TEST(Agc, DisabledStretchIsADebugLine) {
    const std::string text = logged([] { enhance_scene(agc_only_params()); });
    EXPECT_THAT(text, testing::MatchesRegex(
                          "zevaroravira debug \\[zevaroravira:[0-9]+/check_stretch_param\\] stretch disabled\n"));
}

TEST(Agc, LocalizedStretchSpreadsOnlyTheBand) {
    // Mapped limits 2756..13886: 156 and 16383 lie outside and keep their value.
    EXPECT_EQ(enhance_scene(with_stretch(1, 150, 350), true),
              (std::vector<uint16_t>{156, 4364, 12555, 16383, 16383}));
}

TEST(Agc, EmptyAccumulationKeepsValues) {
    // 3 pixels at 100 set the lower index at 100; the 997 at 101 pass the
    // high threshold there, so the upper index is 100 too and nothing
    // accumulates: the map is the identity.
    std::vector<uint16_t> src(1000, 101);
    src[0] = src[500] = src[999] = 100;
    std::vector<uint16_t> dst(src.size());
    const enhance_param p = agc_only_params();
    ASSERT_EQ(y14_image_enhance(src.data(), res_of(100, 10), &p, dst.data()), 0);
    EXPECT_EQ(dst, src);
}

TEST(Agc, AllSaturatedIsAcceptedAndStaysSaturated) {
    // Nothing is counted: both indices stay 0 and the image passes. The
    // stretch limits then move to -1 and 0, and -1 is held to 0.
    const std::vector<uint16_t> src(1000, 16383);
    std::vector<uint16_t> dst(src.size());
    enhance_param p = agc_only_params();
    p.agc_param.stretch_param = {1, 0, 100};
    ASSERT_EQ(y14_image_enhance(src.data(), res_of(100, 10), &p, dst.data()), 0);
    EXPECT_EQ(dst, src);
}

TEST(Agc, RejectedImages) {
    std::vector<uint16_t> ramp(1000);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint16_t>(1000 + i);
    std::vector<uint16_t> two_saturated = ramp, one_saturated = ramp;
    two_saturated[10] = two_saturated[20] = 16383;  // 998 counted, never above 998
    one_saturated[10] = 16383;
    const struct {
        const char *what;
        std::vector<uint16_t> src;
        uint32_t width, height;
        int32_t status;
    } cases[] = {
        // 1000 pixels: lower index 5000, upper 4999
        {"uniform, 1000 pixels", std::vector<uint16_t>(1000, 5000), 40, 25, -4},
        // 100 pixels: no pixel discarded, the walk never passes 100
        {"uniform, 100 pixels", std::vector<uint16_t>(100, 5000), 10, 10, -4},
        {"uniform, 499 pixels", std::vector<uint16_t>(499, 1), 499, 1, -4},
        {"0.2 % saturated", two_saturated, 100, 10, -4},
        {"0.1 % saturated", one_saturated, 100, 10, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint16_t> dst(c.src.size(), 0xBEEF);
        const enhance_param p = zv_test::adapter_params();
        int32_t status = 0;
        const std::string text =
            logged([&] { status = y14_image_enhance(c.src.data(), res_of(c.width, c.height), &p, dst.data()); });
        EXPECT_EQ(status, c.status);
        if (c.status == 0) continue;
        EXPECT_THAT(text, testing::HasSubstr("/y14_image_auto_gain_control] error source image\n"));
        EXPECT_THAT(text, testing::HasSubstr("/y14_image_enhance] y14 image auto gain control failed\n\n"));
        EXPECT_EQ(dst, std::vector<uint16_t>(c.src.size(), 0xBEEF));
    }
}

TEST(Agc, BadParameters) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char *what;
        void (*spoil)(enhance_param &);
        const char *message;
    } cases[] = {
        {"limits reversed, stretch off",
         [](enhance_param &p) { p.agc_param.stretch_param = {0, 3000, 1000}; }, "lower_limit > upper_limit\n"},
        {"limits reversed, stretch on",
         [](enhance_param &p) { p.agc_param.stretch_param = {1, 3000, 1000}; }, "lower_limit > upper_limit\n"},
        {"NaN discard ratio", [](enhance_param &p) { p.agc_param.upper_discard_ratio = nan; },
         "agc_param out of range\n"},
        {"infinite bin cap", [](enhance_param &p) { p.agc_param.bin_limit_ratio = INFINITY; },
         "agc_param out of range\n"},
        {"negative bin floor", [](enhance_param &p) { p.agc_param.bin_floor_ratio = -0.5f; },
         "agc_param out of range\n"},
        {"output range above 1", [](enhance_param &p) { p.agc_param.output_range_ratio = 1.5f; },
         "agc_param out of range\n"},
        {"NaN offset", [](enhance_param &p) { p.agc_param.output_offset_ratio = nan; }, "agc_param out of range\n"},
        {"negative gain", [](enhance_param &p) { p.agc_param.max_gain = -1; }, "agc_param out of range\n"},
        {"NaN detail gain", [](enhance_param &p) { p.dde_param.detail_gain[1] = nan; }, "dde_param out of range\n"},
        {"infinite detail gain", [](enhance_param &p) { p.dde_param.detail_gain[2] = -INFINITY; },
         "dde_param out of range\n"},
    };
    const std::vector<uint16_t> src = scene();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        enhance_param p = zv_test::adapter_params();
        c.spoil(p);
        const enhance_param before = p;
        std::vector<uint16_t> dst(src.size(), 0xBEEF);
        int32_t status = 0;
        const std::string text = logged([&] { status = y14_image_enhance(src.data(), scene_res, &p, dst.data()); });
        EXPECT_EQ(status, -1);
        EXPECT_THAT(text, testing::HasSubstr(c.message));
        EXPECT_EQ(dst, std::vector<uint16_t>(src.size(), 0xBEEF));
        EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);  // read only
    }
}

TEST(Agc, NullPointers) {
    const std::vector<uint16_t> src = scene();
    std::vector<uint16_t> dst(src.size());
    const enhance_param p = zv_test::adapter_params();
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        int32_t status = 0;
        const std::string text = logged([&] {
            status = y14_image_enhance(which == 0 ? nullptr : src.data(), scene_res, which == 1 ? nullptr : &p,
                                       which == 2 ? nullptr : dst.data());
        });
        EXPECT_EQ(status, -1);
        EXPECT_THAT(text, testing::EndsWith("/y14_image_enhance] data is NULL\n"));
    }
}

TEST(Dde, DetailLayerOnTheScene) {
    // The adapter's curve on top of the map. At (6, 51) the 400 to the left
    // (weight 36) lifts the blur to 80400 / 256 = 314: detail -14, gain 250,
    // 11286 - 3500. At (7, 50) the 400 above and the 100 below give
    // 73200 / 256 = 285: detail 15, gain 250, 11286 + 3750. At (8, 50) the
    // 100 among 300s blurs to 253: detail -153, gain 80, far below 0. At
    // (6, 50) the 400 blurs to 323: detail 77, on top of 16383.
    const std::vector<uint16_t> src = scene();
    std::vector<uint16_t> dst(src.size());
    const enhance_param p = zv_test::adapter_params();
    ASSERT_EQ(y14_image_enhance(src.data(), scene_res, &p, dst.data()), 0);
    const auto at = [&](uint32_t y, uint32_t x) { return dst[y * zv_test::scene_width + x]; };
    EXPECT_EQ(at(6, 51), 7786);
    EXPECT_EQ(at(7, 50), 15036);
    EXPECT_EQ(at(8, 50), 0);
    EXPECT_EQ(at(6, 50), 16383);
    EXPECT_EQ(at(2, 50), 5721);  // flat: no detail
    EXPECT_EQ(at(7, 10), 11286);
}
