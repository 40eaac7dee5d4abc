/*
 * Writes a tightly packed 8-bit RGB buffer, three bytes a pixel, to a PNG file through libpng's
 * simplified write interface, and reports success as a bool.
 */
#include "png_out.h"

#include <png.h>

#include <cstdio>

namespace radx::test {

bool write_png(const std::string &path, uint32_t width, uint32_t height, const std::vector<uint8_t> &rgb) {
    if (rgb.size() < size_t{width} * height * 3) return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

}  // namespace radx::test
