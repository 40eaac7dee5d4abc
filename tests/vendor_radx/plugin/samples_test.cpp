// The native sample files open in the plug-in and read back the scene they
// were written from, within a tenth and the float noise of the models.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "plugin_fixture.h"
#include "sample_native.h"
#include "samples.h"
#include "scene.h"

namespace {

TEST(NativeSamples, ReadBackTheScene) {
    const auto files = radx::samples::native_samples();
    ASSERT_EQ(std::count_if(files.begin(), files.end(), [](const auto &f) { return f.kind == "class-d"; }), 1);
    ASSERT_EQ(std::count_if(files.begin(), files.end(), [](const auto &f) { return f.kind == "class-g"; }), 2);
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        radx::test::opened img(f.data);
        ASSERT_EQ(img.status(), 0);
        RADX_RESOLUTION_t r{};
        ASSERT_EQ(img.api().get_rjpeg_resolution(img.ctx(), &r), 0);
        const auto scene = radx::samples::scene_celsius(r.width, r.height);
        std::vector<float> celsius(scene.size());
        ASSERT_EQ(img.api().measure_ex(img.ctx(), celsius.data(), static_cast<int32_t>(celsius.size() * 4)), 0);
        float worst = 0, lo = 1e9f, hi = -1e9f;
        for (size_t i = 0; i < scene.size(); ++i) {
            worst = std::max(worst, std::fabs(celsius[i] - scene[i]));
            lo = std::min(lo, celsius[i]);
            hi = std::max(hi, celsius[i]);
        }
        EXPECT_LT(worst, 0.2f);
        EXPECT_GT(lo, -25.0f);
        EXPECT_LT(hi, 155.0f);
        EXPECT_GT(hi, 130.0f) << "the hot joint is there";
    }
}

}  // namespace
