// Plain reference of the native measurement arithmetic. Only plausible
// calibration reaches it (the tests build their files themselves), so it
// converts with plain casts where the plug-in must saturate.
#include "reference_model.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace radx::reference {
namespace {

// Reads a little-endian 16-bit value, low byte first: the bytes 0x34, 0x12 give 0x1234.
uint16_t u16_at(const uint8_t *p, int o) { return static_cast<uint16_t>(p[o] | (p[o + 1] << 8)); }
// The same two bytes taken as signed, so 0xFFFF reads as -1.
int16_t i16_at(const uint8_t *p, int o) { return static_cast<int16_t>(u16_at(p, o)); }
// Joins two little-endian halves, the one at o as the low 16 bits and the one at o + 2 as the
// high.
uint32_t u32_at(const uint8_t *p, int o) {
    return static_cast<uint32_t>(u16_at(p, o)) | (static_cast<uint32_t>(u16_at(p, o + 2)) << 16);
}
int32_t i32_at(const uint8_t *p, int o) { return static_cast<int32_t>(u32_at(p, o)); }
// Reinterprets the 32 stored bits as a float through memcpy, so the bit pattern is kept as it is
// rather than converted as an integer.
float f32_at(const uint8_t *p, int o) {
    const uint32_t bits = u32_at(p, o);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// "as i16": the low 16 bits of an integer.
int16_t as_i16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v))); }
// trunc toward zero, then the low 16 bits (values stay well inside 64 bits).
int16_t trunc_i16(double v) { return as_i16(static_cast<int32_t>(static_cast<int64_t>(v))); }

// Fourth powers by plain repeated multiplication, in single precision for the class D steps and
// double for class G, so each side rounds the way its formulas do.
float f4(float x) { return x * x * x * x; }
double d4(double x) { return x * x * x * x; }

}  // namespace

// Each product is formed in single precision and then cast, which truncates toward zero: distance
// 5.9 stores 5, reflection 23.0 stores 230. The ambient word is not set here and keeps its default
// of 230.
stored_params store(float distance, float humidity, float emissivity, float reflection) {
    stored_params p;
    p.distance = static_cast<uint16_t>(distance);
    p.humidity = static_cast<uint16_t>(humidity);
    const float e100 = emissivity * 100.0f;
    const float r10 = reflection * 10.0f;
    p.emissivity = static_cast<uint16_t>(e100);
    p.reflection = static_cast<int16_t>(r10);
    return p;
}

// ---- Class D ----------------------------------------------------------

class_d_header decode_class_d(const uint8_t *p) {
    // Every field is read at a fixed byte offset into the header, so the buffer must reach at
    // least byte 327, where count_offset ends.
    class_d_header h{};
    h.k1 = f32_at(p, 36);
    h.k2 = f32_at(p, 40);
    h.k3 = f32_at(p, 44);
    h.k4 = f32_at(p, 48);
    h.kf = f32_at(p, 52);
    h.b1 = f32_at(p, 56);
    h.b2 = f32_at(p, 60);
    h.distance = u16_at(p, 68);
    h.humidity = u16_at(p, 70);
    h.emiss = u16_at(p, 72);
    h.reflection = i16_at(p, 74);
    h.d1 = u32_at(p, 76);
    h.d2 = u32_at(p, 80);
    h.kj = u16_at(p, 84);
    h.db = i16_at(p, 86);
    h.kk = i16_at(p, 88);
    h.t100 = f32_at(p, 100);
    h.t132 = f32_at(p, 132);
    h.t136 = f32_at(p, 136);
    h.t164 = f32_at(p, 164);
    h.t168 = f32_at(p, 168);
    h.count_offset = u16_at(p, 326);
    return h;
}

// Only these four fields are replaced; the calibration fields decoded from the file stay as they
// were.
void apply(class_d_header &h, const stored_params &p) {
    h.distance = p.distance;
    h.humidity = p.humidity;
    h.emiss = p.emissivity;
    h.reflection = p.reflection;
}

