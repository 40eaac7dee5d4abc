// Measuring: every count of the frame through the two-pass distance
// correction of the temperature library, under the measurement block that
// the settings wrote into the header.
#include <vector>

#include "adapter_log.h"
#include "adapter_math.h"
#include "razuduzar.h"
#include "slots.h"
#include "status_tables.h"

namespace vexa {

namespace {

// One corrected temperature per distinct count: the correction is a pure
// function of (count, measurement block, table), and a frame repeats counts
// many times over. Results are committed only when every pixel succeeded.
int32_t correct_frame(vexa_context &c, std::vector<float> &corrected, const char *caller) {
    if (c.grid == grid_source::none) {
        log_message("[%s][%d] no distance table for gain mode %d: cannot measure\n", caller, __LINE__,
                    header_gain(c));
        return RADX_ERROR_CURVE;
    }
    const env_correct_param env{header_f32(c, dist_offset), header_f32(c, ems_offset), header_f32(c, hum_offset),
                                header_f32(c, env_temp_offset), header_f32(c, ref_temp_offset)};
    std::vector<float> by_count(65536, 0.0f);
    std::vector<uint8_t> known(65536, 0);
    corrected.assign(c.raw_frame.size(), 0.0f);
    for (size_t i = 0; i < c.raw_frame.size(); ++i) {
        const uint16_t v = c.raw_frame[i];
        if (!known[v]) {
            float t_new = 0.0f;
            const int32_t rc =
                enhance_distance_temp_correct(&env, c.correct_table, correct_table_bytes, counts_to_celsius(v), &t_new);
            if (rc < 0) {
                log_message("[%s][%d] err:%d\n", caller, __LINE__, rc);
                return irtemp_error_code_convert(rc);
            }
            if (!std::isfinite(t_new)) {
                log_message("[%s][%d] correction of count %u is not finite\n", caller, __LINE__, unsigned{v});
                return RADX_ERROR_INNER;
            }
            by_count[v] = t_new;
            known[v] = 1;
        }
        corrected[i] = by_count[v];
    }
    // Rendering reads the work frame as 14-bit counts; keep it in range.
    for (size_t i = 0; i < corrected.size(); ++i) c.work_frame[i] = celsius_to_counts(corrected[i], y14_max);
    return RADX_SUCCESS;
}

void log_measurement_block(const vexa_context &c, const char *caller) {
    log_trace("[%s][%d] env_temp:%f,dist:%f,ems:%f,hum:%f,ref_temp:%f\n", caller, __LINE__,
              double{header_f32(c, env_temp_offset)}, double{header_f32(c, dist_offset)},
              double{header_f32(c, ems_offset)}, double{header_f32(c, hum_offset)},
              double{header_f32(c, ref_temp_offset)});
}

}  // namespace

RADX_STATUS_t measure(void *ctx, int16_t *temp_tenths, int32_t size) {
    VEXA_TRACE("[%s][%d] start\n");
    vexa_context *c = as_context(ctx);
    if (c == nullptr || temp_tenths == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    if (!size_matches(*c, size, 2)) {
        VEXA_MSG("[%s][%d] error size\n");
        return RADX_ERROR_SIZE;
    }
    log_measurement_block(*c, __func__);
    std::vector<float> corrected;
    if (const int32_t rc = correct_frame(*c, corrected, __func__); rc != 0) return rc;
    for (size_t i = 0; i < corrected.size(); ++i) temp_tenths[i] = celsius_to_tenths(corrected[i]);
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

RADX_STATUS_t measure_ex(void *ctx, float *temp, int32_t size) {
    VEXA_TRACE("[%s][%d] start\n");
    vexa_context *c = as_context(ctx);
    if (c == nullptr || temp == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    if (!size_matches(*c, size, 4)) {
        VEXA_MSG("[%s][%d] error size\n");
        return RADX_ERROR_SIZE;
    }
    log_measurement_block(*c, __func__);
    std::vector<float> corrected;
    if (const int32_t rc = correct_frame(*c, corrected, __func__); rc != 0) return rc;
    std::memcpy(temp, corrected.data(), corrected.size() * sizeof(float));
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

}  // namespace vexa
