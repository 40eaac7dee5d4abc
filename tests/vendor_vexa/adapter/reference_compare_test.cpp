// Every second-family sample file opened through libradx and, beside it,
// through the plain oracle of reference_vexa: under a table of settings the
// two must agree byte for byte (pictures) and bit for bit (temperatures).
// The same files cut short and with flipped header bytes are in
// broken_files_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <radx/radx.h>
#include "reference_pair.h"
#include "reference_vexa.h"
#include "sample_vexa.h"
#include "samples.h"

namespace {

using namespace vexa_compare;
using radx::samples::vexa_file_options;

// ---- the oracle's own arithmetic, worked out by hand ---------------------

TEST(ReferenceArithmetic, ConversionsHoldTheirHandValues) {
    // 4370 / 16 = 273.125 K; 273.125 - 273.15 = -0.025 rounded to float.
    EXPECT_EQ(vexa_ref::counts_to_celsius(4370), static_cast<float>(273.125 - 273.15));
    // 5000 / 16 = 312.5 K: 39.35 degC as the double difference rounded to float.
    EXPECT_EQ(vexa_ref::counts_to_celsius(5000), static_cast<float>(312.5 - 273.15));
    // 25 degC: (float)298.15 = 298.149993896484375; x 16 = 4770.39990234375.
    EXPECT_EQ(vexa_ref::celsius_to_counts(25.0f), 4770.0);
    // 0 degC: (float)273.15 = 273.149993896484375; x 16 = 4370.39990234375.
    EXPECT_EQ(vexa_ref::celsius_to_counts(0.0f), 4370.0);
    const struct {
        int32_t brightness;
        float factor;
    } factors[] = {{0, 0.5f}, {25, 0.75f}, {50, 1.0f}, {75, 1.5f}, {100, 2.0f}};
    for (const auto &f : factors) EXPECT_EQ(vexa_ref::brightness_factor(f.brightness), f.factor) << f.brightness;
    EXPECT_EQ(vexa_ref::adaptive_count(640, 512), 655);   // 655.36
    EXPECT_EQ(vexa_ref::adaptive_count(256, 192), 98);    // 98.304
    EXPECT_EQ(vexa_ref::adaptive_count(20, 20), 0);       // 0.8: under 500 pixels
}

// ---- the samples, both ways ----------------------------------------------

TEST(ReferenceCompare, OpeningGivesTheSameHeaderFrameAndDefaults) {
    for (const auto &s : samples()) {
        SCOPED_TRACE(s.name);
        pair_of p(s.data);
        ASSERT_EQ(p.status, 0);
        ASSERT_EQ(p.ref_status, 0);
        RADX_RJPEG_VERSION_t v{};
        ASSERT_EQ(radx_get_rjpeg_version(p.h, &v), 0);
        EXPECT_EQ(v.rjpeg, p.ref.version());
        EXPECT_EQ(v.header, 1u);
        EXPECT_EQ(v.curve, 1u);
        RADX_RESOLUTION_t r{};
        ASSERT_EQ(radx_get_rjpeg_resolution(p.h, &r), 0);
        EXPECT_EQ(r.width, p.ref.width());
        EXPECT_EQ(r.height, p.ref.height());
        std::vector<uint16_t> raw(p.pixels());
        ASSERT_EQ(radx_get_original_raw(p.h, raw.data(), static_cast<int32_t>(raw.size() * 2)), 0);
        EXPECT_EQ(first_difference(raw, p.ref.raw), raw.size());
        RADX_MEASUREMENT_PARAMS_RANGE_t range{};
        ASSERT_EQ(radx_get_measurement_params_range(p.h, &range), 0);
        EXPECT_EQ(0, std::memcmp(&range, &p.ref.range, sizeof range));
        RADX_MEASUREMENT_PARAMS_t m{};
        ASSERT_EQ(radx_get_measurement_params(p.h, &m), 0);
        const RADX_MEASUREMENT_PARAMS_t want = vexa_ref::get_measurement_params(p.ref);
        EXPECT_EQ(0, std::memcmp(&m, &want, sizeof m));
        RADX_PSEUDO_COLOR_t pc = -1, ref_pc = -2;
        EXPECT_EQ(radx_get_pseudo_color(p.h, &pc), vexa_ref::get_pseudo_color(p.ref, &ref_pc));
        EXPECT_EQ(pc, ref_pc);
        RADX_ISOTHERM_t iso{};
        ASSERT_EQ(radx_get_isotherm(p.h, &iso), 0);
        EXPECT_EQ(0, std::memcmp(&iso, &p.ref.isotherm, sizeof iso));
        RADX_COLOR_BAR_t bar{};
        ASSERT_EQ(radx_get_color_bar(p.h, &bar), 0);
        EXPECT_EQ(0, std::memcmp(&bar, &p.ref.color_bar, sizeof bar));
        RADX_ENHANCEMENT_PARAMS_t e{};
        ASSERT_EQ(radx_get_enhancement_params(p.h, &e), 0);
        EXPECT_EQ(e.brightness, p.ref.brightness);
    }
}

TEST(ReferenceCompare, PaletteTableIsTheImageLibrarysTablesSpreadIntoPlanes) {
    RADX_PSEUDO_COLOR_LUT_t want;
    ASSERT_EQ(vexa_ref::pseudo_color_lut(&want), 0);
    for (const auto &s : samples()) {
        SCOPED_TRACE(s.name);
        pair_of p(s.data);
        ASSERT_EQ(p.status, 0);
        RADX_PSEUDO_COLOR_LUT_t got;
        std::memset(&got, 0xCD, sizeof got);
        ASSERT_EQ(radx_get_pseudo_color_lut(p.h, &got), 0);
        EXPECT_EQ(0, std::memcmp(&got, &want, sizeof got));
    }
    // Telling entries of the public palettes, by public value.
    const struct {
        int palette, entry;
        uint8_t r, g, b;
    } rows[] = {{2, 128, 255, 66, 0}, {7, 128, 131, 255, 123}, {1, 128, 255, 88, 0}, {8, 192, 255, 204, 204},
                {0, 200, 200, 200, 200}, {9, 200, 55, 55, 55}};
    for (const auto &r : rows) {
        EXPECT_EQ(want.red[r.palette][r.entry], r.r) << r.palette;
        EXPECT_EQ(want.green[r.palette][r.entry], r.g) << r.palette;
        EXPECT_EQ(want.blue[r.palette][r.entry], r.b) << r.palette;
    }
}

// One rendering setting: palette, brightness, isotherm, fixed color bar.
struct render_setting {
    RADX_PSEUDO_COLOR_t palette;
    int32_t brightness;
    RADX_ISOTHERM_t isotherm;
    RADX_COLOR_BAR_t bar;
};

void apply(pair_of &p, const render_setting &s) {
    ASSERT_EQ(radx_set_pseudo_color(p.h, s.palette), 0);
    ASSERT_EQ(vexa_ref::set_pseudo_color(p.ref, s.palette), 0);
    const RADX_ENHANCEMENT_PARAMS_t e{s.brightness};
    ASSERT_EQ(radx_set_enhancement_params(p.h, &e), 0);
    p.ref.brightness = s.brightness;
    ASSERT_EQ(radx_set_isotherm(p.h, &s.isotherm), 0);
    p.ref.isotherm = s.isotherm;
    ASSERT_EQ(radx_set_color_bar(p.h, &s.bar), 0);
    p.ref.color_bar = s.bar;
}

const RADX_ISOTHERM_t iso_off{0, 30.0f, 25.0f};
const RADX_COLOR_BAR_t bar_auto{0, 30.0f, 25.0f};

TEST(ReferenceCompare, EveryPaletteRendersTheSame) {
    // Every palette on the small file; the gray ones (0 and 9) draw an
    // isotherm band in the iron palette.
    pair_of p(sample("vexa_magic_gain1_256x192.jpg"));
    ASSERT_EQ(p.status, 0);
    for (RADX_PSEUDO_COLOR_t palette = 0; palette < RADX_PSEUDO_COLOR_NUM; ++palette) {
        for (const RADX_ISOTHERM_t iso : {iso_off, RADX_ISOTHERM_t{1, 35.0f, 10.0f}}) {
            SCOPED_TRACE(testing::Message() << "palette " << palette << " isotherm " << int{iso.enable});
            apply(p, {palette, 50, iso, bar_auto});
            expect_same_rendering(p);
        }
    }
}

// Rendering reads only the work frame and the settings, and every 640 x 512
// sample carries the same scene: one file of each size covers them (the
// palette a file brings is replaced by the first setting).
TEST(ReferenceCompare, SettingsRenderTheSameOnBothSizes) {
    const render_setting settings[] = {
        {RADX_PSEUDO_COLOR_IRON, 0, iso_off, bar_auto},
        {RADX_PSEUDO_COLOR_EMBER, 25, iso_off, bar_auto},
        {RADX_PSEUDO_COLOR_RAINBOW, 100, iso_off, bar_auto},
        {RADX_PSEUDO_COLOR_WHITE_HOT, 75, {1, 140.0f, 20.0f}, bar_auto},
        {RADX_PSEUDO_COLOR_BLACK_HOT, 50, {1, 0.0f, -20.0f}, bar_auto},
        {RADX_PSEUDO_COLOR_SPECTRUM, 50, iso_off, {1, 40.0f, 0.0f}},
        {RADX_PSEUDO_COLOR_TEAL_RED, 100, {1, 30.0f, 25.0f}, {1, 150.0f, -20.0f}},
        // A narrow bar inside the scene, and one wholly above it.
        {RADX_PSEUDO_COLOR_PURPLE_WHITE, 0, iso_off, {1, 12.5f, 12.0f}},
        {RADX_PSEUDO_COLOR_GREEN_RED_WHITE, 60, iso_off, {1, 300.0f, 200.0f}},
        // Limits beyond what 14-bit counts hold, and thresholds beyond any pixel.
        {RADX_PSEUDO_COLOR_IRON, 50, {1, 1.0e6f, -1.0e6f}, {1, 1000.0f, -300.0f}},
        {RADX_PSEUDO_COLOR_RAINBOW, 50, {1, -300.0f, -400.0f}, {1, 5000.0f, 900.0f}},
    };
    for (const char *name : {"vexa_magic_gain1_256x192.jpg", "vexa_plain_orlen2_640x512.jpg"}) {
        pair_of p(sample(name));
        ASSERT_EQ(p.status, 0) << name;
        for (size_t i = 0; i < std::size(settings); ++i) {
            SCOPED_TRACE(testing::Message() << name << " setting " << i);
            apply(p, settings[i]);
            expect_same_rendering(p);
        }
    }
}

TEST(ReferenceCompare, AdaptiveRangeOfEverySampleAsOpened) {
    for (const auto &s : samples()) {
        SCOPED_TRACE(s.name);
        pair_of p(s.data);
        ASSERT_EQ(p.status, 0);
        expect_same_adaptive_range(p);
    }
    // Under 500 pixels 0.2 % is no pixel: the extremes themselves.
    vexa_file_options o;
    o.width = 20;
    o.height = 20;
    pair_of p(radx::samples::vexa_file(o));
    ASSERT_EQ(p.status, 0);
    expect_same_adaptive_range(p);
    RADX_COLOR_BAR_t bar{};
    ASSERT_EQ(radx_get_color_bar_adaptive_params(p.h, &bar), 0);
    const auto [lo, hi] = std::minmax_element(p.ref.work.begin(), p.ref.work.end());
    EXPECT_EQ(float{bar.high}, vexa_ref::counts_to_celsius(*hi));
    EXPECT_EQ(float{bar.low}, vexa_ref::counts_to_celsius(*lo));
}

TEST(ReferenceCompare, MeasuringAndRenderingAfterwardsAgreeOnEverySample) {
    for (const auto &s : samples()) {
        SCOPED_TRACE(s.name);
        pair_of p(s.data);
        ASSERT_EQ(p.status, 0);
        expect_same_measurement(p);
        // The work frame now holds the corrected temperatures.
        expect_same_adaptive_range(p);
        apply(p, {RADX_PSEUDO_COLOR_IRON, 50, {1, 40.0f, 20.0f}, bar_auto});
        expect_same_rendering(p);
        // The original frame stays as the file gave it.
        std::vector<uint16_t> raw(p.pixels());
        ASSERT_EQ(radx_get_original_raw(p.h, raw.data(), static_cast<int32_t>(raw.size() * 2)), 0);
        EXPECT_EQ(first_difference(raw, p.ref.raw), raw.size());
    }
    // A second measurement starts again from the original frame.
    pair_of p(sample("vexa_magic_gain1_256x192.jpg"));
    ASSERT_EQ(p.status, 0);
    expect_same_measurement(p);
    expect_same_measurement(p);
    expect_same_rendering(p);
}

TEST(ReferenceCompare, PaletteModesOutsideTheTable) {
    vexa_file_options o;
    o.width = 64;
    o.height = 48;
    o.color_mode = 2;   // a camera mode that no palette backs
    pair_of p(radx::samples::vexa_file(o));
    ASSERT_EQ(p.status, 0);
    RADX_PSEUDO_COLOR_t pc = 42, ref_pc = 42;
    EXPECT_EQ(radx_get_pseudo_color(p.h, &pc), -3);
    EXPECT_EQ(vexa_ref::get_pseudo_color(p.ref, &ref_pc), -3);
    EXPECT_EQ(pc, 42);
    expect_same_rendering(p);   // both refuse to color with it
    const RADX_COLOR_BAR_t manual{1, 40.0f, 0.0f};
    ASSERT_EQ(radx_set_color_bar(p.h, &manual), 0);
    p.ref.color_bar = manual;
    expect_same_rendering(p);
    for (const RADX_PSEUDO_COLOR_t bad : {-1, 10, 11, 0x7FFFFFFF}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(radx_set_pseudo_color(p.h, bad), -3);
        EXPECT_EQ(vexa_ref::set_pseudo_color(p.ref, bad), -3);
        EXPECT_EQ(radx_get_pseudo_color(p.h, &pc), -3);
    }
    // Every public value stores its mode and reads back.
    for (RADX_PSEUDO_COLOR_t v = 0; v < RADX_PSEUDO_COLOR_NUM; ++v) {
        ASSERT_EQ(radx_set_pseudo_color(p.h, v), 0);
        ASSERT_EQ(vexa_ref::set_pseudo_color(p.ref, v), 0);
        ASSERT_EQ(radx_get_pseudo_color(p.h, &pc), 0);
        ASSERT_EQ(vexa_ref::get_pseudo_color(p.ref, &ref_pc), 0);
        EXPECT_EQ(pc, v);
        EXPECT_EQ(ref_pc, v);
    }
    EXPECT_EQ(p.ref.color_mode(), 11);   // black hot
}

TEST(ReferenceCompare, BufferSizesOtherThanTheFrameAreRefusedUntouched) {
    pair_of p(sample("vexa_magic_gain1_256x192.jpg"));
    ASSERT_EQ(p.status, 0);
    const size_t n = p.pixels();
    for (const int64_t delta : {int64_t{-1}, int64_t{1}, -static_cast<int64_t>(n)}) {
        SCOPED_TRACE(delta);
        std::vector<uint8_t> buf(n * 4 + 8, 0x3C);
        const auto size = [&](size_t per_pixel) { return static_cast<int32_t>(static_cast<int64_t>(n * per_pixel) + delta); };
        EXPECT_EQ(radx_process(p.h, buf.data(), size(3)), -8);
        EXPECT_EQ(vexa_ref::process(p.ref, buf.data(), static_cast<size_t>(size(3))), -8);
        EXPECT_EQ(radx_process_strech(p.h, reinterpret_cast<float *>(buf.data()), size(4)), -8);
        EXPECT_EQ(radx_measure(p.h, reinterpret_cast<int16_t *>(buf.data()), size(2)), -8);
        EXPECT_EQ(radx_measure_ex(p.h, reinterpret_cast<float *>(buf.data()), size(4)), -8);
        EXPECT_EQ(radx_get_original_raw(p.h, reinterpret_cast<uint16_t *>(buf.data()), size(2)), -8);
        EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](uint8_t v) { return v == 0x3C; }));
    }
}

