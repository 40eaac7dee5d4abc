// The count tables against the plain per-pixel path they replaced
// (convertgray2temper, rounded_tenths, render, stretch), byte for byte:
// frames holding every signed count, every curve set and range, measurement
// states at the edges of their checks, every rendering setting, and the
// sample files. One set of tables goes through each whole sequence, so a
// table that is not rebuilt when a setting changes shows up as a mismatch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "frame_tables.h"
#include "gray_temperature.h"
#include "lumo_fixture.h"
#include "lumo_test_support.h"
#include "platform.h"
#include <radx/radx.h>
#include "render.h"
#include "rjpeg_reader.h"
#include "sample_lumo.h"
#include "samples.h"

namespace {

using lumo::lumo_measure_param;
using lumo::render_settings;
using lumo_test::bytes;
using lumo_test::paramline_of;

// Frame length for every full-frame helper and slot call; the slot calls pass it times 2, 4 or 3
// as the byte size of int16, float and RGB buffers.
constexpr int32_t pixels = lumo::frame_pixels;

#ifdef LUMO_FAST_SPARSE
// With a step of 5 the loop over the fourteen curve choices visits indices 0, 5 and 10, and the
// loop over the four chosen ones visits only index 0.
constexpr size_t curve_step = 5;  // keeps the sanitizer run short
#else
// Visits every entry; SampleFramesUnderEverySetting also renders the second measurement state only
// when the step is 1.
constexpr size_t curve_step = 1;
#endif

// Every signed count once, in a fixed shuffled order so that neighbours in
// the frame are unrelated.
std::vector<int16_t> every_count() {
    std::vector<int16_t> f(65536);
    // Starting at -32768 over 65536 slots fills in -32768 through 32767, each value exactly once.
    std::iota(f.begin(), f.end(), int16_t{-32768});
    // The fixed seed gives the same order on every run with a given standard library, so a failing
    // index can be reproduced.
    std::shuffle(f.begin(), f.end(), std::mt19937(15));
    return f;
}

// A 640 x 512 frame: every count, then a scene-like ramp over the rest.
std::vector<int16_t> every_count_frame() {
    std::vector<int16_t> f = every_count();
    f.resize(pixels);
    // Counts stay in 2000..10999; for example, i = 65536 gives 458752 % 9000 = 8752, so the count
    // is 10752.
    for (int32_t i = 65536; i < pixels; ++i) f[i] = static_cast<int16_t>(2000 + (i * 7) % 9000);
    return f;
}

// Takes field values in the units the struct stores (emissivity times 100, distance in tenths of a
// metre, reflection in tenths, as set_measurement below scales them); ambient, scale and offset
// default to 230, 100 and 0 so most states vary only the first four.
lumo_measure_param state(uint16_t e, uint16_t h, uint16_t d, int16_t r, int16_t ambient = 230, uint16_t scale = 100,
                         int16_t offset = 0) {
    lumo_measure_param m;
    m.emissivity = e;
    m.humidity = h;
    m.distance = d;
    m.reflection = r;
    m.ambient = ambient;
    m.scale = scale;
    m.offset = offset;
    return m;
}

// Each check's edges on both sides (the failing ones give their codes), the
// emissivity floor, the 0.95 term, the background switch at 2.0 degC, and
// the fixed fields at their extremes.
const lumo_measure_param states[] = {
    state(100, 20, 10, 230),   state(95, 55, 20, 250),       state(95, 100, 250, 251),  state(50, 100, 10, 209),
    state(1, 0, 5, 210),       state(49, 0, 5000, -400),     state(99, 100, 5000, 5500), state(97, 60, 50, 230),
    state(98, 60, 50, 230, -400, 1, -100), state(95, 60, 50, 5500, 1000, 200, 100),
    state(0, 60, 50, 230),     state(101, 60, 50, 230),      state(95, 101, 50, 230),   state(95, 60, 4, 230),
    state(95, 60, 5001, 230),  state(95, 60, 50, -401),      state(95, 60, 50, 5501),   state(95, 60, 50, 230, -401),
    state(95, 60, 50, 230, 1001), state(95, 60, 50, 230, 230, 0), state(95, 60, 50, 230, 230, 201),
    state(95, 60, 50, 230, 230, 100, -101), state(95, 60, 50, 230, 230, 100, 101), state(95, 60, 50, 230),
    // One field at a time from here, so that a table kept across a change
    // of any single field shows.
    state(94, 60, 50, 230), state(94, 61, 50, 230), state(94, 61, 60, 230), state(94, 61, 60, 260),
    state(94, 61, 60, 260, 250), state(94, 61, 60, 260, 240), state(94, 61, 60, 260, 240, 99),
    state(94, 61, 60, 260, 240, 99, 1),
};

// Arguments for paramline_of, passed through unchanged; the same three values also label each
// trace.
struct curve_choice {
    uint8_t set;
    int16_t flag;
    int16_t offset;
};
// The valid sets with both flags, plus set 0, set 77 with flag 5, and the int16 extremes as
// offset.
const curve_choice curves[] = {
    {1, 0, 0},  {1, 1, 0},   {2, 0, 0}, {2, -1, 0}, {3, 0, -5}, {3, 1, 0},  {10, 0, 0},
    {10, 1, 3}, {11, 0, 0},  {11, 1, 0}, {0, 0, 0},  {77, 5, 0}, {1, 0, -32768}, {1, 1, 32767},
};

// Comparing bit patterns rather than float values makes a NaN match an identical NaN and tells
// -0.0 from 0.0, which EXPECT_EQ on floats would not.
uint32_t bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// First differing element, or -1.
template <typename T>
int64_t first_difference(const std::vector<T> &a, const std::vector<T> &b) {
    // A length mismatch reports index 0, so it can never pass as -1.
    if (a.size() != b.size()) return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(T)) != 0) return static_cast<int64_t>(i);
    return -1;
}

