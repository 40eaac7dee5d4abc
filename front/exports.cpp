// The C edge of libradx: create, destroy, the twenty forwarding exports and
// the two logging controls. Each forwards its further arguments untouched;
// no exception crosses into the caller.
#include <cstring>
#include <new>

#include "dispatch.h"
#include "front_state.h"
#include <radx/radx.h>

namespace radx::front {

// Built on the first call from any thread, since a function-local static is initialised exactly
// once, and kept until exit. Every export reaches the one instance through this call. The
// function's own address is what the state's catalogue receives as its self address.
state &process_state() {
    // The list lies beside the module that holds this code. A hidden symbol
    // is used for the lookup: an exported one may be interposed by another
    // copy of the library loaded into the same process.
    static state instance(reinterpret_cast<const void *>(&process_state));
    return instance;
}

}  // namespace radx::front

namespace {

using radx::front::live_handle;
using radx::front::process_state;

// Turns any exception escaping `body` into -1 (RADX_ERROR_ALLOC), whether it is bad_alloc or
// anything else, so that no C++ exception unwinds through an extern "C" export into a C caller.
template <class Body>
RADX_STATUS_t guarded(Body &&body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc &) {
        return RADX_ERROR_ALLOC;
    } catch (...) {
        return RADX_ERROR_ALLOC;
    }
}

// Entry line, handle check, then the slot with the handle's context.
template <class Call>
RADX_STATUS_t forward(const char *function, RADX_CONTEXT_t *handle, Call &&call) noexcept {
    return guarded([&]() -> RADX_STATUS_t {
        // Holds the plug-in context and slot table that enter copies out while it holds the lock;
        // `call` then works only on this copy, after enter has returned.
        live_handle live;
        const RADX_STATUS_t status = radx::front::enter(process_state(), function, handle, &live);
        // A null handle (-2) or one missing from the registry (-9) returns here, before any slot
        // is touched.
        if (status != RADX_SUCCESS) return status;
        return call(live);
    });
}

// The two setters whose thresholds the front library checks itself.
template <class Record, class Call>
RADX_STATUS_t forward_range(const char *function, const char *what, RADX_CONTEXT_t *handle,
                            const Record *record, Call &&call) noexcept {
    // The handle is checked before the record. An unknown handle paired with a null record
    // therefore yields -9, not -2; only a listed handle with a null record reaches the -2 below.
    return forward(function, handle, [&](const live_handle &live) -> RADX_STATUS_t {
        radx::front::state &s = process_state();
        if (record == nullptr) {
            RADX_LOG(s.logger, radx::log::E, function, "nullptr pointer");
            return RADX_ERROR_NULL_POINTER;
        }
        // The checks read one snapshot of the caller's record; the slot is still handed the
        // caller's own pointer, not this copy.
        Record copy;
        std::memcpy(&copy, record, sizeof copy);
        const RADX_STATUS_t checked =
            radx::front::check_thresholds(s, function, what, reinterpret_cast<const uint8_t &>(copy),
                                          copy.high, copy.low);
        if (checked != RADX_SUCCESS) return checked;
        return call(live);
    });
}

}  // namespace