// The temperature is turned into tenths before the search, so the curve holds tenths. The curve
// needs 16384 entries. With curve[0] = -400 and curve[1] = -399, t = -39.94 rounds to -399 and the
// scan from 0 returns 1. If the scan finds no interval, for example because start is already past
// it, the result is 0.
int32_t d_index_of(const std::vector<int16_t> &curve, float t, int32_t start) {
    const float scaled = t * 10.0f;
    const int16_t t10 = static_cast<int16_t>(std::round(scaled));   // halves away from zero
    if (t10 >= curve[16383]) return 16383;
    if (t10 <= curve[0] || start >= 16383) return 0;
    for (int32_t i = start; i < 16383; ++i) {
        if (curve[i] < t10 && t10 <= curve[i + 1]) return i + 1;
    }
    return 0;
}

// Fails with -7 before writing any term if one of the five header temperatures is below -273.5.
int32_t d_terms(const class_d_header &h, const std::vector<int16_t> &curve, class_d_terms &k) {
    if (h.t100 < -273.5f || h.t164 < -273.5f || h.t136 < -273.5f || h.t168 < -273.5f || h.t132 < -273.5f)
        return -7;
    float tref;
    // kk is in tenths and is used only from -2735 up: kk = 250 gives tref 25.0, and lower values
    // fall back to t100.
    if (h.kk >= -2735) {
        tref = static_cast<float>(h.kk) / 10.0f;
    } else {
        tref = h.t100;
    }
    k.o0 = (h.t164 - tref) * h.k1 + h.b1;
    const float xa = h.t136 - tref;
    const float xb = h.t168 - tref;
    const float pa = h.k2 * xa * xa + h.k3 * xa + h.k4;
    const float pb = h.k2 * xb * xb + h.k3 * xb + h.k4;
    k.o1 = pa - pb;
    k.o2 = h.b2;
    k.o3 = h.kf / 79.0f;
    // The products in signed 32-bit arithmetic (mended: unsigned, the
    // negative Distance - 50 would turn them into huge positive values).
    const int32_t dd = static_cast<int32_t>(h.distance) - 50;
    // For distance 5, dd = -45, so q = d1 * 2025 and l = d2 * -45. Both terms are scaled by
    // 1/100000 in the line after next.
    const int32_t q = static_cast<int32_t>(h.d1) * dd * dd;
    const int32_t l = static_cast<int32_t>(h.d2) * dd;
    // Humidity 70 gives a factor of exactly 1.0; each 6.4 points away from 70 moves it by 1/70.
    const float hum = (static_cast<float>(static_cast<int32_t>(h.humidity) - 70) / 6.4f + 70.0f) / 70.0f;
    const float dist = static_cast<float>(q) / 100000.0f + 1.0f - static_cast<float>(l) / 100000.0f;
    k.o4 = hum * dist;
    // c0 is four times the curve index of t164. It is 0 when t164 is at or below curve[0], which
    // d_point handles on its own.
    k.c0 = 4 * d_index_of(curve, h.t164, 0);
    // Reflection is in tenths: 230 gives 296 K, and r is 296^4.
    const float rk = static_cast<float>(h.reflection) / 10.0f + 273.0f;
    k.r = f4(rk);
    return 0;
}

// The corrected count is scaled by o3, shifted by c0 + o2 - o0 - o1 and divided by o4. The result
// is clamped and rounded to i4, and i4 / 4, rounded, is the curve index: x = 4000.4 gives i4 4000
// and index 1000.
float d_celsius(const class_d_header &h, const class_d_terms &k, const std::vector<int16_t> &curve, uint16_t c) {
    // Step 5.
    const int32_t corrected = static_cast<int32_t>(c) - static_cast<int32_t>(h.count_offset);
    const float x = (static_cast<float>(k.c0) + static_cast<float>(corrected) * k.o3 + k.o2 - k.o0 - k.o1) / k.o4;
    int32_t i4;
    if (x < 0.0f) {
        i4 = 0;
    } else if (x > 65535.0f) {
        i4 = 65535;   // mended: kept to 16 bits by clamping, not wrapping
    } else {
        i4 = static_cast<int32_t>(std::round(x));
    }
    // Step 6.
    int32_t index = static_cast<int32_t>(std::round(static_cast<float>(i4) * 0.25f));
    if (index > 16383) index = 16383;
    const float base = static_cast<float>(curve[index]) / 10.0f;
    // Step 7, single precision.
    const float a = f4(base + 273.0f);
    // emiss is in hundredths, so 100 leaves a unchanged. A negative v is raised to zero, which
    // keeps pow from returning NaN.
    float v = (a - k.r) * 100.0f / static_cast<float>(h.emiss) + k.r;
    if (v < 0.0f) v = 0.0f;
    const float t = std::pow(v, 0.25f);
    // Step 8.
    return (t - 273.0f) * static_cast<float>(h.kj) / 100.0f + static_cast<float>(h.db) / 10.0f;
}

