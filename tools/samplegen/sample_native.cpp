// Sample files of the native plug-in. How the constants were chosen:
//
// Both classes share one curve, entry i = i / 8 - 500 tenths, so the
// index runs over -50.0 .. 154.7 degC: the scene (-20 .. 150 degC with the
// hot joint at 140) fits with room for noise, and every tenth owns eight
// neighbouring entries, as on real curves where the index is finer than the
// temperature.
//
// Class D (16-bit counts). The shutter at the last FFC reads 25.0 degC and
// KK puts the reference at 25.0 too, so the shutter term o0 is 0; the
// sensor warmed by 0.2 degC since that FFC, which the quadratic gives as
// a drift o1 of about 3.6 x-units (a hundredth of a degree). KF = 79 makes
// o3 exactly 1: one count per x-unit, i.e. 320 counts per degree
// (x / 4 is the index, eight indices a tenth). The count offset 24000 puts
// the shutter's 25 degC there, so -50 degC is near count 0 and 154.7 degC
// near 65504: the whole 16-bit range is used. D1 = 1 and D2 = 10 give the
// mild distance correction o4 = 1.02475 at 5 m; KJ 100 and DB 0 leave the
// result as the curve gives it.
//
// Class G (14-bit counts). temp_1 = temp_1_ref and temp_2 = temp_2_ref
// (25.00 degC) zero the drift and the K term, so E is 0; temp_2 places the
// index origin I0 at 25.0 degC (entry 6000). Gain 100 maps one count to one
// index before the humidity factor (0.998 at 70 %); raw_offset 5000 and the
// body term 100 put count 0 at about -38.8 degC and the hot end beyond
// 154.7, so the scene sits well inside 0 .. 16383. dist_a 2 and dist_b -30
// give a distance factor of 1 at 5 m and 1.02 at 10 m.
#include "sample_native.h"

#include <algorithm>
#include <cmath>

#include "samples.h"

