// The plug-in's face towards libradx: radx_vendor_get_api and the 23 entry
// functions. Each entry logs its trace line, checks its pointers and hands
// over to the camera object; nothing thrown inside crosses this edge.
#include <new>

#include "ir_camera_qv40r.h"
#include "ir_camera_vql.h"
#include "libv_radx.h"
#include "palettes.h"
#include "plugin_log.h"
#include "rjpeg_parser.h"

namespace {

using radx::ir_camera;
namespace log = radx::log;

// Writes one info line naming the internal entry and the exported symbol. It goes through the
// plug-in's single logger, so whether it shows depends only on the threshold that
// set_verbose_level last chose.
void trace(const char *entry, const char *exported) {
    VLOG(log::I, entry, "[FUNC][%s]", exported);
}

// Logs under the entry's name and hands back the status, so every caller can reject a null pointer
// with one return statement.
int32_t null_pointer(const char *entry) {
    VLOG(log::E, entry, "nullptr pointer");
    return RADX_ERROR_NULL_POINTER;
}

// Runs `body` with the camera behind `ctx`, after the trace line and the
// null checks of the handle and the one pointer argument.
template <typename Body>
int32_t with_camera(const char *entry, const char *exported, void *ctx, const void *arg, Body body) {
    // The trace line comes before the checks, so a rejected call is still traced.
    trace(entry, exported);
    // Each entry has exactly one pointer argument besides the handle. Both must be non-null before
    // the handle is cast and the body runs.
    if (ctx == nullptr || arg == nullptr) return null_pointer(entry);
    try {
        // The body's return value is the entry's status. A body that only copies out values
        // returns success itself.
        return body(*static_cast<ir_camera *>(ctx));
    } catch (const std::bad_alloc &) {
        VLOG(log::E, entry, "out of memory");
        return RADX_ERROR_ALLOC;
    } catch (...) {
        VLOG(log::E, entry, "unexpected failure");
        return RADX_ERROR_ALLOC;
    }
}

RADX_STATUS_t create_from_rjpeg(const uint8_t *data, int32_t size, void **handle) {
    constexpr const char *fn = "create_from_rjpeg";
    trace(fn, "radx_create_from_rjpeg");
    if (handle == nullptr || data == nullptr) return null_pointer(fn);
    // The parser would refuse under 4 bytes too, with -7. Checking here first gives the caller
    // RADX_ERROR_SIZE instead.
    if (size < 4) {
        VLOG(log::E, fn, "input size [%d] is less than minimum [%d]", size, 4);
        return RADX_ERROR_SIZE;
    }
    try {
        radx::ir_rjpeg_info info;
        // The parser resets info itself. On failure its own code (-1, -6 or -7) is returned
        // unchanged, not translated to a RADX status.
        const int32_t e = radx::ir_parse_rjpeg_from_data(data, size, info);
        if (e != 0) {
            VLOG(log::E, fn, "parse R-JPEG failed %d", e);
            return e;
        }
        // Owning the camera through unique_ptr frees it on every early return below, including a
        // failed init and a thrown exception.
        std::unique_ptr<ir_camera> camera;
        // Only version 1 of class D or class G gets a camera. Any other pair leaves the pointer
        // empty and is reported like a failed allocation.
        if (info.class_id == radx::class_d_id && info.class_version == 1) {
            // The nothrow form yields null instead of throwing. The parsed blocks are moved into
            // the camera, so it alone owns them from here on.
            camera.reset(new (std::nothrow) radx::ir_camera_qv40r(std::move(info)));
        } else if (info.class_id == radx::class_g_id && info.class_version == 1) {
            camera.reset(new (std::nothrow) radx::ir_camera_vql(std::move(info)));
        }
        if (!camera) {
            VLOG(log::E, fn, "malloc radx_context_new failed");
            return RADX_ERROR_ALLOC;
        }
        camera->init_common_child();
        // Initialisation reports its failures by count, not by status. Any count above zero
        // discards the camera and fails the call.
        if (camera->init_error_count > 0) {
            VLOG(log::E, fn, "init radx_context_new failed");
            return RADX_ERROR_ALLOC;
        }
        VLOG(log::D, fn, "Create a new RADXV handle : %p", static_cast<void *>(camera.get()));
        *handle = camera.release();
        return RADX_SUCCESS;
    } catch (...) {
        VLOG(log::E, fn, "malloc radx_context_new failed");
        return RADX_ERROR_ALLOC;
    }
}

// The object goes with its handle: its destructor frees the blocks and the
// discrete table.
RADX_STATUS_t destroy(void *ctx) {
    trace("destroy", "radx_destroy");
    if (ctx == nullptr) return null_pointer("destroy");
    // The handle must be one returned by create_from_rjpeg. After this call it dangles, and
    // passing it again would delete twice.
    delete static_cast<ir_camera *>(ctx);
    return RADX_SUCCESS;
}

// Copied straight from the camera's field. Nothing is recomputed per call.
RADX_STATUS_t get_rjpeg_version(void *ctx, RADX_RJPEG_VERSION_t *version) {
    return with_camera("get_rjpeg_version", "radx_get_rjpeg_version", ctx, version, [&](ir_camera &c) {
        *version = c.version;
        return RADX_SUCCESS;
    });
}

RADX_STATUS_t get_rjpeg_resolution(void *ctx, RADX_RESOLUTION_t *resolution) {
    return with_camera("get_rjpeg_resolution", "radx_get_rjpeg_resolution", ctx, resolution, [&](ir_camera &c) {
        *resolution = c.resolution;
        return RADX_SUCCESS;
    });
}

// Only the pointers are checked here. Whether size fits the frame is left to the camera's own
// method.
RADX_STATUS_t get_original_raw(void *ctx, uint16_t *raw, int32_t size) {
    return with_camera("get_original_raw", "radx_get_original_raw", ctx, raw,
                       [&](ir_camera &c) { return c.get_original_raw(raw, size); });
}

RADX_STATUS_t process(void *ctx, uint8_t *rgb, int32_t size) {
    return with_camera("process", "radx_process", ctx, rgb, [&](ir_camera &c) { return c.process(rgb, size); });
}

RADX_STATUS_t process_strech(void *ctx, float *image, int32_t size) {
    return with_camera("process_strech", "radx_process_strech", ctx, image,
                       [&](ir_camera &c) { return c.process_strech(image, size); });
}

RADX_STATUS_t measure(void *ctx, int16_t *temp, int32_t size) {
    return with_camera("measure", "radx_measure", ctx, temp, [&](ir_camera &c) { return c.measure(temp, size); });
}

RADX_STATUS_t measure_ex(void *ctx, float *temp, int32_t size) {
    return with_camera("measure_ex", "radx_measure_ex", ctx, temp,
                       [&](ir_camera &c) { return c.measure_ex(temp, size); });
}

RADX_STATUS_t set_isotherm(void *ctx, const RADX_ISOTHERM_t *isotherm) {
    return with_camera("set_isotherm", "radx_set_isotherm", ctx, isotherm,
                       [&](ir_camera &c) { return c.set_isotherm(*isotherm); });
}

RADX_STATUS_t get_isotherm(void *ctx, RADX_ISOTHERM_t *isotherm) {
    return with_camera("get_isotherm", "radx_get_isotherm", ctx, isotherm, [&](ir_camera &c) {
        c.get_isotherm(*isotherm);
        return RADX_SUCCESS;
    });
}

RADX_STATUS_t set_color_bar(void *ctx, const RADX_COLOR_BAR_t *bar) {
    return with_camera("set_color_bar", "radx_set_color_bar", ctx, bar,
                       [&](ir_camera &c) { return c.set_color_bar(*bar); });
}

RADX_STATUS_t get_color_bar(void *ctx, RADX_COLOR_BAR_t *bar) {
    return with_camera("get_color_bar", "radx_get_color_bar", ctx, bar, [&](ir_camera &c) {
        c.get_color_bar(*bar);
        return RADX_SUCCESS;
    });
}

RADX_STATUS_t get_color_bar_adaptive_params(void *ctx, RADX_COLOR_BAR_t *bar) {
    return with_camera("get_color_bar_adaptive_params", "radx_get_color_bar_adaptive_params", ctx, bar,
                       [&](ir_camera &c) { return c.get_color_bar_adaptive_params(*bar); });
}

RADX_STATUS_t set_pseudo_color(void *ctx, RADX_PSEUDO_COLOR_t index) {
    // This entry has no pointer argument, so the handle is passed twice just to satisfy the single
    // null check.
    return with_camera("set_pseudo_color", "radx_set_pseudo_color", ctx, ctx,
                       [&](ir_camera &c) { return c.set_pseudo_color(index); });
}

RADX_STATUS_t get_pseudo_color(void *ctx, RADX_PSEUDO_COLOR_t *index) {
    return with_camera("get_pseudo_color", "radx_get_pseudo_color", ctx, index, [&](ir_camera &c) {
        *index = c.settings.pseudo_color;
        return RADX_SUCCESS;
    });
}

RADX_STATUS_t set_enhancement_params(void *ctx, const RADX_ENHANCEMENT_PARAMS_t *params) {
    return with_camera("set_enhancement_params", "radx_set_enhancement_params", ctx, params,
                       [&](ir_camera &c) { return c.set_enhancement_params(*params); });
}

RADX_STATUS_t get_enhancement_params(void *ctx, RADX_ENHANCEMENT_PARAMS_t *params) {
    return with_camera("get_enhancement_params", "radx_get_enhancement_params", ctx, params, [&](ir_camera &c) {
        // Only the brightness field is written. The record's other fields keep whatever the caller
        // put there.
        params->brightness = c.settings.brightness;
        return RADX_SUCCESS;
    });
}

RADX_STATUS_t set_measurement_params(void *ctx, const RADX_MEASUREMENT_PARAMS_t *params) {
    return with_camera("set_measurement_params", "radx_set_measurement_params", ctx, params,
                       [&](ir_camera &c) { return c.set_measurement_params(*params); });
}

RADX_STATUS_t get_measurement_params(void *ctx, RADX_MEASUREMENT_PARAMS_t *params) {
    return with_camera("get_measurement_params", "radx_get_measurement_params", ctx, params, [&](ir_camera &c) {
        c.get_measurement_params(*params);
        return RADX_SUCCESS;
    });
}

RADX_STATUS_t get_measurement_params_range(void *ctx, RADX_MEASUREMENT_PARAMS_RANGE_t *range) {
    // The camera is not consulted: every handle reports the same four fixed pairs.
    return with_camera("get_measurement_params_range", "radx_get_measurement_params_range", ctx, range,
                       [&](ir_camera &) {
                           *range = {{1.0f, 25.0f}, {20.0f, 100.0f}, {0.1f, 1.0f}, {-40.0f, 500.0f}};
                           return RADX_SUCCESS;
                       });
}

// Needs no handle, because the palette table is shared by all handles. Only the output pointer is
// checked.
RADX_STATUS_t get_pseudo_color_lut(RADX_PSEUDO_COLOR_LUT_t *lut) {
    trace("get_pseudo_color_lut", "radx_get_pseudo_color_lut");
    if (lut == nullptr) return null_pointer("get_pseudo_color_lut");
    radx::palette_lut_rgb(lut);
    return RADX_SUCCESS;
}

void set_verbose_level(RADX_VERBOSE_LEVEL_t level) {
    // There is one logger for the whole plug-in, so this changes the output of every handle at
    // once. No status is returned, and every level value is accepted as given.
    radx::plugin_logger().set_threshold(log::threshold_for_verbose_level(level));
}

}  // namespace