// Truncates toward zero: 25.68 gives 256 and -12.37 gives -123.
int16_t d_tenths_of(float celsius) {
    const float scaled = celsius * 10.0f;
    return static_cast<int16_t>(std::trunc(scaled));
}

// When c0 is 0 the count is never converted and the result is -273.0, stored as -2730.
int32_t d_point(const class_d_header &h, const std::vector<int16_t> &curve, uint16_t c, int16_t &out) {
    class_d_terms k{};
    const int32_t e = d_terms(h, curve, k);
    if (e != 0) return e;
    const float t = k.c0 == 0 ? -273.0f : d_celsius(h, k, curve, c);
    out = d_tenths_of(t);
    return 0;
}

// Fails with -7 before touching counts if the tenths ever decrease. Each temperature goes back
// through step 8 (kj, db) and step 7, where emissivity now multiplies, to a curve index. The sum
// is rounded before it is divided by o3, and the count is then rounded again and clamped to
// 0..65535.
int32_t d_inverse(const class_d_header &h, const std::vector<int16_t> &curve, const std::vector<int16_t> &tenths,
                  std::vector<uint16_t> &counts, bool resume_one_back) {
    for (size_t i = 1; i < tenths.size(); ++i)
        if (tenths[i] < tenths[i - 1]) return -7;
    class_d_terms k{};
    const int32_t e = d_terms(h, curve, k);
    if (e != 0) return e;
    counts.assign(tenths.size(), 0);
    // previous starts at 0, so the first search scans the curve from its start.
    int32_t previous = 0;
    for (size_t i = 0; i < tenths.size(); ++i) {
        const float t = static_cast<float>(tenths[i]) / 10.0f;
        const float tp = (t - static_cast<float>(h.db) / 10.0f) * 100.0f / static_cast<float>(h.kj);
        float v = (f4(tp + 273.0f) - k.r) * static_cast<float>(h.emiss) / 100.0f + k.r;
        if (v < 0.0f) v = 0.0f;   // mended, as in the forward model
        const float tb = std::pow(v, 0.25f) - 273.0f;
        int32_t start = previous;
        if (resume_one_back && start > 0) start = start - 1;
        const int32_t index = d_index_of(curve, tb, start);
        previous = index;
        const int32_t i4 = 4 * index;
        const float numerator = std::round(k.o4 * static_cast<float>(i4) + k.o0 + k.o1 - static_cast<float>(k.c0) - k.o2);
        const float count = numerator / k.o3 + static_cast<float>(h.count_offset);
        if (count > 65535.0f) {
            counts[i] = 65535;
        } else if (count < 0.0f) {
            counts[i] = 0;   // below the sensor: the lowest count
        } else {
            counts[i] = static_cast<uint16_t>(std::round(count));
        }
    }
    return 0;
}

// ---- Class G ----------------------------------------------------------

class_g_record decode_class_g(const uint8_t *b) {
    // Fixed offsets from 1172 to 1259, so the block must hold at least 1260 bytes.
    class_g_record r{};
    r.rel_hum_default = u16_at(b, 1172);
    r.distance_default = u16_at(b, 1174);
    r.emiss_default = u16_at(b, 1176);
    r.reflected_default = i16_at(b, 1178);
    r.count_gain = i16_at(b, 1186);
    r.drift_offset = i16_at(b, 1188);
    r.drift_slope = i16_at(b, 1190);
    r.body_quad = i16_at(b, 1192);
    r.body_lin = i16_at(b, 1194);
    r.curve_offset = i16_at(b, 1196);
    r.dist_a = i32_at(b, 1200);
    r.dist_b = i32_at(b, 1204);
    r.temp_offset = i16_at(b, 1210);
    r.count_offset = u16_at(b, 1214);
    r.temp_1 = i16_at(b, 1224);
    r.temp_1_ref = i16_at(b, 1228);
    r.raw_offset = u16_at(b, 1234);
    r.k_const = i16_at(b, 1236);
    r.k_lin = i16_at(b, 1238);
    r.k_quad = i32_at(b, 1240);
    r.temp_2 = i16_at(b, 1244);
    r.k_scale = i16_at(b, 1254);
    r.index_offset = i16_at(b, 1256);
    r.temp_2_ref = i16_at(b, 1258);
    return r;
}

