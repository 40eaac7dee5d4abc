// The generated curve tables and palettes: every telling value, the flat
// ends, monotonicity and the palette ramps between their telling entries.
#include <gtest/gtest.h>

#include <algorithm>

#include "gray_temperature.h"
#include "lumo_tables.h"

namespace {

// Checks the generated curve tables and palettes against fixed expectations. For each of the ten
// tables, curve_cases lists the values in tenths at five counts, plus flat_below, the first count
// above the bottom value, and flat_from, the first count at the top value. The curve tests use
// these for spot checks, flat ends, monotonicity and step size. palette_rows gives the red, green
// and blue expected at nine entries of each palette. These are compared against the stored
// blue-green-red bytes, and the entries between them must ramp monotonically.
struct curve_case {
    int table;
    int16_t at[5];  // indices 0, 4096, 8192, 12288, 16383
    int32_t flat_below, flat_from;
};

// Example, table 3: counts 0 to 2177 read -300 tenths (-30.0 degC) and 2178 reads higher; counts
// 12364 to 16383 read 1600 tenths (160.0 degC) and 12363 reads lower.
const curve_case curve_cases[] = {
    {0, {-300, 1526, 3849, 5213, 5700}, 2895, 14595}, {1, {-300, 397, 1313, 1600, 1600}, 2324, 10079},
    {2, {-100, 1525, 3708, 5100, 5100}, 2961, 11780}, {3, {-300, 326, 1064, 1589, 1600}, 2178, 12364},
    {4, {-100, 1818, 4012, 5100, 5100}, 2974, 11650}, {5, {-300, 326, 1064, 1589, 1600}, 2178, 12364},
    {6, {-300, 326, 1059, 1589, 1600}, 2178, 12364}, {7, {-100, 1525, 3727, 5100, 5100}, 2943, 11542},
    {8, {-300, 326, 1064, 1589, 1600}, 2178, 12364}, {9, {-100, 1818, 4012, 5100, 5100}, 2974, 11650},
};

}  // namespace

TEST(LumoCurves, TellingRowsFlatEndsAndMonotone) {
    const int index[5] = {0, 4096, 8192, 12288, 16383};
    for (const auto &c : curve_cases) {
        SCOPED_TRACE(c.table);
        const int16_t *t = lumo::curve_tables[c.table];
        for (int k = 0; k < 5; ++k) EXPECT_EQ(t[index[k]], c.at[k]) << "index " << index[k];
        for (int32_t i = 0; i < c.flat_below; ++i) ASSERT_EQ(t[i], c.at[0]) << i;
        // The entry at flat_below must rise above the bottom, and the entry before flat_from must
        // sit below the top, so each flat run ends exactly at its listed count.
        EXPECT_GT(t[c.flat_below], c.at[0]);
        for (int32_t i = c.flat_from; i < 16384; ++i) ASSERT_EQ(t[i], c.at[4]) << i;
        EXPECT_LT(t[c.flat_from - 1], c.at[4]);
        // The table must be non-decreasing over all 16384 entries; equal neighbours are allowed.
        for (int32_t i = 1; i < 16384; ++i) ASSERT_LE(t[i - 1], t[i]) << i;
    }
}

// Smooth: inside the ramp no step between neighbours is larger than a few
// tenths, so a one-count change never jumps a visible amount.
TEST(LumoCurves, RampHasNoJumps) {
    for (const auto &c : curve_cases) {
        SCOPED_TRACE(c.table);
        const int16_t *t = lumo::curve_tables[c.table];
        int max_step = 0;
        // max_step is the largest rise between neighbouring counts over the whole table, in
        // tenths; the flat ends contribute 0.
        for (int32_t i = 1; i < 16384; ++i) max_step = std::max(max_step, t[i] - t[i - 1]);
        EXPECT_LE(max_step, 3);
    }
}