// The measure slot's image before the count tables.
int32_t plain_tenths(const std::vector<int16_t> &counts, const bytes &p, const lumo_measure_param &mp,
                     std::vector<int16_t> &out) {
    // Runs the plain conversion and then rounds each pixel; on a failing status out is left
    // entirely untouched.
    std::vector<float> celsius(counts.size());
    const int32_t s = lumo::convertgray2temper(counts.data(), p.data(), p.size(), counts.size(), mp, celsius.data());
    if (s != 0) return s;
    for (size_t i = 0; i < celsius.size(); ++i)
        if (!std::isnan(celsius[i])) out[i] = lumo::rounded_tenths(celsius[i]);
    return 0;
}

void expect_same_temperatures(lumo::frame_tables &tables, const std::vector<int16_t> &counts, const bytes &p,
                              const lumo_measure_param &mp) {
    // Both buffers start with the same sentinel, so a pixel that one path writes and the other
    // skips shows as a difference.
    std::vector<float> want(counts.size(), -7.0f), got(counts.size(), -7.0f);
    const int32_t ws = lumo::convertgray2temper(counts.data(), p.data(), p.size(), counts.size(), mp, want.data());
    // The table path must return exactly the plain status, including the failure codes.
    EXPECT_EQ(tables.celsius(mp, got.data()), ws);
    EXPECT_EQ(first_difference(want, got), -1);

    // 0x5A5A marks int16 pixels neither path wrote, such as NaN pixels or a whole failed frame.
    std::vector<int16_t> want_t(counts.size(), 0x5A5A), got_t(counts.size(), 0x5A5A);
    EXPECT_EQ(plain_tenths(counts, p, mp, want_t), ws);
    EXPECT_EQ(tables.tenths(mp, got_t.data()), ws);
    EXPECT_EQ(first_difference(want_t, got_t), -1);
}

struct render_outcome {
    int32_t status;
    std::vector<uint8_t> rgb;
    uint32_t high, low;
};

