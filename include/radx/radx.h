/*
 * radx.h - the public interface of libradx and the vendor plug-in table.
 *
 * One C header shared by applications, the front library and every vendor
 * plug-in. The record layouts, the status codes and the 23-slot order of
 * RADX_VENDOR_API_t are an ABI: a plug-in built against this file can be
 * dropped beside libradx and listed in libv_list.ini without rebuilding it.
 */
#ifndef RADX_H
#define RADX_H

#include <stdint.h>

#include "radx_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- status codes ------------------------------------------------------ */

/* Every export and every slot but set_verbose_level returns one of these;
 * zero is success, anything negative is failure. */
typedef int32_t RADX_STATUS_t;

enum {
    RADX_SUCCESS = 0,
    RADX_ERROR_ALLOC = -1,
    RADX_ERROR_NULL_POINTER = -2,
    RADX_ERROR_INVALID_PARAM = -3,
    RADX_ERROR_SOURCE_IMAGE = -4,
    RADX_ERROR_HEADER = -5,
    RADX_ERROR_CURVE = -6,
    RADX_ERROR_RJPEG_PARSE = -7,
    RADX_ERROR_SIZE = -8,
    RADX_ERROR_INVALID_HANDLE = -9,
    RADX_ERROR_FORMAT = -10,
    /* -11, -12 and -14 carry no meaning */
    RADX_ERROR_NOT_READY = -13,
    RADX_ERROR_PLUGIN_LIST = -15,
    RADX_ERROR_PLUGIN_LOAD = -16,
    /* The native plug-in reports an inner library failure e as -32 + e, so
     * every value below -32 is an inner failure too. */
    RADX_ERROR_INNER = -32
};

/* ---- enumerations ------------------------------------------------------ */

/* Signed 32-bit, passed by value. */
typedef int32_t RADX_PSEUDO_COLOR_t;

enum {
    RADX_PSEUDO_COLOR_WHITE_HOT = 0,
    RADX_PSEUDO_COLOR_EMBER = 1,
    RADX_PSEUDO_COLOR_IRON = 2,
    RADX_PSEUDO_COLOR_TEAL_RED = 3,
    RADX_PSEUDO_COLOR_PURPLE_WHITE = 4,
    RADX_PSEUDO_COLOR_GREEN_RED_WHITE = 5,
    RADX_PSEUDO_COLOR_RAINBOW = 6,
    RADX_PSEUDO_COLOR_SPECTRUM = 7,
    RADX_PSEUDO_COLOR_RED_TINT = 8,
    RADX_PSEUDO_COLOR_BLACK_HOT = 9,
    RADX_PSEUDO_COLOR_NUM = 10
};

/* Signed 32-bit; any value other than 1 and 2 acts as NONE. */
typedef int32_t RADX_VERBOSE_LEVEL_t;

enum {
    RADX_VERBOSE_LEVEL_NONE = 0,
    RADX_VERBOSE_LEVEL_DEBUG = 1,
    RADX_VERBOSE_LEVEL_DETAIL = 2
};

/* ---- records ----------------------------------------------------------- */

struct RADX_VENDOR_API_t;

/* The handle. Applications treat it as opaque. */
typedef struct RADX_CONTEXT_t {
    void *vendor_ctx;                     /* owned by the plug-in */
    struct RADX_VENDOR_API_t *api;        /* lives inside libradx until exit */
} RADX_CONTEXT_t;

typedef struct RADX_API_VERSION_t {
    uint32_t api;     /* 19 */
    char magic[8];    /* NUL-terminated revision tag */
} RADX_API_VERSION_t;

typedef struct RADX_RJPEG_VERSION_t {
    uint32_t rjpeg;
    uint32_t header;
    uint32_t curve;
} RADX_RJPEG_VERSION_t;

typedef struct RADX_RESOLUTION_t {
    uint32_t width;
    uint32_t height;
} RADX_RESOLUTION_t;

/* These two are packed: high starts at byte 1 and low at byte 5, and
 * callers write them byte by byte. */
#pragma pack(push, 1)
typedef struct RADX_ISOTHERM_t {
    uint8_t enable;
    float high;   /* degrees Celsius */
    float low;    /* degrees Celsius */
} RADX_ISOTHERM_t;

typedef struct RADX_COLOR_BAR_t {
    uint8_t manual_enable;
    float high;   /* degrees Celsius */
    float low;    /* degrees Celsius */
} RADX_COLOR_BAR_t;
#pragma pack(pop)

typedef struct RADX_ENHANCEMENT_PARAMS_t {
    int32_t brightness;   /* 0..100 */
} RADX_ENHANCEMENT_PARAMS_t;

typedef struct RADX_MEASUREMENT_PARAMS_t {
    float distance;     /* metres */
    float humidity;     /* percent */
    float emissivity;   /* 0..1 */
    float reflection;   /* degrees Celsius */
} RADX_MEASUREMENT_PARAMS_t;