TEST(ReferenceCompare, MeasurementParametersAtTheirEdges) {
    const float far_new = 300.0f;
    const struct {
        const char *file;
        RADX_MEASUREMENT_PARAMS_t params;
        int32_t status;
    } cases[] = {
        {"vexa_magic_gain1_256x192.jpg", {1.0f, 20.0f, 0.1f, -40.0f}, 0},
        {"vexa_magic_gain1_256x192.jpg", {25.0f, 100.0f, 1.0f, 500.0f}, 0},
        {"vexa_magic_gain1_256x192.jpg", {2.5f, 45.0f, 0.5f, 100.0f}, 0},    // reflection kept at 60
        {"vexa_magic_gain1_256x192.jpg", {2.5f, 45.0f, 0.5f, -30.0f}, 0},    // reflection kept at -20
        {"vexa_magic_gain1_256x192.jpg", {25.01f, 50.0f, 0.9f, 20.0f}, -3},
        {"vexa_magic_gain1_256x192.jpg", {0.99f, 50.0f, 0.9f, 20.0f}, -3},
        {"vexa_magic_gain1_256x192.jpg", {5.0f, 19.9f, 0.9f, 20.0f}, -3},
        {"vexa_magic_gain1_256x192.jpg", {5.0f, 100.1f, 0.9f, 20.0f}, -3},
        {"vexa_magic_gain1_256x192.jpg", {5.0f, 50.0f, 0.09f, 20.0f}, -3},
        {"vexa_magic_gain1_256x192.jpg", {5.0f, 50.0f, 1.01f, 20.0f}, -3},
        {"vexa_magic_gain1_256x192.jpg", {5.0f, 50.0f, 0.9f, -50.0f}, -3},
        {"vexa_magic_gain1_256x192.jpg", {5.0f, 50.0f, 0.9f, 500.5f}, -3},
        {"vexa_magic_gain1_256x192.jpg", {NAN, 50.0f, 0.9f, 20.0f}, -3},
        {"vexa_magic_gain1_256x192.jpg", {5.0f, 50.0f, 0.9f, INFINITY}, -3},
        {"vexa_magic_gain0_640x512.jpg", {1.0f, 100.0f, 0.1f, 60.0f}, 0},
        {"vexa_magic_old_table_640x512.jpg", {25.0f, 20.0f, 1.0f, -20.0f}, 0},
        {"vexa_magic_new_table_640x512.jpg", {far_new, 100.0f, 0.98f, 35.0f}, 0},
        {"vexa_magic_new_table_640x512.jpg", {1.0f, 20.0f, 0.1f, -40.0f}, 0},
        {"vexa_magic_new_table_640x512.jpg", {300.5f, 50.0f, 0.9f, 20.0f}, -3},
        {"vexa_plain_orlen2_640x512.jpg", {12.0f, 65.0f, 0.7f, 0.0f}, 0},
        {"vexa_plain_orlen2_640x512.jpg", {25.5f, 65.0f, 0.7f, 0.0f}, -3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " " << c.params.distance << " " << c.params.humidity << " "
                                        << c.params.emissivity << " " << c.params.reflection);
        pair_of p(sample(c.file));
        ASSERT_EQ(p.status, 0);
        EXPECT_EQ(radx_set_measurement_params(p.h, &c.params), c.status);
        EXPECT_EQ(vexa_ref::set_measurement_params(p.ref, c.params), c.status);
        RADX_MEASUREMENT_PARAMS_t got{};
        ASSERT_EQ(radx_get_measurement_params(p.h, &got), 0);
        const RADX_MEASUREMENT_PARAMS_t want = vexa_ref::get_measurement_params(p.ref);
        EXPECT_EQ(0, std::memcmp(&got, &want, sizeof got))
            << got.distance << " " << got.humidity << " " << got.emissivity << " " << got.reflection;
        if (c.status != 0) continue;   // unchanged, and the samples measure the same already
        expect_same_measurement(p);
        expect_same_adaptive_range(p);
        expect_same_rendering(p);
    }
}

