// The native plug-in's palettes in studio-range Y/Cb/Cr, on quarter steps.
// Each value is the BT.601 formula of the public RGB entry rounded to the
// nearest quarter; where that nearest quarter does not convert back to the
// very same RGB bytes (near a midpoint), the neighbouring quarter is taken.
// Built once, on first use; C++ makes that initialisation thread-safe.
#include "palettes.h"

#include <array>
#include <cmath>

#include "palette_knots.h"

namespace radx {

namespace {

struct ycc {
    double y, cb, cr;
};

double to_byte(double v) {
    const double w = v + 0.5;
    const double c = w < 0.0 ? 0.0 : (w > 255.99609375 ? 255.99609375 : w);
    return static_cast<double>(static_cast<uint8_t>(c));
}

}  // namespace

// Slot 21's conversion of one stored entry back to RGB bytes.
palette::rgb ycbcr_entry_to_rgb(double Y, double Cb, double Cr) {
    const double y = (Y - 16) * 1.1644;
    const double cb = Cb - 128;
    const double cr = Cr - 128;
    return {static_cast<uint8_t>(to_byte(y + 1.596 * cr)),
            static_cast<uint8_t>(to_byte(y - 0.3918 * cb - 0.813 * cr)),
            static_cast<uint8_t>(to_byte(y + 2.0172 * cb))};
}

namespace {

ycc formula(palette::rgb c) {
    const double r = c.r, g = c.g, b = c.b;
    return {16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255,
            128 + (-37.797 * r - 74.203 * g + 112 * b) / 255,
            128 + (112 * r - 93.786 * g - 18.214 * b) / 255};
}

// Quarter steps within a quarter of v, nearest first.
std::array<double, 3> quarter_candidates(double v) {
    const double nearest = std::round(v * 4) / 4;
    const double other = nearest + (v >= nearest ? 0.25 : -0.25);
    const double third = nearest - (v >= nearest ? 0.25 : -0.25);
    return {nearest, other, third};
}

bool same(palette::rgb a, palette::rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

ycc quarter_entry(palette::rgb want) {
    const ycc f = formula(want);
    const auto ys = quarter_candidates(f.y), cbs = quarter_candidates(f.cb), crs = quarter_candidates(f.cr);
    for (double y : ys)
        for (double cb : cbs)
            for (double cr : crs)
                if (same(ycbcr_entry_to_rgb(y, cb, cr), want)) return {y, cb, cr};
    return {ys[0], cbs[0], crs[0]};
}

std::array<ycbcr_palette, palette::palette_count> build_tables() {
    std::array<ycbcr_palette, palette::palette_count> t{};
    for (int p = 0; p < palette::palette_count; ++p) {
        for (int i = 0; i < 256; ++i) {
            const ycc e = quarter_entry(palette::entry(p, i));
            t[static_cast<size_t>(p)].y[i] = e.y;
            t[static_cast<size_t>(p)].cb[i] = e.cb;
            t[static_cast<size_t>(p)].cr[i] = e.cr;
        }
    }
    return t;
}

const std::array<ycbcr_palette, palette::palette_count> &tables() {
    static const std::array<ycbcr_palette, palette::palette_count> t = build_tables();
    return t;
}

}  // namespace

const ycbcr_palette &palette_ycbcr(int p) {
    // Callers check the index; an out-of-range one must still not read past
    // the table.
    if (p < 0 || p >= palette::palette_count) p = 0;
    return tables()[static_cast<size_t>(p)];
}

void palette_lut_rgb(RADX_PSEUDO_COLOR_LUT_t *lut) {
    if (lut == nullptr) return;
    const auto &t = tables();
    for (int p = 0; p < palette::palette_count; ++p) {
        const ycbcr_palette &pal = t[static_cast<size_t>(p)];
        for (int i = 0; i < 256; ++i) {
            const palette::rgb c = ycbcr_entry_to_rgb(pal.y[i], pal.cb[i], pal.cr[i]);
            lut->red[p][i] = c.r;
            lut->green[p][i] = c.g;
            lut->blue[p][i] = c.b;
        }
    }
}

}  // namespace radx
