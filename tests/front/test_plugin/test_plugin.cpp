// The recording plug-in. Each context carries a magic word that destroy
// clears before freeing it, so a context used after destroy, or destroyed
// twice, shows up under AddressSanitizer.
#include "test_plugin.h"

#include <atomic>
#include <mutex>
#include <new>
#include <vector>

namespace {

// Every live context carries this value; destroy overwrites it with 0 before freeing.
constexpr uint32_t live_magic = 0x7E57C0DE;

// The only state a context has is its magic word, which record checks on every slot call that
// takes a context.
struct context {
    uint32_t magic = live_magic;
};

std::mutex calls_lock;
std::vector<test_plugin_call> calls;
// One status per slot 0..22, set by test_plugin_set_status and read by every call. As
// namespace-scope objects they start at zero, so each slot returns 0 until a test sets it.
std::atomic<int32_t> statuses[23];
std::atomic<int32_t> live{0};
std::atomic<bool> recording{true};

// Calls that take a context, other than create, first check its magic and return -99 without
// recording if it does not match. Otherwise the call is appended under calls_lock when recording
// is on, and the slot's status is returned. slot is not checked here; every caller passes a fixed
// number from 0 to 22.
RADX_STATUS_t record(int32_t slot, void *ctx, const void *arg, int64_t value) {
    if (ctx != nullptr && slot != 0) {
        // Touches the context: a stale one is a use after free.
        if (static_cast<context *>(ctx)->magic != live_magic) return -99;
    }
    if (recording.load()) {
        std::lock_guard<std::mutex> hold(calls_lock);
        calls.push_back(test_plugin_call{slot, ctx, arg, value});
    }
    return statuses[slot].load();
}

// Records the new context, so that tests can follow it into later slots.
RADX_STATUS_t t_create(const uint8_t *data, int32_t size, void **ctx) {
    // A failing create allocates nothing and records a null context; live is left unchanged.
    if (statuses[0].load() != RADX_SUCCESS) {
        const RADX_STATUS_t status = record(0, nullptr, data, size);
        // Junk the front library must discard.
        *ctx = reinterpret_cast<void *>(uintptr_t{0x1});
        return status;
    }
    // The context is counted and stored before record, so the recorded call already carries the
    // new pointer.
    auto *c = new context;
    ++live;
    *ctx = c;
    return record(0, c, data, size);
}

RADX_STATUS_t t_destroy(void *ctx) {
    // The call is recorded before the magic is cleared, so the check sees a live context. A second
    // destroy of the same pointer then fails the check and returns -99.
    const RADX_STATUS_t status = record(1, ctx, nullptr, 0);
    auto *c = static_cast<context *>(ctx);
    c->magic = 0;
    delete c;
    --live;
    return status;
}

// Each macro defines one slot function. SLOT_BUF records its size argument as the call's value;
// SLOT_PTR records 0.
#define SLOT_PTR(n, name, type)                                                   \
    RADX_STATUS_t name(void *ctx, type arg) { return record(n, ctx, arg, 0); }
#define SLOT_BUF(n, name, type)                                                   \
    RADX_STATUS_t name(void *ctx, type arg, int32_t size) { return record(n, ctx, arg, size); }

SLOT_PTR(2, t_get_rjpeg_version, RADX_RJPEG_VERSION_t *)
SLOT_PTR(3, t_get_rjpeg_resolution, RADX_RESOLUTION_t *)
SLOT_BUF(4, t_get_original_raw, uint16_t *)
SLOT_BUF(5, t_process, uint8_t *)
SLOT_BUF(6, t_process_strech, float *)
SLOT_BUF(7, t_measure, int16_t *)
SLOT_BUF(8, t_measure_ex, float *)
SLOT_PTR(9, t_set_isotherm, const RADX_ISOTHERM_t *)
SLOT_PTR(10, t_get_isotherm, RADX_ISOTHERM_t *)
SLOT_PTR(11, t_set_color_bar, const RADX_COLOR_BAR_t *)
SLOT_PTR(12, t_get_color_bar, RADX_COLOR_BAR_t *)
SLOT_PTR(13, t_get_color_bar_adaptive_params, RADX_COLOR_BAR_t *)
SLOT_PTR(15, t_get_pseudo_color, RADX_PSEUDO_COLOR_t *)
SLOT_PTR(16, t_set_enhancement_params, const RADX_ENHANCEMENT_PARAMS_t *)
SLOT_PTR(17, t_get_enhancement_params, RADX_ENHANCEMENT_PARAMS_t *)
SLOT_PTR(18, t_set_measurement_params, const RADX_MEASUREMENT_PARAMS_t *)
SLOT_PTR(19, t_get_measurement_params, RADX_MEASUREMENT_PARAMS_t *)
SLOT_PTR(20, t_get_measurement_params_range, RADX_MEASUREMENT_PARAMS_RANGE_t *)

RADX_STATUS_t t_set_pseudo_color(void *ctx, RADX_PSEUDO_COLOR_t color) { return record(14, ctx, nullptr, color); }
// Slots 21 and 22 take no context, so record skips the magic check. set_verbose_level drops the
// status because it has none to return.
RADX_STATUS_t t_get_pseudo_color_lut(RADX_PSEUDO_COLOR_LUT_t *lut) { return record(21, nullptr, lut, 0); }
void t_set_verbose_level(RADX_VERBOSE_LEVEL_t level) { record(22, nullptr, nullptr, level); }

// Fills the table in the order the layout test fixes, with slot n matching the comment n, so a
// call's recorded slot number is its position in RADX_VENDOR_API_t.
RADX_STATUS_t fill_table(RADX_VENDOR_API_t *api) {
    if (api == nullptr) return RADX_ERROR_NULL_POINTER;
#ifdef TEST_PLUGIN_GET_API_STATUS
    // In that variant the configured status is returned before anything is filled, which the
    // loader reports as "get api ... failed" and passes on.
    return TEST_PLUGIN_GET_API_STATUS;
#endif
    *api = RADX_VENDOR_API_t{
        /*  0 */ t_create,
        /*  1 */ t_destroy,
        /*  2 */ t_get_rjpeg_version,
        /*  3 */ t_get_rjpeg_resolution,
        /*  4 */ t_get_original_raw,
        /*  5 */ t_process,
        /*  6 */ t_process_strech,
        /*  7 */ t_measure,
        /*  8 */ t_measure_ex,
        /*  9 */ t_set_isotherm,
        /* 10 */ t_get_isotherm,
        /* 11 */ t_set_color_bar,
        /* 12 */ t_get_color_bar,
        /* 13 */ t_get_color_bar_adaptive_params,
        /* 14 */ t_set_pseudo_color,
        /* 15 */ t_get_pseudo_color,
        /* 16 */ t_set_enhancement_params,
        /* 17 */ t_get_enhancement_params,
        /* 18 */ t_set_measurement_params,
        /* 19 */ t_get_measurement_params,
        /* 20 */ t_get_measurement_params_range,
        /* 21 */ t_get_pseudo_color_lut,
        /* 22 */ t_set_verbose_level,
    };
#ifdef TEST_PLUGIN_NULL_SLOT
    // Clearing slot 13 is what makes the loader log "api slot 13 of libv_test.so is empty".
    api->get_color_bar_adaptive_params = nullptr;
#endif
    return RADX_SUCCESS;
}

}  // namespace

