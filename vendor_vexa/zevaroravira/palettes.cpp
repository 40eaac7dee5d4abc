// Palettes built once from the public knots: the RGB form is the public
// palette itself, the YUV form its full-range BT.601 conversion. Function-
// local statics make the one-time construction thread-safe.
#include "palettes.h"

#include <array>

#include "palette_knots.h"
#include "pixel_math.h"

namespace zevaroravira {
namespace {

struct palette_tables {
    std::array<std::array<uint8_t, palette_bytes>, 12> rgb{};
    std::array<std::array<uint8_t, palette_bytes>, 12> yuv{};
};

const palette_tables &tables() {
    static const palette_tables built = [] {
        palette_tables t;
        for (int mode = 0; mode < 12; ++mode) {
            const int p = public_palette_of(mode);
            if (p < 0) continue;
            for (int i = 0; i < palette_entries; ++i) {
                const radx::palette::rgb c = radx::palette::entry(p, i);
                const yuv e = yuv_from_rgb(c.r, c.g, c.b);
                const size_t at = static_cast<size_t>(3 * i);
                t.rgb[mode][at] = c.r, t.rgb[mode][at + 1] = c.g, t.rgb[mode][at + 2] = c.b;
                t.yuv[mode][at] = e.y, t.yuv[mode][at + 1] = e.u, t.yuv[mode][at + 2] = e.v;
            }
        }
        return t;
    }();
    return built;
}

}  // namespace

int public_palette_of(int64_t color_mode) {
    // color_mode 1, 3..11 -> white hot, iron, spectrum, purple white,
    // rainbow, red tint, teal red, green red white, ember, black hot.
    constexpr int by_mode[12] = {-1, 0, -1, 2, 7, 4, 6, 8, 3, 5, 1, 9};
    if (color_mode < 0 || color_mode > 11) return -1;
    return by_mode[color_mode];
}

const uint8_t *rgb_palette(int64_t color_mode) {
    return color_mode_supported(color_mode) ? tables().rgb[static_cast<size_t>(color_mode)].data() : nullptr;
}

const uint8_t *yuv_palette(int64_t color_mode) {
    return color_mode_supported(color_mode) ? tables().yuv[static_cast<size_t>(color_mode)].data() : nullptr;
}

}  // namespace zevaroravira
