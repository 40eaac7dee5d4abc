// The seven nodes. All arithmetic is in isp_math.h; here are only the loops
// over the images and the choice between the palette and isotherm colors.
#include "isp_nodes.h"

#include <cstring>

#include "byte_order.h"
#include "isp_log.h"
#include "isp_math.h"
#include "isp_pixel.h"
#include "contrast_stretch.h"
#include "palettes.h"

namespace radx::isp {

namespace {

// Logs at error level and returns -1. ir_isp_run hands any non-zero status straight back, which
// ends the run.
int32_t wrong_input(const char *node) {
    ISP_LOG(log::E, node, "should never reach!");
    return -1;
}

// Gray means one channel. A null input is never gray, so this check also refuses a missing image.
bool is_gray(const imgf *in) { return in != nullptr && in->channels == 1; }

// Counts to the 8.8 domain. Raw counts are little-endian and may sit at any
// alignment inside the file's block.
class sen_node final : public isp_node {
public:
    explicit sen_node(bool enabled) : isp_node("sen", node_sen, enabled, format_gray) {}
    // As the first node it gets no input image, so the output is sized from the settings instead.
    image_ptr create_output(const imgf *, const run_state &s) const override {
        return create_rawf(format_gray, s.setting.width, s.setting.height);
    }
    int32_t run(const imgf *, imgf *out, run_state &s) override {
        const uint8_t *raw = s.input.raw;
        double *dst = out->plane(0);
        const size_t n = out->pixels();
        // Reads two bytes a pixel, so the raw block must hold width x height counts.
        for (size_t i = 0; i < n; ++i) {
            const uint16_t c = bytes::le_u16(raw + 2 * i);
            // At bit_depth 14 the count 6400 becomes 6400 / 64 = 100.0. The count 16384 gives 256
            // and is clamped to domain_max.
            dst[i] = count_to_domain(c, s.setting.bit_depth);
        }
        return 0;
    }
};

// Marks the pixels inside the isotherm range (bounds included) whether or
// not the isotherm is on; the image passes on unchanged.
class isotherm_node final : public isp_node {
public:
    explicit isotherm_node(bool enabled) : isp_node("isotherm", node_isotherm, enabled, format_gray) {}
    image_ptr create_output(const imgf *in, const run_state &) const override {
        // An exact copy: run writes only the shared map, so the image passed on is the one that
        // came in.
        return in != nullptr ? clone_imgf(*in) : nullptr;
    }
    int32_t run(const imgf *in, imgf *, run_state &s) override {
        if (!is_gray(in)) return wrong_input(name());
        const double *v = in->plane(0);
        const double low = s.setting.isotherm_low, high = s.setting.isotherm_high;
        // isotherm_map has one byte per pixel, sized by mx4420_isp_run from width x height. The
        // cm_yuv node reads it at the same index.
        for (size_t i = 0; i < in->pixels(); ++i) s.isotherm_map[i] = isotherm_inside(v[i], low, high);
        return 0;
    }
};

// Color-bar range, then the stretch onto the whole domain.
class str_pc_node final : public isp_node {
public:
    explicit str_pc_node(bool enabled) : isp_node("str_pc", node_str_pc, enabled, format_gray) {}
    image_ptr create_output(const imgf *in, const run_state &) const override {
        return in != nullptr ? create_rawf(format_gray, in->width, in->height) : nullptr;
    }
    int32_t run(const imgf *in, imgf *out, run_state &s) override {
        if (!is_gray(in)) return wrong_input(name());
        isp_setting &set = s.setting;
        range r{set.colorbar_low, set.colorbar_high};
        if (set.colorbar_auto) {
            // Auto mode takes the range from this node's input image. It then goes through
            // find_final_thresh with the depth and the caller's ad_lut.
            r = automatic_range(in->plane(0), in->pixels());
            r = find_final_thresh(r, set.bit_depth, s.ad_lut, s.lut_length);
        }
        const double *v = in->plane(0);
        double *dst = out->plane(0);
        for (size_t i = 0; i < in->pixels(); ++i) dst[i] = stretch_or_pass(v[i], r.low, r.high);
        // Written back so that process_with can report, in counts, the range this run actually
        // used.
        set.colorbar_low = r.low;
        set.colorbar_high = r.high;
        return 0;
    }
};

// Palette lookup with the isotherm band, then the brightness gain on Y.
class cm_yuv_node final : public isp_node {
public:
    explicit cm_yuv_node(bool enabled) : isp_node("cm_yuv", node_cm_yuv, enabled, format_ycc) {}
    image_ptr create_output(const imgf *in, const run_state &) const override {
        return in != nullptr ? create_yccf(in->width, in->height) : nullptr;
    }
    int32_t run(const imgf *in, imgf *out, run_state &s) override {
        if (!is_gray(in)) return wrong_input(name());
        const isp_setting &set = s.setting;
        // Built once per run from the palette, the isotherm switch and the gain. Only the
        // per-pixel call varies inside the loop.
        const cm_yuv_setup setup = make_cm_yuv_setup(set.palette, set.isotherm_enable, set.brightness_gain);
        const double *v = in->plane(0);
        double *y = out->plane(0), *cb = out->plane(1), *cr = out->plane(2);
        for (size_t i = 0; i < in->pixels(); ++i) {
            // A pixel takes the isotherm color only where the isotherm node marked the map
            // non-zero.
            const ycc_value c = cm_yuv_pixel(v[i], s.isotherm_map[i] != 0, setup);
            y[i] = c.y;
            cb[i] = c.cb;
            cr[i] = c.cr;
        }
        return 0;
    }
};

// Chroma subsampling: off for both outputs of this plug-in; on, it would
// pass the planes through unchanged as well.
class cfc_node final : public isp_node {
public:
    explicit cfc_node(bool enabled) : isp_node("cfc", node_cfc, enabled, format_ycc) {}
    // Off in both pipes, but ir_isp_run clones the input for an off node too, so either way the
    // next node gets a copy.
    image_ptr create_output(const imgf *in, const run_state &) const override {
        return in != nullptr ? clone_imgf(*in) : nullptr;
    }
    int32_t run(const imgf *, imgf *, run_state &) override { return 0; }
};

// Planar Y, Cb, Cr in, interleaved RGB out. Pixel i's values land at 3i, 3i+1 and 3i+2 of the
// single buffer that plane(0) points to.
class y2r_node final : public isp_node {
public:
    explicit y2r_node(bool enabled) : isp_node("y2r", node_y2r, enabled, format_rgb) {}
    image_ptr create_output(const imgf *in, const run_state &) const override {
        return in != nullptr ? create_rgbf(in->width, in->height) : nullptr;
    }
    int32_t run(const imgf *in, imgf *out, run_state &) override {
        // The format is checked rather than the channel count, because the RGB image also has
        // three channels.
        if (in == nullptr || in->format != format_ycc) return wrong_input(name());
        const double *y = in->plane(0), *cb = in->plane(1), *cr = in->plane(2);
        double *dst = out->plane(0);
        for (size_t i = 0; i < in->pixels(); ++i) {
            const rgbf c = ycbcr_to_rgb(y[i], cb[i], cr[i]);
            dst[3 * i] = c.r;
            dst[3 * i + 1] = c.g;
            dst[3 * i + 2] = c.b;
        }
        return 0;
    }
};

// Writes the caller's buffer: floored bytes for RGB, floats for the stretch.
class camera_node final : public isp_node {
public:
    explicit camera_node(bool enabled) : isp_node("camera", node_camera, enabled, format_gray) {}
    // False makes ir_isp_run neither create nor clone an image for this node, so current stays the
    // last image built.
    bool creates_image() const override { return false; }
    image_ptr create_output(const imgf *, const run_state &) const override { return nullptr; }
    int32_t run(const imgf *in, imgf *, run_state &s) override {
        if (in == nullptr) return wrong_input(name());
        const size_t n = in->pixels();
        // Output 3 is three bytes a pixel, each value clamped and then floored: 255.9 gives 255,
        // and -4 gives 0.
        if (s.setting.format_output == 3) {
            // Only the normal pipe's y2r output is RGB; process_with refuses output 3 with any
            // other pipe before a run starts.
            if (in->format != format_rgb) return wrong_input(name());
            uint8_t *dst = static_cast<uint8_t *>(s.out);
            const double *src = in->plane(0);
            for (size_t i = 0; i < 3 * n; ++i) dst[i] = floor_byte(src[i]);
            return 0;
        }
        // Every other output format takes the float path, which needs the one-plane stretched
        // image of the stretch pipe.
        if (!is_gray(in)) return wrong_input(name());
        const double *src = in->plane(0);
        uint8_t *dst = static_cast<uint8_t *>(s.out);   // the caller's floats may be unaligned
        // Four bytes a pixel in the native float layout, written through memcpy so that no aligned
        // float store is made.
        for (size_t i = 0; i < n; ++i) {
            const float f = static_cast<float>(src[i]);
            std::memcpy(dst + 4 * i, &f, sizeof f);
        }
        return 0;
    }
};

}  // namespace

// build_chain calls this for each plan entry, and a null return fails the whole chain.
std::unique_ptr<isp_node> make_node(uint8_t type, bool enabled) {
    switch (type) {
        case node_sen: return std::make_unique<sen_node>(enabled);
        case node_isotherm: return std::make_unique<isotherm_node>(enabled);
        case node_str_pc: return std::make_unique<str_pc_node>(enabled);
        case node_cm_yuv: return std::make_unique<cm_yuv_node>(enabled);
        case node_cfc: return std::make_unique<cfc_node>(enabled);
        case node_y2r: return std::make_unique<y2r_node>(enabled);
        case node_camera: return std::make_unique<camera_node>(enabled);
        default:
            ISP_LOG(log::E, "make_node", "should never reach!");
            return nullptr;
    }
}

}  // namespace radx::isp
