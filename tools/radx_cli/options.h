// The render and measurement options shared by `measure`, `render` and
// `batch`: how they read from the command line and how they reach a file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <radx/radx.h>

#include "writers.h"

namespace CLI {
class App;
}

namespace radx::cli {

class image;

struct float_pair {
    float low = 0.0f;
    float high = 0.0f;
};

struct measure_options {
    std::optional<float> distance, humidity, emissivity, reflection;
};

struct render_options {
    std::optional<RADX_PSEUDO_COLOR_t> palette;
    std::optional<float_pair> range;      // manual color bar
    std::optional<float_pair> isotherm;
    std::optional<int32_t> brightness;
    bool colorbar = false;
};

// Palette names in the order of their values.
const std::vector<std::string> &palette_names();

// "iron" or "2" -> 2; throws usage_error naming the option.
RADX_PSEUDO_COLOR_t parse_palette(const std::string &text);
// "LOW:HIGH", both finite, LOW below HIGH; throws usage_error naming `option`.
float_pair parse_range(const std::string &text, const std::string &option);
// "N", "N,N" or "N,N,N,N" of non-negative integers below 2^31.
std::vector<uint32_t> parse_uints(const std::string &text, size_t count, const std::string &option);
// A finite float; throws usage_error naming `option`.
float parse_finite(const std::string &text, const std::string &option);

// "0".."9"; throws usage_error naming --png-level.
png_settings parse_png_level(const std::string &text);
// "none", "deflate" or "lzw"; throws usage_error naming --tiff-compression.
tiff_compression parse_tiff_compression(const std::string &text);

// Adds the options to a subcommand; the strings are parsed by finish().
struct option_text {
    std::string distance, humidity, emissivity, reflection;
    std::string palette, range, isotherm;
    std::optional<int32_t> brightness;
    bool colorbar = false;
    std::optional<std::string> png_level, tiff_compression;   // an empty value is refused too
};
void add_measure_options(CLI::App &app, option_text &text);
void add_render_options(CLI::App &app, option_text &text);
void add_png_options(CLI::App &app, option_text &text);
void add_tiff_options(CLI::App &app, option_text &text);
measure_options finish_measure(const option_text &text);
render_options finish_render(const option_text &text);
// The settings asked for, or the defaults.
png_settings finish_png(const option_text &text);
tiff_compression finish_tiff(const option_text &text);

// Sets what the user asked for. Measurement values outside the plug-in's
// range are refused with the range in the message (failure, status -3).
// Runs `set`; a refusal becomes a failure naming the file, what was asked
// (`asked`, e.g. "--distance 1") and the plug-in's status.
void set_or_name(const image &img, const std::string &asked, const std::function<void()> &set);

void apply(image &img, const measure_options &m);
void apply(image &img, const render_options &r);

}  // namespace radx::cli
