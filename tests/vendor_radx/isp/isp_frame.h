// Small frames built in tests, and a helper that runs the pipeline on them.
#pragma once

#include <cstdint>
#include <vector>

#include "isp_types.h"

namespace radx::test {

struct frame {
    std::vector<uint8_t> raw;   // little-endian counts, as in the file
    isp_input input;

    frame(uint16_t width, uint16_t height, const std::vector<uint16_t> &counts, uint8_t bit_depth = 16) {
        raw.resize(counts.size() * 2);
        for (size_t i = 0; i < counts.size(); ++i) {
            raw[2 * i] = static_cast<uint8_t>(counts[i] & 0xFF);
            raw[2 * i + 1] = static_cast<uint8_t>(counts[i] >> 8);
        }
        input.raw = raw.data();
        input.width = width;
        input.height = height;
        input.bit_depth = bit_depth;
    }
};

// Manual color bar over the whole 16-bit range: the stretch is then the
// identity, and a count of 256 x i renders palette entry i exactly.
inline image_processing identity_settings(uint8_t palette) {
    image_processing s;
    s.pseudo_color = palette;
    s.colorbar_auto = 0;
    s.colorbar_low_ad = 0;
    s.colorbar_high_ad = 65535;
    return s;
}

inline image_processing stretch_settings(image_processing s) {
    s.format_output = 4;
    s.pipe_type = 1;
    return s;
}

struct rendering {
    int32_t status = 0;
    std::vector<uint8_t> rgb;
    uint16_t low = 0, high = 0;
};

inline rendering render(const frame &f, const image_processing &s, const uint16_t *lut = nullptr,
                        uint32_t lut_length = 0) {
    rendering r;
    r.rgb.assign(size_t{f.input.width} * f.input.height * 3, 0);
    r.status = ir_process_velto_generic::process(f.input, s, lut, lut_length, r.rgb.data(), &r.low, &r.high);
    return r;
}

inline std::vector<float> render_floats(const frame &f, const image_processing &s, int32_t &status,
                                        uint16_t &low, uint16_t &high, const uint16_t *lut = nullptr,
                                        uint32_t lut_length = 0) {
    std::vector<float> out(size_t{f.input.width} * f.input.height, -1.0f);
    status = ir_process_velto_generic::process(f.input, stretch_settings(s), lut, lut_length, out.data(), &low,
                                               &high);
    return out;
}

}  // namespace radx::test
