// libpng reports errors by longjmp, so the encoding runs in a function
// whose locals are all trivial and writes through a C callback into a
// buffer owned by the caller: no C++ object is ever jumped over.
#include "view_png.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>

#include "failure.h"

namespace radx::cli {

namespace {
void append(png_structp png, png_bytep data, png_size_t length) {
    auto *out = static_cast<std::string *>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char *>(data), length);
}
void no_flush(png_structp) {}

const char *encode(std::string *out, uint32_t width, uint32_t height, const uint8_t *rgb) {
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
    // Speed over size: the page asks again on every change of setting.
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    const size_t stride = size_t{width} * 3;
    for (uint32_t y = 0; y < height; ++y) png_write_row(png, rgb + y * stride);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return nullptr;
}
}  // namespace

std::string encode_png(const rgb_image &picture) {
    if (picture.width == 0 || picture.height == 0 || picture.rgb.size() != size_t{picture.width} * picture.height * 3)
        throw failure("empty or inconsistent picture");
    std::string out;
    out.reserve(picture.rgb.size() / 2);
    if (const char *error = encode(&out, picture.width, picture.height, picture.rgb.data())) throw failure(error);
    return out;
}

rgb_image shrink_to_fit(const rgb_image &picture, uint32_t max_w, uint32_t max_h) {
    if (picture.width <= max_w && picture.height <= max_h) return picture;
    const double scale = std::min(double(max_w) / picture.width, double(max_h) / picture.height);
    rgb_image out;
    out.width = std::max(1u, static_cast<uint32_t>(picture.width * scale));
    out.height = std::max(1u, static_cast<uint32_t>(picture.height * scale));
    out.rgb.resize(size_t{out.width} * out.height * 3);
    for (uint32_t oy = 0; oy < out.height; ++oy) {
        const uint32_t y0 = static_cast<uint32_t>(uint64_t{oy} * picture.height / out.height);
        const uint32_t y1 = std::max(y0 + 1, static_cast<uint32_t>(uint64_t{oy + 1} * picture.height / out.height));
        for (uint32_t ox = 0; ox < out.width; ++ox) {
            const uint32_t x0 = static_cast<uint32_t>(uint64_t{ox} * picture.width / out.width);
            const uint32_t x1 = std::max(x0 + 1, static_cast<uint32_t>(uint64_t{ox + 1} * picture.width / out.width));
            uint64_t sum[3] = {0, 0, 0};
            for (uint32_t y = y0; y < y1; ++y)
                for (uint32_t x = x0; x < x1; ++x)
                    for (int c = 0; c < 3; ++c) sum[c] += picture.rgb[(size_t{y} * picture.width + x) * 3 + c];
            const uint64_t n = uint64_t{y1 - y0} * (x1 - x0);
            for (int c = 0; c < 3; ++c)
                out.rgb[(size_t{oy} * out.width + ox) * 3 + c] = static_cast<uint8_t>((sum[c] + n / 2) / n);
        }
    }
    return out;
}

}  // namespace radx::cli
