// The rendering without working images: every node of the chain maps a
// pixel through its count and settings fixed for the run, so a run is the
// frame's histogram (kept from one run to the next, since the frame never
// changes), the color-bar range from it, one table entry per count that
// occurs, and one lookup per pixel. The tables stay while the settings they
// were built from stay.
#pragma once

#include <cstdint>
#include <vector>

#include "contrast_stretch.h"
#include "frame_counts.h"
#include "isp_setting.h"
#include "isp_types.h"

namespace radx::isp {

class render_cache {
public:
    // The counts of the frame at `raw` (width x height little-endian
    // counts); built on first use, and anew when another frame comes.
    const frame_counts &counts_of(const uint8_t *raw, uint16_t width, uint16_t height);

    // Runs with this cache: see mx4420_isp_run_fast.
    friend int32_t mx4420_isp_run_fast(const isp_input &input, isp_setting &setting, const uint16_t *ad_lut,
                                       uint32_t lut_length, void *out, render_cache &cache);

private:
    // Everything an entry depends on, doubles by their bits.
    struct key {
        uint8_t bit_depth = 0;
        uint8_t palette = 0;
        bool isotherm_enable = false;
        uint64_t low = 0, high = 0, isotherm_low = 0, isotherm_high = 0, gain = 0;
        bool operator==(const key &) const = default;
    };

    const uint8_t *raw_ = nullptr;
    uint16_t width_ = 0, height_ = 0;
    frame_counts counts_;

    // The 1024-bin histogram of the frame in the 8.8 domain of one depth.
    uint8_t histogram_depth_ = 0;
    histogram bins_{};
    double minimum_ = 0.0, maximum_ = 0.0;

    bool rgb_valid_ = false;
    key rgb_key_;
    std::vector<uint32_t> rgb_;     // R, G, B bytes in memory order, one word a count

    bool float_valid_ = false;
    key float_key_;
    std::vector<float> floats_;
};

// mx4420_isp_run's work and diagnostics through the cache. A frame too large
// for the node chain's working images goes to the node chain itself, so
// that it fails the same way.
int32_t mx4420_isp_run_fast(const isp_input &input, isp_setting &setting, const uint16_t *ad_lut,
                            uint32_t lut_length, void *out, render_cache &cache);

}  // namespace radx::isp
