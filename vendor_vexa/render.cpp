// Rendering: the noise-reduced 14-bit frame is stretched (automatically or
// over the fixed color-bar range), mapped through the palette, marked with
// the isotherm band and brightened, then turned into RGB.
#include <algorithm>
#include <functional>
#include <vector>

#include "adapter_log.h"
#include "adapter_math.h"
#include "duzevivize.h"
#include "fast_stages.h"
#include "slots.h"
#include "status_tables.h"
#include "zevaroravira.h"

namespace vexa {

namespace {

// The enhancement record the plug-in always renders with.
enhance_param default_enhance_param() {
    enhance_param p{};
    p.agc_param.upper_discard_ratio = 0.002f;
    p.agc_param.lower_discard_ratio = 0.002f;
    p.agc_param.bin_limit_ratio = 0.008f;
    p.agc_param.bin_floor_ratio = 0.001f;
    p.agc_param.max_gain = 1000;
    p.agc_param.output_range_ratio = 1.0f;
    p.agc_param.output_offset_ratio = 0.3f;
    p.agc_param.stretch_param = {0, 0, 0};
    p.dde_param.detail_gain[0] = 0.0f;
    p.dde_param.detail_gain[1] = 250.0f;
    p.dde_param.detail_gain[2] = 80.0f;
    p.dde_param.detail_threshold[0] = 0;
    p.dde_param.detail_threshold[1] = 5;
    p.dde_param.detail_threshold[2] = 40;
    p.dde_param.detail_threshold[3] = 80;
    return p;
}

// A fixed color-bar range, in counts. Limits past 16383 (about 750 degC)
// would index the enhancement's 16384-entry map out of bounds.
stretch_param color_bar_stretch(const RADX_COLOR_BAR_t &bar) {
    float high, low;
    // read_pair gives the bar's high limit first, then its low limit. The stretch record takes
    // them the other way round: 1, then low counts, then high counts.
    read_pair(&bar, &high, &low);
    return stretch_param{1, celsius_to_counts(low, y14_max), celsius_to_counts(high, y14_max)};
}

// The library's stages, row-wise or per pixel (the reference the row-wise
// ones are checked against): the same bytes, statuses and lines.
struct stages {
    // Each stage returns 0 on success. Any other value is a library code that the callers log and
    // pass through irproc_error_code_convert.
    int32_t (*denoise)(const uint16_t *, image_res, uint16_t *);
    int32_t (*enhance)(const uint16_t *, image_res, const enhance_param *, uint16_t *);
};
// Used by process and process_strech.
constexpr stages row_stages{zevaroravira::y14_image_spatial_noise_reduction_rows,
                            zevaroravira::y14_image_enhance_rows};
// Used by process_reference and process_strech_reference, so the two entry points of each pair
// differ only in these pointers.
constexpr stages pixel_stages{y14_image_spatial_noise_reduction, y14_image_enhance};

// Runs the chosen noise reduction over the undenoised work frame into out. Assigning out first
// sizes it to the work frame and overwrites anything it held. A failing stage is logged under the
// caller's name, and nothing is written to any output.
int32_t denoise(const vexa_context &c, const stages &with, std::vector<uint16_t> &out, const char *caller) {
    out.assign(c.work_frame.size(), 0);
    const int32_t rc = with.denoise(c.work_frame.data(), image_res_of(c), out.data());
    if (rc != 0) {
        log_message("[%s][%d] err:%d\n", caller, __LINE__, rc);
        return irproc_error_code_convert(rc);
    }
    return RADX_SUCCESS;
}

}  // namespace

namespace {

// The per-pixel form: every stage over the whole frame.
int32_t render_rgb(vexa_context *c, uint8_t *rgb, const stages &with, const char *caller) {
    // Every buffer here is sized per pixel. The steps run in this order: denoise, enhance or color
    // bar, isotherm, brightness, RGB. render_rgb_fast copies this order, so any change here must
    // be made there too.
    const auto pixels = static_cast<uint32_t>(pixels_of(*c));
    const uint32_t res = image_res_of(*c);
    const uint32_t color_mode = header_color_mode(*c);
    enhance_param param = default_enhance_param();
    std::vector<uint16_t> denoised;
    if (const int32_t rc = denoise(*c, with, denoised, caller); rc != 0) return rc;

    // index holds one 8-bit value per pixel and yuv three bytes per pixel. The same yuv buffer
    // later holds the RGB result, so the copy to rgb is exactly 3 x pixels bytes.
    std::vector<uint8_t> index(pixels), yuv(size_t{pixels} * 3);
    if (c->color_bar.manual_enable != 0) {
        // With a manual color bar, one colorbar call both stretches over the fixed range and fills
        // index and yuv. Without one, those three steps run separately.
        param.agc_param.stretch_param = color_bar_stretch(c->color_bar);
        const int32_t rc = y14_image_colorbar(denoised.data(), res, &param, color_mode, index.data(), yuv.data());
        if (rc != 0) {
            log_message("[%s][%d] err:%d\n", caller, __LINE__, rc);
            return irproc_error_code_convert(rc);
        }
    } else {
        std::vector<uint16_t> enhanced(pixels);
        int32_t rc = with.enhance(denoised.data(), res, &param, enhanced.data());
        // The palette runs only if the enhancement succeeded, so one check covers both calls.
        if (rc == 0) rc = y14_map_to_yuv_pseudocolor(enhanced.data(), pixels, color_mode, yuv.data());
        if (rc != 0) {
            log_message("[%s][%d] err:%d\n", caller, __LINE__, rc);
            return irproc_error_code_convert(rc);
        }
        rc = y14_to_y8(enhanced.data(), static_cast<int32_t>(pixels), index.data());
        if (rc != 0) {
            log_message("[%s][%d] err:%d\n", caller, __LINE__, rc);
            // The 8-bit conversion's code goes through irparse_error_code_convert rather than the
            // irproc converter used for the other stages.
            return irparse_error_code_convert(rc);
        }
    }

    // The band test reads work_frame, the values before noise reduction, not the denoised or
    // enhanced ones. The high limit goes in the record's second field and the low limit in its
    // third.
    if (c->isotherm.enable != 0) {
        float high, low;
        read_pair(&c->isotherm, &high, &low);
        // A band drawn in gray on a gray picture would not show.
        const int32_t band_mode = (color_mode == 1 || color_mode == 11) ? 3 : static_cast<int32_t>(color_mode);
        const isotherm_param iso{band_mode, celsius_to_bound(high), celsius_to_bound(low)};
        const int32_t rc = image_isotherm(c->work_frame.data(), index.data(), res, &iso, yuv.data());
        if (rc != 0) {
            log_message("[%s][%d] err:%d\n", caller, __LINE__, rc);
            return irproc_error_code_convert(rc);
        }
    }

    // Brightness is applied in place. The setter keeps c->brightness within 0..100 before it
    // reaches brightness_factor.
    int32_t rc = yuv_brightness_adjust(yuv.data(), pixels, brightness_factor(c->brightness), yuv.data());
    if (rc != 0) {
        log_message("[%s][%d] err:%d\n", caller, __LINE__, rc);
        return irproc_error_code_convert(rc);
    }
    // Converts in place: YUV 4:4:4 in, RGB out, three bytes per pixel either way.
    rc = yuv444_to_rgb(yuv.data(), static_cast<int32_t>(pixels), yuv.data());
    if (rc != 0) {
        log_message("[%s][%d] err:%d\n", caller, __LINE__, rc);
        return irparse_error_code_convert(rc);
    }
    std::memcpy(rgb, yuv.data(), yuv.size());
    return RADX_SUCCESS;
}


// After the enhancement a pixel's color depends only on its enhanced value
// (0..16383) and, with an isotherm, on whether its work-frame value lies in
// the band. So the palette, isotherm, brightness and RGB stages run once
// over every value, as a 16384-pixel image, in the per-pixel form's order
// (their failures depend on the settings alone and come out the same), and
// the frame is one lookup per pixel.
int32_t render_rgb_fast(vexa_context *c, uint8_t *rgb, const char *caller) {
    const auto pixels = static_cast<size_t>(pixels_of(*c));
    const uint32_t res = image_res_of(*c);
    const uint32_t color_mode = header_color_mode(*c);
    // One entry for every 14-bit enhanced value.
    constexpr uint32_t levels = 16384;
    // Describes the 16384-value ramp to image_isotherm as a 16384-pixel image: 1 in the upper 16
    // bits, 16384 in the lower.
    constexpr uint32_t ramp_res = (1u << 16) | levels;
    enhance_param param = default_enhance_param();
    std::vector<uint16_t> denoised;
    // The fast form always uses the row-wise stages.
    if (const int32_t rc = denoise(*c, row_stages, denoised, caller); rc != 0) return rc;

    std::vector<uint16_t> enhanced(pixels), ramp(levels);
    // Because ramp[v] == v, any stage run over the ramp leaves at entry v the result that a pixel
    // with enhanced value v would get.
    for (uint32_t v = 0; v < levels; ++v) ramp[v] = static_cast<uint16_t>(v);
    std::vector<uint8_t> index(levels), yuv(size_t{levels} * 3);
    if (c->color_bar.manual_enable != 0) {
        param.agc_param.stretch_param = color_bar_stretch(c->color_bar);
        // The row-wise colorbar call writes the frame's enhanced values per pixel. index and yuv
        // are 16384-entry tables here, not per-pixel buffers.
        const int32_t rc = zevaroravira::y14_image_colorbar_rows(denoised.data(), res, &param, color_mode,
                                                                 enhanced.data(), index.data(), yuv.data());
        if (rc != 0) {
            log_message("[%s][%d] err:%d\n", caller, __LINE__, rc);
            return irproc_error_code_convert(rc);
        }
    } else {
        // The enhancement runs over the frame, but the palette runs over the ramp. yuv thus
        // becomes a 16384-entry color table.
        int32_t rc = zevaroravira::y14_image_enhance_rows(denoised.data(), res, &param, enhanced.data());
        if (rc == 0) rc = y14_map_to_yuv_pseudocolor(ramp.data(), levels, color_mode, yuv.data());
        if (rc != 0) {
            log_message("[%s][%d] err:%d\n", caller, __LINE__, rc);
            return irproc_error_code_convert(rc);
        }
        rc = y14_to_y8(ramp.data(), static_cast<int32_t>(levels), index.data());
        if (rc != 0) {
            log_message("[%s][%d] err:%d\n", caller, __LINE__, rc);
            return irparse_error_code_convert(rc);
        }
    }

    // Colors of pixels inside the band (used only with an isotherm) and
    // outside it (or of every pixel without one).
    std::vector<uint8_t> inside = yuv, outside = yuv;
    const bool isotherm = c->isotherm.enable != 0;
    int32_t lower = 0, upper = 0;
    // any_outside starts true, so without an isotherm the outside table is the one every pixel
    // reads.
    bool any_inside = false, any_outside = true;
    if (isotherm) {
        float high, low;
        read_pair(&c->isotherm, &high, &low);
        // A band drawn in gray on a gray picture would not show.
        const int32_t band_mode = (color_mode == 1 || color_mode == 11) ? 3 : static_cast<int32_t>(color_mode);
        const isotherm_param iso{band_mode, celsius_to_bound(high), celsius_to_bound(low)};
        lower = iso.lower_bound;
        upper = iso.upper_bound;
        // A 16-bit value inside the band and one outside it, where they exist.
        const int32_t in_value = lower < 0 ? 0 : lower;
        any_inside = in_value <= upper && in_value <= 65535;
        int32_t out_value = 0;
        // 0 is outside unless the band covers it; then upper + 1 is the first value past the band.
        // With lower -5 and upper 100 that is 101. If upper is 65535 or more, the result exceeds
        // 65535 and every 16-bit value is inside.
        if (lower <= 0 && 0 <= upper) out_value = upper + 1;
        any_outside = out_value <= 65535;
        // Each pass runs image_isotherm over a constant 16384-pixel frame holding the in-band or
        // out-of-band value, giving every table entry that case's color. When a case has no value,
        // 0 is used instead. No pixel can then read that table, but the call still runs, so its
        // failures match the per-pixel form.
        for (const bool in_band : {true, false}) {
            const std::vector<uint16_t> raw(levels, static_cast<uint16_t>(in_band ? (any_inside ? in_value : 0)
                                                                                  : (any_outside ? out_value : 0)));
            const int32_t rc =
                image_isotherm(raw.data(), index.data(), ramp_res, &iso, (in_band ? inside : outside).data());
            if (rc != 0) {
                log_message("[%s][%d] err:%d\n", caller, __LINE__, rc);
                return irproc_error_code_convert(rc);
            }
        }
    }
    // Outside first, then inside only with an isotherm. Each table gets brightness and then RGB,
    // with the same converters as the per-pixel form.
    for (std::vector<uint8_t> *table : {&outside, &inside}) {
        if (table == &inside && !isotherm) break;
        int32_t rc = yuv_brightness_adjust(table->data(), levels, brightness_factor(c->brightness), table->data());
        if (rc != 0) {
            log_message("[%s][%d] err:%d\n", caller, __LINE__, rc);
            return irproc_error_code_convert(rc);
        }
        rc = yuv444_to_rgb(table->data(), static_cast<int32_t>(levels), table->data());
        if (rc != 0) {
            log_message("[%s][%d] err:%d\n", caller, __LINE__, rc);
            return irparse_error_code_convert(rc);
        }
    }

    // Enhanced values never pass 16383; the bound only keeps a lookup safe.
    const uint16_t *work = c->work_frame.data();
    const uint8_t *in_rgb = inside.data(), *out_rgb = outside.data();
    for (size_t i = 0; i < pixels; ++i) {
        // Clamps a stray value to the last entry, e.g. 16500 becomes 16383.
        const size_t e = enhanced[i] < levels ? enhanced[i] : levels - 1;
        const int32_t v = work[i];
        // The same inclusive test as in render_rgb, on the same undenoised work-frame value.
        const uint8_t *from = (isotherm && lower <= v && v <= upper) ? in_rgb : out_rgb;
        rgb[3 * i] = from[3 * e];
        rgb[3 * i + 1] = from[3 * e + 1];
        rgb[3 * i + 2] = from[3 * e + 2];
    }
    return RADX_SUCCESS;
}

}  // namespace

RADX_STATUS_t process(void *ctx, uint8_t *rgb, int32_t size) {
    VEXA_TRACE("[%s][%d] start\n");
    int32_t status = RADX_SUCCESS;
    // 3 is the bytes per output pixel. On a null return, status holds the error to give back.
    vexa_context *c = checked_output(ctx, rgb, size, 3, &status, __func__);
    if (c == nullptr) return status;
    if (const int32_t rc = render_rgb_fast(c, rgb, __func__); rc != 0) return rc;
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

// Same checks and output as process, but through render_rgb and the per-pixel stages.
RADX_STATUS_t process_reference(void *ctx, uint8_t *rgb, int32_t size) {
    VEXA_TRACE("[%s][%d] start\n");
    int32_t status = RADX_SUCCESS;
    vexa_context *c = checked_output(ctx, rgb, size, 3, &status, __func__);
    if (c == nullptr) return status;
    if (const int32_t rc = render_rgb(c, rgb, pixel_stages, __func__); rc != 0) return rc;
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

namespace {

// Every u16 converts to float exactly.
int32_t uint16tofloat(const uint16_t *src, size_t count, float *dst) {
    if (src == nullptr || dst == nullptr) return RADX_ERROR_NULL_POINTER;
    for (size_t i = 0; i < count; ++i) dst[i] = static_cast<float>(src[i]);
    return RADX_SUCCESS;
}

}  // namespace

namespace {

// Gives the enhanced 14-bit values as floats, one per pixel (4 bytes each), with no palette,
// isotherm or brightness. A manual color bar still fixes the stretch range, as in rendering.
RADX_STATUS_t stretch_float(void *ctx, float *image, int32_t size, const stages &with, const char *caller) {
    log_trace("[%s][%d] start\n", caller, __LINE__);
    int32_t status = RADX_SUCCESS;
    vexa_context *c = checked_output(ctx, image, size, 4, &status, caller);
    if (c == nullptr) return status;
    enhance_param param = default_enhance_param();
    std::vector<uint16_t> denoised;
    if (const int32_t rc = denoise(*c, with, denoised, caller); rc != 0) return rc;
    if (c->color_bar.manual_enable != 0) param.agc_param.stretch_param = color_bar_stretch(c->color_bar);
    std::vector<uint16_t> enhanced(denoised.size());
    const int32_t rc = with.enhance(denoised.data(), image_res_of(*c), &param, enhanced.data());
    if (rc != 0) {
        log_message("[%s][%d] err:%d\n", caller, __LINE__, rc);
        return irproc_error_code_convert(rc);
    }
    status = uint16tofloat(enhanced.data(), enhanced.size(), image);
    // The end trace is written only on success.
    if (status == RADX_SUCCESS) log_trace("[%s][%d] end\n", caller, __LINE__);
    return status;
}

}  // namespace

RADX_STATUS_t process_strech(void *ctx, float *image, int32_t size) {
    return stretch_float(ctx, image, size, row_stages, __func__);
}

RADX_STATUS_t process_strech_reference(void *ctx, float *image, int32_t size) {
    return stretch_float(ctx, image, size, pixel_stages, __func__);
}

RADX_STATUS_t get_color_bar_adaptive_params(void *ctx, RADX_COLOR_BAR_t *color_bar) {
    VEXA_TRACE("[%s][%d] start\n");
    vexa_context *c = as_context(ctx);
    if (c == nullptr || color_bar == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    // n is the count from adaptive_count, kept no larger than the frame. The two logged rates
    // equal the enhancement's upper and lower discard ratios.
    const int64_t n = std::min<int64_t>(adaptive_count(width_of(*c), height_of(*c)),
                                        static_cast<int64_t>(c->work_frame.size()));
    VEXA_MSG("[%s][%d] COLORBAR_ADAPTIVE_PARAM_HIGH_RATE:%f\n", 0.002);
    VEXA_MSG("[%s][%d] COLORBAR_ADAPTIVE_PARAM_LOW_RATE:%f\n", 0.002);
    // The n-th largest and n-th smallest value, duplicates counted: what
    // a heap of the n extreme values holds at its top after one pass.
    std::vector<uint16_t> v(c->work_frame.begin(), c->work_frame.end());
    // With greater<>, the element at n-1 becomes the n-th largest. The second call reorders the
    // same copy ascending, giving the n-th smallest. For frame {5,9,9,2} and n 2: high 9, low 5.
    std::nth_element(v.begin(), v.begin() + (n - 1), v.end(), std::greater<uint16_t>());
    const uint16_t high_count = v[static_cast<size_t>(n - 1)];
    std::nth_element(v.begin(), v.begin() + (n - 1), v.end());
    const uint16_t low_count = v[static_cast<size_t>(n - 1)];
    const float high = counts_to_celsius(high_count);
    const float low = counts_to_celsius(low_count);
    // High is written at byte 1 and low at byte 5 of the record. Byte 0 keeps whatever the caller
    // had there.
    auto *b = reinterpret_cast<uint8_t *>(color_bar);
    std::memcpy(b + 1, &high, sizeof high);
    std::memcpy(b + 5, &low, sizeof low);
    VEXA_MSG("[%s][%d] adaptive_params:[%f,%f](%d,%d)\n", double{low}, double{high}, int{low_count},
             int{high_count});
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

// Turns 256 interleaved RGB triples into palette p's row of the planar red, green and blue arrays.
// The map must be exactly 768 bytes, and p must be in 0..RADX_PSEUDO_COLOR_NUM-1.
int32_t rearrange_pseudo_color_lut(const uint8_t *map, int32_t map_size, RADX_PSEUDO_COLOR_t pseudo_color,
                                   RADX_PSEUDO_COLOR_LUT_t *lut) {
    if (map == nullptr || lut == nullptr) return RADX_ERROR_NULL_POINTER;
    if (map_size != 768) {
        VEXA_MSG("[%s][%d] error size\n");
        return RADX_ERROR_SIZE;
    }
    if (pseudo_color < 0 || pseudo_color >= RADX_PSEUDO_COLOR_NUM) return RADX_ERROR_INVALID_PARAM;
    const auto p = static_cast<size_t>(pseudo_color);
    for (size_t j = 0; j < 256; ++j) {
        lut->red[p][j] = map[3 * j];
        lut->green[p][j] = map[3 * j + 1];
        lut->blue[p][j] = map[3 * j + 2];
    }
    return RADX_SUCCESS;
}

RADX_STATUS_t get_pseudo_color_lut(RADX_PSEUDO_COLOR_LUT_t *lut) {
    VEXA_TRACE("[%s][%d] start\n");
    if (lut == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    // All palettes are built into a local record and copied out only after every one succeeds, so
    // any failure leaves *lut unchanged.
    RADX_PSEUDO_COLOR_LUT_t out{};
    std::vector<uint8_t> map(768);
    for (RADX_PSEUDO_COLOR_t p = 0; p < RADX_PSEUDO_COLOR_NUM; ++p) {
        uint32_t mode = 0;
        int32_t rc = color_convert_radx2irproc(p, &mode);
        if (rc == 0) {
            rc = get_rgb_pseudocolor_maptable(mode, 768, map.data());
            if (rc != 0) {
                VEXA_MSG("[%s][%d] err:%d\n", rc);
                return irproc_error_code_convert(rc);
            }
            rc = rearrange_pseudo_color_lut(map.data(), 768, p, &out);
        }
        // A code from color_convert_radx2irproc or from the rearrangement is returned as it is.
        // Only the map-table lookup's code is converted.
        if (rc != 0) {
            VEXA_MSG("[%s][%d] err:%d\n", rc);
            return rc;
        }
    }
    *lut = out;
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

}  // namespace vexa
