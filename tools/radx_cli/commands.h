// The subcommands. Each returns the process exit status or throws
// usage_error (exit 2) or failure (exit 1), which run() reports.
#pragma once

#include <string>
#include <vector>

#include "options.h"

namespace radx::cli {

struct info_args {
    std::vector<std::string> files;
    measure_options measure;
};
int cmd_info(const info_args &a);

struct measure_args {
    std::string file, output;
    bool int16 = false;
    bool centikelvin = false;    // unsigned 16-bit hundredths of a kelvin
    std::string units;           // "celsius" (default) or "kelvin", float outputs
    bool strip_metadata = false;
    std::vector<std::string> points, rects;
    measure_options measure;
    tiff_compression tiff = tiff_compression::none;
};
int cmd_measure(const measure_args &a);

struct render_args {
    std::string file, output;
    bool strip_metadata = false;
    measure_options measure;
    render_options render;
    png_settings png;
};
int cmd_render(const render_args &a);

class image;
struct rgb_image;
// The rendering with the legend strip when asked for.
rgb_image render_picture(image &img, const render_options &r);

struct image_args {
    std::string file, output;
    tiff_compression tiff = tiff_compression::none;
};
int cmd_stretch(const image_args &a);
int cmd_raw(const image_args &a);

struct sample_args {
    std::string output;
    std::vector<std::string> kinds;
};
int cmd_sample(const sample_args &a);

// `radx index DIR`: merges the shards' survey index files.
struct index_args {
    std::string dir;
};
int cmd_index(const index_args &a);

struct batch_args {
    std::vector<std::string> inputs;
    std::string output;
    unsigned jobs = 0;      // 0: one per core
    std::string shard;      // "I/N"
    std::string serialize;  // vendor tags whose files are processed one at a time, or "all"
    bool int16 = false, centikelvin = false;
    std::string units;
    bool strip_metadata = false;
    std::string alarm;      // degC: flag images with a pixel at or above it
    bool skip_existing = false;
    measure_options measure;
    render_options render;
    png_settings png;
    tiff_compression tiff = tiff_compression::none;
};
int cmd_batch(const batch_args &a);

// The whole command line; what main() returns.
int run(int argc, char **argv);

}  // namespace radx::cli
