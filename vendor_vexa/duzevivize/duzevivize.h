/*
 * duzevivize.h - pixel formats of the second sensor family.
 *
 * Per-pixel conversions between 16- and 14-bit frames, 8-bit gray, YUV and
 * RGB over caller-owned buffers. Each returns 0, or -1 after an error line
 * for a null pointer or a pixel count of 0 or less. Buffers hold `count`
 * pixels: u16 frames 2 bytes, Y8 1 byte, RGB/BGR/YUV444 3 bytes a pixel;
 * a YUV422 buffer holds count / 2 whole pairs of 4 bytes (Y0 U Y1 V). An odd
 * last pixel has no pair of its own, so the 4:2:2 functions leave it alone:
 * yuv444_to_yuv422 drops it, yuv422_add_y and yuv422_to_rgb neither read nor
 * write it (a count of 1 succeeds and touches nothing).
 *
 * y16_to_y14, yuv444_to_rgb, yuv422_add_y and rgb_to_bgr may work in place.
 */
#ifndef DUZEVIVIZE_H
#define DUZEVIVIZE_H

#include <stdint.h>

#include <radx/radx_export.h>

#ifdef __cplusplus
extern "C" {
#endif

RADX_EXPORT int32_t y16_to_y14(const uint16_t *src, int32_t count, uint16_t *dst);
RADX_EXPORT int32_t y14_to_y8(const uint16_t *src, int32_t count, uint8_t *dst);
RADX_EXPORT int32_t y14_to_rgb(const uint16_t *src, int32_t count, uint8_t *dst);
RADX_EXPORT int32_t y14_to_yuv444(const uint16_t *src, int32_t count, uint8_t *dst);
RADX_EXPORT int32_t yuv444_to_yuv422(const uint8_t *src, int32_t count, uint8_t *dst);
RADX_EXPORT int32_t yuv422_add_y(const uint8_t *src, int32_t count, int16_t offset, uint8_t *dst);
RADX_EXPORT int32_t yuv422_to_rgb(const uint8_t *src, int32_t count, uint8_t *dst);
RADX_EXPORT int32_t yuv444_to_rgb(const uint8_t *src, int32_t count, uint8_t *dst);
RADX_EXPORT int32_t rgb_to_bgr(const uint8_t *src, int32_t count, uint8_t *dst);
/* Copies first_len bytes to dst1 and the next second_len bytes to dst2;
 * negative lengths are refused. */
RADX_EXPORT int32_t raw_data_cut(const uint8_t *src, int32_t first_len, int32_t second_len,
                                 uint8_t *dst1, uint8_t *dst2);

/* 0: debug and error lines print; 1: errors only; anything else: silent. */
RADX_EXPORT int32_t irparse_log_register(int32_t level);
RADX_EXPORT const char *irparse_version(void);

#ifdef __cplusplus
}
#endif

#endif /* DUZEVIVIZE_H */