TEST(LumoCurves, SetAndRangeFlagSelectTable) {
    // Any nonzero flag, -1 and 7 included, picks the second table of a set. Sets 0, 4 and 255 are
    // not listed as sets and fall back to set 1's tables, 3 and 2.
    const struct { uint8_t set; int16_t flag; int32_t table; } cases[] = {
        {1, 0, 3}, {1, 1, 2}, {2, 0, 5}, {2, -1, 4}, {3, 0, 1}, {3, 7, 0}, {10, 0, 8}, {10, 1, 9},
        {11, 0, 6}, {11, 1, 7}, {0, 0, 3}, {4, 1, 2}, {255, 0, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.set) << "/" << c.flag);
        EXPECT_EQ(lumo::curve_table_for(c.set, c.flag), c.table);
    }
}

namespace {
struct rgb {
    int r, g, b;
};
// The last telling entry is 255, not 256, so the final segment is 31 entries wide.
const int palette_index[9] = {0, 32, 64, 96, 128, 160, 192, 224, 255};
const rgb palette_rows[10][9] = {
    {{1,1,1},{27,27,27},{52,52,52},{81,81,81},{132,132,132},{190,190,190},{246,246,246},{252,252,252},{254,254,254}},
    {{1,1,1},{94,1,0},{189,0,0},{255,25,1},{255,119,1},{255,212,0},{255,255,73},{255,255,200},{254,254,254}},
    {{1,0,32},{41,0,101},{101,0,128},{140,0,146},{193,11,136},{255,155,0},{254,238,0},{255,255,116},{255,255,200}},
    {{1,1,1},{13,52,52},{25,103,102},{69,149,106},{144,193,63},{220,234,20},{255,180,0},{250,54,0},{223,0,0}},
    {{64,32,63},{218,62,224},{32,38,255},{18,238,234},{5,185,74},{106,193,7},{254,250,19},{255,38,38},{254,254,254}},
    {{1,32,65},{0,75,230},{27,181,47},{166,255,0},{255,204,0},{255,65,0},{254,0,147},{255,147,254},{255,255,255}},
    {{127,0,0},{235,0,218},{69,0,255},{0,128,255},{0,255,173},{33,254,0},{245,255,0},{254,78,0},{255,0,0}},
    {{0,0,132},{0,15,255},{0,154,254},{39,255,216},{178,255,76},{255,193,0},{255,53,1},{182,0,0},{127,0,0}},
    {{1,1,1},{50,50,50},{100,100,100},{150,150,150},{198,198,198},{248,248,248},{255,139,140},{238,42,42},{223,0,0}},
    {{254,254,254},{219,219,219},{184,184,184},{150,150,150},{115,115,115},{80,80,80},{45,45,45},{13,13,13},{0,0,0}},
};
}  // namespace

TEST(LumoPalettes, TellingEntriesStoredBlueGreenRed) {
    for (int p = 0; p < 10; ++p) {
        for (int k = 0; k < 9; ++k) {
            SCOPED_TRACE(testing::Message() << "palette " << p << " entry " << palette_index[k]);
            // Each entry is three bytes in blue, green, red order.
            const uint8_t *e = lumo::palettes[p][palette_index[k]];
            EXPECT_EQ(e[0], palette_rows[p][k].b);
            EXPECT_EQ(e[1], palette_rows[p][k].g);
            EXPECT_EQ(e[2], palette_rows[p][k].r);
        }
    }
}

// A smooth ramp through the telling entries: between two of them every
// channel stays within their values and moves one way only.
TEST(LumoPalettes, RampsStayBetweenTellingEntries) {
    for (int p = 0; p < 10; ++p) {
        for (int k = 0; k < 8; ++k) {
            for (int ch = 0; ch < 3; ++ch) {
                const int a = palette_index[k], b = palette_index[k + 1];
                const int va = lumo::palettes[p][a][ch], vb = lumo::palettes[p][b][ch];
                // Equal neighbours pass, so plateaus are allowed. For example, palette 1's red
                // byte from entry 64 (189) to entry 96 (255) may never fall.
                for (int i = a + 1; i <= b; ++i) {
                    SCOPED_TRACE(testing::Message() << "palette " << p << " entry " << i << " byte " << ch);
                    const int prev = lumo::palettes[p][i - 1][ch], cur = lumo::palettes[p][i][ch];
                    EXPECT_GE(cur, std::min(va, vb));
                    EXPECT_LE(cur, std::max(va, vb));
                    if (vb >= va) EXPECT_GE(cur, prev);
                    else EXPECT_LE(cur, prev);
                }
            }
        }
    }
}