TEST(ReferenceCompare, ClampedReflectionIsAlsoTheAmbientTemperature) {
    const struct {
        float reflection, stored;
    } cases[] = {{100.0f, 60.0f}, {-30.0f, -20.0f}, {60.0f, 60.0f}, {-20.0f, -20.0f}, {12.5f, 12.5f}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reflection);
        pair_of p(sample("vexa_magic_gain1_256x192.jpg"));
        ASSERT_EQ(p.status, 0);
        const RADX_MEASUREMENT_PARAMS_t m{5.0f, 50.0f, 0.95f, c.reflection};
        ASSERT_EQ(radx_set_measurement_params(p.h, &m), 0);
        ASSERT_EQ(vexa_ref::set_measurement_params(p.ref, m), 0);
        EXPECT_EQ(p.ref.ref_temp(), c.stored);
        EXPECT_EQ(p.ref.env_temp(), c.stored);
        RADX_MEASUREMENT_PARAMS_t got{};
        ASSERT_EQ(radx_get_measurement_params(p.h, &got), 0);
        EXPECT_EQ(got.reflection, c.stored);
        EXPECT_EQ(got.humidity, 50.0f);
        // The ambient temperature enters the correction: the results show it.
        expect_same_measurement(p);
    }
}

// ---- grids, as the head of the correction table announces them -----------

