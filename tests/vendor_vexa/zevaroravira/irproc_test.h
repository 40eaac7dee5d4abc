// Helpers of the image-processing tests: image sizes, the parameters the
// plug-in adapter passes, and capture of the library's log lines.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "zevaroravira.h"

namespace zv_test {

constexpr image_res res_of(uint32_t width, uint32_t height) { return (height << 16) | width; }

// Runs f with both sinks open and returns what the library printed.
template <typename F>
std::string logged(F &&f) {
    irproc_log_register(0);
    testing::internal::CaptureStdout();
    f();
    std::string text = testing::internal::GetCapturedStdout();
    irproc_log_register(2);
    return text;
}

// The enhancement the plug-in adapter runs.
inline enhance_param adapter_params() {
    enhance_param p{};
    p.agc_param = {0.002f, 0.002f, 0.008f, 0.001f, 1000, 1.0f, 0.3f, {0, 0, 0}};
    p.dde_param = {{0.0f, 250.0f, 80.0f}, {0, 5, 40, 80}};
    return p;
}

// Same, with no detail gain: the output is the equalized image itself.
inline enhance_param agc_only_params() {
    enhance_param p = adapter_params();
    p.dde_param = {{0.0f, 0.0f, 0.0f}, {0, 5, 40, 80}};
    return p;
}

// A 100 x 10 scene whose equalization is worked out by hand. Rows 0..4 are
// 200, rows 5..9 are 300, with one 400 at (6, 50), three 100s at (8, 20),
// (8, 50), (8, 80) and one saturated 16383 at (9, 99): 3 + 500 + 495 + 1
// counted pixels, the 16383 not counted.
//
// With the adapter's ratios: low threshold 2, high threshold 998, bin cap
// 8, bin floor 1. The walk sets the lower index at 100 (3 > 2) and passes
// 998 only at bin 400, so the range is 100..399. Accumulation: bin 100 adds
// 3, the 99 empty bins 101..199 the floor each, bin 200 the cap, 99 more
// floors, bin 300 the cap, 98 floors: 315 in all; acc[100] = 3,
// acc[200] = 110, acc[300] = 217. Span 300 x 1000 is cut to 16383, offset
// 0, so map[v] = 16383 x acc[v] / 315.
inline constexpr uint32_t scene_width = 100, scene_height = 10;
inline std::vector<uint16_t> scene() {
    std::vector<uint16_t> img(scene_width * scene_height);
    for (uint32_t y = 0; y < scene_height; ++y)
        for (uint32_t x = 0; x < scene_width; ++x) img[y * scene_width + x] = y < 5 ? 200 : 300;
    img[6 * scene_width + 50] = 400;
    img[8 * scene_width + 20] = img[8 * scene_width + 50] = img[8 * scene_width + 80] = 100;
    img[9 * scene_width + 99] = 16383;
    return img;
}
inline constexpr uint16_t scene_map(uint16_t v) {
    switch (v) {
    case 100: return 156;    // 16383 x 3 / 315
    case 200: return 5721;   // 16383 x 110 / 315
    case 300: return 11286;  // 16383 x 217 / 315
    default: return 16383;   // 400 and 16383: acc is the total
    }
}

}  // namespace zv_test
