// Settings, discrete-table lookups and rendering of the camera object.
// Setters check everything before they store anything, and a float that
// becomes a stored integer is refused first when it is not finite or would
// not fit, so a refused call changes nothing.
#include "ir_camera.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "byte_order.h"
#include "plugin_log.h"
#include "table_gather.h"

namespace radx {

using radx::bytes::le_u16;

namespace {

// Arguments: setting name, value, low bound and high bound, all passed as double.
constexpr const char *range_message = "[%s] value [%f] exceeds the range [%f , %f]";

// Settings are stored as tenths of a degree in 16 bits.
constexpr float min_tenths_celsius = -3276.8f;
// The int16 limits expressed in tenths: 3276.7 × 10 = 32767.
constexpr float max_tenths_celsius = 3276.7f;

// NaN fails both comparisons and is refused; infinities fall outside any finite range.
bool in_range(float v, float lo, float hi) { return v >= lo && v <= hi; }   // false for NaN

// Truncates toward zero: -12.37 scales to -123.7 and is stored as -123.
int16_t to_tenths(float celsius) { return static_cast<int16_t>(std::trunc(celsius * 10.0f)); }

// A threshold pair that can be stored: both finite and within 16-bit tenths.
bool storable_pair(const char *fn, float high, float low) {
    // high is checked before low; only the first failure is logged.
    for (const auto &[name, v] : {std::pair<const char *, float>{"high", high}, {"low", low}}) {
        if (!in_range(v, min_tenths_celsius, max_tenths_celsius)) {
            VLOG(log::E, fn, range_message, name, static_cast<double>(v), static_cast<double>(min_tenths_celsius),
                 static_cast<double>(max_tenths_celsius));
            return false;
        }
    }
    return true;
}

// Little-endian 16-bit values into host order; on a little-endian host the
// bytes already are the values.
template <typename T>
void decode_le(const uint8_t *bytes, size_t count, T *out) {
    static_assert(sizeof(T) == 2);
    // A little-endian host copies the bytes directly; otherwise each value is assembled from its
    // two bytes.
    if constexpr (std::endian::native == std::endian::little) {
        if (count > 0) std::memcpy(out, bytes, count * 2);
    } else {
        for (size_t i = 0; i < count; ++i) out[i] = static_cast<T>(le_u16(bytes + 2 * i));
    }
}

}  // namespace

// Until adjust_original_image_size runs, the sizes follow the whole raw block. 1001 bytes gives
// rgb (1001/2)·3 = 1500 and strech (1000)·2 = 2000, since & ~1 drops an odd byte.
ir_camera::ir_camera(ir_rjpeg_info &&parsed) : info(std::move(parsed)) {
    class_id = info.class_id;
    class_version = info.class_version;
    raw_size = static_cast<int32_t>(info.raw.size);
    rgb_size = static_cast<uint32_t>(raw_size / 2) * 3;
    strech_size = static_cast<uint32_t>(raw_size & ~1) * 2;
    measure_size = static_cast<uint32_t>(raw_size);
    measure_ex_size = static_cast<uint32_t>(raw_size & ~1) * 2;

    std::memset(input.name, 0, sizeof input.name);
    // Class G gets "Plug", the exact name begin_call demands. The buffer is zeroed first so every
    // byte after the name is null.
    std::strcpy(input.name, class_id == class_g_id ? "Plug" : "IR_CAM");
    // These point into info's buffers and stay valid only while info keeps them.
    input.raw = info.raw.bytes();
    input.header = info.header.bytes();
    input.curve = info.curve.bytes();

    if constexpr (std::endian::native == std::endian::little) {
        // On a little-endian host the counts are read in place. Otherwise they are decoded into
        // decoded_counts_, which drops a trailing odd byte.
        raw_counts = info.raw.words.get();
    } else {
        decoded_counts_.resize(info.raw.size / 2);
        decode_le(info.raw.bytes(), decoded_counts_.size(), decoded_counts_.data());
        raw_counts = decoded_counts_.data();
    }
    // A short curve block leaves curve_tenths empty.
    if (info.curve.size >= curve_bytes) {
        curve_tenths.resize(curve_entries);
        decode_le(info.curve.bytes(), curve_entries, curve_tenths.data());
    }
}

int32_t ir_camera::adjust_original_image_size(uint32_t width, uint32_t height) {
    // Computed in 64 bits so that 65535 × 65535 × 2 cannot overflow.
    const uint64_t frame_bytes = uint64_t{width} * height * 2;
    // The sizes are stored in 16-bit input fields, so wider values are refused. Each refusal
    // increments init_error_count and stores nothing.
    if (width > 0xFFFF || height > 0xFFFF) {
        VLOG(log::E, "radx::ir_camera::adjust_original_image_size", "image size [%u * %u] exceeds 16 bits", width,
             height);
        ++init_error_count;
        return RADX_ERROR_HEADER;
    }
    if (static_cast<uint64_t>(raw_size) < frame_bytes) {
        VLOG(log::E, "radx::ir_camera::adjust_original_image_size", "RAW data size is smaller than original image size");
        ++init_error_count;
        return RADX_ERROR_SOURCE_IMAGE;
    }
    resolution = {width, height};
    input.width = static_cast<uint16_t>(width);
    input.height = static_cast<uint16_t>(height);
    // 256 × 192 gives 49152 pixels: rgb 147456, strech and measure_ex 196608, measure 98304.
    const uint64_t n = uint64_t{width} * height;
    rgb_size = static_cast<uint32_t>(n * 3);
    strech_size = static_cast<uint32_t>(n * 4);
    measure_size = static_cast<uint32_t>(n * 2);
    measure_ex_size = static_cast<uint32_t>(n * 4);
    VLOG(log::V, "radx::ir_camera::adjust_original_image_size", "Get orignal image size : %d * %d",
         static_cast<int>(width), static_cast<int>(height));
    return 0;
}

void ir_camera::release_table() {
    // shrink_to_fit also hands back the memory, and lut_length is zeroed with the tables.
    temp_lut.clear();
    temp_lut.shrink_to_fit();
    ad_lut.clear();
    ad_lut.shrink_to_fit();
    lut_length = 0;
}

int32_t ir_camera::store_table(int16_t min_tenths, std::vector<uint16_t> &&counts) {
    // Counts must never fall; equal neighbours pass. One fall refuses the new table and also
    // releases the old one, so no earlier table survives a failed rebuild.
    for (size_t i = 1; i < counts.size(); ++i) {
        if (counts[i - 1] > counts[i]) {
            VLOG(log::E, "radx::ir_camera::discrete_lut_refresh", "monotonic check failed!");
            release_table();
            return RADX_ERROR_CURVE;
        }
    }
    temp_lut.resize(counts.size());
    // One entry per tenth: a min_tenths of -200 gives -200, -199 and so on, so ad_lut[i] is the
    // count for min_tenths + i.
    for (size_t i = 0; i < counts.size(); ++i) temp_lut[i] = static_cast<int16_t>(min_tenths + static_cast<int>(i));
    ad_lut = std::move(counts);
    lut_length = static_cast<uint32_t>(ad_lut.size());
    return 0;
}

float ir_camera::convert_ad_to_temp(uint16_t count) const {
    // Both tables must be non-empty. A count at or beyond either end returns that end's
    // temperature and logs a warning, even on exact equality.
    const uint16_t first = ad_lut.front(), last = ad_lut.back();
    if (count <= first || count >= last) {
        VLOG(log::W, "radx::ir_camera::convert_ad_to_temp", "ad %d exceed range [%d, %d]", count, first, last);
        return static_cast<float>(count <= first ? temp_lut.front() : temp_lut.back()) / 10.0f;
    }
    // The one i with ad_lut[i - 1] < count <= ad_lut[i].
    const size_t i = static_cast<size_t>(std::lower_bound(ad_lut.begin(), ad_lut.end(), count) - ad_lut.begin());
    return static_cast<float>(temp_lut[i]) / 10.0f;
}

uint16_t ir_camera::convert_temp_to_ad(float celsius) const {
    const float scaled = std::trunc(celsius * 10.0f);
    // Clamped before narrowing, so 4000.0 degC becomes 32767.
    const int16_t t10 = scaled >= 32767.0f ? 32767 : (scaled <= -32768.0f ? -32768 : static_cast<int16_t>(scaled));
    const int16_t first = temp_lut.front(), last = temp_lut.back();
    if (t10 <= first || t10 >= last) {
        VLOG(log::W, "radx::ir_camera::convert_temp_to_ad", "temp %f exceed range [%f, %f]",
             static_cast<double>(celsius), first / 10.0, last / 10.0);
        return t10 <= first ? ad_lut.front() : ad_lut.back();
    }
    // temp_lut holds consecutive tenths, so the index is the offset from first: first -200 and t10
    // 235 give 435.
    return ad_lut[static_cast<size_t>(t10 - first)];
}

void ir_camera::refresh_isotherm_pre() {
    if (!settings.isotherm_enable) return;
    // Stored tenths are turned into counts before each render, and only while the isotherm is
    // enabled.
    settings.isotherm_high_ad = convert_temp_to_ad(static_cast<float>(settings.isotherm_high) / 10.0f);
    settings.isotherm_low_ad = convert_temp_to_ad(static_cast<float>(settings.isotherm_low) / 10.0f);
    VLOG(log::V, "radx::ir_camera::refresh_isotherm_pre", "refresh isotherm manual temp range to [%d:%d] ~ [%d:%d]",
         settings.isotherm_low, settings.isotherm_low_ad, settings.isotherm_high, settings.isotherm_high_ad);
}

void ir_camera::refresh_colorbar_pre() {
    // Only a manual colour bar has fixed thresholds to convert.
    if (settings.colorbar_auto) return;
    settings.colorbar_high_ad = convert_temp_to_ad(static_cast<float>(settings.colorbar_high) / 10.0f);
    settings.colorbar_low_ad = convert_temp_to_ad(static_cast<float>(settings.colorbar_low) / 10.0f);
    VLOG(log::V, "radx::ir_camera::refresh_colorbar_pre", "refresh color bar manual temp range to [%d:%d] ~ [%d:%d]",
         settings.colorbar_low, settings.colorbar_low_ad, settings.colorbar_high, settings.colorbar_high_ad);
}

void ir_camera::refresh_colorbar_post() {
    // Runs only after a render made in automatic mode. It turns that run's count range back into
    // degrees and marks the adaptive record valid.
    if (!settings.auto_ran) return;
    VLOG(log::D, "radx::ir_camera::refresh_colorbar_post", "Refresh new adaptive color bar parameters");
    adaptive_valid = 1;
    adaptive.manual_enable = 0;
    adaptive.high = convert_ad_to_temp(settings.auto_high_ad);
    adaptive.low = convert_ad_to_temp(settings.auto_low_ad);
    VLOG(log::V, "radx::ir_camera::refresh_colorbar_post", "refresh color bar auto temp range to [%0.2f:%d] ~ [%0.2f:%d]",
         static_cast<double>(adaptive.low), settings.auto_low_ad, static_cast<double>(adaptive.high),
         settings.auto_high_ad);
}

int32_t ir_camera::check_output(const char *fn, const void *out, int32_t size, uint32_t minimum) const {
    if (out == nullptr) {
        VLOG(log::E, fn, "nullptr pointer");
        return RADX_ERROR_NULL_POINTER;
    }
    // Compared in 64 bits so a negative size is below any minimum.
    if (int64_t{size} < int64_t{minimum}) {
        VLOG(log::E, fn, "input size [%d] is less than minimum [%d]", size, static_cast<int>(minimum));
        return RADX_ERROR_SIZE;
    }
    return 0;
}

int32_t ir_camera::render(void *out, int32_t size, bool strech) {
    const char *fn = strech ? "radx::ir_camera::process_strech" : "radx::ir_camera::process";
    if (const int32_t e = check_output(fn, out, size, strech ? strech_size : rgb_size); e != 0) return e;
    if (!has_table()) {
        // A failed rebuild of the measurement parameters left no table.
        VLOG(log::E, fn, "discrete lut is empty");
        return RADX_ERROR_CURVE;
    }
    // These write counts into settings before it is copied, so the run sees the current
    // thresholds.
    refresh_isotherm_pre();
    refresh_colorbar_pre();

    // A copy, so the stretch overrides apply to this run only and never reach the stored settings.
    image_processing run = settings;
    if (strech) {
        run.format_output = 4;
        run.pipe_type = 1;
    }
    uint16_t low = 0, high = 0;
    // reference_paths_ selects process_reference, which takes no render cache.
    const int32_t e =
        reference_paths_
            ? ir_process_velto_generic::process_reference(input, run, ad_lut.data(), lut_length, out, &low, &high)
            : ir_process_velto_generic::process(input, run, ad_lut.data(), lut_length, out, &low, &high,
                                                &render_cache_);
    if (e != 0) {
        VLOG(log::E, fn, strech ? "Run process_strech failed in case of inner error %d"
                                : "Run process failed in case of inner error %d",
             e);
        // On failure the automatic-range fields keep their previous values.
        return inner_status(e);
    }
    // auto_ran records whether this run was automatic; low and high are the counts the renderer
    // reported.
    settings.auto_ran = settings.colorbar_auto;
    settings.auto_high_ad = high;
    settings.auto_low_ad = low;
    refresh_colorbar_post();
    return 0;
}

int32_t ir_camera::process(uint8_t *rgb, int32_t size) { return render(rgb, size, false); }
int32_t ir_camera::process_strech(float *image, int32_t size) { return render(image, size, true); }

int32_t ir_camera::set_isotherm(const RADX_ISOTHERM_t &record) {
    constexpr const char *fn = "radx::ir_camera::set_isotherm";
    const float high = record.high, low = record.low;
    // Both thresholds must be storable even when disabled. Ordering is enforced only when enabled,
    // and equal thresholds are refused.
    if (!storable_pair(fn, high, low)) return RADX_ERROR_INVALID_PARAM;
    if (record.enable && low >= high) {
        VLOG(log::E, fn, "Isotherm thresh_high[%f] must be bigger than thresh_low[%f]", static_cast<double>(high),
             static_cast<double>(low));
        return RADX_ERROR_INVALID_PARAM;
    }
    // Storing begins only after every check has passed.
    settings.isotherm_enable = record.enable ? 1 : 0;
    settings.isotherm_high = to_tenths(high);
    settings.isotherm_low = to_tenths(low);
    return 0;
}

int32_t ir_camera::set_color_bar(const RADX_COLOR_BAR_t &record) {
    constexpr const char *fn = "radx::ir_camera::set_color_bar";
    const float high = record.high, low = record.low;
    if (!storable_pair(fn, high, low)) return RADX_ERROR_INVALID_PARAM;
    if (record.manual_enable && low >= high) {
        VLOG(log::E, fn, "Color bar thresh_high[%f] must be bigger than thresh_low[%f]", static_cast<double>(high),
             static_cast<double>(low));
        return RADX_ERROR_INVALID_PARAM;
    }
    // manual_enable is stored inverted, as colorbar_auto.
    settings.colorbar_auto = record.manual_enable ? 0 : 1;
    settings.colorbar_high = to_tenths(high);
    settings.colorbar_low = to_tenths(low);
    return 0;
}

int32_t ir_camera::set_enhancement_params(const RADX_ENHANCEMENT_PARAMS_t &record) {
    // Casting to unsigned turns any negative into a large value, so one comparison covers both
    // ends of 0..100.
    if (static_cast<uint32_t>(record.brightness) > 100u) {
        VLOG(log::E, "radx::ir_camera::set_enhancement_params", range_message, "brightness",
             static_cast<double>(record.brightness), 0.0, 100.0);
        return RADX_ERROR_INVALID_PARAM;
    }
    settings.brightness = static_cast<uint8_t>(record.brightness);
    return 0;
}

int32_t ir_camera::set_measurement_params(const RADX_MEASUREMENT_PARAMS_t &record) {
    constexpr const char *fn = "radx::ir_camera::set_measurement_params";
    const struct {
        const char *name;
        float value, lo, hi;
    } checks[] = {
        {"distance", record.distance, 1.0f, 25.0f},
        {"humidity", record.humidity, 20.0f, 100.0f},
        {"emissivity", record.emissivity, 0.1f, 1.0f},
        {"reflection", record.reflection, -40.0f, 500.0f},
    };
    // Checked in the listed order; the first failure is logged and returned, and NaN always fails.
    for (const auto &c : checks) {
        if (!in_range(c.value, c.lo, c.hi)) {
            VLOG(log::E, fn, range_message, c.name, static_cast<double>(c.value), static_cast<double>(c.lo),
                 static_cast<double>(c.hi));
            return RADX_ERROR_INVALID_PARAM;
        }
    }
    // Scaled in single precision before truncation: 0.95f x 100 gives 95.
    measure_params.distance = static_cast<uint16_t>(record.distance);
    // Truncation: humidity 55.5 gives 55, and reflection 23.45 scales to 234.
    measure_params.humidity = static_cast<uint16_t>(record.humidity);
    measure_params.emissivity = static_cast<uint16_t>(record.emissivity * 100.0f);
    measure_params.reflection = static_cast<int16_t>(record.reflection * 10.0f);
    return apply_measurement_params();
}

int32_t ir_camera::set_pseudo_color(int32_t index) {
    // Valid indices are 0 to RADX_PSEUDO_COLOR_NUM - 1.
    if (index < 0 || index >= RADX_PSEUDO_COLOR_NUM) {
        VLOG(log::E, "radx::ir_camera::set_pseudo_color", "input index [%d] is larger or equal than maximum [%d]",
             index, RADX_PSEUDO_COLOR_NUM);
        return RADX_ERROR_INVALID_PARAM;
    }
    settings.pseudo_color = static_cast<uint8_t>(index);
    return 0;
}

int32_t ir_camera::get_color_bar_adaptive_params(RADX_COLOR_BAR_t &out) const {
    // The stored record is the answer; the discrete table is not consulted,
    // so a class-G image keeps the range of its last automatic rendering
    // after a failed rebuild, and class D (which cleared it) is not ready.
    if (!adaptive_valid) {
        VLOG(log::E, "radx::ir_camera::get_color_bar_adaptive_params",
             "Preliminary condition of running process once at least in color bar automatic mode not meet");
        return RADX_ERROR_NOT_READY;
    }
    out = adaptive;
    return 0;
}

int32_t ir_camera::get_original_raw(uint16_t *out, int32_t size) const {
    if (const int32_t e = check_output("radx::ir_camera::get_original_raw", out, size, measure_size); e != 0)
        return e;
    // The frame is the first width x height counts of the block.
    std::memcpy(out, info.raw.bytes(), measure_size);
    return 0;
}

void ir_camera::get_isotherm(RADX_ISOTHERM_t &out) const {
    out.enable = settings.isotherm_enable;
    // Tenths back to degrees: 235 gives 23.5.
    out.high = static_cast<float>(settings.isotherm_high) / 10.0f;
    out.low = static_cast<float>(settings.isotherm_low) / 10.0f;
}

void ir_camera::get_color_bar(RADX_COLOR_BAR_t &out) const {
    out.manual_enable = settings.colorbar_auto ? 0 : 1;
    out.high = static_cast<float>(settings.colorbar_high) / 10.0f;
    out.low = static_cast<float>(settings.colorbar_low) / 10.0f;
}

void ir_camera::get_measurement_params(RADX_MEASUREMENT_PARAMS_t &out) const {
    out.distance = static_cast<float>(measure_params.distance);
    out.humidity = static_cast<float>(measure_params.humidity);
    // Emissivity is stored in hundredths: 95 gives 0.95.
    out.emissivity = static_cast<float>(measure_params.emissivity) / 100.0f;
    out.reflection = static_cast<float>(measure_params.reflection) / 10.0f;
}

void ir_camera::gather_by_count(const int16_t *tenths_by_count, int16_t *out) const {
    // Each pixel's raw count selects its value from the per-count table, and pixels() values are
    // written to out.
    table_gather::gather(tenths_by_count, isp::count_values, raw_counts, out, pixels());
}

void ir_camera::gather_by_count(const float *celsius_by_count, float *out) const {
    table_gather::gather(celsius_by_count, raw_counts, out, pixels());
}

}  // namespace radx