render_outcome plain_render(const std::vector<int16_t> &counts, const bytes &p, const lumo_measure_param &mp,
                            const render_settings &s) {
    // 0xA5 fills the RGB buffer so bytes left unwritten can be compared.
    render_outcome o{0, std::vector<uint8_t>(counts.size() * 3, 0xA5), 0, 0};
    // Both ends start at -1 so a range left unreported still compares equal bit for bit.
    lumo::reported_range shown{-1.0f, -1.0f};
    o.status = lumo::render(counts.data(), counts.size(), p.data(), p.size(), mp, s, o.rgb.data(), shown);
    // The range is kept as bit patterns for the same exact comparison as the pixels.
    o.high = bits(shown.high), o.low = bits(shown.low);
    // The plain path draws into a working buffer the slot copies only on
    // success; the caller's buffer stays as it was otherwise.
    if (o.status != 0) o.rgb.assign(counts.size() * 3, 0xA5);
    return o;
}

// The tables already hold the bound frame and paramline, so only the pixel count is needed to size
// the buffer. On failure the buffer is not reset here, so the comparison requires the table path
// itself to leave the 0xA5 fill untouched.
render_outcome fast_render(lumo::frame_tables &tables, size_t n, const lumo_measure_param &mp,
                           const render_settings &s) {
    render_outcome o{0, std::vector<uint8_t>(n * 3, 0xA5), 0, 0};
    lumo::reported_range shown{-1.0f, -1.0f};
    o.status = tables.render(mp, s, o.rgb.data(), shown);
    o.high = bits(shown.high), o.low = bits(shown.low);
    return o;
}

// A walk through the settings that changes one field at a time (so a table
// kept across a change of any single field shows), over every palette (and
// two out of range), brightness, the automatic and manual bar and the
// isotherm band; then the bands and bars at their odd ends.
std::vector<render_settings> setting_combinations() {
    // s is the running state; each step edits it and stores a copy, so consecutive entries differ
    // in a single field.
    std::vector<render_settings> out;
    render_settings s;
    auto step = [&](auto &&change) {
        change();
        out.push_back(s);
    };
    // The first entry changes only the palette from the default.
    step([&] { s.palette = 2; });
    // Switches alone, with thresholds of 0: an empty band, a bar of no width.
    step([&] { s.isotherm = true; });
    step([&] { s.isotherm = false; });
    step([&] { s.manual_bar = true; });
    step([&] { s.manual_bar = false; });
    // Runs -1 through 10, one value on each side of 0..9.
    for (int32_t pal = -1; pal <= 10; ++pal) step([&] { s.palette = pal; });
    step([&] { s.palette = 2; });
    // Brightness at 0, at 1, at 99, at 100, and back to 50 so that the following steps start from
    // a middle value.
    for (int32_t b : {0, 1, 99, 100, 50}) step([&] { s.brightness = b; });
    step([&] { s.bar_high = 60.0f; });  // unused while automatic
    step([&] { s.manual_bar = true; });
    step([&] { s.bar_low = 5.0f; });
    step([&] { s.bar_high = 45.0f; });
    // Brightness again, now with the manual bar active.
    for (int32_t b : {0, 100, 50}) step([&] { s.brightness = b; });
    step([&] { s.isotherm_high = 40.0f; });  // unused while off
    step([&] { s.isotherm = true; });
    step([&] { s.isotherm_low = 25.0f; });
    step([&] { s.isotherm_high = 35.0f; });
    // Every palette again, now with both the manual bar and the isotherm band active.
    for (int32_t pal = 0; pal <= 9; ++pal) step([&] { s.palette = pal; });
    for (int32_t b : {0, 100, 50}) step([&] { s.brightness = b; });
    step([&] { s.bar_low = 0.0f; });
    // Back to automatic while the band stays on, so the bar values stored earlier go unused again.
    step([&] { s.manual_bar = false; });
    step([&] { s.isotherm_low = 20.0f; });
    for (int32_t b : {0, 100}) step([&] { s.brightness = b; });
    step([&] { s.isotherm = false; });
    // These cases start from default settings rather than the running state, each with palette 2.
    const struct {
        bool iso, manual;
        float ih, il, bh, bl;
    } odd[] = {
        {true, true, 300.0f, -30.0f, 40.0f, 20.0f},      // band wider than the bar
        {true, false, 20.0f, 45.0f, 0, 0},               // band upside down
        {false, true, 0, 0, 10.0f, 60.0f},               // bar upside down
        {false, true, 0, 0, 30.0f, 30.0f},               // bar of no width
        {true, true, 1e9f, -1e9f, 1e9f, -1e9f},          // far beyond every table
        {true, true, -300.0f, -300.0f, 600.0f, -273.2f}, // below absolute zero
    };
    for (const auto &o : odd) {
        render_settings t;
        t.palette = 2, t.isotherm = o.iso, t.isotherm_high = o.ih, t.isotherm_low = o.il;
        t.manual_bar = o.manual, t.bar_high = o.bh, t.bar_low = o.bl;
        out.push_back(t);
    }
    return out;
}