extern "C" {

// The variant without the export keeps the table under another name.
#ifndef TEST_PLUGIN_NO_GET_API
RADX_EXPORT RADX_STATUS_t radx_vendor_get_api(RADX_VENDOR_API_t *api) { return fill_table(api); }
#else
// With only this name exported, the loader cannot find radx_vendor_get_api.
RADX_EXPORT RADX_STATUS_t radx_vendor_get_api_elsewhere(RADX_VENDOR_API_t *api) { return fill_table(api); }
#endif

// Clears calls and statuses under the lock. Live contexts, the live count and the recording flag
// stay as they are.
RADX_EXPORT void test_plugin_reset(void) {
    std::lock_guard<std::mutex> hold(calls_lock);
    calls.clear();
    for (auto &s : statuses) s.store(0);
}

RADX_EXPORT void test_plugin_set_status(int32_t slot, RADX_STATUS_t status) {
    // Slots outside 0..22 are ignored, so no write goes past the statuses array.
    if (slot >= 0 && slot < 23) statuses[slot].store(status);
}

RADX_EXPORT int32_t test_plugin_calls(test_plugin_call *out, int32_t max) {
    std::lock_guard<std::mutex> hold(calls_lock);
    // Copies at most min(max, size) calls but returns the full count, so a caller can pass max 0
    // first to learn how large a buffer it needs.
    for (int32_t i = 0; i < max && i < static_cast<int32_t>(calls.size()); ++i) out[i] = calls[i];
    return static_cast<int32_t>(calls.size());
}

RADX_EXPORT int32_t test_plugin_live_contexts(void) { return live.load(); }

// Any nonzero value turns recording on.
RADX_EXPORT void test_plugin_set_recording(int32_t on) { recording.store(on != 0); }

}  // extern "C"
