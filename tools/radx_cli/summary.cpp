/*
 * Reads the minimum, maximum and mean of a rectangle of a temperature raster, together with where
 * the extremes are, skipping non-finite pixels.
 */
#include "summary.h"

#include <cmath>

namespace radx::cli {

bool area_inside(const raster<float> &t, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    // w is compared with width - x instead of x + w with width, so large values cannot wrap
    // around; testing x < width first keeps the subtraction from underflowing.
    return w > 0 && h > 0 && x < t.width && y < t.height && w <= t.width - x && h <= t.height - y;
}

area_reading read_area(const raster<float> &t, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h) {
    area_reading r;
    // An area outside the image or a pixel vector of the wrong size yields the zeroed default with
    // count 0.
    if (!area_inside(t, x0, y0, w, h) || t.pixels.size() != size_t{t.width} * t.height) return r;
    double sum = 0.0;
    for (uint32_t y = y0; y < y0 + h; ++y) {
        for (uint32_t x = x0; x < x0 + w; ++x) {
            const float v = t.pixels[size_t{y} * t.width + x];
            if (!std::isfinite(v)) continue;
            // The strict comparisons keep the first extreme in row order.
            if (r.count == 0 || v < r.min) r.min = v, r.min_at = {x, y};
            if (r.count == 0 || v > r.max) r.max = v, r.max_at = {x, y};
            sum += v;
            ++r.count;
        }
    }
    if (r.count != 0) r.mean = sum / static_cast<double>(r.count);
    return r;
}

}  // namespace radx::cli
