// The four exported functions of the class-G curve engine. Each call keeps
// its record, its curve copy and its terms on its own stack, so two images
// may be measured on two threads at once; sequential callers see the same
// results as with one shared engine. Progress and parameter messages go to
// standard output, as the engine's own callers expect them there.
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "guide_call.h"
#include "libv_radx.h"

namespace radx::guide {
namespace {

// The flush makes each message appear before the call returns.
void say(const char *text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

}  // namespace

// Only a verbose value of exactly 1 prints. Error messages bypass this and always print.
void print_progress(const RADX_GUIDE_CONTEXT_t *ctx, const char *text) {
    if (ctx->verbose == 1) say(text);
}

int32_t begin_call(const RADX_GUIDE_CONTEXT_t *ctx, const RADX_GUIDE_PARAMS_t *params, const void *out,
                   bool needs_gain, call_state &state) {
    // raw is not checked here; only the image export reads it, and it checks raw itself.
    if (ctx == nullptr || out == nullptr || ctx->name == nullptr || ctx->params == nullptr ||
        ctx->curve == nullptr)
        return RADX_GUIDE_ERROR_NULL;
    // A length of 5 also compares the terminating null, so the name must be exactly "Plug";
    // "Plugin" is refused.
    if (std::strncmp(ctx->name, "Plug", 5) != 0) return RADX_GUIDE_ERROR_NAME;
    print_progress(ctx, "startMeasure!!!\n ");

    try {
        // Copies last_index + 1 = 16384 entries, which ctx->curve must hold. bad_alloc is the only
        // failure caught.
        state.curve.assign(ctx->curve, ctx->curve + last_index + 1);
    } catch (const std::bad_alloc &) {
        say("Error!!! loadTemperCurve: malloc failed!!!\n ");
        return RADX_GUIDE_ERROR_CURVE;
    }
    print_progress(ctx, "loadTemperCurve: success!!!\n ");

    if (!load_record(ctx->params, state.r)) {
        say("Error!!! getInternalParam: ParamLine failed!!!\n ");
        return RADX_GUIDE_ERROR_PARAM_LINE;
    }
    // Only the inverse divides by count_gain; the forward calls just multiply by it, so a zero
    // gain passes for them.
    if (needs_gain && state.r.count_gain == 0) {
        say("Error!!! getInternalParam: count gain is zero!!!\n ");
        return RADX_GUIDE_ERROR_PARAM_LINE;
    }
    print_progress(ctx, "getInternalParam: success!!!\n ");

    // Without params, the record's defaults are used unchecked. With params, all five words are
    // replaced together and then range-checked.
    state.w = default_words(state.r);
    if (params != nullptr) {
        state.w.distance = params->distance;
        state.w.rel_hum = params->rel_hum;
        state.w.emiss = params->emiss;
        state.w.reflected_temp = params->reflected_temp;
        state.w.atmospheric_temp = params->atmospheric_temp;
        if (const char *message = refused_word(state.w)) {
            say(message);
            return RADX_GUIDE_ERROR_PARAM;
        }
    }
    // The terms are built from the call's own curve copy, the same copy that compute later reads.
    state.t = frame_terms(state.r, state.curve.data(), state.w);
    return RADX_GUIDE_OK;
}

}  // namespace radx::guide

namespace {

using namespace radx::guide;

// A whole call: `compute` runs only when every check passed, so a refused
// call leaves `out` as it was.
template <typename Compute>
int32_t run_measure(const RADX_GUIDE_CONTEXT_t *ctx, const RADX_GUIDE_PARAMS_t *params, const void *out,
                    bool needs_gain, Compute compute) {
    // Everything lives on this call's stack, so concurrent calls share no state.
    call_state state;
    const int32_t status = begin_call(ctx, params, out, needs_gain, state);
    if (status != RADX_GUIDE_OK) return status;
    compute(state.r, state.t, state.w, state.curve.data());
    print_progress(ctx, "stopMeasure: success!!!\n ");
    return RADX_GUIDE_OK;
}

}  // namespace

extern "C" {

RADX_EXPORT int32_t ir_image_temp_measurement_guide(const RADX_GUIDE_CONTEXT_t *context,
                                                    const RADX_GUIDE_PARAMS_t *params, int16_t *out) {
    // A null context falls through to begin_call, which returns the NULL status. Only a null raw
    // with a valid context is caught here.
    if (context != nullptr && context->raw == nullptr) return RADX_GUIDE_ERROR_NULL;
    return run_measure(context, params, out, false,
                       [&](const record &r, const terms &t, const words &w, const int16_t *curve) {
                           // The product is taken in size_t so width×height cannot overflow 16-bit
                           // arithmetic; raw and out must each hold that many values.
                           const size_t pixels = size_t{context->width} * context->height;
                           for (size_t i = 0; i < pixels; ++i)
                               out[i] = count_to_tenths(context->raw[i], r, t, w, curve);
                       });
}

RADX_EXPORT int32_t ir_image_point_measurement_guide(const RADX_GUIDE_CONTEXT_t *context,
                                                     const RADX_GUIDE_PARAMS_t *params, uint16_t count,
                                                     int16_t *out) {
    return run_measure(context, params, out, false,
                       [&](const record &r, const terms &t, const words &w, const int16_t *curve) {
                           *out = count_to_tenths(count, r, t, w, curve);
                       });
}

RADX_EXPORT int32_t ir_image_temp_convert_ad_guide(const RADX_GUIDE_CONTEXT_t *context,
                                                   const RADX_GUIDE_PARAMS_t *params, int16_t temperature,
                                                   uint16_t *out) {
    return run_measure(context, params, out, true,
                       [&](const record &r, const terms &t, const words &w, const int16_t *curve) {
                           *out = tenths_to_count(temperature, r, t, w, curve);
                       });
}

// A bad signature is printed but does not fail the call: out receives the zeroed record's fields
// and the status is OK.
RADX_EXPORT int32_t ir_image_temp_info_get_guide(const uint8_t *param_line, uint16_t out[5]) {
    if (param_line == nullptr) return RADX_GUIDE_ERROR_NULL;
    record r;
    if (!load_record(param_line, r)) {
        std::fputs("Error!!! getInternalParam: ParamLine failed!!!\n ", stdout);
        std::fflush(stdout);
    }
    // out is checked after the record load, so a bad line is reported even when out is null.
    if (out == nullptr) return RADX_GUIDE_ERROR_NULL;
    out[0] = r.distance_default;
    out[1] = r.rel_hum_default;
    out[2] = r.emiss_default;
    // The signed default is reinterpreted as unsigned: -50 becomes 65486. out[4] is always 0.
    out[3] = static_cast<uint16_t>(r.reflected_default);
    out[4] = 0;
    return RADX_GUIDE_OK;
}

}  // extern "C"
