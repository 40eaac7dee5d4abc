// Per-pixel conversions between the sensor's 16- and 14-bit frames, 8-bit
// gray, YUV and RGB. The values are fixed: 14-bit to 8-bit by integer
// division, YUV to RGB in double precision truncated toward zero and then
// clamped. 4:2:2 data come in whole pairs only (see the header), so no
// function reads or writes a pixel past `count`.
#include "duzevivize.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace duzevivize {
namespace {

using sink_fn = void (*)(const char *format, va_list args);

void silent_sink(const char *, va_list) {}

void print_sink(const char *format, va_list args) {
    char text[200];   // longer messages are cut
    std::vsnprintf(text, sizeof text, format, args);
    std::fputs(text, stdout);
    std::fflush(stdout);
}

std::atomic<sink_fn> debug_sink{silent_sink};
std::atomic<sink_fn> error_sink{silent_sink};

__attribute__((format(printf, 1, 2))) void log_error(const char *format, ...) {
    va_list args;
    va_start(args, format);
    error_sink.load(std::memory_order_relaxed)(format, args);
    va_end(args);
}

#define IRPARSE_ERROR(text) \
    ::duzevivize::log_error("duzevivize error [%s:%d/%s] " text, __FILE__, __LINE__, __func__)

// The checks every conversion starts with; one line for the first fault.
#define IRPARSE_CHECK(pointers_ok, count)       \
    do {                                        \
        if (!(pointers_ok)) {                   \
            IRPARSE_ERROR("data is NULL\n");    \
            return -1;                          \
        }                                       \
        if ((count) <= 0) {                     \
            IRPARSE_ERROR("pixel number is 0\n"); \
            return -1;                          \
        }                                       \
    } while (0)

constexpr uint16_t y14_max = 16383;

// min(v, 16383) x 255 / 16383: 64 still maps to 0, 65 to 1.
constexpr uint8_t y14_to_gray(uint16_t v) {
    const uint32_t clipped = v > y14_max ? y14_max : v;
    return static_cast<uint8_t>(clipped * 255u / y14_max);
}

// Truncated toward zero first, then clamped to a byte.
constexpr uint8_t to_byte(double v) {
    const int32_t i = static_cast<int32_t>(v);
    return static_cast<uint8_t>(i < 0 ? 0 : (i > 255 ? 255 : i));
}

struct rgb {
    uint8_t r, g, b;
};

// u and v are U - 128 and V - 128.
constexpr rgb yuv_to_rgb(uint8_t y, int32_t u, int32_t v) {
    return rgb{to_byte(y + 1.14 * v), to_byte(y - 0.394 * u - 0.581 * v), to_byte(y + 2.032 * u)};
}

constexpr uint8_t add_luma(uint8_t y, int16_t offset) {
    const int32_t v = int32_t{y} + offset;
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

int32_t log_level_set(int32_t level) {
    debug_sink.store(level == 0 ? print_sink : silent_sink, std::memory_order_relaxed);
    error_sink.store(level == 0 || level == 1 ? print_sink : silent_sink, std::memory_order_relaxed);
    return 0;
}

}  // namespace
}  // namespace duzevivize

using namespace duzevivize;

extern "C" {

RADX_EXPORT int32_t y16_to_y14(const uint16_t *src, int32_t count, uint16_t *dst) {
    IRPARSE_CHECK(src != nullptr && dst != nullptr, count);
    size_t i = 0;
#if defined(__SSE2__)
    // Eight at a time where that reads every value before it is
    // overwritten: in place, ahead of the source, or apart from it.
    const auto n = static_cast<size_t>(count);
    if (dst <= src || dst >= src + n) {
        for (; i + 8 <= n; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), _mm_srli_epi16(v, 2));
        }
    }
#endif
    for (; i < static_cast<size_t>(count); ++i) dst[i] = static_cast<uint16_t>(src[i] >> 2);
    return 0;
}

RADX_EXPORT int32_t y14_to_y8(const uint16_t *src, int32_t count, uint8_t *dst) {
    IRPARSE_CHECK(src != nullptr && dst != nullptr, count);
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) dst[i] = y14_to_gray(src[i]);
    return 0;
}

RADX_EXPORT int32_t y14_to_rgb(const uint16_t *src, int32_t count, uint8_t *dst) {
    IRPARSE_CHECK(src != nullptr && dst != nullptr, count);
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
        const uint8_t g = y14_to_gray(src[i]);
        dst[3 * i] = g;
        dst[3 * i + 1] = g;
        dst[3 * i + 2] = g;
    }
    return 0;
}

