// Class-G curve engine through its exported functions. Expected values
// are worked out by hand from the engine's steps; the hand record zeroes
// the drift, K and E terms (T1 = T2 = their references), puts the index
// origin I0 at 25.0 degC and uses a curve of one tenth per entry, so a
// count c reads curve[c - 5000 + 100 + 6000] at 60 % humidity and 5 m.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "guide_engine.h"
#include "ir_camera_vql.h"
#include "libv_radx.h"
#include "plugin_fixture.h"
#include "sample_native.h"

namespace {

using namespace radx;
using samples::class_g_calibration;

// Entry i holds i - 5750 tenths, so the 16384 entries run from -5750 to 10633. Index 6000 reads
// 250 (25.0 degC, the I0 of the header), index 7000 reads 1250, and the last index 16383 reads
// 10633.
std::vector<int16_t> linear_curve() {
    std::vector<int16_t> c(16384);
    for (int i = 0; i < 16384; ++i) c[i] = static_cast<int16_t>(i - 5750);
    return c;
}

// Context, parameter line and curve of one hand record.
struct engine_image {
    // Parameter line cut out of a class-G block by class_g_param_line; ctx.params points at it.
    std::array<uint8_t, guide::param_line_bytes> line{};
    std::vector<int16_t> curve = linear_curve();
    // Counts of the single-row frame; ctx.raw and ctx.width are taken from this vector.
    std::vector<uint16_t> raw;
    RADX_GUIDE_CONTEXT_t ctx{};

