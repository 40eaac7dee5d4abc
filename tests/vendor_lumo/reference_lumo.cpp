// Written from the camera's formulas alone; each step in its written order.
#include "reference_lumo.h"

#include <cmath>

#include "lumo_tables.h"

namespace lumo_ref {

namespace {

// 32-bit two's complement wrap of an exact 64-bit intermediate: the same
// low 32 bits that a 32-bit machine product or sum keeps.
int32_t w32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Temperatures below 0 K are taken as 0 K, and a negative radicand as 0.
double pow4(double k) { return k > 0.0 ? std::pow(k, 4.0) : 0.0; }
double root4(double r) { return r > 0.0 ? std::pow(r, 0.25) : 0.0; }

// Emissivity below 50 (0.50) is taken as 50, so 30 becomes 50 while 95 stays 95; both conversions
// use this floored value.
int32_t floor50(uint16_t e) { return e < 50 ? 50 : e; }

// Background temperature in kelvin: reflection when it differs from ambient by more than 20
// tenths, otherwise ambient, then (tenths + 2735) / 10. With reflection 250 and ambient 230 the
// difference is exactly 20, so ambient wins and gives 296.5 K.
double background_k(const measure_state &m) {
    const int32_t r = m.reflection, a = m.ambient;
    int32_t diff = r - a;
    if (diff < 0) diff = -diff;
    const int32_t b = diff > 20 ? r : a;
    return (b + 2735) / 10.0;
}

// The curve table that table_number picks; both conversions index it with a value held within
// 0..16383.
const int16_t *table_of(const std::vector<uint8_t> &p) { return lumo::curve_tables[table_number(p)]; }

}  // namespace

// Little-endian 16-bit read: bytes 0x34, 0x12 give 0x1234. vector::at throws std::out_of_range
// when o + 1 is past the end.
uint16_t u16_at(const std::vector<uint8_t> &p, size_t o) { return static_cast<uint16_t>(p.at(o) + 256 * p.at(o + 1)); }
// The same two bytes reinterpreted as signed, so 0xFFFF reads as -1.
int16_t i16_at(const std::vector<uint8_t> &p, size_t o) { return static_cast<int16_t>(u16_at(p, o)); }
int32_t i32_at(const std::vector<uint8_t> &p, size_t o) {
    // Low half first, each half little-endian.
    const uint32_t v = uint32_t{u16_at(p, o)} + 65536u * uint32_t{u16_at(p, o + 2)};
    return static_cast<int32_t>(v);
}

// Only these four fields come from the paramline; ambient, scale and offset keep their defaults
// 230, 100 and 0.
measure_state state_from_paramline(const std::vector<uint8_t> &p) {
    measure_state m{};
    m.emissivity = u16_at(p, 8);
    m.humidity = u16_at(p, 4);
    m.distance = u16_at(p, 6);
    m.reflection = i16_at(p, 10);
    return m;
}

// Each value is truncated toward zero through int32 before its 16-bit keep. Distance is cut to
// whole metres before scaling, so 2.7 m stores 20 tenths, not 27; reflection 23.45 stores 234.
measure_state state_after_set(measure_state m, float distance, float humidity, float emissivity, float reflection) {
    const float e100 = emissivity * 100;
    m.emissivity = static_cast<uint16_t>(static_cast<int32_t>(e100));
    const int32_t metres = static_cast<int32_t>(distance);
    m.distance = static_cast<uint16_t>(metres * 10);
    m.humidity = static_cast<uint16_t>(static_cast<int32_t>(humidity));
    const float r10 = reflection * 10;
    m.reflection = static_cast<int16_t>(static_cast<int32_t>(r10));
    return m;
}

int32_t check(const std::vector<uint8_t> &p, const measure_state &m) {
    // The first failing rule decides the code. 270 bytes cover the last field coefficient_set
    // reads, the 32-bit Q at bytes 266..269.
    if (p.size() < 270 || p[0] != 0xAA || p[1] != 0x55) return -1;
    if (m.emissivity == 0 || m.emissivity > 100) return -2;
    if (m.humidity > 100) return -3;
    if (m.distance < 5 || m.distance > 5000) return -4;
    if (m.reflection < -400 || m.reflection > 5500) return -5;
    if (m.ambient < -400 || m.ambient > 1000) return -6;
    if (m.scale < 1 || m.scale > 200) return -7;
    if (m.offset < -100 || m.offset > 100) return -8;
    return 0;
}

// Byte 232 picks a pair of tables and a nonzero 16-bit value at 36 picks one of the pair; any set
// other than 2, 3, 10 or 11 falls to tables 2 and 3. Set 3 with a zero at 36 gives table 1.
int32_t table_number(const std::vector<uint8_t> &p) {
    const uint8_t set = p.at(232);
    const bool high = i16_at(p, 36) != 0;
    if (set == 2) return high ? 4 : 5;
    if (set == 3) return high ? 0 : 1;
    if (set == 10) return high ? 9 : 8;
    if (set == 11) return high ? 7 : 6;
    return high ? 2 : 3;
}

coefficients coefficient_set(const std::vector<uint8_t> &p, const measure_state &m) {
    const int32_t a2 = i32_at(p, 240), a1 = i32_at(p, 244), a0 = i16_at(p, 248);
    const int32_t b2 = i32_at(p, 250), b1 = i32_at(p, 254), b0 = i16_at(p, 258);
    const int32_t e = u16_at(p, 260), r = i32_at(p, 262), q = i32_at(p, 266);
    // A distance of 50 tenths gives l = 0, which leaves G = A0 and K = B0.
    const int32_t l = int32_t{m.distance} - 50;
    const int32_t h = m.humidity;
    coefficients c{};
    // G = A0 + (A2 l l + A1 l) / 10000
    int32_t t1 = w32(int64_t{a2} * l);
    // Every product and sum is cut to 32 bits as it is formed, then divided by 10000 with
    // truncation toward zero, so large terms wrap exactly as 32-bit arithmetic would.
    t1 = w32(int64_t{t1} * l);
    int32_t t2 = w32(int64_t{a1} * l);
    int32_t sum = w32(int64_t{t1} + t2);
    // G keeps only the low 16 bits, unsigned.
    c.G = static_cast<uint16_t>(w32(int64_t{a0} + sum / 10000));
    // K = B0 + (B2 l l + B1 l) / 10000
    t1 = w32(int64_t{b2} * l);
    t1 = w32(int64_t{t1} * l);
    t2 = w32(int64_t{b1} * l);
    sum = w32(int64_t{t1} + t2);
    c.K = static_cast<int16_t>(w32(int64_t{b0} + sum / 10000));
    // I = (5060 - h) G / 5000
    c.I = static_cast<uint16_t>(w32(int64_t{5060 - h} * c.G) / 5000);
    // L = I E / 1000
    c.L = static_cast<uint16_t>(w32(int64_t{c.I} * e) / 1000);
    // base = I R / 1000 + Q + K
    int32_t base = w32(int64_t{c.I} * r) / 1000;
    base = w32(int64_t{base} + q);
    base = w32(int64_t{base} + c.K);
    // base keeps only the low 16 bits, signed.
    c.base = static_cast<int16_t>(base);
    return c;
}

float count_to_celsius(int16_t count, const std::vector<uint8_t> &p, const measure_state &m) {
    const coefficients co = coefficient_set(p, m);
    const int16_t *table = table_of(p);
    // 1. U = c L / 8192 + base, to 16 bits signed, clamped
    const int32_t c = count;
    // With L = 8192 and base 0 the index is the count itself: count 5000 gives u = 5000.
    int32_t u = c * int32_t{co.L} / 8192 + co.base;
    // The 16-bit signed keep comes before the clamp, so a sum of 40000 wraps to -25536 and clamps
    // to 0, not to 16383.
    u = static_cast<int16_t>(u);
    if (u < 0) u = 0;
    if (u > 16383) u = 16383;
    // 2. W
    const int32_t w = int32_t{table[u]} + i16_at(p, 22);
    // 3. X, 4. T
    const int32_t e = floor50(m.emissivity);
    int16_t t;
    // At emissivity 100 the radiometric step is skipped and t is W kept to 16 bits.
    if (e >= 100) {
        const int32_t x = w + 2735;
        t = static_cast<int16_t>(x - 2735);
    } else {
        const double tm = (w + 2735) / 10.0;
        const double tb = background_k(m);
        const double tb4 = pow4(tb);
        const double tm4 = pow4(tm);
        // The measured fourth power is scaled by 100 / (e + 1) around the background's; e = 95
        // gives 100 / 96.
        const double radicand = tb4 + (tm4 - tb4) * 100 / (e + 1);
        const double x = 10 * root4(radicand);
        t = static_cast<int16_t>(static_cast<int32_t>(std::trunc(x - 2735)));
    }
    // 5. the 0.95 term, single precision
    float corr = 0.0f;
    // Only for emissivity exactly 95 above 155.0 degC: t = 2000 adds (4000000 + 42296000) /
    // 1000000 - 12 = 34.296 tenths.
    if (e == 95 && t > 1550) {
        const float tf = t;
        corr = (tf * tf + 21148.0f * tf) / 1000000.0f - 12.0f;
    }
    // 6.
    float v = t + corr;
    // Scale is in percent and offset in tenths; scale 100 and offset 0 turn t = 250 into 25.0
    // degC.
    v = v * m.scale;
    v = v / 100;
    v = v + m.offset;
    return v / 10;
}

// Undoes count_to_celsius's steps in reverse order, finds the first table entry at or above the
// target, then inverts the linear count map.
int16_t celsius_to_count(float t, const std::vector<uint8_t> &p, const measure_state &m) {
    const coefficients co = coefficient_set(p, m);
    const int16_t *table = table_of(p);
    const int32_t e = floor50(m.emissivity);
    // 1.
    // Saturated at +-100000 degC: far beyond every table, and no step can
    // overflow from there.
    const float t10 = t * 10;
    int32_t w;
    if (t10 >= 1000000)
        w = 1000000;
    else if (t10 <= -1000000)
        w = -1000000;
    else
        w = static_cast<int32_t>(std::trunc(t10));
    // Inverse of step 6 in integers with truncating division; the saturation above keeps (w -
    // offset) * 100 well inside 32 bits.
    w = (w - m.offset) * 100 / m.scale;
    // 2.
    if (e == 95) {
        // Integer division gives 510574. Step 5 makes v = (t t + 1021148 t) / 1000000 - 12; the
        // next line takes the positive root of that quadratic, used only where the forward rule t
        // > 1550 would have applied.
        const double half = (1000000 + 21148) / 2;
        const double w2 = std::trunc(std::sqrt(w * 1e6 + 12e6 + half * half) - half);
        if (w2 > 1550) w = static_cast<int32_t>(w2);
    }
    // 3.
    if (e < 98) {
        const double tm = (w + 2735) / 10.0;
        const double tb4 = pow4(background_k(m));
        // Inverse of the forward radicand: Tb^4 + (Tm^4 - Tb^4)(e + 1) / 100.
        const double radicand = ((pow4(tm) - tb4) * (e + 1) + 100 * tb4) / 100;
        w = static_cast<int32_t>(std::trunc(10 * root4(radicand) - 2735));
    }
    // 4., 5.
    const int32_t d = w - i16_at(p, 22);
    int32_t u = 16383;  // above the table: the hottest index
    // Linear scan for the first index whose entry reaches d; if none does, u stays 16383.
    for (int32_t i = 0; i < 16384; ++i)
        if (table[i] >= d) {
            u = i;
            break;
        }
    // 6.
    const double count = std::trunc(8192.0 / co.L * (u - co.base));
    if (count < 0) return 0;
    if (count > 16383) return 16383;
    return static_cast<int16_t>(count);
}

namespace {

// hi is the first count, walking down from 32767, at which the running total reaches n; lo the
// same walking up from -32768. With n = 0 the first bin already qualifies, giving -32768 and
// 32767; if n exceeds the total, lo and hi keep their incoming values.
void walk(const std::vector<uint32_t> &hist, uint32_t n, int32_t &lo, int32_t &hi) {
    uint32_t seen = 0;
    for (int32_t c = 32767; c >= -32768; --c) {
        seen += hist[c + 32768];
        if (seen >= n) {
            hi = c;
            break;
        }
    }
    seen = 0;
    for (int32_t c = -32768; c <= 32767; ++c) {
        seen += hist[c + 32768];
        if (seen >= n) {
            lo = c;
            break;
        }
    }
}

template <typename F>
struct map8 {
    F gain, offset;
    // Truncates toward zero, then clamps to 0..255; a NaN, such as an infinite gain times count 0,
    // gives 0.
    int32_t operator()(int32_t c) const {
        const F v = gain * c + offset;
        if (std::isnan(v)) return 0;
        const F tv = std::trunc(v);
        if (tv < 0) return 0;
        if (tv > 255) return 255;
        return static_cast<int32_t>(tv);
    }
};

template <typename F>
map8<F> make_map(int32_t lo, int32_t hi, int32_t brightness) {
    const int32_t span = hi - lo;
    // Narrow spans get extra padding: span 0 pads to 192, giving gain 150 / 192 * 1.5 = 1.171875;
    // spans of 128 or more add 128.
    const int32_t pad = span >= 128 ? 128 : (128 - span) / 2 + 128;
    map8<F> m;
    m.gain = F(150) / (span + pad) * 75 / 50;
    // brightness * 100 / 50 is integer arithmetic; the centre (hi + lo) / 2 maps to twice the
    // brightness, so brightness 50 puts a flat frame at entry 100.
    m.offset = brightness * 100 / 50 - m.gain * (hi + lo) / 2;
    return m;
}

template <typename F>
void paint(const std::vector<int16_t> &counts, const map8<F> &map, int32_t lo, int32_t hi, int16_t iso_hi_count,
           int16_t iso_lo_count, const render_input &in, std::vector<uint8_t> &rgb) {
    // Isotherm limits and bar ends go through the same map as the pixels, so all comparisons are
    // between 8-bit values.
    int32_t iso_high = map(iso_hi_count), iso_low = map(iso_lo_count);
    const int32_t bar_high = map(hi), bar_low = map(lo);
    const uint8_t(*pal)[3] = lumo::palettes[in.palette];
    const uint8_t(*white)[3] = lumo::palettes[0];
    // With a manual bar the isotherm band is narrowed to the bar, never widened.
    if (in.isotherm && in.manual) {
        if (bar_low > iso_low) iso_low = bar_low;
        if (bar_high < iso_high) iso_high = bar_high;
    }
    rgb.assign(counts.size() * 3, 0);
    for (size_t i = 0; i < counts.size(); ++i) {
        int32_t v = map(counts[i]);
        const uint8_t *entry;
        if (in.isotherm) {
            // Strict bounds: a value equal to either limit takes palettes[0].
            if (iso_low < v && v < iso_high)
                entry = pal[v];
            else
                entry = white[v];
        } else {
            // Without isotherm, a manual bar saturates values outside it to entries 0 and 255.
            if (in.manual) {
                if (v < bar_low) v = 0;
                if (v > bar_high) v = 255;
            }
            entry = pal[v];
        }
        // Entry bytes are written in reverse order, third byte first.
        rgb[3 * i + 0] = entry[2];
        rgb[3 * i + 1] = entry[1];
        rgb[3 * i + 2] = entry[0];
    }
}

}  // namespace

int32_t render(const std::vector<int16_t> &counts, const std::vector<uint8_t> &p, const measure_state &m,
               const render_input &in, std::vector<uint8_t> &rgb, float &high, float &low, map_precision precision) {
    std::vector<uint32_t> hist(65536, 0);
    // The offset of 32768 sends counts -32768..32767 to indices 0..65535.
    for (int16_t c : counts) hist[c + 32768] += 1;
    const uint32_t n = static_cast<uint32_t>(counts.size());
    int32_t lo = 0, hi = 0;
    walk(hist, n / 100, lo, hi);

    const int32_t st = check(p, m);
    // On failure rgb, high and low are left unwritten.
    if (st != 0) return st;
    const coefficients co = coefficient_set(p, m);
    if (in.manual) {
        // celsius_to_count divides by L, so a zero L stops here with -1 before any conversion.
        if (co.L == 0) return -1;
        hi = celsius_to_count(in.bar_high, p, m);
        lo = celsius_to_count(in.bar_low, p, m);
        high = in.bar_high;
        low = in.bar_low;
    } else {
        // The reported range trims 0.2%: 327680 pixels give trunc(655.36) = 655, while the map
        // keeps the 1% range found above.
        const uint32_t n2 = static_cast<uint32_t>(std::trunc(n * 0.2 / 100));
        int32_t lo2 = 0, hi2 = 0;
        walk(hist, n2, lo2, hi2);
        high = count_to_celsius(static_cast<int16_t>(hi2), p, m);
        low = count_to_celsius(static_cast<int16_t>(lo2), p, m);
    }
    if (co.L == 0) return -1;
    const int16_t iso_hi = celsius_to_count(in.iso_high, p, m);
    const int16_t iso_lo = celsius_to_count(in.iso_low, p, m);
    // Only the precision of gain and offset differs; the painting is the same.
    if (precision == map_precision::single)
        paint(counts, make_map<float>(lo, hi, in.brightness), lo, hi, iso_hi, iso_lo, in, rgb);
    else
        paint(counts, make_map<double>(lo, hi, in.brightness), lo, hi, iso_hi, iso_lo, in, rgb);
    return 0;
}

// Uses the same trimmed range, padding and gain as make_map at brightness 50, but keeps float
// values clamped to 0..255 without truncating them.
void stretch(const std::vector<int16_t> &counts, std::vector<float> &out) {
    std::vector<uint32_t> hist(65536, 0);
    for (int16_t c : counts) hist[c + 32768] += 1;
    int32_t lo = 0, hi = 0;
    walk(hist, static_cast<uint32_t>(counts.size()) / 100, lo, hi);
    const int32_t span = hi - lo;
    const int32_t pad = span >= 128 ? 128 : (128 - span) / 2 + 128;
    const float gain = 150.0f / (span + pad) * 75 / 50;
    const float offset = 100 - gain * (hi + lo) / 2;
    out.assign(counts.size(), 0.0f);
    for (size_t i = 0; i < counts.size(); ++i) {
        float v = gain * counts[i] + offset;
        if (v < 0) v = 0;
        if (v > 255) v = 255;
        out[i] = v;
    }
}

int16_t tenths_of(float t) {
    // std::round takes halves away from zero, so -1.25 gives -13; results past the 16-bit range
    // saturate.
    const float r = std::round(10 * t);
    if (r >= 32767) return 32767;
    if (r <= -32768) return -32768;
    return static_cast<int16_t>(r);
}

}  // namespace lumo_ref