// A file with a real table whose version has byte 3 set and byte 2 below
// 64: the table goes in whole and the correction reads the head as the
// file wrote it (its u16 at byte 2 is 64 or more: 42 x 88). Only the
// distance range follows byte 2 alone.
TEST(ReferenceCompare, TableVersionWithByte3SetIsPassedOnAsWritten) {
    for (const uint32_t version : {0x013F0001u, 0x01000001u, 0x003F0001u, 0x00400001u}) {
        SCOPED_TRACE(testing::Message() << std::hex << version);
        vexa_file_options o;
        o.width = 64;
        o.height = 48;
        o.table = radx::samples::vexa_table::new_layout;
        o.dist_table_version = version;
        o.dist_m = 20.0f;
        pair_of p(radx::samples::vexa_file(o));
        ASSERT_EQ(p.status, 0);
        ASSERT_EQ(p.ref_status, 0);
        EXPECT_EQ(p.ref.grid, vexa_ref::grid_kind::file_whole);
        RADX_MEASUREMENT_PARAMS_RANGE_t range{};
        ASSERT_EQ(radx_get_measurement_params_range(p.h, &range), 0);
        EXPECT_EQ(range.distance.max, ((version >> 16) & 0xFF) >= 64 ? 300.0f : 25.0f);
        expect_same_measurement(p);
    }
}

