// NumPy's .npy format 1.0: magic, a little-endian header length, a Python
// dict literal padded with blanks to a multiple of 64 bytes and ending in a
// newline, then the data in C order.
#include <string>

#include "byte_file.h"
#include "failure.h"
#include "little_endian.h"
#include "writers.h"

namespace radx::cli {

namespace {
template <class T>
void write(const path &out, const raster<T> &image, const char *descr) {
    if (image.pixels.size() != size_t{image.width} * image.height)
        throw failure("cannot write " + out.string() + ": inconsistent image");
    std::string dict = std::string("{'descr': '") + descr + "', 'fortran_order': False, 'shape': (" +
                       std::to_string(image.height) + ", " + std::to_string(image.width) + "), }";
    const size_t preamble = 10;   // magic (6), version (2), header length (2)
    const size_t unpadded = preamble + dict.size() + 1;
    dict.append((64 - unpadded % 64) % 64, ' ');
    dict.push_back('\n');
    std::string bytes("\x93NUMPY\x01\x00", 8);
    append_le(bytes, static_cast<uint16_t>(dict.size()));
    bytes += dict;
    bytes.reserve(bytes.size() + image.pixels.size() * sizeof(T));
    for (T v : image.pixels) append_le(bytes, v);
    write_bytes(out, bytes);
}
}  // namespace

void write_npy(const path &out, const raster<float> &image) { write(out, image, "<f4"); }
void write_npy(const path &out, const raster<int16_t> &image) { write(out, image, "<i2"); }
void write_npy(const path &out, const raster<uint16_t> &image) { write(out, image, "<u2"); }

}  // namespace radx::cli