namespace radx::samples {
namespace {

void put_u8(bytes &b, size_t at, uint8_t v) { b[at] = v; }
void put_i16(bytes &b, size_t at, int16_t v) { put_u16le(b, at, static_cast<uint16_t>(v)); }

constexpr int32_t curve_size = 16384;

// The index in the middle of the run of entries that hold `tenths`, so
// that the models' roundings land inside the run.
int32_t middle_index(float celsius) {
    const int32_t tenths = static_cast<int32_t>(std::lround(celsius * 10.0f));
    return std::clamp((tenths + 500) * 8 + 4, 0, curve_size - 1);
}

}  // namespace

std::vector<int16_t> native_curve() {
    std::vector<int16_t> curve(curve_size);
    for (int32_t i = 0; i < curve_size; ++i) curve[i] = static_cast<int16_t>(i / 8 - 500);
    return curve;
}

bytes curve_payload(const std::vector<int16_t> &curve) {
    bytes b(curve.size() * 2);
    for (size_t i = 0; i < curve.size(); ++i) put_i16(b, 2 * i, curve[i]);
    return b;
}

bytes counts_payload(const std::vector<uint16_t> &counts) {
    bytes b(counts.size() * 2);
    for (size_t i = 0; i < counts.size(); ++i) put_u16le(b, 2 * i, counts[i]);
    return b;
}

bytes class_d_header(const class_d_calibration &c) {
    bytes h(2560, 0);
    h[0] = 0xAA;
    h[1] = 0x55;
    h[2] = 0x12;
    h[3] = 0x06;
    put_f32le(h, 36, c.k1);
    put_f32le(h, 40, c.k2);
    put_f32le(h, 44, c.k3);
    put_f32le(h, 48, c.k4);
    put_f32le(h, 52, c.kf);
    put_f32le(h, 56, c.b1);
    put_f32le(h, 60, c.b2);
    put_u16le(h, 68, c.distance);
    put_u16le(h, 70, c.humidity);
    put_u16le(h, 72, c.emiss);
    put_i16(h, 74, c.reflection);
    put_u32le(h, 76, c.d1);
    put_u32le(h, 80, c.d2);
    put_u16le(h, 84, c.kj);
    put_i16(h, 86, c.db);
    put_i16(h, 88, c.kk);
    for (int r = 0; r < 5; ++r)
        for (int col = 0; col < 8; ++col) put_f32le(h, 100 + 32 * r + 4 * col, 30.0f);
    put_f32le(h, 100, c.shutter_power_on);
    put_f32le(h, 132, c.shutter_now);
    put_f32le(h, 136, c.sensor_now);
    put_f32le(h, 164, c.shutter_ffc);
    put_f32le(h, 168, c.sensor_ffc);
    put_u16le(h, 326, c.count_offset);
    put_u32le(h, 328, c.header_version);
    put_u8(h, 820, c.metering_flags);
    put_u8(h, 821, c.metering_flags);
    put_u8(h, 822, c.metering_flags);
    put_u8(h, 824, c.metering_count);
    put_u8(h, 1412, c.pseudo_color);
    return h;
}

std::vector<uint16_t> class_d_counts(const std::vector<float> &celsius, const class_d_calibration &c) {
    // The offsets of the forward model under the default parameters, in
    // double: the samples need to land inside a run of eight entries, not
    // to the last bit.
    const double t_ref = c.kk >= -2735 ? c.kk / 10.0 : c.shutter_power_on;
    const double o0 = (c.shutter_ffc - t_ref) * c.k1 + c.b1;
    auto p = [&](double x) { return c.k2 * x * x + c.k3 * x + c.k4; };
    const double o1 = p(c.sensor_now - t_ref) - p(c.sensor_ffc - t_ref);
    const double o3 = c.kf / 79.0;
    const int32_t dd = 5 - 50;
    const double o4 = ((70 - 70) / 6.4 + 70) / 70 *
                      (static_cast<double>(c.d1) * dd * dd / 100000.0 + 1.0 - static_cast<double>(c.d2) * dd / 100000.0);
    const double c0 = 4.0 * middle_index(c.shutter_ffc) - 16.0;   // first entry of the shutter's run
    std::vector<uint16_t> counts(celsius.size());
    for (size_t i = 0; i < celsius.size(); ++i) {
        const double x = 4.0 * middle_index(celsius[i]);
        const double count = (o4 * x + o0 + o1 - c0 - c.b2) / o3 + c.count_offset;
        counts[i] = static_cast<uint16_t>(std::clamp(std::lround(count), 0L, 65535L));
    }
    return counts;
}

bytes class_g_block(const class_g_calibration &c, uint32_t width, uint32_t height) {
    bytes b(1260, 0);
    b[0] = 'P';
    b[1] = 'l';
    b[2] = 'u';
    b[3] = 'g';
    put_u8(b, 12, c.pseudo_color);
    put_u32le(b, 1164, width);
    put_u32le(b, 1168, height);
    put_u16le(b, 1172, c.rel_hum_default);
    put_u16le(b, 1174, c.distance_default);
    put_u16le(b, 1176, c.emiss_default);
    put_i16(b, 1178, c.reflected_default);
    put_i16(b, 1186, c.count_gain);
    put_i16(b, 1188, c.drift_offset);
    put_i16(b, 1190, c.drift_slope);
    put_i16(b, 1192, c.body_quad);
    put_i16(b, 1194, c.body_lin);
    put_i16(b, 1196, c.curve_offset);
    put_u32le(b, 1200, static_cast<uint32_t>(c.dist_a));
    put_u32le(b, 1204, static_cast<uint32_t>(c.dist_b));
    put_i16(b, 1210, c.temp_offset);
    put_u16le(b, 1214, c.count_offset);
    put_i16(b, 1224, c.temp_1);
    put_i16(b, 1228, c.temp_1_ref);
    put_u16le(b, 1234, c.raw_offset);
    put_i16(b, 1236, c.k_const);
    put_i16(b, 1238, c.k_lin);
    put_u32le(b, 1240, static_cast<uint32_t>(c.k_quad));
    put_i16(b, 1244, c.temp_2);
    put_i16(b, 1254, c.k_scale);
    put_i16(b, 1256, c.index_offset);
    put_i16(b, 1258, c.temp_2_ref);
    return b;
}

std::vector<uint16_t> class_g_counts(const std::vector<float> &celsius, const class_g_calibration &c) {
    // The writer assumes the zeroed drift and K terms of the defaults above.
    const std::vector<int16_t> curve = native_curve();
    const float origin = c.temp_2 / 100.0f * 10.0f;
    int32_t i0 = 0;
    while (i0 < curve_size && static_cast<float>(curve[i0]) < origin) ++i0;
    if (i0 == curve_size) i0 = 0;
    const double humidity = 1.0 - (70 - 60) / 5000.0;
    std::vector<uint16_t> counts(celsius.size());
    for (size_t i = 0; i < celsius.size(); ++i) {
        const double g = std::ceil(middle_index(celsius[i]) / humidity);
        const double v = (g - i0 - c.index_offset) * 100.0 / c.count_gain;
        const double count = v + c.raw_offset - c.count_offset;
        counts[i] = static_cast<uint16_t>(std::clamp(std::lround(count), 0L, 16383L));
    }
    return counts;
}

bytes class_d_file(const bytes &header, const bytes &raw, const bytes &curve) {
    return rjpeg_writer().exif("RADX", "QV40R", 640, 512).app(3, raw).app(4, header).app(5, curve).build();
}

bytes class_g_file(uint32_t width, uint32_t height, const bytes &block, const bytes &raw, const bytes &curve) {
    return rjpeg_writer().exif("RADX", "VQ L", width, height).app(2, block).app(3, curve).app(4, raw).build();
}

std::vector<sample_file> native_samples() {
    std::vector<sample_file> out;
    const bytes curve = curve_payload(native_curve());
    {
        const class_d_calibration cal;
        const auto scene = scene_celsius(640, 512);
        const bytes raw = counts_payload(class_d_counts(scene, cal));
        out.push_back({"class-d", "class_d_qv40r_640x512.jpg", class_d_file(class_d_header(cal), raw, curve)});
    }
    for (const auto &[w, h] : {std::pair<uint32_t, uint32_t>{640, 512}, {384, 288}}) {
        const class_g_calibration cal;
        const auto scene = scene_celsius(w, h);
        const bytes raw = counts_payload(class_g_counts(scene, cal));
        out.push_back({"class-g", "class_g_vql_" + std::to_string(w) + "x" + std::to_string(h) + ".jpg",
                       class_g_file(w, h, class_g_block(cal, w, h), raw, curve)});
    }
    return out;
}

}  // namespace radx::samples
