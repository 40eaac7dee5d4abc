// The plug-in's fast slots against the per-pixel forms they replaced, byte
// for byte: measuring over every 14-bit count under parameter sets up to
// the range edges with each kind of table, a comparison after every setter
// (so that a table left over from earlier settings fails), failures that
// must leave everything as it was, and rendering under every combination
// of palette, color bar, isotherm and brightness, before and after
// measuring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "sample_vexa.h"
#include "slots.h"

namespace {

using radx::samples::vexa_file_options;
using radx::samples::vexa_table;

// This owns one plug-in context opened from a file and destroys it once. Copying is deleted so
// that two destructors can never destroy the same ctx. state() casts the opaque pointer to
// vexa_context so tests can read and write raw_frame, work_frame, correct_table and the stored
// header directly. pixels(), the size of raw_frame, is the n behind every buffer size below.
struct context {
    void *ctx = nullptr;
    context() = default;
    explicit context(const std::vector<uint8_t> &file) {
        EXPECT_EQ(vexa::create_from_rjpeg(file.data(), static_cast<int32_t>(file.size()), &ctx), RADX_SUCCESS);
    }
    context(const context &) = delete;
    context &operator=(const context &) = delete;
    ~context() {
        if (ctx != nullptr) vexa::destroy(ctx);
    }
    vexa::vexa_context &state() const { return *static_cast<vexa::vexa_context *>(ctx); }
    int32_t pixels() const { return static_cast<int32_t>(state().raw_frame.size()); }
};

// This copies the sample's bytes into the std::vector<uint8_t> that the context constructor takes.
std::vector<uint8_t> file_of(const vexa_file_options &o) {
    const auto bytes = radx::samples::vexa_file(o);
    return {bytes.begin(), bytes.end()};
}

// Each table layout gets its own dist_table_version value, while vexa_table::none keeps the
// option's default. Width, height and gain default to 640, 512 and 1.
vexa_file_options options(vexa_table table, uint16_t width = 640, uint16_t height = 512, uint8_t gain = 1) {
    vexa_file_options o;
    o.width = width;
    o.height = height;
    o.gain = gain;
    o.table = table;
    if (table == vexa_table::new_layout) o.dist_table_version = 0x00400001u;
    if (table == vexa_table::old_layout) o.dist_table_version = 0x00200001u;
    return o;
}

// Every count 0..16383 at least once, shuffled so that the order in which
// counts are first met differs from their order of value.
void put_every_count(context &c, uint32_t seed) {
    vexa::frame_buffer &raw = c.state().raw_frame;
    // Index i modulo 16384 places each 14-bit count once per 16384 pixels; a 256 × 128 frame holds
    // each count twice.
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint16_t>(i % 16384);
    std::mt19937 rng(seed);
    // A fixed seed shuffles both contexts' frames into the same order, so fast and plain start
    // from identical counts.
    std::shuffle(raw.begin(), raw.end(), rng);
}

template <typename A, typename B>
bool same_bytes(const A &a, const B &b) {
    // memcmp compares bit patterns rather than values: a NaN matches only an identical NaN, and
    // -0.0 differs from 0.0. Fast and reference forms must therefore agree exactly, not just
    // numerically.
    static_assert(sizeof(a[0]) == sizeof(b[0]));
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0;
}

// Both measuring slots on `fast` and their reference forms on `plain`
// (the same file and settings): statuses, outputs and work frames agree,
// and a failure leaves output and work frame untouched.
void expect_same_measurement(context &fast, context &plain, const std::string &what) {
    SCOPED_TRACE(what);
    const int32_t n = fast.pixels();
    const vexa::frame_buffer work_before = fast.state().work_frame;
    // The outputs are pre-filled with -999, and the tenths further down with 12345. A failing call
    // that writes even one element then shows up.
    std::vector<float> c_fast(n, -999.0f), c_plain(n, -999.0f);
    const int32_t rc_fast = vexa::measure_ex(fast.ctx, c_fast.data(), n * 4);
    const int32_t rc_plain = vexa::measure_ex_reference(plain.ctx, c_plain.data(), n * 4);
    // Statuses are asserted first. A mismatch stops the helper before its outputs are compared,
    // since those comparisons would mean nothing.
    ASSERT_EQ(rc_fast, rc_plain);
    EXPECT_TRUE(same_bytes(c_fast, c_plain));
    // Measuring may write the work frame, which rendering later reads. Both forms must leave it
    // the same, and a failure must leave it as copied before the call.
    EXPECT_TRUE(same_bytes(fast.state().work_frame, plain.state().work_frame));
    if (rc_fast != RADX_SUCCESS) {
        EXPECT_TRUE(std::all_of(c_fast.begin(), c_fast.end(), [](float v) { return v == -999.0f; }));
        EXPECT_TRUE(same_bytes(fast.state().work_frame, work_before));
    }
    std::vector<int16_t> t_fast(n, 12345), t_plain(n, 12345);
    // measure runs after measure_ex on the same contexts, so it starts from whatever state the
    // float pass left.
    ASSERT_EQ(vexa::measure(fast.ctx, t_fast.data(), n * 2), vexa::measure_reference(plain.ctx, t_plain.data(), n * 2));
    EXPECT_TRUE(same_bytes(t_fast, t_plain));
    EXPECT_TRUE(same_bytes(fast.state().work_frame, plain.state().work_frame));
    if (rc_fast != RADX_SUCCESS) {
        EXPECT_TRUE(std::all_of(t_fast.begin(), t_fast.end(), [](int16_t v) { return v == 12345; }));
    }
}

// Both rendering slots against their reference forms.
void expect_same_rendering(context &fast, context &plain, const std::string &what) {
    SCOPED_TRACE(what);
    const int32_t n = fast.pixels();
    // The RGB buffers start at 7 so that a failed render writing any byte is caught. The stretch
    // buffers start at -1 and are compared only against each other.
    std::vector<uint8_t> rgb_fast(3 * n, 7), rgb_plain(3 * n, 7);
    const int32_t rc = vexa::process(fast.ctx, rgb_fast.data(), 3 * n);
    ASSERT_EQ(rc, vexa::process_reference(plain.ctx, rgb_plain.data(), 3 * n));
    EXPECT_TRUE(same_bytes(rgb_fast, rgb_plain));
    if (rc != RADX_SUCCESS) {
        EXPECT_TRUE(std::all_of(rgb_fast.begin(), rgb_fast.end(), [](uint8_t v) { return v == 7; }));
    }
    std::vector<float> f_fast(n, -1.0f), f_plain(n, -1.0f);
    ASSERT_EQ(vexa::process_strech(fast.ctx, f_fast.data(), 4 * n),
              vexa::process_strech_reference(plain.ctx, f_plain.data(), 4 * n));
    EXPECT_TRUE(same_bytes(f_fast, f_plain));
}

struct params_case {
    const char *name;
    // The four fields are distance, humidity, emissivity and reflection, in the order of the
    // ranges in the comment above.
    RADX_MEASUREMENT_PARAMS_t p;
};

// Range edges (distance 1..25 or 1..300 by table, humidity 20..100 %,
// emissivity 0.1..1, reflection -40..500 clamped to -20..60) and ordinary sets.
const params_case parameter_sets[] = {
    {"ordinary", {5.0f, 50.0f, 0.95f, 25.0f}},
    {"nearest, driest, dullest, coldest", {1.0f, 20.0f, 0.1f, -40.0f}},
    {"farthest old, wettest, brightest, hottest", {25.0f, 100.0f, 1.0f, 500.0f}},
    {"reflection at the clamps", {10.0f, 60.0f, 0.5f, 60.0f}},
    {"reflection below the low clamp", {2.5f, 35.0f, 0.75f, -20.5f}},
};

struct table_case {
    const char *name;
    vexa_table table;
    uint8_t gain;
};

const table_case table_cases[] = {
    {"new 42 x 88 table", vexa_table::new_layout, 1},
    {"old 56 x 64 table", vexa_table::old_layout, 1},
    {"no table, built-in grid of gain 1", vexa_table::none, 1},
    {"no table, built-in grid of gain 0", vexa_table::none, 0},
    {"no table and no grid", vexa_table::none, 7},
};

// For each kind of table, both contexts come from one 256 × 128 file with the same shuffled
// counts. They are compared as opened and then after each parameter set in turn, so a table built
// for an earlier set that is not rebuilt shows up as a difference.
TEST(VexaFastMeasure, EveryCountUnderEveryParameterSetAndTable) {
    for (const table_case &t : table_cases) {
        const auto file = file_of(options(t.table, 256, 128, t.gain));
        context fast(file), plain(file);
        put_every_count(fast, 1);
        put_every_count(plain, 1);
        expect_same_measurement(fast, plain, std::string(t.name) + ", as opened");
        for (const params_case &pc : parameter_sets) {
            const std::string what = std::string(t.name) + ", " + pc.name;
            const int32_t rc = vexa::set_measurement_params(fast.ctx, &pc.p);
            // Statuses are compared, not required to succeed. A set that one table kind refuses
            // must be refused by both forms, and the measurement after it must still agree.
            ASSERT_EQ(rc, vexa::set_measurement_params(plain.ctx, &pc.p)) << what;
            expect_same_measurement(fast, plain, what);
        }
        if (t.table == vexa_table::new_layout) {
            // Only the new layout is taken out to 300 m, the top of its distance range.
            const RADX_MEASUREMENT_PARAMS_t far{300.0f, 100.0f, 1.0f, -40.0f};
            ASSERT_EQ(vexa::set_measurement_params(fast.ctx, &far), RADX_SUCCESS);
            ASSERT_EQ(vexa::set_measurement_params(plain.ctx, &far), RADX_SUCCESS);
            expect_same_measurement(fast, plain, "farthest distance of the new table");
        }
    }
}

TEST(VexaFastMeasure, ASettingChangedBetweenMeasurementsIsUsed) {
    const auto file = file_of(options(vexa_table::new_layout));
    context fast(file), plain(file);
    expect_same_measurement(fast, plain, "as opened");
    // Each set changes one parameter where it changes the result (the
    // vapour pressure, for one, is held to 800..3000 Pa).
    const RADX_MEASUREMENT_PARAMS_t sets[] = {{12.0f, 60.0f, 0.6f, 15.0f}, {12.0f, 60.0f, 0.6f, 16.0f},
                                              {12.0f, 61.0f, 0.6f, 16.0f}, {12.5f, 61.0f, 0.6f, 16.0f},
                                              {12.5f, 61.0f, 0.61f, 16.0f}, {5.0f, 50.0f, 0.95f, 25.0f}};
    // The measurement taken before each set must differ from the one taken after it, so every
    // single-field change in sets has to reach the output.
    std::vector<float> before(fast.pixels()), after(fast.pixels());
    for (const auto &p : sets) {
        ASSERT_EQ(vexa::measure_ex(fast.ctx, before.data(), fast.pixels() * 4), RADX_SUCCESS);
        ASSERT_EQ(vexa::set_measurement_params(fast.ctx, &p), RADX_SUCCESS);
        ASSERT_EQ(vexa::set_measurement_params(plain.ctx, &p), RADX_SUCCESS);
        expect_same_measurement(fast, plain, "after a change of one parameter");
        ASSERT_EQ(vexa::measure_ex(fast.ctx, after.data(), fast.pixels() * 4), RADX_SUCCESS);
        EXPECT_FALSE(same_bytes(before, after)) << "a changed parameter changed nothing";
    }
    // A refused set changes nothing, the table included.
    const RADX_MEASUREMENT_PARAMS_t refused{1000.0f, 50.0f, 0.95f, 25.0f};
    EXPECT_NE(vexa::set_measurement_params(fast.ctx, &refused), RADX_SUCCESS);
    EXPECT_NE(vexa::set_measurement_params(plain.ctx, &refused), RADX_SUCCESS);
    expect_same_measurement(fast, plain, "after a refused set");
}

TEST(VexaFastMeasure, CountsThatCannotBeCorrectedFailAsBefore) {
    // Tau entries of zero make the correction refuse the temperatures
    // that read them: all of the grid, or its hotter half.
    for (const size_t from : {size_t{0}, size_t{vexa::correct_table_bytes / 2}}) {
        const auto file = file_of(options(vexa_table::new_layout, 128, 64));
        context fast(file), plain(file);
        put_every_count(fast, 2);
        put_every_count(plain, 2);
        const RADX_MEASUREMENT_PARAMS_t p{5.0f, 50.0f, 0.95f, 25.0f};
        ASSERT_EQ(vexa::set_measurement_params(fast.ctx, &p), RADX_SUCCESS);
        ASSERT_EQ(vexa::set_measurement_params(plain.ctx, &p), RADX_SUCCESS);
        expect_same_measurement(fast, plain, "before the grid is cleared");  // leaves a table built
        for (context *c : {&fast, &plain}) {
            uint8_t *t = c->state().correct_table;
            // Clearing starts no lower than correct_table_head, so the bytes before it are kept.
            // Only the tau entries are zeroed: all of them when from is 0, or the upper half of
            // the buffer otherwise.
            std::fill(t + std::max(from, vexa::correct_table_head), t + vexa::correct_table_bytes, uint8_t{0});
        }
        // The cleared grid is new data under the same parameters: only a
        // new parameter set may be expected to reach it.
        const RADX_MEASUREMENT_PARAMS_t q{6.0f, 50.0f, 0.95f, 25.0f};
        ASSERT_EQ(vexa::set_measurement_params(fast.ctx, &q), RADX_SUCCESS);
        ASSERT_EQ(vexa::set_measurement_params(plain.ctx, &q), RADX_SUCCESS);
        std::vector<float> out(fast.pixels());
        // With every entry cleared, measure_ex must fail. With half cleared, the status is not
        // fixed, only required to match the reference.
        if (from == 0) {
            EXPECT_NE(vexa::measure_ex(fast.ctx, out.data(), fast.pixels() * 4), RADX_SUCCESS);
        }
        expect_same_measurement(fast, plain, "grid cleared from byte " + std::to_string(from));
        // Repeating the comparison checks that a failed or partly failed run leaves nothing that
        // changes the next run.
        expect_same_measurement(fast, plain, "the same again");
    }
}

// The temperature library's own lines of a failing count are the same,
// one failure each, whichever form meets it.
TEST(VexaFastMeasure, AFailingCountLogsWhatThePerPixelFormLogs) {
    const auto file = file_of(options(vexa_table::new_layout, 64, 32));
    context fast(file), plain(file);
    for (context *c : {&fast, &plain}) {
        uint8_t *t = c->state().correct_table;
        std::fill(t + vexa::correct_table_head, t + vexa::correct_table_bytes, uint8_t{0});
    }
    std::vector<float> out(fast.pixels());
    // The temperature library's logging is switched by irtemp_log_register around the two
    // captures, so its lines reach stdout only while they are captured.
    irtemp_log_register(1);
    testing::internal::CaptureStdout();
    const int32_t rc_fast = vexa::measure_ex(fast.ctx, out.data(), fast.pixels() * 4);
    const std::string fast_lines = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    const int32_t rc_plain = vexa::measure_ex_reference(plain.ctx, out.data(), plain.pixels() * 4);
    const std::string plain_lines = testing::internal::GetCapturedStdout();
    irtemp_log_register(2);
    EXPECT_NE(rc_fast, RADX_SUCCESS);
    EXPECT_EQ(rc_fast, rc_plain);
    // A non-empty capture proves that the failure actually logged, so equal strings are not just
    // two empty outputs.
    EXPECT_FALSE(fast_lines.empty());
    EXPECT_EQ(fast_lines, plain_lines);
}

TEST(VexaFastMeasure, RefusedCallsAgree) {
    const auto file = file_of(options(vexa_table::new_layout, 64, 32));
    context fast(file);
    std::vector<float> out(fast.pixels());
    std::vector<int16_t> tenths(fast.pixels());
    // These are a buffer one float short, a zero size, a null output and a null context. Each must
    // give the same status from both forms, run here on the same context.
    EXPECT_EQ(vexa::measure_ex(fast.ctx, out.data(), fast.pixels() * 4 - 4),
              vexa::measure_ex_reference(fast.ctx, out.data(), fast.pixels() * 4 - 4));
    EXPECT_EQ(vexa::measure(fast.ctx, tenths.data(), 0), vexa::measure_reference(fast.ctx, tenths.data(), 0));
    EXPECT_EQ(vexa::measure_ex(fast.ctx, nullptr, fast.pixels() * 4),
              vexa::measure_ex_reference(fast.ctx, nullptr, fast.pixels() * 4));
    EXPECT_EQ(vexa::measure(nullptr, tenths.data(), 2), vexa::measure_reference(nullptr, tenths.data(), 2));
}

// ---- rendering ---------------------------------------------------------------

struct bar_case {
    const char *name;
    RADX_COLOR_BAR_t bar;
};
// The last bar runs from -300 °C, below absolute zero, to 900 °C, above the 750.79 °C that count
// 16383 reaches.
const bar_case bars[] = {
    {"automatic", {0, 30.0f, 25.0f}},
    {"manual", {1, 40.0f, 0.0f}},
    {"manual, narrow", {1, 21.0f, 20.5f}},
    {"manual, inverted", {1, 0.0f, 40.0f}},
    {"manual, past the 14-bit range", {1, 900.0f, -300.0f}},
};

struct iso_case {
    const char *name;
    RADX_ISOTHERM_t iso;
};
const iso_case isotherms[] = {
    {"off", {0, 30.0f, 25.0f}},
    {"band", {1, 30.0f, 10.0f}},
    {"empty band", {1, 10.0f, 30.0f}},
    {"everything", {1, 5000.0f, -300.0f}},
    {"below absolute zero", {1, -280.0f, -300.0f}},
};

// 37 lies between 0 and 50, off the values that the other cases use.
const int32_t brightnesses[] = {0, 37, 50, 100};

// The four setters run in a fixed order and each must succeed. A fatal assertion here returns only
// from apply, and the test continues to the comparison.
void apply(context &c, RADX_PSEUDO_COLOR_t palette, const RADX_COLOR_BAR_t &bar, const RADX_ISOTHERM_t &iso,
           int32_t brightness) {
    ASSERT_EQ(vexa::set_pseudo_color(c.ctx, palette), RADX_SUCCESS);
    ASSERT_EQ(vexa::set_color_bar(c.ctx, &bar), RADX_SUCCESS);
    ASSERT_EQ(vexa::set_isotherm(c.ctx, &iso), RADX_SUCCESS);
    const RADX_ENHANCEMENT_PARAMS_t e{brightness};
    ASSERT_EQ(vexa::set_enhancement_params(c.ctx, &e), RADX_SUCCESS);
}

TEST(VexaFastRender, EverySettingCombinationBeforeAndAfterMeasuring) {
    // An odd width leaves a remainder after the eight-wide steps.
    const auto file = file_of(options(vexa_table::new_layout, 157, 61));
    context fast(file), plain(file);
    // The second pass follows a measurement, so every combination is also rendered over the work
    // frame that measuring leaves.
    for (const bool measured : {false, true}) {
        if (measured) expect_same_measurement(fast, plain, "measuring");
        // Every palette is combined with five bars, five isotherms and four brightnesses in each
        // pass.
        for (RADX_PSEUDO_COLOR_t palette = 0; palette < RADX_PSEUDO_COLOR_NUM; ++palette)
            for (const bar_case &b : bars)
                for (const iso_case &i : isotherms)
                    for (const int32_t brightness : brightnesses) {
                        apply(fast, palette, b.bar, i.iso, brightness);
                        apply(plain, palette, b.bar, i.iso, brightness);
                        expect_same_rendering(fast, plain,
                                              std::string(measured ? "measured, " : "as opened, ") + "palette " +
                                                  std::to_string(palette) + ", bar " + b.name + ", isotherm " +
                                                  i.name + ", brightness " + std::to_string(brightness));
                    }
    }
}

TEST(VexaFastRender, FullSizeFramesAndEverySetterInTurn) {
    // The old layout is used at the default 640 × 512, so full-size frames are covered too.
    const auto file = file_of(options(vexa_table::old_layout));
    context fast(file), plain(file);
    expect_same_rendering(fast, plain, "as opened");
    apply(fast, 3, bars[1].bar, isotherms[1].iso, 80);
    apply(plain, 3, bars[1].bar, isotherms[1].iso, 80);
    expect_same_rendering(fast, plain, "manual bar, band, brighter");
    const RADX_MEASUREMENT_PARAMS_t p{20.0f, 90.0f, 0.5f, 40.0f};
    ASSERT_EQ(vexa::set_measurement_params(fast.ctx, &p), RADX_SUCCESS);
    ASSERT_EQ(vexa::set_measurement_params(plain.ctx, &p), RADX_SUCCESS);
    expect_same_measurement(fast, plain, "new parameters");
    // The rendering comparison comes after a measurement under new parameters, so it uses the work
    // frame that measurement produced.
    expect_same_rendering(fast, plain, "after measuring under new parameters");
    const RADX_ISOTHERM_t off{0, 0.0f, 0.0f};
    // The statuses of these setters are not checked; only the renders after them must agree.
    vexa::set_isotherm(fast.ctx, &off);
    vexa::set_isotherm(plain.ctx, &off);
    expect_same_rendering(fast, plain, "isotherm off");
    const RADX_COLOR_BAR_t automatic{0, 0.0f, 0.0f};
    vexa::set_color_bar(fast.ctx, &automatic);
    vexa::set_color_bar(plain.ctx, &automatic);
    expect_same_rendering(fast, plain, "automatic bar");
}

TEST(VexaFastRender, SmallAndUniformFramesAndUnknownPalettes) {
    struct size_case {
        uint16_t w, h;
    };
    // The sizes 1 × 1 and 4 × 4 are narrower than one eight-wide step. The sizes 5 × 5 and 13 × 7
    // leave remainders, and 2 × 40 is a narrow, tall frame.
    for (const size_case s : {size_case{1, 1}, size_case{4, 4}, size_case{5, 5}, size_case{13, 7}, size_case{2, 40}}) {
        const auto file = file_of(options(vexa_table::new_layout, s.w, s.h));
        context fast(file), plain(file);
        expect_same_rendering(fast, plain, std::to_string(s.w) + " x " + std::to_string(s.h));
        apply(fast, 2, bars[1].bar, isotherms[1].iso, 20);
        apply(plain, 2, bars[1].bar, isotherms[1].iso, 20);
        expect_same_rendering(fast, plain, std::to_string(s.w) + " x " + std::to_string(s.h) + ", set");
    }
    const auto file = file_of(options(vexa_table::new_layout, 64, 48));
    context fast(file), plain(file);
    // A uniform frame has no usable histogram.
    for (context *c : {&fast, &plain}) std::fill(c->state().work_frame.begin(), c->state().work_frame.end(), 4700);
    expect_same_rendering(fast, plain, "uniform frame");
    // Palette modes the file may carry but the image library lacks.
    for (const uint8_t mode : {uint8_t{0}, uint8_t{2}, uint8_t{12}, uint8_t{255}}) {
        context f(file), p(file);
        // The mode is written straight into each stored header at color_mode_offset, bypassing the
        // setters, so both contexts render with the same unsupported mode.
        f.state().rjpeg_header[vexa::color_mode_offset] = mode;
        p.state().rjpeg_header[vexa::color_mode_offset] = mode;
        // Each unsupported mode is tried under the automatic and manual bars, with the isotherm
        // off and as a band.
        for (const bar_case &b : {bars[0], bars[1]})
            for (const iso_case &i : {isotherms[0], isotherms[1]}) {
                vexa::set_color_bar(f.ctx, &b.bar);
                vexa::set_color_bar(p.ctx, &b.bar);
                vexa::set_isotherm(f.ctx, &i.iso);
                vexa::set_isotherm(p.ctx, &i.iso);
                expect_same_rendering(f, p, "palette mode " + std::to_string(mode) + ", " + b.name + ", " + i.name);
            }
    }
}

}  // namespace