    // ctx holds pointers into this object's own members, so the object has to stay where it was
    // built while ctx is used. The block is made for raw.size() x 1 pixels, so its size matches
    // ctx.width and ctx.height.
    explicit engine_image(const class_g_calibration &cal, std::vector<uint16_t> counts = {5900}) : raw(std::move(counts)) {
        const auto block = samples::class_g_block(cal, static_cast<uint32_t>(raw.size()), 1);
        line = class_g_param_line(block.data());
        // The engine checks this name exactly: the refusal test gets RADX_GUIDE_ERROR_NAME for
        // "Plu" and "Plugs".
        ctx.name = "Plug";
        ctx.raw = raw.data();
        ctx.params = line.data();
        ctx.curve = curve.data();
        ctx.width = static_cast<uint16_t>(raw.size());
        ctx.height = 1;
        // With 14 bits the counts span 0..16383, the same span as the curve's indices.
        ctx.bit_depth = 14;
    }
};

// The defaults are 5 m, 60 %, emissivity 100 and reflection and air at 230 tenths (23.0 degC). At
// these values the humidity and distance factors come out exactly 1.0, so the hand traces only
// follow the counts.
RADX_GUIDE_PARAMS_t words(uint16_t distance = 5, uint16_t rel_hum = 60, uint16_t emiss = 100, int16_t reflected = 230,
                          int16_t air = 230) {
    return {distance, rel_hum, emiss, reflected, air};
}

// Drift, K and E all non-zero: T1 = 30.00 and T2 = 25.00 degC.
class_g_calibration busy_terms() {
    class_g_calibration c;
    c.temp_1 = 3000;
    c.drift_offset = 7;   // S = trunc((30 - 25) x 3 + 7) = 22
    c.body_lin = 40;      // B = trunc(0.04 x 25) + 100 = 101
    c.k_lin = 500;        // D = 25 - 20 = 5
    c.temp_2_ref = 2000;
    c.k_quad = 30;
    c.k_const = 100;
    c.k_scale = -40;      // K = trunc(40 x (0.25 + 0.1 + 0.075)) = 17
    return c;             // T1 > T2: E = trunc(5 x 17 / 10) = 8
}

// Checks the per-frame terms directly, before any count is converted. load_record has to succeed
// on the line first, because frame_terms reads the record it fills.
TEST(GuideTerms, HandWorkedTerms) {
    const auto curve = linear_curve();
    const auto line = class_g_param_line(samples::class_g_block(busy_terms(), 1, 1).data());
    guide::record r;
    ASSERT_TRUE(guide::load_record(line.data(), r));
    const guide::terms t = guide::frame_terms(r, curve.data(), guide::words{5, 60, 100, 230, 230});
    EXPECT_EQ(t.drift, 22);
    EXPECT_EQ(t.body, 101);
    EXPECT_EQ(t.k, 17);
    EXPECT_EQ(t.e, 8);
    // I0 is the curve index that reads 25.0 degC: 6000 - 5750 = 250.
    EXPECT_EQ(t.i0, 6000);
    // Exact float comparisons: any rounding in these factors would move the truncated indices in
    // the cases below.
    EXPECT_EQ(t.humidity, 1.0f) << "60 % is exactly 1";
    EXPECT_EQ(t.distance, 1.0f) << "5 m is exactly 1";

    // T2 above T1 takes the other branch: T1 = 20, S = trunc(-5 x 3 + 7)
    // = -8, K = trunc(0.35) = 0, E = trunc((0 - 350) / 10 x (20 - 25)) = 175.
    class_g_calibration warm;
    // Only T1 and the drift offset differ from the defaults, so T2 stays at its reference and the
    // K terms stay at zero.
    warm.temp_1 = 2000;
    warm.drift_offset = 7;
    const auto warm_line = class_g_param_line(samples::class_g_block(warm, 1, 1).data());
    ASSERT_TRUE(guide::load_record(warm_line.data(), r));
    const guide::terms w = guide::frame_terms(r, curve.data(), guide::words{5, 60, 100, 230, 230});
    EXPECT_EQ(w.drift, -8);
    EXPECT_EQ(w.k, 0);
    EXPECT_EQ(w.e, 175);
}

// Each case traces one count through the header's formula. For example, 0 gives v = 0 - 5000 + 100
// = -4900, g = 1100 and curve[1100] = -4650, and 16383 gives g = 17483, which is held at the last
// index.
TEST(GuidePoint, HandWorkedTemperatures) {
    const class_g_calibration plain;
    const struct {
        class_g_calibration cal;
        uint16_t count;
        RADX_GUIDE_PARAMS_t params;
        int16_t want;
        const char *why;
    } cases[] = {
        {plain, 5900, words(), 1250, "v 1000, g 7000, curve[7000] = 1250"},
        {plain, 5900, words(5, 70), 1236, "H = 0.998f: h = trunc(6986.0002) = 6986"},
        {plain, 5900, words(10), 1112, "F = 1.02f: index trunc(6862.75) = 6862"},
        {plain, 0, words(), -4650, "v -4900, g 1100"},
        {plain, 16383, words(), 10633, "g 17483 clamps to 16383"},
        {plain, 5900, words(5, 60, 95), 1278, "emissivity 0.95, divisor 96"},
        {plain, 5900, words(5, 60, 99), 1250, "emissivity 0.99, divisor 100: only rounding"},
        {plain, 4900, words(5, 60, 50, 250, 230), 268, "reflection 2.0 off the air: air 23.0 is the background"},
        {plain, 4900, words(5, 60, 50, 210, 230), 268, "2.0 below: still the air"},
        {plain, 4900, words(5, 60, 50, 251, 230), 249, "2.1 off: reflection 25.1 is the background"},
        {plain, 4900, words(5, 60, 50, 209, 230), 287, "2.1 below: reflection 20.9"},
        {plain, 2900, words(5, 60, 10, 5000, 230), -2735, "cold object, hot background: radicand taken as 0"},
        {busy_terms(), 5900, words(), 1237, "v = 5900 - 5000 - 22 + 8 + 101 = 987"},
    };
    // Each case builds its own image from its calibration. The count comes in as an argument, so
    // the image's stored 5900 does not take part.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        engine_image img(c.cal);
        int16_t out = 0;
        // Status 0 is success. The refusal tests show that failures leave the output as it was.
        ASSERT_EQ(ir_image_point_measurement_guide(&img.ctx, &c.params, c.count, &out), 0);
        EXPECT_EQ(out, c.want);
    }
}

