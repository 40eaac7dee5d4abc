// Class-G initialisation, measurement and discrete table, all through the
// curve engine. The table is built with one engine preparation for every
// temperature (the same arithmetic as one engine call per temperature).
#include "ir_camera_vql.h"

#include <cstring>
#include <memory>
#include <new>

#include "guide_call.h"
#include "byte_order.h"
#include "plugin_log.h"

namespace radx {

using radx::bytes::le_u32;

// The line is a 4-byte signature followed by an 80-byte record. The block's bytes 1180..1185 and
// 1198..1199 are skipped. Any bytes of the line past offset 84 stay zero from the
// value-initialised array.
std::array<uint8_t, guide::param_line_bytes> class_g_param_line(const uint8_t *block) {
    std::array<uint8_t, guide::param_line_bytes> line{};
    line[0] = 0xAA;
    line[1] = 0x55;
    line[2] = 0x38;
    line[3] = 0x00;
    uint8_t *record = line.data() + 4;
    std::memcpy(record + 0, block + 1172, 8);
    std::memcpy(record + 8, block + 1186, 12);
    std::memcpy(record + 20, block + 1200, 60);
    return line;
}

void ir_camera_vql::init_common_child() {
    constexpr const char *fn = "radx::ir_camera_vql::init_common_child";
    input.bit_depth = 14;
    const uint8_t *block = info.header.bytes();
    // Width and height are little-endian 32-bit fields at offsets 1164 and 1168 of the file's
    // block.
    const uint32_t width = le_u32(block + 1164), height = le_u32(block + 1168);
    // The pipeline and the engine hold sizes in 16 bits.
    if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF) {
        VLOG(log::E, fn, "Get original image size failed");
        ++init_error_count;
        return;
    }
    if (adjust_original_image_size(width, height) != 0) {
        VLOG(log::E, fn, "Call adjust_original_image_size failed");
        ++init_error_count;
        return;
    }
    if (curve_tenths.size() != curve_entries) {
        VLOG(log::E, fn, "Curve LUT size [%u] is less than minimum [%u]", info.curve.size, curve_bytes);
        ++init_error_count;
        return;
    }
    version = {1, 1, 1};
    // As in the other variant, a stored index of 10 or more falls back to 2.
    settings.pseudo_color = block[12] >= 10 ? 2 : block[12];
    VLOG(log::V, fn, "Get orignal pseudo color index : %d", settings.pseudo_color);

    // context_ holds pointers into line_, curve_tenths and the raw frame, so the engine reads this
    // object's own members. It must be filled before apply_measurement_params builds the table
    // through it.
    line_ = class_g_param_line(block);
    context_.name = "Plug";
    context_.raw = raw_counts;
    context_.params = line_.data();
    context_.curve = curve_tenths.data();
    context_.width = static_cast<uint16_t>(width);
    context_.height = static_cast<uint16_t>(height);
    context_.verbose = 0;
    context_.bit_depth = 14;
    if (apply_measurement_params() != 0) ++init_error_count;
}

// Unlike the header-based variant, the engine receives the ambient value as its fifth word.
RADX_GUIDE_PARAMS_t ir_camera_vql::words() const {
    return {measure_params.distance, measure_params.humidity, measure_params.emissivity, measure_params.reflection,
            measure_params.ambient};
}

// No header is written here. The parameters reach the engine only through words() at each call.
int32_t ir_camera_vql::apply_measurement_params() { return discrete_lut_refresh(); }

int32_t ir_camera_vql::discrete_lut_refresh() {
    constexpr const char *fn = "radx::ir_camera_vql::discrete_lut_refresh";
    // The table is released first, so every failure below leaves the camera without a table.
    release_table();
    const RADX_GUIDE_PARAMS_t params = words();
    guide::call_state state;
    // A one-value output whose only role is to pass the engine's output check. The call is made
    // with the flag set to true, unlike the frame calls, which pass false.
    const int16_t probe = 0;
    int32_t e = guide::begin_call(&context_, &params, &probe, true, state);
    if (e == RADX_GUIDE_ERROR_PARAM) {
        // The engine refuses these words (a distance below 5 m): no range.
        VLOG(log::E, fn, "image_measurement_point_wrapper_guide temp max failed! %d", e);
        VLOG(log::E, fn, "temperature range invalid!");
        return RADX_ERROR_ALLOC;
    }
    if (e != 0) {
        VLOG(log::E, fn, "image_measurement_point_wrapper_guide temp max failed! %d", e);
        return RADX_ERROR_CURVE;
    }
    // The temperature range comes from the engine state's conversion of the two extreme counts, 0
    // and guide::last_index. No further engine call is made.
    const int16_t max = guide::count_to_tenths(guide::last_index, state.r, state.t, state.w, state.curve.data());
    const int16_t min = guide::count_to_tenths(0, state.r, state.t, state.w, state.curve.data());
    VLOG(log::V, fn, "temperature range : %d ~ %d, len : %d", min, max, max - min + 1);
    if (max <= min) {
        VLOG(log::E, fn, "temperature range invalid!");
        return RADX_ERROR_ALLOC;
    }
    std::vector<uint16_t> counts;
    try {
        // For example, min -200 and max 3500 give 3701 counts, and counts[i] belongs to min + i
        // tenths.
        counts.resize(static_cast<size_t>(max - min + 1));
    } catch (const std::bad_alloc &) {
        VLOG(log::E, fn, "malloc discrete lut array failed!");
        return RADX_ERROR_ALLOC;
    }
    if (reference_paths_) {
        for (size_t i = 0; i < counts.size(); ++i) {
            const int16_t t = static_cast<int16_t>(min + static_cast<int>(i));
            counts[i] = guide::tenths_to_count(t, state.r, state.t, state.w, state.curve.data());
        }
    } else {
        const auto search = std::make_unique<guide::curve_search>(state.curve.data());
        // near carries the previous result from one temperature to the next, so each search over
        // the ascending temperatures can start where the last one ended.
        int32_t near = 0;
        for (size_t i = 0; i < counts.size(); ++i) {
            const int16_t t = static_cast<int16_t>(min + static_cast<int>(i));
            counts[i] = guide::tenths_to_count(t, state.r, state.t, state.w, *search, near);
        }
    }
    return store_table(min, std::move(counts));
}

