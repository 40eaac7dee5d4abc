// The whole public path, as an application drives it: open, settings
// (valid and refused alike), every output, the adaptive range, close. The
// settings come from the input's first bytes so that the fuzzer varies them
// together with the file.
#include <cstdlib>
#include <cstring>
#include <vector>

#include <radx/radx.h>
#include "fuzz_targets.h"

namespace radx::fuzz {
namespace {

// The settings block; floats are taken bit for bit, so NaN, infinities and
// values out of every range are reachable.
struct settings {
    int32_t palette;        // byte 0, signed
    uint8_t flags;          // byte 1
    int32_t brightness;     // byte 2, signed
    uint8_t order;          // byte 3: bit 0 measures before rendering
    float bar_high, bar_low;              // bytes 4..11
    float iso_high, iso_low;              // bytes 12..19
    RADX_MEASUREMENT_PARAMS_t params;     // bytes 20..35
    uint8_t size_skew;                    // byte 36: bit 0 also asks with a wrong size
};

enum : uint8_t {
    set_palette = 1 << 0,
    set_bar = 1 << 1,
    bar_manual = 1 << 2,
    set_iso = 1 << 3,
    iso_enable = 1 << 4,
    set_brightness = 1 << 5,
    set_params = 1 << 6,
    set_verbose = 1 << 7,
};

float float_at(const uint8_t *p) {
    float f;
    std::memcpy(&f, p, sizeof f);
    return f;
}

settings read_settings(const uint8_t *head) {
    settings s{};
    s.palette = static_cast<int8_t>(head[0]);
    s.flags = head[1];
    s.brightness = static_cast<int8_t>(head[2]);
    s.order = head[3];
    s.bar_high = float_at(head + 4);
    s.bar_low = float_at(head + 8);
    s.iso_high = float_at(head + 12);
    s.iso_low = float_at(head + 16);
    s.params.distance = float_at(head + 20);
    s.params.humidity = float_at(head + 24);
    s.params.emissivity = float_at(head + 28);
    s.params.reflection = float_at(head + 32);
    s.size_skew = head[36];
    return s;
}

constexpr uint64_t max_pixels = uint64_t{1} << 24;

void apply(RADX_CONTEXT_t *h, const settings &s) {
    if (s.flags & set_palette) radx_set_pseudo_color(h, s.palette);
    if (s.flags & set_bar) {
        RADX_COLOR_BAR_t bar{};
        bar.manual_enable = (s.flags & bar_manual) ? 1 : 0;
        bar.high = s.bar_high;
        bar.low = s.bar_low;
        radx_set_color_bar(h, &bar);
    }
    if (s.flags & set_iso) {
        RADX_ISOTHERM_t iso{};
        iso.enable = (s.flags & iso_enable) ? 1 : 0;
        iso.high = s.iso_high;
        iso.low = s.iso_low;
        radx_set_isotherm(h, &iso);
    }
    if (s.flags & set_brightness) {
        const RADX_ENHANCEMENT_PARAMS_t e{s.brightness};
        radx_set_enhancement_params(h, &e);
    }
    if (s.flags & set_params) radx_set_measurement_params(h, &s.params);
}

void outputs(RADX_CONTEXT_t *h, const settings &s, uint64_t pixels) {
    const auto n = static_cast<int32_t>(pixels);
    std::vector<uint16_t> raw(pixels);
    std::vector<int16_t> tenths(pixels);
    std::vector<float> temp(pixels), stretch(pixels);
    std::vector<uint8_t> rgb(pixels * 3);
    auto measure = [&] {
        radx_measure(h, tenths.data(), n * 2);
        radx_measure_ex(h, temp.data(), n * 4);
    };
    auto render = [&] {
        radx_process(h, rgb.data(), n * 3);
        radx_process_strech(h, stretch.data(), n * 4);
    };
    radx_get_original_raw(h, raw.data(), n * 2);
    if (s.order & 1) {
        measure();
        render();
    } else {
        render();
        measure();
    }
    if (s.size_skew & 1) {
        // One element short: refused, and the buffers are left as they are.
        radx_get_original_raw(h, raw.data(), n * 2 - 2);
        radx_measure_ex(h, temp.data(), n * 4 - 4);
        radx_process(h, rgb.data(), n * 3 - 1);
    }
}

}  // namespace

void public_one(const uint8_t *data, size_t size) {
    uint8_t head[settings_size] = {};
    const size_t head_size = size < settings_size ? size : settings_size;
    std::memcpy(head, data, head_size);
    const settings s = read_settings(head);
    const uint8_t *file = data + head_size;
    const size_t file_size = size - head_size;
    if (file_size > 0x7FFFFFFF) return;

    // The verbose switch runs the log lines' formatting over what was read.
    radx_set_verbose_level(s.flags & set_verbose ? RADX_VERBOSE_LEVEL_DETAIL : RADX_VERBOSE_LEVEL_NONE);
    RADX_CONTEXT_t *h = nullptr;
    if (radx_create_from_rjpeg(file, static_cast<int32_t>(file_size), &h) != 0) {
        if (h != nullptr) std::abort();
        radx_set_verbose_level(RADX_VERBOSE_LEVEL_NONE);
        return;
    }
    RADX_RJPEG_VERSION_t version{};
    radx_get_rjpeg_version(h, &version);
    RADX_RESOLUTION_t res{};
    if (radx_get_rjpeg_resolution(h, &res) == 0) {
        const uint64_t pixels = uint64_t{res.width} * res.height;
        apply(h, s);
        if (pixels > 0 && pixels <= max_pixels) outputs(h, s, pixels);
    }
    RADX_COLOR_BAR_t bar{};
    radx_get_color_bar_adaptive_params(h, &bar);
    radx_get_color_bar(h, &bar);
    RADX_ISOTHERM_t iso{};
    radx_get_isotherm(h, &iso);
    RADX_MEASUREMENT_PARAMS_t params{};
    radx_get_measurement_params(h, &params);
    RADX_MEASUREMENT_PARAMS_RANGE_t range{};
    radx_get_measurement_params_range(h, &range);
    RADX_PSEUDO_COLOR_t palette = 0;
    radx_get_pseudo_color(h, &palette);
    RADX_ENHANCEMENT_PARAMS_t enhancement{};
    radx_get_enhancement_params(h, &enhancement);
    radx_destroy(h);
    radx_set_verbose_level(RADX_VERBOSE_LEVEL_NONE);
}

}  // namespace radx::fuzz
