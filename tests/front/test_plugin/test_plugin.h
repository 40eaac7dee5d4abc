// A vendor plug-in for tests: fills every slot, records each call with its
// arguments, and returns whatever status the test asks for. Built in
// variants that break the binding on purpose.
#pragma once

#include <stdint.h>

#include <radx/radx.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct test_plugin_call {
    int32_t slot;       // 0..22
    void *ctx;          // the context the slot received (null for 21, 22)
    const void *arg;    // its pointer argument, if any
    int64_t value;      // its size or by-value argument, if any
} test_plugin_call;

// Forget the calls and statuses; contexts stay alive.
RADX_EXPORT void test_plugin_reset(void);
// Status that `slot` returns from now on (0 by default).
RADX_EXPORT void test_plugin_set_status(int32_t slot, RADX_STATUS_t status);
// Copies up to `max` recorded calls, oldest first; returns how many exist.
RADX_EXPORT int32_t test_plugin_calls(test_plugin_call *out, int32_t max);
// Contexts created and not yet destroyed.
RADX_EXPORT int32_t test_plugin_live_contexts(void);
// Stops or resumes recording (busy threads would only grow the list).
RADX_EXPORT void test_plugin_set_recording(int32_t on);

typedef void (*test_plugin_reset_fn)(void);
typedef void (*test_plugin_set_status_fn)(int32_t, RADX_STATUS_t);
typedef int32_t (*test_plugin_calls_fn)(test_plugin_call *, int32_t);
typedef int32_t (*test_plugin_live_contexts_fn)(void);
typedef void (*test_plugin_set_recording_fn)(int32_t);

#ifdef __cplusplus
}
#endif
