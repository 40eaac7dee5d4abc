// The setters and getters: each checks its record and stores it in the
// per-image state (the measurement parameters in the header's measurement
// block, where the correction reads them); a refused record changes nothing.
#include "adapter_log.h"
#include "slots.h"
#include "status_tables.h"

namespace vexa {

// Both limits must be finite. Their order is not checked, and the whole record is stored,
// including its enable flag.
RADX_STATUS_t set_isotherm(void *ctx, const RADX_ISOTHERM_t *isotherm) {
    VEXA_TRACE("[%s][%d] start\n");
    vexa_context *c = as_context(ctx);
    if (c == nullptr || isotherm == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    float high, low;
    read_pair(isotherm, &high, &low);
    if (!finite(high) || !finite(low)) {
        VEXA_MSG("[%s][%d] isotherm threshold is not a finite number\n");
        return RADX_ERROR_INVALID_PARAM;
    }
    // Stored only after the check, so a refused record leaves the earlier isotherm in place.
    std::memcpy(&c->isotherm, isotherm, sizeof c->isotherm);
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

RADX_STATUS_t get_isotherm(void *ctx, RADX_ISOTHERM_t *isotherm) {
    VEXA_TRACE("[%s][%d] start\n");
    vexa_context *c = as_context(ctx);
    if (c == nullptr || isotherm == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    // Returns the record exactly as set_isotherm stored it.
    std::memcpy(isotherm, &c->isotherm, sizeof c->isotherm);
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

// Same checks as set_isotherm. Rendering later turns these limits into counts through
// color_bar_stretch when manual_enable is nonzero.
RADX_STATUS_t set_color_bar(void *ctx, const RADX_COLOR_BAR_t *color_bar) {
    VEXA_TRACE("[%s][%d] start\n");
    vexa_context *c = as_context(ctx);
    if (c == nullptr || color_bar == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    float high, low;
    read_pair(color_bar, &high, &low);
    if (!finite(high) || !finite(low)) {
        VEXA_MSG("[%s][%d] color bar limit is not a finite number\n");
        return RADX_ERROR_INVALID_PARAM;
    }
    std::memcpy(&c->color_bar, color_bar, sizeof c->color_bar);
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

RADX_STATUS_t get_color_bar(void *ctx, RADX_COLOR_BAR_t *color_bar) {
    VEXA_TRACE("[%s][%d] start\n");
    vexa_context *c = as_context(ctx);
    if (c == nullptr || color_bar == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    std::memcpy(color_bar, &c->color_bar, sizeof c->color_bar);
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

RADX_STATUS_t set_pseudo_color(void *ctx, RADX_PSEUDO_COLOR_t pseudo_color) {
    VEXA_TRACE("[%s][%d] start\n");
    vexa_context *c = as_context(ctx);
    if (c == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    uint32_t mode = 0;
    // A conversion failure returns its code unchanged and leaves the header's color mode as it
    // was.
    const int32_t rc = color_convert_radx2irproc(pseudo_color, &mode);
    if (rc != 0) return rc;
    // Only the low byte of the library mode is kept. Both render paths read it back through
    // header_color_mode.
    c->rjpeg_header[color_mode_offset] = static_cast<uint8_t>(mode);
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

RADX_STATUS_t get_pseudo_color(void *ctx, RADX_PSEUDO_COLOR_t *pseudo_color) {
    VEXA_TRACE("[%s][%d] start\n");
    vexa_context *c = as_context(ctx);
    if (c == nullptr || pseudo_color == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    // Any conversion failure is reported as RADX_ERROR_INVALID_PARAM, whatever code came back.
    const int32_t rc = color_convert_irproc2radx(header_color_mode(*c), pseudo_color);
    if (rc != 0) {
        VEXA_MSG("[%s][%d] err:%d\n", rc);
        return RADX_ERROR_INVALID_PARAM;
    }
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

RADX_STATUS_t set_enhancement_params(void *ctx, const RADX_ENHANCEMENT_PARAMS_t *params) {
    VEXA_TRACE("[%s][%d] start\n");
    vexa_context *c = as_context(ctx);
    if (c == nullptr || params == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    // Refused here rather than by every later rendering.
    if (params->brightness < 0 || params->brightness > 100) {
        VEXA_MSG("[%s][%d] brightness %d out of range\n", params->brightness);
        return RADX_ERROR_INVALID_PARAM;
    }
    c->brightness = params->brightness;
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

RADX_STATUS_t get_enhancement_params(void *ctx, RADX_ENHANCEMENT_PARAMS_t *params) {
    VEXA_TRACE("[%s][%d] start\n");
    vexa_context *c = as_context(ctx);
    if (c == nullptr || params == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    params->brightness = c->brightness;
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

RADX_STATUS_t set_measurement_params(void *ctx, const RADX_MEASUREMENT_PARAMS_t *params) {
    VEXA_TRACE("[%s][%d] start\n");
    vexa_context *c = as_context(ctx);
    if (c == nullptr || params == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    // Checks and stores read one copy of the caller's record.
    const RADX_MEASUREMENT_PARAMS_t p = *params;
    if (!finite(p.distance) || !finite(p.humidity) || !finite(p.emissivity) || !finite(p.reflection)) {
        VEXA_MSG("[%s][%d] measurement parameter is not a finite number\n");
        return RADX_ERROR_INVALID_PARAM;
    }
    // Range ends count as inside. The distance range depends on the file's APP5 data: 1..25, or up
    // to 300 for a new-layout table.
    const auto outside = [](float v, const RADX_FLOAT_RANGE_t &r) { return v > r.max || v < r.min; };
    // The checks run in order: distance, humidity, emissivity, reflection. The first failure
    // returns before anything is stored.
    if (outside(p.distance, c->range.distance)) {
        VEXA_MSG("[%s][%d] distance out of range\n");
        return RADX_ERROR_INVALID_PARAM;
    }
    if (outside(p.humidity, c->range.humidity)) {
        VEXA_MSG("[%s][%d] humidity out of range\n");
        return RADX_ERROR_INVALID_PARAM;
    }
    if (outside(p.emissivity, c->range.emissivity)) {
        VEXA_MSG("[%s][%d] emissivity out of range\n");
        return RADX_ERROR_INVALID_PARAM;
    }
    if (outside(p.reflection, c->range.reflection)) {
        VEXA_MSG("[%s][%d] reflection out of range\n");
        return RADX_ERROR_INVALID_PARAM;
    }
    // A reflection that passed its range is still held within -20..60. For example, 75 is stored
    // as 60 and logged as an integer.
    float reflection = p.reflection;
    if (reflection > 60.0f) {
        reflection = 60.0f;
        VEXA_MSG("[%s][%d] reflection set to %d\n", static_cast<int>(reflection));
    } else if (reflection < -20.0f) {
        reflection = -20.0f;
        VEXA_MSG("[%s][%d] reflection set to %d\n", static_cast<int>(reflection));
    }
    set_header_f32(*c, ref_temp_offset, reflection);
    set_header_f32(*c, dist_offset, p.distance);
    // Humidity is stored as a fraction, so 45 becomes 0.45. The getter multiplies it back.
    set_header_f32(*c, hum_offset, p.humidity / 100.0f);
    set_header_f32(*c, ems_offset, p.emissivity);
    // The camera takes the ambient temperature to be the reflected one.
    set_header_f32(*c, env_temp_offset, reflection);
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

RADX_STATUS_t get_measurement_params(void *ctx, RADX_MEASUREMENT_PARAMS_t *params) {
    VEXA_TRACE("[%s][%d] start\n");
    vexa_context *c = as_context(ctx);
    if (c == nullptr || params == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    // Reflection reads back as the clamped value that was stored. Humidity reads back as the
    // stored fraction x 100, which float rounding may shift slightly.
    params->distance = header_f32(*c, dist_offset);
    params->humidity = header_f32(*c, hum_offset) * 100.0f;
    params->emissivity = header_f32(*c, ems_offset);
    params->reflection = header_f32(*c, ref_temp_offset);
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

RADX_STATUS_t get_measurement_params_range(void *ctx, RADX_MEASUREMENT_PARAMS_RANGE_t *range) {
    VEXA_TRACE("[%s][%d] start\n");
    vexa_context *c = as_context(ctx);
    if (c == nullptr || range == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    *range = c->range;
    VEXA_MSG("[%s][%d] get_measurement_params_range:distance(%f,%f),humidity(%f,%f),emissivity(%f,%f),"
             "reflection(%f,%f)\n",
             double{range->distance.min}, double{range->distance.max}, double{range->humidity.min},
             double{range->humidity.max}, double{range->emissivity.min}, double{range->emissivity.max},
             double{range->reflection.min}, double{range->reflection.max});
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

// Takes no context, so the level applies outside any one image's state.
void set_verbose_level(RADX_VERBOSE_LEVEL_t level) {
    VEXA_TRACE("[%s][%d] start\n");
    apply_verbose_level(level);
    VEXA_TRACE("[%s][%d] end\n");
}

}  // namespace vexa
