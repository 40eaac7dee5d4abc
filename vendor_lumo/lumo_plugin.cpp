// The 23 vendor slots of libv_lumo. Each context owns its whole image state,
// so several images live side by side and destroying one leaves the others
// alone; the only process-wide value is the log switch. Calls on one context
// must not overlap. No exception leaves a slot: allocation failure is -1.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "frame_tables.h"
#include "gray_temperature.h"
#include "lumo_log.h"
#include "lumo_tables.h"
#include <radx/radx.h>
#include "render.h"
#include "rjpeg_reader.h"

namespace lumo {
namespace {

struct image_state {
    std::vector<int16_t> raw;
    std::vector<uint8_t> paramline;
    std::vector<uint8_t> extra;
    // Over `raw` and `paramline`, which stay as they are until destroy. A
    // rendering writes straight into the caller's buffer once no conversion
    // can fail any more, so no working copy of the image is kept.
    frame_tables tables;
    lumo_measure_param measure{};
    RADX_ISOTHERM_t isotherm{0, 0.0f, 0.0f};
    RADX_COLOR_BAR_t color_bar{0, 0.0f, 255.0f};
    int32_t brightness = 50;
    int32_t palette = 0;
};

// No check is made here: ctx must be a pointer returned by create_from_rjpeg that has not yet been
// passed to destroy.
image_state *state_of(void *ctx) { return static_cast<image_state *>(ctx); }

template <typename F>
RADX_STATUS_t guarded(const char *function, F &&body) {
    try {
        return body();
    } catch (const std::bad_alloc &) {
        log::write(log::E, function, __LINE__, "out of memory");
        return RADX_ERROR_ALLOC;
    } catch (...) {
        log::write(log::E, function, __LINE__, "unexpected failure");
        return RADX_ERROR_ALLOC;
    }
}

// Returns RADX_ERROR_NULL_POINTER from the enclosing slot at the first null argument. Gathering
// the arguments as const void * lets pointers of any type share one check.
#define NULL_CHECK(...)                                                      \
    do {                                                                     \
        const void *ptrs_[] = {__VA_ARGS__};                                 \
        for (const void *p_ : ptrs_)                                         \
            if (p_ == nullptr) {                                             \
                LUMO_LOG(log::E, "nullptr pointer");                         \
                return RADX_ERROR_NULL_POINTER;                              \
            }                                                                \
    } while (0)

// The setters use this to refuse NaN and both infinities.
bool finite(float v) { return std::isfinite(v); }

// Named as the slots are, so that log lines carry the operation name.
namespace slot {

// Parses the file, moves its blocks into a fresh state and hands that state out through ctx. Until
// release, the unique_ptr owns the state, so a failed parse or a thrown allocation frees it and
// leaves *ctx unwritten.
RADX_STATUS_t create_from_rjpeg(const uint8_t *data, int32_t size, void **ctx) {
    NULL_CHECK(data, ctx);
    const char *name = __func__;
    return guarded(name, [&]() -> RADX_STATUS_t {
        // The size bounds every read of the parse; a negative one reads nothing.
        const size_t bytes = size > 0 ? static_cast<size_t>(size) : 0;
        auto state = std::make_unique<image_state>();
        rjpeg_blocks blocks;
        const RADX_STATUS_t s = read_exif_data(data, bytes, blocks);
        if (s != RADX_SUCCESS) return s;
        LUMO_LOG_IN(name, log::I, "read exif data success");
        // The blocks are moved into the state before bind. The tables then point at buffers that
        // the state owns for its whole life, and moving the state pointer later does not disturb
        // them.
        state->raw = std::move(blocks.raw);
        state->paramline = std::move(blocks.paramline);
        state->extra = std::move(blocks.extra);
        const uint8_t *p = state->paramline.data();
        // Cameras store indices beyond the ten palettes; keep them on the last.
        state->palette = std::min<int32_t>(paramline_u16(p, paramline_at::palette), palette_count - 1);
        LUMO_LOG_IN(name, log::D, "current palette index:%d", state->palette);
        LUMO_LOG_IN(name, log::D, "image width:%d", frame_width);
        LUMO_LOG_IN(name, log::D, "image height:%d", frame_height);
        // Bound only after the moves. A later move or resize of raw or paramline would leave the
        // tables pointing at storage that is no longer there.
        state->tables.bind(state->raw.data(), state->raw.size(), state->paramline.data(), state->paramline.size());
        // The starting measurement values are the camera's own integers, in the units that
        // set_measurement_params writes. For example, a stored distance of 50 reads back as 5.0
        // through get_measurement_params.
        state->measure.emissivity = paramline_u16(p, paramline_at::emissivity);
        state->measure.humidity = paramline_u16(p, paramline_at::humidity);
        state->measure.distance = paramline_u16(p, paramline_at::distance);
        state->measure.reflection = paramline_i16(p, paramline_at::reflection);
        *ctx = state.release();
        return RADX_SUCCESS;
    });
}

// Frees this state and every block it holds, and no other context. The ctx must not be used again
// afterwards.
RADX_STATUS_t destroy(void *ctx) {
    NULL_CHECK(ctx);
    delete state_of(ctx);
    return RADX_SUCCESS;
}

RADX_STATUS_t get_rjpeg_version(void *ctx, RADX_RJPEG_VERSION_t *version) {
    NULL_CHECK(ctx, version);
    // Both version fields take the same 16-bit paramline value; the third field comes from the
    // single curve_version byte.
    const uint8_t *p = state_of(ctx)->paramline.data();
    const uint32_t v = paramline_u16(p, paramline_at::version);
    *version = {v, v, p[paramline_at::curve_version]};
    return RADX_SUCCESS;
}

RADX_STATUS_t get_rjpeg_resolution(void *ctx, RADX_RESOLUTION_t *resolution) {
    NULL_CHECK(ctx, resolution);
    *resolution = {static_cast<uint32_t>(frame_width), static_cast<uint32_t>(frame_height)};
    return RADX_SUCCESS;
}

RADX_STATUS_t get_original_raw(void *ctx, uint16_t *raw, int32_t size) {
    NULL_CHECK(ctx, raw);
    // size is in bytes: 640 * 512 * 2 = 655360. Any other value, larger ones included, is refused.
    if (size != frame_pixels * 2) {
        LUMO_LOG(log::E, "raw_image size error,should be %d * %d * sizeof(uint16_t)", frame_width, frame_height);
        return RADX_ERROR_SIZE;
    }
    // Counts are copied bit for bit, so a negative int16 count arrives as its two's-complement
    // uint16.
    std::memcpy(raw, state_of(ctx)->raw.data(), size_t{frame_pixels} * 2);
    return RADX_SUCCESS;
}

// Gathers the stored display settings for render; only a nonzero enable field counts as on.
render_settings settings_of(const image_state &st) {
    render_settings s;
    s.palette = st.palette;
    s.isotherm = st.isotherm.enable != 0;
    s.isotherm_high = st.isotherm.high;
    s.isotherm_low = st.isotherm.low;
    s.manual_bar = st.color_bar.manual_enable != 0;
    s.bar_high = st.color_bar.high;
    s.bar_low = st.color_bar.low;
    s.brightness = st.brightness;
    return s;
}

RADX_STATUS_t process(void *ctx, uint8_t *rgb, int32_t size) {
    NULL_CHECK(ctx, rgb);
    // 640 * 512 * 3 = 983040 bytes, one byte each for red, green and blue.
    if (size != frame_pixels * 3) {
        LUMO_LOG(log::E, "color_image size error,should be  %d * %d * 3", frame_width, frame_height);
        return RADX_ERROR_SIZE;
    }
    image_state &st = *state_of(ctx);
    const char *name = __func__;
    return guarded(name, [&]() -> RADX_STATUS_t {
        reported_range shown{};
        // render finishes every temperature conversion before it writes a pixel. On a failure, rgb
        // and the stored bar are therefore left unchanged.
        const int32_t s = st.tables.render(st.measure, settings_of(st), rgb, shown);
        if (s != 0) {
            LUMO_LOG_IN(name, log::E, "paramline parse error,please check paramline data");
            return RADX_ERROR_RJPEG_PARSE;
        }
        // The stored bar takes the range this rendering shows. With the manual bar on, that is the
        // bar's own ends; otherwise it is the automatic temperatures, which get_color_bar returns
        // afterwards. manual_enable is left as it was.
        st.color_bar.high = shown.high;
        st.color_bar.low = shown.low;
        return RADX_SUCCESS;
    });
}

RADX_STATUS_t process_strech(void *ctx, float *image, int32_t size) {
    NULL_CHECK(ctx, image);
    // Four bytes per float, 1310720 in all. Palette, brightness, isotherm and bar settings play no
    // part here.
    if (size != frame_pixels * 4) {
        LUMO_LOG(log::E, "strech_image size error,should be %d * %d * sizeof(float)", frame_width, frame_height);
        return RADX_ERROR_SIZE;
    }
    image_state &st = *state_of(ctx);
    const char *name = __func__;
    return guarded(name, [&]() -> RADX_STATUS_t {
        st.tables.stretch(image);
        return RADX_SUCCESS;
    });
}

RADX_STATUS_t measure(void *ctx, int16_t *temp_tenths, int32_t size) {
    NULL_CHECK(ctx, temp_tenths);
    // Two bytes per pixel, 655360 in all, for the int16 values the tables write.
    if (size != frame_pixels * 2) {
        LUMO_LOG(log::E, "temp_image size error,should be %d * %d * sizeof(int16_t)", frame_width, frame_height);
        return RADX_ERROR_SIZE;
    }
    image_state &st = *state_of(ctx);
    const char *name = __func__;
    return guarded(name, [&]() -> RADX_STATUS_t {
        const int32_t s = st.tables.tenths(st.measure, temp_tenths);
        if (s != 0) {
            LUMO_LOG_IN(name, log::E, "measure convertgray2temper return:%d", s);
            return RADX_ERROR_RJPEG_PARSE;
        }
        return RADX_SUCCESS;
    });
}

// The same checks as measure, with one float per pixel (4 bytes each). A nonzero status from the
// tables is logged with its value and returned as a parse error.
RADX_STATUS_t measure_ex(void *ctx, float *temp, int32_t size) {
    NULL_CHECK(ctx, temp);
    if (size != frame_pixels * 4) {
        LUMO_LOG(log::E, "temp_image size error,should be %d * %d * sizeof(float)", frame_width, frame_height);
        return RADX_ERROR_SIZE;
    }
    image_state &st = *state_of(ctx);
    const char *name = __func__;
    return guarded(name, [&]() -> RADX_STATUS_t {
        const int32_t s = st.tables.celsius(st.measure, temp);
        if (s != 0) {
            LUMO_LOG_IN(name, log::E, "measure_convertgray2temper return:%d", s);
            return RADX_ERROR_RJPEG_PARSE;
        }
        return RADX_SUCCESS;
    });
}

RADX_STATUS_t set_isotherm(void *ctx, const RADX_ISOTHERM_t *isotherm) {
    NULL_CHECK(ctx, isotherm);
    const RADX_ISOTHERM_t in = *isotherm;
    // The thresholds are placed on the count axis by every rendering, on or
    // off, so a non-finite one is refused whatever the enable byte says.
    if (!finite(in.high) || !finite(in.low)) {
        LUMO_LOG(log::E, "isotherm high:%f low:%f is not a finite temperature", in.high, in.low);
        return RADX_ERROR_INVALID_PARAM;
    }
    // The whole struct, enable byte included, is stored; it takes effect at the next process.
    state_of(ctx)->isotherm = in;
    return RADX_SUCCESS;
}

RADX_STATUS_t get_isotherm(void *ctx, RADX_ISOTHERM_t *isotherm) {
    NULL_CHECK(ctx, isotherm);
    *isotherm = state_of(ctx)->isotherm;
    return RADX_SUCCESS;
}

RADX_STATUS_t set_color_bar(void *ctx, const RADX_COLOR_BAR_t *color_bar) {
    NULL_CHECK(ctx, color_bar);
    const RADX_COLOR_BAR_t in = *color_bar;
    // Only finiteness is checked. At the next process, the enable byte decides whether these ends
    // replace the automatic range.
    if (!finite(in.high) || !finite(in.low)) {
        LUMO_LOG(log::E, "color bar high:%f low:%f is not a finite temperature", in.high, in.low);
        return RADX_ERROR_INVALID_PARAM;
    }
    // A later successful process overwrites high and low with the range it shows.
    state_of(ctx)->color_bar = in;
    return RADX_SUCCESS;
}

RADX_STATUS_t get_color_bar(void *ctx, RADX_COLOR_BAR_t *color_bar) {
    NULL_CHECK(ctx, color_bar);
    *color_bar = state_of(ctx)->color_bar;
    return RADX_SUCCESS;
}

// Returns the same stored bar as get_color_bar. After a process with the manual bar off, that is
// the automatic range it showed.
RADX_STATUS_t get_color_bar_adaptive_params(void *ctx, RADX_COLOR_BAR_t *color_bar) {
    NULL_CHECK(ctx, color_bar);
    *color_bar = state_of(ctx)->color_bar;
    return RADX_SUCCESS;
}

RADX_STATUS_t set_pseudo_color(void *ctx, RADX_PSEUDO_COLOR_t pseudo_color) {
    NULL_CHECK(ctx);
    // Out-of-range indices are clamped, not refused: -1 gives palette 0, and any index past the
    // end gives the last palette.
    state_of(ctx)->palette = std::clamp<int32_t>(pseudo_color, 0, palette_count - 1);
    return RADX_SUCCESS;
}

RADX_STATUS_t get_pseudo_color(void *ctx, RADX_PSEUDO_COLOR_t *pseudo_color) {
    NULL_CHECK(ctx, pseudo_color);
    *pseudo_color = state_of(ctx)->palette;
    return RADX_SUCCESS;
}

RADX_STATUS_t set_enhancement_params(void *ctx, const RADX_ENHANCEMENT_PARAMS_t *params) {
    NULL_CHECK(ctx, params);
    const int32_t b = params->brightness;
    // Both ends are allowed. At brightness b the middle of the count range maps to level 2 * b, so
    // the default 50 puts it at 100.
    if (b < 0 || b > 100) {
        LUMO_LOG(log::E, "brightness range [0,100] :%d", b);
        return RADX_ERROR_INVALID_PARAM;
    }
    state_of(ctx)->brightness = b;
    return RADX_SUCCESS;
}

RADX_STATUS_t get_enhancement_params(void *ctx, RADX_ENHANCEMENT_PARAMS_t *params) {
    NULL_CHECK(ctx, params);
    params->brightness = state_of(ctx)->brightness;
    return RADX_SUCCESS;
}

// The limits that get_measurement_params_range reports and set_measurement_params enforces, each
// given as a min and max pair.
constexpr RADX_MEASUREMENT_PARAMS_RANGE_t measurement_range{{1.0f, 25.0f}, {20.0f, 100.0f}, {0.1f, 1.0f}, {-40.0f, 500.0f}};

// Written so that NaN fails too.
bool within(float v, RADX_FLOAT_RANGE_t r) { return v >= r.min && v <= r.max; }

RADX_STATUS_t set_measurement_params(void *ctx, const RADX_MEASUREMENT_PARAMS_t *params) {
    NULL_CHECK(ctx, params);
    const RADX_MEASUREMENT_PARAMS_t in = *params;
    const auto &r = measurement_range;
    // Each field is checked in turn, and the first one out of range returns before anything is
    // stored, so a refused call changes nothing.
    if (!within(in.emissivity, r.emissivity)) {
        LUMO_LOG(log::E, "emissivity:%f\n", in.emissivity);
        return RADX_ERROR_INVALID_PARAM;
    }
    if (!within(in.distance, r.distance)) {
        LUMO_LOG(log::E, "distance:%f\n", in.distance);
        return RADX_ERROR_INVALID_PARAM;
    }
    if (!within(in.humidity, r.humidity)) {
        LUMO_LOG(log::E, "humidity:%f\n", in.humidity);
        return RADX_ERROR_INVALID_PARAM;
    }
    if (!within(in.reflection, r.reflection)) {
        LUMO_LOG(log::E, "reflection:%f\n", in.reflection);
        return RADX_ERROR_INVALID_PARAM;
    }
    lumo_measure_param &m = state_of(ctx)->measure;
    // Stored in hundredths, with the product truncated: 0.5 is stored as 50.
    m.emissivity = static_cast<uint16_t>(in.emissivity * 100);
    // Whole metres only: the camera's distance table has one row a metre.
    m.distance = static_cast<uint16_t>(static_cast<int32_t>(in.distance) * 10);
    // Humidity keeps only its whole part: 45.9 is stored as 45.
    m.humidity = static_cast<uint16_t>(in.humidity);
    // Stored in tenths, truncated toward zero: 25.0 gives 250 and -40.0 gives -400.
    m.reflection = static_cast<int16_t>(in.reflection * 10);
    return RADX_SUCCESS;
}

RADX_STATUS_t get_measurement_params(void *ctx, RADX_MEASUREMENT_PARAMS_t *params) {
    NULL_CHECK(ctx, params);
    const lumo_measure_param &m = state_of(ctx)->measure;
    *params = {m.distance / 10.0f, static_cast<float>(m.humidity), m.emissivity / 100.0f, m.reflection / 10.0f};
    return RADX_SUCCESS;
}

RADX_STATUS_t get_measurement_params_range(void *ctx, RADX_MEASUREMENT_PARAMS_RANGE_t *range) {
    NULL_CHECK(ctx, range);
    *range = measurement_range;
    return RADX_SUCCESS;
}

// Needs no context. Each palette entry is stored as blue, green, red and is split into the three
// planes in that order.
RADX_STATUS_t get_pseudo_color_lut(RADX_PSEUDO_COLOR_LUT_t *lut) {
    NULL_CHECK(lut);
    for (size_t p = 0; p < palette_count; ++p) {
        for (size_t i = 0; i < 256; ++i) {
            lut->red[p][i] = palettes[p][i][2];
            lut->green[p][i] = palettes[p][i][1];
            lut->blue[p][i] = palettes[p][i][0];
        }
    }
    return RADX_SUCCESS;
}

// Changes the single process-wide log level, which every context shares.
void set_verbose_level(RADX_VERBOSE_LEVEL_t level) { log::set_level(level); }

}  // namespace slot
}  // namespace
}  // namespace lumo

