// Which sensor counts a frame holds, and how often. Every output of the
// measurement and rendering paths depends only on a pixel's count and on
// settings fixed for the frame, so per-count tables need entries only for
// the counts that occur; a frame never changes once its file is opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace radx::isp {

inline constexpr size_t count_values = 65536;

struct frame_counts {
    std::vector<uint32_t> histogram;   // pixels per count, 65536 entries (empty until built)
    std::vector<uint16_t> present;     // the counts that occur, ascending

    bool built() const { return !histogram.empty(); }
    // From `pixels` little-endian 16-bit counts at any alignment.
    void build(const uint8_t *raw, size_t pixels);
};

}  // namespace radx::isp
