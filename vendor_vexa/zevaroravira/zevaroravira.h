/*
 * zevaroravira.h - the infrared image-processing library inside libv_vexa:
 * geometric transforms, exposure detection, noise reduction, contrast
 * enhancement, brightness, pseudo-color palettes, color bar and isotherm.
 *
 * Plain functions over caller-owned buffers. Each returns 0 on success or one
 * of the negative codes below; a failed call leaves the caller's buffers as
 * they were. The library keeps no state but its two log sinks, which stay
 * silent until irproc_log_register is called.
 */
#ifndef ZEVARORAVIRA_H
#define ZEVARORAVIRA_H

#include <stdint.h>

#include <radx/radx_export.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Packed image size: width in the low 16 bits, height in the high 16 bits.
 * Images are row-major with rows back to back. */
typedef uint32_t image_res;

/* Status codes. */
#define IRPROC_OK 0
#define IRPROC_ERROR_PARAM (-1)        /* null pointer, bad parameter, unsupported palette mode */
#define IRPROC_ERROR_FORMAT (-2)       /* pixel format not supported */
#define IRPROC_ERROR_ALLOC (-3)        /* allocation failed */
#define IRPROC_ERROR_SOURCE_IMAGE (-4) /* source image rejected by the histogram stage */

/* Pixel format codes of the geometric transforms. */
#define IRPROC_FORMAT_Y16 0u /* one unsigned 16-bit value per pixel */
#define IRPROC_FORMAT_RGB 3u /* three bytes per pixel, moved together */
#define IRPROC_FORMAT_YUV444 4u

/* Gain-switch decision written by gain_switch_detect. */
#define IRPROC_GAIN_KEEP 0u
#define IRPROC_GAIN_TOO_HOT 1u
#define IRPROC_GAIN_TOO_COLD 2u

typedef struct gain_switch_param {
    float high_pixel_prop;  /* largest share of pixels allowed at or above high_threshold */
    int32_t high_threshold;
    float low_pixel_prop;   /* largest share of pixels allowed at or below low_threshold */
    int32_t low_threshold;
} gain_switch_param;

/* enable: 0 off, 1 on; limits in the units of the image they apply to. */
typedef struct stretch_param {
    uint8_t enable;
    uint16_t lower_limit;
    uint16_t upper_limit;
} stretch_param;

typedef struct agc_param {
    float upper_discard_ratio; /* share of pixels ignored at the hot end */
    float lower_discard_ratio; /* share of pixels ignored at the cold end */
    float bin_limit_ratio;     /* cap of one histogram bin, share of the pixel count */
    float bin_floor_ratio;     /* floor of one bin inside the used range */
    int32_t max_gain;          /* output levels allowed per input level */
    float output_range_ratio;  /* largest output span as a share of 16383, at most 1 */
    float output_offset_ratio; /* share of the unused output span placed below the mapped range */
    struct stretch_param stretch_param;
} agc_param;

typedef struct dde_param {
    float detail_gain[3];        /* g0, g1, g2 */
    int32_t detail_threshold[4]; /* t0 <= t1 <= t2 <= t3, detail magnitude in raw units */
} dde_param;

typedef struct enhance_param {
    struct agc_param agc_param;
    struct dde_param dde_param;
} enhance_param;

/* Band of an isotherm, in the units of the raw image given to image_isotherm. */
typedef struct isotherm_param {
    int32_t color_mode;
    int32_t upper_bound;
    int32_t lower_bound;
} isotherm_param;

/* Library-wide. */
RADX_EXPORT const char *irproc_version(void);
/* 0: debug and error messages print; 1: errors only; anything else: silent. */
RADX_EXPORT void irproc_log_register(int32_t level);

/* Geometric transforms; source and destination must not overlap and hold
 * the same number of bytes. The 90-degree rotations give a height x width
 * image. */
RADX_EXPORT int32_t rotate_left_90(const void *src, image_res res, uint32_t format, void *dst);
RADX_EXPORT int32_t rotate_right_90(const void *src, image_res res, uint32_t format, void *dst);
RADX_EXPORT int32_t rotate_180(const void *src, image_res res, uint32_t format, void *dst);
RADX_EXPORT int32_t mirror(const void *src, image_res res, uint32_t format, void *dst);
RADX_EXPORT int32_t flip(const void *src, image_res res, uint32_t format, void *dst);

/* Exposure detection on a raw frame. */
RADX_EXPORT int32_t gain_switch_detect(const uint16_t *frame, image_res res, const gain_switch_param *param,
                                       uint8_t *decision);
RADX_EXPORT int32_t overexposure_detect(const uint16_t *frame, image_res res, int32_t threshold,
                                        float pixel_above_prop, uint8_t *overexposed);

/* Contrast enhancement of 14-bit images (values 0..16383). */
RADX_EXPORT int32_t y14_image_spatial_noise_reduction(const uint16_t *src, image_res res, uint16_t *dst);
RADX_EXPORT int32_t y14_image_enhance(const uint16_t *src, image_res res, const enhance_param *param,
                                      uint16_t *dst);
RADX_EXPORT int32_t y14_image_enhance_localized_stretch(const uint16_t *src, image_res res,
                                                        const enhance_param *param, uint16_t *dst);
/* Scales only the Y byte of each 3-byte pixel; factor 0.5..2.0. U and V of
 * dst are not written, so src and dst may be the same buffer. */
RADX_EXPORT int32_t yuv_brightness_adjust(const uint8_t *src, uint32_t pixel_count, float factor, uint8_t *dst);

/* Pseudo-color. color_mode 1 and 3..11 are the ten palettes. */
RADX_EXPORT int32_t get_rgb_pseudocolor_maptable(uint32_t color_mode, int32_t map_size, uint8_t *map);
RADX_EXPORT int32_t y14_map_to_rgb_pseudocolor(const uint16_t *src, uint32_t pixel_count, uint32_t color_mode,
                                               uint8_t *rgb);
RADX_EXPORT int32_t y14_map_to_yuv_pseudocolor(const uint16_t *src, uint32_t pixel_count, uint32_t color_mode,
                                               uint8_t *yuv);
/* 2 bytes a pixel: Y0 U Y1 V per pair; an odd last pixel writes Y U only. */
RADX_EXPORT int32_t y14_map_to_yuyv_pseudocolor(const uint16_t *src, uint32_t pixel_count, uint32_t color_mode,
                                                uint8_t *yuyv);
RADX_EXPORT int32_t y14_image_colorbar(const uint16_t *src, image_res res, const enhance_param *param,
                                       uint32_t color_mode, uint8_t *index_image, uint8_t *yuv);
RADX_EXPORT int32_t image_isotherm(const uint16_t *raw, const uint8_t *index_image, image_res res,
                                   const isotherm_param *param, uint8_t *yuv);

#ifdef __cplusplus
}
#endif

#endif /* ZEVARORAVIRA_H */
