// Entry of the rendering pipeline. The camera has checked the output size;
// everything else that could make a node read or write out of bounds (no
// raw block, empty or oversized frame, an unknown palette or format) is
// refused here before any image is made. The caller's buffer is written only
// by the last node, so a failed run leaves it as it was.
#include "isp_pipeline.h"

#include <cmath>
#include <memory>
#include <new>

#include "fast_render.h"
#include "isp_log.h"
#include "isp_math.h"

namespace radx {

namespace isp {

namespace {

// The input format, output formats and pipe types that process_with accepts; every other value is
// refused with status_invalid.
constexpr uint8_t format_input_counts = 0;
constexpr uint8_t format_output_rgb = 3;
constexpr uint8_t format_output_float = 4;
constexpr uint8_t pipe_normal = 0;
constexpr uint8_t pipe_stretch = 1;
// Palette indices run from 0 to 9; process_with refuses pseudo_color 10 or more.
constexpr uint8_t palette_count = 10;

// One row per node: its type, and whether it runs in the normal (RGB) pipe and in the stretch
// (float) pipe.
struct node_plan {
    uint8_t type;
    bool on_normal;
    bool on_stretch;
};

// Nodes run in this order. In the stretch pipe, cm_yuv, cfc and y2r are off, so each passes on a
// clone of the stretched gray image, and the camera node writes floats from it.
constexpr node_plan chain_plan[] = {
    {node_sen, true, true},      {node_isotherm, true, true}, {node_str_pc, true, true},
    {node_cm_yuv, true, false},  {node_cfc, false, false},    {node_y2r, true, false},
    {node_camera, true, true},
};

}  // namespace

// Isotherm bounds arrive as counts and are stored in the 8.8 domain: at 14 bits the scale is 64,
// so 6400 becomes 100.0.
void isp_setting_isotherm(const image_processing &settings, isp_setting &setting) {
    const double scale = domain_scale(setting.bit_depth);
    setting.isotherm_enable = settings.isotherm_enable != 0;
    setting.isotherm_low = settings.isotherm_low_ad / scale;
    setting.isotherm_high = settings.isotherm_high_ad / scale;
    ISP_LOG(log::V, "isp_setting_isotherm", "isotherm threshold low_y16  : %u", unsigned{settings.isotherm_low_ad});
    ISP_LOG(log::V, "isp_setting_isotherm", "isotherm threshold high_y16 : %u", unsigned{settings.isotherm_high_ad});
}

// In auto mode the fixed bounds are not set here. The run computes the range from the frame and
// writes it into setting.
void isp_setting_colorbar(const image_processing &settings, isp_setting &setting) {
    setting.colorbar_auto = settings.colorbar_auto != 0;
    if (setting.colorbar_auto) return;
    const double scale = domain_scale(setting.bit_depth);
    setting.colorbar_low = settings.colorbar_low_ad / scale;
    setting.colorbar_high = settings.colorbar_high_ad / scale;
    ISP_LOG(log::V, "isp_setting_colorbar", "colorbar threshold low_y16  : %u", unsigned{settings.colorbar_low_ad});
    ISP_LOG(log::V, "isp_setting_colorbar", "colorbar threshold high_y16 : %u", unsigned{settings.colorbar_high_ad});
}

// Logs one row per node with its switch and method. The fast path calls this too when verbose
// logging is on, so both paths log the same table.
void log_chain(const node_chain &chain) {
    const char *fn = "ir_isp_run";
    ISP_LOG(log::V, fn, "%16s%16s%16s", "node", "enabled", "method");
    for (const auto &node : chain)
        ISP_LOG(log::V, fn, "%16s%16d%16d", node->name(), node->enabled() ? 1 : 0, node->method());
}

// Appends to chain, so it expects an empty one. If a node cannot be made, the nodes already
// appended stay in chain and are freed along with it.
int32_t build_chain(bool stretch_only, node_chain &chain) {
    for (const node_plan &plan : chain_plan) {
        auto node = make_node(plan.type, stretch_only ? plan.on_stretch : plan.on_normal);
        if (!node) return status_failed;
        chain.push_back(std::move(node));
    }
    return 0;
}

// Passes one image down the chain, each node's output becoming the next node's input. An off node
// still yields a clone, so a later node sees the last real output.
int32_t ir_isp_run(node_chain &chain, run_state &state) {
    const char *fn = "ir_isp_run";
    log_chain(chain);

    // Null until sen runs; sen's create_output ignores its input.
    image_ptr current;
    for (const auto &node : chain) {
        image_ptr next;
        if (node->creates_image()) {
            if (node->enabled())
                next = node->create_output(current.get(), state);
            else if (current)
                next = clone_imgf(*current);
            // Covers both an allocation failure and an off node with no current image to clone.
            if (!next) {
                ISP_LOG(log::E, fn, "image create failed");
                return status_failed;
            }
        }
        // An off node's run is skipped, but its clone still becomes current below.
        if (node->enabled()) {
            const int32_t status = node->run(current.get(), next.get(), state);
            if (status != 0) return status;
        }
        // The camera node makes no image, so next stays null and current is kept.
        if (next) current = std::move(next);
    }
    return 0;
}

// Builds the chain fresh on each call, allocates the isotherm map, and runs every node on full
// working images.
int32_t mx4420_isp_run(const isp_input &input, isp_setting &setting, const uint16_t *ad_lut, uint32_t lut_length,
                       void *out) {
    ISP_LOG(log::V, "mx4420_isp_run", "isp_ir_run");
    const bool stretch_only = setting.pipe_type == pipe_stretch;

    node_chain chain;
    if (build_chain(stretch_only, chain) != 0) return status_failed;

    // The map is held under the same bound as a working image.
    const size_t pixels = size_t{setting.width} * setting.height;
    // Zero-filled, so each pixel reads as outside the isotherm until the isotherm node marks it.
    std::unique_ptr<uint8_t[]> map;
    // Above the bound the map stays null, and the run fails as it would for an oversized working
    // image.
    if (pixels <= max_image_bytes / sizeof(double)) map.reset(new (std::nothrow) uint8_t[pixels]());
    if (!map) {
        ISP_LOG(log::E, "mx4420_isp_run", "malloc failed error");
        return status_failed;
    }
    run_state state{input, setting, map.get(), ad_lut, lut_length, out};
    return ir_isp_run(chain, state);
}

}  // namespace isp

namespace isp {
namespace {

// The entry's checks, the setting record and the reported range, around
// either run.
int32_t process_with(const isp_input &input, const image_processing &settings, const uint16_t *ad_lut,
                     uint32_t lut_length, void *out, uint16_t *low_count, uint16_t *high_count,
                     render_cache *cache) {
    const char *fn = "radx::ir_process_velto_generic::process";
    ISP_LOG(log::V, fn, "image_processing.format_input = %d", settings.format_input);
    ISP_LOG(log::V, fn, "image_processing.format_output = %d", settings.format_output);
    ISP_LOG(log::V, fn, "image_processing.pipe_type = %d", settings.pipe_type);

    // Every pointer the run writes or reads as the frame is checked before any settings are looked
    // at.
    if (out == nullptr || low_count == nullptr || high_count == nullptr || input.raw == nullptr) {
        ISP_LOG(log::E, fn, "nullptr pointer");
        return status_null_pointer;
    }
    if (settings.format_input != format_input_counts) {
        ISP_LOG(log::E, fn, "format_input");
        return status_invalid;
    }
    // RGB comes only from the normal pipe and floats only from the stretch
    // pipe: any other pairing would hand the camera node the wrong image.
    const bool rgb_pair = settings.format_output == format_output_rgb && settings.pipe_type == pipe_normal;
    const bool float_pair = settings.format_output == format_output_float && settings.pipe_type == pipe_stretch;
    // Two separate checks let the log tell an unknown output format apart from a known one paired
    // with the wrong pipe. For example, output 3 with pipe 1 logs "pipe_type".
    if (settings.format_output != format_output_rgb && settings.format_output != format_output_float) {
        ISP_LOG(log::E, fn, "format_output");
        return status_invalid;
    }
    if (!rgb_pair && !float_pair) {
        ISP_LOG(log::E, fn, "pipe_type");
        return status_invalid;
    }
    // Depths 8 to 16 give domain_scale 1 to 256. At 16 bits the count 65535 becomes 65535 / 256,
    // which is exactly domain_max.
    if (input.width == 0 || input.height == 0 || input.bit_depth < 8 || input.bit_depth > 16) {
        ISP_LOG(log::E, fn, "image %u x %u of %u bits cannot be rendered", unsigned{input.width},
                unsigned{input.height}, unsigned{input.bit_depth});
        return status_invalid;
    }
    if (settings.pseudo_color >= palette_count) {
        ISP_LOG(log::E, fn, "input index [%d] is larger or equal than maximum [%d]", settings.pseudo_color,
                palette_count);
        return status_invalid;
    }

    try {
        // nothrow makes a failed setting allocation log and return status_failed. The try block
        // catches bad_alloc thrown during the run, such as from the fast path's vector resizes.
        std::unique_ptr<isp_setting> setting(new (std::nothrow) isp_setting);
        if (!setting) {
            ISP_LOG(log::E, fn, "malloc failed error");
            return status_failed;
        }
        // bit_depth must be set before the two calls below, which convert count thresholds with
        // domain_scale of this depth.
        setting->bit_depth = input.bit_depth;
        setting->width = input.width;
        setting->height = input.height;
        setting->palette = settings.pseudo_color;
        setting->brightness_gain = brightness_gain(settings.brightness);
        setting->pipe_type = settings.pipe_type;
        setting->format_output = settings.format_output;
        isp_setting_isotherm(settings, *setting);
        isp_setting_colorbar(settings, *setting);

        int32_t status = 0;
        // A non-null cache takes the per-count table path; null runs the node chain on working
        // images.
        if (cache != nullptr) {
            status = mx4420_isp_run_fast(input, *setting, ad_lut, lut_length, out, *cache);
        } else {
            status = mx4420_isp_run(input, *setting, ad_lut, lut_length, out);
        }
        if (status != 0) return status;

        // The range the run used, converted back to counts and truncated: at 14 bits, a
        // colorbar_low of 100.5 reports 6432.
        const double scale = domain_scale(input.bit_depth);
        *low_count = static_cast<uint16_t>(std::trunc(scale * setting->colorbar_low));
        *high_count = static_cast<uint16_t>(std::trunc(scale * setting->colorbar_high));
        return 0;
    } catch (const std::bad_alloc &) {
        ISP_LOG(log::E, fn, "malloc failed error");
        return status_failed;
    }
}

}  // namespace
}  // namespace isp

// Every call takes mx4420_isp_run_fast. A caller that passes its own cache keeps the frame's
// counts and tables from one call to the next.
int32_t ir_process_velto_generic::process(const isp_input &input, const image_processing &settings,
                                          const uint16_t *ad_lut, uint32_t lut_length, void *out,
                                          uint16_t *low_count, uint16_t *high_count, isp::render_cache *cache) {
    if (cache != nullptr)
        return isp::process_with(input, settings, ad_lut, lut_length, out, low_count, high_count, cache);
    // A caller without a cache of its own gets one for this run.
    isp::render_cache once;
    return isp::process_with(input, settings, ad_lut, lut_length, out, low_count, high_count, &once);
}

// The same checks and outputs, but produced by the node chain's working images rather than by the
// tables.
int32_t ir_process_velto_generic::process_reference(const isp_input &input, const image_processing &settings,
                                                    const uint16_t *ad_lut, uint32_t lut_length, void *out,
                                                    uint16_t *low_count, uint16_t *high_count) {
    return isp::process_with(input, settings, ad_lut, lut_length, out, low_count, high_count, nullptr);
}

}  // namespace radx