TEST(ReferenceCompare, NoTableAndAnUnknownGainModeCannotMeasure) {
    vexa_file_options o;
    o.width = 64;
    o.height = 48;
    o.gain = 2;
    pair_of p(radx::samples::vexa_file(o));
    ASSERT_EQ(p.status, 0);
    std::vector<float> c(p.pixels(), 7.0f);
    EXPECT_EQ(radx_measure_ex(p.h, c.data(), static_cast<int32_t>(c.size() * 4)), RADX_ERROR_CURVE);
    EXPECT_TRUE(std::all_of(c.begin(), c.end(), [](float v) { return v == 7.0f; }));
    // Rendering needs no table.
    expect_same_rendering(p);
}

// The readers never go by a header segment's length field: the layout
// fixes what they read, and the bytes only have to be in the file. A length
// field that says less than the layout, with the payload whole behind it,
// reads as if it were right.
TEST(ReferenceCompare, HeaderSegmentShorterThanItsLayoutStillReads) {
    vexa_file_options o;
    o.width = 64;
    o.height = 48;
    o.table = radx::samples::vexa_table::old_layout;
    o.dist_table_version = 0x00200001u;
    const auto celsius = radx::samples::vexa_scene(o);
    const bytes app4 = radx::samples::vexa_app4_payload(o);
    const bytes app3 = radx::samples::vexa_app3_payload(celsius);
    const bytes app5 = radx::samples::vexa_app5_payload(o);
    auto base = [&] { return radx::samples::rjpeg_writer().exif(o.make, o.model, o.width, o.height); };
    const auto length_of = [](const bytes &payload, size_t short_by) {
        return static_cast<uint16_t>(payload.size() + 2 - short_by);
    };
    const struct {
        const char *what;
        bytes file;
    } cases[] = {
        {"APP5 eight bytes short", base().app(4, app4).app(3, app3).raw_segment(0xE5, length_of(app5, 8), app5).build()},
        {"APP5 of length 2", base().app(4, app4).app(3, app3).raw_segment(0xE5, 2, app5).build()},
        // APP4 last, so that no later walk has to step over it.
        {"APP4 sixteen bytes short", base().app(3, app3).app(5, app5).raw_segment(0xE4, length_of(app4, 16), app4).build()},
    };
    pair_of clean(radx::samples::vexa_file(o));
    ASSERT_EQ(clean.status, 0);
    std::vector<float> want(clean.pixels());
    ASSERT_EQ(radx_measure_ex(clean.h, want.data(), static_cast<int32_t>(want.size() * 4)), 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        pair_of p(c.file);
        EXPECT_EQ(p.ref_status, 0);
        ASSERT_EQ(p.status, 0);
        std::vector<float> got(p.pixels());
        ASSERT_EQ(radx_measure_ex(p.h, got.data(), static_cast<int32_t>(got.size() * 4)), 0);
        EXPECT_EQ(first_difference(got, want), got.size());
        expect_same_measurement(p);
        expect_same_rendering(p);
    }
}

// A frame with one temperature has no contrast to equalize: rendering is
// refused as a source-image fault by both, measuring still works.
TEST(ReferenceCompare, UniformFrameCannotBeRenderedButMeasures) {
    vexa_file_options o;
    o.width = 64;
    o.height = 48;
    const bytes file = radx::samples::rjpeg_writer()
                           .exif(o.make, o.model, o.width, o.height)
                           .app(4, radx::samples::vexa_app4_payload(o))
                           .app(3, radx::samples::vexa_app3_payload(std::vector<float>(64 * 48, 20.0f)))
                           .app(5, radx::samples::vexa_app5_payload(o))
                           .build();
    pair_of p(file);
    ASSERT_EQ(p.status, 0);
    std::vector<uint8_t> rgb(p.pixels() * 3, 0x11);
    EXPECT_EQ(radx_process(p.h, rgb.data(), static_cast<int32_t>(rgb.size())), RADX_ERROR_SOURCE_IMAGE);
    EXPECT_TRUE(std::all_of(rgb.begin(), rgb.end(), [](uint8_t v) { return v == 0x11; }));
    expect_same_rendering(p);
    expect_same_measurement(p);
    expect_same_adaptive_range(p);
}

}  // namespace
