// Second-family sample files. Tau tables follow a plain Beer-Lambert fall
// with distance, a little stronger for hotter targets. The frame holds what
// the sensor sees: the object scene attenuated by that atmosphere and the
// file's emissivity, so that the plug-in's correction reads the scene back.
#include "sample_vexa.h"

#include <algorithm>
#include <cmath>

#include "samples.h"

namespace radx::samples {

namespace {

constexpr uint32_t vexa_magic = 0xFFD1D2FFu;

std::vector<float> make_old_axis() {
    std::vector<float> a;
    for (int i = 0; i < 20; ++i) a.push_back(0.25f + 0.05f * static_cast<float>(i));   // 0.25 .. 1.2
    for (int i = 0; i < 8; ++i) a.push_back(1.3f + 0.1f * static_cast<float>(i));      // 1.3 .. 2.0
    for (int i = 0; i < 10; ++i) a.push_back(2.2f + 0.2f * static_cast<float>(i));     // 2.2 .. 4.0
    for (int i = 0; i < 8; ++i) a.push_back(4.5f + 0.5f * static_cast<float>(i));      // 4.5 .. 8.0
    for (int i = 9; i <= 14; ++i) a.push_back(static_cast<float>(i));
    for (int i = 16; i <= 30; i += 2) a.push_back(static_cast<float>(i));
    for (float d : {35.0f, 40.0f, 45.0f, 50.0f}) a.push_back(d);
    return a;
}

std::vector<float> make_new_axis() {
    std::vector<float> a = make_old_axis();
    for (int d = 60; d <= 100; d += 10) a.push_back(static_cast<float>(d));
    for (int d = 120; d <= 300; d += 20) a.push_back(static_cast<float>(d));
    for (float d : {350.0f, 400.0f, 450.0f, 500.0f, 600.0f, 700.0f, 800.0f, 900.0f, 1000.0f}) a.push_back(d);
    return a;
}

uint16_t sample_tau(size_t row, float dist_m) {
    const double alpha = 0.004 + 0.00003 * static_cast<double>(row);   // per metre
    const double tau = std::exp(-alpha * (static_cast<double>(dist_m) - 0.25));
    return static_cast<uint16_t>(std::lround(16384.0 * tau));
}

// Column 39 (5 m and beyond) of the built-in grids, per target row: G1's
// distinct rows, and G0's known rows with the linear blends between them.
double builtin_tau_5m(uint8_t gain, double row) {
    const auto g1 = [](int r) { return r <= 3 ? 13517 : r == 4 ? 13353 : r == 5 ? 13189 : r == 6 ? 13001 : 12812; };
    const auto g0 = [](int r) {
        if (r <= 3) return 13140.0;
        if (r < 10) return 13140.0 + (12182.0 - 13140.0) * (r - 3) / 7.0;
        if (r < 21) return 12182.0 + (10224.0 - 12182.0) * (r - 10) / 11.0;
        return 10224.0;
    };
    const int r0 = static_cast<int>(row);
    const double f = row - r0;
    const double a = gain == 1 ? g1(r0) : g0(r0), b = gain == 1 ? g1(std::min(r0 + 1, 55)) : g0(std::min(r0 + 1, 55));
    return a + (b - a) * f;
}

// Tau (x 16384) that the file's table gives an object at `kelvin`.
double table_tau(const vexa_file_options &o, double kelvin) {
    const bool is_new = o.table == vexa_table::new_layout;
    const double last_row = (o.table == vexa_table::none || !is_new) ? 55.0 : 41.0;
    const double row = std::clamp((kelvin - 248.15) / 25.0, 0.0, last_row);
    if (o.table == vexa_table::none) return builtin_tau_5m(o.gain, row);
    const auto r0 = static_cast<size_t>(row);
    const size_t r1 = std::min(r0 + 1, static_cast<size_t>(last_row));
    const double a = sample_tau(r0, o.dist_m), b = sample_tau(r1, o.dist_m);
    return a + (b - a) * (row - static_cast<double>(r0));
}

// The water-vapour refinement of tau, as the correction applies it.
double vapour_factor(const vexa_file_options &o, double kelvin) {
    double p = 611.2 * std::exp(17.67 * o.env_temp_c / (o.env_temp_c + 243.5)) * o.humidity;
    p = std::clamp(p, 800.0, 3000.0);
    double coefficient = 0.0;
    if (kelvin >= 273.15 && kelvin < 410.15) coefficient = (std::pow(410.15 / kelvin, 4) - 1.0) * 0.01 - 0.04;
    else if (kelvin >= 410.15 && kelvin < 1273.15) coefficient = (std::pow(kelvin / 410.15, 4) - 1.0) * -0.003 - 0.04;
    return std::pow(std::trunc(p) / 1425.0, std::log(std::max(1.0, double{o.dist_m})) * 1.4427 * coefficient);
}

// Object temperature from a sensor temperature, both kelvin.
double corrected(const vexa_file_options &o, double tau, double sensed) {
    const double te = tau / 16384.0 * o.emissivity;
    const double ambient = std::pow(o.env_temp_c + 273.15, 4);
    return std::pow(std::max(0.0, std::pow(sensed, 4) - ambient * (1.0 - te)) / te, 0.25);
}

// The two-pass correction of the plug-in: the first pass finds the row of
// the second, whose tau the vapour factor refines.
double object_from_sensed(const vexa_file_options &o, double sensed) {
    const double first = corrected(o, table_tau(o, sensed), sensed);
    const double tau = std::trunc(table_tau(o, first) * vapour_factor(o, first));
    return corrected(o, tau, sensed);
}

// Inverts the correction by Newton steps; the correction rises smoothly with
// the sensed temperature (its slope is about 1 / (tau x emissivity)), so a
// few steps settle far below the 1/64 K the frame stores.
float sensed_celsius(const vexa_file_options &o, float object_c) {
    const double object = double{object_c} + 273.15;
    double sensed = object;
    for (int i = 0; i < 12; ++i) {
        const double miss = object - object_from_sensed(o, sensed);
        const double slope = (object_from_sensed(o, sensed + 0.01) - object_from_sensed(o, sensed - 0.01)) / 0.02;
        if (!(slope > 0.0)) break;
        sensed += miss / slope;
        if (std::fabs(miss) < 1e-6) break;
    }
    return static_cast<float>(sensed - 273.15);
}

}  // namespace

const std::vector<float> &vexa_old_distance_axis() {
    static const std::vector<float> axis = make_old_axis();
    return axis;
}

const std::vector<float> &vexa_new_distance_axis() {
    static const std::vector<float> axis = make_new_axis();
    return axis;
}

uint16_t vexa_count64(float celsius) {
    const double c = std::lround((static_cast<double>(celsius) + 273.15) * 64.0);
    return static_cast<uint16_t>(c < 0 ? 0 : c > 65535 ? 65535 : c);
}

bytes vexa_app4_payload(const vexa_file_options &o) {
    const size_t pre = o.magic ? 32 : 0;
    bytes p(pre + 224, 0);
    if (o.magic) {
        put_u32le(p, 0, vexa_magic);
        const char tag[8] = {'v', 'e', 'x', 'a', 0, 0, 0, 0};
        for (size_t i = 0; i < 8; ++i) p[4 + i] = static_cast<uint8_t>(tag[i]);
    }
    const size_t m = pre;
    put_f32le(p, m + 0, o.env_temp_c);
    put_f32le(p, m + 4, o.dist_m);
    put_f32le(p, m + 8, o.emissivity);
    put_f32le(p, m + 12, o.humidity);
    put_f32le(p, m + 16, o.ref_temp_c);
    const size_t img = pre + 96;
    p[img + 0] = o.gain;
    p[img + 1] = o.color_mode;
    for (size_t i = 0; i < 4; ++i) p[img + 25 + i] = o.version[i];
    put_u16le(p, img + 29, o.width);
    put_u16le(p, img + 31, o.height);
    return p;
}

bytes vexa_app3_payload(const std::vector<float> &celsius) {
    bytes p(celsius.size() * 2);
    for (size_t i = 0; i < celsius.size(); ++i) put_u16le(p, 2 * i, vexa_count64(celsius[i]));
    return p;
}

bytes vexa_app5_payload(const vexa_file_options &o) {
    bytes p(256 + 7936 + 16384 + 2 + 4 + 4, 0);
    if (o.table == vexa_table::none) {
        put_u32le(p, 0, 0xFFFFFFFFu);
        return p;
    }
    put_u32le(p, 0, o.dist_table_version);
    const bool is_new = o.table == vexa_table::new_layout;
    const auto &axis = is_new ? vexa_new_distance_axis() : vexa_old_distance_axis();
    const size_t rows = is_new ? 42 : 56;
    for (size_t r = 0; r < rows; ++r) {
        for (size_t k = 0; k < axis.size(); ++k) put_u16le(p, 256 + 2 * (r * axis.size() + k), sample_tau(r, axis[k]));
    }
    return p;
}

std::vector<float> vexa_object_scene(const vexa_file_options &o) { return scene_celsius(o.width, o.height, o.scene); }

std::vector<float> vexa_scene(const vexa_file_options &o) {
    std::vector<float> frame = vexa_object_scene(o);
    if (frame.empty()) return frame;
    // The inverse is smooth: solve it on a grid of 1/64 K (the frame's own
    // step) and interpolate, instead of once for every pixel.
    const auto [lo_it, hi_it] = std::minmax_element(frame.begin(), frame.end());
    constexpr double step = 1.0 / 64.0;
    const double lo = std::floor(double{*lo_it}) - 1.0;
    const auto n = static_cast<size_t>((double{*hi_it} + 1.0 - lo) / step) + 2;
    std::vector<double> sensed(n);
    for (size_t i = 0; i < n; ++i) sensed[i] = sensed_celsius(o, static_cast<float>(lo + step * static_cast<double>(i)));
    for (float &t : frame) {
        const double x = (double{t} - lo) / step;
        const auto i = std::min(static_cast<size_t>(x), n - 2);
        const double f = x - static_cast<double>(i);
        t = static_cast<float>(sensed[i] + (sensed[i + 1] - sensed[i]) * f);
    }
    return frame;
}

bytes vexa_file(const vexa_file_options &o) {
    const std::vector<float> celsius = vexa_scene(o);
    rjpeg_writer w;
    w.exif(o.make, o.model, o.width, o.height)
        .app(4, vexa_app4_payload(o))
        .app_split(3, vexa_app3_payload(celsius), o.app3_chunk)
        .app(5, vexa_app5_payload(o))
        .preview_gray(o.width, o.height, gray_preview(celsius));
    return w.build();
}

std::vector<sample_file> vexa_samples() {
    std::vector<sample_file> out;
    auto add = [&out](const std::string &name, const vexa_file_options &o) {
        out.push_back({"vexa", name, vexa_file(o)});
    };
    vexa_file_options o;
    add("vexa_magic_gain1_640x512.jpg", o);
    o.gain = 0;
    add("vexa_magic_gain0_640x512.jpg", o);

    o = {};
    o.table = vexa_table::old_layout;
    o.dist_table_version = 0x00200001u;   // gain 1, table version 32
    add("vexa_magic_old_table_640x512.jpg", o);

    o = {};
    o.table = vexa_table::new_layout;
    o.dist_table_version = 0x00400001u;   // gain 1, table version 64
    o.dist_m = 120.0f;
    o.color_mode = 10;
    add("vexa_magic_new_table_640x512.jpg", o);

    o = {};
    o.width = 256;
    o.height = 192;
    o.model = "VX256";
    o.color_mode = 1;
    add("vexa_magic_gain1_256x192.jpg", o);

    // The 224-byte layout predates the size and version fields (read as
    // 640 x 512, version 0.1.0.0); its table is always the old 56 x 64 one,
    // whatever its table version says.
    o = {};
    o.magic = false;
    o.model = "ORLEN2-FIELD-PLUS";
    o.table = vexa_table::old_layout;
    o.dist_table_version = 0x00400001u;
    o.color_mode = 6;
    add("vexa_plain_orlen2_640x512.jpg", o);
    return out;
}

}  // namespace radx::samples
