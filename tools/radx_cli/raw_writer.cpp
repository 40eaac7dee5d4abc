// Headerless little-endian samples; the reader must know width and height
// (`radx info` prints them).
#include "byte_file.h"
#include "failure.h"
#include "little_endian.h"
#include "writers.h"

namespace radx::cli {

namespace {
template <class T>
void write(const path &out, const raster<T> &image) {
    std::string bytes;
    bytes.reserve(image.pixels.size() * sizeof(T));
    for (T v : image.pixels) append_le(bytes, v);
    write_bytes(out, bytes);
}
}  // namespace

void write_raw(const path &out, const raster<float> &image) { write(out, image); }
void write_raw(const path &out, const raster<int16_t> &image) { write(out, image); }
void write_raw(const path &out, const raster<uint16_t> &image) { write(out, image); }

}  // namespace radx::cli
