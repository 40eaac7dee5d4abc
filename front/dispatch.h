// The work behind the exports: create and destroy under the registry, and
// the entry, null check and lookup that every forwarding export shares.
// Forwarded slots run outside the lock, so several threads may be inside
// one plug-in at once.
#pragma once

#include <cstdint>

#include "front_state.h"
#include <radx/radx.h>

namespace radx::front {

RADX_STATUS_t create_from_rjpeg(state &s, const uint8_t *data, int32_t size, RADX_CONTEXT_t **handle);
RADX_STATUS_t destroy(state &s, RADX_CONTEXT_t *handle);

// The plug-in side of a live handle, copied while the lock is held.
struct live_handle {
    void *ctx = nullptr;
    RADX_VENDOR_API_t *api = nullptr;
};

// Logs the entry line of `function`, refuses a null handle (-2) and one
// that is not in the registry (-9); on success fills `out`.
RADX_STATUS_t enter(state &s, const char *function, RADX_CONTEXT_t *handle, live_handle *out);

// The one check the front library makes on a setter's record: an enabled
// range whose upper threshold is not above the lower one is refused (-3).
// `what` is "isotherm" or "color bar". NaN thresholds are left to the plug-in.
RADX_STATUS_t check_thresholds(state &s, const char *function, const char *what, uint8_t enable,
                               float high, float low);

void set_verbose_level(state &s, RADX_VERBOSE_LEVEL_t level);
void set_logger_file(state &s, const char *path);

}  // namespace radx::front