// Packs the settings and two measurement fields into one float vector so the trace prints on a
// single line; bools and ints become 0/1 and whole numbers.
std::string describe(const render_settings &s, const lumo_measure_param &mp) {
    return testing::PrintToString(std::vector<float>{float(s.palette), float(s.isotherm), s.isotherm_high,
                                                     s.isotherm_low, float(s.manual_bar), s.bar_high, s.bar_low,
                                                     float(s.brightness), float(mp.emissivity), float(mp.distance)});
}

// All settings run in order for each measurement state on the same tables, so every change of
// setting or state must reach whatever the tables hold.
void expect_same_renderings(lumo::frame_tables &tables, const std::vector<int16_t> &counts, const bytes &p,
                            const std::vector<lumo_measure_param> &mps) {
    const std::vector<render_settings> combos = setting_combinations();
    for (const lumo_measure_param &mp : mps) {
        for (const render_settings &s : combos) {
            SCOPED_TRACE(describe(s, mp));
            const render_outcome want = plain_render(counts, p, mp, s);
            const render_outcome got = fast_render(tables, counts.size(), mp, s);
            // ASSERT stops at the first mismatch instead of repeating it for every later
            // combination.
            ASSERT_EQ(got.status, want.status);
            ASSERT_EQ(first_difference(want.rgb, got.rgb), -1);
            // The reported range is compared only on success; a failed call may leave it at -1 or
            // set it.
            if (want.status == 0) {
                EXPECT_EQ(got.high, want.high);
                EXPECT_EQ(got.low, want.low);
            }
        }
    }
}

void expect_same_stretch(lumo::frame_tables &tables, const std::vector<int16_t> &counts) {
    // The -1 fill makes a pixel left unwritten by either stretch visible.
    std::vector<float> want(counts.size(), -1.0f), got(counts.size(), -1.0f);
    lumo::stretch(counts.data(), counts.size(), want.data());
    tables.stretch(got.data());
    EXPECT_EQ(first_difference(want, got), -1);
}

std::vector<bytes> sample_files() {
    std::vector<bytes> out;
    // Each sample's bytes are copied out so the tests can hold them as plain vectors.
    for (const auto &s : radx::samples::lumo_samples()) out.push_back(s.data);
    return out;
}

}  // namespace

// ---- the core: frame tables against the plain functions ----

TEST(LumoFastPaths, EveryCountEveryCurveEveryState) {
    // Only the 65536 distinct counts, not a full frame: temperatures are per pixel, so one pass
    // covers every input value.
    const std::vector<int16_t> counts = every_count();
    for (size_t ci = 0; ci < std::size(curves); ci += curve_step) {
        const curve_choice &cc = curves[ci];
        const bytes p = paramline_of(cc.set, cc.flag, cc.offset);
        // Fresh tables for each curve choice, bound once; counts and p outlive them within the
        // iteration.
        lumo::frame_tables tables;
        tables.bind(counts.data(), counts.size(), p.data(), p.size());
        // Forward through the states and back again: each change, and each
        // return to an earlier state, must give that state's temperatures.
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t k = 0; k < std::size(states); ++k) {
                // The second pass walks the states in reverse, returning to each earlier state
                // from its neighbour.
                const lumo_measure_param &mp = states[pass == 0 ? k : std::size(states) - 1 - k];
                SCOPED_TRACE(testing::Message() << "set " << int(cc.set) << " flag " << cc.flag << " offset "
                                                << cc.offset << " e " << mp.emissivity << " h " << mp.humidity
                                                << " d " << mp.distance << " r " << mp.reflection << " a "
                                                << mp.ambient << " s " << mp.scale << " o " << mp.offset);
                expect_same_temperatures(tables, counts, p, mp);
            }
        }
    }
}

