// Single-channel TIFF through libtiff: the sample format tag says float,
// signed or unsigned so that readers do not guess.
#include <tiffio.h>

#include <algorithm>
#include <vector>

#include "failure.h"
#include "staged_file.h"
#include "writers.h"

namespace radx::cli {

namespace {
template <class T>
void write(const path &out, const raster<T> &image, uint16_t sample_format) {
    if (image.width == 0 || image.height == 0 || image.pixels.size() != size_t{image.width} * image.height)
        throw failure("cannot write " + out.string() + ": empty or inconsistent image");
    staged_file staged(out);
    TIFF *tif = TIFFOpen(staged.temp_path().c_str(), "w");
    if (tif == nullptr) throw failure("cannot create " + out.string());
    bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, image.width) == 1 &&
              TIFFSetField(tif, TIFFTAG_IMAGELENGTH, image.height) == 1 &&
              TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1) == 1 &&
              TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<int>(8 * sizeof(T))) == 1 &&
              TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, sample_format) == 1 &&
              TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK) == 1 &&
              TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1 &&
              TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE) == 1 &&
              TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0)) == 1;
    // TIFFWriteScanline takes a non-const buffer; one row is copied.
    std::vector<T> row(image.width);
    for (uint32_t y = 0; ok && y < image.height; ++y) {
        std::copy_n(image.pixels.begin() + size_t{y} * image.width, image.width, row.begin());
        ok = TIFFWriteScanline(tif, row.data(), y, 0) == 1;
    }
    ok = TIFFFlush(tif) == 1 && ok;
    TIFFClose(tif);
    if (!ok) throw failure("cannot write " + out.string());
    staged.commit();
}
}  // namespace

void write_tiff(const path &out, const raster<float> &image) { write(out, image, SAMPLEFORMAT_IEEEFP); }
void write_tiff(const path &out, const raster<int16_t> &image) { write(out, image, SAMPLEFORMAT_INT); }
void write_tiff(const path &out, const raster<uint16_t> &image) { write(out, image, SAMPLEFORMAT_UINT); }

}  // namespace radx::cli
