// Plateau-limited histogram equalization (AGC) of 14-bit images. The hard
// parts: the range walk treats a lower index of 0 as unset, so bin 0 can
// only be the lower end when the walk stops there; 16383 is mapped but never
// counted; and every index taken from caller data is clamped before it
// reaches the 16384-entry tables.
#include <cmath>
#include <memory>
#include <new>

#include "enhance_stages.h"
#include "irproc_log.h"
#include "pixel_math.h"

namespace zevaroravira {
namespace {

using table = std::unique_ptr<uint32_t[]>;

// Upper index in the low 16 bits, lower index in the high 16 bits.
constexpr uint32_t pack_range(uint32_t upper, uint32_t lower) { return (lower << 16) | (upper & 0xFFFFu); }
constexpr uint32_t range_upper(uint32_t range) { return range & 0xFFFFu; }
constexpr uint32_t range_lower(uint32_t range) { return range >> 16; }

// trunc(n * ratio) in single precision; ratio is checked to lie in 0..1, so
// the product fits.
int64_t share_of(uint64_t n, float ratio) { return static_cast<int64_t>(static_cast<float>(n) * ratio); }

bool ratio_usable(float r) { return r >= 0.0f && r <= 1.0f; }  // false for NaN

// Ratios outside 0..1, NaN or infinity would turn into out-of-range
// conversions and table sizes; a negative gain into a negative span.
bool agc_param_usable(const agc_param &p) {
    return ratio_usable(p.upper_discard_ratio) && ratio_usable(p.lower_discard_ratio) &&
           ratio_usable(p.bin_limit_ratio) && ratio_usable(p.bin_floor_ratio) &&
           ratio_usable(p.output_range_ratio) && ratio_usable(p.output_offset_ratio) && p.max_gain >= 0;
}

int32_t get_histogram(const uint16_t *src, uint64_t n, uint32_t *hist) {
    if (src == nullptr || hist == nullptr) {
        ZV_ERROR("data is NULL\n");
        return IRPROC_ERROR_PARAM;
    }
    for (uint32_t i = 0; i < y14_levels; ++i) hist[i] = 0;
    for (uint64_t i = 0; i < n; ++i)
        if (src[i] < y14_max) ++hist[src[i]];  // saturated pixels do not shape the map
    return IRPROC_OK;
}

// Used range of the histogram, packed; lower > upper when the image is
// unusable (uniform, or too many saturated pixels).
uint32_t histogram_range(const uint32_t *hist, uint64_t n, const agc_param &p) {
    const int64_t low_threshold = share_of(n, p.lower_discard_ratio);
    const int64_t high_threshold = static_cast<int64_t>(n) - share_of(n, p.upper_discard_ratio);
    uint32_t lower = 0, upper = 0;  // lower 0 means "not set yet"
    uint64_t cum = 0;
    for (uint32_t i = 0; i < y14_levels; ++i) {
        cum += hist[i];
        if (lower == 0 && static_cast<int64_t>(cum) > low_threshold) lower = i;
        if (static_cast<int64_t>(cum) > high_threshold) {
            upper = i == 0 ? y14_max : i - 1;
            break;
        }
    }
    return pack_range(upper, lower);
}

int32_t get_limited_acc_histogram(const uint32_t *hist, uint64_t n, const agc_param &p, uint32_t range,
                                  uint32_t *acc) {
    if (hist == nullptr || acc == nullptr) {
        ZV_ERROR("data is NULL\n");
        return IRPROC_ERROR_PARAM;
    }
    const int64_t cap = share_of(n, p.bin_limit_ratio);
    const int64_t floor = share_of(n, p.bin_floor_ratio);
    const uint32_t lower = range_lower(range), upper = range_upper(range);
    uint32_t sum = 0;
    uint32_t i = 0;
    for (; i < lower; ++i) acc[i] = 0;
    for (; i < upper; ++i) {
        const int64_t h = hist[i];
        // Empty bins inside the range still add the floor, which keeps part
        // of the mapping linear; no bin adds more than the cap.
        const int64_t contribution = h > cap ? cap : (h < floor ? floor : h);
        sum += static_cast<uint32_t>(contribution);
        acc[i] = sum;
    }
    for (; i < y14_levels; ++i) acc[i] = sum;
    return IRPROC_OK;
}

int32_t get_map(const uint32_t *acc, const agc_param &p, uint32_t range, uint32_t *map) {
    if (acc == nullptr || map == nullptr) {
        ZV_ERROR("data is NULL\n");
        return IRPROC_ERROR_PARAM;
    }
    const uint32_t lower = range_lower(range), upper = range_upper(range);
    int64_t span = (int64_t{upper} - lower + 1) * p.max_gain;
    const float largest_span = p.output_range_ratio * static_cast<float>(y14_max);
    if (static_cast<float>(span) > largest_span) span = static_cast<int64_t>(largest_span);
    // span <= 16383 here whenever the cap applied; a smaller span leaves room.
    const int64_t offset =
        static_cast<int64_t>(static_cast<float>(static_cast<int64_t>(y14_max) - span) * p.output_offset_ratio);
    const uint32_t total = acc[y14_max];
    if (total == 0) {
        // Nothing accumulated (lower index equal to the upper one): keep the
        // values as they are rather than leave the map undefined.
        for (uint32_t v = 0; v < y14_levels; ++v) map[v] = v;
        return IRPROC_OK;
    }
    for (uint32_t v = 0; v < y14_levels; ++v)
        map[v] = map_value(static_cast<uint32_t>(offset), static_cast<uint32_t>(span), acc[v], total);
    return IRPROC_OK;
}

// Moves the stretch limits into the used range, then into output units.
void map_stretch_limits(agc_param &p, uint32_t range, const uint32_t *map) {
    const int32_t lower = static_cast<int32_t>(range_lower(range));
    const int32_t upper = static_cast<int32_t>(range_upper(range));
    int32_t low = p.stretch_param.lower_limit, high = p.stretch_param.upper_limit;
    if (low >= upper) {
        high = upper;
        low = upper - 1;
    } else if (high <= lower) {
        low = lower;
        high = lower + 1;
    }
    // A color bar above about 750 degrees asks for limits past 16383, and the
    // moves above can step one outside 0..16383: hold them to the map.
    const auto held = [](int32_t v) { return static_cast<uint32_t>(v < 0 ? 0 : (v > 16383 ? 16383 : v)); };
    p.stretch_param.lower_limit = static_cast<uint16_t>(map[held(low)]);
    p.stretch_param.upper_limit = static_cast<uint16_t>(map[held(high)]);
    if (check_stretch_param(p.stretch_param) != 0) p.stretch_param.enable = 0;
}

// Everything before the per-pixel mapping: the checks, the histogram and
// the map, the stretch limits moved into output units.
int32_t agc_prepare(const char *function, const uint16_t *src, uint64_t n, agc_param *p, uint16_t *dst,
                    table &map) {
    if (src == nullptr || dst == nullptr || p == nullptr) {
        ZV_ERROR_IN(function, "data is NULL\n");
        return IRPROC_ERROR_PARAM;
    }
    if (p->stretch_param.upper_limit < p->stretch_param.lower_limit) {
        ZV_ERROR_IN(function, "lower_limit > upper_limit\n");
        return IRPROC_ERROR_PARAM;
    }
    if (!agc_param_usable(*p)) {
        ZV_ERROR_IN(function, "agc_param out of range\n");
        return IRPROC_ERROR_PARAM;
    }
    const table hist(new (std::nothrow) uint32_t[y14_levels]);
    const table acc(new (std::nothrow) uint32_t[y14_levels]);
    map.reset(new (std::nothrow) uint32_t[y14_levels]);
    if (!hist || !acc || !map) {
        ZV_ERROR_IN(function, "alloc point set memory failed\n");
        return IRPROC_ERROR_ALLOC;
    }
    int32_t status = get_histogram(src, n, hist.get());
    if (status != IRPROC_OK) {
        ZV_ERROR_IN(function, "get_histogram failed\n");
        return status;
    }
    const uint32_t range = histogram_range(hist.get(), n, *p);
    if (range_lower(range) > range_upper(range)) {
        ZV_ERROR_IN(function, "error source image\n");
        return IRPROC_ERROR_SOURCE_IMAGE;
    }
    status = get_limited_acc_histogram(hist.get(), n, *p, range, acc.get());
    if (status == IRPROC_OK) status = get_map(acc.get(), *p, range, map.get());
    if (status != IRPROC_OK) {
        ZV_ERROR_IN(function, "get_limited_acc_histogram failed\n");
        return status;
    }
    map_stretch_limits(*p, range, map.get());
    return IRPROC_OK;
}

int32_t auto_gain_control(const char *function, const uint16_t *src, uint64_t n, agc_param *p, uint16_t *dst,
                          bool localized) {
    table map;
    const int32_t status = agc_prepare(function, src, n, p, dst, map);
    if (status != IRPROC_OK) return status;
    const stretch_param sp = p->stretch_param;
    for (uint64_t i = 0; i < n; ++i) {
        const uint16_t u = static_cast<uint16_t>(map[map_index(src[i])]);  // low 16 bits are the value
        if (localized && !(sp.lower_limit <= u && u <= sp.upper_limit)) dst[i] = u;
        else dst[i] = stretch_frame(u, sp);
    }
    return IRPROC_OK;
}

}  // namespace

int32_t check_stretch_param(stretch_param sp) {
    if (sp.enable == 0) {
        ZV_DEBUG("stretch disabled\n");
        return -1;
    }
    if (sp.enable == 1) {
        if (sp.upper_limit >= sp.lower_limit) return 0;
        ZV_DEBUG("error parameter:low>high\n");
        return -1;
    }
    ZV_ERROR("error parameter:stretch_param.enable\n");
    return -1;
}

uint16_t stretch_frame(uint16_t v, stretch_param sp) {
    if (sp.enable == 0) return v;
    if (sp.enable == 1) return stretch_value(v, sp.lower_limit, sp.upper_limit);
    ZV_ERROR("error parameter:stretch_param.enable\n");
    return v;
}

int32_t y14_image_auto_gain_control_table(const char *function, const uint16_t *src, uint64_t n, agc_param *p,
                                          uint16_t *lut) {
    table map;
    const int32_t status = agc_prepare(function, src, n, p, lut, map);
    if (status != IRPROC_OK) return status;
    const stretch_param sp = p->stretch_param;
    for (uint32_t v = 0; v < y14_levels; ++v) lut[v] = stretch_frame(static_cast<uint16_t>(map[v]), sp);
    return IRPROC_OK;
}

int32_t y14_image_auto_gain_control(const uint16_t *src, uint64_t n, agc_param *p, uint16_t *dst) {
    return auto_gain_control(__func__, src, n, p, dst, false);
}

int32_t y14_image_auto_gain_control_localized_stretch(const uint16_t *src, uint64_t n, agc_param *p,
                                                      uint16_t *dst) {
    return auto_gain_control(__func__, src, n, p, dst, true);
}

}  // namespace zevaroravira
