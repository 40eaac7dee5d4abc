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
// Each compression choice maps to its libtiff tag; none, and any value not listed, gives
// COMPRESSION_NONE.
uint16_t tiff_tag_value(tiff_compression c) {
    switch (c) {
    case tiff_compression::deflate: return COMPRESSION_ADOBE_DEFLATE;
    case tiff_compression::lzw: return COMPRESSION_LZW;
    case tiff_compression::none: break;
    }
    return COMPRESSION_NONE;
}

template <class T>
void write(const path &out, const raster<T> &image, uint16_t sample_format, tiff_compression compression) {
    // Checked before any file is created; the product is taken in size_t so a large width times
    // height cannot wrap in 32 bits.
    if (image.width == 0 || image.height == 0 || image.pixels.size() != size_t{image.width} * image.height)
        throw failure("cannot write " + out.string() + ": empty or inconsistent image");
    // The TIFF goes to the staged temporary path and is committed only after every write and the
    // flush succeeded.
    staged_file staged(out);
    TIFF *tif = TIFFOpen(staged.temp_path().c_str(), "w");
    if (tif == nullptr) throw failure("cannot create " + out.string());
    // The && chain stops at the first failed TIFFSetField and later steps are skipped. Bits per
    // sample come from sizeof(T): 32 for float and 16 for both 16-bit types.
    bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, image.width) == 1 &&
              TIFFSetField(tif, TIFFTAG_IMAGELENGTH, image.height) == 1 &&
              TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1) == 1 &&
              TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<int>(8 * sizeof(T))) == 1 &&
              TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, sample_format) == 1 &&
              TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK) == 1 &&
              TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1 &&
              TIFFSetField(tif, TIFFTAG_COMPRESSION, tiff_tag_value(compression)) == 1;
    if (ok && compression != tiff_compression::none) {
        // The predictor is set only with compression: floating-point prediction for float samples,
        // horizontal differencing for integers.
        const uint16_t predictor = sample_format == SAMPLEFORMAT_IEEEFP ? PREDICTOR_FLOATINGPOINT : PREDICTOR_HORIZONTAL;
        ok = TIFFSetField(tif, TIFFTAG_PREDICTOR, predictor) == 1;
    }
    // Strips of about 8 KB, libtiff's default, also when compressed.
    ok = ok && TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0)) == 1;
    // TIFFWriteScanline takes a non-const buffer, which the predictor
    // overwrites: one row is copied.
    std::vector<T> row(image.width);
    // The loop stops at the first failed scanline.
    for (uint32_t y = 0; ok && y < image.height; ++y) {
        std::copy_n(image.pixels.begin() + size_t{y} * image.width, image.width, row.begin());
        ok = TIFFWriteScanline(tif, row.data(), y, 0) == 1;
    }
    // The flush runs even after a failure, and TIFFClose is called before any throw, so the handle
    // is always closed.
    ok = TIFFFlush(tif) == 1 && ok;
    TIFFClose(tif);
    if (!ok) throw failure("cannot write " + out.string());
    staged.commit();
}
}  // namespace

void write_tiff(const path &out, const raster<float> &image, tiff_compression compression) {
    write(out, image, SAMPLEFORMAT_IEEEFP, compression);
}
void write_tiff(const path &out, const raster<int16_t> &image, tiff_compression compression) {
    write(out, image, SAMPLEFORMAT_INT, compression);
}
void write_tiff(const path &out, const raster<uint16_t> &image, tiff_compression compression) {
    write(out, image, SAMPLEFORMAT_UINT, compression);
}

}  // namespace radx::cli
