// PNG through libpng, into memory: files and the viewer's answers share one
// encoder. libpng reports errors by longjmp, so the encoding runs in a
// function whose locals are all trivial and writes through a C callback
// into a buffer owned by the caller: no C++ object is ever jumped over.
#include <png.h>

#include <csetjmp>
#include <new>

#include "byte_file.h"
#include "failure.h"
#include "writers.h"

namespace radx::cli {

namespace {
void append(png_structp png, png_bytep data, png_size_t length) {
    auto *out = static_cast<std::string *>(png_get_io_ptr(png));
    try {
        out->append(reinterpret_cast<const char *>(data), length);
    } catch (const std::bad_alloc &) {
        png_error(png, "out of memory");   // longjmps: no exception crosses libpng
    }
}
void no_flush(png_structp) {}

// Returns null on success, else libpng's last message.
const char *encode(std::string *out, uint32_t width, uint32_t height, const uint8_t *rgb, int level, bool filter_rows) {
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
    png_set_write_fn(png, out, append, no_flush);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (level >= 0) png_set_compression_level(png, level);
    // Unfiltered rows also make libpng choose zlib's default strategy
    // rather than the one tuned for filtered data.
    if (!filter_rows) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    const size_t stride = size_t{width} * 3;
    for (uint32_t y = 0; y < height; ++y) png_write_row(png, rgb + y * stride);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return nullptr;
}
}  // namespace

std::string encode_png(const rgb_image &picture, const png_settings &settings) {
    if (settings.level > 9) throw failure("PNG compression level " + std::to_string(settings.level) + " is above 9");
    if (picture.width == 0 || picture.height == 0 || picture.rgb.size() != size_t{picture.width} * picture.height * 3)
        throw failure("empty or inconsistent picture");
    std::string out;
    out.reserve(picture.rgb.size() / 2);
    if (const char *error = encode(&out, picture.width, picture.height, picture.rgb.data(), settings.level,
                                   settings.filter_rows))
        throw failure(error);
    return out;
}

void write_png(const path &out, const rgb_image &image, const png_settings &settings) {
    std::string bytes;
    try {
        bytes = encode_png(image, settings);
    } catch (const failure &e) {
        throw failure("cannot write " + out.string() + ": " + e.what());
    }
    write_bytes(out, bytes);
}

}  // namespace radx::cli