TEST(LumoFastPaths, ExtremeCoefficientsAndBrokenParamlines) {
    const std::vector<int16_t> counts = every_count();
    // Writes extreme values into the coefficient fields named beside each call.
    bytes wrapping = paramline_of(1, 0);
    lumo_test::put32le(wrapping, 240, 0x7FFFFFFF);  // A2
    lumo_test::put32le(wrapping, 244, 0x80000000);  // A1
    lumo_test::put16le(wrapping, 248, 0xFFFF);      // A0
    lumo_test::put32le(wrapping, 262, 0x7FFFFFFF);  // R
    bytes zero_gain = paramline_of(3, 1);
    // Clears bytes 240 through 269, which include the A0 gain field at 248.
    for (size_t o = 240; o < 270; ++o) zero_gain[o] = 0;
    bytes short_line = paramline_of(1, 0);
    // One byte short of the 270 that the hostile reader test requires of a successful read.
    short_line.resize(269);
    bytes unsigned_line = paramline_of(1, 0);
    // Changes the second header byte to 0x56.
    unsigned_line[1] = 0x56;
    for (const bytes *p : {&wrapping, &zero_gain, &short_line, &unsigned_line}) {
        lumo::frame_tables tables;
        tables.bind(counts.data(), counts.size(), p->data(), p->size());
        // A few states suffice here, since each paramline is the thing under test.
        for (const lumo_measure_param &mp : {states[0], states[1], states[4], states[6]}) {
            expect_same_temperatures(tables, counts, *p, mp);
        }
        expect_same_renderings(tables, counts, *p, {states[1]});
    }
}

TEST(LumoFastPaths, RenderingsOfEveryCountUnderEverySetting) {
    const std::vector<int16_t> counts = every_count_frame();
    // Four curve choices; with a step of 5 only the first is used.
    const curve_choice chosen[] = {curves[0], curves[1], curves[4], curves[7]};
    for (size_t ci = 0; ci < std::size(chosen); ci += curve_step) {
        const curve_choice &cc = chosen[ci];
        const bytes p = paramline_of(cc.set, cc.flag, cc.offset);
        lumo::frame_tables tables;
        tables.bind(counts.data(), counts.size(), p.data(), p.size());
        // A measurement state that fails comes between two that work.
        expect_same_renderings(tables, counts, p, {states[1], states[0], states[10], states[3]});
        // Stretch comes after all renderings on the same tables, so it must not depend on what
        // they left behind.
        expect_same_stretch(tables, counts);
    }
}

TEST(LumoFastPaths, SampleFramesUnderEverySetting) {
    for (const bytes &file : sample_files()) {
        lumo::rjpeg_blocks blocks;
        ASSERT_EQ(lumo::read_exif_data(file.data(), file.size(), blocks), 0);
        const bytes &p = blocks.paramline;
        lumo::frame_tables tables;
        tables.bind(blocks.raw.data(), blocks.raw.size(), p.data(), p.size());
        // Only four fields come from the file; ambient, scale and offset keep the struct's
        // defaults.
        lumo_measure_param from_file;
        from_file.emissivity = lumo::paramline_u16(p.data(), lumo::paramline_at::emissivity);
        from_file.humidity = lumo::paramline_u16(p.data(), lumo::paramline_at::humidity);
        from_file.distance = lumo::paramline_u16(p.data(), lumo::paramline_at::distance);
        from_file.reflection = lumo::paramline_i16(p.data(), lumo::paramline_at::reflection);
        // Stretch runs both before and after the temperature and render calls, and both results
        // must equal the plain result.
        expect_same_stretch(tables, blocks.raw);
        // The file's own state comes again at the end, so returning to it after two other states
        // must reproduce it.
        for (const lumo_measure_param &mp : {from_file, states[0], states[5], from_file})
            expect_same_temperatures(tables, blocks.raw, p, mp);
        if (curve_step == 1) expect_same_renderings(tables, blocks.raw, p, {from_file, states[2]});
        else expect_same_renderings(tables, blocks.raw, p, {from_file});
        expect_same_stretch(tables, blocks.raw);
    }
}

