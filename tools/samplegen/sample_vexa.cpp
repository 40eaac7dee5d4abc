// Second-family sample files. Tau tables follow a plain Beer-Lambert fall
// with distance, a little stronger for hotter targets, so that corrected
// temperatures stay physically sensible across the whole scene.
#include "sample_vexa.h"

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

std::vector<float> vexa_scene(const vexa_file_options &o) { return scene_celsius(o.width, o.height, o.scene); }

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
