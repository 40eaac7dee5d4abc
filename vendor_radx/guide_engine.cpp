// Arithmetic of the class-G curve engine. The record comes from the file,
// so every double or float that becomes an integer goes through
// wrap_i16(), which is defined for any value (NaN and out-of-range values
// included) and equals "trunc, keep the low 16 bits" for every value a
// plausible record produces. 32-bit products wrap instead of overflowing.
#include "guide_engine.h"

#include <cmath>
#include <cstdlib>

#include "byte_order.h"

namespace radx::guide {

using radx::bytes::le_i16;
using radx::bytes::le_i32;
using radx::bytes::le_u16;

namespace {

// NaN, the only value not equal to itself, gives 0. Values beyond ±9.2e18 are clamped just inside
// the int64 range so the conversion is always defined. Anything else truncates toward zero, e.g.
// -3.7 gives -3.
int64_t trunc_i64(double v) {
    if (!(v == v)) return 0;
    if (v >= 9.2e18) v = 9.2e18;
    if (v <= -9.2e18) v = -9.2e18;
    return static_cast<int64_t>(v);
}

// Keeps the low 16 bits of the truncated value: 70000.9 truncates to 70000, and 70000 - 65536
// gives 4464.
int16_t wrap_i16(double v) { return static_cast<int16_t>(trunc_i64(v)); }

int16_t low16(int32_t v) { return static_cast<int16_t>(v); }

// The arithmetic runs in uint32_t, where overflow wraps modulo 2^32, and is then converted back,
// so INT32_MAX + 1 gives INT32_MIN.
int32_t wrap_add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t wrap_sub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int32_t wrap_mul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

double pow4(double x) { return x * x * x * x; }

// A negative radicand (cold object, hot background, low emissivity) is 0.
double fourth_root(double v) { return v > 0.0 ? std::pow(v, 0.25) : 0.0; }

// Background (kelvin x 10 with the engine's offset, / 10): the air when the
// reflected temperature is within 2.0 degC of it, otherwise the reflection.
double background_kelvin(const words &w) {
    // The gap is in tenths. Reflected 250 with air 230 gives a gap of 20, so the air is used; 251
    // gives 21, so the reflection is used. Either way, 230 becomes (230 + 2735) / 10 = 296.5.
    const int32_t gap = std::abs(static_cast<int32_t>(w.reflected_temp) - w.atmospheric_temp);
    const int32_t bg = gap <= 20 ? w.atmospheric_temp : w.reflected_temp;
    return static_cast<double>(bg + kelvin_tenths) / 10.0;
}

}  // namespace

// Each field is read at its fixed offset; the offsets between the named fields are never read. b
// must hold 80 readable bytes.
record decode_record(const uint8_t *b) {
    record r;
    r.rel_hum_default = le_u16(b + 0);
    r.distance_default = le_u16(b + 2);
    r.emiss_default = le_u16(b + 4);
    r.reflected_default = le_i16(b + 6);
    r.count_gain = le_i16(b + 8);
    r.drift_offset = le_i16(b + 10);
    r.drift_slope = le_i16(b + 12);
    r.body_quad = le_i16(b + 14);
    r.body_lin = le_i16(b + 16);
    r.curve_offset = le_i16(b + 18);
    r.dist_a = le_i32(b + 20);
    r.dist_b = le_i32(b + 24);
    r.temp_offset = le_i16(b + 30);
    r.count_offset = le_u16(b + 34);
    r.temp_1 = le_i16(b + 44);
    r.temp_1_ref = le_i16(b + 48);
    r.raw_offset = le_u16(b + 54);
    r.k_const = le_i16(b + 56);
    r.k_lin = le_i16(b + 58);
    r.k_quad = le_i32(b + 60);
    r.temp_2 = le_i16(b + 64);
    r.k_scale = le_i16(b + 74);
    r.index_offset = le_i16(b + 76);
    r.temp_2_ref = le_i16(b + 78);
    return r;
}

bool load_record(const uint8_t *param_line, record &out) {
    // Resetting first means a rejected line leaves an all-zero record, not an earlier one;
    // ir_image_temp_info_get_guide reports those zeros.
    out = record{};
    if (param_line[0] != 0xAA || param_line[1] != 0x55) return false;
    // The record starts after four bytes, the two signature bytes and two that are never read.
    out = decode_record(param_line + 4);
    return true;
}

words default_words(const record &r) {
    words w;
    w.rel_hum = r.rel_hum_default;
    w.distance = r.distance_default;
    w.emiss = r.emiss_default;
    w.reflected_temp = r.reflected_default;
    w.atmospheric_temp = 230;
    return w;
}

const char *refused_word(const words &w) {
    // Checks run in a fixed order and only the first failure is returned. Every bound is
    // inclusive, and both temperatures are in tenths, so -400..5500 is -40.0..550.0 degC.
    if (w.emiss < 1 || w.emiss > 100) return "Error!!! MeasureParamExternal: emiss out of reign!!!\n ";
    if (w.rel_hum > 100) return "Error!!! MeasureParamExternal: relHum out of reign!!!\n ";
    if (w.distance < 5 || w.distance > 5000) return "Error!!! MeasureParamExternal: distance out of reign!!!\n ";
    if (w.reflected_temp < -400 || w.reflected_temp > 5500)
        return "Error!!! MeasureParamExternal: reflectedTemper out of reign!!!\n ";
    if (w.atmospheric_temp < -400 || w.atmospheric_temp > 1000)
        return "Error!!! MeasureParamExternal: atmosphericTemper out of reign!!!\n ";
    return nullptr;
}

terms frame_terms(const record &r, const int16_t *curve, const words &w) {
    terms t;
    // Hundredths to degrees: 2345 gives 23.45.
    t.t1 = static_cast<float>(r.temp_1) / 100.0f;
    t.t2 = static_cast<float>(r.temp_2) / 100.0f;
    const double t2d = static_cast<double>(t.t2);

    // Only the polynomial is cut to 16 bits; count_offset is added in 32 bits. With body_quad 10,
    // body_lin 500 and t2 20.0, 0.01·400 + 0.5·20 = 14, so body is 14 + count_offset.
    t.body = wrap_i16(static_cast<double>(r.body_quad) / 1000.0 * t2d * t2d +
                      static_cast<double>(r.body_lin) / 1000.0 * t2d) +
             static_cast<int32_t>(r.count_offset);

    // Computed in float. t1 25.0, temp_1_ref 2000, slope 4 and offset 10 give (25 - 20)·4 + 10 =
    // 30.
    t.drift = wrap_i16((t.t1 - static_cast<float>(r.temp_1_ref) / 100.0f) * static_cast<float>(r.drift_slope) +
                       static_cast<float>(r.drift_offset));

    const float d = t.t2 - static_cast<float>(r.temp_2_ref) / 100.0f;
    // The absolute value is taken in int32, so -32768 becomes 32768 instead of overflowing 16
    // bits.
    const double k_scale = static_cast<double>(std::abs(static_cast<int32_t>(r.k_scale)));
    // k_lin·d and d²·k_quad are formed in float before widening to double.
    t.k = wrap_i16(k_scale * (static_cast<double>(static_cast<float>(r.k_lin) * d) / 10000.0 +
                              static_cast<double>(r.k_const) / 1000.0 +
                              static_cast<double>(d * d * static_cast<float>(r.k_quad)) / 10000.0));

    // With t1 30, t2 25 and K 400, the else branch gives 5·400/10 = 200. When t2 exceeds t1, (K -
    // 350)/10 multiplies a negative difference instead.
    if (t.t2 > t.t1) {
        t.e = wrap_i16(static_cast<double>(t.k - 350) / 10.0 * static_cast<double>(t.t1 - t.t2));
    } else {
        t.e = wrap_i16(static_cast<double>(t.t1 - t.t2) * static_cast<double>(t.k) / 10.0);
    }

    t.i0 = 0;
    // The curve holds tenths, so t2 25.3 looks for the first entry of at least 253. When no entry
    // reaches it, i0 stays 0.
    const float origin = t.t2 * 10.0f;
    for (int32_t i = 0; i <= last_index; ++i) {
        if (static_cast<float>(curve[i]) >= origin) {
            t.i0 = i;
            break;
        }
    }

    // The subtraction is in int32: 70 gives 0.998, 60 gives 1.0, and values below 60 give a factor
    // above 1.
    t.humidity = static_cast<float>(1.0 - static_cast<double>(static_cast<int32_t>(w.rel_hum) - 60) / 5000.0);

    // At the minimum distance 5, dm is 0 and the factor is exactly 1; each integer step wraps.
    const int32_t dm = static_cast<int32_t>(w.distance) - 5;
    const int32_t n = wrap_add(wrap_mul(wrap_sub(wrap_mul(dm, r.dist_a), r.dist_b), dm), 10000);
    t.distance = static_cast<float>(static_cast<double>(n) / 10000.0);
    return t;
}

int16_t count_to_tenths(uint16_t count, const record &r, const terms &t, const words &w, const int16_t *curve) {
    // Order: the count, less raw_offset and drift, plus E and body, then the low 16 bits are kept.
    const int16_t v = low16(static_cast<int32_t>(count) - r.raw_offset - t.drift + t.e + t.body);
    // count_gain is in hundredths: v 1000 with gain 150 gives 1500, then i0 and index_offset are
    // added.
    const int16_t g = wrap_i16(static_cast<double>(v) * static_cast<double>(r.count_gain) / 100.0 + t.i0 +
                               r.index_offset);
    const int16_t h = wrap_i16(static_cast<float>(g) * t.humidity);
    // Humidity multiplies and distance divides. The index is then clamped to 0..16383 so the curve
    // read stays inside the table.
    int32_t index = wrap_i16(static_cast<float>(h) / t.distance);
    if (index < 0) index = 0;
    if (index > last_index) index = last_index;
    // Integer division truncates toward zero: a curve_offset of 15 adds 1, and -15 adds -1.
    const int16_t temp = low16(curve[index] + r.curve_offset / 10);

    double kelvin10;
    // Below 100 the object's fourth power is (o⁴ - b⁴)·100/(emiss + 1) + b⁴; at 100 or above, the
    // curve value is taken as it stands.
    if (w.emiss < 100) {
        const double b4 = pow4(background_kelvin(w));
        const double o = static_cast<double>(temp + kelvin_tenths) / 10.0;
        // The divisor is emiss + 1, as the camera's engine has it.
        kelvin10 = 10.0 * fourth_root((pow4(o) - b4) * 100.0 / (w.emiss + 1) + b4);
    } else {
        kelvin10 = static_cast<double>(temp + kelvin_tenths);
    }
    // trunc(temp_offset + r) may pass 16 bits before the offset comes off.
    return static_cast<int16_t>(trunc_i64(static_cast<double>(r.temp_offset) + kelvin10) - kelvin_tenths);
}

int16_t inverse_target(int16_t temperature, const record &r, const words &w) {
    // The forward conversion's last steps run in reverse order. temp_offset is removed first, then
    // the emissivity step is undone by multiplying by emiss + 1 where the forward divides.
    // curve_offset/10 is removed last.
    int16_t temp = low16(temperature - r.temp_offset);
    if (w.emiss < 100) {
        const double b4 = pow4(background_kelvin(w));
        const double o = static_cast<double>(temp + kelvin_tenths) / 10.0;
        temp = wrap_i16(10.0 * fourth_root(((pow4(o) - b4) * (w.emiss + 1) + 100.0 * b4) / 100.0) - kelvin_tenths);
    }
    return low16(temp - r.curve_offset / 10);
}

// Above the whole curve the last index stands.
int32_t first_index_at_least(const int16_t *curve, int16_t target) {
    // A linear scan from index 0 that assumes no order in the curve.
    for (int32_t i = 0; i <= last_index; ++i) {
        if (target <= curve[i]) return i;
    }
    return last_index;
}

uint16_t count_of_index(int32_t index, const record &r, const terms &t) {
    // The forward conversion is reversed: divide by humidity, multiply by distance, and take off
    // i0 and index_offset. Then scale by 100/count_gain, truncating toward zero. Index 1500 with
    // both factors 1, zero offsets and gain 150 gives 1000 before drift, body, E and raw_offset.
    // count_gain must not be 0.
    const int16_t h = wrap_i16(static_cast<float>(index) / t.humidity);
    const int16_t g = wrap_i16(static_cast<float>(h) * t.distance);
    const int32_t a = (static_cast<int32_t>(low16(g - t.i0 - r.index_offset)) * 100) / r.count_gain;
    const int16_t count = low16(a + t.drift - t.body - t.e + r.raw_offset);
    if (count < 0) return 0;
    if (count > last_index) return static_cast<uint16_t>(last_index);
    return static_cast<uint16_t>(count);
}

uint16_t tenths_to_count(int16_t temperature, const record &r, const terms &t, const words &w,
                         const int16_t *curve) {
    return count_of_index(first_index_at_least(curve, inverse_target(temperature, r, w)), r, t);
}

curve_search::curve_search(const int16_t *curve) {
    // Entries 5, 3, 8 give running maxima 5, 5, 8; a target of 4 finds index 0 either way.
    int16_t m = curve[0];
    for (int32_t i = 0; i <= last_index; ++i) {
        if (curve[i] > m) m = curve[i];
        running_max_[i] = m;
    }
}

int32_t curve_search::first_index_at_least(int16_t target) const {
    // This matches the linear scan's fallback when even the overall maximum is below the target.
    if (running_max_[last_index] < target) return last_index;
    int32_t lo = 0, hi = last_index;   // the answer lies in [lo, hi]
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (running_max_[mid] >= target)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

int32_t curve_search::first_index_at_least(int16_t target, int32_t near) const {
    if (running_max_[last_index] < target) return last_index;
    if (near < 0) near = 0;
    if (near > last_index) near = last_index;
    // Widen a bracket (lo, hi] around the answer in doubling steps, then
    // bisect it: running_max_[lo] < target <= running_max_[hi], with lo = -1
    // standing for "before the first entry".
    int32_t lo, hi;
    // When near already qualifies, the answer is at or before it, so the bracket steps left by 1,
    // 2, 4 and so on. With near 100 and the answer at 93, lo visits 99, 97 and 93, then stops at
    // 85, leaving (85, 93] to bisect.
    if (running_max_[near] >= target) {
        hi = near;
        int32_t step = 1;
        lo = hi - step;
        while (lo >= 0 && running_max_[lo] >= target) {
            hi = lo;
            step *= 2;
            lo = hi - step;
        }
        if (lo < 0) lo = -1;
    } else {
        lo = near;
        int32_t step = 1;
        hi = lo + step;
        // hi stops at last_index, which is known to qualify from the check above.
        while (hi < last_index && running_max_[hi] < target) {
            lo = hi;
            step *= 2;
            hi = lo + step;
        }
        if (hi > last_index) hi = last_index;
    }
    // Each halving keeps running_max_[lo] < target <= running_max_[hi], so hi ends as the first
    // index that qualifies.
    while (hi - lo > 1) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (running_max_[mid] >= target)
            hi = mid;
        else
            lo = mid;
    }
    return hi;
}

uint16_t tenths_to_count(int16_t temperature, const record &r, const terms &t, const words &w,
                         const curve_search &search, int32_t &near) {
    // near is overwritten, so the next call with an ascending target starts from this answer.
    near = search.first_index_at_least(inverse_target(temperature, r, w), near);
    return count_of_index(near, r, t);
}

}  // namespace radx::guide
