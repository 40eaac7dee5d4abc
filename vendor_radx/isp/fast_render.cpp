// The per-count form of the node chain. Entries are made by the nodes' own
// per-pixel functions (isp_math.h, isp_pixel.h) in the nodes' order, so the
// bytes are the chain's; only the counts that occur get an entry, and the
// lookup reads nothing else.
#include "fast_render.h"

#include <bit>
#include <cstring>

#include "byte_order.h"
#include "isp_image.h"
#include "isp_log.h"
#include "isp_math.h"
#include "isp_pipeline.h"
#include "isp_pixel.h"

namespace radx::isp {

namespace {

uint64_t bits(double v) { return std::bit_cast<uint64_t>(v); }

// One RGB entry as the word whose bytes in memory are R, G, B (and a
// fourth that the next pixel overwrites).
uint32_t pack_rgb(uint8_t r, uint8_t g, uint8_t b) {
    if constexpr (std::endian::native == std::endian::little) {
        return uint32_t{r} | (uint32_t{g} << 8) | (uint32_t{b} << 16);
    } else {
        return (uint32_t{r} << 24) | (uint32_t{g} << 16) | (uint32_t{b} << 8);
    }
}

void gather_rgb(const uint8_t *raw, size_t pixels, const uint32_t *table, uint8_t *dst) {
    // Four bytes a pixel, each store overlapping the next pixel's first
    // byte; the last pixel gets exactly its three.
    const size_t last = pixels - 1;
    for (size_t i = 0; i < last; ++i) {
        const uint32_t e = table[bytes::le_u16(raw + 2 * i)];
        std::memcpy(dst + 3 * i, &e, sizeof e);
    }
    const uint32_t e = table[bytes::le_u16(raw + 2 * last)];
    uint8_t tail[4];
    std::memcpy(tail, &e, sizeof e);
    std::memcpy(dst + 3 * last, tail, 3);
}

void gather_floats(const uint8_t *raw, size_t pixels, const float *table, uint8_t *dst) {
    // The caller's floats may be unaligned.
    for (size_t i = 0; i < pixels; ++i) {
        const float f = table[bytes::le_u16(raw + 2 * i)];
        std::memcpy(dst + 4 * i, &f, sizeof f);
    }
}

}  // namespace

const frame_counts &render_cache::counts_of(const uint8_t *raw, uint16_t width, uint16_t height) {
    if (raw != raw_ || width != width_ || height != height_ || !counts_.built()) {
        *this = render_cache{};
        counts_.build(raw, size_t{width} * height);
        raw_ = raw;
        width_ = width;
        height_ = height;
    }
    return counts_;
}

int32_t mx4420_isp_run_fast(const isp_input &input, isp_setting &setting, const uint16_t *ad_lut,
                            uint32_t lut_length, void *out, render_cache &cache) {
    const bool stretch_only = setting.pipe_type == 1;
    const size_t pixels = size_t{setting.width} * setting.height;
    // The chain refuses working images above the bound; let it say so.
    if (pixels * (stretch_only ? 1 : 3) > max_image_bytes / sizeof(double))
        return mx4420_isp_run(input, setting, ad_lut, lut_length, out);

    ISP_LOG(log::V, "mx4420_isp_run", "isp_ir_run");
    if (plugin_logger().enabled(log::V)) {
        node_chain chain;
        if (build_chain(stretch_only, chain) != 0) return -1;
        log_chain(chain);
    }

    const frame_counts &counts = cache.counts_of(input.raw, setting.width, setting.height);
    const uint8_t depth = setting.bit_depth;

    // "str_pc": the range, from the frame's histogram in the 8.8 domain.
    range r{setting.colorbar_low, setting.colorbar_high};
    if (setting.colorbar_auto) {
        if (cache.histogram_depth_ != depth) {
            cache.bins_.fill(0);
            double minimum = domain_max, maximum = 0.0;
            for (const uint16_t c : counts.present) {
                const double v = count_to_domain(c, depth);
                cache.bins_[static_cast<size_t>(histogram_bin(v))] += counts.histogram[c];
                if (v < minimum) minimum = v;
                if (v > maximum) maximum = v;
            }
            cache.minimum_ = minimum;
            cache.maximum_ = maximum;
            cache.histogram_depth_ = depth;
        }
        r = range_of_histogram(cache.bins_, cache.minimum_, cache.maximum_);
        r = find_final_thresh(r, depth, ad_lut, lut_length);
    }
    setting.colorbar_low = r.low;
    setting.colorbar_high = r.high;

    uint8_t *dst = static_cast<uint8_t *>(out);
    if (stretch_only) {
        render_cache::key k;
        k.bit_depth = depth;
        k.low = bits(r.low);
        k.high = bits(r.high);
        if (!cache.float_valid_ || !(cache.float_key_ == k)) {
            cache.float_valid_ = false;
            cache.floats_.resize(count_values);
            for (const uint16_t c : counts.present) {
                const double v = count_to_domain(c, depth);
                cache.floats_[c] = static_cast<float>(stretch_or_pass(v, r.low, r.high));
            }
            cache.float_key_ = k;
            cache.float_valid_ = true;
        }
        gather_floats(input.raw, pixels, cache.floats_.data(), dst);
        return 0;
    }

    render_cache::key k;
    k.bit_depth = depth;
    k.palette = setting.palette;
    k.isotherm_enable = setting.isotherm_enable;
    k.low = bits(r.low);
    k.high = bits(r.high);
    k.isotherm_low = bits(setting.isotherm_low);
    k.isotherm_high = bits(setting.isotherm_high);
    k.gain = bits(setting.brightness_gain);
    if (!cache.rgb_valid_ || !(cache.rgb_key_ == k)) {
        cache.rgb_valid_ = false;
        cache.rgb_.resize(count_values);
        const cm_yuv_setup setup =
            make_cm_yuv_setup(setting.palette, setting.isotherm_enable, setting.brightness_gain);
        for (const uint16_t c : counts.present) {
            // "sen", "isotherm", "str_pc", "cm_yuv", "y2r", "camera".
            const double v = count_to_domain(c, depth);
            const bool inside = isotherm_inside(v, setting.isotherm_low, setting.isotherm_high) != 0;
            const double s = stretch_or_pass(v, r.low, r.high);
            const ycc_value y = cm_yuv_pixel(s, inside, setup);
            const rgbf rgb = ycbcr_to_rgb(y.y, y.cb, y.cr);
            cache.rgb_[c] = pack_rgb(floor_byte(rgb.r), floor_byte(rgb.g), floor_byte(rgb.b));
        }
        cache.rgb_key_ = k;
        cache.rgb_valid_ = true;
    }
    gather_rgb(input.raw, pixels, cache.rgb_.data(), dst);
    return 0;
}

}  // namespace radx::isp
