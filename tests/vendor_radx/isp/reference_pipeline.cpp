// The reference pipeline. Written for reading, not for speed: each node is a
// loop over the whole image into a fresh vector, as the plug-in's nodes hand
// images from one to the next.
#include "reference_pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "palette_knots.h"

namespace radx::reference {

namespace {

// Holds a value to the closed range from 0 to top.
double clamp_top(double v) {
    if (v < 0.0) return 0.0;
    if (v > top) return top;
    return v;
}

// Sensor counts per unit of the 8.8 domain.
double counts_per_unit(int bit_depth) { return std::pow(2.0, bit_depth - 8); }

// ---- palette table ------------------------------------------------------

bool same(rgb8 a, rgb8 b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// The quarter steps within a quarter of v: nearest first, then the other
// side (equal to the first when v sits on a step).
void quarter_steps(double v, double out[2]) {
    // For example, v 60.1 gives down 60.0 and up 60.25; 0.1 is at most 0.15, so the nearest step,
    // 60.0, comes first.
    const double down = std::floor(v * 4.0) / 4.0;
    const double up = std::ceil(v * 4.0) / 4.0;
    if (v - down <= up - v) {
        out[0] = down;
        out[1] = up;
    } else {
        out[0] = up;
        out[1] = down;
    }
}

// For each palette entry it takes the public RGB, computes its exact studio-range YCbCr and tries
// the eight combinations of nearest and other quarter steps. It keeps the first combination that
// table_entry_to_rgb turns back into the same RGB.
ycc_palettes build() {
    ycc_palettes t{};
    for (int p = 0; p < 10; ++p) {
        for (int i = 0; i < 256; ++i) {
            const palette::rgb pub = palette::entry(p, i);
            const rgb8 want{pub.r, pub.g, pub.b};
            const ycc f = studio_formula(want);
            double ys[2], cbs[2], crs[2];
            quarter_steps(f.y, ys);
            quarter_steps(f.cb, cbs);
            quarter_steps(f.cr, crs);
            // Fewest moves away from the nearest steps first.
            static const int order[8][3] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0},
                                            {0, 1, 1}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1}};
            bool found = false;
            for (const auto &o : order) {
                if (same(table_entry_to_rgb(ys[o[0]], cbs[o[1]], crs[o[2]]), want)) {
                    t.y[p][i] = ys[o[0]];
                    t.cb[p][i] = cbs[o[1]];
                    t.cr[p][i] = crs[o[2]];
                    found = true;
                    break;
                }
            }
            if (!found) std::abort();   // no quarter steps convert back: the reference itself is wrong
        }
    }
    return t;
}

// ---- nodes ---------------------------------------------------------------

// "sen". A 14-bit sensor's counts above 16383 would leave the domain: they
// are held at its top.
std::vector<double> sen(const isp_input &in) {
    // Each count is two little-endian bytes, scaled by 2^-(depth - 8): at 16 bits, 10000 counts is
    // 39.0625 units.
    const size_t n = size_t{in.width} * in.height;
    std::vector<double> out(n);
    for (size_t i = 0; i < n; ++i) {
        const unsigned c = unsigned{in.raw[2 * i]} + 256u * unsigned{in.raw[2 * i + 1]};
        double v = double(c) * std::pow(2.0, -(in.bit_depth - 8));
        if (v > top) v = top;
        out[i] = v;
    }
    return out;
}

// "isotherm": bounds included.
std::vector<uint8_t> isotherm_map(const std::vector<double> &image, double low, double high) {
    std::vector<uint8_t> map(image.size());
    for (size_t i = 0; i < image.size(); ++i) map[i] = (low <= image[i] && image[i] <= high) ? 1 : 0;
    return map;
}

// Returns the first bin at which the running sum reaches the threshold, or 1023 when it never
// does.
int first_bin_reaching(const double norm[1024], double threshold) {
    double sum = 0.0;
    for (int k = 0; k < 1024; ++k) {
        sum = sum + norm[k];
        if (sum >= threshold) return k;
    }
    return 1023;
}

// An empty or inverted range leaves the image unstretched. Otherwise it maps linearly, e.g. low
// 10, high 20 and v 15 give top / 2.
std::vector<double> stretch(const std::vector<double> &image, double low, double high) {
    if (high <= low) return image;
    std::vector<double> out(image.size());
    for (size_t i = 0; i < image.size(); ++i) {
        const double v = image[i];
        double o;
        if (v < low)
            o = 0.0;
        else if (v > high)
            o = top;
        else
            o = (v - low) * top / (high - low);
        out[i] = clamp_top(o);
    }
    return out;
}