// Aggregate order follows class_g_words: distance, rel_hum, emiss, reflected_temp, then ambient as
// atmospheric_temp.
class_g_words words_of(const stored_params &p) {
    return {p.distance, p.humidity, p.emissivity, p.reflection, p.ambient};
}

// Ranges in stored units: emissivity 1..100 hundredths, humidity up to 100, distance 5..5000,
// reflected -400..5500 tenths, atmospheric -400..1000 tenths.
bool words_accepted(const class_g_words &w) {
    return w.emiss >= 1 && w.emiss <= 100 && w.rel_hum <= 100 && w.distance >= 5 && w.distance <= 5000 &&
           w.reflected_temp >= -400 && w.reflected_temp <= 5500 && w.atmospheric_temp >= -400 &&
           w.atmospheric_temp <= 1000;
}

// temp_1 and temp_2 are hundredths of a degree. The body term is cut to 16 bits before
// count_offset is added in 32-bit: body_quad 1000, body_lin 0 and t2 = 2.0 give 4 + count_offset.
// i0 stays 0 if no curve entry reaches t2 in tenths. Humidity 60 gives h = 1.0 and 100 gives
// 0.992. Distance 5 makes dm 0, so f = 1.0.
class_g_terms g_terms(const class_g_record &r, const std::vector<int16_t> &curve, const class_g_words &w) {
    class_g_terms t{};
    // 1.
    t.t1 = static_cast<float>(r.temp_1) / 100.0f;
    t.t2 = static_cast<float>(r.temp_2) / 100.0f;
    // 2. B
    const double bq = static_cast<double>(r.body_quad) / 1000.0 * t.t2 * t.t2;
    const double bl = static_cast<double>(r.body_lin) / 1000.0 * t.t2;
    t.b = static_cast<int32_t>(trunc_i16(bq + bl)) + static_cast<int32_t>(r.count_offset);
    // 3. S
    const float s = (t.t1 - static_cast<float>(r.temp_1_ref) / 100.0f) * static_cast<float>(r.drift_slope) +
                    static_cast<float>(r.drift_offset);
    t.s = trunc_i16(s);
    // 4. D, K
    const float d = t.t2 - static_cast<float>(r.temp_2_ref) / 100.0f;
    const float lin = static_cast<float>(r.k_lin) * d;
    const float quad = d * d * static_cast<float>(r.k_quad);
    const double scale = static_cast<double>(std::abs(static_cast<int32_t>(r.k_scale)));
    t.k = trunc_i16(scale * (static_cast<double>(lin) / 10000.0 + static_cast<double>(r.k_const) / 1000.0 +
                             static_cast<double>(quad) / 10000.0));
    // 5. E
    if (t.t2 > t.t1) {
        // When t2 exceeds t1 the factor is k - 350, and the difference t1 - t2 is negative.
        t.e = trunc_i16(static_cast<double>(t.k - 350) / 10.0 * static_cast<double>(t.t1 - t.t2));
    } else {
        t.e = trunc_i16(static_cast<double>(t.t1 - t.t2) * static_cast<double>(t.k) / 10.0);
    }
    // 6. I0
    t.i0 = 0;
    for (int32_t i = 0; i < 16384; ++i) {
        if (static_cast<float>(curve[i]) >= t.t2 * 10.0f) {
            t.i0 = i;
            break;
        }
    }
    // 7. H
    t.h = static_cast<float>(1.0 - static_cast<double>(static_cast<int32_t>(w.rel_hum) - 60) / 5000.0);
    // 8. F
    const int32_t dm = static_cast<int32_t>(w.distance) - 5;
    const int32_t n = (dm * r.dist_a - r.dist_b) * dm + 10000;
    t.f = static_cast<float>(static_cast<double>(n) / 10000.0);
    return t;
}