extern "C" {

RADX_EXPORT RADX_STATUS_t radx_create_from_rjpeg(const uint8_t *data, int32_t size, RADX_CONTEXT_t **handle) {
    // Uses no forward: there is no handle to check before one exists. The registry work happens
    // inside create_from_rjpeg, under guarded only.
    return guarded([&] { return radx::front::create_from_rjpeg(process_state(), data, size, handle); });
}

RADX_EXPORT RADX_STATUS_t radx_destroy(RADX_CONTEXT_t *handle) {
    // Also bypasses enter; destroy does its own registry lookup, so a null or unknown handle is
    // judged there.
    return guarded([&] { return radx::front::destroy(process_state(), handle); });
}

RADX_EXPORT RADX_STATUS_t radx_get_rjpeg_version(RADX_CONTEXT_t *handle, RADX_RJPEG_VERSION_t *version) {
    // In an extern "C" function `__func__` is the export's own name, here
    // "radx_get_rjpeg_version", and that name is what enter logs on its entry line.
    return forward(__func__, handle, [&](const live_handle &h) { return h.api->get_rjpeg_version(h.ctx, version); });
}

RADX_EXPORT RADX_STATUS_t radx_get_rjpeg_resolution(RADX_CONTEXT_t *handle, RADX_RESOLUTION_t *resolution) {
    return forward(__func__, handle,
                   [&](const live_handle &h) { return h.api->get_rjpeg_resolution(h.ctx, resolution); });
}

RADX_EXPORT RADX_STATUS_t radx_get_original_raw(RADX_CONTEXT_t *handle, uint16_t *raw, int32_t size) {
    return forward(__func__, handle, [&](const live_handle &h) { return h.api->get_original_raw(h.ctx, raw, size); });
}

RADX_EXPORT RADX_STATUS_t radx_process(RADX_CONTEXT_t *handle, uint8_t *rgb, int32_t size) {
    return forward(__func__, handle, [&](const live_handle &h) { return h.api->process(h.ctx, rgb, size); });
}

RADX_EXPORT RADX_STATUS_t radx_process_strech(RADX_CONTEXT_t *handle, float *image, int32_t size) {
    return forward(__func__, handle, [&](const live_handle &h) { return h.api->process_strech(h.ctx, image, size); });
}

RADX_EXPORT RADX_STATUS_t radx_measure(RADX_CONTEXT_t *handle, int16_t *temp_tenths, int32_t size) {
    return forward(__func__, handle, [&](const live_handle &h) { return h.api->measure(h.ctx, temp_tenths, size); });
}

RADX_EXPORT RADX_STATUS_t radx_measure_ex(RADX_CONTEXT_t *handle, float *temp, int32_t size) {
    return forward(__func__, handle, [&](const live_handle &h) { return h.api->measure_ex(h.ctx, temp, size); });
}

RADX_EXPORT RADX_STATUS_t radx_set_isotherm(RADX_CONTEXT_t *handle, const RADX_ISOTHERM_t *isotherm) {
    // Differs from the plain setters only in the threshold check, which runs after the handle
    // check and before the slot.
    return forward_range(__func__, "isotherm", handle, isotherm,
                         [&](const live_handle &h) { return h.api->set_isotherm(h.ctx, isotherm); });
}

RADX_EXPORT RADX_STATUS_t radx_get_isotherm(RADX_CONTEXT_t *handle, RADX_ISOTHERM_t *isotherm) {
    return forward(__func__, handle, [&](const live_handle &h) { return h.api->get_isotherm(h.ctx, isotherm); });
}

RADX_EXPORT RADX_STATUS_t radx_set_color_bar(RADX_CONTEXT_t *handle, const RADX_COLOR_BAR_t *color_bar) {
    // "color bar" is the word the threshold check puts into its log line, as "isotherm" is for the
    // isotherm setter.
    return forward_range(__func__, "color bar", handle, color_bar,
                         [&](const live_handle &h) { return h.api->set_color_bar(h.ctx, color_bar); });
}

RADX_EXPORT RADX_STATUS_t radx_get_color_bar(RADX_CONTEXT_t *handle, RADX_COLOR_BAR_t *color_bar) {
    return forward(__func__, handle, [&](const live_handle &h) { return h.api->get_color_bar(h.ctx, color_bar); });
}

RADX_EXPORT RADX_STATUS_t radx_get_color_bar_adaptive_params(RADX_CONTEXT_t *handle, RADX_COLOR_BAR_t *color_bar) {
    return forward(__func__, handle,
                   [&](const live_handle &h) { return h.api->get_color_bar_adaptive_params(h.ctx, color_bar); });
}

RADX_EXPORT RADX_STATUS_t radx_set_pseudo_color(RADX_CONTEXT_t *handle, RADX_PSEUDO_COLOR_t pseudo_color) {
    // The palette number is passed by value and unchecked here; any range rule on it is left to
    // the plug-in's slot.
    return forward(__func__, handle,
                   [&](const live_handle &h) { return h.api->set_pseudo_color(h.ctx, pseudo_color); });
}

RADX_EXPORT RADX_STATUS_t radx_get_pseudo_color(RADX_CONTEXT_t *handle, RADX_PSEUDO_COLOR_t *pseudo_color) {
    return forward(__func__, handle,
                   [&](const live_handle &h) { return h.api->get_pseudo_color(h.ctx, pseudo_color); });
}

RADX_EXPORT RADX_STATUS_t radx_set_enhancement_params(RADX_CONTEXT_t *handle, const RADX_ENHANCEMENT_PARAMS_t *params) {
    return forward(__func__, handle,
                   [&](const live_handle &h) { return h.api->set_enhancement_params(h.ctx, params); });
}

RADX_EXPORT RADX_STATUS_t radx_get_enhancement_params(RADX_CONTEXT_t *handle, RADX_ENHANCEMENT_PARAMS_t *params) {
    return forward(__func__, handle,
                   [&](const live_handle &h) { return h.api->get_enhancement_params(h.ctx, params); });
}

RADX_EXPORT RADX_STATUS_t radx_set_measurement_params(RADX_CONTEXT_t *handle, const RADX_MEASUREMENT_PARAMS_t *params) {
    return forward(__func__, handle,
                   [&](const live_handle &h) { return h.api->set_measurement_params(h.ctx, params); });
}

RADX_EXPORT RADX_STATUS_t radx_get_measurement_params(RADX_CONTEXT_t *handle, RADX_MEASUREMENT_PARAMS_t *params) {
    return forward(__func__, handle,
                   [&](const live_handle &h) { return h.api->get_measurement_params(h.ctx, params); });
}

RADX_EXPORT RADX_STATUS_t radx_get_measurement_params_range(RADX_CONTEXT_t *handle,
                                                            RADX_MEASUREMENT_PARAMS_RANGE_t *range) {
    return forward(__func__, handle,
                   [&](const live_handle &h) { return h.api->get_measurement_params_range(h.ctx, range); });
}

// The palette tables are the same for every image of a plug-in: the handle
// is checked, but only the caller's table pointer reaches the slot.
RADX_EXPORT RADX_STATUS_t radx_get_pseudo_color_lut(RADX_CONTEXT_t *handle, RADX_PSEUDO_COLOR_LUT_t *lut) {
    return forward(__func__, handle, [&](const live_handle &h) { return h.api->get_pseudo_color_lut(lut); });
}

RADX_EXPORT void radx_set_verbose_level(RADX_VERBOSE_LEVEL_t level) {
    // The function returns void, so there is no status to report a failure through; any exception
    // is swallowed and the level may simply be left as it was.
    try {
        radx::front::set_verbose_level(process_state(), level);
    } catch (...) {
    }
}

RADX_EXPORT void radx_set_logger_file(const char *path) {
    // `path` goes on unexamined; whatever set_logger_file does with a null or unopenable path, no
    // exception reaches the caller.
    try {
        radx::front::set_logger_file(process_state(), path);
    } catch (...) {
    }
}

}  // extern "C"
