// The camera's per-count tables against its plain per-pixel code: two
// cameras on the same file, one on the fast paths and one on the reference
// paths (use_reference_paths), get the same setter calls, and after each
// one every output must agree byte for byte: statuses, both measurements,
// both renderings, the adaptive range, the discrete table, and what both
// print (the logger's lines without their time, thread and source line, and
// the curve engine's messages). A table left stale by a setter shows up as
// a difference at the next comparison.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "guide_engine.h"
#include "ir_camera_qv40r.h"
#include "ir_camera_vql.h"
#include "plugin_log.h"
#include "rjpeg_parser.h"
#include "sample_native.h"
#include "samples.h"

namespace radx {
namespace {

using samples::bytes;

// The sanitizer build walks a part of the setting combinations and of the
// curve search's targets.
#ifdef RADX_REFERENCE_SPARSE
constexpr size_t combo_step = 3;
constexpr int32_t target_step = 7;
#else
constexpr size_t combo_step = 1;
constexpr int32_t target_step = 1;
#endif

std::unique_ptr<ir_camera> open_camera(const bytes &file, bool reference) {
    ir_rjpeg_info info;
    if (ir_parse_rjpeg_from_data(file.data(), static_cast<int32_t>(file.size()), info) != 0) return nullptr;
    std::unique_ptr<ir_camera> cam;
    if (info.class_id == class_d_id)
        cam = std::make_unique<ir_camera_qv40r>(std::move(info));
    else
        cam = std::make_unique<ir_camera_vql>(std::move(info));
    cam->use_reference_paths(reference);
    cam->init_common_child();
    if (cam->init_error_count != 0) return nullptr;
    return cam;
}

// "2026-03-07 09:05:01 [E][4411][fn][509] text" -> "[E][fn] text".
std::string without_prefixes(const std::string &text) {
    static const std::regex prefix(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[([A-Z])\]\[\d+\]\[([^\]]*)\]\[\d+\] )");
    return std::regex_replace(text, prefix, "[$1][$2] ");
}

// Everything a caller can see of one image after a setter.
struct seen {
    std::vector<int32_t> status;
    std::vector<int16_t> tenths;
    std::vector<float> celsius;
    std::vector<uint8_t> rgb;
    std::vector<float> stretched;
    RADX_COLOR_BAR_t adaptive{};
    std::vector<int16_t> temp_lut;
    std::vector<uint16_t> ad_lut;
    std::string printed;
};

enum parts : unsigned { measuring = 1, rendering = 2, everything = 3 };

seen look(ir_camera &cam, unsigned what, bool verbose) {
    seen s;
    const size_t n = cam.pixels();
    if (verbose) plugin_logger().set_threshold(log::V);
    testing::internal::CaptureStdout();
    if (what & measuring) {
        // Patterned buffers: a refused call must leave them as they were.
        s.tenths.assign(n, int16_t{0x5A5A});
        s.celsius.assign(n, -123.25f);
        s.status.push_back(cam.measure(s.tenths.data(), static_cast<int32_t>(n * 2)));
        s.status.push_back(cam.measure_ex(s.celsius.data(), static_cast<int32_t>(n * 4)));
    }
    if (what & rendering) {
        s.rgb.assign(3 * n, 0xA5);
        s.stretched.assign(n, -7.5f);
        s.status.push_back(cam.process(s.rgb.data(), static_cast<int32_t>(3 * n)));
        s.status.push_back(cam.process_strech(s.stretched.data(), static_cast<int32_t>(4 * n)));
    }
    s.status.push_back(cam.get_color_bar_adaptive_params(s.adaptive));
    s.printed = without_prefixes(testing::internal::GetCapturedStdout());
    plugin_logger().set_threshold(0);
    s.temp_lut = cam.temp_lut;
    s.ad_lut = cam.ad_lut;
    return s;
}

template <typename T>
std::string first_difference(const std::vector<T> &a, const std::vector<T> &b) {
    if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    if (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0) return "";
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(T)) != 0)
            return "at " + std::to_string(i) + ": " + std::to_string(a[i]) + " vs " + std::to_string(b[i]);
    return "";
}

// The two cameras of one file.
struct pair_of_cameras {
    std::unique_ptr<ir_camera> fast, reference;

    explicit pair_of_cameras(const bytes &file)
        : fast(open_camera(file, false)), reference(open_camera(file, true)) {}

