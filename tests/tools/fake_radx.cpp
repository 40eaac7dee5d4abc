// A stand-in for libradx with the same 25 exports, so that the tool's
// mechanics (outputs, batch, shards, failures, exit statuses) are tested
// without any plug-in. Its "R-JPEG" is "RADXFAKE", width and height as
// little-endian uint32, then width * height little-endian float32
// temperatures; anything else is refused with RADX_ERROR_RJPEG_PARSE.
// Distance shifts every temperature by 0.5 degC per metre from 5 m, so a
// test can see that measurement options reached the file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "fake_radx.h"
#include <radx/radx.h>

namespace {

struct fake_image {
    uint32_t width = 0, height = 0;
    std::vector<float> stored;
    // Distance starts at 5 m, so until the measurement parameters change, temp() returns the
    // stored value unchanged.
    RADX_MEASUREMENT_PARAMS_t params{5.0f, 70.0f, 0.95f, 20.0f};
    RADX_COLOR_BAR_t bar{0, 0.0f, 0.0f};
    RADX_ISOTHERM_t iso{0, 0.0f, 0.0f};
    RADX_PSEUDO_COLOR_t palette = RADX_PSEUDO_COLOR_IRON;
    RADX_ENHANCEMENT_PARAMS_t enhancement{50};

    // Widening width to size_t before multiplying keeps the product from wrapping in 32-bit
    // arithmetic.
    size_t pixels() const { return size_t{width} * height; }
    // Every output except radx_get_original_raw goes through this, so a changed distance shows up
    // in measure, process, stretch and the adaptive color bar alike.
    float temp(size_t i) const { return fake_temperature(stored[i], params.distance); }
};

// Every live handle, guarded by one mutex so handles can be created and destroyed from several
// threads.
std::mutex registry_mutex;
std::set<RADX_CONTEXT_t *> registry;

// A handle that was never created here, or was already destroyed, yields nullptr instead of being
// dereferenced, so callers can answer RADX_ERROR_INVALID_HANDLE.
fake_image *lookup(RADX_CONTEXT_t *h) {
    std::lock_guard<std::mutex> g(registry_mutex);
    return registry.count(h) != 0 ? static_cast<fake_image *>(h->vendor_ctx) : nullptr;
}

// Assembles the value byte by byte, so the header reads the same on any host byte order.
uint32_t u32le(const uint8_t *p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }

// A null handle is reported as RADX_ERROR_NULL_POINTER before the registry is searched; only a
// non-null unknown handle gives RADX_ERROR_INVALID_HANDLE.
#define FAKE_HANDLE(h, img)                                     \
    if ((h) == nullptr) return RADX_ERROR_NULL_POINTER;         \
    fake_image *img = lookup(h);                                \
    if (img == nullptr) return RADX_ERROR_INVALID_HANDLE;

// Needs at least one pixel; radx_create_from_rjpeg refuses zero width or height, so every
// registered image has one.
void min_max(const fake_image &f, float &lo, float &hi) {
    lo = hi = f.temp(0);
    for (size_t i = 1; i < f.pixels(); ++i) lo = std::min(lo, f.temp(i)), hi = std::max(hi, f.temp(i));
}

}  // namespace

// For example, at 10 m a stored 20.0 reads 20.0 + 0.5 * 5 = 22.5, and at 1 m it reads 18.0.
float fake_temperature(float stored, float distance) { return stored + 0.5f * (distance - 5.0f); }

