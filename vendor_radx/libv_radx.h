/*
 * libv_radx.h - the exports of the native plug-in: the vendor table entry
 * and the four functions of the class-G curve engine, which outside callers
 * may drive directly with their own frame, parameter line and curve.
 *
 * Temperatures are signed 16-bit tenths of a degree Celsius; counts are
 * unsigned 16-bit sensor values of a 14-bit sensor (0..16383).
 */
#ifndef LIBV_RADX_H
#define LIBV_RADX_H

#include <stdint.h>

#include <radx/radx.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What the engine reads of one image. It never writes through it. */
typedef struct RADX_GUIDE_CONTEXT_t {
    const char *name;        /* must be "Plug" */
    const uint16_t *raw;     /* width x height counts, row by row */
    const uint8_t *params;   /* parameter line: 0xAA 0x55, two bytes, then the 80-byte record */
    const int16_t *curve;    /* 16384 temperatures, tenths of a degree, ascending */
    uint16_t width;
    uint16_t height;
    uint16_t verbose;        /* 1 prints progress lines */
    uint16_t bit_depth;
} RADX_GUIDE_CONTEXT_t;

/* The five external measurement words, in this order. Accepted ranges:
 * distance 5..5000, rel_hum 0..100, emiss 1..100, reflected_temp
 * -400..5500, atmospheric_temp -400..1000. */
typedef struct RADX_GUIDE_PARAMS_t {
    uint16_t distance;          /* metres */
    uint16_t rel_hum;           /* percent */
    uint16_t emiss;             /* hundredths */
    int16_t reflected_temp;     /* tenths of a degree */
    int16_t atmospheric_temp;   /* tenths of a degree */
} RADX_GUIDE_PARAMS_t;

/* Engine statuses (the class-G camera reports them as status - 32). */
enum {
    RADX_GUIDE_OK = 0,
    RADX_GUIDE_ERROR_NULL = -1,          /* null context, pointer or output */
    RADX_GUIDE_ERROR_PARAM = -2,         /* a measurement word out of range */
    RADX_GUIDE_ERROR_NAME = -3,          /* context name is not "Plug" */
    RADX_GUIDE_ERROR_PARAM_LINE = -4,    /* parameter line without 0xAA 0x55, or count_gain 0 */
    RADX_GUIDE_ERROR_CURVE = -6          /* the working copy of the curve could not be made */
};

/* Fills all 23 slots of the vendor table; -2 for a null table. */
RADX_EXPORT RADX_STATUS_t radx_vendor_get_api(RADX_VENDOR_API_t *api);

/* Whole frame: width x height temperatures into `out`. `params` may be
 * null: the record's defaults and 23.0 degC air are used then. */
RADX_EXPORT int32_t ir_image_temp_measurement_guide(const RADX_GUIDE_CONTEXT_t *context,
                                                    const RADX_GUIDE_PARAMS_t *params, int16_t *out);

/* One count to one temperature. */
RADX_EXPORT int32_t ir_image_point_measurement_guide(const RADX_GUIDE_CONTEXT_t *context,
                                                     const RADX_GUIDE_PARAMS_t *params, uint16_t count,
                                                     int16_t *out);

/* One temperature back to a count, 0..16383. */
RADX_EXPORT int32_t ir_image_temp_convert_ad_guide(const RADX_GUIDE_CONTEXT_t *context,
                                                   const RADX_GUIDE_PARAMS_t *params, int16_t temperature,
                                                   uint16_t *out);

/* The record's defaults as five words: distance, rel_hum, emiss,
 * reflected_temp, 0. `param_line` holds at least 84 bytes. */
RADX_EXPORT int32_t ir_image_temp_info_get_guide(const uint8_t *param_line, uint16_t out[5]);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* LIBV_RADX_H */