TEST(GuidePoint, FactorsExactlyOneAndOffsets) {
    // curve_offset -37 adds trunc(-3.7) = -3; temp_offset 12 adds 1.2 degC:
    // 1250 - 3 + 12 = 1259 at emissivity 100.
    class_g_calibration cal;
    cal.curve_offset = -37;
    cal.temp_offset = 12;
    // With the default words both factors are exactly 1, so the result moves only by the two
    // offsets.
    engine_image img(cal);
    const auto p = words();
    int16_t out = 0;
    ASSERT_EQ(ir_image_point_measurement_guide(&img.ctx, &p, 5900, &out), 0);
    EXPECT_EQ(out, 1259);
}

// The inverse direction: a temperature in tenths goes back to a count. Truncation on the way out
// is not undone. 1112 at 10 m came from count 5900 but returns 5899, because trunc(6862 x 1.02f)
// is 6999 rather than 7000.
TEST(GuideConvert, HandWorkedCounts) {
    const class_g_calibration plain;
    class_g_calibration high_offset;
    high_offset.raw_offset = 8000;
    class_g_calibration negative_gain;
    negative_gain.count_gain = -33;
    const struct {
        class_g_calibration cal;
        int16_t temperature;
        RADX_GUIDE_PARAMS_t params;
        uint16_t want;
        const char *why;
    } cases[] = {
        {plain, 1250, words(), 5900, "index 7000, a 1000, 1000 - 100 + 5000"},
        {plain, 1236, words(5, 70), 5900, "h = trunc(6986 / 0.998f) = 7000"},
        {plain, 1112, words(10), 5899, "g = trunc(6862 x 1.02f) = 6999"},
        {plain, 1278, words(5, 60, 95), 5899, "back through emissivity 0.95"},
        {plain, 12000, words(), 15283, "above the whole curve: index 16383"},
        {plain, -6000, words(), 0, "below: a = -6000, count -1100 gives 0"},
        {high_offset, 12000, words(), 16383, "10383 - 100 + 8000 clamps to 16383"},
        {busy_terms(), 1237, words(), 5900, "987 + 22 - 101 - 8 + 5000"},
        {negative_gain, 1250, words(), 1870, "100000 / -33 truncates to -3030"},
    };
    // Each case uses the image only for its calibration, line and curve. The stored counts play no
    // part in the conversion.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        engine_image img(c.cal);
        uint16_t out = 0;
        ASSERT_EQ(ir_image_temp_convert_ad_guide(&img.ctx, &c.params, c.temperature, &out), 0);
        EXPECT_EQ(out, c.want);
    }
}

// Four pixels in one row. Each result equals the single-point result for that count: 4900 gives v
// = 0 and g = I0 = 6000, which reads 250.
TEST(GuideFrame, MeasuresEveryPixel) {
    engine_image img(class_g_calibration{}, {0, 4900, 5900, 16383});
    const auto p = words();
    std::vector<int16_t> out(4, 0);
    ASSERT_EQ(ir_image_temp_measurement_guide(&img.ctx, &p, out.data()), 0);
    EXPECT_EQ(out, (std::vector<int16_t>{-4650, 250, 1250, 10633}));
}

// A null params pointer must behave exactly like passing the record's own defaults, spelled out
// here.
TEST(GuideFrame, NullParamsUseTheRecordDefaults) {
    // Record defaults: 70 %, 5 m, emissivity 0.95, reflection 23.0, air 23.0.
    engine_image img(class_g_calibration{});
    int16_t with_defaults = 0, spelled_out = 0;
    const auto p = words(5, 70, 95, 230, 230);
    ASSERT_EQ(ir_image_point_measurement_guide(&img.ctx, nullptr, 5900, &with_defaults), 0);
    ASSERT_EQ(ir_image_point_measurement_guide(&img.ctx, &p, 5900, &spelled_out), 0);
    EXPECT_EQ(with_defaults, spelled_out);
}

