// Second-family files through libradx: the front library reads the vendor
// tag (or the model override), loads libv_vexa from the plug-in list and
// forwards every call to it.
#include <gtest/gtest.h>

#include <vector>

#include <radx/radx.h>
#include "sample_vexa.h"
#include "samples.h"

namespace {

// Each output slot gets a buffer of exactly pixels × element size in bytes: 3 per RGB pixel, 2 per
// raw count or tenth, and 4 per float. Every call must succeed on every sample.
TEST(EndToEnd, EverySampleOpensRendersStretchesAndMeasures) {
    for (const auto &s : radx::samples::vexa_samples()) {
        SCOPED_TRACE(s.name);
        RADX_CONTEXT_t *h = nullptr;
        ASSERT_EQ(radx_create_from_rjpeg(s.data.data(), static_cast<int32_t>(s.data.size()), &h), 0);
        RADX_RESOLUTION_t r{};
        ASSERT_EQ(radx_get_rjpeg_resolution(h, &r), 0);
        const size_t pixels = size_t{r.width} * r.height;
        std::vector<uint8_t> rgb(pixels * 3);
        std::vector<float> stretched(pixels), celsius(pixels);
        std::vector<int16_t> tenths(pixels);
        std::vector<uint16_t> raw(pixels);
        EXPECT_EQ(radx_get_original_raw(h, raw.data(), static_cast<int32_t>(pixels * 2)), 0);
        EXPECT_EQ(radx_process(h, rgb.data(), static_cast<int32_t>(rgb.size())), 0);
        EXPECT_EQ(radx_process_strech(h, stretched.data(), static_cast<int32_t>(pixels * 4)), 0);
        EXPECT_EQ(radx_measure(h, tenths.data(), static_cast<int32_t>(pixels * 2)), 0);
        EXPECT_EQ(radx_measure_ex(h, celsius.data(), static_cast<int32_t>(pixels * 4)), 0);
        RADX_COLOR_BAR_t bar{};
        EXPECT_EQ(radx_get_color_bar_adaptive_params(h, &bar), 0);
        // The adaptive bar must come back with low strictly below high, so rendering under it has
        // a non-empty range.
        EXPECT_LT(float{bar.low}, float{bar.high});
        const RADX_COLOR_BAR_t manual{1, 40.0f, 0.0f};
        EXPECT_EQ(radx_set_color_bar(h, &manual), 0);
        // Rendering again after the manual bar is set runs the render path under a manual bar as
        // well as the automatic one.
        EXPECT_EQ(radx_process(h, rgb.data(), static_cast<int32_t>(rgb.size())), 0);
        RADX_PSEUDO_COLOR_LUT_t lut;
        EXPECT_EQ(radx_get_pseudo_color_lut(h, &lut), 0);
        EXPECT_EQ(radx_destroy(h), 0);
    }
}

// With the vendor tag turned off, only the model override can select the plug-in. The file from
// the default options opens and reports rjpeg version 0x100.
TEST(EndToEnd, ModelOverrideAppliesOnlyAt640x512) {
    radx::samples::vexa_file_options o;
    o.magic = false;
    o.model = "ORLEN2-FIELD-PLUS";
    const auto good = radx::samples::vexa_file(o);
    RADX_CONTEXT_t *h = nullptr;
    ASSERT_EQ(radx_create_from_rjpeg(good.data(), static_cast<int32_t>(good.size()), &h), 0);
    RADX_RJPEG_VERSION_t v{};
    EXPECT_EQ(radx_get_rjpeg_version(h, &v), 0);
    EXPECT_EQ(v.rjpeg, 0x100u);
    EXPECT_EQ(radx_destroy(h), 0);

    // The same camera model with other EXIF dimensions matches no plug-in.
    const auto other = radx::samples::rjpeg_writer()
                           .exif("Vexa", "ORLEN2-FIELD-PLUS", 320, 256)
                           .app(4, radx::samples::vexa_app4_payload(o))
                           .build();
    h = nullptr;
    // The same model and APP4 payload, but with EXIF dimensions of 320 × 256, must be refused with
    // -7.
    EXPECT_EQ(radx_create_from_rjpeg(other.data(), static_cast<int32_t>(other.size()), &h), -7);
}

// Isotherm bounds that are equal and a brightness of 101 are both refused with -3.
TEST(EndToEnd, FrontLibraryRefusalsNeverReachThePlugin) {
    const auto samples = radx::samples::vexa_samples();
    const auto &s = samples.front();
    RADX_CONTEXT_t *h = nullptr;
    ASSERT_EQ(radx_create_from_rjpeg(s.data.data(), static_cast<int32_t>(s.data.size()), &h), 0);
    const RADX_ISOTHERM_t equal{1, 30.0f, 30.0f};
    EXPECT_EQ(radx_set_isotherm(h, &equal), -3);
    const RADX_ENHANCEMENT_PARAMS_t bright{101};
    EXPECT_EQ(radx_set_enhancement_params(h, &bright), -3);
    RADX_ENHANCEMENT_PARAMS_t got{};
    // Reading back gives 50 after the refused set, so a refusal leaves the earlier brightness in
    // place.
    EXPECT_EQ(radx_get_enhancement_params(h, &got), 0);
    EXPECT_EQ(got.brightness, 50);
    EXPECT_EQ(radx_destroy(h), 0);
}

}  // namespace