namespace {

// Background per the 2.0 degC rule, as kelvin with the 273.5 offset.
double background(const class_g_words &w) {
    // If the two temperatures differ by at most 20 tenths, the atmospheric one is used. 230 and
    // 230 give (230 + 2735) / 10 = 296.5.
    const int32_t gap = std::abs(static_cast<int32_t>(w.reflected_temp) - static_cast<int32_t>(w.atmospheric_temp));
    const int32_t bg = gap <= 20 ? w.atmospheric_temp : w.reflected_temp;
    return static_cast<double>(bg + 2735) / 10.0;
}

}  // namespace

// count_gain is in hundredths, so 100 leaves v unchanged. curve_offset / 10 is integer division
// and truncates toward zero: 25 adds 2. The emissivity step divides by emiss + 1 and is skipped at
// 100. With emiss 100, temp 250 and temp_offset 0, rr = 2985 and the result is 250.
int16_t g_tenths(const class_g_record &r, const class_g_terms &t, const class_g_words &w,
                 const std::vector<int16_t> &curve, uint16_t c) {
    // 1. 16-bit arithmetic: every partial result wraps.
    int16_t v = as_i16(static_cast<int32_t>(c) - r.raw_offset);
    v = as_i16(v - t.s);
    v = as_i16(v + t.e);
    v = as_i16(v + t.b);
    // 2.
    const int16_t g = trunc_i16(static_cast<double>(v) * static_cast<double>(r.count_gain) / 100.0 + t.i0 +
                                r.index_offset);
    // 3.
    const int16_t hh = trunc_i16(static_cast<float>(g) * t.h);
    // 4.
    int32_t index = trunc_i16(static_cast<float>(hh) / t.f);
    // The index is clamped to the curve after truncation, so a negative or oversized quotient
    // still reads a valid entry.
    if (index < 0) index = 0;
    if (index > 16383) index = 16383;
    // 5.
    const int16_t temp = as_i16(curve[index] + r.curve_offset / 10);
    // 6. (double precision: nothing in the step is single)
    double rr;
    if (w.emiss < 100) {
        const double b = background(w);
        const double o = static_cast<double>(temp + 2735) / 10.0;
        double radicand = (d4(o) - d4(b)) * 100.0 / (w.emiss + 1) + d4(b);
        if (radicand < 0.0) radicand = 0.0;   // mended
        rr = 10.0 * std::pow(radicand, 0.25);
    } else {
        rr = static_cast<double>(temp + 2735);
    }
    // 7.
    const int64_t whole = static_cast<int64_t>(static_cast<double>(r.temp_offset) + rr);
    return as_i16(static_cast<int32_t>(whole - 2735));
}

// Runs g_tenths backwards: remove temp_offset, undo emissivity, find the first curve entry at or
// above the target, then undo the f and h scaling, the gain and the count terms. The division by
// count_gain is integer division and truncates toward zero.
uint16_t g_count(const class_g_record &r, const class_g_terms &t, const class_g_words &w,
                 const std::vector<int16_t> &curve, int16_t temperature) {
    // 1.
    int16_t tt = as_i16(temperature - r.temp_offset);
    // 2.
    if (w.emiss < 100) {
        const double b = background(w);
        const double o = static_cast<double>(tt + 2735) / 10.0;
        double radicand = ((d4(o) - d4(b)) * (w.emiss + 1) + 100.0 * d4(b)) / 100.0;
        if (radicand < 0.0) radicand = 0.0;   // mended
        tt = trunc_i16(10.0 * std::pow(radicand, 0.25) - 2735);
    }
    // 3. (mended: above the whole curve, the last index)
    const int16_t target = as_i16(tt - r.curve_offset / 10);
    int32_t index = 16383;
    for (int32_t i = 0; i < 16384; ++i) {
        if (target <= curve[i]) {
            index = i;
            break;
        }
    }
    // 5.
    const int16_t hh = trunc_i16(static_cast<float>(index) / t.h);
    const int16_t g = trunc_i16(static_cast<float>(hh) * t.f);
    // 6.
    const int32_t a = (static_cast<int32_t>(as_i16(g - t.i0 - r.index_offset)) * 100) / r.count_gain;
    // 7.
    int16_t count = as_i16(a + t.s);
    count = as_i16(count - t.b);
    count = as_i16(count - t.e);
    count = as_i16(count + r.raw_offset);
    // Counts are clamped to 0..16383, the same range g_table feeds to g_tenths.
    if (count < 0) return 0;
    if (count > 16383) return 16383;
    return static_cast<uint16_t>(count);
}