    // Applies `setter` to both, then compares what both show.
    void apply(const std::string &what, const std::function<int32_t(ir_camera &)> &setter, unsigned parts,
               bool verbose = false) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(fast && reference);
        std::string printed[2];
        int32_t status[2];
        ir_camera *cams[2] = {fast.get(), reference.get()};
        for (int k = 0; k < 2; ++k) {
            if (verbose) plugin_logger().set_threshold(log::V);
            testing::internal::CaptureStdout();
            status[k] = setter(*cams[k]);
            printed[k] = without_prefixes(testing::internal::GetCapturedStdout());
            plugin_logger().set_threshold(0);
        }
        EXPECT_EQ(status[0], status[1]);
        EXPECT_EQ(printed[0], printed[1]);
        compare(parts, verbose);
    }

    void compare(unsigned parts, bool verbose) {
        const seen a = look(*fast, parts, verbose);
        const seen b = look(*reference, parts, verbose);
        EXPECT_EQ(a.status, b.status);
        EXPECT_EQ(first_difference(a.tenths, b.tenths), "") << "measure";
        EXPECT_EQ(first_difference(a.celsius, b.celsius), "") << "measure_ex";
        EXPECT_EQ(first_difference(a.rgb, b.rgb), "") << "process";
        EXPECT_EQ(first_difference(a.stretched, b.stretched), "") << "process_strech";
        EXPECT_EQ(std::memcmp(&a.adaptive, &b.adaptive, sizeof a.adaptive), 0) << "adaptive range";
        EXPECT_EQ(a.temp_lut, b.temp_lut);
        EXPECT_EQ(first_difference(a.ad_lut, b.ad_lut), "") << "ad_lut";
        EXPECT_EQ(a.printed, b.printed);
    }
};

// ---- Files ------------------------------------------------------------

// 640 x 512 holding every 16-bit count five times.
bytes class_d_every_count(const samples::class_d_calibration &cal) {
    std::vector<uint16_t> raw(640 * 512);
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint16_t>(i);
    return samples::class_d_file(samples::class_d_header(cal), samples::counts_payload(raw),
                                 samples::curve_payload(samples::native_curve()));
}

// 256 x 256 holding every 16-bit count once: the 14-bit range and beyond.
bytes class_g_every_count(const samples::class_g_calibration &cal) {
    std::vector<uint16_t> raw(256 * 256);
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint16_t>(i);
    return samples::class_g_file(256, 256, samples::class_g_block(cal, 256, 256), samples::counts_payload(raw),
                                 samples::curve_payload(samples::native_curve()));
}

samples::class_d_calibration class_d_other() {
    samples::class_d_calibration a;
    a.k1 = 1.5f, a.k2 = 0.3f, a.k3 = 10.0f, a.k4 = 0.2f, a.kf = 80.0f, a.b1 = 0.8f, a.b2 = 4.0f;
    a.d1 = 3, a.d2 = 25, a.kj = 98, a.db = 5, a.kk = 253, a.count_offset = 22000;
    a.shutter_ffc = 26.3f, a.sensor_now = 32.0f, a.sensor_ffc = 31.5f;
    return a;
}

samples::class_g_calibration class_g_other() {
    samples::class_g_calibration a;
    a.count_gain = 97, a.drift_offset = 4, a.drift_slope = 3, a.body_quad = 20, a.body_lin = 300;
    a.curve_offset = 15, a.dist_a = 3, a.dist_b = -20, a.temp_offset = -5, a.count_offset = 120;
    a.temp_1 = 2731, a.temp_1_ref = 2500, a.raw_offset = 4800, a.k_const = 360, a.k_lin = 25, a.k_quad = 40;
    a.temp_2 = 2900, a.k_scale = 1000, a.index_offset = 12, a.temp_2_ref = 2750;
    return a;
}

// ---- Measurement parameters -------------------------------------------

struct params_step {
    const char *name;
    RADX_MEASUREMENT_PARAMS_t p;
};

// The range edges of every parameter, refusals in between, and a return to
// earlier sets (a table kept from before must not come back stale).
const std::vector<params_step> &params_steps() {
    static const std::vector<params_step> steps = {
        {"lowest edges", {1.0f, 20.0f, 0.1f, -40.0f}},
        {"highest edges", {25.0f, 100.0f, 1.0f, 500.0f}},
        {"hot reflection, lowest emissivity", {25.0f, 20.0f, 0.1f, 500.0f}},
        {"distance below range refused", {0.5f, 70.0f, 1.0f, 23.0f}},
        {"emissivity above range refused", {5.0f, 70.0f, 1.01f, 23.0f}},
        {"NaN refused", {5.0f, 70.0f, std::nanf(""), 23.0f}},
        {"defaults", {5.0f, 70.0f, 1.0f, 23.0f}},
        {"emissivity 0.99", {5.0f, 70.0f, 0.99f, 23.0f}},
        {"reflection 2.0 off the air", {5.0f, 70.0f, 0.8f, 25.0f}},
        {"reflection 2.1 off the air", {5.0f, 70.0f, 0.8f, 25.1f}},
        {"distance 4 (class G engine refuses)", {4.0f, 60.0f, 0.9f, 23.0f}},
        {"distance 12, fractions", {12.7f, 55.5f, 0.95f, 31.37f}},
        {"back to the lowest edges", {1.0f, 20.0f, 0.1f, -40.0f}},
        {"back to the defaults", {5.0f, 70.0f, 1.0f, 23.0f}},
    };
    return steps;
}

