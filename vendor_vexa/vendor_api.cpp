// The second-family plug-in: the 23 operations of the vendor table over a
// vexa_context. They check pointers and sizes, convert between the public
// records (degrees Celsius, percent) and the plug-in's forms (1/16 K counts,
// fractions, the image library's palette numbers), and call the three inner
// libraries. Every result is built in scratch memory and copied to the
// caller only once the whole call has succeeded, so a failure leaves the
// caller's buffers as they were. No exception leaves this file.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "adapter_log.h"
#include "adapter_math.h"
#include "duzevivize.h"
#include <radx/radx.h>
#include "razuduzar.h"
#include "status_tables.h"
#include "vexa_context.h"
#include "zevaroravira.h"

namespace vexa {

namespace {

vexa_context *as_context(void *ctx) { return static_cast<vexa_context *>(ctx); }

uint32_t width_of(const vexa_context &c) { return header_width(c); }
uint32_t height_of(const vexa_context &c) { return header_height(c); }
int64_t pixels_of(const vexa_context &c) { return int64_t{width_of(c)} * height_of(c); }
uint32_t image_res_of(const vexa_context &c) { return height_of(c) * 65536u + width_of(c); }

float header_f32(const vexa_context &c, size_t offset) { return le_f32(c.rjpeg_header + offset); }
void set_header_f32(vexa_context &c, size_t offset, float v) { put_le_f32(c.rjpeg_header + offset, v); }

bool finite(float v) { return std::isfinite(v); }

// The packed records are read field by field: `high` sits at byte 1.
void read_pair(const void *record, float *high, float *low) {
    const auto *b = static_cast<const uint8_t *>(record);
    std::memcpy(high, b + 1, sizeof *high);
    std::memcpy(low, b + 5, sizeof *low);
}

// The slot the table holds for an operation: no exception leaves it; an
// allocation failure anywhere inside becomes RADX_ERROR_ALLOC.
template <auto Operation>
struct at_edge;

template <typename... Args, RADX_STATUS_t (*Operation)(Args...)>
struct at_edge<Operation> {
    static RADX_STATUS_t slot(Args... args) noexcept {
        try {
            return Operation(args...);
        } catch (const std::bad_alloc &) {
            log_message("[%s][%d] out of memory\n", "slot", __LINE__);
            return RADX_ERROR_ALLOC;
        } catch (...) {
            log_message("[%s][%d] unexpected failure\n", "slot", __LINE__);
            return RADX_ERROR_INNER;
        }
    }
};

bool size_matches(const vexa_context &c, int32_t size, int64_t bytes_per_pixel) {
    return int64_t{size} == pixels_of(c) * bytes_per_pixel;
}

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
    read_pair(&bar, &high, &low);
    return stretch_param{1, celsius_to_counts(low, y14_max), celsius_to_counts(high, y14_max)};
}

int32_t denoise(const vexa_context &c, std::vector<uint16_t> &out, const char *caller) {
    out.assign(c.work_frame.size(), 0);
    const int32_t rc = y14_image_spatial_noise_reduction(c.work_frame.data(), image_res_of(c), out.data());
    if (rc != 0) {
        log_message("[%s][%d] err:%d\n", caller, __LINE__, rc);
        return irproc_error_code_convert(rc);
    }
    return RADX_SUCCESS;
}

}  // namespace

// ---- slots ----------------------------------------------------------------------

RADX_STATUS_t destroy(void *ctx);

