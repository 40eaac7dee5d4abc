// Color-bar range of the "str_pc" node: automatic range from a clipped
// histogram, snapped to the camera's discrete temperature table so that the
// reported range is a pair of whole tenths of a degree.
#pragma once

#include <array>
#include <cstdint>

#include "isp_image.h"
#include "isp_math.h"

namespace radx::isp {

struct range {
    double low;
    double high;
};

using histogram = std::array<uint32_t, histogram_bins>;

// Bins each value at a quarter unit; tracks the image's extremes.
void build_histogram(const double *values, size_t count, histogram &bins, double &minimum, double &maximum);

// The bins scaled to sum to 256 (a total of 0 is divided by 1).
std::array<double, histogram_bins> norm(const histogram &bins);

// The range that clips 0.5/256 of the pixels at each end, widened for a flat
// image and kept inside the image's extremes.
range automatic_range(const double *values, size_t count);

// The same from a histogram and the extremes that build_histogram gives.
range range_of_histogram(const histogram &bins, double minimum, double maximum);

// Snaps `r` to whole entries of the table (counts, non-decreasing); keeps it
// unchanged when there is no table or the range does not fit it.
range find_final_thresh(range r, uint8_t bit_depth, const uint16_t *ad_lut, uint32_t lut_length);

}  // namespace radx::isp
