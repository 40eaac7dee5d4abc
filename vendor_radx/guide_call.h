// The checks and loads that open every measuring call of the curve engine,
// shared by its exported functions and the class-G camera (which calls
// the arithmetic directly to build its discrete table without copying the
// curve once per temperature).
#pragma once

#include <vector>

#include "guide_engine.h"
#include "libv_radx.h"

namespace radx::guide {

struct call_state {
    record r;
    words w;
    terms t;
    std::vector<int16_t> curve;   // the call's own copy
};

// Steps 1 to 7 of a call: pointers, name, curve copy, record, parameter
// words. Prints the engine's messages; returns an RADX_GUIDE_* status.
// `needs_gain`: the inverse divides by count_gain, so 0 is refused.
int32_t begin_call(const RADX_GUIDE_CONTEXT_t *ctx, const RADX_GUIDE_PARAMS_t *params, const void *out,
                   bool needs_gain, call_state &state);

void print_progress(const RADX_GUIDE_CONTEXT_t *ctx, const char *text);

}  // namespace radx::guide
