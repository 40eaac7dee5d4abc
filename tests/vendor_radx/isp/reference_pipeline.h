// A second, deliberately plain rendering pipeline: one loop per node, every
// formula in the order it is written down, doubles throughout. It shares no
// code with the plug-in's pipeline (only the input and settings records), so
// that comparing the two byte for byte catches a slip in either.
#pragma once

#include <cstdint>
#include <vector>

#include "isp_types.h"

namespace radx::reference {

inline constexpr double top = 255.99609375;   // 256 - 1/256

// Studio-range Y/Cb/Cr palettes on quarter steps, [palette][entry].
struct ycc_palettes {
    double y[10][256];
    double cb[10][256];
    double cr[10][256];
};

struct ycc {
    double y, cb, cr;
};

struct rgb8 {
    uint8_t r, g, b;
};

// The BT.601 studio-range value of a public RGB entry, unrounded.
ycc studio_formula(rgb8 c);

// The palette table's conversion back to RGB bytes: +0.5, clamp, truncate.
rgb8 table_entry_to_rgb(double Y, double Cb, double Cr);

// Built from the public palettes: each value the nearest quarter step,
// moved to the other quarter step within reach only where the nearest
// does not convert back to the public entry.
const ycc_palettes &palettes();

struct result {
    std::vector<uint8_t> rgb;      // format_output 3
    std::vector<float> floats;     // format_output 4
    double low = 0, high = 0;      // range used, 8.8 domain
    uint16_t low_count = 0, high_count = 0;
};

// The whole pipeline for one run. The input must be renderable (non-zero
// size, 16 or 14 bits, palette 0..9, matching format and pipe type).
result run(const isp_input &input, const image_processing &settings, const uint16_t *ad_lut, uint32_t lut_length,
           const ycc_palettes &table);

// The automatic range before and after the table snapping, for tests that
// look at one step.
struct range {
    double low, high;
};
range automatic_range(const std::vector<double> &image);
range snap_to_table(range r, int bit_depth, const uint16_t *ad_lut, uint32_t lut_length);

}  // namespace radx::reference
