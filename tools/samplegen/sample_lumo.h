// Paramline sample files: 640 x 512 signed counts over eleven APP3
// segments, the APP4 lead-in with the vendor tag and a paramline of
// measurement defaults and conversion coefficients, and an APP5 extra block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rjpeg_writer.h"
#include "scene.h"

namespace radx::samples {

struct lumo_sample_options {
    uint8_t curve_set = 1;          // 1, 2, 3, 10 or 11
    int16_t range_flag = 0;         // nonzero: the high-range curve of the set
    byte_order exif_order = byte_order::little;
    uint16_t emissivity = 95;       // x 100
    int16_t temperature_offset = 0; // tenths, added to the curve output
    uint16_t palette = 2;
    scene_options scene{};
};

// The paramline alone (300 bytes, starting 0xAA 0x55).
bytes lumo_paramline(const lumo_sample_options &o);

// Counts that the paramline's conversion reads back as `celsius` (within
// the curve's own resolution, about 0.1 to 0.5 degC).
std::vector<int16_t> lumo_counts(const std::vector<float> &celsius, const lumo_sample_options &o);

// The whole file.
bytes lumo_file(const lumo_sample_options &o);

}  // namespace radx::samples