// ---- Discrete tables ---------------------------------------------------

namespace {

// Only temp is cleared; ad is left as it is. min = -5 and max = 5 give eleven entries.
void fill(table &out, int16_t min, int16_t max) {
    out.temp.clear();
    for (int32_t t = min; t <= max; ++t) out.temp.push_back(static_cast<int16_t>(t));
}

// Equal neighbours pass, so flat runs of counts are allowed.
bool monotonic(const table &t) {
    for (size_t i = 1; i < t.ad.size(); ++i)
        if (t.ad[i] < t.ad[i - 1]) return false;
    return true;
}

}  // namespace

// The range comes from the lowest and highest counts, 0 and 65535. Any failure, or an empty or
// inverted range, leaves an empty table with status -6. d_inverse runs with resume_one_back at its
// default of true.
table d_table(const class_d_header &h, const std::vector<int16_t> &curve) {
    table out;
    int16_t min = 0, max = 0;
    if (d_point(h, curve, 0, min) != 0 || d_point(h, curve, 65535, max) != 0 || max <= min) {
        out.status = -6;
        return out;
    }
    fill(out, min, max);
    if (d_inverse(h, curve, out.temp, out.ad) != 0 || !monotonic(out)) {
        out = table{};
        out.status = -6;
    }
    return out;
}

// Class G ends at count 16383 instead. Refused words and an empty range give -1, and counts that
// go down give -6.
table g_table(const class_g_record &r, const std::vector<int16_t> &curve, const stored_params &p) {
    table out;
    const class_g_words w = words_of(p);
    // A refused word leaves both ends unmeasured: an empty range.
    if (!words_accepted(w)) {
        out.status = -1;
        return out;
    }
    const class_g_terms t = g_terms(r, curve, w);
    const int16_t max = g_tenths(r, t, w, curve, 16383);
    const int16_t min = g_tenths(r, t, w, curve, 0);
    if (max <= min) {
        out.status = -1;
        return out;
    }
    fill(out, min, max);
    for (const int16_t temp : out.temp) out.ad.push_back(g_count(r, t, w, curve, temp));
    if (!monotonic(out)) {
        out = table{};
        out.status = -6;
    }
    return out;
}

// The table must not be empty. Counts outside the ends are clamped. Otherwise the last interval
// with ad[i-1] < c <= ad[i] wins: ad {10, 20, 30} with temp {0, 1, 2} and c = 15 give 0.1.
float ad_to_temp(const table &t, uint16_t c) {
    const size_t n = t.ad.size();
    if (c <= t.ad[0]) return static_cast<float>(t.temp[0]) / 10.0f;
    if (c >= t.ad[n - 1]) return static_cast<float>(t.temp[n - 1]) / 10.0f;
    size_t found = 0;
    for (size_t i = 1; i < n; ++i)
        if (t.ad[i - 1] < c && c <= t.ad[i]) found = i;   // the last such interval
    return static_cast<float>(t.temp[found]) / 10.0f;
}

// Indexing by t10 - temp[0] relies on fill having stored every tenth in order: temp[0] = -200 and
// 12.34 degrees give t10 = 123 and index 323.
uint16_t temp_to_ad(const table &t, float celsius) {
    const float scaled = celsius * 10.0f;
    const int16_t t10 = static_cast<int16_t>(std::trunc(scaled));
    const size_t n = t.temp.size();
    if (t10 <= t.temp[0]) return t.ad[0];
    if (t10 >= t.temp[n - 1]) return t.ad[n - 1];
    return t.ad[static_cast<size_t>(t10 - t.temp[0])];
}

}  // namespace radx::reference