RADX_STATUS_t create_from_rjpeg(const uint8_t *data, int32_t size, void **out) {
    VEXA_TRACE("[%s][%d] start\n");
    if (data == nullptr || out == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    // Owned here until it is handed out; every failure path, an
    // exception included, frees it as destroy does.
    struct destroyer {
        void operator()(vexa_context *p) const { destroy(p); }
    };
    std::unique_ptr<vexa_context, destroyer> owner(new (std::nothrow) vexa_context{});
    vexa_context *c = owner.get();
    if (c == nullptr) {
        VEXA_MSG("[%s][%d] malloc context failed\n");
        return RADX_ERROR_NULL_POINTER;
    }
    VEXA_MSG("[%s][%d] create handle:%p\n", static_cast<void *>(c));
    VEXA_MSG("[%s][%d] irtemp_version:%s\n", irtemp_version());
    VEXA_MSG("[%s][%d] irproc_version:%s\n", irproc_version());
    VEXA_MSG("[%s][%d] irparse_version:%s\n", irparse_version());
    const size_t file_size = size > 0 ? static_cast<size_t>(size) : 0;
    uint32_t at = 0, used = 0;
    int32_t rc = skip_unrelate_section(data, size, c, 0xE4, &at);
    if (rc != 0) return rc;
    if ((rc = app4_data_extract(data + at, file_size - at, c, &used)) != 0) return rc;

    // The frame must lie inside the file; refusing a larger one here
    // also keeps a forged header from asking for gigabytes.
    const int64_t pixels = pixels_of(*c);
    if (pixels * 2 > int64_t{size}) {
        VEXA_MSG("[%s][%d] frame of %ux%u cannot fit in a file of %d bytes\n", width_of(*c), height_of(*c),
                 size);
        return RADX_ERROR_SOURCE_IMAGE;
    }
    try {
        c->raw_frame.assign(static_cast<size_t>(pixels), 0);
        c->work_frame.assign(static_cast<size_t>(pixels), 0);
    } catch (const std::bad_alloc &) {
        VEXA_MSG("[%s][%d] malloc frame failed\n");
        return RADX_ERROR_NULL_POINTER;
    }
    VEXA_MSG("[%s][%d] malloc addr:%p\n", static_cast<void *>(c->raw_frame.data()));
    VEXA_MSG("[%s][%d] malloc addr:%p\n", static_cast<void *>(c->work_frame.data()));

    if ((rc = skip_unrelate_section(data, size, c, 0xE3, &at)) != 0) return rc;
    if ((rc = app3_data_extract(data + at, file_size - at, c->raw_frame.data(),
                                c->raw_frame.size() * 2, &used)) != 0)
        return rc;
    rc = y16_to_y14(c->raw_frame.data(), static_cast<int32_t>(pixels), c->raw_frame.data());
    if (rc != 0) {
        VEXA_MSG("[%s][%d] err:%d\n", rc);
        return RADX_ERROR_INVALID_PARAM;
    }
    c->work_frame = c->raw_frame;

    if ((rc = skip_unrelate_section(data, size, c, 0xE5, &at)) != 0) return rc;
    if ((rc = app5_data_extract(data + at, file_size - at, c, &used)) != 0) return rc;

    c->isotherm = {0, 30.0f, 25.0f};
    c->color_bar = {0, 30.0f, 25.0f};
    c->brightness = 50;
    c->range.humidity = {20.0f, 100.0f};
    c->range.emissivity = {0.1f, 1.0f};
    c->range.reflection = {-40.0f, 500.0f};
    *out = owner.release();
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

RADX_STATUS_t destroy(void *ctx) {
    VEXA_TRACE("[%s][%d] start\n");
    vexa_context *c = as_context(ctx);
    if (c == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    VEXA_MSG("[%s][%d] delete addr:%p\n", static_cast<void *>(c->raw_frame.data()));
    VEXA_MSG("[%s][%d] delete addr:%p\n", static_cast<void *>(c->work_frame.data()));
    VEXA_MSG("[%s][%d] delete handle:%p\n", static_cast<void *>(c));
    delete c;
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

RADX_STATUS_t get_rjpeg_version(void *ctx, RADX_RJPEG_VERSION_t *version) {
    VEXA_TRACE("[%s][%d] start\n");
    vexa_context *c = as_context(ctx);
    if (c == nullptr || version == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    *version = {header_version(*c), 1, 1};
    VEXA_MSG("[%s][%d] rjpeg:0x%x,header:0x%x,curve:0x%x\n", version->rjpeg, version->header, version->curve);
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

RADX_STATUS_t get_rjpeg_resolution(void *ctx, RADX_RESOLUTION_t *resolution) {
    VEXA_TRACE("[%s][%d] start\n");
    vexa_context *c = as_context(ctx);
    if (c == nullptr || resolution == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    *resolution = {width_of(*c), height_of(*c)};
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

RADX_STATUS_t get_original_raw(void *ctx, uint16_t *raw, int32_t size) {
    VEXA_TRACE("[%s][%d] start\n");
    vexa_context *c = as_context(ctx);
    if (c == nullptr || raw == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    // Exactly the frame, like every other buffer of this plug-in.
    if (!size_matches(*c, size, 2)) {
        VEXA_MSG("[%s][%d] error size\n");
        return RADX_ERROR_SIZE;
    }
    std::memcpy(raw, c->raw_frame.data(), c->raw_frame.size() * 2);
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

RADX_STATUS_t process(void *ctx, uint8_t *rgb, int32_t size) {
    VEXA_TRACE("[%s][%d] start\n");
    vexa_context *c = as_context(ctx);
    if (c == nullptr || rgb == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    if (!size_matches(*c, size, 3)) {
        VEXA_MSG("[%s][%d] error size\n");
        return RADX_ERROR_SIZE;
    }
    const auto pixels = static_cast<uint32_t>(pixels_of(*c));
    const uint32_t res = image_res_of(*c);
    const uint32_t color_mode = header_color_mode(*c);
    enhance_param param = default_enhance_param();
    std::vector<uint16_t> denoised;
    if (const int32_t rc = denoise(*c, denoised, __func__); rc != 0) return rc;

    std::vector<uint8_t> index(pixels), yuv(size_t{pixels} * 3);
    if (c->color_bar.manual_enable != 0) {
        param.agc_param.stretch_param = color_bar_stretch(c->color_bar);
        const int32_t rc = y14_image_colorbar(denoised.data(), res, &param, color_mode, index.data(), yuv.data());
        if (rc != 0) {
            VEXA_MSG("[%s][%d] err:%d\n", rc);
            return irproc_error_code_convert(rc);
        }
    } else {
        std::vector<uint16_t> enhanced(pixels);
        int32_t rc = y14_image_enhance(denoised.data(), res, &param, enhanced.data());
        if (rc == 0) rc = y14_map_to_yuv_pseudocolor(enhanced.data(), pixels, color_mode, yuv.data());
        if (rc != 0) {
            VEXA_MSG("[%s][%d] err:%d\n", rc);
            return irproc_error_code_convert(rc);
        }
        rc = y14_to_y8(enhanced.data(), static_cast<int32_t>(pixels), index.data());
        if (rc != 0) {
            VEXA_MSG("[%s][%d] err:%d\n", rc);
            return irparse_error_code_convert(rc);
        }
    }

    if (c->isotherm.enable != 0) {
        float high, low;
        read_pair(&c->isotherm, &high, &low);
        // A band drawn in gray on a gray picture would not show.
        const int32_t band_mode = (color_mode == 1 || color_mode == 11) ? 3 : static_cast<int32_t>(color_mode);
        const isotherm_param iso{band_mode, celsius_to_bound(high), celsius_to_bound(low)};
        const int32_t rc = image_isotherm(c->work_frame.data(), index.data(), res, &iso, yuv.data());
        if (rc != 0) {
            VEXA_MSG("[%s][%d] err:%d\n", rc);
            return irproc_error_code_convert(rc);
        }
    }

    int32_t rc = yuv_brightness_adjust(yuv.data(), pixels, brightness_factor(c->brightness), yuv.data());
    if (rc != 0) {
        VEXA_MSG("[%s][%d] err:%d\n", rc);
        return irproc_error_code_convert(rc);
    }
    rc = yuv444_to_rgb(yuv.data(), static_cast<int32_t>(pixels), yuv.data());
    if (rc != 0) {
        VEXA_MSG("[%s][%d] err:%d\n", rc);
        return irparse_error_code_convert(rc);
    }
    std::memcpy(rgb, yuv.data(), yuv.size());
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

namespace {

int32_t uint16tofloat(const uint16_t *src, size_t count, float *dst) {
    if (src == nullptr || dst == nullptr) return RADX_ERROR_NULL_POINTER;
    for (size_t i = 0; i < count; ++i) dst[i] = static_cast<float>(src[i]);
    return RADX_SUCCESS;
}

}  // namespace

RADX_STATUS_t process_strech(void *ctx, float *image, int32_t size) {
    VEXA_TRACE("[%s][%d] start\n");
    vexa_context *c = as_context(ctx);
    if (c == nullptr || image == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    if (!size_matches(*c, size, 4)) {
        VEXA_MSG("[%s][%d] error size\n");
        return RADX_ERROR_SIZE;
    }
    enhance_param param = default_enhance_param();
    std::vector<uint16_t> denoised;
    if (const int32_t rc = denoise(*c, denoised, __func__); rc != 0) return rc;
    if (c->color_bar.manual_enable != 0) param.agc_param.stretch_param = color_bar_stretch(c->color_bar);
    std::vector<uint16_t> enhanced(denoised.size());
    const int32_t rc = y14_image_enhance(denoised.data(), image_res_of(*c), &param, enhanced.data());
    if (rc != 0) {
        VEXA_MSG("[%s][%d] err:%d\n", rc);
        return irproc_error_code_convert(rc);
    }
    const int32_t status = uint16tofloat(enhanced.data(), enhanced.size(), image);
    if (status == RADX_SUCCESS) VEXA_TRACE("[%s][%d] end\n");
    return status;
}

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

RADX_STATUS_t set_isotherm(void *ctx, const RADX_ISOTHERM_t *isotherm) {
    VEXA_TRACE("[%s][%d] start\n");
    vexa_context *c = as_context(ctx);
    if (c == nullptr || isotherm == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    float high, low;
    read_pair(isotherm, &high, &low);
    if (!finite(high) || !finite(low)) {
        VEXA_MSG("[%s][%d] isotherm threshold is not a finite number\n");
        return RADX_ERROR_INVALID_PARAM;
    }
    std::memcpy(&c->isotherm, isotherm, sizeof c->isotherm);
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

RADX_STATUS_t get_isotherm(void *ctx, RADX_ISOTHERM_t *isotherm) {
    VEXA_TRACE("[%s][%d] start\n");
    vexa_context *c = as_context(ctx);
    if (c == nullptr || isotherm == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    std::memcpy(isotherm, &c->isotherm, sizeof c->isotherm);
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

RADX_STATUS_t set_color_bar(void *ctx, const RADX_COLOR_BAR_t *color_bar) {
    VEXA_TRACE("[%s][%d] start\n");
    vexa_context *c = as_context(ctx);
    if (c == nullptr || color_bar == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    float high, low;
    read_pair(color_bar, &high, &low);
    if (!finite(high) || !finite(low)) {
        VEXA_MSG("[%s][%d] color bar limit is not a finite number\n");
        return RADX_ERROR_INVALID_PARAM;
    }
    std::memcpy(&c->color_bar, color_bar, sizeof c->color_bar);
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

RADX_STATUS_t get_color_bar(void *ctx, RADX_COLOR_BAR_t *color_bar) {
    VEXA_TRACE("[%s][%d] start\n");
    vexa_context *c = as_context(ctx);
    if (c == nullptr || color_bar == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    std::memcpy(color_bar, &c->color_bar, sizeof c->color_bar);
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

RADX_STATUS_t get_color_bar_adaptive_params(void *ctx, RADX_COLOR_BAR_t *color_bar) {
    VEXA_TRACE("[%s][%d] start\n");
    vexa_context *c = as_context(ctx);
    if (c == nullptr || color_bar == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    const int64_t n = std::min<int64_t>(adaptive_count(width_of(*c), height_of(*c)),
                                        static_cast<int64_t>(c->work_frame.size()));
    VEXA_MSG("[%s][%d] COLORBAR_ADAPTIVE_PARAM_HIGH_RATE:%f\n", 0.002);
    VEXA_MSG("[%s][%d] COLORBAR_ADAPTIVE_PARAM_LOW_RATE:%f\n", 0.002);
    // The n-th largest and n-th smallest value, duplicates counted: what
    // a heap of the n extreme values holds at its top after one pass.
    std::vector<uint16_t> v = c->work_frame;
    std::nth_element(v.begin(), v.begin() + (n - 1), v.end(), std::greater<uint16_t>());
    const uint16_t high_count = v[static_cast<size_t>(n - 1)];
    std::nth_element(v.begin(), v.begin() + (n - 1), v.end());
    const uint16_t low_count = v[static_cast<size_t>(n - 1)];
    const float high = counts_to_celsius(high_count);
    const float low = counts_to_celsius(low_count);
    auto *b = reinterpret_cast<uint8_t *>(color_bar);
    std::memcpy(b + 1, &high, sizeof high);
    std::memcpy(b + 5, &low, sizeof low);
    VEXA_MSG("[%s][%d] adaptive_params:[%f,%f](%d,%d)\n", double{low}, double{high}, int{low_count},
             int{high_count});
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

RADX_STATUS_t set_pseudo_color(void *ctx, RADX_PSEUDO_COLOR_t pseudo_color) {
    VEXA_TRACE("[%s][%d] start\n");
    vexa_context *c = as_context(ctx);
    if (c == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    uint32_t mode = 0;
    const int32_t rc = color_convert_radx2irproc(pseudo_color, &mode);
    if (rc != 0) return rc;
    c->rjpeg_header[color_mode_offset] = static_cast<uint8_t>(mode);
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

RADX_STATUS_t get_pseudo_color(void *ctx, RADX_PSEUDO_COLOR_t *pseudo_color) {
    VEXA_TRACE("[%s][%d] start\n");
    vexa_context *c = as_context(ctx);
    if (c == nullptr || pseudo_color == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    const int32_t rc = color_convert_irproc2radx(header_color_mode(*c), pseudo_color);
    if (rc != 0) {
        VEXA_MSG("[%s][%d] err:%d\n", rc);
        return RADX_ERROR_INVALID_PARAM;
    }
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

RADX_STATUS_t set_enhancement_params(void *ctx, const RADX_ENHANCEMENT_PARAMS_t *params) {
    VEXA_TRACE("[%s][%d] start\n");
    vexa_context *c = as_context(ctx);
    if (c == nullptr || params == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    // Refused here rather than by every later rendering.
    if (params->brightness < 0 || params->brightness > 100) {
        VEXA_MSG("[%s][%d] brightness %d out of range\n", params->brightness);
        return RADX_ERROR_INVALID_PARAM;
    }
    c->brightness = params->brightness;
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

RADX_STATUS_t get_enhancement_params(void *ctx, RADX_ENHANCEMENT_PARAMS_t *params) {
    VEXA_TRACE("[%s][%d] start\n");
    vexa_context *c = as_context(ctx);
    if (c == nullptr || params == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    params->brightness = c->brightness;
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

RADX_STATUS_t set_measurement_params(void *ctx, const RADX_MEASUREMENT_PARAMS_t *params) {
    VEXA_TRACE("[%s][%d] start\n");
    vexa_context *c = as_context(ctx);
    if (c == nullptr || params == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    const RADX_MEASUREMENT_PARAMS_t p = *params;
    if (!finite(p.distance) || !finite(p.humidity) || !finite(p.emissivity) || !finite(p.reflection)) {
        VEXA_MSG("[%s][%d] measurement parameter is not a finite number\n");
        return RADX_ERROR_INVALID_PARAM;
    }
    const auto outside = [](float v, const RADX_FLOAT_RANGE_t &r) { return v > r.max || v < r.min; };
    if (outside(p.distance, c->range.distance)) {
        VEXA_MSG("[%s][%d] distance out of range\n");
        return RADX_ERROR_INVALID_PARAM;
    }
    if (outside(p.humidity, c->range.humidity)) {
        VEXA_MSG("[%s][%d] humidity out of range\n");
        return RADX_ERROR_INVALID_PARAM;
    }
    if (outside(p.emissivity, c->range.emissivity)) {
        VEXA_MSG("[%s][%d] emissivity out of range\n");
        return RADX_ERROR_INVALID_PARAM;
    }
    if (outside(p.reflection, c->range.reflection)) {
        VEXA_MSG("[%s][%d] reflection out of range\n");
        return RADX_ERROR_INVALID_PARAM;
    }
    float reflection = p.reflection;
    if (reflection > 60.0f) {
        reflection = 60.0f;
        VEXA_MSG("[%s][%d] reflection set to %d\n", static_cast<int>(reflection));
    } else if (reflection < -20.0f) {
        reflection = -20.0f;
        VEXA_MSG("[%s][%d] reflection set to %d\n", static_cast<int>(reflection));
    }
    set_header_f32(*c, ref_temp_offset, reflection);
    set_header_f32(*c, dist_offset, p.distance);
    set_header_f32(*c, hum_offset, p.humidity / 100.0f);
    set_header_f32(*c, ems_offset, p.emissivity);
    // The camera takes the ambient temperature to be the reflected one.
    set_header_f32(*c, env_temp_offset, reflection);
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

RADX_STATUS_t get_measurement_params(void *ctx, RADX_MEASUREMENT_PARAMS_t *params) {
    VEXA_TRACE("[%s][%d] start\n");
    vexa_context *c = as_context(ctx);
    if (c == nullptr || params == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    params->distance = header_f32(*c, dist_offset);
    params->humidity = header_f32(*c, hum_offset) * 100.0f;
    params->emissivity = header_f32(*c, ems_offset);
    params->reflection = header_f32(*c, ref_temp_offset);
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

RADX_STATUS_t get_measurement_params_range(void *ctx, RADX_MEASUREMENT_PARAMS_RANGE_t *range) {
    VEXA_TRACE("[%s][%d] start\n");
    vexa_context *c = as_context(ctx);
    if (c == nullptr || range == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    *range = c->range;
    VEXA_MSG("[%s][%d] get_measurement_params_range:distance(%f,%f),humidity(%f,%f),emissivity(%f,%f),"
             "reflection(%f,%f)\n",
             double{range->distance.min}, double{range->distance.max}, double{range->humidity.min},
             double{range->humidity.max}, double{range->emissivity.min}, double{range->emissivity.max},
             double{range->reflection.min}, double{range->reflection.max});
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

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
        if (rc != 0) {
            VEXA_MSG("[%s][%d] err:%d\n", rc);
            return rc;
        }
    }
    *lut = out;
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

void set_verbose_level(RADX_VERBOSE_LEVEL_t level) {
    VEXA_TRACE("[%s][%d] start\n");
    apply_verbose_level(level);
    VEXA_TRACE("[%s][%d] end\n");
}

}  // namespace vexa

extern "C" RADX_EXPORT RADX_STATUS_t radx_vendor_get_api(RADX_VENDOR_API_t *api) {
    vexa::log_trace("[%s][%d] start\n", __func__, __LINE__);
    if (api == nullptr) {
        vexa::log_message("[%s][%d] nullptr pointer\n", __func__, __LINE__);
        return RADX_ERROR_NULL_POINTER;
    }
    *api = RADX_VENDOR_API_t{
        /*  0 */ vexa::at_edge<vexa::create_from_rjpeg>::slot,
        /*  1 */ vexa::at_edge<vexa::destroy>::slot,
        /*  2 */ vexa::at_edge<vexa::get_rjpeg_version>::slot,
        /*  3 */ vexa::at_edge<vexa::get_rjpeg_resolution>::slot,
        /*  4 */ vexa::at_edge<vexa::get_original_raw>::slot,
        /*  5 */ vexa::at_edge<vexa::process>::slot,
        /*  6 */ vexa::at_edge<vexa::process_strech>::slot,
        /*  7 */ vexa::at_edge<vexa::measure>::slot,
        /*  8 */ vexa::at_edge<vexa::measure_ex>::slot,
        /*  9 */ vexa::at_edge<vexa::set_isotherm>::slot,
        /* 10 */ vexa::at_edge<vexa::get_isotherm>::slot,
        /* 11 */ vexa::at_edge<vexa::set_color_bar>::slot,
        /* 12 */ vexa::at_edge<vexa::get_color_bar>::slot,
        /* 13 */ vexa::at_edge<vexa::get_color_bar_adaptive_params>::slot,
        /* 14 */ vexa::at_edge<vexa::set_pseudo_color>::slot,
        /* 15 */ vexa::at_edge<vexa::get_pseudo_color>::slot,
        /* 16 */ vexa::at_edge<vexa::set_enhancement_params>::slot,
        /* 17 */ vexa::at_edge<vexa::get_enhancement_params>::slot,
        /* 18 */ vexa::at_edge<vexa::set_measurement_params>::slot,
        /* 19 */ vexa::at_edge<vexa::get_measurement_params>::slot,
        /* 20 */ vexa::at_edge<vexa::get_measurement_params_range>::slot,
        /* 21 */ vexa::at_edge<vexa::get_pseudo_color_lut>::slot,
        /* 22 */ vexa::set_verbose_level,
    };
    vexa::log_trace("[%s][%d] end\n", __func__, __LINE__);
    return RADX_SUCCESS;
}
