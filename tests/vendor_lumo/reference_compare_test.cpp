// The plug-in against a plain second implementation written from the
// camera's formulas (reference_lumo.*): every count of the signed 16-bit
// range, the temperature axis back to counts, whole renderings, stretched
// images and temperature images of the sample files through libradx, bit
// for bit; and the constant tables by their telling rows. Damaged copies of
// the sample files are in damaged_files_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gray_temperature.h"
#include "lumo_tables.h"
#include "lumo_test_support.h"
#include <radx/radx.h>
#include "reference_lumo.h"
#include "render.h"
#include "sample_lumo.h"
#include "samples.h"

using lumo_ref::measure_state;
using lumo_test::paramline_of;
using radx::samples::bytes;

namespace {

#ifdef LUMO_REF_SPARSE
// Stride 61 samples every 61st count. Counts start at -32768, so 32767 itself is only reached with
// stride 1.
constexpr int32_t count_stride = 61;  // keeps the sanitizer run short
constexpr bool sparse = true;
#else
constexpr int32_t count_stride = 1;
constexpr bool sparse = false;
#endif

// The frame size of the sample images. Byte sizes passed to libradx are pixels times 2 for 16-bit
// counts, times 3 for RGB, and times 4 for floats.
constexpr int32_t pixels = 640 * 512;

// Floats are compared through their bit patterns. A result of -0.0 then differs from 0.0, and
// equal NaNs compare equal, which the tests need for exact agreement.
uint32_t bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Copies the seven fields one to one, so the reference and the plug-in see the same state.
lumo::lumo_measure_param to_plugin(const measure_state &m) {
    lumo::lumo_measure_param p;
    p.emissivity = m.emissivity;
    p.humidity = m.humidity;
    p.distance = m.distance;
    p.reflection = m.reflection;
    p.ambient = m.ambient;
    p.scale = m.scale;
    p.offset = m.offset;
    return p;
}

// Measurement states around the ones a user sets: emissivity 1.0, 0.95,
// 0.5 and 0.3 (used as 0.5); 1, 2 (from 2.7) and 25 m; 20 and 100 %;
// reflections 2.0 and 2.1 degC either side of the 23.0 degC ambient.
const measure_state states[] = {
    {100, 20, 10, 230}, {95, 55, 20, 250}, {95, 100, 250, 251}, {50, 100, 10, 209},
    {30, 20, 20, 210},  {50, 20, 250, -400}, {100, 100, 250, 5000}, {60, 100, 20, 5500},
};

// The three values passed to paramline_of to build a paramline.
struct curve_choice {
    uint8_t set;
    int16_t flag;
    int16_t offset;
};
// Besides the usual sets, set 0, set 77, flag 5 and flag -1 are included, so both implementations
// must also agree on choices outside the normal range.
const curve_choice curves[] = {
    {1, 0, 0}, {1, 1, 0},  {2, 0, 0},  {2, -1, 0}, {3, 0, -5}, {3, 1, 0}, {10, 0, 0},
    {10, 1, 3}, {11, 0, 0}, {11, 1, 0}, {0, 0, 0},  {77, 5, 0},
};

// The file's paramline: APP4 blocks joined, minus the 32-byte lead-in.
bytes paramline_in_file(const bytes &f) {
    // Skips SOI and the first segment: its length sits at bytes 4-5 and counts itself, so the next
    // marker is at 4 + length.
    size_t pos = 4 + (size_t{f[4]} << 8 | f[5]);
    bytes app4;
    while (pos + 4 <= f.size() && f[pos] == 0xFF && f[pos + 1] >= 0xE0) {
        const size_t n = size_t{f[pos + 2]} << 8 | f[pos + 3];
        // Segment lengths include their own two bytes, so an APP4 payload runs from pos + 4 to pos
        // + 2 + n.
        if (f[pos + 1] == 0xE4) app4.insert(app4.end(), f.begin() + pos + 4, f.begin() + pos + 2 + n);
        pos += 2 + n;
    }
    // A paramline of 32 bytes or fewer yields an empty result rather than a negative range.
    return app4.size() > 32 ? bytes(app4.begin() + 32, app4.end()) : bytes{};
}

}  // namespace

// ---- hand-worked values of the reference itself ----

TEST(LumoReference, CoefficientsOfTheSampleParamlineByHand) {
    // l = 30 - 50 = -20; G = 4100 + (2*400 - 150*20) / 10000 = 4100;
    // K = -60 + (400 + 800) / 10000 = -60; I = 5005 * 4100 / 5000 = 4104;
    // L = 4104 * 998 / 1000 = 4095; base = 4104 * 230 / 1000 + 300 - 60 = 1183.
    const bytes p = paramline_of(1, 0);
    // The reference derives its coefficients from the paramline alone, using the state that
    // paramline carries.
    const lumo_ref::coefficients c = lumo_ref::coefficient_set(p, lumo_ref::state_from_paramline(p));
    EXPECT_EQ(c.G, 4100);
    EXPECT_EQ(c.K, -60);
    EXPECT_EQ(c.I, 4104);
    EXPECT_EQ(c.L, 4095);
    EXPECT_EQ(c.base, 1183);
    // The plug-in's coefficient_set takes the same sample values as literal arguments. Its gain
    // matches the reference's L (4095), not G, and its base matches base.
    const lumo::gain_offset g = lumo::coefficient_set(2, 150, 4100, 1, -40, -60, 998, 230, 300, 30, 55);
    EXPECT_EQ(g.gain, 4095);
    EXPECT_EQ(g.base, 1183);
}