TEST(LumoFastPaths, SmallAndFlatFrames) {
    const bytes p = paramline_of(1, 0);
    // Empty, single and two-pixel frames, flat frames of 99 and 100 pixels, and a flat full frame,
    // where stretch sees no spread.
    const std::vector<std::vector<int16_t>> frames = {
        {}, {1234}, {-32768, 32767}, std::vector<int16_t>(99, 4000), std::vector<int16_t>(100, 4000),
        std::vector<int16_t>(pixels, 8000),
    };
    for (const auto &counts : frames) {
        SCOPED_TRACE(counts.size());
        lumo::frame_tables tables;
        tables.bind(counts.data(), counts.size(), p.data(), p.size());
        expect_same_stretch(tables, counts);
        expect_same_temperatures(tables, counts, p, states[1]);
        expect_same_renderings(tables, counts, p, {states[1]});
    }
}

// ---- the slots: the shared object against the plain path ----

namespace {

class LumoFastSlots : public testing::Test {
protected:
    // Binds the plugin once into the static api_ shared by every test in the suite.
    static void SetUpTestSuite() {
        ASSERT_TRUE(lumo_test::bind_plugin(api_));
    }
    // Covers tests that end, or stop at an ASSERT, with a context still open; EverySampleFile
    // nulls ctx_ after destroying it.
    void TearDown() override {
        if (ctx_ != nullptr) api_.destroy(ctx_);
    }

    // Builds a file from the fixture, opens a context on it, and keeps copies of raw and paramline
    // as the plain path's inputs.
    void open(const std::vector<int16_t> &raw, const bytes &paramline) {
        lumo_test::file_parts parts;
        parts.raw = raw;
        parts.paramline = paramline;
        const bytes file = lumo_test::build_file(parts);
        ASSERT_EQ(api_.create_from_rjpeg(file.data(), static_cast<int32_t>(file.size()), &ctx_), 0);
        raw_ = raw;
        paramline_ = paramline;
        // mp_ is reset and then given the four paramline fields, modelling the state the slot is
        // expected to start from.
        mp_ = {};
        mp_.emissivity = lumo::paramline_u16(paramline.data(), lumo::paramline_at::emissivity);
        mp_.humidity = lumo::paramline_u16(paramline.data(), lumo::paramline_at::humidity);
        mp_.distance = lumo::paramline_u16(paramline.data(), lumo::paramline_at::distance);
        mp_.reflection = lumo::paramline_i16(paramline.data(), lumo::paramline_at::reflection);
    }

    // The setter through the slot, and its storing rule on our copy.
    void set_measurement(const RADX_MEASUREMENT_PARAMS_t &m) {
        // The slot receives the float record; mp_ then mirrors it in stored units.
        ASSERT_EQ(api_.set_measurement_params(ctx_, &m), 0);
        mp_.emissivity = static_cast<uint16_t>(m.emissivity * 100);
        // Whole metres are taken before scaling, so a distance of 2.7 is stored as 20 tenths.
        mp_.distance = static_cast<uint16_t>(static_cast<int32_t>(m.distance) * 10);
        mp_.humidity = static_cast<uint16_t>(m.humidity);
        // Reflection 25.0 becomes 250 tenths; fractional tenths are truncated by the cast.
        mp_.reflection = static_cast<int16_t>(m.reflection * 10);
    }

