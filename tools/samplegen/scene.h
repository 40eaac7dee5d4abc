// A plausible thermal scene in degrees Celsius, shared by every kind of
// sample file so that they all show the same picture: a sky-to-ground
// gradient, a hot spot (an overheating joint), a cold spot, a warm
// rectangle (a window) and a little sensor noise. Deterministic per seed.
#pragma once

#include <cstdint>
#include <vector>

namespace radx::samples {

struct scene_options {
    float background_low_c = -5.0f;   // top rows
    float background_high_c = 30.0f;  // bottom rows
    float hot_spot_c = 140.0f;
    float cold_spot_c = -18.0f;
    float noise_c = 0.15f;            // standard deviation
    uint32_t seed = 1;
};

// width * height temperatures, row by row, within about -20..150 degC for
// the default options.
std::vector<float> scene_celsius(uint32_t width, uint32_t height, const scene_options &options = {});

// A gray preview (1 byte a pixel) of a temperature image, min..max stretched.
std::vector<uint8_t> gray_preview(const std::vector<float> &celsius);

}  // namespace radx::samples