TEST(LumoReference, EmissivityStepByHand) {
    // A curve offset that puts the reading at exactly 100.0 degC at index
    // 16383 of table 3 (160.0 degC there): offset -600.
    bytes p = paramline_of(1, 0, -600);
    // Each row pairs a measurement state with the expected reading at count 32767, in tenths of a
    // degree.
    struct row {
        measure_state m;
        int16_t tenths;  // worked out with the forward formula
    } rows[] = {
        {{100, 55, 30, 230}, 1000},  // e = 100: unchanged
        {{50, 55, 30, 230}, 1451},   // divisor 51, background 23.0
        {{30, 55, 30, 230}, 1451},   // floor 50
        {{50, 55, 30, 251}, 1444},   // 2.1 degC above the ambient: background 25.1
        {{50, 55, 30, 250}, 1451},   // exactly 2.0 above: the ambient 23.0
        {{50, 55, 30, 210}, 1451},   // exactly 2.0 below: the ambient
        {{50, 55, 30, 209}, 1459},   // 2.1 below: background 20.9
        {{94, 55, 30, 230}, 1029},
    };
    for (const row &r : rows) {
        const float t = lumo_ref::count_to_celsius(32767, p, r.m);
        EXPECT_EQ(bits(t), bits(r.tenths / 10.0f)) << r.m.emissivity << " " << r.m.reflection;
        const int16_t hottest = 32767;
        float got = 0;
        // The plug-in must give the same bits for a single-count call as the reference does.
        ASSERT_EQ(lumo::convertgray2temper(&hottest, p.data(), p.size(), 1, to_plugin(r.m), &got), 0);
        EXPECT_EQ(bits(got), bits(r.tenths / 10.0f)) << r.m.emissivity << " " << r.m.reflection;
    }
    // An apparent -30.0 degC before a 23.0 degC background at emissivity 0.5
    // has no physical object temperature (negative radicand): 0 K.
    const bytes plain = paramline_of(1, 0, 0);
    // -2735 / 10.0f is -273.5, the value both sides must return when the radicand is negative.
    EXPECT_EQ(bits(lumo_ref::count_to_celsius(-32768, plain, {50, 55, 30, 230})), bits(-2735 / 10.0f));
    float plugin_out = 0;
    const int16_t coldest = -32768;
    ASSERT_EQ(lumo::convertgray2temper(&coldest, plain.data(), plain.size(), 1, to_plugin({50, 55, 30, 230}), &plugin_out),
              0);
    EXPECT_EQ(bits(plugin_out), bits(-2735 / 10.0f));
    // 0.95 above 155.0 degC: T = 1634 (from W = 1600), corr = (1634^2 +
    // 21148 * 1634) / 10^6 - 12 in single precision.
    p = paramline_of(1, 0, 0);
    const float tf = 1634.0f;
    const float corr = (tf * tf + 21148.0f * tf) / 1000000.0f - 12.0f;
    // The expected value repeats the single-precision steps as written, since multiplying by 100
    // and then dividing need not give back the same float bits.
    EXPECT_EQ(bits(lumo_ref::count_to_celsius(32767, p, {95, 55, 30, 230})), bits((tf + corr) * 100 / 100 / 10));
    EXPECT_NEAR(corr, 25.2258f, 0.001f);  // (2669956 + 34555832) / 10^6 - 12
}

// ---- the conversions, every count ----

