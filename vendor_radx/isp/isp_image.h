// Working images of the rendering pipeline: doubles in the 8.8 domain, one
// plane (gray), three planes (Y, Cb, Cr) or interleaved R, G, B. Each is
// zero-filled by its creator; a creator that cannot allocate returns null.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace radx::isp {

enum image_format : uint8_t {
    format_gray = 0,   // one double per pixel
    format_rgb = 4,    // R, G, B interleaved
    format_ycc = 5,    // planes Y, Cb, Cr
};

// A working image is refused above this many bytes: a 640 x 512 Y/Cb/Cr
// image takes under 8 MB, and a hostile header must not ask for gigabytes.
inline constexpr size_t max_image_bytes = size_t{1} << 30;

struct imgf {
    uint8_t format = format_gray;
    uint16_t width = 0;
    uint16_t height = 0;
    size_t channels = 1;
    std::unique_ptr<double[]> data;

    size_t pixels() const { return size_t{width} * height; }
    size_t values() const { return pixels() * channels; }
    double *plane(size_t k) { return data.get() + k * pixels(); }
    const double *plane(size_t k) const { return data.get() + k * pixels(); }
};

using image_ptr = std::unique_ptr<imgf>;

image_ptr create_rawf(uint8_t format, uint16_t width, uint16_t height);
image_ptr create_yccf(uint16_t width, uint16_t height);
image_ptr create_rgbf(uint16_t width, uint16_t height);
image_ptr clone_imgf(const imgf &source);

}  // namespace radx::isp