// Every refused word set is sent to all three entry points. Each call prints its message once, so
// the captured text holds it three times in call order. The outputs start at 77 to show that
// nothing was written.
TEST(GuideRefusals, StatusesMessagesAndUntouchedOutputs) {
    const class_g_calibration plain;
    const struct {
        RADX_GUIDE_PARAMS_t params;
        const char *message;
    } words_cases[] = {
        {words(5, 60, 0), "Error!!! MeasureParamExternal: emiss out of reign!!!\n "},
        {words(5, 60, 101), "Error!!! MeasureParamExternal: emiss out of reign!!!\n "},
        {words(5, 101, 0), "Error!!! MeasureParamExternal: emiss out of reign!!!\n "},   // emissivity first
        {words(5, 101), "Error!!! MeasureParamExternal: relHum out of reign!!!\n "},
        {words(4), "Error!!! MeasureParamExternal: distance out of reign!!!\n "},
        {words(5001), "Error!!! MeasureParamExternal: distance out of reign!!!\n "},
        {words(5, 60, 100, -401), "Error!!! MeasureParamExternal: reflectedTemper out of reign!!!\n "},
        {words(5, 60, 100, 5501), "Error!!! MeasureParamExternal: reflectedTemper out of reign!!!\n "},
        {words(5, 60, 100, 230, 1001), "Error!!! MeasureParamExternal: atmosphericTemper out of reign!!!\n "},
    };
    for (const auto &c : words_cases) {
        SCOPED_TRACE(c.message);
        engine_image img(plain);
        int16_t point = 77;
        uint16_t count = 77;
        std::vector<int16_t> frame(1, 77);
        // Captures the three messages; text() is read before the capture goes out of scope.
        radx::test::stdout_capture out;
        EXPECT_EQ(ir_image_point_measurement_guide(&img.ctx, &c.params, 5900, &point), RADX_GUIDE_ERROR_PARAM);
        EXPECT_EQ(ir_image_temp_convert_ad_guide(&img.ctx, &c.params, 250, &count), RADX_GUIDE_ERROR_PARAM);
        EXPECT_EQ(ir_image_temp_measurement_guide(&img.ctx, &c.params, frame.data()), RADX_GUIDE_ERROR_PARAM);
        EXPECT_EQ(out.text(), std::string(c.message) + c.message + c.message);
        EXPECT_EQ(point, 77);
        EXPECT_EQ(count, 77);
        EXPECT_EQ(frame[0], 77);
    }

    engine_image img(plain);
    const auto p = words();
    int16_t out = 77;
    // A null context and a null output are both refused before anything else is looked at.
    EXPECT_EQ(ir_image_point_measurement_guide(nullptr, &p, 0, &out), RADX_GUIDE_ERROR_NULL);
    EXPECT_EQ(ir_image_point_measurement_guide(&img.ctx, &p, 0, nullptr), RADX_GUIDE_ERROR_NULL);
    RADX_GUIDE_CONTEXT_t named = img.ctx;
    named.name = "Plu";
    // Names one character short and one character long are both refused, so the check is on the
    // whole name.
    EXPECT_EQ(ir_image_point_measurement_guide(&named, &p, 0, &out), RADX_GUIDE_ERROR_NAME);
    named.name = "Plugs";
    EXPECT_EQ(ir_image_point_measurement_guide(&named, &p, 0, &out), RADX_GUIDE_ERROR_NAME);
    RADX_GUIDE_CONTEXT_t no_raw = img.ctx;
    no_raw.raw = nullptr;
    // The frame entry point also needs ctx.raw; with it null, out keeps its 77.
    EXPECT_EQ(ir_image_temp_measurement_guide(&no_raw, &p, &out), RADX_GUIDE_ERROR_NULL);
    EXPECT_EQ(out, 77);
}