typedef struct RADX_FLOAT_RANGE_t {
    float min;
    float max;
} RADX_FLOAT_RANGE_t;

typedef struct RADX_MEASUREMENT_PARAMS_RANGE_t {
    RADX_FLOAT_RANGE_t distance;
    RADX_FLOAT_RANGE_t humidity;
    RADX_FLOAT_RANGE_t emissivity;
    RADX_FLOAT_RANGE_t reflection;
} RADX_MEASUREMENT_PARAMS_RANGE_t;

/* Three planes, each [palette][entry]; entry 0 is the cold end. */
typedef struct RADX_PSEUDO_COLOR_LUT_t {
    uint8_t red[RADX_PSEUDO_COLOR_NUM][256];
    uint8_t green[RADX_PSEUDO_COLOR_NUM][256];
    uint8_t blue[RADX_PSEUDO_COLOR_NUM][256];
} RADX_PSEUDO_COLOR_LUT_t;

/* ---- vendor interface -------------------------------------------------- */

/* Slot order is the ABI. ctx is the plug-in context of a handle. */
typedef struct RADX_VENDOR_API_t {
    /*  0 */ RADX_STATUS_t (*create_from_rjpeg)(const uint8_t *data, int32_t size, void **ctx);
    /*  1 */ RADX_STATUS_t (*destroy)(void *ctx);
    /*  2 */ RADX_STATUS_t (*get_rjpeg_version)(void *ctx, RADX_RJPEG_VERSION_t *version);
    /*  3 */ RADX_STATUS_t (*get_rjpeg_resolution)(void *ctx, RADX_RESOLUTION_t *resolution);
    /*  4 */ RADX_STATUS_t (*get_original_raw)(void *ctx, uint16_t *raw, int32_t size);
    /*  5 */ RADX_STATUS_t (*process)(void *ctx, uint8_t *rgb, int32_t size);
    /*  6 */ RADX_STATUS_t (*process_strech)(void *ctx, float *image, int32_t size);
    /*  7 */ RADX_STATUS_t (*measure)(void *ctx, int16_t *temp_tenths, int32_t size);
    /*  8 */ RADX_STATUS_t (*measure_ex)(void *ctx, float *temp, int32_t size);
    /*  9 */ RADX_STATUS_t (*set_isotherm)(void *ctx, const RADX_ISOTHERM_t *isotherm);
    /* 10 */ RADX_STATUS_t (*get_isotherm)(void *ctx, RADX_ISOTHERM_t *isotherm);
    /* 11 */ RADX_STATUS_t (*set_color_bar)(void *ctx, const RADX_COLOR_BAR_t *color_bar);
    /* 12 */ RADX_STATUS_t (*get_color_bar)(void *ctx, RADX_COLOR_BAR_t *color_bar);
    /* 13 */ RADX_STATUS_t (*get_color_bar_adaptive_params)(void *ctx, RADX_COLOR_BAR_t *color_bar);
    /* 14 */ RADX_STATUS_t (*set_pseudo_color)(void *ctx, RADX_PSEUDO_COLOR_t pseudo_color);
    /* 15 */ RADX_STATUS_t (*get_pseudo_color)(void *ctx, RADX_PSEUDO_COLOR_t *pseudo_color);
    /* 16 */ RADX_STATUS_t (*set_enhancement_params)(void *ctx, const RADX_ENHANCEMENT_PARAMS_t *params);
    /* 17 */ RADX_STATUS_t (*get_enhancement_params)(void *ctx, RADX_ENHANCEMENT_PARAMS_t *params);
    /* 18 */ RADX_STATUS_t (*set_measurement_params)(void *ctx, const RADX_MEASUREMENT_PARAMS_t *params);
    /* 19 */ RADX_STATUS_t (*get_measurement_params)(void *ctx, RADX_MEASUREMENT_PARAMS_t *params);
    /* 20 */ RADX_STATUS_t (*get_measurement_params_range)(void *ctx, RADX_MEASUREMENT_PARAMS_RANGE_t *range);
    /* 21 */ RADX_STATUS_t (*get_pseudo_color_lut)(RADX_PSEUDO_COLOR_LUT_t *lut);
    /* 22 */ void (*set_verbose_level)(RADX_VERBOSE_LEVEL_t level);
} RADX_VENDOR_API_t;

/* The one export of every plug-in: fills all 23 slots, -2 for null. */
typedef RADX_STATUS_t (*RADX_VENDOR_GET_API_FN)(RADX_VENDOR_API_t *api);

/* ---- libradx exports --------------------------------------------------- */