// Takes the integer part i and the next entry j, both capped at 255, and the fraction f. At v of
// 255 or more, j equals i, f becomes 0 and the last entry is returned. For example, v 12.25 gives
// table[12] + 0.25 x (table[13] - table[12]).
double interpolate(const double *table, double v) {
    int i = int(std::trunc(v));
    if (i > 255) i = 255;
    int j = i + 1;
    if (j > 255) j = 255;
    double f = double(j - i);
    if (v - i < f) f = v - i;
    return clamp_top(table[i] + (table[j] - table[i]) * f);
}

}  // namespace

// The standard BT.601 conversion from 8-bit RGB to studio-range YCbCr, unrounded.
ycc studio_formula(rgb8 c) {
    const double R = c.r, G = c.g, B = c.b;
    return {16 + (65.481 * R + 128.553 * G + 24.966 * B) / 255, 128 + (-37.797 * R - 74.203 * G + 112 * B) / 255,
            128 + (112 * R - 93.786 * G - 18.214 * B) / 255};
}

// Inverse conversion that adds 0.5 before truncating, so it rounds, whereas run's y2r stage
// floors.
rgb8 table_entry_to_rgb(double Y, double Cb, double Cr) {
    const double y = (Y - 16) * 1.1644;
    const double cb = Cb - 128;
    const double cr = Cr - 128;
    const double ch[3] = {y + 1.596 * cr, y - 0.3918 * cb - 0.813 * cr, y + 2.0172 * cb};
    uint8_t b[3];
    for (int k = 0; k < 3; ++k) {
        double v = ch[k] + 0.5;
        if (v < 0) v = 0;
        if (v > top) v = top;
        b[k] = uint8_t(std::trunc(v));
    }
    return {b[0], b[1], b[2]};
}

// The table is built once, on the first call, by a function-local static.
const ycc_palettes &palettes() {
    static const ycc_palettes t = build();
    return t;
}

// Histograms the image in quarter-unit bins and rescales the counts to total 256. The low end is
// the first bin reaching 0.5 and the high end the first reaching 255.49609375. A flat image widens
// by a quarter on each side; otherwise the bin range is tightened to the image's actual minimum
// and maximum, or replaced by them when the bins do not give low below high.
range automatic_range(const std::vector<double> &image) {
    unsigned hist[1024] = {};
    double minimum = top, maximum = 0.0;
    for (double v : image) {
        int bin = int(std::trunc(v * 4));
        if (bin > 1023) bin = 1023;   // v <= top: never taken
        ++hist[bin];
        if (v < minimum) minimum = v;
        if (v > maximum) maximum = v;
    }
    double total = 0;
    for (unsigned h : hist) total += double(h);
    // Guards the division for an empty image, whose histogram sums to 0.
    if (total == 0) total = 1;
    double norm[1024];
    for (int k = 0; k < 1024; ++k) norm[k] = double(hist[k]) * 256 / total;

    range r{first_bin_reaching(norm, 0.5) / 4.0, first_bin_reaching(norm, 255.49609375) / 4.0};
    if (minimum == maximum) {
        r.low = std::max(minimum - 0.25, 0.0);
        r.high = std::min(maximum + 0.25, top);
    } else if (r.low < r.high) {
        r.low = std::max(r.low, minimum);
        r.high = std::min(r.high, maximum);
    } else {
        r.low = minimum;
        r.high = maximum;
    }
    return r;
}

// Converts the range to counts, flooring and clamping to the sensor's range, then moves low up to
// the first table value at or above it and high down to the last table value at or below it. Any
// refusal returns the range unchanged, in units.
range snap_to_table(range r, int bit_depth, const uint16_t *ad_lut, uint32_t lut_length) {
    if (ad_lut == nullptr || lut_length == 0) return r;   // "lut_y16 error"
    const double scale = counts_per_unit(bit_depth);
    const double count_top = std::pow(2.0, bit_depth) - 1;
    double lo = std::floor(r.low * scale), hi = std::floor(r.high * scale);
    lo = std::min(std::max(lo, 0.0), count_top);
    hi = std::min(std::max(hi, 0.0), count_top);
    if (lo >= hi) return r;                                            // "thresh error"
    if (lo < ad_lut[0] || hi > ad_lut[lut_length - 1]) return r;       // "thresh overflow"
    uint32_t i = 0;
    while (i < lut_length && ad_lut[i] < lo) ++i;
    const double new_lo = ad_lut[i];
    double new_hi = -1;
    for (uint32_t j = i; j < lut_length; ++j) {
        if (ad_lut[j] == hi) {
            new_hi = ad_lut[j];
            break;
        }
        if (ad_lut[j] > hi) {
            new_hi = ad_lut[j - 1];   // j > 0: ad_lut[0] <= lo < hi
            break;
        }
    }
    if (new_hi < 0) new_hi = ad_lut[lut_length - 1];   // not reached: hi <= last
    // A table step wider than the range turns it over; the range stays as
    // found rather than leaving the image unstretched.
    if (new_hi <= new_lo) return r;                                    // "thresh error"
    return {new_lo / scale, new_hi / scale};
}