extern "C" {

RADX_EXPORT RADX_STATUS_t radx_create_from_rjpeg(const uint8_t *data, int32_t size, RADX_CONTEXT_t **handle) {
    if (data == nullptr || handle == nullptr) return RADX_ERROR_NULL_POINTER;
    // The 16-byte header is the 8-byte tag followed by the two uint32 dimensions.
    if (size < 16 || std::memcmp(data, "RADXFAKE", 8) != 0) return RADX_ERROR_RJPEG_PARSE;
    auto *f = new fake_image;
    f->width = u32le(data + 8);
    f->height = u32le(data + 12);
    // The cap of 1 << 22 pixels bounds the allocation, and the exact size match refuses both
    // truncated files and files with trailing bytes; a 7 x 5 image must be exactly 16 + 35 * 4 =
    // 156 bytes.
    if (f->width == 0 || f->height == 0 || f->pixels() > (1u << 22) ||
        static_cast<size_t>(size) != 16 + f->pixels() * 4) {
        delete f;
        return RADX_ERROR_RJPEG_PARSE;
    }
    f->stored.resize(f->pixels());
    std::memcpy(f->stored.data(), data + 16, f->pixels() * 4);
    // The image is reached through vendor_ctx; lookup and radx_destroy cast it back.
    auto *h = new RADX_CONTEXT_t{f, nullptr};
    std::lock_guard<std::mutex> g(registry_mutex);
    registry.insert(h);
    *handle = h;
    return RADX_SUCCESS;
}

RADX_EXPORT RADX_STATUS_t radx_destroy(RADX_CONTEXT_t *h) {
    if (h == nullptr) return RADX_ERROR_NULL_POINTER;
    std::lock_guard<std::mutex> g(registry_mutex);
    // Erasing first means a second destroy of the same handle finds nothing and returns
    // RADX_ERROR_INVALID_HANDLE instead of deleting twice.
    if (registry.erase(h) == 0) return RADX_ERROR_INVALID_HANDLE;
    delete static_cast<fake_image *>(h->vendor_ctx);
    delete h;
    return RADX_SUCCESS;
}

RADX_EXPORT RADX_STATUS_t radx_get_api_version(RADX_API_VERSION_t *v) {
    if (v == nullptr) return RADX_ERROR_NULL_POINTER;
    v->api = 19;
    std::memcpy(v->magic, "d4c7dea", 8);
    return RADX_SUCCESS;
}

RADX_EXPORT RADX_STATUS_t radx_get_rjpeg_version(RADX_CONTEXT_t *h, RADX_RJPEG_VERSION_t *v) {
    FAKE_HANDLE(h, f);
    if (v == nullptr) return RADX_ERROR_NULL_POINTER;
    *v = {1, 2, 3};
    return RADX_SUCCESS;
}

RADX_EXPORT RADX_STATUS_t radx_get_rjpeg_resolution(RADX_CONTEXT_t *h, RADX_RESOLUTION_t *r) {
    FAKE_HANDLE(h, f);
    if (r == nullptr) return RADX_ERROR_NULL_POINTER;
    *r = {f->width, f->height};
    return RADX_SUCCESS;
}

RADX_EXPORT RADX_STATUS_t radx_get_original_raw(RADX_CONTEXT_t *h, uint16_t *raw, int32_t size) {
    FAKE_HANDLE(h, f);
    if (raw == nullptr) return RADX_ERROR_NULL_POINTER;
    // Sizes are in bytes, two per uint16 pixel.
    if (size < 0 || static_cast<size_t>(size) < f->pixels() * 2) return RADX_ERROR_SIZE;
    // Built from the stored values, so distance has no effect here: 20.0 degC gives (20.0 +
    // 273.15) * 16 = 4690.4, truncated to 4690.
    for (size_t i = 0; i < f->pixels(); ++i) raw[i] = static_cast<uint16_t>((f->stored[i] + 273.15f) * 16.0f);
    return RADX_SUCCESS;
}

RADX_EXPORT RADX_STATUS_t radx_process(RADX_CONTEXT_t *h, uint8_t *rgb, int32_t size) {
    FAKE_HANDLE(h, f);
    if (rgb == nullptr) return RADX_ERROR_NULL_POINTER;
    if (size < 0 || static_cast<size_t>(size) < f->pixels() * 3) return RADX_ERROR_SIZE;
    // A manual color bar is used only while manual_enable is set; otherwise the range is the
    // image's own minimum and maximum, recomputed on each call.
    float lo = f->bar.low, hi = f->bar.high;
    if (f->bar.manual_enable == 0) min_max(*f, lo, hi);
    for (size_t i = 0; i < f->pixels(); ++i) {
        const float t = f->temp(i);
        // With lo 0 and hi 100, a pixel at 25 degC maps to 63.75 and then 63; a uniform image,
        // where hi equals lo, maps to 0 everywhere.
        const float x = hi > lo ? (t - lo) / (hi - lo) * 255.0f : 0.0f;
        const auto e = static_cast<uint8_t>(std::clamp(x, 0.0f, 255.0f));
        // Both isotherm bounds are inclusive, and pixels in the band are painted pure green
        // regardless of palette.
        const bool band = f->iso.enable != 0 && t >= f->iso.low && t <= f->iso.high;
        rgb[3 * i] = band ? 0 : e;
        // The product converts to uint8_t modulo 256 (e 200 with palette 1 gives 400, stored as
        // 144), the same formula as the green table in radx_get_pseudo_color_lut.
        rgb[3 * i + 1] = band ? 255 : static_cast<uint8_t>(e * (f->palette + 1));
        rgb[3 * i + 2] = band ? 0 : static_cast<uint8_t>(255 - e);
    }
    return RADX_SUCCESS;
}

RADX_EXPORT RADX_STATUS_t radx_process_strech(RADX_CONTEXT_t *h, float *img, int32_t size) {
    FAKE_HANDLE(h, f);
    if (img == nullptr) return RADX_ERROR_NULL_POINTER;
    if (size < 0 || static_cast<size_t>(size) < f->pixels() * 4) return RADX_ERROR_SIZE;
    float lo, hi;
    min_max(*f, lo, hi);
    // Always uses the automatic range and ignores the color bar, giving values in 0..1.
    for (size_t i = 0; i < f->pixels(); ++i) img[i] = hi > lo ? (f->temp(i) - lo) / (hi - lo) : 0.0f;
    return RADX_SUCCESS;
}

RADX_EXPORT RADX_STATUS_t radx_measure(RADX_CONTEXT_t *h, int16_t *t, int32_t size) {
    FAKE_HANDLE(h, f);
    if (t == nullptr) return RADX_ERROR_NULL_POINTER;
    if (size < 0 || static_cast<size_t>(size) < f->pixels() * 2) return RADX_ERROR_SIZE;
    // Tenths of a degree, rounded: 36.56 degC becomes 366.
    for (size_t i = 0; i < f->pixels(); ++i) t[i] = static_cast<int16_t>(std::lround(f->temp(i) * 10.0f));
    return RADX_SUCCESS;
}

RADX_EXPORT RADX_STATUS_t radx_measure_ex(RADX_CONTEXT_t *h, float *t, int32_t size) {
    FAKE_HANDLE(h, f);
    if (t == nullptr) return RADX_ERROR_NULL_POINTER;
    if (size < 0 || static_cast<size_t>(size) < f->pixels() * 4) return RADX_ERROR_SIZE;
    for (size_t i = 0; i < f->pixels(); ++i) t[i] = f->temp(i);
    return RADX_SUCCESS;
}

RADX_EXPORT RADX_STATUS_t radx_set_isotherm(RADX_CONTEXT_t *h, const RADX_ISOTHERM_t *i) {
    FAKE_HANDLE(h, f);
    if (i == nullptr) return RADX_ERROR_NULL_POINTER;
    // Bounds are checked only when the isotherm is enabled; a disabled one is stored with any
    // bounds.
    if (i->enable != 0 && !(i->low < i->high)) return RADX_ERROR_INVALID_PARAM;
    f->iso = *i;
    return RADX_SUCCESS;
}

RADX_EXPORT RADX_STATUS_t radx_get_isotherm(RADX_CONTEXT_t *h, RADX_ISOTHERM_t *i) {
    FAKE_HANDLE(h, f);
    if (i == nullptr) return RADX_ERROR_NULL_POINTER;
    *i = f->iso;
    return RADX_SUCCESS;
}

RADX_EXPORT RADX_STATUS_t radx_set_color_bar(RADX_CONTEXT_t *h, const RADX_COLOR_BAR_t *c) {
    FAKE_HANDLE(h, f);
    if (c == nullptr) return RADX_ERROR_NULL_POINTER;
    if (c->manual_enable != 0 && !(c->low < c->high)) return RADX_ERROR_INVALID_PARAM;
    f->bar = *c;
    return RADX_SUCCESS;
}

RADX_EXPORT RADX_STATUS_t radx_get_color_bar(RADX_CONTEXT_t *h, RADX_COLOR_BAR_t *c) {
    FAKE_HANDLE(h, f);
    if (c == nullptr) return RADX_ERROR_NULL_POINTER;
    *c = f->bar;
    return RADX_SUCCESS;
}

// Reports the automatic range without touching the stored color bar.
RADX_EXPORT RADX_STATUS_t radx_get_color_bar_adaptive_params(RADX_CONTEXT_t *h, RADX_COLOR_BAR_t *c) {
    FAKE_HANDLE(h, f);
    if (c == nullptr) return RADX_ERROR_NULL_POINTER;
    c->manual_enable = 0;
    float lo, hi;
    min_max(*f, lo, hi);
    c->low = lo;
    c->high = hi;
    return RADX_SUCCESS;
}

RADX_EXPORT RADX_STATUS_t radx_set_pseudo_color(RADX_CONTEXT_t *h, RADX_PSEUDO_COLOR_t p) {
    FAKE_HANDLE(h, f);
    // Rejects any value outside the enum's members, including negatives.
    if (p < 0 || p >= RADX_PSEUDO_COLOR_NUM) return RADX_ERROR_INVALID_PARAM;
    f->palette = p;
    return RADX_SUCCESS;
}

RADX_EXPORT RADX_STATUS_t radx_get_pseudo_color(RADX_CONTEXT_t *h, RADX_PSEUDO_COLOR_t *p) {
    FAKE_HANDLE(h, f);
    if (p == nullptr) return RADX_ERROR_NULL_POINTER;
    *p = f->palette;
    return RADX_SUCCESS;
}

RADX_EXPORT RADX_STATUS_t radx_set_enhancement_params(RADX_CONTEXT_t *h, const RADX_ENHANCEMENT_PARAMS_t *e) {
    FAKE_HANDLE(h, f);
    if (e == nullptr) return RADX_ERROR_NULL_POINTER;
    // Brightness is accepted in 0..100 inclusive.
    if (e->brightness < 0 || e->brightness > 100) return RADX_ERROR_INVALID_PARAM;
    f->enhancement = *e;
    return RADX_SUCCESS;
}

RADX_EXPORT RADX_STATUS_t radx_get_enhancement_params(RADX_CONTEXT_t *h, RADX_ENHANCEMENT_PARAMS_t *e) {
    FAKE_HANDLE(h, f);
    if (e == nullptr) return RADX_ERROR_NULL_POINTER;
    *e = f->enhancement;
    return RADX_SUCCESS;
}

RADX_EXPORT RADX_STATUS_t radx_set_measurement_params(RADX_CONTEXT_t *h, const RADX_MEASUREMENT_PARAMS_t *p) {
    FAKE_HANDLE(h, f);
    if (p == nullptr) return RADX_ERROR_NULL_POINTER;
    // Written as a negated range test so that a NaN distance is refused too.
    if (!(p->distance >= 1.0f && p->distance <= 25.0f)) return RADX_ERROR_INVALID_PARAM;
    f->params = *p;
    return RADX_SUCCESS;
}

RADX_EXPORT RADX_STATUS_t radx_get_measurement_params(RADX_CONTEXT_t *h, RADX_MEASUREMENT_PARAMS_t *p) {
    FAKE_HANDLE(h, f);
    if (p == nullptr) return RADX_ERROR_NULL_POINTER;
    *p = f->params;
    return RADX_SUCCESS;
}

RADX_EXPORT RADX_STATUS_t radx_get_measurement_params_range(RADX_CONTEXT_t *h, RADX_MEASUREMENT_PARAMS_RANGE_t *r) {
    FAKE_HANDLE(h, f);
    if (r == nullptr) return RADX_ERROR_NULL_POINTER;
    *r = {{1.0f, 25.0f}, {20.0f, 100.0f}, {0.1f, 1.0f}, {-40.0f, 500.0f}};
    return RADX_SUCCESS;
}

RADX_EXPORT RADX_STATUS_t radx_get_pseudo_color_lut(RADX_CONTEXT_t *h, RADX_PSEUDO_COLOR_LUT_t *lut) {
    FAKE_HANDLE(h, f);
    if (lut == nullptr) return RADX_ERROR_NULL_POINTER;
    // Every palette gets red i, green i * (p + 1) and blue 255 - i, matching radx_process, so a
    // test can map an output colour back to its index.
    for (int p = 0; p < RADX_PSEUDO_COLOR_NUM; ++p)
        for (int i = 0; i < 256; ++i) {
            lut->red[p][i] = static_cast<uint8_t>(i);
            lut->green[p][i] = static_cast<uint8_t>(i * (p + 1));
            lut->blue[p][i] = static_cast<uint8_t>(255 - i);
        }
    return RADX_SUCCESS;
}

// Like the real libraries, the stand-in logs to standard output.
RADX_EXPORT void radx_set_verbose_level(RADX_VERBOSE_LEVEL_t level) {
    // Level NONE prints nothing; any other level prints one line, flushed at once so it appears in
    // the tool's standard output without waiting on buffering.
    if (level == RADX_VERBOSE_LEVEL_NONE) return;
    std::printf("stand-in: verbose level %d\n", static_cast<int>(level));
    std::fflush(stdout);
}
RADX_EXPORT void radx_set_logger_file(const char *) {}

}  // extern "C"

// Produces exactly what radx_create_from_rjpeg accepts, provided temps holds width * height
// values; any other count fails the size check there.
std::vector<uint8_t> fake_rjpeg(uint32_t width, uint32_t height, const std::vector<float> &temps) {
    std::vector<uint8_t> b(16 + temps.size() * 4);
    std::memcpy(b.data(), "RADXFAKE", 8);
    // Writes each dimension least significant byte first, the order u32le reads back.
    for (int i = 0; i < 4; ++i) {
        b[8 + i] = static_cast<uint8_t>(width >> (8 * i));
        b[12 + i] = static_cast<uint8_t>(height >> (8 * i));
    }
    std::memcpy(b.data() + 16, temps.data(), temps.size() * 4);
    return b;
}