    // Every output slot against the plain path, and the range reported.
    void expect_all_outputs_match() {
        {
            // Both buffers are pixels floats, matching the pixels * 4 bytes passed as the buffer
            // size.
            std::vector<float> want(pixels, -9.0f), got(pixels, -9.0f);
            const int32_t ws = lumo::convertgray2temper(raw_.data(), paramline_.data(), paramline_.size(), pixels,
                                                        mp_, want.data());
            // Any nonzero plain status must surface from the slot as RADX_ERROR_RJPEG_PARSE.
            EXPECT_EQ(api_.measure_ex(ctx_, got.data(), pixels * 4), ws == 0 ? 0 : RADX_ERROR_RJPEG_PARSE);
            // On failure the slot must leave the caller's buffer as filled, so the expected result
            // becomes the sentinel.
            if (ws != 0) want.assign(pixels, -9.0f);
            EXPECT_EQ(first_difference(want, got), -1);
        }
        {
            std::vector<int16_t> want(pixels, 0x5A5A), got(pixels, 0x5A5A);
            // A failing plain_tenths writes nothing, so want already holds the sentinel the slot
            // must leave.
            const int32_t ws = plain_tenths(raw_, paramline_, mp_, want);
            EXPECT_EQ(api_.measure(ctx_, got.data(), pixels * 2), ws == 0 ? 0 : RADX_ERROR_RJPEG_PARSE);
            EXPECT_EQ(first_difference(want, got), -1);
        }
        {
            // Read first, so that a failed rendering can be checked to leave the stored bar
            // unchanged.
            RADX_COLOR_BAR_t bar_before{};
            ASSERT_EQ(api_.get_color_bar(ctx_, &bar_before), 0);
            const render_outcome want = plain_render(raw_, paramline_, mp_, settings_);
            std::vector<uint8_t> got(size_t{pixels} * 3, 0xA5);
            EXPECT_EQ(api_.process(ctx_, got.data(), pixels * 3), want.status == 0 ? 0 : RADX_ERROR_RJPEG_PARSE);
            EXPECT_EQ(first_difference(want.rgb, got), -1);
            RADX_COLOR_BAR_t bar{};
            ASSERT_EQ(api_.get_color_bar(ctx_, &bar), 0);
            // On success the slot's bar must equal the range the plain render reported, bit for
            // bit.
            EXPECT_EQ(bits(bar.high), want.status == 0 ? want.high : bits(bar_before.high));
            EXPECT_EQ(bits(bar.low), want.status == 0 ? want.low : bits(bar_before.low));
        }
        {
            std::vector<float> want(pixels), got(pixels);
            lumo::stretch(raw_.data(), pixels, want.data());
            // Stretch takes no measurement state and is expected to succeed every time.
            EXPECT_EQ(api_.process_strech(ctx_, got.data(), pixels * 4), 0);
            EXPECT_EQ(first_difference(want, got), -1);
        }
    }

    // Shared by every test in the suite and set once in SetUpTestSuite.
    static RADX_VENDOR_API_t api_;
    void *ctx_ = nullptr;
    std::vector<int16_t> raw_;
    bytes paramline_;
    // Reference copies of the slot's measurement state and rendering settings, updated beside each
    // setter call.
    lumo_measure_param mp_{};
    render_settings settings_{};
};

RADX_VENDOR_API_t LumoFastSlots::api_{};

}  // namespace

