/*
 * Tallies a frame's 16-bit counts into a full histogram and an ascending list of the counts that
 * actually occur.
 */
#include "frame_counts.h"

#include "byte_order.h"

namespace radx::isp {

void frame_counts::build(const uint8_t *raw, size_t pixels) {
    std::vector<uint32_t> bins(count_values, 0);
    // Each 16-bit count indexes one of the 65536 bins, so no value can land outside them.
    for (size_t i = 0; i < pixels; ++i) ++bins[bytes::le_u16(raw + 2 * i)];
    std::vector<uint16_t> seen;
    for (size_t c = 0; c < count_values; ++c)
        if (bins[c] != 0) seen.push_back(static_cast<uint16_t>(c));
    histogram = std::move(bins);
    present = std::move(seen);
}

}  // namespace radx::isp