void walk_params(pair_of_cameras &cams) {
    cams.compare(everything, true);
    for (const params_step &s : params_steps()) {
        cams.apply(s.name, [&](ir_camera &c) { return c.set_measurement_params(s.p); }, everything, true);
    }
}

TEST(FastPaths, ClassDEveryCountUnderParameterEdges) {
    for (const auto &cal : {samples::class_d_calibration{}, class_d_other()}) {
        pair_of_cameras cams(class_d_every_count(cal));
        walk_params(cams);
    }
}

TEST(FastPaths, ClassGEveryCountUnderParameterEdges) {
    for (const auto &cal : {samples::class_g_calibration{}, class_g_other()}) {
        pair_of_cameras cams(class_g_every_count(cal));
        walk_params(cams);
    }
}

// ---- Rendering settings on the sample frames --------------------------

struct render_step {
    std::string name;
    std::function<int32_t(ir_camera &)> set;
};

std::vector<render_step> render_steps() {
    std::vector<render_step> steps;
    const auto palette = [](int32_t p) { return [p](ir_camera &c) { return c.set_pseudo_color(p); }; };
    const auto bright = [](int32_t b) {
        return [b](ir_camera &c) { return c.set_enhancement_params(RADX_ENHANCEMENT_PARAMS_t{b}); };
    };
    const auto iso = [](uint8_t on, float high, float low) {
        return [=](ir_camera &c) { return c.set_isotherm(RADX_ISOTHERM_t{on, high, low}); };
    };
    const auto bar = [](uint8_t manual, float high, float low) {
        return [=](ir_camera &c) { return c.set_color_bar(RADX_COLOR_BAR_t{manual, high, low}); };
    };
    // Every palette with the brightness ends and middle, automatic bar.
    for (int32_t p = 0; p < 10; ++p) {
        steps.push_back({"palette " + std::to_string(p), palette(p)});
        for (int32_t b : {0, 37, 100, 50}) steps.push_back({"brightness " + std::to_string(b), bright(b)});
    }
    // The isotherm on gray and colored palettes, under automatic and
    // manual bars, including bars beyond the table and refused ones.
    const struct {
        const char *name;
        uint8_t manual;
        float high, low;
    } bars[] = {
        {"automatic", 0, 35.0f, 29.0f},  {"manual 20..30", 1, 30.0f, 20.0f}, {"manual -10.3..60", 1, 60.0f, -10.3f},
        {"manual beyond the table", 1, 400.0f, 300.0f}, {"manual one tenth", 1, 21.7f, 21.6f},
        {"manual inverted refused", 1, 10.0f, 20.0f},
    };
    const struct {
        const char *name;
        uint8_t on;
        float high, low;
    } isos[] = {
        {"off", 0, 34.0f, 30.0f}, {"20.1..45.5", 1, 45.5f, 20.1f}, {"-4.9..12.7", 1, 12.7f, -4.9f},
        {"inverted refused", 1, 10.0f, 12.0f},
    };
    for (int32_t p : {0, 9, 1, 4}) {
        steps.push_back({"palette " + std::to_string(p), palette(p)});
        for (const auto &i : isos) {
            steps.push_back({std::string("isotherm ") + i.name, iso(i.on, i.high, i.low)});
            for (const auto &b : bars) steps.push_back({std::string("bar ") + b.name, bar(b.manual, b.high, b.low)});
        }
    }
    steps.push_back({"palette 10 refused", palette(10)});
    steps.push_back({"brightness 101 refused", bright(101)});
    return steps;
}

class FastPathsOnSamples : public testing::TestWithParam<samples::sample_file> {};

