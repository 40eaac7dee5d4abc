// PNG through libpng. libpng reports errors by longjmp, so the encoding
// runs in a function whose locals are all trivial: no C++ object is ever
// jumped over.
#include <png.h>

#include <csetjmp>
#include <cstdio>

#include "failure.h"
#include "staged_file.h"
#include "writers.h"

namespace radx::cli {

namespace {
// Returns null on success, else libpng's last message.
const char *encode(std::FILE *f, uint32_t width, uint32_t height, const uint8_t *rgb) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return "cannot create the PNG encoder";
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return "cannot create the PNG encoder";
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return "PNG encoding failed";
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t stride = size_t{width} * 3;
    for (uint32_t y = 0; y < height; ++y) png_write_row(png, rgb + y * stride);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return nullptr;
}
}  // namespace

void write_png(const path &out, const rgb_image &image) {
    if (image.width == 0 || image.height == 0 ||
        image.rgb.size() != size_t{image.width} * image.height * 3)
        throw failure("cannot write " + out.string() + ": empty or inconsistent picture");
    staged_file staged(out);
    std::FILE *f = std::fopen(staged.temp_path().c_str(), "wb");
    if (f == nullptr) throw failure("cannot create " + out.string());
    const char *error = encode(f, image.width, image.height, image.rgb.data());
    const bool closed = std::fclose(f) == 0;
    if (error != nullptr) throw failure("cannot write " + out.string() + ": " + error);
    if (!closed) throw failure("cannot write " + out.string());
    staged.commit();
}

}  // namespace radx::cli
