// Comma-separated rows. Floats are written in the shortest form that reads
// back to the very same float, so a CSV loses nothing against the TIFF.
#include <charconv>
#include <string>

#include "byte_file.h"
#include "failure.h"
#include "writers.h"

namespace radx::cli {

namespace {
template <class T>
void write(const path &out, const raster<T> &image) {
    if (image.pixels.size() != size_t{image.width} * image.height)
        throw failure("cannot write " + out.string() + ": inconsistent image");
    std::string text;
    char buf[32];
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            if (x != 0) text.push_back(',');
            const auto r = std::to_chars(buf, buf + sizeof buf, image.pixels[size_t{y} * image.width + x]);
            text.append(buf, r.ptr);
        }
        text.push_back('\n');
    }
    write_bytes(out, text);
}
}  // namespace

void write_csv(const path &out, const raster<float> &image) { write(out, image); }
void write_csv(const path &out, const raster<int16_t> &image) { write(out, image); }

}  // namespace radx::cli
