// The ten palettes under the library's own color_mode codes, each in RGB
// and in full-range YUV form (256 entries of 3 bytes).
#pragma once

#include <cstdint>

namespace zevaroravira {

inline constexpr int palette_entries = 256;
inline constexpr int palette_bytes = 3 * palette_entries;  // 768

// True for 1 and 3..11.
constexpr bool color_mode_supported(int64_t color_mode) {
    return color_mode == 1 || (color_mode >= 3 && color_mode <= 11);
}

// 768 bytes R,G,B / Y,U,V of a supported mode; nullptr for any other.
const uint8_t *rgb_palette(int64_t color_mode);
const uint8_t *yuv_palette(int64_t color_mode);

// The public palette number (0..9) a supported mode shows; -1 otherwise.
int public_palette_of(int64_t color_mode);

}  // namespace zevaroravira