int32_t ir_camera_vql::refresh_count_table(const char *fn, const char *failure, const void *out) {
    // The checks and messages of ir_image_temp_measurement_guide.
    const RADX_GUIDE_PARAMS_t params = words();
    guide::call_state state;
    // A null raw frame is refused with the engine's null status before the engine is called. The
    // caller's buffer is passed as the output, so the engine checks it as it would in a full frame
    // call.
    const int32_t e = context_.raw == nullptr ? RADX_GUIDE_ERROR_NULL
                                              : guide::begin_call(&context_, &params, out, false, state);
    if (e != 0) {
        VLOG(log::E, fn, failure, e);
        return inner_status(e);
    }
    const guide::words &w = state.w;
    // The key is the five measurement words the engine derived, not the camera's stored
    // parameters. Only the words can change after initialisation.
    const bool same = table_.valid && table_.key.distance == w.distance && table_.key.rel_hum == w.rel_hum &&
                      table_.key.emiss == w.emiss && table_.key.reflected_temp == w.reflected_temp &&
                      table_.key.atmospheric_temp == w.atmospheric_temp;
    if (!same) {
        table_.valid = false;
        const isp::frame_counts &counts = frame_counts();
        table_.tenths.resize(isp::count_values);
        table_.celsius.resize(isp::count_values);
        for (const uint16_t c : counts.present) {
            const int16_t t = guide::count_to_tenths(c, state.r, state.t, w, state.curve.data());
            table_.tenths[c] = t;
            // celsius is derived from the tenths, so the fast measure_ex matches the reference
            // path's widened tenths. For example, 253 becomes 25.3f.
            table_.celsius[c] = static_cast<float>(t) / 10.0f;
        }
        table_.key = w;
        table_.valid = true;
    }
    // The engine's closing message is printed on every success, including when the cached table is
    // reused.
    guide::print_progress(&context_, "stopMeasure: success!!!\n ");
    return 0;
}

int32_t ir_camera_vql::measure(int16_t *out, int32_t size) {
    constexpr const char *fn = "radx::ir_camera_vql::measure";
    if (const int32_t e = check_output(fn, out, size, measure_size); e != 0) return e;
    if (!reference_paths_) {
        if (const int32_t e = refresh_count_table(fn, "Run measure failed in case of inner error %d", out); e != 0)
            return e;
        gather_by_count(table_.tenths.data(), out);
        return 0;
    }
    const RADX_GUIDE_PARAMS_t params = words();
    // The reference path runs the engine's full frame call straight into the caller's buffer.
    const int32_t e = ir_image_temp_measurement_guide(&context_, &params, out);
    if (e != 0) {
        VLOG(log::E, fn, "Run measure failed in case of inner error %d", e);
        return inner_status(e);
    }
    return 0;
}

int32_t ir_camera_vql::measure_ex(float *out, int32_t size) {
    constexpr const char *fn = "radx::ir_camera_vql::measure_ex";
    if (const int32_t e = check_output(fn, out, size, measure_ex_size); e != 0) return e;
    if (!reference_paths_) {
        if (const int32_t e = refresh_count_table(fn, "Run measure_ex failed in case of inner error %d", out);
            e != 0)
            return e;
        gather_by_count(table_.celsius.data(), out);
        return 0;
    }
    // Tenths first, then widened; a scratch frame keeps the caller's buffer
    // untouched when the engine refuses.
    std::vector<int16_t> tenths(pixels());
    const RADX_GUIDE_PARAMS_t params = words();
    const int32_t e = ir_image_temp_measurement_guide(&context_, &params, tenths.data());
    if (e != 0) {
        VLOG(log::E, fn, "Run measure_ex failed in case of inner error %d", e);
        return inner_status(e);
    }
    // Each value is divided by 10 only after the engine succeeds, so -45 tenths becomes -4.5f.
    for (size_t i = 0; i < tenths.size(); ++i) out[i] = static_cast<float>(tenths[i]) / 10.0f;
    return 0;
}

}  // namespace radx
