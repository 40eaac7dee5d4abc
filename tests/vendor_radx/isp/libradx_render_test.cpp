// Class-D and class-G sample files rendered end to end through libradx and
// the native plug-in: every setting, the stretch, the adaptive range and the
// buffer refusals. Each file's default rendering is written as a PNG into
// the test's working folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "png_out.h"
#include <radx/radx.h>
#include "samples.h"

namespace radx {
namespace {

// Keeps only the class-D and class-G samples; when none are present every test in this file skips
// rather than fails.
std::vector<samples::sample_file> native_files() {
    std::vector<samples::sample_file> out;
    for (auto &s : samples::native_samples())
        if (s.kind == "class-d" || s.kind == "class-g") out.push_back(std::move(s));
    return out;
}

// Opens one sample as a libradx context and destroys it on scope exit, so each loop iteration
// works on a fresh context. The resolution is read only when opening returned 0; otherwise res
// stays {0, 0} and both byte counts come out as 0.
class opened {
public:
    explicit opened(const samples::sample_file &f) {
        status = radx_create_from_rjpeg(f.data.data(), static_cast<int32_t>(f.data.size()), &handle);
        if (status == 0) radx_get_rjpeg_resolution(handle, &res);
    }
    ~opened() {
        if (handle != nullptr) radx_destroy(handle);
    }
    // Three bytes a pixel for RGB output and four for one float a pixel, e.g. 640 x 480 gives
    // 921600 and 1228800, cast to the int32_t that the size arguments take.
    int32_t rgb_bytes() const { return static_cast<int32_t>(res.width * res.height * 3); }
    int32_t float_bytes() const { return static_cast<int32_t>(res.width * res.height * 4); }

    RADX_CONTEXT_t *handle = nullptr;
    RADX_RESOLUTION_t res{0, 0};
    int32_t status = -1;
};

class LibradxRender : public testing::Test {
protected:
    void SetUp() override {
        files = native_files();
        if (files.empty()) GTEST_SKIP() << "no class-D or class-G sample files yet";
    }
    std::vector<samples::sample_file> files;
};

TEST_F(LibradxRender, DefaultRenderingOfEachFileToPng) {
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        opened img(f);
        ASSERT_EQ(img.status, 0);
        std::vector<uint8_t> rgb(static_cast<size_t>(img.rgb_bytes()));
        ASSERT_EQ(radx_process(img.handle, rgb.data(), img.rgb_bytes()), 0);
        EXPECT_TRUE(test::write_png(f.name + ".png", img.res.width, img.res.height, rgb));

        // A scene has colors: palette 2 on a stretched frame is not flat.
        size_t distinct = 0;
        // Counts the pixels, from the second on, that differ from the first. rgb.size() / 6 is
        // half the pixel count, so with 100 pixels at least 51 must differ.
        for (size_t i = 3; i < rgb.size(); i += 3)
            if (rgb[i] != rgb[0] || rgb[i + 1] != rgb[1] || rgb[i + 2] != rgb[2]) ++distinct;
        EXPECT_GT(distinct, rgb.size() / 6);
    }
}

// The adaptive range exists only after a run: before the first radx_process the query answers
// RADX_ERROR_NOT_READY.
TEST_F(LibradxRender, AdaptiveRangeComesFromTheAutomaticRun) {
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        opened img(f);
        ASSERT_EQ(img.status, 0);
        RADX_COLOR_BAR_t bar{};
        EXPECT_EQ(radx_get_color_bar_adaptive_params(img.handle, &bar), RADX_ERROR_NOT_READY);
        std::vector<uint8_t> rgb(static_cast<size_t>(img.rgb_bytes()));
        ASSERT_EQ(radx_process(img.handle, rgb.data(), img.rgb_bytes()), 0);
        ASSERT_EQ(radx_get_color_bar_adaptive_params(img.handle, &bar), 0);
        // Copied now so that the manual run below is compared against the automatic run's values.
        const float low = bar.low, high = bar.high;
        EXPECT_EQ(bar.manual_enable, 0);
        EXPECT_LT(low, high);
        // The scenes read between about -20 and 150 degC.
        EXPECT_GE(low, -30.0f);
        EXPECT_LE(high, 160.0f);
        // Whole tenths of a degree: the range was snapped to the table.
        EXPECT_FLOAT_EQ(low * 10.0f, static_cast<float>(static_cast<int>(low * 10.0f + (low < 0 ? -0.5f : 0.5f))));

        // A manual range rendered afterwards keeps the adaptive range.
        const RADX_COLOR_BAR_t manual{1, 40.0f, 10.0f};
        ASSERT_EQ(radx_set_color_bar(img.handle, &manual), 0);
        ASSERT_EQ(radx_process(img.handle, rgb.data(), img.rgb_bytes()), 0);
        RADX_COLOR_BAR_t after{};
        ASSERT_EQ(radx_get_color_bar_adaptive_params(img.handle, &after), 0);
        const float after_low = after.low, after_high = after.high;
        EXPECT_EQ(after_low, low);
        EXPECT_EQ(after_high, high);
    }
}

