// Readings over a temperature image: the whole-image summary of `info` and
// the JSON files of `batch`, and the point and area readings of `measure`.
#pragma once

#include <cstdint>
#include <string>

#include "raster.h"

namespace radx::cli {

struct pixel_point {
    uint32_t x = 0;
    uint32_t y = 0;
};

struct area_reading {
    float min = 0.0f;
    float max = 0.0f;
    double mean = 0.0;    // summed in double: no drift over millions of pixels
    pixel_point min_at;   // first pixel in row order holding the minimum
    pixel_point max_at;
    uint64_t count = 0;   // pixels that were finite
};

// Reads the area [x, x + w) x [y, y + h), which must lie inside the image
// (see area_inside). Non-finite values are skipped; with none left, count
// is 0 and the other fields are 0.
area_reading read_area(const raster<float> &t, uint32_t x, uint32_t y, uint32_t w, uint32_t h);

inline area_reading read_all(const raster<float> &t) { return read_area(t, 0, 0, t.width, t.height); }

// True when the non-empty area lies inside the image (no overflow).
bool area_inside(const raster<float> &t, uint32_t x, uint32_t y, uint32_t w, uint32_t h);

}  // namespace radx::cli
