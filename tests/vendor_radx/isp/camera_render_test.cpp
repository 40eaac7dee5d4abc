// Rendering through the camera object: buffer sizes, the adaptive color-bar
// range in degrees after an automatic run, and the isotherm set in degrees.
// A small variant stands in for the file: a 4 x 4 frame and a table of one
// count every tenth of a degree from 20.0 to 30.0 degC.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "ir_camera.h"

namespace radx {
namespace {

constexpr uint16_t table_first = 1000;   // 20.0 degC, then 10 counts a tenth

class table_camera final : public ir_camera {
public:
    table_camera(ir_rjpeg_info &&info, uint16_t w, uint16_t h) : ir_camera(std::move(info)) {
        input.bit_depth = 16;
        if (adjust_original_image_size(w, h) != 0) return;
        rebuild();
    }
    int32_t measure(int16_t *, int32_t) override { return 0; }
    int32_t measure_ex(float *, int32_t) override { return 0; }
    int32_t discrete_lut_refresh() override { return rebuild(); }
    int32_t apply_measurement_params() override { return 0; }
    void init_common_child() override {}
    void drop_table() { release_table(); }

private:
    int32_t rebuild() {
        std::vector<uint16_t> counts;
        for (uint16_t i = 0; i <= 100; ++i) counts.push_back(static_cast<uint16_t>(table_first + 10 * i));
        return store_table(200, std::move(counts));
    }
};

std::unique_ptr<table_camera> make_camera(const std::vector<uint16_t> &counts, uint16_t w, uint16_t h) {
    ir_rjpeg_info info;
    info.class_id = class_d_id;
    info.class_version = 1;
    uint8_t *raw = info.raw.allocate(static_cast<uint32_t>(counts.size() * 2));
    for (size_t i = 0; i < counts.size(); ++i) {
        raw[2 * i] = static_cast<uint8_t>(counts[i] & 0xFF);
        raw[2 * i + 1] = static_cast<uint8_t>(counts[i] >> 8);
    }
    return std::make_unique<table_camera>(std::move(info), w, h);
}

// Half the frame at 1005, half at 1033 counts.
std::vector<uint16_t> two_levels() {
    std::vector<uint16_t> c(16, 1005);
    std::fill(c.begin() + 8, c.end(), 1033);
    return c;
}

TEST(CameraRender, BufferSizes) {
    auto cam = make_camera(two_levels(), 4, 4);
    const struct { bool strech; int32_t size; int32_t status; } cases[] = {
        {false, 47, RADX_ERROR_SIZE}, {false, 48, 0}, {false, 60, 0}, {false, -1, RADX_ERROR_SIZE},
        {true, 63, RADX_ERROR_SIZE},  {true, 64, 0},  {true, 80, 0},  {true, 0, RADX_ERROR_SIZE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.strech ? "strech " : "process ") << c.size);
        std::array<uint8_t, 96> buffer;
        buffer.fill(0xEE);
        const int32_t status = c.strech ? cam->process_strech(reinterpret_cast<float *>(buffer.data()), c.size)
                                        : cam->process(buffer.data(), c.size);
        EXPECT_EQ(status, c.status);
        const size_t written = c.status != 0 ? 0 : (c.strech ? 64 : 48);
        for (size_t i = written; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE) << i;
    }
    EXPECT_EQ(cam->process(nullptr, 48), RADX_ERROR_NULL_POINTER);
    EXPECT_EQ(cam->process_strech(nullptr, 64), RADX_ERROR_NULL_POINTER);
}

TEST(CameraRender, AdaptiveRangeInDegreesAfterAnAutomaticRun) {
    auto cam = make_camera(two_levels(), 4, 4);
    RADX_COLOR_BAR_t bar{};
    EXPECT_EQ(cam->get_color_bar_adaptive_params(bar), RADX_ERROR_NOT_READY);

    // A manual run does not make the adaptive range available.
    ASSERT_EQ(cam->set_color_bar({1, 21.0f, 20.5f}), 0);
    std::vector<uint8_t> rgb(48);
    ASSERT_EQ(cam->process(rgb.data(), 48), 0);
    EXPECT_EQ(cam->get_color_bar_adaptive_params(bar), RADX_ERROR_NOT_READY);

    // Automatic: [1005, 1024] counts from the histogram, snapped to table
    // entries 1010 and 1020, which are 20.1 and 20.2 degC.
    ASSERT_EQ(cam->set_color_bar({0, 35.0f, 29.0f}), 0);
    ASSERT_EQ(cam->process(rgb.data(), 48), 0);
    ASSERT_EQ(cam->get_color_bar_adaptive_params(bar), 0);
    // The record is packed: read its floats by value.
    const float low = bar.low, high = bar.high;
    EXPECT_EQ(bar.manual_enable, 0);
    EXPECT_EQ(low, 201 / 10.0f);
    EXPECT_EQ(high, 202 / 10.0f);

    // The stretch reports the same range.
    RADX_COLOR_BAR_t again{};
    std::vector<float> floats(16);
    ASSERT_EQ(cam->process_strech(floats.data(), 64), 0);
    ASSERT_EQ(cam->get_color_bar_adaptive_params(again), 0);
    const float again_low = again.low, again_high = again.high;
    EXPECT_EQ(again_low, low);
    EXPECT_EQ(again_high, high);
    for (float v : floats) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 255.99609375f);
    }
}

TEST(CameraRender, ManualRangeInDegreesStretchesOnTableCounts) {
    // 20.0 .. 21.0 degC is 1000 .. 1100 counts: 1050 lies in the middle.
    auto cam = make_camera({1000, 1050, 1100, 900, 1200, 1025}, 3, 2);
    ASSERT_EQ(cam->set_color_bar({1, 21.0f, 20.0f}), 0);
    std::vector<float> out(6);
    ASSERT_EQ(cam->process_strech(out.data(), 24), 0);
    // (v - low) x 255.99609375 / (high - low), with v - low = 50/256 and
    // high - low = 100/256.
    const std::vector<float> want = {0.0f, 127.998046875f, 255.99609375f, 0.0f, 255.99609375f, 63.9990234375f};
    EXPECT_EQ(out, want);
}

TEST(CameraRender, IsothermBoundsInDegreesAreInside) {
    // 20.5 .. 21.0 degC is 1050 .. 1100 counts.
    auto cam = make_camera({1049, 1050, 1075, 1100, 1101, 1200}, 3, 2);
    ASSERT_EQ(cam->set_pseudo_color(0), 0);
    ASSERT_EQ(cam->set_color_bar({1, 30.0f, 20.0f}), 0);
    ASSERT_EQ(cam->set_isotherm({1, 21.0f, 20.5f}), 0);
    std::vector<uint8_t> rgb(18);
    ASSERT_EQ(cam->process(rgb.data(), 18), 0);
    const bool inside[] = {false, true, true, true, false, false};
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const bool gray = rgb[3 * i] == rgb[3 * i + 1] && rgb[3 * i + 1] == rgb[3 * i + 2];
        EXPECT_EQ(gray, !inside[i]);   // palette 0: the band in palette 2's colors
    }
}

TEST(CameraRender, NoTableNoRendering) {
    auto cam = make_camera(two_levels(), 4, 4);
    cam->drop_table();
    std::array<uint8_t, 48> rgb;
    rgb.fill(0xEE);
    EXPECT_LT(cam->process(rgb.data(), 48), 0);
    for (uint8_t b : rgb) EXPECT_EQ(b, 0xEE);
    RADX_COLOR_BAR_t bar{};
    EXPECT_LT(cam->get_color_bar_adaptive_params(bar), 0);
}

}  // namespace
}  // namespace radx