RADX_EXPORT int32_t y14_to_yuv444(const uint16_t *src, int32_t count, uint8_t *dst) {
    IRPARSE_CHECK(src != nullptr && dst != nullptr, count);
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
        dst[3 * i] = y14_to_gray(src[i]);
        dst[3 * i + 1] = 128;
        dst[3 * i + 2] = 128;
    }
    return 0;
}

RADX_EXPORT int32_t yuv444_to_yuv422(const uint8_t *src, int32_t count, uint8_t *dst) {
    IRPARSE_CHECK(src != nullptr && dst != nullptr, count);
    for (size_t p = 0; p < static_cast<size_t>(count / 2); ++p) {
        const uint8_t *a = src + 6 * p;   // Y0 U0 V0 Y1 U1 V1
        uint8_t *o = dst + 4 * p;
        o[0] = a[0];
        o[1] = static_cast<uint8_t>((a[1] + a[4]) >> 1);
        o[2] = a[3];
        o[3] = static_cast<uint8_t>((a[2] + a[5]) >> 1);
    }
    return 0;
}

RADX_EXPORT int32_t yuv422_add_y(const uint8_t *src, int32_t count, int16_t offset, uint8_t *dst) {
    IRPARSE_CHECK(src != nullptr && dst != nullptr, count);
    // U and V of the destination are never written: in place they keep
    // their values. An odd count ends in a pixel without a pair of its
    // own; its Y lies inside the count and takes the offset too, the Y
    // after it does not.
    for (size_t p = 0; p < static_cast<size_t>(count / 2); ++p) {
        dst[4 * p] = add_luma(src[4 * p], offset);
        dst[4 * p + 2] = add_luma(src[4 * p + 2], offset);
    }
    if (count % 2 != 0) {
        const size_t last = 4 * static_cast<size_t>(count / 2);
        dst[last] = add_luma(src[last], offset);
    }
    return 0;
}

RADX_EXPORT int32_t yuv422_to_rgb(const uint8_t *src, int32_t count, uint8_t *dst) {
    IRPARSE_CHECK(src != nullptr && dst != nullptr, count);
    // Whole pairs only: the last pixel of an odd count has its Y and U
    // inside the count but not the V it shares, so it has no colour and
    // its RGB is left as it was.
    for (size_t p = 0; p < static_cast<size_t>(count / 2); ++p) {
        const uint8_t *a = src + 4 * p;   // Y0 U Y1 V
        const int32_t u = a[1] - 128, v = a[3] - 128;
        const rgb first = yuv_to_rgb(a[0], u, v);
        const rgb second = yuv_to_rgb(a[2], u, v);
        uint8_t *o = dst + 6 * p;
        o[0] = first.r;
        o[1] = first.g;
        o[2] = first.b;
        o[3] = second.r;
        o[4] = second.g;
        o[5] = second.b;
    }
    return 0;
}

RADX_EXPORT int32_t yuv444_to_rgb(const uint8_t *src, int32_t count, uint8_t *dst) {
    IRPARSE_CHECK(src != nullptr && dst != nullptr, count);
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
        // Read the whole pixel before writing: the conversion runs in place.
        const uint8_t y = src[3 * i];
        const int32_t u = src[3 * i + 1] - 128, v = src[3 * i + 2] - 128;
        const rgb c = yuv_to_rgb(y, u, v);
        dst[3 * i] = c.r;
        dst[3 * i + 1] = c.g;
        dst[3 * i + 2] = c.b;
    }
    return 0;
}

RADX_EXPORT int32_t rgb_to_bgr(const uint8_t *src, int32_t count, uint8_t *dst) {
    IRPARSE_CHECK(src != nullptr && dst != nullptr, count);
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
        const uint8_t r = src[3 * i], g = src[3 * i + 1], b = src[3 * i + 2];
        dst[3 * i] = b;
        dst[3 * i + 1] = g;
        dst[3 * i + 2] = r;
    }
    return 0;
}

RADX_EXPORT int32_t raw_data_cut(const uint8_t *src, int32_t first_len, int32_t second_len,
                                 uint8_t *dst1, uint8_t *dst2) {
    if (src == nullptr || dst1 == nullptr || dst2 == nullptr) {
        IRPARSE_ERROR("data is NULL\n");
        return -1;
    }
    if (first_len < 0 || second_len < 0) {
        IRPARSE_ERROR("length is negative\n");
        return -1;
    }
    std::memmove(dst1, src, static_cast<size_t>(first_len));
    std::memmove(dst2, src + first_len, static_cast<size_t>(second_len));
    return 0;
}

RADX_EXPORT int32_t irparse_log_register(int32_t level) { return log_level_set(level); }

RADX_EXPORT const char *irparse_version(void) { return "duzevivize 0.3.1"; }

}  // extern "C"
