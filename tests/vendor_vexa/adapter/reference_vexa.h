// A second, deliberately plain model of what the second-family plug-in does
// with a file: the segment readers and every operation written straight
// from the design, step by step, over the same inner-library functions the
// plug-in exports (those are checked on their own). Nothing here is shared
// with the plug-in's sources, so a slip in either shows up as a difference
// when both see the same file and the same settings.
//
// It is a test oracle, not a library: it reads well-formed files and stops
// with a negative code where the design leaves a hostile file undefined.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <radx/radx.h>

namespace vexa_ref {

// The adapter's conversions, with the types of every step visible.
// v / 16 K in degrees Celsius: the product rounded to float, the
// subtraction in double, the result rounded to float.
float counts_to_celsius(uint16_t v);
// truncate((float)(t + 273.15) * 16.0), before any narrowing.
double celsius_to_counts(float t);
// 0.5 at 0, 1.0 at 50, 2.0 at 100.
float brightness_factor(int32_t brightness);
// truncate((float)w * (float)h * 0.002).
int64_t adaptive_count(uint32_t width, uint32_t height);
// Image library palette mode of a public palette value; 0 when none.
uint32_t color_mode_of(RADX_PSEUDO_COLOR_t p);

// Which grid the APP5 reader left in the table, and how its head reads.
enum class grid_kind { none, builtin_g1, builtin_g0, file_first_7168, file_whole };

struct image {
    uint8_t header[256] = {};          // preamble slot, measurement block, two kept blocks, image block
    std::vector<uint16_t> raw;         // after the 16-to-14-bit shift
    std::vector<uint16_t> work;        // what rendering reads
    RADX_MEASUREMENT_PARAMS_RANGE_t range{};
    uint32_t dist_table_version = 0;
    uint8_t correct_table[8192] = {};  // 256-byte head, then the grid area
    grid_kind grid = grid_kind::none;
    RADX_ISOTHERM_t isotherm{};
    RADX_COLOR_BAR_t color_bar{};
    int32_t brightness = 0;

    uint32_t width() const;
    uint32_t height() const;
    uint32_t version() const;
    uint8_t gain() const;
    uint8_t color_mode() const;
    float env_temp() const;
    float dist() const;
    float ems() const;
    float hum() const;
    float ref_temp() const;
};

// Segment walk and the three extractors, then the defaults.
int32_t open(const uint8_t *data, size_t size, image &out);

int32_t process(image &im, uint8_t *rgb, size_t size);
int32_t process_strech(image &im, float *out, size_t size);
// Both convert every pixel of the raw frame and rewrite the work frame.
int32_t measure(image &im, int16_t *tenths, size_t size);
int32_t measure_ex(image &im, float *celsius, size_t size);

int32_t set_measurement_params(image &im, const RADX_MEASUREMENT_PARAMS_t &p);
RADX_MEASUREMENT_PARAMS_t get_measurement_params(const image &im);
int32_t set_pseudo_color(image &im, RADX_PSEUDO_COLOR_t p);
int32_t get_pseudo_color(const image &im, RADX_PSEUDO_COLOR_t *p);

// n-th largest and n-th smallest of the work frame, by two heaps.
int32_t adaptive_range(const image &im, RADX_COLOR_BAR_t *bar);

int32_t pseudo_color_lut(RADX_PSEUDO_COLOR_LUT_t *lut);

}  // namespace vexa_ref
