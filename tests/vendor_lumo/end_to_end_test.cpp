// Paramline sample files through the public interface of libradx: the front
// library picks this plug-in by the vendor tag and forwards every call.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <radx/radx.h>
#include "samples.h"

using namespace radx::samples;

namespace {
// Pixel count of one sample frame; each buffer size passed below is this times the bytes per
// value: 3 for RGB, 4 for float, 2 for int16 tenths.
constexpr int32_t pixels = 640 * 512;
}

// Each sample is opened and checked for 640 by 512 and its reported versions, then rendered,
// stretched and measured both ways; then settings go through the front library's setters and the
// frame is rendered and measured again.
TEST(LumoEndToEnd, SamplesOpenRenderStretchAndMeasure) {
    for (const sample_file &f : lumo_samples()) {
        SCOPED_TRACE(f.name);
        RADX_CONTEXT_t *h = nullptr;
        ASSERT_EQ(radx_create_from_rjpeg(f.data.data(), static_cast<int32_t>(f.data.size()), &h), 0);
        ASSERT_NE(h, nullptr);
        RADX_RESOLUTION_t r{};
        EXPECT_EQ(radx_get_rjpeg_resolution(h, &r), 0);
        EXPECT_EQ(r.width, 640u);
        EXPECT_EQ(r.height, 512u);
        RADX_RJPEG_VERSION_t v{};
        EXPECT_EQ(radx_get_rjpeg_version(h, &v), 0);
        EXPECT_EQ(v.rjpeg, 2u);
        EXPECT_EQ(v.curve, 3u);

        std::vector<uint8_t> rgb(pixels * 3);
        std::vector<float> stretched(pixels), celsius(pixels);
        std::vector<int16_t> tenths(pixels);
        EXPECT_EQ(radx_process(h, rgb.data(), pixels * 3), 0);
        EXPECT_EQ(radx_process_strech(h, stretched.data(), pixels * 4), 0);
        EXPECT_EQ(radx_measure(h, tenths.data(), pixels * 2), 0);
        EXPECT_EQ(radx_measure_ex(h, celsius.data(), pixels * 4), 0);
        // Samples every 4099th pixel: the int16 reading in tenths must agree with ten times the
        // float reading to within half a tenth, and each stretched value must lie in 0 to 255.
        for (int32_t i = 0; i < pixels; i += 4099) {
            const float want = 10 * celsius[i];
            EXPECT_NEAR(tenths[i], want, 0.5f) << i;
            EXPECT_GE(stretched[i], 0.0f);
            EXPECT_LE(stretched[i], 255.0f);
        }
        RADX_COLOR_BAR_t bar{};
        EXPECT_EQ(radx_get_color_bar_adaptive_params(h, &bar), 0);
        EXPECT_LT(float{bar.low}, float{bar.high});

        // A manual bar and an isotherm through the front library's checks.
        const RADX_COLOR_BAR_t manual{1, 60.0f, 0.0f};
        EXPECT_EQ(radx_set_color_bar(h, &manual), 0);
        const RADX_ISOTHERM_t iso{1, 40.0f, 20.0f};
        EXPECT_EQ(radx_set_isotherm(h, &iso), 0);
        EXPECT_EQ(radx_set_pseudo_color(h, RADX_PSEUDO_COLOR_RAINBOW), 0);
        const RADX_ENHANCEMENT_PARAMS_t e{70};
        EXPECT_EQ(radx_set_enhancement_params(h, &e), 0);
        EXPECT_EQ(radx_process(h, rgb.data(), pixels * 3), 0);
        const RADX_MEASUREMENT_PARAMS_t m{3.0f, 55.0f, 0.9f, 25.0f};
        EXPECT_EQ(radx_set_measurement_params(h, &m), 0);
        EXPECT_EQ(radx_measure(h, tenths.data(), pixels * 2), 0);
        EXPECT_EQ(radx_destroy(h), 0);
    }
}

// Two handles must share no state: changing and destroying the first must leave the second's
// readings and palette as they were.
TEST(LumoEndToEnd, TwoHandlesAreIndependent) {
    const std::vector<sample_file> files = lumo_samples();
    ASSERT_GE(files.size(), 2u);
    RADX_CONTEXT_t *a = nullptr, *b = nullptr;
    ASSERT_EQ(radx_create_from_rjpeg(files[0].data.data(), static_cast<int32_t>(files[0].data.size()), &a), 0);
    ASSERT_EQ(radx_create_from_rjpeg(files[1].data.data(), static_cast<int32_t>(files[1].data.size()), &b), 0);
    std::vector<float> tb(pixels), again(pixels);
    ASSERT_EQ(radx_measure_ex(b, tb.data(), pixels * 4), 0);
    // Only handle a gets palette 9; b's palette is read after a is destroyed, so a shared setting
    // would show up there.
    ASSERT_EQ(radx_set_pseudo_color(a, 9), 0);
    ASSERT_EQ(radx_destroy(a), 0);
    ASSERT_EQ(radx_measure_ex(b, again.data(), pixels * 4), 0);
    // Vector equality compares every float exactly, so any change to b's frame, even in one pixel,
    // fails here.
    EXPECT_EQ(again, tb);
    RADX_PSEUDO_COLOR_t pb = -1;
    ASSERT_EQ(radx_get_pseudo_color(b, &pb), 0);
    EXPECT_EQ(pb, 1);  // the second file's own palette
    EXPECT_EQ(radx_destroy(b), 0);
}
