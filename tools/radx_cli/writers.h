// The output files of the tool. Each writer stages its file beside the
// final name and renames it when complete (staged_file.h); on failure it
// throws radx::cli::failure naming the file and leaves nothing behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "raster.h"

namespace radx::cli {

using std::filesystem::path;

// How a PNG is compressed. Renderings are pseudo-colored: a pixel is one
// of a few hundred palette colors, and the differences that row filters
// leave of them compress worse than the colors themselves. Measured on the
// 12 sample renderings of 640 x 512 (one core, CPU per file, size):
//   zlib level 6, libpng's adaptive filters (the former setting) 67-73 ms, 226 KB
//   level 1, adaptive filters                                     14 ms, 270 KB
//   level 1, no filter (the default)                               7 ms, 192 KB
//   level 1, sub / up / paeth filter                           8 / 9 / 16 ms, 231 / 255 / 265 KB
//   level 3, no filter                                            14 ms, 170 KB
//   level 6, no filter                                            40 ms, 154 KB
//   level 9, no filter                                           190 ms, 144 KB (adaptive: 490 ms, 217 KB)
// Without filters every level is both faster and smaller than with them,
// so a higher level only trades time for size.
struct png_settings {
    static constexpr int default_level = 1;
    int level = default_level;   // zlib 0..9; below 0 for zlib's own default (6)
    bool filter_rows = false;    // libpng's adaptive choice of row filters
};
// What files were written with before the settings above were measured.
inline constexpr png_settings former_png_settings{-1, true};

// 8-bit RGB PNG.
void write_png(const path &out, const rgb_image &image, const png_settings &settings = {});

// 8-bit RGB PNG bytes. Throws failure when libpng gives up.
std::string encode_png(const rgb_image &picture, const png_settings &settings = {});

// TIFF strips: uncompressed, which every reader takes, or Deflate or LZW
// with a predictor: the floating-point one for float samples (bytes of a
// row regrouped by significance, then differenced), horizontal
// differencing for integers. Floating-point prediction is a TIFF
// Technical Note 3 feature that some older readers lack.
enum class tiff_compression { none, deflate, lzw };

// One sample a pixel: 32-bit IEEE float, signed or unsigned 16-bit, as GIS
// and image tools expect them.
void write_tiff(const path &out, const raster<float> &image, tiff_compression compression = tiff_compression::none);
void write_tiff(const path &out, const raster<int16_t> &image, tiff_compression compression = tiff_compression::none);
void write_tiff(const path &out, const raster<uint16_t> &image, tiff_compression compression = tiff_compression::none);

// NumPy .npy version 1.0, little-endian, C order, shape (height, width).
void write_npy(const path &out, const raster<float> &image);
void write_npy(const path &out, const raster<int16_t> &image);
void write_npy(const path &out, const raster<uint16_t> &image);

// One line per image row, values separated by commas; floats in their
// shortest form that reads back to the same float.
void write_csv(const path &out, const raster<float> &image);
void write_csv(const path &out, const raster<int16_t> &image);

// The values alone, little-endian, row by row.
void write_raw(const path &out, const raster<float> &image);
void write_raw(const path &out, const raster<int16_t> &image);
void write_raw(const path &out, const raster<uint16_t> &image);

// Lower-case extension with its dot (".tiff"); ".tif" counts as ".tiff".
std::string output_extension(const path &out);

}  // namespace radx::cli
