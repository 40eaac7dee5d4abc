// Everything is drawn through one clipped pixel setter, so a picture of any
// size, even one row high, gets a strip without a write outside it.
#include "legend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "bitmap_font.h"
#include "failure.h"

namespace radx::cli {

// Non-finite temperatures print as 0.0, so a label never reads "nan". "%.1f" turns values like
// -0.04 into "-0.0", which is normalised to "0.0".
std::string legend_label(float celsius) {
    char buf[48];
    const double v = std::isfinite(celsius) ? static_cast<double>(celsius) : 0.0;
    std::snprintf(buf, sizeof buf, "%.1f", v);
    std::string s(buf);
    if (s == "-0.0") s = "0.0";
    return s + font::degree + "C";
}

// Worked example with top 10 and bottom 110 (span 100): y=10 gives 255, y=60 gives (50*255+50)/100
// = 128, and y=110 gives 0. Rows outside the span are clamped to the ends, and a bar of no height
// gets the hot end.
uint8_t bar_entry(int y, int top, int bottom) {
    if (bottom <= top) return 255;
    const int span = bottom - top;
    const int from_bottom = std::clamp(bottom - y, 0, span);
    return static_cast<uint8_t>((from_bottom * 255 + span / 2) / span);
}

namespace {
struct canvas {
    rgb_image &img;
    void put(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        // Every write passes this bounds check, which is why the bar and the labels can be placed
        // without checking their own coordinates.
        if (x < 0 || y < 0 || x >= static_cast<int>(img.width) || y >= static_cast<int>(img.height)) return;
        uint8_t *p = img.rgb.data() + (size_t(y) * img.width + size_t(x)) * 3;
        p[0] = r, p[1] = g, p[2] = b;
    }
    void text(int x, int y, const std::string &s, int scale) {
        for (char c : s) {
            if (const auto *g = font::glyph(c)) {
                for (int row = 0; row < font::glyph_height; ++row)
                    for (int col = 0; col < font::glyph_width; ++col)
                        if ((*g)[row] & (0x10 >> col))
                            for (int dy = 0; dy < scale; ++dy)
                                for (int dx = 0; dx < scale; ++dx)
                                    put(x + col * scale + dx, y + row * scale + dy, 255, 255, 255);
            }
            // The pen advances even for a character with no glyph, so an unknown byte leaves a
            // blank cell instead of shifting the text.
            x += font::advance * scale;
        }
    }
};
}  // namespace

rgb_image with_legend(const rgb_image &picture, const RADX_PSEUDO_COLOR_LUT_t &lut, RADX_PSEUDO_COLOR_t palette,
                      float low, float high) {
    // The palette indexes the lut's color arrays below, so a value outside
    // 0..RADX_PSEUDO_COLOR_NUM-1 has to be refused first.
    if (palette < 0 || palette >= RADX_PSEUDO_COLOR_NUM)
        throw failure("palette value " + std::to_string(palette) + " has no legend colors");
    // Labels grow with the picture so they stay readable on large frames.
    const int h = static_cast<int>(picture.height);
    // A height of 479 rows gives scale 1, 480 gives 2 and 720 gives 3.
    const int scale = std::max(1, h / 240);
    const int glyph_h = font::glyph_height * scale;
    const float mid = low + (high - low) / 2.0f;
    const std::string labels[3] = {legend_label(high), legend_label(mid), legend_label(low)};
    int label_w = 0;
    for (const auto &l : labels) label_w = std::max(label_w, font::text_width(l) * scale);
    const int margin = 4 * scale, bar_w = 12 * scale;
    // For example, with scale 1 and labels 40 pixels wide, the strip is 4 + 12 + 4 + 40 + 4 = 64
    // pixels.
    const int strip_w = margin + bar_w + margin + label_w + margin;

    rgb_image out;
    out.width = picture.width + static_cast<uint32_t>(strip_w);
    out.height = picture.height;
    // The whole output starts dark gray, so the strip needs no separate fill; the picture's rows
    // are then copied over the left part.
    out.rgb.assign(size_t{out.width} * out.height * 3, 24);   // dark gray strip
    for (uint32_t y = 0; y < picture.height; ++y)
        std::copy_n(picture.rgb.begin() + size_t{y} * picture.width * 3, size_t{picture.width} * 3,
                    out.rgb.begin() + size_t{y} * out.width * 3);

    canvas c{out};
    // The bar's ends sit at the centres of the top and bottom labels.
    const bool room_for_labels = h >= 3 * glyph_h;
    const int top = room_for_labels ? glyph_h / 2 : 0;
    const int bottom = room_for_labels ? h - 1 - glyph_h / 2 : h - 1;
    const int bar_x = static_cast<int>(picture.width) + margin;
    for (int y = top; y <= bottom; ++y) {
        const uint8_t e = bar_entry(y, top, bottom);
        for (int x = bar_x; x < bar_x + bar_w; ++x)
            c.put(x, y, lut.red[palette][e], lut.green[palette][e], lut.blue[palette][e]);
    }
    if (room_for_labels) {
        const int text_x = bar_x + bar_w + margin;
        const int rows[3] = {top, (top + bottom) / 2, bottom};
        // Subtracting half a glyph height centres each label on its row of the bar; labels near
        // the edges are clipped by put.
        for (int i = 0; i < 3; ++i) c.text(text_x, rows[i] - glyph_h / 2, labels[i], scale);
    }
    return out;
}

}  // namespace radx::cli