// Runs the nodes in the plug-in's order: counts to units, the isotherm map, the colour-bar range
// and stretch, then either floats, or YCbCr from the palettes with brightness, followed by bytes.
result run(const isp_input &input, const image_processing &settings, const uint16_t *ad_lut, uint32_t lut_length,
           const ycc_palettes &table) {
    result res;
    const int depth = input.bit_depth;
    const double scale = counts_per_unit(depth);
    // Brightness 50 gives gain 1.0, 0 gives 0.3 and 100 gives 1.7.
    const double gain = settings.brightness * 1.4 / 100 + 0.3;
    const double iso_low = settings.isotherm_low_ad / scale;
    const double iso_high = settings.isotherm_high_ad / scale;

    // 1 "sen", 2 "isotherm"
    const std::vector<double> gray = sen(input);
    const std::vector<uint8_t> map = isotherm_map(gray, iso_low, iso_high);

    // 3 "str_pc"
    range r;
    if (settings.colorbar_auto) {
        r = automatic_range(gray);
        r = snap_to_table(r, depth, ad_lut, lut_length);
    } else {
        r = {settings.colorbar_low_ad / scale, settings.colorbar_high_ad / scale};
    }
    const std::vector<double> stretched = stretch(gray, r.low, r.high);
    res.low = r.low;
    res.high = r.high;
    // The counts handed back are truncated, e.g. 3.926 units x 256 = 1005.06 gives 1005.
    res.low_count = uint16_t(std::trunc(scale * r.low));
    res.high_count = uint16_t(std::trunc(scale * r.high));

    // The float pipe returns before the palette stage, so the isotherm map and brightness never
    // affect its output.
    if (settings.pipe_type == 1) {
        // "camera", floats
        res.floats.resize(stretched.size());
        for (size_t i = 0; i < stretched.size(); ++i) res.floats[i] = float(stretched[i]);
        return res;
    }

    // 4 "cm_yuv"
    const int p = settings.pseudo_color;
    const bool gray_palette = p == 0 || p == 9;
    // q is the companion palette for the isotherm: palette 2 for gray palettes and palette 0 for
    // the others.
    const int q = gray_palette ? 2 : 0;
    const size_t n = stretched.size();
    std::vector<double> Y(n), Cb(n), Cr(n);
    for (size_t k = 0; k < n; ++k) {
        const double v = stretched[k];
        // A negative value renders as studio black with neutral chroma.
        if (v < 0) {
            Y[k] = 16;
            Cb[k] = 128;
            Cr[k] = 128;
            continue;
        }
        const ycc P{interpolate(table.y[p], v), interpolate(table.cb[p], v), interpolate(table.cr[p], v)};
        const ycc Q{interpolate(table.y[q], v), interpolate(table.cb[q], v), interpolate(table.cr[q], v)};
        ycc c = P;
        if (settings.isotherm_enable) {
            const bool inside = map[k] == 1;
            if (gray_palette)
                c = inside ? Q : P;
            else
                c = inside ? P : Q;
        }
        // Gain applies to luma only and is clamped, e.g. 235 x 1.7 is held at top.
        Y[k] = clamp_top(c.y * gain);
        Cb[k] = c.cb;
        Cr[k] = c.cr;
    }

    // 5 "cfc" is off: a copy. 6 "y2r", 7 "camera", bytes.
    res.rgb.resize(3 * n);
    for (size_t k = 0; k < n; ++k) {
        const double yp = Y[k] - 16, cbp = Cb[k] - 128, crp = Cr[k] - 128;
        const double R = clamp_top(1.1644 * yp + 1.596 * crp);
        const double G = clamp_top(1.1644 * yp - 0.3918 * cbp - 0.813 * crp);
        const double B = clamp_top(1.1644 * yp + 2.0172 * cbp);
        // Flooring, not rounding: a G of 65.98 becomes 65, where table_entry_to_rgb would give 66.
        res.rgb[3 * k] = uint8_t(std::floor(R));
        res.rgb[3 * k + 1] = uint8_t(std::floor(G));
        res.rgb[3 * k + 2] = uint8_t(std::floor(B));
    }
    return res;
}

}  // namespace radx::reference
