// The rendering arithmetic: the trimmed range walk, the 8-bit map with its
// padding and brightness, the reported automatic range, the isotherm band
// cut to a manual bar, and the stretch.
#include <gtest/gtest.h>

#include <vector>

#include "gray_temperature.h"
#include "lumo_fixture.h"
#include "lumo_tables.h"
#include "render.h"

using namespace lumo_test;

namespace {

// 327680 pixels: the 1% trim is 3276 pixels and the 0.2% trim 655.
constexpr size_t pixels = 640 * 512;

lumo::lumo_measure_param unit_emissivity() {
    lumo::lumo_measure_param m;
    m.emissivity = 100;
    m.humidity = 60;
    m.distance = 50;
    return m;
}

// Output bytes are compared with the palette entry in reverse, third byte first.
void expect_entry(const uint8_t *rgb, int palette, int entry) {
    const uint8_t *e = lumo::palettes[palette][entry];
    EXPECT_EQ(rgb[0], e[2]);
    EXPECT_EQ(rgb[1], e[1]);
    EXPECT_EQ(rgb[2], e[0]);
}

// The same scan as celsius_to_count's table search, giving 16383 when no entry reaches d.
int32_t first_index_at_least(int table, int32_t d) {
    for (int32_t i = 0; i < 16384; ++i)
        if (lumo::curve_tables[table][i] >= d) return i;
    return 16383;
}

}  // namespace

TEST(LumoRender, TrimmedRange) {
    // "exactly trim": 3276 hot pixels reach the trim at 9000; "one short": 3275 do not, so the
    // walk goes on to 5000. "split": from the top, 680 + 3000 first reaches 3276 at 70; from the
    // bottom, 2000 + 2000 does so at -99. With trim 0 the first, empty bin already qualifies.
    const struct { const char *name; std::vector<std::pair<int16_t, uint32_t>> bins; uint32_t trim; int32_t lo, hi; } cases[] = {
        {"flat", {{5000, 327680}}, 3276, 5000, 5000},
        {"exactly trim hot pixels", {{5000, 327680 - 3276}, {9000, 3276}}, 3276, 5000, 9000},
        {"one short of trim", {{5000, 327680 - 3275}, {9000, 3275}}, 3276, 5000, 5000},
        {"split across bins", {{-100, 2000}, {-99, 2000}, {0, 320000}, {70, 3000}, {71, 680}}, 3276, -99, 70},
        {"trim 0 takes the ends", {{5, 10}}, 0, -32768, 32767},
        {"extreme counts", {{-32768, 5000}, {32767, 5000}}, 3276, -32768, 32767},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> h(65536, 0);
        for (const auto &[count, n] : c.bins) h[count + 32768] += n;
        const lumo::count_range r = lumo::trimmed_range(h, c.trim);
        EXPECT_EQ(r.lo, c.lo);
        EXPECT_EQ(r.hi, c.hi);
    }
}

TEST(LumoRender, LinearMap) {
    const struct { const char *name; int32_t lo, hi, brightness; float gain, offset; } cases[] = {
        // span 0: pad (128 - 0) / 2 + 128 = 192, gain 150 / 192 * 75 / 50 = 225 / 192.
        {"flat", 5000, 5000, 50, 1.171875f, 100 - 1.171875f * 10000 / 2},
        // span 128: pad 128, gain 150 / 256 * 1.5 = 0.87890625.
        {"span 128", 1000, 1128, 50, 0.87890625f, 100 - 0.87890625f * 2128 / 2},
        // span 100: pad 14 + 128 = 142.
        {"span 100", 0, 100, 50, 150.0f / 242 * 75 / 50, 100 - (150.0f / 242 * 75 / 50) * 100 / 2},
        {"brightness 0", 5000, 5000, 0, 1.171875f, 0 - 1.171875f * 10000 / 2},
        {"brightness 100", 5000, 5000, 100, 1.171875f, 200 - 1.171875f * 10000 / 2},
        // 33 * 100 / 50 = 66 in integers.
        {"brightness 33", 5000, 5000, 33, 1.171875f, 66 - 1.171875f * 10000 / 2},
    };
    // The expected values use the same float operations in the same order, so exact equality
    // holds.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const lumo::linear_map m = lumo::map_for_range({c.lo, c.hi}, c.brightness);
        EXPECT_EQ(m.gain, c.gain);
        EXPECT_EQ(m.offset, c.offset);
    }
}