TEST(GuideRefusals, BadParameterLineAndZeroGain) {
    engine_image img(class_g_calibration{});
    const auto p = words();
    // Overwriting byte 1 of the parameter line makes load_record fail. The status and message are
    // RADX_GUIDE_ERROR_PARAM_LINE and getInternalParam's error.
    img.line[1] = 0x56;
    int16_t out = 77;
    {
        radx::test::stdout_capture cap;
        EXPECT_EQ(ir_image_point_measurement_guide(&img.ctx, &p, 5900, &out), RADX_GUIDE_ERROR_PARAM_LINE);
        EXPECT_EQ(cap.text(), "Error!!! getInternalParam: ParamLine failed!!!\n ");
    }
    EXPECT_EQ(out, 77);

    class_g_calibration zero;
    zero.count_gain = 0;
    engine_image flat(zero);
    uint16_t count = 77;
    radx::test::stdout_capture cap;
    // A zero gain makes the inverse refuse with the same parameter-line status, and the count is
    // left untouched.
    EXPECT_EQ(ir_image_temp_convert_ad_guide(&flat.ctx, &p, 250, &count), RADX_GUIDE_ERROR_PARAM_LINE);
    EXPECT_EQ(count, 77);
    // The forward direction does not divide by the gain: g = I0 = 6000.
    EXPECT_EQ(ir_image_point_measurement_guide(&flat.ctx, &p, 5900, &out), 0);
    EXPECT_EQ(out, 250);
}

TEST(GuideVerbose, ProgressLines) {
    engine_image img(class_g_calibration{});
    // A non-zero verbose makes a successful measurement print one progress line per stage.
    img.ctx.verbose = 1;
    const auto p = words();
    int16_t out = 0;
    radx::test::stdout_capture cap;
    ASSERT_EQ(ir_image_point_measurement_guide(&img.ctx, &p, 5900, &out), 0);
    EXPECT_EQ(cap.text(),
              "startMeasure!!!\n loadTemperCurve: success!!!\n getInternalParam: success!!!\n stopMeasure: success!!!\n ");
}

TEST(GuideInfo, DefaultsOfTheRecord) {
    const auto line = class_g_param_line(samples::class_g_block(class_g_calibration{}, 1, 1).data());
    // Every word is preset to 1 so that each one the call writes is visible. The fifth comes back
    // 0.
    uint16_t out[5] = {1, 1, 1, 1, 1};
    ASSERT_EQ(ir_image_temp_info_get_guide(line.data(), out), 0);
    EXPECT_EQ(out[0], 5);     // distance
    EXPECT_EQ(out[1], 70);    // humidity
    EXPECT_EQ(out[2], 95);    // emissivity
    EXPECT_EQ(out[3], 230);   // reflection
    EXPECT_EQ(out[4], 0);
    // Either pointer being null is refused.
    EXPECT_EQ(ir_image_temp_info_get_guide(line.data(), nullptr), RADX_GUIDE_ERROR_NULL);
    EXPECT_EQ(ir_image_temp_info_get_guide(nullptr, out), RADX_GUIDE_ERROR_NULL);
}

// loaded_plugin exposes the engine's four functions as found in the loaded plug-in module. Calling
// point through it must give the same 1250 for count 5900 as the directly linked engine.
TEST(GuideExports, ThePluginExportsTheEngine) {
    const auto &plugin = radx::test::loaded_plugin();
    ASSERT_NE(plugin.point, nullptr);
    ASSERT_NE(plugin.frame, nullptr);
    ASSERT_NE(plugin.convert, nullptr);
    ASSERT_NE(plugin.info_get, nullptr);
    engine_image img(class_g_calibration{});
    const auto p = words();
    int16_t out = 0;
    ASSERT_EQ(plugin.point(&img.ctx, &p, 5900, &out), 0);
    EXPECT_EQ(out, 1250);
}

}  // namespace
