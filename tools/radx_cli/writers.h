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

// 8-bit RGB PNG.
void write_png(const path &out, const rgb_image &image);

// 8-bit RGB PNG bytes; compression_level 0..9, or below 0 for zlib's
// default. Throws failure when libpng gives up.
std::string encode_png(const rgb_image &picture, int compression_level = -1);

// One sample a pixel, uncompressed strips: 32-bit IEEE float, signed or
// unsigned 16-bit, as GIS and image tools expect them.
void write_tiff(const path &out, const raster<float> &image);
void write_tiff(const path &out, const raster<int16_t> &image);
void write_tiff(const path &out, const raster<uint16_t> &image);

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
