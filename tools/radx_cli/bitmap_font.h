// A 5 x 7 pixel font with just what a temperature label needs: digits,
// minus, point, blank, degree sign and C. No font library for eleven glyphs.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace radx::cli::font {

inline constexpr int glyph_width = 5;
inline constexpr int glyph_height = 7;
inline constexpr int advance = glyph_width + 1;   // one blank column between glyphs

// The degree sign, as one byte inside label strings.
inline constexpr char degree = '\x01';

// Seven rows, bit 4 the leftmost column; null for characters the font lacks.
const std::array<uint8_t, glyph_height> *glyph(char c);

// Width in pixels of `text` at scale 1 (no trailing blank column).
int text_width(std::string_view text);

}  // namespace radx::cli::font
