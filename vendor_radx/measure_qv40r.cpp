// The class-D model. A hostile header can make any coefficient infinite or
// NaN, so every float that becomes an integer goes through a saturating
// conversion first; with plausible headers these never clamp.
#include "measure_qv40r.h"

#include <bit>
#include <cmath>

#include "byte_order.h"
#include "plugin_log.h"

namespace radx::qv40r {

using radx::bytes::le_f32;
using radx::bytes::le_i16;
using radx::bytes::le_u16;
using radx::bytes::le_u32;

namespace {

// Header floats sit at fixed byte offsets, so any offset is read through the byte reader rather
// than through a float pointer.
float t_at(const uint8_t *header, uint32_t offset) { return le_f32(header + offset); }

int16_t saturate_i16(float v) {
    // Only NaN fails v == v, and it gives 0. Values in range are cast, which drops the fraction
    // toward zero, so callers round or truncate first.
    if (!(v == v)) return 0;
    if (v >= 32767.0f) return 32767;
    if (v <= -32768.0f) return -32768;
    return static_cast<int16_t>(v);
}

// 32-bit signed products that wrap like the camera's own integer code
// instead of overflowing.
int32_t mul_wrap(int32_t a, int32_t b) {
    // Unsigned multiplication is defined modulo 2^32, and the conversion back gives the wrapped
    // signed value; for example, 65536 x 65536 gives 0 instead of overflowing.
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

}  // namespace

float pow4(float x) { return x * x * x * x; }

// A cold object before a hot background at low emissivity puts a negative
// value under the root: it reads as 0 K rather than NaN.
float fourth_root(float v) { return v > 0.0f ? std::pow(v, 0.25f) : 0.0f; }

// Halves go away from zero: 0.25 degC gives 2.5, then 3; -0.25 gives -3.
int16_t tenths_rounded(float t) { return saturate_i16(std::round(t * 10.0f)); }
// Truncation goes toward zero: 23.47 gives 234; -0.25 gives -2.
int16_t tenths_truncated(float t) { return saturate_i16(std::trunc(t * 10.0f)); }

// The curve must ascend. A temperature at or below the interval that `resume` points to matches no
// interval and gets 0, so callers must go in ascending order. Example: curve[0] = -200 and
// curve[1] = -199, with t10 = -199 and resume 0, returns 1.
int32_t index_of(const int16_t *curve, float t, int32_t resume) {
    const int16_t t10 = tenths_rounded(t);
    if (t10 >= curve[last_index]) return last_index;
    const int32_t from = resume > 0 ? resume - 1 : 0;
    if (t10 <= curve[0] || from >= last_index) return 0;
    for (int32_t i = from; i < last_index; ++i) {
        if (curve[i] < t10 && t10 <= curve[i + 1]) return i + 1;
    }
    return 0;
}

int32_t prepare(const uint8_t *header, const int16_t *curve, coefficients &k) {
    const float t_power_on = t_at(header, field::shutter_power_on);
    const float t_shutter_ffc = t_at(header, field::shutter_ffc);
    const float t_sensor_now = t_at(header, field::sensor_now);
    const float t_sensor_ffc = t_at(header, field::sensor_ffc);
    const float t_shutter_now = t_at(header, field::shutter_now);
    for (const float t : {t_power_on, t_shutter_ffc, t_sensor_now, t_sensor_ffc, t_shutter_now}) {
        // All five temperatures are checked before any is used, so a bad field fails the call
        // before `k` is written.
        if (!(t >= -273.5f)) return -7;   // NaN fails too
    }

    const int16_t kk = le_i16(header + field::kk);
    // kk below -2735 (under -273.5 degC) is treated as unset, and the power-on shutter temperature
    // is used instead. For example, kk = 250 gives a reference of 25.0.
    const float t_ref = kk >= -2735 ? static_cast<float>(kk) / 10.0f : t_power_on;
    const float k1 = t_at(header, field::k1), k2 = t_at(header, field::k2), k3 = t_at(header, field::k3);
    const float k4 = t_at(header, field::k4);
    auto p = [&](float x) { return k2 * x * x + k3 * x + k4; };

    k.o0 = (t_shutter_ffc - t_ref) * k1 + t_at(header, field::b1);
    // o1 is the sensor drift since the FFC: the same quadratic taken at the current and at the FFC
    // sensor temperature, then subtracted.
    k.o1 = p(t_sensor_now - t_ref) - p(t_sensor_ffc - t_ref);
    k.o2 = t_at(header, field::b2);
    k.o3 = t_at(header, field::kf) / 79.0f;

    // Distance holds whole metres, so Distance - 50 is negative by design:
    // the products are signed.
    const int32_t humidity = le_u16(header + field::humidity);
    const int32_t dd = static_cast<int32_t>(le_u16(header + field::distance)) - 50;
    const int32_t d1 = static_cast<int32_t>(le_u32(header + field::d1));
    const int32_t d2 = static_cast<int32_t>(le_u32(header + field::d2));
    // Humidity 70 gives a factor of exactly 1. Humidity 134 gives (64 / 6.4 + 70) / 70, which is
    // about 1.143.
    const float humidity_factor = (static_cast<float>(humidity - 70) / 6.4f + 70.0f) / 70.0f;
    const int32_t quad = mul_wrap(mul_wrap(d1, dd), dd);
    const int32_t lin = mul_wrap(d2, dd);
    // At a distance of 50, dd is 0 and both products vanish, so o4 equals the humidity factor
    // alone.
    k.o4 = humidity_factor *
           (static_cast<float>(quad) / 100000.0f + 1.0f - static_cast<float>(lin) / 100000.0f);

    // c0 is in quarter-index units, like the result of corrected_index. It is 0 when the FFC
    // shutter temperature is at or below curve[0].
    k.c0 = 4 * index_of(curve, t_shutter_ffc, 0);
    k.count_offset = le_u16(header + field::count_offset);
    // For example, Reflection 230 gives (23.0 + 273)^4, which is 296^4.
    k.reflected4 = pow4(static_cast<float>(le_i16(header + field::reflection)) / 10.0f + kelvin_offset);
    k.emiss = le_u16(header + field::emiss);
    k.kj = le_u16(header + field::kj);
    k.db = le_i16(header + field::db);
    return 0;
}

uint16_t corrected_index(uint16_t count, const coefficients &k) {
    // Both uint16 operands of count - count_offset promote to int, so a count below the offset
    // gives a negative term, not a wrapped one.
    const float x = (static_cast<float>(k.c0) + static_cast<float>(count - k.count_offset) * k.o3 + k.o2 - k.o0 -
                     k.o1) /
                    k.o4;
    // Kept to 16 bits by clamping: a hot pixel must not wrap to a cold one.
    if (!(x >= 0.0f)) return 0;
    if (x >= 65535.0f) return 65535;
    return static_cast<uint16_t>(std::round(x));
}

float count_to_celsius(uint16_t count, const coefficients &k, const int16_t *curve) {
    const uint16_t i4 = corrected_index(count, k);
    // This maps the quarter index back to a curve index: 10 gives 2.5, then 3. The clamp is needed
    // because 65535 / 4 rounds to 16384.
    int32_t index = static_cast<int32_t>(std::round(static_cast<float>(i4) * 0.25f));
    if (index > last_index) index = last_index;
    const float base = static_cast<float>(curve[index]) / 10.0f;

    // At emiss 100 this gives v = (base + 273)^4, so the root returns the curve temperature
    // unchanged.
    const float v = (pow4(base + kelvin_offset) - k.reflected4) * 100.0f / static_cast<float>(k.emiss) + k.reflected4;
    const float t = fourth_root(v);
    return (t - kelvin_offset) * static_cast<float>(k.kj) / 100.0f + static_cast<float>(k.db) / 10.0f;
}

uint16_t celsius_to_count(float t, const coefficients &k, const int16_t *curve, int32_t &resume) {
    // These are the steps of count_to_celsius undone in reverse: offset and gain, then emissivity,
    // then the curve lookup.
    const float t_object = (t - static_cast<float>(k.db) / 10.0f) * 100.0f / static_cast<float>(k.kj);
    const float v =
        (pow4(t_object + kelvin_offset) - k.reflected4) * static_cast<float>(k.emiss) / 100.0f + k.reflected4;
    const float t_base = fourth_root(v) - kelvin_offset;

    const int32_t index = index_of(curve, t_base, resume);
    // The found index becomes the start of the next search, so an ascending run scans the curve
    // once overall.
    resume = index;
    const float i4 = static_cast<float>(4 * index);
    // The corrected_index equation is solved for the count. Its numerator is rounded before the
    // division by o3.
    const float numerator = std::round(k.o4 * i4 + k.o0 + k.o1 - static_cast<float>(k.c0) - k.o2);
    const float count = numerator / k.o3 + static_cast<float>(k.count_offset);
    // Below the sensor's range the count is 0, above it 65535.
    if (!(count >= 0.0f)) return 0;
    if (count > 65535.0f) return 65535;
    return static_cast<uint16_t>(std::round(count));
}

int32_t point_tenths(const uint8_t *header, const int16_t *curve, uint16_t count, int16_t &out) {
    coefficients k;
    const int32_t status = prepare(header, curve, k);
    if (status != 0) return status;
    // With a zero shutter count, no pixel is measured: -273 degC truncates to -2730.
    if (k.c0 == 0) {
        out = tenths_truncated(-kelvin_offset);
        return 0;
    }
    out = tenths_truncated(count_to_celsius(count, k, curve));
    return 0;
}

int32_t rfind_counts(const uint8_t *header, const int16_t *curve, const std::vector<int16_t> &tenths,
                     std::vector<uint16_t> &counts) {
    // Equal neighbours pass, so the order only needs to be non-decreasing. On any failure `counts`
    // is left untouched.
    for (size_t i = 1; i < tenths.size(); ++i) {
        if (tenths[i] < tenths[i - 1]) return -7;
    }
    coefficients k;
    const int32_t status = prepare(header, curve, k);
    if (status != 0) return status;
    counts.resize(tenths.size());
    int32_t resume = 0;
    for (size_t i = 0; i < tenths.size(); ++i) {
        counts[i] = celsius_to_count(static_cast<float>(tenths[i]) / 10.0f, k, curve, resume);
    }
    return 0;
}

int32_t frame_coefficients(const uint8_t *header, const int16_t *curve, coefficients &k) {
    // The validity test is only logged. An invalid result still measures and does not change the
    // status.
    const bool valid = header[field::metering_flags] != 0 && header[field::metering_flags + 1] != 0 &&
                       header[field::metering_flags + 2] != 0 && header[field::metering_count] < 128;
    VLOG(log::V, "radx::ir_measure_qv40r::image_measurement_wrapper", "%s",
         valid ? "METERING RESULT [VALID]" : "METERING RESULT [INVALID]");
    const int32_t status = prepare(header, curve, k);
    if (status != 0) return status;
    if (k.c0 == 0) return -4;
    return 0;
}

bool same_coefficients(const coefficients &a, const coefficients &b) {
    // Comparing bits makes a NaN equal to the same NaN, and makes +0 differ from -0, where ==
    // would do the opposite in both cases.
    const auto f = [](float x) { return std::bit_cast<uint32_t>(x); };
    return f(a.o0) == f(b.o0) && f(a.o1) == f(b.o1) && f(a.o2) == f(b.o2) && f(a.o3) == f(b.o3) &&
           f(a.o4) == f(b.o4) && a.c0 == b.c0 && a.count_offset == b.count_offset &&
           f(a.reflected4) == f(b.reflected4) && a.emiss == b.emiss && a.kj == b.kj && a.db == b.db;
}

namespace {

template <typename Store>
int32_t measure_frame(const uint8_t *header, const int16_t *curve, const uint16_t *raw, uint32_t pixels,
                      Store store) {
    coefficients k;
    const int32_t status = frame_coefficients(header, curve, k);
    // If the coefficients fail, nothing is stored, so `out` keeps its old contents.
    if (status != 0) return status;
    // The coefficients are computed once per frame, and every pixel goes through the same
    // count_to_celsius.
    for (uint32_t i = 0; i < pixels; ++i) store(i, count_to_celsius(raw[i], k, curve));
    return 0;
}

}  // namespace

int32_t measure_frame_tenths(const uint8_t *header, const int16_t *curve, const uint16_t *raw, uint32_t pixels,
                             int16_t *out) {
    // Each pixel is truncated toward zero, like point_tenths.
    return measure_frame(header, curve, raw, pixels, [out](uint32_t i, float t) { out[i] = tenths_truncated(t); });
}

int32_t measure_frame_celsius(const uint8_t *header, const int16_t *curve, const uint16_t *raw, uint32_t pixels,
                              float *out) {
    // The floats are stored unrounded.
    return measure_frame(header, curve, raw, pixels, [out](uint32_t i, float t) { out[i] = t; });
}

}  // namespace radx::qv40r
