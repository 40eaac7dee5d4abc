// The paramline sample files open in the plug-in and read back the scene
// they were made from.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "lumo_log.h"
#include "lumo_test_support.h"
#include "platform.h"
#include <radx/radx.h>
#include "sample_lumo.h"
#include "samples.h"
#include "scene.h"

using namespace radx::samples;

namespace {

// Opens each bundled paramline sample, and files built from chosen scene options, in the plug-in.
// It checks that every output slot fills a whole frame and that measured temperatures follow the
// synthetic scene the file was made from. bind fills the vendor table through
// lumo_test::bind_plugin. A failed bind is recorded but still returns the zeroed table, so each
// test then asserts that create_from_rjpeg is set before calling it. Every context created in a
// loop pass is destroyed at the end of that pass.
RADX_VENDOR_API_t bind() {
    RADX_VENDOR_API_t api{};
    EXPECT_TRUE(lumo_test::bind_plugin(api));
    return api;
}

}  // namespace

TEST(LumoSamples, EveryFileOpensRendersAndMeasures) {
    const RADX_VENDOR_API_t api = bind();
    ASSERT_NE(api.create_from_rjpeg, nullptr);
    const std::vector<sample_file> files = lumo_samples();
    ASSERT_FALSE(files.empty());
    // Sizes go to the slots in bytes, not pixels: for the 327680-pixel frame, RGB takes 983040
    // bytes, the float outputs take 1310720 and the int16 tenths take 655360.
    constexpr int32_t n = 640 * 512;
    for (const sample_file &f : files) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.kind, "lumo");
        void *ctx = nullptr;
        ASSERT_EQ(api.create_from_rjpeg(f.data.data(), static_cast<int32_t>(f.data.size()), &ctx), 0);
        std::vector<uint8_t> rgb(n * 3);
        std::vector<float> stretched(n), celsius(n);
        std::vector<int16_t> tenths(n);
        EXPECT_EQ(api.process(ctx, rgb.data(), n * 3), 0);
        EXPECT_EQ(api.process_strech(ctx, stretched.data(), n * 4), 0);
        EXPECT_EQ(api.measure(ctx, tenths.data(), n * 2), 0);
        EXPECT_EQ(api.measure_ex(ctx, celsius.data(), n * 4), 0);
        RADX_COLOR_BAR_t bar{};
        EXPECT_EQ(api.get_color_bar(ctx, &bar), 0);
        // The range that process leaves in the color bar must be ordered and must lie inside the
        // plausible span of the samples.
        EXPECT_LT(float{bar.low}, float{bar.high});
        EXPECT_GT(float{bar.low}, -35.0f);
        EXPECT_LT(float{bar.high}, 520.0f);
        api.destroy(ctx);
    }
}

TEST(LumoSamples, ReadingsFollowTheScene) {
    const RADX_VENDOR_API_t api = bind();
    ASSERT_NE(api.create_from_rjpeg, nullptr);
    // Each row gives a curve set, a range flag, emissivity in hundredths, an offset in tenths of a
    // degree and a hot spot. For example, set 2 with flag 1 selects table 4, whose top entry of
    // 5100 tenths (510 degC) lies above the 480 degC hot spot, so the hottest pixel can still read
    // it.
    const struct { uint8_t set; int16_t flag; uint16_t e; int16_t offset; float hot; } cases[] = {
        {1, 0, 95, 0, 140.0f}, {2, 1, 95, 0, 480.0f}, {3, 0, 100, -5, 140.0f}, {10, 1, 90, 0, 300.0f},
        {11, 0, 95, 3, 140.0f}, {3, 1, 95, 0, 480.0f},
    };
    constexpr int32_t n = 640 * 512;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "set " << int(c.set) << " flag " << c.flag);
        lumo_sample_options o;
        o.curve_set = c.set;
        o.range_flag = c.flag;
        o.emissivity = c.e;
        o.temperature_offset = c.offset;
        o.scene.hot_spot_c = c.hot;
        if (c.flag != 0) o.scene.cold_spot_c = 0.0f;
        // The expected scene and the file are built from the same options, so the readings can be
        // compared pixel by pixel.
        const std::vector<float> scene = scene_celsius(640, 512, o.scene);
        const bytes file = lumo_file(o);
        void *ctx = nullptr;
        ASSERT_EQ(api.create_from_rjpeg(file.data(), static_cast<int32_t>(file.size()), &ctx), 0);
        std::vector<float> celsius(n);
        ASSERT_EQ(api.measure_ex(ctx, celsius.data(), n * 4), 0);
        double worst = 0;
        // worst ends as the largest absolute difference over all pixels, in degC.
        for (int32_t i = 0; i < n; ++i) worst = std::max(worst, std::fabs(double(celsius[i]) - scene[i]));
        // One curve step (0.1 to 0.5 degC) at most; at emissivity 0.95 the
        // high-temperature term jumps from 155.0 to 157.4 degC, and scene
        // pixels inside that gap read up to 2.4 degC off.
        const bool gap = c.e == 95 && c.hot > 157.5f;
        // Row {2, 1, 95, 0, 480} takes the 2.5 bound. Rows {3, 0, 100, -5, 140} and {10, 1, 90, 0,
        // 300} keep 0.5 because their emissivity is not 95.
        EXPECT_LT(worst, gap ? 2.5 : 0.5);
        const auto [lo, hi] = std::minmax_element(celsius.begin(), celsius.end());
        EXPECT_NEAR(*hi, c.hot, 1.0);
        EXPECT_GT(*lo, -25.0f);
        api.destroy(ctx);
    }
}