// The slots are bound by position in RADX_VENDOR_API_t's member order. Reordering the list would
// bind functions to the wrong entries.
extern "C" RADX_EXPORT RADX_STATUS_t radx_vendor_get_api(RADX_VENDOR_API_t *api) {
    using namespace lumo;
    if (api == nullptr) return RADX_ERROR_NULL_POINTER;
    *api = RADX_VENDOR_API_t{
        /*  0 create_from_rjpeg             */ slot::create_from_rjpeg,
        /*  1 destroy                       */ slot::destroy,
        /*  2 get_rjpeg_version             */ slot::get_rjpeg_version,
        /*  3 get_rjpeg_resolution          */ slot::get_rjpeg_resolution,
        /*  4 get_original_raw              */ slot::get_original_raw,
        /*  5 process                       */ slot::process,
        /*  6 process_strech                */ slot::process_strech,
        /*  7 measure                       */ slot::measure,
        /*  8 measure_ex                    */ slot::measure_ex,
        /*  9 set_isotherm                  */ slot::set_isotherm,
        /* 10 get_isotherm                  */ slot::get_isotherm,
        /* 11 set_color_bar                 */ slot::set_color_bar,
        /* 12 get_color_bar                 */ slot::get_color_bar,
        /* 13 get_color_bar_adaptive_params */ slot::get_color_bar_adaptive_params,
        /* 14 set_pseudo_color              */ slot::set_pseudo_color,
        /* 15 get_pseudo_color              */ slot::get_pseudo_color,
        /* 16 set_enhancement_params        */ slot::set_enhancement_params,
        /* 17 get_enhancement_params        */ slot::get_enhancement_params,
        /* 18 set_measurement_params        */ slot::set_measurement_params,
        /* 19 get_measurement_params        */ slot::get_measurement_params,
        /* 20 get_measurement_params_range  */ slot::get_measurement_params_range,
        /* 21 get_pseudo_color_lut          */ slot::get_pseudo_color_lut,
        /* 22 set_verbose_level             */ slot::set_verbose_level,
    };
    return RADX_SUCCESS;
}
