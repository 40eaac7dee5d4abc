// Images as the tool holds them between the library and the writers: row
// by row, rows back to back, in the order of the raw sensor frame.
#pragma once

#include <cstdint>
#include <vector>

namespace radx::cli {

template <class T>
struct raster {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<T> pixels;   // width * height values
};

// Three bytes a pixel: red, green, blue.
struct rgb_image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;   // width * height * 3 bytes
};

}  // namespace radx::cli