// The only exported symbol. The front library reaches every other entry through the table filled
// here.
extern "C" RADX_EXPORT RADX_STATUS_t radx_vendor_get_api(RADX_VENDOR_API_t *api) {
    // Unlike the entries, this call writes no trace line before its check.
    if (api == nullptr) return null_pointer("radx_vendor_get_api");
    *api = RADX_VENDOR_API_t{
        /*  0 */ create_from_rjpeg,
        /*  1 */ destroy,
        /*  2 */ get_rjpeg_version,
        /*  3 */ get_rjpeg_resolution,
        /*  4 */ get_original_raw,
        /*  5 */ process,
        /*  6 */ process_strech,
        /*  7 */ measure,
        /*  8 */ measure_ex,
        /*  9 */ set_isotherm,
        /* 10 */ get_isotherm,
        /* 11 */ set_color_bar,
        /* 12 */ get_color_bar,
        /* 13 */ get_color_bar_adaptive_params,
        /* 14 */ set_pseudo_color,
        /* 15 */ get_pseudo_color,
        /* 16 */ set_enhancement_params,
        /* 17 */ get_enhancement_params,
        /* 18 */ set_measurement_params,
        /* 19 */ get_measurement_params,
        /* 20 */ get_measurement_params_range,
        /* 21 */ get_pseudo_color_lut,
        /* 22 */ set_verbose_level,
    };
    // The table is initialised by position, so the slot order above must match the field order of
    // RADX_VENDOR_API_t.
    return RADX_SUCCESS;
}
