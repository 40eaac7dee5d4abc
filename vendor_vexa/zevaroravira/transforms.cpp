// Rotations, mirror and flip of 16-bit or 3-byte images. A pixel's bytes
// move together and keep their order; flip copies whole rows.
#include <cstring>

#include "irproc_log.h"
#include "pixel_math.h"
#include "zevaroravira.h"

namespace zevaroravira {
namespace {

// Bytes per pixel of a format code, 0 if the code is not supported.
size_t pixel_bytes(uint32_t format) {
    // Only codes 0, 3 and 4 have a size; any other code, 1 and 2 included, gives 0 and the
    // transforms return IRPROC_ERROR_FORMAT.
    if (format == IRPROC_FORMAT_Y16) return 2;
    if (format == IRPROC_FORMAT_RGB || format == IRPROC_FORMAT_YUV444) return 3;
    return 0;
}

// Source pixel (row, column) that lands on destination pixel i.
template <typename source_of>
void remap(const void *src, uint32_t dst_width, uint32_t dst_height, size_t bytes, void *dst, source_of from) {
    // Walks the destination row by row. For each destination pixel, `from` gives the source
    // pixel's linear index, and the pixel's bytes are copied as one block, so multi-byte pixels
    // keep their byte order.
    const auto *s = static_cast<const uint8_t *>(src);
    auto *d = static_cast<uint8_t *>(dst);
    for (uint32_t r = 0; r < dst_height; ++r)
        for (uint32_t k = 0; k < dst_width; ++k) {
            const size_t from_index = from(r, k);
            // The destination offset uses dst_width, which for the 90-degree rotations is the
            // source height.
            std::memcpy(d + (size_t{r} * dst_width + k) * bytes, s + from_index * bytes, bytes);
        }
}

}  // namespace
}  // namespace zevaroravira

using namespace zevaroravira;

// Common refusals of the five transforms; 0 or the status to return.
#define ZV_CHECK_TRANSFORM(src, res, format, dst)                             \
    do {                                                                      \
        if ((src) == nullptr || (dst) == nullptr || image_width(res) == 0 || \
            image_height(res) == 0) {                                         \
            ZV_ERROR("data is NULL\n");                                       \
            return IRPROC_ERROR_PARAM;                                        \
        }                                                                     \
        if (pixel_bytes(format) == 0) {                                       \
            ZV_ERROR("input format not supported yet\n");                     \
            return IRPROC_ERROR_FORMAT;                                       \
        }                                                                     \
    } while (0)

extern "C" {

RADX_EXPORT int32_t rotate_left_90(const void *src, image_res res, uint32_t format, void *dst) {
    // Refuses null buffers and also a zero width or height; all of these log the same "data is
    // NULL" message.
    ZV_CHECK_TRANSFORM(src, res, format, dst);
    // The destination is h wide and w high. With w = 4 and h = 2, dst(0, 0) = src(0, 3), linear
    // index 3, so the source's last column becomes the top row.
    const size_t w = image_width(res), h = image_height(res);
    // H wide, W high: dst(r, k) = src(k, W - 1 - r).
    remap(src, static_cast<uint32_t>(h), static_cast<uint32_t>(w), pixel_bytes(format), dst,
          [&](size_t r, size_t k) { return k * w + (w - 1 - r); });
    return IRPROC_OK;
}

RADX_EXPORT int32_t rotate_right_90(const void *src, image_res res, uint32_t format, void *dst) {
    ZV_CHECK_TRANSFORM(src, res, format, dst);
    // With w = 4 and h = 2, dst(0, 0) = src(1, 0), index 4: the source's bottom-left pixel lands
    // top-left, and its first column becomes the top row read bottom up.
    const size_t w = image_width(res), h = image_height(res);
    // dst(r, k) = src(H - 1 - k, r).
    remap(src, static_cast<uint32_t>(h), static_cast<uint32_t>(w), pixel_bytes(format), dst,
          [&](size_t r, size_t k) { return (h - 1 - k) * w + r; });
    return IRPROC_OK;
}

RADX_EXPORT int32_t rotate_180(const void *src, image_res res, uint32_t format, void *dst) {
    ZV_CHECK_TRANSFORM(src, res, format, dst);
    // Destination pixel i takes source pixel n - 1 - i, which reverses the whole pixel sequence: i
    // = 0 takes the last pixel.
    const size_t w = image_width(res), h = image_height(res), n = w * h;
    remap(src, static_cast<uint32_t>(w), static_cast<uint32_t>(h), pixel_bytes(format), dst,
          [&](size_t r, size_t k) { return n - 1 - (r * w + k); });
    return IRPROC_OK;
}

RADX_EXPORT int32_t mirror(const void *src, image_res res, uint32_t format, void *dst) {
    ZV_CHECK_TRANSFORM(src, res, format, dst);
    // Each row is reversed in place; with w = 4, column 0 takes column 3.
    const size_t w = image_width(res), h = image_height(res);
    remap(src, static_cast<uint32_t>(w), static_cast<uint32_t>(h), pixel_bytes(format), dst,
          [&](size_t r, size_t k) { return r * w + (w - 1 - k); });
    return IRPROC_OK;
}

RADX_EXPORT int32_t flip(const void *src, image_res res, uint32_t format, void *dst) {
    ZV_CHECK_TRANSFORM(src, res, format, dst);
    const size_t w = image_width(res), h = image_height(res);
    // The row length in bytes, for example 256 Y16 pixels give 512. Whole rows move with one
    // memcpy each, since a flip keeps every row's pixel order.
    const size_t row_bytes = w * pixel_bytes(format);
    const auto *s = static_cast<const uint8_t *>(src);
    auto *d = static_cast<uint8_t *>(dst);
    // Destination row y comes from source row h - 1 - y; with h = 3, row 0 takes row 2 and row 1
    // stays.
    for (size_t y = 0; y < h; ++y) std::memcpy(d + y * row_bytes, s + (h - 1 - y) * row_bytes, row_bytes);
    return IRPROC_OK;
}

}  // extern "C"
