// What the slots of the second-family plug-in share: their declarations,
// in table order, and the few reads of the per-image state that every one
// of them makes. The slots check pointers and sizes, convert between the
// public records (degrees Celsius, percent) and the plug-in's forms (1/16 K
// counts, fractions, the image library's palette numbers), and call the
// three inner libraries. Every result is built in scratch memory and copied
// to the caller only once the whole call has succeeded, so a failure leaves
// the caller's buffers as they were.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include <radx/radx.h>

#include "adapter_log.h"
#include "razuduzar.h"
#include "vexa_context.h"

namespace vexa {

inline vexa_context *as_context(void *ctx) { return static_cast<vexa_context *>(ctx); }

inline uint32_t width_of(const vexa_context &c) { return header_width(c); }
inline uint32_t height_of(const vexa_context &c) { return header_height(c); }
inline int64_t pixels_of(const vexa_context &c) { return int64_t{width_of(c)} * height_of(c); }
inline uint32_t image_res_of(const vexa_context &c) { return height_of(c) * 65536u + width_of(c); }

inline float header_f32(const vexa_context &c, size_t offset) { return le_f32(c.rjpeg_header + offset); }
inline void set_header_f32(vexa_context &c, size_t offset, float v) { put_le_f32(c.rjpeg_header + offset, v); }

inline bool finite(float v) { return std::isfinite(v); }

// The packed records are read field by field: `high` sits at byte 1.
inline void read_pair(const void *record, float *high, float *low) {
    const auto *b = static_cast<const uint8_t *>(record);
    std::memcpy(high, b + 1, sizeof *high);
    std::memcpy(low, b + 5, sizeof *low);
}

inline bool size_matches(const vexa_context &c, int32_t size, int64_t bytes_per_pixel) {
    return int64_t{size} == pixels_of(c) * bytes_per_pixel;
}

// The first checks of every slot that fills a frame-sized buffer, logged
// under the slot's name: the context, or nullptr with *status set.
inline vexa_context *checked_output(void *ctx, const void *out, int32_t size, int64_t bytes_per_pixel,
                                    int32_t *status, const char *caller) {
    vexa_context *c = as_context(ctx);
    if (c == nullptr || out == nullptr) {
        log_message("[%s][%d] nullptr pointer\n", caller, __LINE__);
        *status = RADX_ERROR_NULL_POINTER;
        return nullptr;
    }
    if (!size_matches(*c, size, bytes_per_pixel)) {
        log_message("[%s][%d] error size\n", caller, __LINE__);
        *status = RADX_ERROR_SIZE;
        return nullptr;
    }
    return c;
}

// Opening and reading back (create.cpp).
RADX_STATUS_t create_from_rjpeg(const uint8_t *data, int32_t size, void **out);
RADX_STATUS_t destroy(void *ctx);
RADX_STATUS_t get_rjpeg_version(void *ctx, RADX_RJPEG_VERSION_t *version);
RADX_STATUS_t get_rjpeg_resolution(void *ctx, RADX_RESOLUTION_t *resolution);
RADX_STATUS_t get_original_raw(void *ctx, uint16_t *raw, int32_t size);

// Rendering (render.cpp).
RADX_STATUS_t process(void *ctx, uint8_t *rgb, int32_t size);
RADX_STATUS_t process_strech(void *ctx, float *image, int32_t size);
// The per-pixel forms of the two rendering slots, which the row-wise ones
// must match byte for byte.
RADX_STATUS_t process_reference(void *ctx, uint8_t *rgb, int32_t size);
RADX_STATUS_t process_strech_reference(void *ctx, float *image, int32_t size);
RADX_STATUS_t get_color_bar_adaptive_params(void *ctx, RADX_COLOR_BAR_t *color_bar);
RADX_STATUS_t get_pseudo_color_lut(RADX_PSEUDO_COLOR_LUT_t *lut);

// Measuring (measure.cpp).
RADX_STATUS_t measure(void *ctx, int16_t *temp_tenths, int32_t size);
RADX_STATUS_t measure_ex(void *ctx, float *temp, int32_t size);

// The plain per-pixel forms of the two measuring slots, which the fast ones
// must match bit for bit, and the per-count pieces both are made of: the
// correction of one count (its failure logged as the slot's), and what one
// corrected temperature becomes in the three outputs.
RADX_STATUS_t measure_reference(void *ctx, int16_t *temp_tenths, int32_t size);
RADX_STATUS_t measure_ex_reference(void *ctx, float *temp, int32_t size);
int32_t correct_count(const env_correct_param &env, const uint8_t *correct_table, uint16_t v, float *t_new,
                      const char *caller);
void count_entry(float corrected, float *celsius, uint16_t *work_count, int16_t *tenths);

// Settings (settings.cpp).
RADX_STATUS_t set_isotherm(void *ctx, const RADX_ISOTHERM_t *isotherm);
RADX_STATUS_t get_isotherm(void *ctx, RADX_ISOTHERM_t *isotherm);
RADX_STATUS_t set_color_bar(void *ctx, const RADX_COLOR_BAR_t *color_bar);
RADX_STATUS_t get_color_bar(void *ctx, RADX_COLOR_BAR_t *color_bar);
RADX_STATUS_t set_pseudo_color(void *ctx, RADX_PSEUDO_COLOR_t pseudo_color);
RADX_STATUS_t get_pseudo_color(void *ctx, RADX_PSEUDO_COLOR_t *pseudo_color);
RADX_STATUS_t set_enhancement_params(void *ctx, const RADX_ENHANCEMENT_PARAMS_t *params);
RADX_STATUS_t get_enhancement_params(void *ctx, RADX_ENHANCEMENT_PARAMS_t *params);
RADX_STATUS_t set_measurement_params(void *ctx, const RADX_MEASUREMENT_PARAMS_t *params);
RADX_STATUS_t get_measurement_params(void *ctx, RADX_MEASUREMENT_PARAMS_t *params);
RADX_STATUS_t get_measurement_params_range(void *ctx, RADX_MEASUREMENT_PARAMS_RANGE_t *range);
void set_verbose_level(RADX_VERBOSE_LEVEL_t level);

}  // namespace vexa