// The first rendering with default settings is the baseline. Each setting below is changed,
// checked against it and put back, so the final automatic run must match it byte for byte.
TEST_F(LibradxRender, EverySettingRenders) {
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        opened img(f);
        ASSERT_EQ(img.status, 0);
        std::vector<uint8_t> rgb(static_cast<size_t>(img.rgb_bytes()));
        std::vector<uint8_t> base(rgb.size());
        ASSERT_EQ(radx_process(img.handle, base.data(), img.rgb_bytes()), 0);

        for (int p = 0; p < RADX_PSEUDO_COLOR_NUM; ++p) {
            SCOPED_TRACE(p);
            ASSERT_EQ(radx_set_pseudo_color(img.handle, static_cast<RADX_PSEUDO_COLOR_t>(p)), 0);
            ASSERT_EQ(radx_process(img.handle, rgb.data(), img.rgb_bytes()), 0);
            // Palette 2 reproduces the baseline, so the default rendering is palette 2's.
            if (p == 2) EXPECT_EQ(rgb, base);
            else EXPECT_NE(rgb, base);
        }
        // Restoring the palette before the later checks lets the closing byte-for-byte comparison
        // hold only if IRON renders as the default palette did.
        ASSERT_EQ(radx_set_pseudo_color(img.handle, RADX_PSEUDO_COLOR_IRON), 0);

        for (int32_t b : {0, 100}) {
            const RADX_ENHANCEMENT_PARAMS_t e{b};
            ASSERT_EQ(radx_set_enhancement_params(img.handle, &e), 0);
            ASSERT_EQ(radx_process(img.handle, rgb.data(), img.rgb_bytes()), 0);
            EXPECT_NE(rgb, base);
        }
        // Brightness 50 is restored; the final comparison with base depends on it.
        const RADX_ENHANCEMENT_PARAMS_t normal{50};
        ASSERT_EQ(radx_set_enhancement_params(img.handle, &normal), 0);

        const RADX_ISOTHERM_t iso{1, 30.0f, 20.0f};
        ASSERT_EQ(radx_set_isotherm(img.handle, &iso), 0);
        ASSERT_EQ(radx_process(img.handle, rgb.data(), img.rgb_bytes()), 0);
        EXPECT_NE(rgb, base);
        EXPECT_TRUE(test::write_png(f.name + ".isotherm.png", img.res.width, img.res.height, rgb));
        // Same bounds with the flag cleared, so only the enable flag turns the isotherm off.
        const RADX_ISOTHERM_t off{0, 30.0f, 20.0f};
        ASSERT_EQ(radx_set_isotherm(img.handle, &off), 0);

        const RADX_COLOR_BAR_t manual{1, 35.0f, 15.0f};
        ASSERT_EQ(radx_set_color_bar(img.handle, &manual), 0);
        ASSERT_EQ(radx_process(img.handle, rgb.data(), img.rgb_bytes()), 0);
        EXPECT_NE(rgb, base);

        // The bounds are kept from the manual setting: with the flag at 0 they must be ignored, as
        // the equality below shows.
        const RADX_COLOR_BAR_t automatic{0, 35.0f, 15.0f};
        ASSERT_EQ(radx_set_color_bar(img.handle, &automatic), 0);
        ASSERT_EQ(radx_process(img.handle, rgb.data(), img.rgb_bytes()), 0);
        EXPECT_EQ(rgb, base);   // back to the first rendering, byte for byte
    }
}

TEST_F(LibradxRender, StretchedFloatsStayInTheDomain) {
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        opened img(f);
        ASSERT_EQ(img.status, 0);
        // Prefilled with -1, so a pixel left unwritten would show up as the minimum.
        std::vector<float> out(static_cast<size_t>(img.res.width) * img.res.height, -1.0f);
        ASSERT_EQ(radx_process_strech(img.handle, out.data(), img.float_bytes()), 0);
        float lo = 1000.0f, hi = -1000.0f;
        for (float v : out) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        // The stretch must reach both ends of the float domain exactly, neither short of them nor
        // beyond.
        EXPECT_EQ(lo, 0.0f);
        EXPECT_EQ(hi, 255.99609375f);
    }
}

// Each refused call must leave the 0xEE and -1 prefills untouched and must not count as a run: the
// adaptive range stays NOT_READY.
TEST_F(LibradxRender, BufferSizesAreRefused) {
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        opened img(f);
        ASSERT_EQ(img.status, 0);
        std::vector<uint8_t> rgb(static_cast<size_t>(img.rgb_bytes()), 0xEE);
        EXPECT_EQ(radx_process(img.handle, rgb.data(), img.rgb_bytes() - 1), RADX_ERROR_SIZE);
        EXPECT_EQ(radx_process(img.handle, nullptr, img.rgb_bytes()), RADX_ERROR_NULL_POINTER);
        std::vector<float> floats(static_cast<size_t>(img.res.width) * img.res.height, -1.0f);
        EXPECT_EQ(radx_process_strech(img.handle, floats.data(), img.float_bytes() - 1), RADX_ERROR_SIZE);
        for (uint8_t b : rgb) ASSERT_EQ(b, 0xEE);
        for (float v : floats) ASSERT_EQ(v, -1.0f);
        RADX_COLOR_BAR_t bar{};
        EXPECT_EQ(radx_get_color_bar_adaptive_params(img.handle, &bar), RADX_ERROR_NOT_READY);
    }
}

// One opened file is enough to read the table; the spot values are the same rows that
// palettes_test checks directly.
TEST(LibradxPalette, TableThroughTheFrontLibraryIsThePublicPalettes) {
    const auto files = native_files();
    if (files.empty()) GTEST_SKIP() << "no class-D or class-G sample files yet";
    opened img(files.front());
    ASSERT_EQ(img.status, 0);
    RADX_PSEUDO_COLOR_LUT_t lut{};
    ASSERT_EQ(radx_get_pseudo_color_lut(img.handle, &lut), 0);
    EXPECT_EQ(lut.red[2][128], 255);
    EXPECT_EQ(lut.green[2][128], 66);
    EXPECT_EQ(lut.blue[2][128], 0);
    EXPECT_EQ(lut.blue[7][128], 123);
}

}  // namespace
}  // namespace radx