TEST_F(LumoFastSlots, EverySetterIsFollowedByTheSameOutputs) {
    bytes p = paramline_of(1, 0);
    open(every_count_frame(), p);
    // The starting palette is read from the paramline and capped at 9.
    settings_.palette = std::min<int32_t>(lumo::paramline_u16(p.data(), lumo::paramline_at::palette), 9);
    expect_all_outputs_match();

    // Each record is printed as distance, humidity, emissivity and reflection by the trace below.
    const RADX_MEASUREMENT_PARAMS_t measurements[] = {
        {1.0f, 20.0f, 0.1f, -40.0f}, {25.0f, 100.0f, 1.0f, 500.0f}, {2.7f, 55.0f, 0.95f, 25.0f},
        {5.0f, 60.0f, 0.3f, 21.0f},  {5.0f, 60.0f, 0.95f, 23.0f},
    };
    for (const auto &m : measurements) {
        SCOPED_TRACE(testing::Message() << "measurement " << float{m.distance} << " " << float{m.humidity} << " "
                                        << float{m.emissivity} << " " << float{m.reflection});
        set_measurement(m);
        expect_all_outputs_match();
    }
    for (int32_t pal : {0, 3, 9, 12}) {
        ASSERT_EQ(api_.set_pseudo_color(ctx_, pal), 0);
        // The setter takes 12, and the slot is expected to draw with palette 9.
        settings_.palette = std::clamp(pal, 0, 9);
        expect_all_outputs_match();
    }
    for (int32_t b : {0, 100, 37}) {
        const RADX_ENHANCEMENT_PARAMS_t e{b};
        ASSERT_EQ(api_.set_enhancement_params(ctx_, &e), 0);
        settings_.brightness = b;
        expect_all_outputs_match();
    }
    // Includes upside-down and reversed ranges, and an automatic bar whose stored values should go
    // unused.
    const RADX_COLOR_BAR_t bars[] = {{1, 60.0f, 10.0f}, {1, 10.0f, 60.0f}, {0, 0.0f, 255.0f}, {1, 150.0f, -20.0f}};
    // Each band is applied under every bar, so isotherm changes are tested with both manual and
    // automatic bars.
    const RADX_ISOTHERM_t bands[] = {{1, 40.0f, 25.0f}, {0, 40.0f, 25.0f}, {1, 300.0f, -30.0f}};
    for (const auto &bar : bars) {
        ASSERT_EQ(api_.set_color_bar(ctx_, &bar), 0);
        settings_.manual_bar = bar.manual_enable != 0;
        settings_.bar_high = bar.high;
        settings_.bar_low = bar.low;
        for (const auto &band : bands) {
            // The records are packed: their floats are copied, never bound.
        SCOPED_TRACE(testing::Message() << "bar " << int(bar.manual_enable) << " " << float{bar.high} << " "
                                            << float{bar.low} << " band " << int(band.enable) << " "
                                            << float{band.high} << " " << float{band.low});
            ASSERT_EQ(api_.set_isotherm(ctx_, &band), 0);
            settings_.isotherm = band.enable != 0;
            settings_.isotherm_high = band.high;
            settings_.isotherm_low = band.low;
            expect_all_outputs_match();
        }
        // The automatic bar is rewritten by each rendering; keep our copy in step.
        RADX_COLOR_BAR_t now{};
        // With the manual bar off, the stored ends are overwritten by each rendering, and the next
        // manual bar must start from those values.
        ASSERT_EQ(api_.get_color_bar(ctx_, &now), 0);
        settings_.bar_high = now.high;
        settings_.bar_low = now.low;
    }
    // A measurement change after all that still reaches the rendering.
    set_measurement({12.0f, 80.0f, 0.5f, 100.0f});
    expect_all_outputs_match();
}

TEST_F(LumoFastSlots, AFailingStateIsMendedBySettingIt) {
    bytes p = paramline_of(11, 1);
    // Writes emissivity 0 into the paramline, so the state opened from the file fails.
    lumo_test::put16le(p, lumo::paramline_at::emissivity, 0);  // refused by every conversion
    open(every_count_frame(), p);
    settings_.palette = std::min<int32_t>(lumo::paramline_u16(p.data(), lumo::paramline_at::palette), 9);
    // Every conversion output should fail here, and the process output and the stored bar must
    // stay as they were.
    expect_all_outputs_match();
    // Setting a valid state must recover every output without reopening the context.
    set_measurement({3.0f, 40.0f, 0.95f, 80.0f});
    expect_all_outputs_match();
}

TEST_F(LumoFastSlots, EverySampleFile) {
    for (const bytes &file : sample_files()) {
        lumo::rjpeg_blocks blocks;
        ASSERT_EQ(lumo::read_exif_data(file.data(), file.size(), blocks), 0);
        open(blocks.raw, blocks.paramline);
        // A fresh context starts from default settings, so the reference copy is reset too.
        settings_ = {};
        // Offset 156 is the same palette field that identity_paramline writes.
        settings_.palette = std::min<int32_t>(lumo::paramline_u16(blocks.paramline.data(), 156), 9);
        expect_all_outputs_match();
        set_measurement({7.0f, 35.0f, 0.8f, 45.0f});
        const RADX_COLOR_BAR_t bar{1, 50.0f, 0.0f};
        ASSERT_EQ(api_.set_color_bar(ctx_, &bar), 0);
        settings_.manual_bar = true, settings_.bar_high = 50.0f, settings_.bar_low = 0.0f;
        expect_all_outputs_match();
        // Each file gets its own context; ctx_ is nulled so that TearDown does not destroy it
        // again.
        api_.destroy(ctx_);
        ctx_ = nullptr;
    }
}
