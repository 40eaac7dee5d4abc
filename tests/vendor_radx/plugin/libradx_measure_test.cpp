// Both native classes end to end through libradx: the front library picks
// the plug-in from the EXIF model, and every call reaches the camera
// object through the vendor table.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <radx/radx.h>
#include "sample_native.h"
#include "samples.h"
#include "scene.h"

namespace {

using namespace radx;

// Owns one context for a test body: the constructor creates it from the file bytes and reads the
// resolution only if creation returned 0, and the destructor destroys it only if a context pointer
// was set.
class handle {
public:
    // On a failed creation `res` stays {0, 0}, so `pixels()` is 0 and every buffer sized from it
    // is empty; the tests therefore assert `status` before using the handle.
    explicit handle(const samples::bytes &file) {
        status = radx_create_from_rjpeg(file.data(), static_cast<int32_t>(file.size()), &h);
        if (status == 0) radx_get_rjpeg_resolution(h, &res);
    }
    ~handle() {
        if (h != nullptr) radx_destroy(h);
    }
    // The first factor is widened to size_t, so the product is formed in size_t.
    size_t pixels() const { return size_t{res.width} * res.height; }
    RADX_CONTEXT_t *h = nullptr;
    RADX_RESOLUTION_t res{0, 0};
    int32_t status = -1;
};

TEST(LibradxNative, SamplesOpenMeasureAndReportThemselves) {
    for (const auto &f : samples::native_samples()) {
        SCOPED_TRACE(f.name);
        handle img(f.data);
        ASSERT_EQ(img.status, 0);
        // The header version differs by class: class D reports 0x0102 and class G reports 1.
        const bool class_d = f.kind == "class-d";
        RADX_RJPEG_VERSION_t v{};
        ASSERT_EQ(radx_get_rjpeg_version(img.h, &v), 0);
        EXPECT_EQ(v.rjpeg, 1u);
        EXPECT_EQ(v.header, class_d ? 0x0102u : 1u);
        EXPECT_EQ(v.curve, 1u);

        const auto scene = samples::scene_celsius(img.res.width, img.res.height);
        ASSERT_EQ(scene.size(), img.pixels());
        // Expected counts come from the same scene through the generator for the sample's class,
        // each with a default-constructed second argument.
        const auto counts = class_d ? samples::class_d_counts(scene, {}) : samples::class_g_counts(scene, {});
        std::vector<uint16_t> raw(img.pixels());
        // Buffer sizes are given in bytes, two per 16-bit pixel.
        ASSERT_EQ(radx_get_original_raw(img.h, raw.data(), static_cast<int32_t>(raw.size() * 2)), 0);
        EXPECT_EQ(raw, counts);

        std::vector<int16_t> tenths(img.pixels());
        std::vector<float> celsius(img.pixels());
        ASSERT_EQ(radx_measure(img.h, tenths.data(), static_cast<int32_t>(tenths.size() * 2)), 0);
        // The float output needs four bytes per pixel, so a byte count sized for 16-bit values is
        // refused with RADX_ERROR_SIZE before the correctly sized call.
        EXPECT_EQ(radx_measure_ex(img.h, celsius.data(), static_cast<int32_t>(celsius.size() * 2)), RADX_ERROR_SIZE);
        ASSERT_EQ(radx_measure_ex(img.h, celsius.data(), static_cast<int32_t>(celsius.size() * 4)), 0);
        // Only every 101st pixel is checked. The float reading must lie within 0.2 degC of the
        // scene, and the tenths reading within 0.11 degC of the float reading: one tenth of
        // rounding plus slack.
        for (size_t i = 0; i < scene.size(); i += 101) {
            ASSERT_NEAR(celsius[i], scene[i], 0.2f) << "pixel " << i;
            ASSERT_NEAR(tenths[i] / 10.0f, celsius[i], 0.11f) << "pixel " << i;
        }
    }
}

TEST(LibradxNative, MeasurementParametersThroughTheFront) {
    for (const auto &f : samples::native_samples()) {
        SCOPED_TRACE(f.name);
        handle img(f.data);
        ASSERT_EQ(img.status, 0);
        // Emissivity 0.95 and a 23 degC value, as the comment below assumes; only the emissivity
        // is read back.
        const RADX_MEASUREMENT_PARAMS_t e95{5.0f, 70.0f, 0.95f, 23.0f};
        ASSERT_EQ(radx_set_measurement_params(img.h, &e95), 0);
        RADX_MEASUREMENT_PARAMS_t got{};
        ASSERT_EQ(radx_get_measurement_params(img.h, &got), 0);
        EXPECT_EQ(got.emissivity, 0.95f);
        // A hot object at 0.95 reads warmer than at 1.00 before 23 degC.
        std::vector<float> celsius(img.pixels());
        ASSERT_EQ(radx_measure_ex(img.h, celsius.data(), static_cast<int32_t>(celsius.size() * 4)), 0);
        const auto scene = samples::scene_celsius(img.res.width, img.res.height);
        // The index of the hottest scene pixel is its distance from `begin()` to the element found
        // by `max_element`.
        const size_t hottest = static_cast<size_t>(std::max_element(scene.begin(), scene.end()) - scene.begin());
        EXPECT_GT(celsius[hottest], scene[hottest] + 2.0f);

        // Only the first field changes, from 5.0 to 3.0; class D accepts the set, while class G
        // refuses it with RADX_ERROR_ALLOC.
        const RADX_MEASUREMENT_PARAMS_t near{3.0f, 70.0f, 1.0f, 23.0f};
        EXPECT_EQ(radx_set_measurement_params(img.h, &near), f.kind == "class-d" ? 0 : RADX_ERROR_ALLOC);
    }
}

TEST(LibradxNative, AdaptiveRangeAfterParameterChange) {
    // Class D forgets the adaptive range when the parameters change; class
    // G keeps it.
    for (const auto &f : samples::native_samples()) {
        SCOPED_TRACE(f.name);
        handle img(f.data);
        ASSERT_EQ(img.status, 0);
        RADX_COLOR_BAR_t bar{};
        // No adaptive range exists before the first `radx_process`.
        EXPECT_EQ(radx_get_color_bar_adaptive_params(img.h, &bar), RADX_ERROR_NOT_READY);
        std::vector<uint8_t> rgb(img.pixels() * 3);
        // Three bytes per pixel; processing a frame is what produces the adaptive range read next.
        ASSERT_EQ(radx_process(img.h, rgb.data(), static_cast<int32_t>(rgb.size())), 0);
        ASSERT_EQ(radx_get_color_bar_adaptive_params(img.h, &bar), 0);
        EXPECT_EQ(bar.manual_enable, 0);
        // Unary plus passes each field as a temporary value instead of binding a reference to the
        // struct member.
        EXPECT_LT(+bar.low, +bar.high);
        EXPECT_GT(+bar.low, -25.0f);
        EXPECT_LT(+bar.high, 155.0f);
        const RADX_MEASUREMENT_PARAMS_t m{10.0f, 60.0f, 0.9f, 20.0f};
        ASSERT_EQ(radx_set_measurement_params(img.h, &m), 0);
        EXPECT_EQ(radx_get_color_bar_adaptive_params(img.h, &bar), f.kind == "class-d" ? RADX_ERROR_NOT_READY : 0);
    }
}

TEST(LibradxNative, DestroyReleasesTheHandle) {
    const auto files = samples::native_samples();
    ASSERT_FALSE(files.empty());
    RADX_CONTEXT_t *h = nullptr;
    // A bare pointer rather than `handle`, so the test alone decides how many times destroy is
    // called.
    ASSERT_EQ(radx_create_from_rjpeg(files[0].data.data(), static_cast<int32_t>(files[0].data.size()), &h), 0);
    EXPECT_EQ(radx_destroy(h), 0);
    // Destroying the same pointer a second time returns RADX_ERROR_INVALID_HANDLE instead of 0.
    EXPECT_EQ(radx_destroy(h), RADX_ERROR_INVALID_HANDLE);
}

}  // namespace
