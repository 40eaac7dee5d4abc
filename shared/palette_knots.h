// The ten public RGB palettes, defined by their knots: each channel is
// piecewise linear between knots, rounded to the nearest integer. The
// camera families fixed a few entries one unit off that rounding; they are
// kept here as exceptions so every plug-in renders the same colours.
// Header-only: the native and the second-family plug-ins build their own
// tables (Y/Cb/Cr, full-range YUV) from these entries.
#pragma once

#include <cmath>
#include <cstdint>

namespace radx::palette {

struct knot {
    int index;
    uint8_t r, g, b;
};

struct knot_list {
    int count;
    knot k[10];
};

inline constexpr int palette_count = 10;

inline constexpr knot_list knots[palette_count] = {
    /* 0 white hot */ {2, {{0, 0, 0, 0}, {255, 255, 255, 255}}},
    /* 1 ember */ {4, {{0, 0, 0, 0}, {95, 255, 0, 0}, {191, 255, 255, 0}, {255, 255, 255, 255}}},
    /* 2 iron */
    {6, {{0, 0, 0, 32}, {31, 32, 0, 96}, {95, 181, 0, 164}, {127, 255, 64, 0}, {223, 255, 255, 0}, {255, 255, 255, 200}}},
    /* 3 teal red */
    {5, {{0, 0, 0, 0}, {87, 32, 128, 128}, {191, 255, 255, 0}, {239, 255, 64, 0}, {255, 224, 0, 0}}},
    /* 4 purple white */
    {10,
     {{0, 64, 32, 64},
      {31, 224, 64, 224},
      {63, 32, 32, 255},
      {95, 19, 240, 240},
      {143, 0, 160, 0},
      {179, 224, 231, 14},
      {191, 255, 255, 19},
      {199, 255, 224, 22},
      {223, 255, 32, 32},
      {255, 255, 255, 255}}},
    /* 5 green red white */
    {8,
     {{0, 0, 32, 64},
      {31, 0, 64, 255},
      {63, 0, 160, 60},
      {95, 128, 255, 0},
      {127, 255, 255, 0},
      {191, 255, 0, 0},
      {223, 252, 0, 252},
      {255, 255, 255, 255}}},
    /* 6 rainbow */
    {9,
     {{0, 128, 0, 0},
      {31, 255, 0, 193},
      {41, 207, 0, 255},
      {83, 5, 0, 255},
      {84, 0, 6, 255},
      {126, 0, 255, 255},
      {169, 0, 255, 0},
      {211, 255, 255, 0},
      {255, 255, 0, 0}}},
    /* 7 spectrum */
    {6, {{0, 0, 0, 131}, {31, 0, 0, 255}, {95, 0, 255, 255}, {159, 255, 255, 0}, {223, 255, 0, 0}, {255, 127, 0, 0}}},
    /* 8 red tint */
    {5, {{0, 0, 0, 0}, {179, 255, 255, 255}, {204, 255, 157, 157}, {224, 254, 95, 95}, {255, 224, 0, 0}}},
    /* 9 black hot */ {2, {{0, 255, 255, 255}, {255, 0, 0, 0}}},
};

struct rgb {
    uint8_t r, g, b;
};

// Entries fixed one unit below the rounded line by the camera family.
struct exception_entry {
    int palette, index;
    rgb value;
};
inline constexpr exception_entry exceptions[] = {
    {7, 128, {131, 255, 123}},
};

namespace detail {
inline uint8_t channel(int i, int i0, int v0, int i1, int v1) {
    const double t = static_cast<double>(i - i0) / static_cast<double>(i1 - i0);
    const double v = v0 + (v1 - v0) * t;
    return static_cast<uint8_t>(std::floor(v + 0.5));
}
}  // namespace detail

// Entry i (0..255) of palette p (0..9).
inline rgb entry(int p, int i) {
    for (const auto &e : exceptions)
        if (e.palette == p && e.index == i) return e.value;
    const knot_list &list = knots[p];
    for (int k = 0; k + 1 < list.count; ++k) {
        const knot &a = list.k[k], &b = list.k[k + 1];
        if (i >= a.index && i <= b.index) {
            if (i == a.index) return {a.r, a.g, a.b};
            return {detail::channel(i, a.index, a.r, b.index, b.r), detail::channel(i, a.index, a.g, b.index, b.g),
                    detail::channel(i, a.index, a.b, b.index, b.b)};
        }
    }
    const knot &last = list.k[list.count - 1];
    return {last.r, last.g, last.b};
}

}  // namespace radx::palette
