// Count-to-temperature and temperature-to-count, checked against values
// worked out by hand from the camera's formulas (kelvin offset 273.5, the
// emissivity step with divisor e + 1, the 0.95 high-temperature term).
#include <gtest/gtest.h>

#include <cmath>

#include "gray_temperature.h"
#include "lumo_fixture.h"
#include "lumo_tables.h"

using namespace lumo_test;
using lumo::conversion;
using lumo::lumo_measure_param;

namespace {

lumo_measure_param params(uint16_t e, int16_t reflection = 230) {
    lumo_measure_param m;
    m.emissivity = e;
    m.humidity = 60;
    m.distance = 50;
    m.reflection = reflection;
    return m;
}

conversion prepared(const bytes &paramline, const lumo_measure_param &m) {
    conversion c;
    EXPECT_EQ(lumo::prepare_conversion(paramline.data(), paramline.size(), m, c), 0);
    return c;
}

bytes paramline_with(int16_t temperature_offset, uint8_t curve_set = 1, int16_t range_flag = 0) {
    bytes p = identity_paramline();
    put16le(p, 22, static_cast<uint16_t>(temperature_offset));
    put16le(p, 36, static_cast<uint16_t>(range_flag));
    p[232] = curve_set;
    return p;
}

}  // namespace

TEST(LumoCoefficients, HandWorkedSets) {
    const struct {
        const char *name;
        int32_t a2, a1;
        int16_t a0;
        int32_t b2, b1;
        int16_t b0;
        uint16_t e;
        int32_t r, q;
        uint16_t distance, humidity;
        uint16_t gain;
        int16_t base;
    } cases[] = {
        // l = 0: only the constants count. I = 5000 * 8192 / 5000.
        {"identity", 0, 0, 8192, 0, 0, 0, 1000, 0, 0, 50, 60, 8192, 0},
        // l = 100: G = 4000 + (30000 - 20000) / 10000 = 4001;
        // K = -300 + (-20000 + 50000) / 10000 = -297; I = 4001;
        // L = 4001 * 950 / 1000 = 3800; base = 1000250 / 1000 + 100 - 297 = 803.
        {"distance terms", 3, -200, 4000, -2, 500, -300, 950, 250, 100, 150, 60, 3800, 803},
        // Humidity 80: I = 4980 * 4001 / 5000 = 3984; L = 3784800 / 1000 = 3784;
        // base = 996000 / 1000 + 100 - 297 = 799.
        {"humidity 80", 3, -200, 4000, -2, 500, -300, 950, 250, 100, 150, 80, 3784, 799},
        // (-25000) / 10000 truncates toward zero to -2: G = 3998, I = 3998.
        {"truncation toward zero", 0, -250, 4000, 0, 0, 0, 1000, 0, 0, 150, 60, 3998, 0},
        // A0 = -1 is G = 65535 as 16 bits unsigned; I * E = 65535 * 65535
        // wraps to -131071 in 32 bits; / 1000 = -131; as u16 65405.
        {"32-bit wrap", 0, 0, -1, 0, 0, 0, 65535, 0, 0, 50, 60, 65405, 0},
        // base = 8192 * 5000 / 1000 + 0 + 0 = 40960, kept as i16: -24576.
        {"base wraps to 16 bits", 0, 0, 8192, 0, 0, 0, 1000, 5000, 0, 50, 60, 8192, -24576},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = lumo::coefficient_set(c.a2, c.a1, c.a0, c.b2, c.b1, c.b0, c.e, c.r, c.q, c.distance, c.humidity);
        EXPECT_EQ(got.gain, c.gain);
        EXPECT_EQ(got.base, c.base);
    }
}

