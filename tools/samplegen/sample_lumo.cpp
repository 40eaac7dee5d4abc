// The paramline family's sample files. Counts are made by running the
// camera's conversion backwards: the 0.95 high-temperature term, the
// emissivity step against the 23.0 degC ambient, the curve (the same
// monotone cubic through the same telling points), then the gain and base
// of the coefficient set. Readings come back within a fraction of a degree
// of the scene, except where the 0.95 term leaves a gap (155.0 to 157.4 degC
// cannot be read at all).
#include "sample_lumo.h"

#include <algorithm>
#include <cmath>

#include "samples.h"

namespace radx::samples {

namespace {

constexpr uint16_t humidity_pct = 55;
constexpr uint16_t distance_tenths_m = 30;
constexpr int16_t reflection_tenths = 230;

// Coefficients at 3.0 m and 55 %: l = -20, G = 4100, K = -60,
// I = 5005 * 4100 / 5000 = 4104, L = 4104 * 998 / 1000 = 4095,
// base = 4104 * 230 / 1000 + 300 - 60 = 1183. Counts run from about
// 2000 to 30000.
constexpr int32_t coeff_a2 = 2, coeff_a1 = 150, coeff_b2 = 1, coeff_b1 = -40, coeff_r = 230, coeff_q = 300;
constexpr int16_t coeff_a0 = 4100, coeff_b0 = -60;
constexpr uint16_t coeff_e = 998;

struct knot {
    int32_t index;
    int32_t tenths;
};

// Telling points of the ten curves: the end of the lower flat part, the
// telling rows inside the ramp, the start of the upper flat part.
std::vector<knot> curve_knots(int table) {
    struct row { int32_t v[5]; int32_t below, from; };
    static const row rows[10] = {
        {{-300, 1526, 3849, 5213, 5700}, 2895, 14595}, {{-300, 397, 1313, 1600, 1600}, 2324, 10079},
        {{-100, 1525, 3708, 5100, 5100}, 2961, 11780}, {{-300, 326, 1064, 1589, 1600}, 2178, 12364},
        {{-100, 1818, 4012, 5100, 5100}, 2974, 11650}, {{-300, 326, 1064, 1589, 1600}, 2178, 12364},
        {{-300, 326, 1059, 1589, 1600}, 2178, 12364}, {{-100, 1525, 3727, 5100, 5100}, 2943, 11542},
        {{-300, 326, 1064, 1589, 1600}, 2178, 12364}, {{-100, 1818, 4012, 5100, 5100}, 2974, 11650},
    };
    const row &r = rows[table];
    std::vector<knot> k{{r.below - 1, r.v[0]}};
    const int32_t at[3] = {4096, 8192, 12288};
    for (int i = 0; i < 3; ++i)
        if (at[i] >= r.below && at[i] < r.from) k.push_back({at[i], r.v[i + 1]});
    k.push_back({r.from, r.v[4]});
    return k;
}

int table_for(uint8_t set, int16_t flag) {
    const bool high = flag != 0;
    switch (set) {
    case 2: return high ? 4 : 5;
    case 3: return high ? 0 : 1;
    case 10: return high ? 9 : 8;
    case 11: return high ? 7 : 6;
    default: return high ? 2 : 3;
    }
}

// The plug-in's curves are monotone cubics (Fritsch-Carlson) through these
// knots; the same spline here gives counts that read back to within one
// curve step.
std::vector<int32_t> curve_table(const std::vector<knot> &k) {
    const size_t n = k.size();
    std::vector<double> h(n - 1), d(n - 1), m(n, 0.0);
    for (size_t i = 0; i + 1 < n; ++i) {
        h[i] = k[i + 1].index - k[i].index;
        d[i] = (k[i + 1].tenths - k[i].tenths) / h[i];
    }
    for (size_t i = 1; i + 1 < n; ++i) {
        if (d[i - 1] * d[i] <= 0) continue;
        const double w1 = 2 * h[i] + h[i - 1], w2 = h[i] + 2 * h[i - 1];
        m[i] = (w1 + w2) / (w1 / d[i - 1] + w2 / d[i]);
    }
    auto end_slope = [&](double h0, double h1, double d0, double d1) {
        if (n == 2) return d0;
        const double s = ((2 * h0 + h1) * d0 - h0 * d1) / (h0 + h1);
        if (s * d0 <= 0) return 0.0;
        if (d0 * d1 <= 0 && std::fabs(s) > std::fabs(3 * d0)) return 3 * d0;
        return s;
    };
    m[0] = end_slope(h[0], n > 2 ? h[1] : 0, d[0], n > 2 ? d[1] : 0);
    m[n - 1] = end_slope(h[n - 2], n > 2 ? h[n - 3] : 0, d[n - 2], n > 2 ? d[n - 3] : 0);
    std::vector<int32_t> table(16384);
    size_t seg = 0;
    for (int32_t x = 0; x < 16384; ++x) {
        double v;
        if (x <= k.front().index) {
            v = k.front().tenths;
        } else if (x >= k.back().index) {
            v = k.back().tenths;
        } else {
            while (k[seg + 1].index < x) ++seg;
            const double t = (x - k[seg].index) / h[seg], t2 = t * t, t3 = t2 * t;
            v = (2 * t3 - 3 * t2 + 1) * k[seg].tenths + (t3 - 2 * t2 + t) * h[seg] * m[seg] +
                (-2 * t3 + 3 * t2) * k[seg + 1].tenths + (t3 - t2) * h[seg] * m[seg + 1];
        }
        table[x] = static_cast<int32_t>(std::lround(v));
    }
    return table;
}

int32_t first_index_at_least(const std::vector<int32_t> &table, double tenths) {
    const auto it = std::lower_bound(table.begin(), table.end(), tenths,
                                     [](int32_t entry, double t) { return entry < t; });
    return it == table.end() ? 16383 : static_cast<int32_t>(it - table.begin());
}

struct gain_base {
    int32_t gain;
    int32_t base;
};

gain_base coefficients() {
    const int32_t l = distance_tenths_m - 50;
    const int32_t g = static_cast<uint16_t>(coeff_a0 + (coeff_a2 * l * l + coeff_a1 * l) / 10000);
    const int32_t k = static_cast<int16_t>(coeff_b0 + (coeff_b2 * l * l + coeff_b1 * l) / 10000);
    const int32_t i = static_cast<uint16_t>((5060 - humidity_pct) * g / 5000);
    const int32_t gain = static_cast<uint16_t>(i * coeff_e / 1000);
    const int32_t base = static_cast<int16_t>(i * coeff_r / 1000 + coeff_q + k);
    return {gain, base};
}

void put_i32(bytes &b, size_t o, int32_t v) { put_u32le(b, o, static_cast<uint32_t>(v)); }

}  // namespace

bytes lumo_paramline(const lumo_sample_options &o) {
    bytes p(300, 0);
    p[0] = 0xAA;
    p[1] = 0x55;
    put_u16le(p, 2, 0x0100);
    put_u16le(p, 4, humidity_pct);
    put_u16le(p, 6, distance_tenths_m);
    put_u16le(p, 8, o.emissivity);
    put_u16le(p, 10, static_cast<uint16_t>(reflection_tenths));
    put_u16le(p, 22, static_cast<uint16_t>(o.temperature_offset));
    put_u16le(p, 36, static_cast<uint16_t>(o.range_flag));
    put_u16le(p, 156, o.palette);
    put_u16le(p, 186, 2);  // container version
    p[232] = o.curve_set;
    p[233] = '$';
    p[234] = 3;            // curve version
    put_i32(p, 240, coeff_a2);
    put_i32(p, 244, coeff_a1);
    put_u16le(p, 248, static_cast<uint16_t>(coeff_a0));
    put_i32(p, 250, coeff_b2);
    put_i32(p, 254, coeff_b1);
    put_u16le(p, 258, static_cast<uint16_t>(coeff_b0));
    put_u16le(p, 260, coeff_e);
    put_i32(p, 262, coeff_r);
    put_i32(p, 266, coeff_q);
    return p;
}

std::vector<int16_t> lumo_counts(const std::vector<float> &celsius, const lumo_sample_options &o) {
    const std::vector<int32_t> table = curve_table(curve_knots(table_for(o.curve_set, o.range_flag)));
    const gain_base cb = coefficients();
    const int32_t e = std::max<int32_t>(o.emissivity, 50);
    const double tb = (reflection_tenths + 2735) / 10.0;  // reflected equals ambient: 23.0 degC
    const double tb4 = tb * tb * tb * tb;
    std::vector<int16_t> out(celsius.size());
    for (size_t i = 0; i < celsius.size(); ++i) {
        double t = celsius[i] * 10.0;  // tenths
        // Undo the 0.95 term: T + (T^2 + 21148 T) / 10^6 - 12 = t.
        if (e == 95 && t > 1550 + 23.2) t = std::sqrt(t * 1e6 + 12e6 + 510574.0 * 510574.0) - 510574.0;
        double w = t;
        if (e < 100) {
            const double tk = (t + 2735) / 10.0;
            const double apparent4 = tb4 + (tk * tk * tk * tk - tb4) * (e + 1) / 100.0;
            w = 10.0 * std::pow(std::max(apparent4, 0.0), 0.25) - 2735;
        }
        const int32_t index = first_index_at_least(table, w - o.temperature_offset);
        // The plug-in truncates count * gain / 8192: the smallest count that reaches the index.
        const double count = std::ceil((index - cb.base) * 8192.0 / cb.gain);
        out[i] = static_cast<int16_t>(std::clamp(count, -32768.0, 32767.0));
    }
    return out;
}

bytes lumo_file(const lumo_sample_options &o) {
    const std::vector<float> scene = scene_celsius(640, 512, o.scene);
    const std::vector<int16_t> counts = lumo_counts(scene, o);
    bytes raw(counts.size() * 2);
    for (size_t i = 0; i < counts.size(); ++i) put_u16le(raw, 2 * i, static_cast<uint16_t>(counts[i]));

    bytes app4(32, 0);
    const uint8_t lead[12] = {0xFF, 0xD2, 0xD1, 0xFF, 'l', 'u', 'm', 'o', 0, 0, 0, 0};
    std::copy(std::begin(lead), std::end(lead), app4.begin());
    const bytes paramline = lumo_paramline(o);
    app4.insert(app4.end(), paramline.begin(), paramline.end());

    bytes extra(256);
    for (size_t i = 0; i < extra.size(); ++i) extra[i] = static_cast<uint8_t>(i * 37 + 11);

    exif_options eo;
    eo.order = o.exif_order;
    return rjpeg_writer()
        .exif("Velto", "LM640", 640, 512, eo)
        .app(3, raw)
        .app(4, app4)
        .app(5, extra)
        .preview_gray(640, 512, gray_preview(scene))
        .build();
}

std::vector<sample_file> lumo_samples() {
    struct entry {
        const char *name;
        uint8_t set;
        int16_t flag;
        byte_order order;
        uint16_t palette;
        int16_t offset;
        bool hot;
    };
    const entry entries[] = {
        {"lumo_set1_low_le_640x512.jpg", 1, 0, byte_order::little, 2, 0, false},
        {"lumo_set2_high_be_640x512.jpg", 2, 1, byte_order::big, 1, 0, true},
        {"lumo_set3_low_be_640x512.jpg", 3, 0, byte_order::big, 6, -5, false},
        {"lumo_set10_high_le_640x512.jpg", 10, 1, byte_order::little, 7, 0, true},
        {"lumo_set11_low_le_640x512.jpg", 11, 0, byte_order::little, 0, 3, false},
    };
    std::vector<sample_file> out;
    uint32_t seed = 70;
    for (const entry &e : entries) {
        lumo_sample_options o;
        o.curve_set = e.set;
        o.range_flag = e.flag;
        o.exif_order = e.order;
        o.palette = e.palette;
        o.temperature_offset = e.offset;
        o.scene.seed = ++seed;
        if (e.hot) {
            // A furnace door: a hot spot far above the low range.
            o.scene.hot_spot_c = 480.0f;
            o.scene.background_low_c = 5.0f;
            o.scene.background_high_c = 35.0f;
            o.scene.cold_spot_c = 0.0f;  // the high range starts at -10 degC
        }
        out.push_back({"lumo", e.name, lumo_file(o)});
    }
    return out;
}

}  // namespace radx::samples
