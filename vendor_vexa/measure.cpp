// Measuring: every count of the frame through the two-pass distance
// correction of the temperature library, under the measurement block that
// the settings wrote into the header.
//
// The corrected temperature is a pure function of (count, measurement
// block, table), and the raw frame never changes after opening, so the
// slots keep one entry per count the frame holds and gather from it. The
// entries are computed by the very function the plain per-pixel form calls,
// over the distinct counts in the order the plain form first meets them, so
// a count that cannot be corrected fails with the same status and the same
// lines, and nothing is written. The plain form stays below as the
// reference the fast one is checked against.
#include <new>
#include <vector>

#include "adapter_log.h"
#include "adapter_math.h"
#include "razuduzar.h"
#include "slots.h"
#include "status_tables.h"
#include "table_gather.h"

namespace vexa {

namespace {

bool measurement_env(const vexa_context &c, env_correct_param *env, const char *caller) {
    if (c.grid == grid_source::none) {
        log_message("[%s][%d] no distance table for gain mode %d: cannot measure\n", caller, __LINE__,
                    header_gain(c));
        return false;
    }
    *env = env_correct_param{header_f32(c, dist_offset), header_f32(c, ems_offset), header_f32(c, hum_offset),
                             header_f32(c, env_temp_offset), header_f32(c, ref_temp_offset)};
    return true;
}

// The plain form: one corrected temperature per distinct count, met in
// frame order. Results are committed only when every pixel succeeded.
int32_t correct_frame(vexa_context &c, std::vector<float> &corrected, const char *caller) {
    c.by_count.work_current = false;  // whatever this writes, the fast form writes again
    env_correct_param env{};
    if (!measurement_env(c, &env, caller)) return RADX_ERROR_CURVE;
    std::vector<float> by_count(65536, 0.0f);
    std::vector<uint8_t> known(65536, 0);
    corrected.assign(c.raw_frame.size(), 0.0f);
    for (size_t i = 0; i < c.raw_frame.size(); ++i) {
        const uint16_t v = c.raw_frame[i];
        if (!known[v]) {
            float t_new = 0.0f;
            if (const int32_t rc = correct_count(env, c.correct_table, v, &t_new, caller); rc != 0) return rc;
            by_count[v] = t_new;
            known[v] = 1;
        }
        corrected[i] = by_count[v];
    }
    // Rendering reads the work frame as 14-bit counts; keep it in range.
    for (size_t i = 0; i < corrected.size(); ++i) c.work_frame[i] = celsius_to_counts(corrected[i], y14_max);
    return RADX_SUCCESS;
}

int32_t reference_tenths(vexa_context &c, int16_t *temp_tenths, const char *caller) {
    std::vector<float> corrected;
    if (const int32_t rc = correct_frame(c, corrected, caller); rc != 0) return rc;
    for (size_t i = 0; i < corrected.size(); ++i) temp_tenths[i] = celsius_to_tenths(corrected[i]);
    return RADX_SUCCESS;
}

int32_t reference_celsius(vexa_context &c, float *temp, const char *caller) {
    std::vector<float> corrected;
    if (const int32_t rc = correct_frame(c, corrected, caller); rc != 0) return rc;
    std::memcpy(temp, corrected.data(), corrected.size() * sizeof(float));
    return RADX_SUCCESS;
}

// The distinct counts of the raw frame in order of first appearance; false
// when a count lies beyond 14 bits (the plain form then serves).
bool list_counts(count_table &t, const frame_buffer &raw) {
    std::vector<uint8_t> seen(count_levels, 0);
    t.order.clear();
    for (const uint16_t v : raw) {
        if (v >= count_levels) return false;
        if (!seen[v]) {
            seen[v] = 1;
            t.order.push_back(v);
        }
    }
    return true;
}

enum class table_state { ready, failed, untabulated };

table_state prepare_count_table(vexa_context &c, int32_t *status, const char *caller) {
    count_table &t = c.by_count;
    if (!t.counts_known) {
        t.celsius.assign(count_levels, 0.0f);
        t.work_counts.assign(count_levels, 0);
        t.tenths.assign(count_levels, 0);
        if (!list_counts(t, c.raw_frame)) return table_state::untabulated;
        t.counts_known = true;
    }
    const uint8_t *block = c.rjpeg_header + measurement_offset;
    if (t.entries_valid && std::memcmp(t.key, block, sizeof t.key) == 0) return table_state::ready;
    t.entries_valid = false;
    t.work_current = false;
    env_correct_param env{};
    if (!measurement_env(c, &env, caller)) {
        *status = RADX_ERROR_CURVE;
        return table_state::failed;
    }
    for (const uint16_t v : t.order) {
        float t_new = 0.0f;
        if (const int32_t rc = correct_count(env, c.correct_table, v, &t_new, caller); rc != 0) {
            *status = rc;
            return table_state::failed;
        }
        count_entry(t_new, &t.celsius[v], &t.work_counts[v], &t.tenths[v]);
    }
    std::memcpy(t.key, block, sizeof t.key);
    t.entries_valid = true;
    return table_state::ready;
}

void log_measurement_block(const vexa_context &c, const char *caller) {
    log_trace("[%s][%d] env_temp:%f,dist:%f,ems:%f,hum:%f,ref_temp:%f\n", caller, __LINE__,
              double{header_f32(c, env_temp_offset)}, double{header_f32(c, dist_offset)},
              double{header_f32(c, ems_offset)}, double{header_f32(c, hum_offset)},
              double{header_f32(c, ref_temp_offset)});
}


}  // namespace

int32_t correct_count(const env_correct_param &env, const uint8_t *correct_table, uint16_t v, float *t_new,
                      const char *caller) {
    float t = 0.0f;
    const int32_t rc = enhance_distance_temp_correct(&env, correct_table, correct_table_bytes, counts_to_celsius(v), &t);
    if (rc < 0) {
        log_message("[%s][%d] err:%d\n", caller, __LINE__, rc);
        return irtemp_error_code_convert(rc);
    }
    if (!std::isfinite(t)) {
        log_message("[%s][%d] correction of count %u is not finite\n", caller, __LINE__, unsigned{v});
        return RADX_ERROR_INNER;
    }
    *t_new = t;
    return RADX_SUCCESS;
}

void count_entry(float corrected, float *celsius, uint16_t *work_count, int16_t *tenths) {
    *celsius = corrected;
    *work_count = celsius_to_counts(corrected, y14_max);
    *tenths = celsius_to_tenths(corrected);
}

namespace {

// Every raw count is below count_levels once the table serves the frame.
void gather_values(const float *values, const uint16_t *raw, float *out, size_t n) {
    radx::table_gather::gather(values, raw, out, n);
}
void gather_values(const int16_t *values, const uint16_t *raw, int16_t *out, size_t n) {
    radx::table_gather::gather(values, count_levels, raw, out, n);
}

// Both measurements gather from the same table; `entries` picks the column
// the output takes, `reference` is the per-pixel form for frames the table
// does not serve.
template <typename T, typename Entries, typename Reference>
RADX_STATUS_t gather_measurement(vexa_context &c, T *out, Entries entries, Reference reference, const char *caller) {
    int32_t status = RADX_SUCCESS;
    log_measurement_block(c, caller);
    table_state state;
    try {
        state = prepare_count_table(c, &status, caller);
    } catch (const std::bad_alloc &) {
        log_message("[%s][%d] malloc count table failed\n", caller, __LINE__);
        return RADX_ERROR_NULL_POINTER;
    }
    if (state == table_state::failed) return status;
    if (state == table_state::untabulated) return reference(c, out, caller);
    count_table &t = c.by_count;
    const T *values = entries(t);
    const uint16_t *raw = c.raw_frame.data();
    uint16_t *work = c.work_frame.data();
    const size_t n = c.raw_frame.size();
    // The work frame depends on nothing but the entries: once written
    // from them it needs no second writing.
    if (t.work_current) {
        gather_values(values, raw, out, n);
    } else {
        for (size_t i = 0; i < n; ++i) {
            const uint16_t v = raw[i];
            out[i] = values[v];
            work[i] = t.work_counts[v];
        }
        t.work_current = true;
    }
    log_trace("[%s][%d] end\n", caller, __LINE__);
    return RADX_SUCCESS;
}

}  // namespace

RADX_STATUS_t measure(void *ctx, int16_t *temp_tenths, int32_t size) {
    VEXA_TRACE("[%s][%d] start\n");
    int32_t status = RADX_SUCCESS;
    vexa_context *c = checked_output(ctx, temp_tenths, size, 2, &status, __func__);
    if (c == nullptr) return status;
    return gather_measurement(*c, temp_tenths, [](const count_table &t) { return t.tenths.data(); },
                              reference_tenths, __func__);
}

RADX_STATUS_t measure_ex(void *ctx, float *temp, int32_t size) {
    VEXA_TRACE("[%s][%d] start\n");
    int32_t status = RADX_SUCCESS;
    vexa_context *c = checked_output(ctx, temp, size, 4, &status, __func__);
    if (c == nullptr) return status;
    return gather_measurement(*c, temp, [](const count_table &t) { return t.celsius.data(); },
                              reference_celsius, __func__);
}

RADX_STATUS_t measure_reference(void *ctx, int16_t *temp_tenths, int32_t size) {
    VEXA_TRACE("[%s][%d] start\n");
    int32_t status = RADX_SUCCESS;
    vexa_context *c = checked_output(ctx, temp_tenths, size, 2, &status, __func__);
    if (c == nullptr) return status;
    log_measurement_block(*c, __func__);
    if (const int32_t rc = reference_tenths(*c, temp_tenths, __func__); rc != 0) return rc;
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

RADX_STATUS_t measure_ex_reference(void *ctx, float *temp, int32_t size) {
    VEXA_TRACE("[%s][%d] start\n");
    int32_t status = RADX_SUCCESS;
    vexa_context *c = checked_output(ctx, temp, size, 4, &status, __func__);
    if (c == nullptr) return status;
    log_measurement_block(*c, __func__);
    if (const int32_t rc = reference_celsius(*c, temp, __func__); rc != 0) return rc;
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

}  // namespace vexa
