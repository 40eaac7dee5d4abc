#!/usr/bin/env python3
"""Writes curve_tables.cpp and palettes.cpp of libv_lumo.

The camera family fixes its ten curve tables and ten palettes only by a few
telling values; everything in between is ours. Curves are monotone cubic
(Fritsch-Carlson) through the telling points, flat outside the ramp, and the
ramp leaves the flat ends exactly at the stated indices. Palettes are monotone
cubic per channel through entries 0, 32, ..., 224, 255, so no channel
overshoots its neighbouring knots.

Run by hand from this folder; the build only compiles the output:
    python3 generate_tables.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.dirname(HERE)

CURVE_SIZE = 16384
TELLING_INDEX = [0, 4096, 8192, 12288, 16383]

# table: (values at TELLING_INDEX, flat below index, flat from index)
CURVES = [
    ([-300, 1526, 3849, 5213, 5700], 2895, 14595),
    ([-300, 397, 1313, 1600, 1600], 2324, 10079),
    ([-100, 1525, 3708, 5100, 5100], 2961, 11780),
    ([-300, 326, 1064, 1589, 1600], 2178, 12364),
    ([-100, 1818, 4012, 5100, 5100], 2974, 11650),
    ([-300, 326, 1064, 1589, 1600], 2178, 12364),
    ([-300, 326, 1059, 1589, 1600], 2178, 12364),
    ([-100, 1525, 3727, 5100, 5100], 2943, 11542),
    ([-300, 326, 1064, 1589, 1600], 2178, 12364),
    ([-100, 1818, 4012, 5100, 5100], 2974, 11650),
]

PALETTE_INDEX = [0, 32, 64, 96, 128, 160, 192, 224, 255]
PALETTES = [
    ("white hot", [(1,1,1),(27,27,27),(52,52,52),(81,81,81),(132,132,132),(190,190,190),(246,246,246),(252,252,252),(254,254,254)]),
    ("ember", [(1,1,1),(94,1,0),(189,0,0),(255,25,1),(255,119,1),(255,212,0),(255,255,73),(255,255,200),(254,254,254)]),
    ("iron", [(1,0,32),(41,0,101),(101,0,128),(140,0,146),(193,11,136),(255,155,0),(254,238,0),(255,255,116),(255,255,200)]),
    ("teal red", [(1,1,1),(13,52,52),(25,103,102),(69,149,106),(144,193,63),(220,234,20),(255,180,0),(250,54,0),(223,0,0)]),
    ("purple white", [(64,32,63),(218,62,224),(32,38,255),(18,238,234),(5,185,74),(106,193,7),(254,250,19),(255,38,38),(254,254,254)]),
    ("green red white", [(1,32,65),(0,75,230),(27,181,47),(166,255,0),(255,204,0),(255,65,0),(254,0,147),(255,147,254),(255,255,255)]),
    ("rainbow", [(127,0,0),(235,0,218),(69,0,255),(0,128,255),(0,255,173),(33,254,0),(245,255,0),(254,78,0),(255,0,0)]),
    ("spectrum", [(0,0,132),(0,15,255),(0,154,254),(39,255,216),(178,255,76),(255,193,0),(255,53,1),(182,0,0),(127,0,0)]),
    ("red tint", [(1,1,1),(50,50,50),(100,100,100),(150,150,150),(198,198,198),(248,248,248),(255,139,140),(238,42,42),(223,0,0)]),
    ("black hot", [(254,254,254),(219,219,219),(184,184,184),(150,150,150),(115,115,115),(80,80,80),(45,45,45),(13,13,13),(0,0,0)]),
]


def pchip(xs, ys):
    """Fritsch-Carlson monotone cubic through (xs, ys); returns f(x)."""
    n = len(xs)
    h = [xs[i + 1] - xs[i] for i in range(n - 1)]
    d = [(ys[i + 1] - ys[i]) / h[i] for i in range(n - 1)]
    m = [0.0] * n
    for i in range(1, n - 1):
        if d[i - 1] * d[i] <= 0:
            m[i] = 0.0
        else:
            w1 = 2 * h[i] + h[i - 1]
            w2 = h[i] + 2 * h[i - 1]
            m[i] = (w1 + w2) / (w1 / d[i - 1] + w2 / d[i])

    def end(h0, h1, d0, d1):
        if n == 2:
            return d0
        s = ((2 * h0 + h1) * d0 - h0 * d1) / (h0 + h1)
        if s * d0 <= 0:
            return 0.0
        if d0 * d1 <= 0 and abs(s) > abs(3 * d0):
            return 3 * d0
        return s

    m[0] = end(h[0], h[1] if n > 2 else 0, d[0], d[1] if n > 2 else 0)
    m[-1] = end(h[-1], h[-2] if n > 2 else 0, d[-1], d[-2] if n > 2 else 0)

    def f(x):
        if x <= xs[0]:
            return ys[0]
        if x >= xs[-1]:
            return ys[-1]
        k = 0
        while xs[k + 1] < x:
            k += 1
        t = (x - xs[k]) / h[k]
        t2, t3 = t * t, t * t * t
        return ((2 * t3 - 3 * t2 + 1) * ys[k] + (t3 - 2 * t2 + t) * h[k] * m[k]
                + (-2 * t3 + 3 * t2) * ys[k + 1] + (t3 - t2) * h[k] * m[k + 1])
    return f


def rnd(v):
    # Half away from zero, so the table does not depend on Python's banker's rounding.
    return int(v + 0.5) if v >= 0 else -int(-v + 0.5)


def curve(values, flat_below, flat_from):
    first, last = values[0], values[-1]
    # Knots: the last flat entry below the ramp, the telling rows inside the
    # ramp, the first flat entry above it.
    xs, ys = [flat_below - 1], [first]
    for x, y in zip(TELLING_INDEX[1:-1], values[1:-1]):
        if flat_below <= x < flat_from:
            xs.append(x)
            ys.append(y)
    xs.append(flat_from)
    ys.append(last)
    f = pchip(xs, ys)
    t = [rnd(f(i)) for i in range(CURVE_SIZE)]
    for i in range(flat_below):
        t[i] = first
    for i in range(flat_from, CURVE_SIZE):
        t[i] = last
    # The ramp leaves both flat ends exactly where the family says: clamping
    # a monotone sequence keeps it monotone.
    for i in range(flat_below, flat_from):
        t[i] = min(max(t[i], first + 1), last - 1)
    for x, y in zip(TELLING_INDEX, values):
        assert t[x] == y, (x, t[x], y)
    assert all(t[i] <= t[i + 1] for i in range(CURVE_SIZE - 1))
    return t


def palette(knots):
    chans = []
    for c in range(3):
        f = pchip(PALETTE_INDEX, [k[c] for k in knots])
        chans.append([min(255, max(0, rnd(f(i)))) for i in range(256)])
    out = [(chans[0][i], chans[1][i], chans[2][i]) for i in range(256)]
    for x, k in zip(PALETTE_INDEX, knots):
        assert out[x] == k, (x, out[x], k)
    return out


def write_curves():
    lines = [
        "// Generated by tables/generate_tables.py; edit the generator, not this file.",
        "// Ten count-to-temperature curves of the paramline camera family, tenths of",
        "// a degree Celsius, indexed by the 14-bit curve index.",
        '#include "lumo_tables.h"',
        "",
        "namespace lumo {",
        "",
        "const int16_t curve_tables[curve_table_count][curve_size] = {",
    ]
    for n, (values, lo, hi) in enumerate(CURVES):
        t = curve(values, lo, hi)
        lines.append("    // table %d: %.1f to %.1f degC, flat below %d and from %d" % (n, values[0] / 10, values[-1] / 10, lo, hi))
        lines.append("    {")
        for i in range(0, CURVE_SIZE, 16):
            lines.append("        " + ", ".join(str(v) for v in t[i:i + 16]) + ",")
        lines.append("    },")
    lines += ["};", "", "}  // namespace lumo", ""]
    with open(os.path.join(OUT, "curve_tables.cpp"), "w") as fh:
        fh.write("\n".join(lines))


def write_palettes():
    lines = [
        "// Generated by tables/generate_tables.py; edit the generator, not this file.",
        "// Ten palettes of 256 entries, entry 0 the cold end, each entry stored as",
        "// blue, green, red as the camera family keeps them.",
        '#include "lumo_tables.h"',
        "",
        "namespace lumo {",
        "",
        "const uint8_t palettes[palette_count][256][3] = {",
    ]
    for n, (name, knots) in enumerate(PALETTES):
        p = palette(knots)
        lines.append("    // %d: %s" % (n, name))
        lines.append("    {")
        for i in range(0, 256, 8):
            lines.append("        " + " ".join("{%d, %d, %d}," % (b, g, r) for (r, g, b) in p[i:i + 8]))
        lines.append("    },")
    lines += ["};", "", "}  // namespace lumo", ""]
    with open(os.path.join(OUT, "palettes.cpp"), "w") as fh:
        fh.write("\n".join(lines))


if __name__ == "__main__":
    write_curves()
    write_palettes()