TEST(LumoCoefficients, CurveIndex) {
    const struct { int16_t count; uint16_t gain; int16_t base; int32_t index; } cases[] = {
        {4096, 8192, 0, 4096},
        {1000, 4096, 1000, 1500},   // 1000 * 4096 / 8192 + 1000
        {-1, 4096, 10, 10},         // -4096 / 8192 truncates to 0
        {-3, 8192, 0, 0},           // below the table
        {20000, 8192, 0, 16383},    // above the table
        // 32767 * 65535 / 8192 = 262139, as 16 bits -5: the top count wraps
        // to the bottom of the table, as the camera computes it.
        {32767, 65535, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(lumo::curve_index(c.count, {c.gain, c.base}), c.index);
    }
}

TEST(LumoConvert, ParameterChecksInOrder) {
    const bytes good = identity_paramline();
    bytes unsigned_line = good;
    unsigned_line[1] = 0x56;
    const struct {
        const char *name;
        const bytes *paramline;
        size_t size;
        lumo_measure_param m;
        int32_t status;
    } cases[] = {
        {"valid", &good, good.size(), params(95), 0},
        {"signature", &unsigned_line, good.size(), params(95), -1},
        {"paramline too short", &good, 269, params(95), -1},
        {"emissivity 0", &good, good.size(), params(0), -2},
        {"emissivity 101", &good, good.size(), params(101), -2},
        {"emissivity 1 is allowed", &good, good.size(), params(1), 0},
        {"humidity 101", &good, good.size(), [] { auto m = params(95); m.humidity = 101; return m; }(), -3},
        {"distance 4", &good, good.size(), [] { auto m = params(95); m.distance = 4; return m; }(), -4},
        {"distance 5001", &good, good.size(), [] { auto m = params(95); m.distance = 5001; return m; }(), -4},
        {"reflection -401", &good, good.size(), params(95, -401), -5},
        {"reflection 5501", &good, good.size(), params(95, 5501), -5},
        {"ambient 1001", &good, good.size(), [] { auto m = params(95); m.ambient = 1001; return m; }(), -6},
        {"scale 0", &good, good.size(), [] { auto m = params(95); m.scale = 0; return m; }(), -7},
        {"offset 101", &good, good.size(), [] { auto m = params(95); m.offset = 101; return m; }(), -8},
        {"emissivity before humidity", &good, good.size(),
         [] { auto m = params(0); m.humidity = 200; return m; }(), -2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        conversion out;
        EXPECT_EQ(lumo::prepare_conversion(c.paramline->data(), c.size, c.m, out), c.status);
    }
}

TEST(LumoConvert, BackgroundChoice) {
    // |r - a| of exactly 2.0 degC keeps the ambient 23.0 degC; 2.1 takes r.
    const struct { int16_t r; double kelvin; } cases[] = {
        {230, 296.5}, {250, 296.5}, {210, 296.5}, {251, 298.6}, {209, 294.4}, {-400, 233.5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.r);
        EXPECT_DOUBLE_EQ(lumo::background_kelvin(c.r, 230), c.kelvin);
    }
}

// X = 10 * (Tb^4 + (Tm^4 - Tb^4) * 100 / (e + 1))^(1/4), T = trunc(X - 2735).
TEST(LumoConvert, EmissivityStep) {
    const struct { const char *name; int32_t w; int32_t e; double tb; int16_t t; } cases[] = {
        {"e 100 passes W through", 331, 100, 296.5, 331},
        // Tm 306.1, Tb 296.5: radicand 7.73e9 + 1.07e9 * 100 / 51.
        {"e 50, ambient background", 326, 50, 296.5, 410},
        {"e 50, reflected 25.1 degC", 326, 50, 298.6, 393},
        // 100 / (99 + 1) = 1: no change at 0.99.
        {"e 99 is a factor of one", 326, 99, 296.5, 326},
        {"e 95", 1500, 95, 296.5, 1533},
        // Tm 243.5 K before a 500 degC background at e 0.5: the radicand is
        // negative; taken as 0 it gives 0 K, not NaN.
        {"negative radicand", -300, 50, 773.5, -2735},
        // Below 0 K is taken as 0 K: Tb^4 * (1 - 100/51) < 0, radicand 0.
        {"below absolute zero", -33068, 50, 296.5, -2735},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lumo::emissivity_corrected_tenths(c.w, c.e, c.tb), c.t);
    }
}

TEST(LumoConvert, HighTemperatureTerm) {
    // (1551^2 + 21148 * 1551) / 10^6 - 12 in single precision: the sum
    // 35206149 rounds to 35206148 in a float.
    EXPECT_EQ(lumo::high_temperature_term(1551), 23.206146240234375f);
    EXPECT_EQ(lumo::high_temperature_term(1550), 23.181900024414062f);
}

TEST(LumoConvert, CountToCelsius) {
    const struct {
        const char *name;
        int16_t offset;     // paramline offset 22, tenths
        uint16_t e;
        int16_t reflection;
        int16_t count;      // curve index (identity coefficients)
        float celsius;
    } cases[] = {
        // Table 3 entry 4096 is 326 tenths; + 5 = 331.
        {"e 1.00: table plus offset", 5, 100, 230, 4096, 33.1f},
        {"e 1.00, entry 0", 0, 100, 230, 0, -30.0f},
        {"e 1.00, last entry", -7, 100, 230, 16383, 159.3f},
        {"e 0.50", 0, 50, 230, 4096, 41.0f},
        {"e 0.30 used as 0.50", 0, 30, 230, 4096, 41.0f},
        {"background 2.0 degC off ambient", 0, 50, 250, 4096, 41.0f},
        {"background 2.1 degC off ambient", 0, 50, 251, 4096, 39.3f},
        // Table 3 ends at 1600; offsets put W at 1517 and 1518, which the
        // 0.95 step turns into T = 1550 and 1551.
        {"e 0.95 at 155.0 degC: no high term", -83, 95, 230, 16383, 155.0f},
        {"e 0.95 above 155.0 degC: high term", -82, 95, 230, 16383, 157.42062377929688f},
        // The same T at e 0.96: the term belongs to 0.95 only.
        {"e 0.96 at 1600", 0, 96, 230, 16383, 0.0f},
        {"negative radicand reads 0 K", 0, 50, 5000, 0, -273.5f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const conversion conv = prepared(paramline_with(c.offset), params(c.e, c.reflection));
        const float got = lumo::count_to_celsius(c.count, conv);
        EXPECT_FALSE(std::isnan(got));
        if (c.e == 96) {
            // T = emissivity step of 1600 at e 96; the result is T / 10 exactly.
            const int16_t t = lumo::emissivity_corrected_tenths(1600, 96, 296.5);
            EXPECT_EQ(got, t / 10.0f);
        } else {
            EXPECT_EQ(got, c.celsius);
        }
    }
}

TEST(LumoConvert, HighRangeTableAtEmissivity095) {
    // Curve set 2, range flag 1: table 4, entry 8192 = 4012 tenths. The
    // emissivity step gives T = 4078; the term adds (4078^2 + 21148 * 4078)
    // / 10^6 - 12 = 91.87 tenths.
    const conversion conv = prepared(paramline_with(0, 2, 1), params(95));
    EXPECT_EQ(lumo::count_to_celsius(8192, conv), 416.88714599609375f);
}

// Index search of the inverse, written as plainly as the rule reads.
static int32_t first_index_at_least(const int16_t *table, int32_t d) {
    for (int32_t i = 0; i < 16384; ++i)
        if (table[i] >= d) return i;
    return 16383;
}

TEST(LumoConvert, InverseApparentReading) {
    const struct { const char *name; float celsius; uint16_t e; int16_t reflection; int32_t w; } cases[] = {
        {"e 1.00", 32.5f, 100, 230, 325},
        {"e 0.98: no emissivity step", 100.0f, 98, 230, 1000},
        {"e 0.50", 32.5f, 50, 230, 279},
        {"e 0.80, reflected 25.1 degC", -25.5f, 80, 251, -134},
        // sqrt(2000e6 + 12e6 + 510574^2) - 510574 = 1949, then e 0.95.
        {"e 0.95 above the term's threshold", 200.0f, 95, 230, 1925},
        {"e 0.95 below the term's threshold", 150.0f, 95, 230, 1467},
        // -30000 degC is below 0 K: taken as 0 K, leaving the reflection part.
        {"below absolute zero", -30000.0f, 95, 230, -1409},
        {"below absolute zero, e 0.5", -30000.0f, 50, 230, -254},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const conversion conv = prepared(identity_paramline(), params(c.e, c.reflection));
        EXPECT_EQ(lumo::inverse_apparent_tenths(c.celsius, conv), c.w);
    }
}

TEST(LumoConvert, CelsiusToCount) {
    const int16_t *table3 = lumo::curve_tables[3];
    // Gain 4096 and base 1000: count = trunc(2 * (U - 1000)).
    bytes scaled = identity_paramline();
    put16le(scaled, 248, 4096);
    put32le(scaled, 266, 1000);  // Q
    const struct { const char *name; const bytes paramline; float celsius; int32_t count; } cases[] = {
        {"identity", identity_paramline(), 32.5f, first_index_at_least(table3, 325)},
        {"below the table", identity_paramline(), -40.0f, 0},
        // No entry reaches 200 degC: the top of the table, not its bottom.
        {"above the table", identity_paramline(), 200.0f, 16383},
        {"scaled", scaled, 32.5f, 2 * (first_index_at_least(table3, 325) - 1000)},
        {"scaled, below the table", scaled, -40.0f, 0},
        {"scaled, above the table", scaled, 200.0f, 16383},
        {"huge", identity_paramline(), 3.0e38f, 16383},
        {"huge negative", identity_paramline(), -3.0e38f, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const conversion conv = prepared(c.paramline, params(100));
        EXPECT_EQ(lumo::celsius_to_count(c.celsius, conv), c.count);
    }
}

TEST(LumoConvert, ZeroGainFailsTheInverseOnly) {
    bytes p = identity_paramline();
    put16le(p, 248, 0);  // A0 = 0: L = 0
    const float t[1] = {25.0f};
    int16_t count[1] = {1234};
    EXPECT_EQ(lumo::converttemper2gray(t, p.data(), p.size(), 1, params(100), count), -1);
    EXPECT_EQ(count[0], 1234);
    const int16_t c[1] = {100};
    float out[1] = {0};
    EXPECT_EQ(lumo::convertgray2temper(c, p.data(), p.size(), 1, params(100), out), 0);
    EXPECT_EQ(out[0], -30.0f);  // every count lands on index 0 + base 0
}

// Every count of the 16-bit range converts without NaN at every emissivity
// and background the slots accept.
TEST(LumoConvert, NoNaNOverAllCounts) {
    for (uint16_t e : {10, 50, 95, 99, 100}) {
        for (int16_t r : {-400, 230, 5000}) {
            SCOPED_TRACE(testing::Message() << "e " << e << " r " << r);
            const conversion conv = prepared(paramline_with(0, 3, 1), params(e, r));
            for (int32_t c = -32768; c <= 32767; c += 7)
                ASSERT_FALSE(std::isnan(lumo::count_to_celsius(static_cast<int16_t>(c), conv))) << c;
        }
    }
}

// The batch form converts each curve index once for a whole frame; it must
// match the per-count conversion over every 16-bit count.
TEST(LumoConvert, BatchMatchesPerCountOverAllCounts) {
    std::vector<int16_t> counts(65536);
    for (int32_t i = 0; i < 65536; ++i) counts[i] = static_cast<int16_t>(i - 32768);
    bytes p = identity_paramline();
    put16le(p, 248, 3000);                       // gain below 8192: counts spread
    put32le(p, 266, static_cast<uint32_t>(-500)); // Q: base -500
    put16le(p, 22, static_cast<uint16_t>(-7));
    for (uint16_t e : {100, 95, 60}) {
        SCOPED_TRACE(e);
        const lumo_measure_param m = params(e, 251);
        std::vector<float> batch(counts.size());
        ASSERT_EQ(lumo::convertgray2temper(counts.data(), p.data(), p.size(), counts.size(), m, batch.data()), 0);
        const conversion conv = prepared(p, m);
        for (size_t i = 0; i < counts.size(); ++i)
            ASSERT_EQ(batch[i], lumo::count_to_celsius(counts[i], conv)) << counts[i];
    }
}
