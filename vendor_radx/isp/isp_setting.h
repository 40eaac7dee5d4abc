// The pipeline's own setting record, built from the camera's settings for one
// run. Thresholds are in the 8.8 domain; the color-bar pair is overwritten
// with the range the run actually used.
#pragma once

#include <cstdint>

namespace radx::isp {

struct isp_setting {
    char name[4] = "ir";
    uint8_t bit_depth = 16;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t palette = 2;
    double brightness_gain = 1.0;
    bool isotherm_enable = false;
    double isotherm_low = 0.0;
    double isotherm_high = 0.0;
    bool colorbar_auto = true;
    double colorbar_low = 0.0;
    double colorbar_high = 0.0;
    uint8_t pipe_type = 0;        // 0 RGB rendering, 1 stretched floats
    uint8_t format_output = 3;    // 3 RGB bytes, 4 floats
};

}  // namespace radx::isp