TEST(LumoRender, EightBitValues) {
    const lumo::linear_map flat = lumo::map_for_range({5000, 5000}, 50);  // v = 1.171875 c - 5759.375
    // On the flat map, 1.171875 * 5127 - 5759.375 = 248.828125 truncates to 248, and 5300 gives
    // 451.5625, clamped to 255; map_to_float clamps without truncating.
    const struct { int32_t count; uint8_t v; float f; } cases[] = {
        {5000, 100, 100.0f},
        {5001, 101, 101.171875f},
        {4915, 0, 0.390625f},    // trunc, not round
        {4914, 0, 0.0f},         // -0.859375 clamps to 0
        {5127, 248, 248.828125f},
        {5300, 255, 255.0f},     // 451.5 clamps to 255
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(lumo::map_to_8bit(c.count, flat), c.v);
        EXPECT_EQ(lumo::map_to_float(c.count, flat), c.f);
    }
    // A non-finite map gives 0, never an undefined conversion.
    EXPECT_EQ(lumo::map_to_8bit(7, {std::numeric_limits<float>::quiet_NaN(), 0.0f}), 0);
    // An infinite gain times count 0 is NaN in IEEE arithmetic, so this takes the NaN path too.
    EXPECT_EQ(lumo::map_to_8bit(0, {std::numeric_limits<float>::infinity(), 0.0f}), 0);
}

TEST(LumoRender, FlatImageAndBrightness) {
    const std::vector<int16_t> frame(pixels, 5000);
    const bytes p = identity_paramline();
    // A flat frame maps to twice the brightness, so 75 gives entry 150.
    const struct { int32_t brightness; int entry; } cases[] = {{50, 100}, {0, 0}, {100, 200}, {75, 150}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.brightness);
        lumo::render_settings s;
        s.palette = 2;
        s.brightness = c.brightness;
        std::vector<uint8_t> rgb(3 * pixels);
        lumo::reported_range shown{};
        // The identity paramline with unit emissivity passes every check, so render returns 0.
        ASSERT_EQ(lumo::render(frame.data(), pixels, p.data(), p.size(), unit_emissivity(), s, rgb.data(), shown), 0);
        expect_entry(&rgb[0], 2, c.entry);
        expect_entry(&rgb[3 * (pixels - 1)], 2, c.entry);
    }
}

// 655 pixels at each end reach N2 = trunc(327680 * 0.2 / 100) = 655 but not
// N1 = 3276: the reported range sees them, the map does not.
TEST(LumoRender, ReportedAutomaticRange) {
    const bytes p = identity_paramline();
    // With 654 pixels at each end neither trim is reached by them, so both walks stop at 5000 and
    // high equals low.
    const struct { uint32_t hot, cold; float high, low; } cases[] = {
        // Identity coefficients at e 1.00: the count is the table index.
        {655, 655, lumo::curve_tables[3][12000] / 10.0f, lumo::curve_tables[3][1000] / 10.0f},
        {654, 654, lumo::curve_tables[3][5000] / 10.0f, lumo::curve_tables[3][5000] / 10.0f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hot);
        std::vector<int16_t> frame(pixels, 5000);
        // Hot pixels fill the start of the frame and cold pixels its end; the rest stays at 5000.
        for (uint32_t i = 0; i < c.hot; ++i) frame[i] = 12000;
        for (uint32_t i = 0; i < c.cold; ++i) frame[pixels - 1 - i] = 1000;
        std::vector<uint8_t> rgb(3 * pixels);
        lumo::reported_range shown{};
        ASSERT_EQ(lumo::render(frame.data(), pixels, p.data(), p.size(), unit_emissivity(), {}, rgb.data(), shown), 0);
        EXPECT_EQ(shown.high, c.high);
        EXPECT_EQ(shown.low, c.low);
        // The map is the flat one: the background is entry 100.
        expect_entry(&rgb[3 * 1000], 0, 100);
    }
}

TEST(LumoRender, ManualBarAndIsothermBand) {
    const bytes p = identity_paramline();
    const std::vector<int16_t> frame = ramp_frame(0, 16383);
    // Bar 40.0 .. 106.4 degC on table 3: counts of the first entries at or
    // above 400 and 1064 tenths.
    const int32_t lo = first_index_at_least(3, 400), hi = first_index_at_least(3, 1064);
    const lumo::linear_map m = lumo::map_for_range({lo, hi}, 50);
    const int bar_low = lumo::map_to_8bit(lo, m), bar_high = lumo::map_to_8bit(hi, m);
    // Makes sure the bar spans more than one 8-bit value, so both sides of it are exercised.
    ASSERT_LT(bar_low, bar_high);

    lumo::render_settings s;
    s.palette = 2;
    s.manual_bar = true;
    s.bar_high = 106.4f;
    s.bar_low = 40.0f;
    std::vector<uint8_t> rgb(3 * pixels);
    lumo::reported_range shown{};

    // Isotherm off: below the bar is entry 0, above it entry 255.
    ASSERT_EQ(lumo::render(frame.data(), pixels, p.data(), p.size(), unit_emissivity(), s, rgb.data(), shown), 0);
    // In manual mode the reported range is the bar itself, not a conversion back from counts.
    EXPECT_EQ(shown.high, 106.4f);
    EXPECT_EQ(shown.low, 40.0f);
    for (int x = 0; x < 640; x += 13) {
        SCOPED_TRACE(x);
        const int v = lumo::map_to_8bit(frame[x], m);
        // Without isotherm, values below the bar become 0 and values above it 255.
        const int want = v < bar_low ? 0 : (v > bar_high ? 255 : v);
        expect_entry(&rgb[3 * x], 2, want);
    }

    // Isotherm -30 .. 500 degC, wider than the bar: cut to the bar, so
    // only pixels strictly inside the bar take the palette.
    s.isotherm = true;
    s.isotherm_high = 500.0f;
    s.isotherm_low = -30.0f;
    ASSERT_EQ(lumo::render(frame.data(), pixels, p.data(), p.size(), unit_emissivity(), s, rgb.data(), shown), 0);
    int inside = 0, outside = 0;
    for (int x = 0; x < 640; ++x) {
        SCOPED_TRACE(x);
        const int v = lumo::map_to_8bit(frame[x], m);
        // The -30..500 band is narrowed to the bar, with strict bounds at both ends.
        const bool in_band = bar_low < v && v < bar_high;
        // Outside the band the value is not clamped; it indexes palette 0 unchanged.
        expect_entry(&rgb[3 * x], in_band ? 2 : 0, v);
        (in_band ? inside : outside) += 1;
    }
    // Both totals above zero show that the sampled ramp crosses the band edges.
    EXPECT_GT(inside, 0);
    EXPECT_GT(outside, 0);
    // The top of the ramp is white hot's 255, not iron's.
    expect_entry(&rgb[3 * 639], 0, 255);
}

