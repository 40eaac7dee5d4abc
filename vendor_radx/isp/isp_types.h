// Records shared by the camera object and the rendering pipeline of the
// native plug-in: the pipeline's input descriptor and the camera's rendering
// settings, in their stored units (temperatures in tenths of a degree, their
// sensor counts refreshed before each run).
#pragma once

#include <cstdint>

namespace radx {

struct isp_input {
    char name[8] = "IR_CAM";            // "Plug" for class G
    const uint8_t *raw = nullptr;       // unsigned 16-bit counts, row by row
    const uint8_t *header = nullptr;
    const uint8_t *curve = nullptr;
    uint16_t width = 640;
    uint16_t height = 512;
    uint16_t reserved = 0;
    uint8_t bit_depth = 16;             // 16 for class D, 14 for class G
};

struct image_processing {
    uint8_t format_input = 0;           // 0: unsigned 16-bit counts
    uint8_t format_output = 3;          // 3: RGB, 4: float
    uint8_t brightness = 50;            // 0..100
    uint8_t pseudo_color = 2;           // palette 0..9
    uint8_t pipe_type = 0;              // 0 normal, 1 stretch
    uint8_t isotherm_enable = 0;
    int16_t isotherm_high = 340;        // tenths of a degree
    uint16_t isotherm_high_ad = 0;
    int16_t isotherm_low = 300;
    uint16_t isotherm_low_ad = 0;
    uint8_t colorbar_auto = 1;          // 1 automatic, 0 manual
    int16_t colorbar_high = 350;
    uint16_t colorbar_high_ad = 0;
    int16_t colorbar_low = 290;
    uint16_t colorbar_low_ad = 0;
    uint8_t auto_ran = 0;
    uint16_t auto_high_ad = 0;
    uint16_t auto_low_ad = 0;
};

namespace isp {
class render_cache;
}

class ir_process_velto_generic {
public:
    // Renders `input` with `settings` into `out` (RGB bytes for
    // format_output 3, floats for 4; the caller has checked its size).
    // `ad_lut` is the camera's discrete table (counts, non-decreasing) used
    // to snap an automatic range. Reports the range used, in sensor counts.
    // Returns 0, or a negative pipeline status. `cache` keeps the frame's
    // histogram and the per-count tables between runs over one frame.
    static int32_t process(const isp_input &input, const image_processing &settings,
                           const uint16_t *ad_lut, uint32_t lut_length, void *out,
                           uint16_t *low_count, uint16_t *high_count, isp::render_cache *cache = nullptr);

    // The same through the node chain and its working images, node by
    // node: the plain form the per-count tables are held to.
    static int32_t process_reference(const isp_input &input, const image_processing &settings,
                                     const uint16_t *ad_lut, uint32_t lut_length, void *out,
                                     uint16_t *low_count, uint16_t *high_count);
};

}  // namespace radx