RADX_EXPORT RADX_STATUS_t radx_create_from_rjpeg(const uint8_t *data, int32_t size, RADX_CONTEXT_t **handle);
RADX_EXPORT RADX_STATUS_t radx_destroy(RADX_CONTEXT_t *handle);
RADX_EXPORT RADX_STATUS_t radx_get_api_version(RADX_API_VERSION_t *version);

RADX_EXPORT RADX_STATUS_t radx_get_rjpeg_version(RADX_CONTEXT_t *handle, RADX_RJPEG_VERSION_t *version);
RADX_EXPORT RADX_STATUS_t radx_get_rjpeg_resolution(RADX_CONTEXT_t *handle, RADX_RESOLUTION_t *resolution);
RADX_EXPORT RADX_STATUS_t radx_get_original_raw(RADX_CONTEXT_t *handle, uint16_t *raw, int32_t size);
RADX_EXPORT RADX_STATUS_t radx_process(RADX_CONTEXT_t *handle, uint8_t *rgb, int32_t size);
RADX_EXPORT RADX_STATUS_t radx_process_strech(RADX_CONTEXT_t *handle, float *image, int32_t size);
RADX_EXPORT RADX_STATUS_t radx_measure(RADX_CONTEXT_t *handle, int16_t *temp_tenths, int32_t size);
RADX_EXPORT RADX_STATUS_t radx_measure_ex(RADX_CONTEXT_t *handle, float *temp, int32_t size);
RADX_EXPORT RADX_STATUS_t radx_set_isotherm(RADX_CONTEXT_t *handle, const RADX_ISOTHERM_t *isotherm);
RADX_EXPORT RADX_STATUS_t radx_get_isotherm(RADX_CONTEXT_t *handle, RADX_ISOTHERM_t *isotherm);
RADX_EXPORT RADX_STATUS_t radx_set_color_bar(RADX_CONTEXT_t *handle, const RADX_COLOR_BAR_t *color_bar);
RADX_EXPORT RADX_STATUS_t radx_get_color_bar(RADX_CONTEXT_t *handle, RADX_COLOR_BAR_t *color_bar);
RADX_EXPORT RADX_STATUS_t radx_get_color_bar_adaptive_params(RADX_CONTEXT_t *handle, RADX_COLOR_BAR_t *color_bar);
RADX_EXPORT RADX_STATUS_t radx_set_pseudo_color(RADX_CONTEXT_t *handle, RADX_PSEUDO_COLOR_t pseudo_color);
RADX_EXPORT RADX_STATUS_t radx_get_pseudo_color(RADX_CONTEXT_t *handle, RADX_PSEUDO_COLOR_t *pseudo_color);
RADX_EXPORT RADX_STATUS_t radx_set_enhancement_params(RADX_CONTEXT_t *handle, const RADX_ENHANCEMENT_PARAMS_t *params);
RADX_EXPORT RADX_STATUS_t radx_get_enhancement_params(RADX_CONTEXT_t *handle, RADX_ENHANCEMENT_PARAMS_t *params);
RADX_EXPORT RADX_STATUS_t radx_set_measurement_params(RADX_CONTEXT_t *handle, const RADX_MEASUREMENT_PARAMS_t *params);
RADX_EXPORT RADX_STATUS_t radx_get_measurement_params(RADX_CONTEXT_t *handle, RADX_MEASUREMENT_PARAMS_t *params);
RADX_EXPORT RADX_STATUS_t radx_get_measurement_params_range(RADX_CONTEXT_t *handle, RADX_MEASUREMENT_PARAMS_RANGE_t *range);
RADX_EXPORT RADX_STATUS_t radx_get_pseudo_color_lut(RADX_CONTEXT_t *handle, RADX_PSEUDO_COLOR_LUT_t *lut);

RADX_EXPORT void radx_set_verbose_level(RADX_VERBOSE_LEVEL_t level);
RADX_EXPORT void radx_set_logger_file(const char *path);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* ---- layout pins --------------------------------------------------------- */

#ifdef __cplusplus
#define RADX_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define RADX_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

RADX_STATIC_ASSERT(sizeof(RADX_ISOTHERM_t) == 9, "isotherm is 9 packed bytes");
RADX_STATIC_ASSERT(sizeof(RADX_COLOR_BAR_t) == 9, "color bar is 9 packed bytes");
RADX_STATIC_ASSERT(sizeof(RADX_PSEUDO_COLOR_LUT_t) == 7680, "LUT is 3 x 10 x 256 bytes");
RADX_STATIC_ASSERT(sizeof(RADX_VENDOR_API_t) == 23 * sizeof(void (*)(void)), "23 slots");
RADX_STATIC_ASSERT(sizeof(RADX_API_VERSION_t) == 12, "api version record");
RADX_STATIC_ASSERT(sizeof(RADX_MEASUREMENT_PARAMS_RANGE_t) == 32, "eight floats");

#endif /* RADX_H */