TEST(LumoReferenceCompare, EveryCountEveryCurveEveryState) {
    std::vector<int16_t> counts;
    // The loop runs in int32_t so that adding the stride past 32767 ends it instead of overflowing
    // a 16-bit counter.
    for (int32_t c = -32768; c <= 32767; c += count_stride) counts.push_back(static_cast<int16_t>(c));
    std::vector<float> whole(counts.size()), piece(counts.size());
    size_t mismatches = 0;
    for (const curve_choice &cc : curves) {
        const bytes p = paramline_of(cc.set, cc.flag, cc.offset);
        for (const measure_state &m : states) {
            SCOPED_TRACE(testing::Message() << "set " << int(cc.set) << " flag " << cc.flag << " e "
                                            << m.emissivity << " d " << m.distance << " h " << m.humidity
                                            << " r " << m.reflection);
            const lumo::lumo_measure_param mp = to_plugin(m);
            ASSERT_EQ(lumo::convertgray2temper(counts.data(), p.data(), p.size(), counts.size(), mp, whole.data()), 0);
            // In pieces of a thousand: the per-count path, not the per-index one.
            for (size_t at = 0; at < counts.size(); at += 1000) {
                // The last piece takes whatever remains, so the count need not be a multiple of
                // 1000.
                const size_t n = std::min<size_t>(1000, counts.size() - at);
                ASSERT_EQ(lumo::convertgray2temper(counts.data() + at, p.data(), p.size(), n, mp, piece.data() + at), 0);
            }
            for (size_t i = 0; i < counts.size(); ++i) {
                const float want = lumo_ref::count_to_celsius(counts[i], p, m);
                // A count fails if either the whole-buffer result or the piecewise result differs
                // from the reference. Only the first 19 mismatches are printed, but all are
                // counted for the final check.
                if (bits(whole[i]) != bits(want) || bits(piece[i]) != bits(want)) {
                    if (++mismatches < 20)
                        ADD_FAILURE() << "count " << counts[i] << ": plug-in " << whole[i] << " / " << piece[i]
                                      << ", reference " << want;
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0u);
}

TEST(LumoReferenceCompare, TemperaturesBackToCounts) {
    std::vector<float> temps;
    // From -40.0 to 600.0 degC in steps of 0.1, or of 1.9 in the sparse build.
    for (int32_t k = -400; k <= 6000; k += sparse ? 19 : 1) temps.push_back(k / 10.0f);
    // Beyond the tables and below absolute zero.
    for (float t : {-273.5f, -273.6f, -300.0f, -100000.0f, -1e6f, -3e38f, 155.0f, 155.1f, 570.05f, 1e5f, 99999.9f,
                    1e6f, 3e38f, 0.05f, -0.05f})
        temps.push_back(t);
    std::vector<int16_t> got(temps.size());
    size_t mismatches = 0;
    for (const curve_choice &cc : curves) {
        const bytes p = paramline_of(cc.set, cc.flag, cc.offset);
        for (const measure_state &m : states) {
            SCOPED_TRACE(testing::Message() << "set " << int(cc.set) << " flag " << cc.flag << " e "
                                            << m.emissivity << " r " << m.reflection);
            ASSERT_EQ(lumo::converttemper2gray(temps.data(), p.data(), p.size(), temps.size(), to_plugin(m), got.data()),
                      0);
            for (size_t i = 0; i < temps.size(); ++i) {
                const int16_t want = lumo_ref::celsius_to_count(temps[i], p, m);
                // The same cap as above: every mismatch is counted and at most 19 are printed.
                if (got[i] != want && ++mismatches < 20)
                    ADD_FAILURE() << temps[i] << " degC: plug-in " << got[i] << ", reference " << want;
            }
        }
    }
    EXPECT_EQ(mismatches, 0u);
}

// Coefficients far outside a camera's: the 32-bit steps wrap, the 16-bit
// keeps cut, and both sides must agree.
TEST(LumoReferenceCompare, ExtremeCoefficientsWrapAlike) {
    // The row's fields overwrite the paramline's coefficient area as little-endian values. It
    // spans bytes 240 to 269, so the last field ends exactly at byte 270.
    struct coeff_row {
        int32_t a2, a1;
        int16_t a0;
        int32_t b2, b1;
        int16_t b0;
        uint16_t e;
        int32_t r, q;
    } rows[] = {
        {2000000000, 2000000000, 32767, -2000000000, 7, -32768, 65535, 2147483647, -2147483647},
        {-7, 123456, -1, 99999, -99999, 1, 1, -1000000, 40000},
        {0, 0, 4100, 0, 0, 0, 0, 0, 0},      // E = 0: L = 0
        {1, 1, -32768, 1, 1, 32767, 65535, 1, 1},
        {-2147483647, -2147483647, 12345, 2147483647, 2147483647, -12345, 40000, -65536, 65536},
    };
    const measure_state ms[] = {{100, 100, 5000, 230}, {95, 0, 5, 230}, {50, 20, 250, -400}};
    std::vector<int16_t> counts;
    for (int32_t c = -32768; c <= 32767; c += sparse ? 257 : 7) counts.push_back(static_cast<int16_t>(c));
    std::vector<float> temps;
    for (int32_t k = -2000; k <= 12000; k += sparse ? 97 : 13) temps.push_back(k / 10.0f);
    std::vector<float> got(counts.size());
    std::vector<int16_t> got_counts(temps.size());
    for (const coeff_row &r : rows) {
        bytes p = paramline_of(3, 1, 0);
        // Writes v as four bytes, least significant first. The uint32_t cast keeps the shifts of
        // negative values well defined.
        auto put32 = [&](size_t o, int32_t v) {
            const uint32_t u = static_cast<uint32_t>(v);
            for (int k = 0; k < 4; ++k) p[o + k] = static_cast<uint8_t>(u >> (8 * k));
        };
        // Writes the low byte, then the high byte. The int32_t argument lets the 65535 emissivity
        // row pass through unchanged.
        auto put16 = [&](size_t o, int32_t v) {
            p[o] = static_cast<uint8_t>(v);
            p[o + 1] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> 8);
        };
        put32(240, r.a2), put32(244, r.a1), put16(248, r.a0), put32(250, r.b2), put32(254, r.b1);
        put16(258, r.b0), put16(260, r.e), put32(262, r.r), put32(266, r.q);
        for (const measure_state &m : ms) {
            SCOPED_TRACE(testing::Message() << "a2 " << r.a2 << " e " << m.emissivity << " d " << m.distance);
            // The reference coefficients are used only to learn whether L is 0, which decides the
            // expected status of the backward conversion.
            const lumo_ref::coefficients c = lumo_ref::coefficient_set(p, m);
            ASSERT_EQ(lumo::convertgray2temper(counts.data(), p.data(), p.size(), counts.size(), to_plugin(m), got.data()),
                      0);
            for (size_t i = 0; i < counts.size(); ++i)
                ASSERT_EQ(bits(got[i]), bits(lumo_ref::count_to_celsius(counts[i], p, m))) << counts[i];
            const int32_t s =
                lumo::converttemper2gray(temps.data(), p.data(), p.size(), temps.size(), to_plugin(m), got_counts.data());
            // With L = 0 the counts cannot be recovered from temperatures, so the plug-in must
            // refuse with -1. The remaining checks for that state are skipped.
            if (c.L == 0) {
                EXPECT_EQ(s, -1);
                continue;
            }
            ASSERT_EQ(s, 0);
            for (size_t i = 0; i < temps.size(); ++i)
                ASSERT_EQ(got_counts[i], lumo_ref::celsius_to_count(temps[i], p, m)) << temps[i];
        }
    }
}

// Rows that carry several bad fields pin the order of the checks. A bad signature wins over
// everything else, emissivity wins over humidity, humidity over distance, and distance over
// reflection.
TEST(LumoReferenceCompare, ChecksAndTheirOrder) {
    const bytes good = paramline_of(1, 0);
    bytes unsigned_line = good;
    // Changes only the second signature byte.
    unsigned_line[1] = 0x56;
    // One byte under the 270 bytes that the coefficient area needs.
    const bytes short_line(good.begin(), good.begin() + 269);
    struct row {
        const char *what;
        const bytes *p;
        measure_state m;
        int32_t code;
    } rows[] = {
        {"fine", &good, {100, 55, 30, 230}, 0},
        {"signature", &unsigned_line, {0, 101, 0, 9999}, -1},
        {"short", &short_line, {100, 55, 30, 230}, -1},
        {"emissivity 0", &good, {0, 101, 30, 230}, -2},
        {"emissivity 101", &good, {101, 55, 30, 230}, -2},
        {"emissivity 1 (floored, accepted)", &good, {1, 55, 30, 230}, 0},
        {"humidity 101", &good, {100, 101, 4, 230}, -3},
        {"humidity 0", &good, {100, 0, 30, 230}, 0},
        {"distance 4", &good, {100, 55, 4, -401}, -4},
        {"distance 5", &good, {100, 55, 5, 230}, 0},
        {"distance 5000", &good, {100, 55, 5000, 230}, 0},
        {"distance 5001", &good, {100, 55, 5001, 230}, -4},
        {"reflection -401", &good, {100, 55, 30, -401}, -5},
        {"reflection 5501", &good, {100, 55, 30, 5501}, -5},
        {"reflection 5500", &good, {100, 55, 30, 5500}, 0},
        {"ambient 1001", &good, {100, 55, 30, 230, 1001}, -6},
        {"ambient -401", &good, {100, 55, 30, 230, -401, 0}, -6},
        {"scale 0", &good, {100, 55, 30, 230, 230, 0}, -7},
        {"scale 201", &good, {100, 55, 30, 230, 230, 201, 101}, -7},
        {"offset 101", &good, {100, 55, 30, 230, 230, 100, 101}, -8},
        {"offset -101", &good, {100, 55, 30, 230, 230, 200, -101}, -8},
    };
    const int16_t count = 1000;
    const float temp = 20.0f;
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(lumo_ref::check(*r.p, r.m), r.code);
        // Sentinels that a refused call must leave untouched.
        float out = -1234.5f;
        EXPECT_EQ(lumo::convertgray2temper(&count, r.p->data(), r.p->size(), 1, to_plugin(r.m), &out), r.code);
        int16_t back = -77;
        EXPECT_EQ(lumo::converttemper2gray(&temp, r.p->data(), r.p->size(), 1, to_plugin(r.m), &back), r.code);
        if (r.code != 0) {
            EXPECT_EQ(out, -1234.5f);
            EXPECT_EQ(back, -77);
        } else {
            EXPECT_EQ(bits(out), bits(lumo_ref::count_to_celsius(count, *r.p, r.m)));
            EXPECT_EQ(back, lumo_ref::celsius_to_count(temp, *r.p, r.m));
        }
    }
}

// ---- the tables ----

TEST(LumoReferenceTables, CurveRowsFlatEndsMonotone) {
    // For each of the ten curve tables the rows give the values at five fixed indices. flat_below
    // is the first index whose entry differs from entry 0. flat_from is one past the last index
    // whose entry differs from the final entry.
    const struct {
        int16_t at[5];
        int32_t flat_below, flat_from;
    } rows[10] = {
        {{-300, 1526, 3849, 5213, 5700}, 2895, 14595}, {{-300, 397, 1313, 1600, 1600}, 2324, 10079},
        {{-100, 1525, 3708, 5100, 5100}, 2961, 11780}, {{-300, 326, 1064, 1589, 1600}, 2178, 12364},
        {{-100, 1818, 4012, 5100, 5100}, 2974, 11650}, {{-300, 326, 1064, 1589, 1600}, 2178, 12364},
        {{-300, 326, 1059, 1589, 1600}, 2178, 12364}, {{-100, 1525, 3727, 5100, 5100}, 2943, 11542},
        {{-300, 326, 1064, 1589, 1600}, 2178, 12364}, {{-100, 1818, 4012, 5100, 5100}, 2974, 11650},
    };
    const int32_t idx[5] = {0, 4096, 8192, 12288, 16383};
    for (int t = 0; t < 10; ++t) {
        SCOPED_TRACE(t);
        const int16_t *c = lumo::curve_tables[t];
        for (int k = 0; k < 5; ++k) EXPECT_EQ(c[idx[k]], rows[t].at[k]);
        int32_t first_above = 0;
        while (first_above < 16384 && c[first_above] == c[0]) ++first_above;
        int32_t last_below = 16383;
        while (last_below >= 0 && c[last_below] == c[16383]) --last_below;
        EXPECT_EQ(first_above, rows[t].flat_below);
        EXPECT_EQ(last_below + 1, rows[t].flat_from);
        // Each table must be non-decreasing over all 16384 entries.
        for (int32_t i = 1; i < 16384; ++i) ASSERT_LE(c[i - 1], c[i]) << i;
    }
}

TEST(LumoReferenceTables, PaletteRowsAndLutPlanes) {
    // R,G,B at entries 0, 32, ..., 224, 255.
    const uint8_t rows[10][9][3] = {
        {{1, 1, 1}, {27, 27, 27}, {52, 52, 52}, {81, 81, 81}, {132, 132, 132}, {190, 190, 190}, {246, 246, 246}, {252, 252, 252}, {254, 254, 254}},
        {{1, 1, 1}, {94, 1, 0}, {189, 0, 0}, {255, 25, 1}, {255, 119, 1}, {255, 212, 0}, {255, 255, 73}, {255, 255, 200}, {254, 254, 254}},
        {{1, 0, 32}, {41, 0, 101}, {101, 0, 128}, {140, 0, 146}, {193, 11, 136}, {255, 155, 0}, {254, 238, 0}, {255, 255, 116}, {255, 255, 200}},
        {{1, 1, 1}, {13, 52, 52}, {25, 103, 102}, {69, 149, 106}, {144, 193, 63}, {220, 234, 20}, {255, 180, 0}, {250, 54, 0}, {223, 0, 0}},
        {{64, 32, 63}, {218, 62, 224}, {32, 38, 255}, {18, 238, 234}, {5, 185, 74}, {106, 193, 7}, {254, 250, 19}, {255, 38, 38}, {254, 254, 254}},
        {{1, 32, 65}, {0, 75, 230}, {27, 181, 47}, {166, 255, 0}, {255, 204, 0}, {255, 65, 0}, {254, 0, 147}, {255, 147, 254}, {255, 255, 255}},
        {{127, 0, 0}, {235, 0, 218}, {69, 0, 255}, {0, 128, 255}, {0, 255, 173}, {33, 254, 0}, {245, 255, 0}, {254, 78, 0}, {255, 0, 0}},
        {{0, 0, 132}, {0, 15, 255}, {0, 154, 254}, {39, 255, 216}, {178, 255, 76}, {255, 193, 0}, {255, 53, 1}, {182, 0, 0}, {127, 0, 0}},
        {{1, 1, 1}, {50, 50, 50}, {100, 100, 100}, {150, 150, 150}, {198, 198, 198}, {248, 248, 248}, {255, 139, 140}, {238, 42, 42}, {223, 0, 0}},
        {{254, 254, 254}, {219, 219, 219}, {184, 184, 184}, {150, 150, 150}, {115, 115, 115}, {80, 80, 80}, {45, 45, 45}, {13, 13, 13}, {0, 0, 0}},
    };
    const int entries[9] = {0, 32, 64, 96, 128, 160, 192, 224, 255};
    // The LUT keeps red, green and blue as separate planes indexed by palette and entry. The
    // plug-in's palettes store each entry as blue, green, red.
    RADX_PSEUDO_COLOR_LUT_t lut{};
    // Through the plug-in's own slot as the front library reaches it.
    RADX_CONTEXT_t *h = nullptr;
    const auto files = radx::samples::lumo_samples();
    // Any sample will do here, since the LUT only serves to reach the plug-in's table through
    // libradx.
    ASSERT_EQ(radx_create_from_rjpeg(files[0].data.data(), static_cast<int32_t>(files[0].data.size()), &h), 0);
    ASSERT_EQ(radx_get_pseudo_color_lut(h, &lut), 0);
    radx_destroy(h);
    for (int p = 0; p < 10; ++p)
        for (int k = 0; k < 9; ++k) {
            const int i = entries[k];
            SCOPED_TRACE(testing::Message() << "palette " << p << " entry " << i);
            // stored blue, green, red
            EXPECT_EQ(lumo::palettes[p][i][2], rows[p][k][0]);
            EXPECT_EQ(lumo::palettes[p][i][1], rows[p][k][1]);
            EXPECT_EQ(lumo::palettes[p][i][0], rows[p][k][2]);
            EXPECT_EQ(lut.red[p][i], rows[p][k][0]);
            EXPECT_EQ(lut.green[p][i], rows[p][k][1]);
            EXPECT_EQ(lut.blue[p][i], rows[p][k][2]);
        }
}

// ---- whole images through libradx ----

namespace {

// One opened sample: the libradx context, the raw frame as signed counts, the paramline cut from
// the file, and the state read from that paramline.
struct opened {
    RADX_CONTEXT_t *h = nullptr;
    std::vector<int16_t> counts;
    bytes paramline;
    measure_state m{};
};

// Uses EXPECT rather than ASSERT so that it always returns. Callers must ASSERT_NE on h before
// using it.
opened open_sample(const radx::samples::sample_file &f) {
    opened o;
    EXPECT_EQ(radx_create_from_rjpeg(f.data.data(), static_cast<int32_t>(f.data.size()), &o.h), 0);
    std::vector<uint16_t> raw(pixels);
    EXPECT_EQ(radx_get_original_raw(o.h, raw.data(), pixels * 2), 0);
    // assign only sizes counts. The loop below then stores each 16-bit word reinterpreted as a
    // signed count.
    o.counts.assign(raw.begin(), raw.end());
    for (size_t i = 0; i < raw.size(); ++i) o.counts[i] = static_cast<int16_t>(raw[i]);
    o.paramline = paramline_in_file(f.data);
    o.m = lumo_ref::state_from_paramline(o.paramline);
    return o;
}

struct render_case {
    const char *what;
    lumo_ref::render_input in;
};

}  // namespace

// In is reused within each palette, so each pushed case adds to the settings of the one before it:
// automatic, then a manual bar of 60/5, then that bar with an isotherm of 45/20.
TEST(LumoReferenceCompare, RenderingsOfEverySample) {
    std::vector<render_case> cases;
    for (int32_t pal = 0; pal < 10; ++pal) {
        lumo_ref::render_input in;
        in.palette = pal;
        cases.push_back({"palette, automatic", in});
        in.manual = true, in.bar_high = 60.0f, in.bar_low = 5.0f;
        cases.push_back({"palette, manual bar", in});
        in.isotherm = true, in.iso_high = 45.0f, in.iso_low = 20.0f;
        cases.push_back({"palette, manual bar, isotherm", in});
    }
    // Twelve cases on palette 6: three brightness levels, isotherm on or off, and a manual or
    // automatic bar.
    for (int32_t b : {0, 50, 100})
        for (bool iso : {false, true})
            for (bool manual : {false, true}) {
                lumo_ref::render_input in;
                in.palette = 6, in.brightness = b, in.isotherm = iso, in.iso_high = 40.0f, in.iso_low = 25.0f;
                in.manual = manual, in.bar_high = 50.0f, in.bar_low = 10.0f;
                cases.push_back({"brightness x isotherm x bar", in});
            }
    {
        // Each of these five cases also builds on the previous one, ending with a zero-width bar
        // at 25.0 that only the plug-in core accepts.
        lumo_ref::render_input in;
        in.palette = 2, in.manual = true, in.bar_high = 40.0f, in.bar_low = 20.0f;
        in.isotherm = true, in.iso_high = 300.0f, in.iso_low = -30.0f;
        cases.push_back({"band wider than the bar", in});
        in.manual = false;
        cases.push_back({"wide band, automatic", in});
        in.iso_high = 30.0f, in.iso_low = 30.0f;
        cases.push_back({"empty band", in});
        in.isotherm = false, in.manual = true, in.bar_high = 700.0f, in.bar_low = -100.0f;
        cases.push_back({"bar beyond every table", in});
        in.bar_high = 25.0f, in.bar_low = 25.0f;
        cases.push_back({"bar of zero width (plug-in level only)", in});
    }

    size_t double_differs = 0, pixels_compared = 0;
    for (const auto &f : radx::samples::lumo_samples()) {
        SCOPED_TRACE(f.name);
        opened o = open_sample(f);
        ASSERT_NE(o.h, nullptr);
        std::vector<uint8_t> got(pixels * 3), want, want_double;
        size_t k = 0;
        for (const render_case &c : cases) {
            // In the sparse build only every eighth case runs. k advances only when sparse is
            // true, which is the only time it is read.
            if (sparse && (k++ % 8) != 0) continue;
            SCOPED_TRACE(testing::Message() << c.what << " palette " << c.in.palette << " brightness "
                                            << c.in.brightness << " iso " << c.in.isotherm << " manual "
                                            << c.in.manual);
            float high = 0, low = 0;
            ASSERT_EQ(lumo_ref::render(o.counts, o.paramline, o.m, c.in, want, high, low), 0);
            float hd = 0, ld = 0;
            // A second rendering at double precision, used only to count differing bytes for the
            // recorded property.
            ASSERT_EQ(lumo_ref::render(o.counts, o.paramline, o.m, c.in, want_double, hd, ld,
                                       lumo_ref::map_precision::double_),
                      0);
            // Only the zero-width bar case reaches this branch. The plug-in's reported range is
            // not compared here.
            if (c.in.manual && c.in.bar_high <= c.in.bar_low) {
                // The front library refuses this bar; the plug-in's core renders it.
                lumo::render_settings s;
                s.palette = c.in.palette, s.isotherm = c.in.isotherm, s.isotherm_high = c.in.iso_high;
                s.isotherm_low = c.in.iso_low, s.manual_bar = true, s.bar_high = c.in.bar_high;
                s.bar_low = c.in.bar_low, s.brightness = c.in.brightness;
                lumo::reported_range r{};
                ASSERT_EQ(lumo::render(o.counts.data(), o.counts.size(), o.paramline.data(), o.paramline.size(),
                                       to_plugin(o.m), s, got.data(), r),
                          0);
                EXPECT_TRUE(got == want);
                continue;
            }
            const RADX_COLOR_BAR_t bar{static_cast<uint8_t>(c.in.manual), c.in.bar_high, c.in.bar_low};
            ASSERT_EQ(radx_set_color_bar(o.h, &bar), 0);
            const RADX_ISOTHERM_t iso{static_cast<uint8_t>(c.in.isotherm), c.in.iso_high, c.in.iso_low};
            // Only the empty band of 30/30 reaches this branch. The bar has already been set on
            // the context, but the plug-in core renders from s alone.
            if (c.in.isotherm && c.in.iso_high <= c.in.iso_low) {
                // refused by the front library; render with the plug-in core instead
                lumo::render_settings s;
                s.palette = c.in.palette, s.isotherm = true, s.isotherm_high = c.in.iso_high;
                s.isotherm_low = c.in.iso_low, s.manual_bar = c.in.manual, s.bar_high = c.in.bar_high;
                s.bar_low = c.in.bar_low, s.brightness = c.in.brightness;
                lumo::reported_range r{};
                ASSERT_EQ(lumo::render(o.counts.data(), o.counts.size(), o.paramline.data(), o.paramline.size(),
                                       to_plugin(o.m), s, got.data(), r),
                          0);
                EXPECT_TRUE(got == want);
                EXPECT_EQ(bits(r.high), bits(high));
                EXPECT_EQ(bits(r.low), bits(low));
                continue;
            }
            ASSERT_EQ(radx_set_isotherm(o.h, &iso), 0);
            ASSERT_EQ(radx_set_pseudo_color(o.h, c.in.palette), 0);
            const RADX_ENHANCEMENT_PARAMS_t e{c.in.brightness};
            ASSERT_EQ(radx_set_enhancement_params(o.h, &e), 0);
            ASSERT_EQ(radx_process(o.h, got.data(), pixels * 3), 0);
            size_t differ = 0;
            for (size_t i = 0; i < got.size(); ++i) differ += got[i] != want[i];
            EXPECT_EQ(differ, 0u);
            // Single and double precision renderings are compared only for cases that go through
            // libradx.
            for (size_t i = 0; i < want.size(); ++i) double_differs += want[i] != want_double[i];
            pixels_compared += want.size();
            RADX_COLOR_BAR_t shown{};
            // After processing, the colour bar libradx reports must equal the reference's reported
            // high and low. The adaptive parameters must match it byte for byte.
            ASSERT_EQ(radx_get_color_bar(o.h, &shown), 0);
            EXPECT_EQ(shown.manual_enable, bar.manual_enable);
            EXPECT_EQ(bits(shown.high), bits(high));
            EXPECT_EQ(bits(shown.low), bits(low));
            RADX_COLOR_BAR_t adaptive{};
            ASSERT_EQ(radx_get_color_bar_adaptive_params(o.h, &adaptive), 0);
            EXPECT_EQ(std::memcmp(&adaptive, &shown, sizeof shown), 0);
        }
        radx_destroy(o.h);
    }
    // Whether the 8-bit map is taken in single or double precision decides
    // a few bytes at the truncation edges; recorded, not judged here.
    RecordProperty("bytes_differing_in_double_map", std::to_string(double_differs));
    RecordProperty("bytes_compared", std::to_string(pixels_compared));
}

TEST(LumoReferenceCompare, StretchAndTemperatureImagesOfEverySample) {
    struct setting {
        float distance, humidity, emissivity, reflection;
    } settings[] = {
        {1.0f, 20.0f, 1.0f, 23.0f},   {2.7f, 100.0f, 0.95f, 25.0f}, {25.0f, 55.0f, 0.5f, 25.1f},
        {3.0f, 20.0f, 0.3f, 20.9f},   {10.0f, 60.0f, 0.95f, 21.0f}, {1.9f, 99.9f, 0.1f, -40.0f},
        {25.0f, 100.0f, 0.97f, 500.0f},
    };
    for (const auto &f : radx::samples::lumo_samples()) {
        SCOPED_TRACE(f.name);
        opened o = open_sample(f);
        ASSERT_NE(o.h, nullptr);
        std::vector<float> got(pixels), want;
        // One float per pixel, compared with the reference stretch bit for bit.
        ASSERT_EQ(radx_process_strech(o.h, got.data(), pixels * 4), 0);
        lumo_ref::stretch(o.counts, want);
        for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(bits(got[i]), bits(want[i])) << i;

        std::vector<int16_t> tenths(pixels);
        auto compare_temperatures = [&](const measure_state &m) {
            // The reference per distinct count; each pixel then looks it up.
            std::vector<float> by_count(65536);
            std::vector<bool> seen(65536, false);
            for (int16_t c : o.counts) {
                const size_t k = static_cast<size_t>(c + 32768);
                if (!seen[k]) by_count[k] = lumo_ref::count_to_celsius(c, o.paramline, m), seen[k] = true;
            }
            // radx_measure_ex gives floats in degC. radx_measure gives 16-bit tenths, which must
            // equal tenths_of applied to the same float.
            ASSERT_EQ(radx_measure_ex(o.h, got.data(), pixels * 4), 0);
            ASSERT_EQ(radx_measure(o.h, tenths.data(), pixels * 2), 0);
            for (size_t i = 0; i < got.size(); ++i) {
                const float w = by_count[static_cast<size_t>(o.counts[i] + 32768)];
                ASSERT_EQ(bits(got[i]), bits(w)) << i;
                ASSERT_EQ(tenths[i], lumo_ref::tenths_of(w)) << i;
            }
        };
        // First with the state stored in the file's own paramline, before any setting is changed.
        compare_temperatures(o.m);
        for (const setting &s : settings) {
            SCOPED_TRACE(testing::Message() << s.distance << " m " << s.humidity << " % e " << s.emissivity << " r "
                                            << s.reflection);
            const RADX_MEASUREMENT_PARAMS_t mp{s.distance, s.humidity, s.emissivity, s.reflection};
            ASSERT_EQ(radx_set_measurement_params(o.h, &mp), 0);
            // The reference state after a set follows the storing rules checked in
            // StoredMeasurementParams, such as 2.7 m being kept as 2 m.
            const measure_state m = lumo_ref::state_after_set(o.m, s.distance, s.humidity, s.emissivity, s.reflection);
            compare_temperatures(m);
            // A rendering after the change sees the new state too.
            std::vector<uint8_t> rgb(pixels * 3), ref_rgb;
            float high = 0, low = 0;
            lumo_ref::render_input in;
            in.palette = 2;
            ASSERT_EQ(radx_set_pseudo_color(o.h, 2), 0);
            const RADX_COLOR_BAR_t automatic{0, 0.0f, 0.0f};
            ASSERT_EQ(radx_set_color_bar(o.h, &automatic), 0);
            const RADX_ISOTHERM_t iso{1, 60.0f, 30.0f};
            in.isotherm = true, in.iso_high = 60.0f, in.iso_low = 30.0f;
            ASSERT_EQ(radx_set_isotherm(o.h, &iso), 0);
            ASSERT_EQ(radx_process(o.h, rgb.data(), pixels * 3), 0);
            ASSERT_EQ(lumo_ref::render(o.counts, o.paramline, m, in, ref_rgb, high, low), 0);
            EXPECT_TRUE(rgb == ref_rgb);
            RADX_COLOR_BAR_t shown{};
            ASSERT_EQ(radx_get_color_bar(o.h, &shown), 0);
            EXPECT_EQ(bits(shown.high), bits(high));
            EXPECT_EQ(bits(shown.low), bits(low));
            // The sparse build checks only the first setting.
            if (sparse) break;
        }
        radx_destroy(o.h);
    }
}

// round(10 t) half away from zero in single precision, kept to 16 bits.
TEST(LumoReferenceCompare, RoundedTenthsByHand) {
    // The rows cover halves rounding away from zero in both signs, values just under a half, and
    // clamping at both 16-bit ends. For example, 3276.75 gives 32767 and -1e9 gives -32768.
    const struct {
        float t;
        int16_t tenths;
    } rows[] = {
        {0.25f, 3},        {-0.25f, -3},      {-0.05f, -1},    {0.04f, 0},      {-0.04f, 0},
        {23.44f, 234},     {23.45f, 235},     {-23.45f, -235}, {155.1f, 1551},  {3276.7f, 32767},
        {3276.75f, 32767}, {1e9f, 32767},     {-3276.8f, -32768}, {-1e9f, -32768}, {0.0f, 0},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(lumo_ref::tenths_of(r.t), r.tenths) << r.t;
        EXPECT_EQ(lumo::rounded_tenths(r.t), r.tenths) << r.t;
    }
}

// The storing rules of set_measurement_params, by hand.
TEST(LumoReferenceCompare, StoredMeasurementParams) {
    const struct {
        float d, h, e, r;
        float want_d, want_h, want_e, want_r;
    } rows[] = {
        {2.7f, 55.5f, 0.95f, 25.1f, 2.0f, 55.0f, 0.95f, 25.1f},
        {1.0f, 20.0f, 0.3f, -40.0f, 1.0f, 20.0f, 0.3f, -40.0f},
        {24.99f, 99.99f, 0.999f, 499.99f, 24.0f, 99.0f, 0.99f, 499.9f},
        {25.0f, 100.0f, 1.0f, 20.9f, 25.0f, 100.0f, 1.0f, 20.9f},
    };
    const auto files = radx::samples::lumo_samples();
    RADX_CONTEXT_t *h = nullptr;
    // One context is reused, and each set replaces the values stored by the previous row.
    ASSERT_EQ(radx_create_from_rjpeg(files[0].data.data(), static_cast<int32_t>(files[0].data.size()), &h), 0);
    for (const auto &r : rows) {
        const RADX_MEASUREMENT_PARAMS_t in{r.d, r.h, r.e, r.r};
        ASSERT_EQ(radx_set_measurement_params(h, &in), 0);
        RADX_MEASUREMENT_PARAMS_t out{};
        ASSERT_EQ(radx_get_measurement_params(h, &out), 0);
        EXPECT_EQ(out.distance, r.want_d);
        EXPECT_EQ(out.humidity, r.want_h);
        // Cut values such as 0.99 or 25.1 have no exact binary form, so these two use
        // EXPECT_FLOAT_EQ. Distance and humidity are whole numbers and compare exactly.
        EXPECT_FLOAT_EQ(out.emissivity, r.want_e);
        EXPECT_FLOAT_EQ(out.reflection, r.want_r);
    }
    radx_destroy(h);
}
