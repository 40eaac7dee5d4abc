// Class-D initialisation, measurement and discrete table.
#include "ir_camera_qv40r.h"

#include <cstring>
#include <new>

#include "byte_order.h"
#include "measure_qv40r.h"
#include "plugin_log.h"

namespace radx {

using radx::bytes::le_u32;
using radx::bytes::put_le_u16;

// Initialisation stops at the first failure and adds one to init_error_count, so a camera with a
// non-zero count may have no size, no header copy or no table. Later steps rely on earlier ones:
// the size comes before the header checks, and the header copy comes before
// apply_measurement_params.
void ir_camera_qv40r::init_common_child() {
    constexpr const char *fn = "radx::ir_camera_qv40r::init_common_child";
    input.bit_depth = 16;
    if (adjust_original_image_size(640, 512) != 0) {
        VLOG(log::E, fn, "Call adjust_original_image_size failed");
        ++init_error_count;
        return;
    }
    // The memcpy below reads class_d_header_bytes from the file's header, so a shorter header is
    // refused here, before any read.
    if (curve_tenths.size() != curve_entries || info.header.size < class_d_header_bytes) {
        VLOG(log::E, fn, "Curve LUT size [%u] is less than minimum [%u]", info.curve.size, curve_bytes);
        ++init_error_count;
        return;
    }
    const uint8_t *header = info.header.bytes();
    version = {1, le_u32(header + qv40r::field::header_version), 1};
    const uint8_t stored = header[qv40r::field::pseudo_color];
    // A stored index of 10 or more falls back to 2. For example, 12 becomes 2 and 7 stays 7.
    settings.pseudo_color = stored >= 10 ? 2 : stored;
    VLOG(log::V, fn, "Get orignal pseudo color index : %d", settings.pseudo_color);
    // apply_measurement_params and every model call read and write header_, never info.header. The
    // copy must therefore be filled before the parameters are written into it and before the table
    // is built from it.
    std::memcpy(header_.data(), header, header_.size());
    if (apply_measurement_params() != 0) ++init_error_count;
}

int32_t ir_camera_qv40r::apply_measurement_params() {
    put_le_u16(header_.data() + qv40r::field::distance, measure_params.distance);
    put_le_u16(header_.data() + qv40r::field::humidity, measure_params.humidity);
    put_le_u16(header_.data() + qv40r::field::emiss, measure_params.emissivity);
    // The signed tenths are stored as their 16-bit pattern, so -50 is written as 65486. The
    // ambient value is never written into the header.
    put_le_u16(header_.data() + qv40r::field::reflection, static_cast<uint16_t>(measure_params.reflection));
    // New parameters change the table that the adaptive color-bar range was snapped to, so the
    // stored range is marked stale.
    adaptive_valid = 0;
    return discrete_lut_refresh();
}

int32_t ir_camera_qv40r::discrete_lut_refresh() {
    constexpr const char *fn = "radx::ir_camera_qv40r::discrete_lut_refresh";
    // The table is released first, so every failure below leaves the camera without a table
    // (has_table() is false).
    release_table();
    int16_t min = 0, max = 0;
    int32_t e = qv40r::point_tenths(header_.data(), curve_tenths.data(), 0, min);
    if (e != 0) {
        VLOG(log::E, fn, "image_measurement_point_wrapper temp min failed! %d", e);
        return RADX_ERROR_CURVE;
    }
    e = qv40r::point_tenths(header_.data(), curve_tenths.data(), 65535, max);
    if (e != 0) {
        VLOG(log::E, fn, "image_measurement_point_wrapper temp max failed! %d", e);
        return RADX_ERROR_CURVE;
    }
    VLOG(log::V, fn, "temperature range : %d ~ %d", min, max);
    if (max <= min) {
        VLOG(log::E, fn, "temperature range invalid!");
        return RADX_ERROR_CURVE;
    }
    std::vector<int16_t> temps;
    std::vector<uint16_t> counts;
    try {
        // One entry per tenth of a degree. For example, min -200 and max 1500 give 1701
        // temperatures, and temps[0] is -200.
        temps.resize(static_cast<size_t>(max - min + 1));
        counts.reserve(temps.size());
    } catch (const std::bad_alloc &) {
        VLOG(log::E, fn, "malloc discrete lut array failed!");
        return RADX_ERROR_ALLOC;
    }
    for (size_t i = 0; i < temps.size(); ++i) temps[i] = static_cast<int16_t>(min + static_cast<int>(i));
    e = qv40r::rfind_counts(header_.data(), curve_tenths.data(), temps, counts);
    if (e != 0) {
        VLOG(log::E, fn, "image_rfind_value_wrapper failed! %d", e);
        return RADX_ERROR_CURVE;
    }
    // store_table performs the monotonic check and may still refuse the counts.
    return store_table(min, std::move(counts));
}

int32_t ir_camera_qv40r::refresh_count_table(const char *fn, const char *failure) {
    qv40r::coefficients k;
    const int32_t e = qv40r::frame_coefficients(header_.data(), curve_tenths.data(), k);
    if (e != 0) {
        VLOG(log::E, fn, failure, e);
        return inner_status(e);
    }
    // Parameter changes reach the coefficients through header_, so an unchanged key means the
    // cached entries still hold. Entries are filled only for counts present in this frame; the
    // rest stay zero or hold earlier results, and only this frame's pixels look them up.
    if (table_.valid && qv40r::same_coefficients(table_.key, k)) return 0;
    // The table is marked invalid before it is refilled, so a rebuild that does not finish is
    // never reused as a match.
    table_.valid = false;
    const isp::frame_counts &counts = frame_counts();
    table_.celsius.resize(isp::count_values);
    table_.tenths.resize(isp::count_values);
    for (const uint16_t c : counts.present) {
        const float t = qv40r::count_to_celsius(c, k, curve_tenths.data());
        table_.celsius[c] = t;
        // celsius keeps the model's float, while tenths holds its truncated tenths.
        table_.tenths[c] = qv40r::tenths_truncated(t);
    }
    table_.key = k;
    table_.valid = true;
    return 0;
}

int32_t ir_camera_qv40r::measure(int16_t *out, int32_t size) {
    constexpr const char *fn = "radx::ir_camera_qv40r::measure";
    if (const int32_t e = check_output(fn, out, size, measure_size); e != 0) return e;
    if (!reference_paths_) {
        if (const int32_t e = refresh_count_table(fn, "Run measure failed in case of inner error %d"); e != 0)
            return e;
        gather_by_count(table_.tenths.data(), out);
        return 0;
    }
    const int32_t e = qv40r::measure_frame_tenths(header_.data(), curve_tenths.data(), raw_counts, pixels(), out);
    if (e != 0) {
        VLOG(log::E, fn, "Run measure failed in case of inner error %d", e);
        // An inner status of -7, for example, comes back as -39.
        return inner_status(e);
    }
    return 0;
}

int32_t ir_camera_qv40r::measure_ex(float *out, int32_t size) {
    constexpr const char *fn = "radx::ir_camera_qv40r::measure_ex";
    if (const int32_t e = check_output(fn, out, size, measure_ex_size); e != 0) return e;
    if (!reference_paths_) {
        if (const int32_t e = refresh_count_table(fn, "Run measure_ex failed in case of inner error %d"); e != 0)
            return e;
        gather_by_count(table_.celsius.data(), out);
        return 0;
    }
    const int32_t e =
        qv40r::measure_frame_celsius(header_.data(), curve_tenths.data(), raw_counts, pixels(), out);
    if (e != 0) {
        VLOG(log::E, fn, "Run measure_ex failed in case of inner error %d", e);
        return inner_status(e);
    }
    return 0;
}

}  // namespace radx