TEST(LumoRender, IsothermWithoutManualBar) {
    const bytes p = identity_paramline();
    const std::vector<int16_t> frame = ramp_frame(2000, 12000);
    lumo::render_settings s;
    s.palette = 7;
    s.isotherm = true;
    s.isotherm_low = 40.0f;
    s.isotherm_high = 106.4f;
    std::vector<uint8_t> rgb(3 * pixels);
    lumo::reported_range shown{};
    ASSERT_EQ(lumo::render(frame.data(), pixels, p.data(), p.size(), unit_emissivity(), s, rgb.data(), shown), 0);
    std::vector<uint32_t> h = lumo::count_histogram(frame.data(), pixels);
    // The expected map is rebuilt from the automatic 1% range, since no manual bar is set.
    const lumo::linear_map m = lumo::map_for_range(lumo::trimmed_range(h, 3276), 50);
    const int iso_low = lumo::map_to_8bit(first_index_at_least(3, 400), m);
    const int iso_high = lumo::map_to_8bit(first_index_at_least(3, 1064), m);
    for (int x = 0; x < 640; x += 7) {
        SCOPED_TRACE(x);
        const int v = lumo::map_to_8bit(frame[x], m);
        // Without a manual bar the band stays 40.0..106.4 degC as given, not cut to any bar.
        expect_entry(&rgb[3 * x], (iso_low < v && v < iso_high) ? 7 : 0, v);
    }
}

TEST(LumoRender, ConversionFailureStopsTheRendering) {
    bytes p = identity_paramline();
    lumo::lumo_measure_param bad = unit_emissivity();
    // Emissivity 0 fails the second check, code -2.
    bad.emissivity = 0;
    const std::vector<int16_t> frame(pixels, 5000);
    std::vector<uint8_t> rgb(3 * pixels, 0x77);
    // Sentinel values show that a failed render leaves the reported range unwritten.
    lumo::reported_range shown{1.0f, 2.0f};
    EXPECT_EQ(lumo::render(frame.data(), pixels, p.data(), p.size(), bad, {}, rgb.data(), shown), -2);
    EXPECT_EQ(shown.high, 1.0f);
    EXPECT_EQ(shown.low, 2.0f);
}

TEST(LumoRender, Stretch) {
    // Ramp 0..639 along x: N1 = 3276 pixels = 6.4 columns of 512, so
    // hi = 633 and lo = 6; span 627, pad 128, gain 150 / 755 * 1.5.
    std::vector<int16_t> frame(pixels);
    // Column x holds count x in every row.
    for (size_t i = 0; i < pixels; ++i) frame[i] = static_cast<int16_t>(i % 640);
    std::vector<float> out(pixels);
    lumo::stretch(frame.data(), pixels, out.data());
    const float gain = 150.0f / 755 * 75 / 50;
    // hi + lo = 633 + 6 = 639.
    const float offset = 100 - gain * 639 / 2;
    for (int x : {0, 6, 100, 320, 633, 639}) {
        SCOPED_TRACE(x);
        const float v = gain * x + offset;
        // Expected values are clamped but not truncated.
        EXPECT_EQ(out[x], v < 0 ? 0.0f : (v > 255 ? 255.0f : v));
    }
}

TEST(LumoMeasure, RoundedTenths) {
    const struct { float celsius; int16_t tenths; } cases[] = {
        {1.25f, 13}, {-1.25f, -13}, {0.04f, 0}, {-0.04f, 0}, {157.42062f, 1574}, {-273.5f, -2735},
        {3276.7f, 32767}, {4000.0f, 32767}, {-4000.0f, -32768},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.celsius);
        EXPECT_EQ(lumo::rounded_tenths(c.celsius), c.tenths);
    }
}