TEST_P(FastPathsOnSamples, EverySettingThenNewParameters) {
    pair_of_cameras cams(GetParam().data);
    ASSERT_TRUE(cams.fast && cams.reference);
    cams.compare(everything, true);
    const auto steps = render_steps();
    for (size_t i = 0; i < steps.size(); ++i) {
        if (i % combo_step != 0 && i + 1 != steps.size()) {
            // Still applied, so that the next comparison sees its effect.
            EXPECT_EQ(steps[i].set(*cams.fast), steps[i].set(*cams.reference));
            continue;
        }
        cams.apply(steps[i].name, steps[i].set, rendering, i % 17 == 0);
    }
    // Rendering after new measurement parameters (class D clears the
    // adaptive range, class G keeps it) and measuring after rendering.
    for (const RADX_MEASUREMENT_PARAMS_t p :
         {RADX_MEASUREMENT_PARAMS_t{12.0f, 40.0f, 0.95f, 30.0f}, RADX_MEASUREMENT_PARAMS_t{5.0f, 70.0f, 1.0f, 23.0f}}) {
        cams.apply("measurement parameters", [&](ir_camera &c) { return c.set_measurement_params(p); }, everything,
                   true);
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, FastPathsOnSamples, testing::ValuesIn(samples::native_samples()),
                         [](const testing::TestParamInfo<samples::sample_file> &info) {
                             std::string n = info.param.name;
                             for (char &ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// ---- Refused buffers --------------------------------------------------

TEST(FastPaths, RefusedBuffersAreLeftAlone) {
    for (const auto &f : samples::native_samples()) {
        SCOPED_TRACE(f.name);
        pair_of_cameras cams(f.data);
        ASSERT_TRUE(cams.fast && cams.reference);
        const int32_t n = static_cast<int32_t>(cams.fast->pixels());
        for (const int32_t short_by : {1, n}) {
            std::vector<std::string> printed;
            std::vector<int32_t> statuses;
            for (ir_camera *cam : {cams.fast.get(), cams.reference.get()}) {
                std::vector<uint8_t> buffer(static_cast<size_t>(4 * n), 0xC3);
                plugin_logger().set_threshold(log::V);
                testing::internal::CaptureStdout();
                statuses.push_back(cam->measure(reinterpret_cast<int16_t *>(buffer.data()), 2 * n - short_by));
                statuses.push_back(cam->measure_ex(reinterpret_cast<float *>(buffer.data()), 4 * n - short_by));
                statuses.push_back(cam->process(buffer.data(), 3 * n - short_by));
                statuses.push_back(cam->process_strech(reinterpret_cast<float *>(buffer.data()), 4 * n - short_by));
                statuses.push_back(cam->measure(nullptr, 2 * n));
                statuses.push_back(cam->process(nullptr, 3 * n));
                printed.push_back(without_prefixes(testing::internal::GetCapturedStdout()));
                plugin_logger().set_threshold(0);
                for (const uint8_t b : buffer) ASSERT_EQ(b, 0xC3);
            }
            EXPECT_EQ(statuses[0], RADX_ERROR_SIZE);
            EXPECT_EQ(std::vector<int32_t>(statuses.begin(), statuses.begin() + 6),
                      std::vector<int32_t>(statuses.begin() + 6, statuses.end()));
            EXPECT_EQ(printed[0], printed[1]);
        }
    }
}

// ---- The class-G table inverse ------------------------------------------

// The bisection over the curve's running maximum finds the index the scan
// finds, for every 16-bit target and from any starting index, on rising,
// flat, falling and saw-tooth curves alike.
TEST(FastPaths, CurveSearchFindsTheScansIndex) {
    std::vector<std::vector<int16_t>> curves;
    curves.push_back(samples::native_curve());
    curves.emplace_back(16384, int16_t{250});
    std::vector<int16_t> falling(16384), saw(16384), steps(16384);
    for (int32_t i = 0; i < 16384; ++i) {
        falling[i] = static_cast<int16_t>(1000 - i / 4);
        saw[i] = static_cast<int16_t>((i % 700) * 3 - 500 + i / 50);
        steps[i] = static_cast<int16_t>(i < 8000 ? -32768 : (i < 12000 ? 0 : 32767));
    }
    curves.push_back(falling);
    curves.push_back(saw);
    curves.push_back(steps);
    for (size_t k = 0; k < curves.size(); ++k) {
        const auto search = std::make_unique<guide::curve_search>(curves[k].data());
        size_t wrong = 0;
        for (int32_t t = -32768; t <= 32767; t += t < -32760 || t > 32760 ? 1 : target_step) {
            const int16_t target = static_cast<int16_t>(t);
            const int32_t want = guide::first_index_at_least(curves[k].data(), target);
            if (search->first_index_at_least(target) != want) ++wrong;
            // From any starting index: below, at and above the answer, and
            // the ends.
            for (const int32_t near : {0, 16383, want, want - 1, want + 1, want - 37, want + 1000, (t * 7) & 16383})
                if (search->first_index_at_least(target, near) != want) ++wrong;
        }
        EXPECT_EQ(wrong, 0u) << "curve " << k;
    }
}

}  // namespace
}  // namespace radx
