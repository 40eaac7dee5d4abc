// NUC-to-temperature tables: generation from the polynomial (fixed ends, the
// sweep, gaps filled with the later temperature), the backward search,
// remap_temp and find_start_and_end_addr.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "log_capture.h"
#include "razuduzar.h"

namespace {

constexpr size_t entries = IRTEMP_NUC_TABLE_ENTRIES;
constexpr uint16_t guard = 0xABCD;

// The table followed by guard entries that must survive generation.
struct guarded_table {
    std::vector<uint16_t> data = std::vector<uint16_t>(entries + 16, guard);
    bool guard_intact() const {
        for (size_t i = entries; i < data.size(); ++i)
            if (data[i] != guard) return false;
        return true;
    }
    bool non_decreasing() const {
        for (size_t i = 1; i < entries; ++i)
            if (data[i] < data[i - 1]) return false;
        return true;
    }
};

struct entry {
    size_t at;
    uint16_t want;
};

TEST(GenerateNucTable, HighGainLinear) {
    // c1 = 40 x 2^21, c0 = -20040: b = -10020, i(T) = b + 40 T;
    // start = i(253) = 100, end = i(423) = 6900.
    // Sweep: idx = floor(0.625 j) - 10020 for j = 16192 .. 27071, value j >> 2.
    const nuc_factor f{-20040, 40 << 21, 0};
    guarded_table t;
    ASSERT_EQ(generate_high_gain_nuc_t(&f, t.data.data()), 0);
    const entry cases[] = {
        {0, 4048},      {99, 4048},     // fixed low end, 253 K x 16
        {100, 4048},    // j = 16192: 10120 - 10020
        {101, 4048},    // j = 16194: floor(10121.25) -> 101, 16194 >> 2
        {102, 4049},    // j = 16196: 10122.5 -> 102, 16196 >> 2
        {6899, 6767},   // j = 27071: floor(16919.375) - 10020, 27071 >> 2
        {6900, 6768},   {8191, 6768},   // fixed high end, 423 K x 16
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.at);
        EXPECT_EQ(t.data[c.at], c.want);
    }
    EXPECT_TRUE(t.non_decreasing());
    EXPECT_TRUE(t.guard_intact());
}

TEST(GenerateNucTable, LowGainGapsTakeTheLaterTemperature) {
    // c1 = 12 x 2^21, c0 = -6352: b = -3176, i(T) = b + 12 T; start = i(273) = 100,
    // end = i(823) = 6700. Sweep: idx = floor(1.5 j) - 3176 for j = 2184 .. 6583,
    // value 2 j: the index moves by 1 and 2 in turn, so every other step
    // leaves a gap that the later temperature fills.
    const nuc_factor f{-6352, 12 << 21, 0};
    guarded_table t;
    ASSERT_EQ(generate_low_gain_nuc_t(&f, t.data.data()), 0);
    const entry cases[] = {
        {0, 4368},    {100, 4368},   // fixed low end up to start inclusive, 273 K x 16
        {101, 4370},                 // j = 2185: 3277 - 3176
        {102, 4372},  {103, 4372},   // j = 2186 jumps from 101 to 103
        {104, 4374},                 // j = 2187
        {105, 4376},  {106, 4376},   // j = 2188 jumps again
        {6698, 13166},               // j = 6583: floor(9874.5) - 3176
        // The sweep ends one short of `end`: the gap takes the entry before.
        {6699, 13166},
        {6700, 13168}, {8191, 13168},  // fixed high end, 823 K x 16
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.at);
        EXPECT_EQ(t.data[c.at], c.want);
    }
    EXPECT_TRUE(t.non_decreasing());
    EXPECT_TRUE(t.guard_intact());
}

TEST(GenerateNucTable, QuadraticTerm) {
    // c2 = 1024: idx = j^2 x 1024 >> 27 = floor(j^2 / 131072), i(T) = floor(T^2 / 2048).
    // start = i(273) = 36, end = i(823) = 330. Index 100 is first reached at
    // j = 3621 (3621^2 = 13111641 -> 100.03; 3620 gives 99.98): 2 x 3621.
    const nuc_factor f{0, 0, 1024};
    guarded_table t;
    ASSERT_EQ(generate_low_gain_nuc_t(&f, t.data.data()), 0);
    EXPECT_EQ(t.data[36], 4368);
    EXPECT_EQ(t.data[100], 7242);
    EXPECT_EQ(t.data[330], 13168);
    EXPECT_TRUE(t.non_decreasing());
}

TEST(GenerateNucTable, IndicesPastTheTableAreNotWritten) {
    const struct {
        nuc_factor f;
        bool high;
        const char *why;
    } cases[] = {
        // 80 per kelvin: the sweep runs to index 13698, far past 8191.
        {{-40280, 80 << 21, 0}, true, "steep high gain"},
        {{0, 100 << 21, 0}, false, "steep low gain"},
        // A falling polynomial wraps its 16-bit index below zero.
        {{16000, -(12 << 21), 0}, false, "falling"},
        {{INT32_MAX, INT32_MAX, INT32_MAX}, true, "extreme coefficients"},
        {{INT32_MIN, INT32_MIN, INT32_MIN}, false, "extreme negative coefficients"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        guarded_table t;
        ASSERT_EQ(c.high ? generate_high_gain_nuc_t(&c.f, t.data.data()) : generate_low_gain_nuc_t(&c.f, t.data.data()), 0);
        EXPECT_TRUE(t.guard_intact());
        // No entry is left as it was.
        for (size_t i = 0; i < entries; ++i) ASSERT_NE(t.data[i], guard) << i;
    }
    const nuc_factor f{0, 1, 0};
    std::vector<uint16_t> table(entries, 1);
    const std::string log = irtemp_output(1, [&] {
        EXPECT_EQ(generate_high_gain_nuc_t(nullptr, table.data()), -1);
        EXPECT_EQ(generate_low_gain_nuc_t(&f, nullptr), -1);
    });
    EXPECT_TRUE(contains(log, "data is invalid")) << log;
}

// (4000 + k i) in 1/16 K.
std::vector<uint16_t> stepped_table(int32_t step, bool rising = true) {
    std::vector<uint16_t> t(entries);
    for (size_t i = 0; i < entries; ++i) {
        const size_t j = rising ? i : entries - 1 - i;
        t[i] = static_cast<uint16_t>(4000 + step * static_cast<int32_t>(j));
    }
    return t;
}

TEST(ReverseNucSearch, HandWorkedCases) {
    const struct {
        int32_t step;
        bool rising;
        float t;
        uint16_t want;
        const char *why;
    } cases[] = {
        // trunc((26.85 + 273.15) x 16) = 4800 = table[800]
        {1, true, 26.85f, 1600, "exact entry"},
        // 1273.15 K x 16 is past the largest end (12191): answered as 12190.
        {1, true, 1000.0f, 16380, "above the range"},
        // 2761 is below the smallest end (4000): answered as 4001.
        {1, true, -100.0f, 2, "below the range"},
        // trunc(488.7875 + 273.15) x 16 = 12191, the last entry itself.
        {1, true, 488.7875f, 16382, "the last entry"},
        // Steps of 4: 4801 lies between table[200] = 4800 and table[201] = 4804.
        {4, true, 26.9125f, 400, "nearer the lower entry"},
        {4, true, 26.98f, 402, "halfway goes up"},       // 4802
        {4, true, 27.04f, 402, "nearer the upper entry"},  // 4803
        // Falling: table[i] = 12191 - i; 4800 sits at i = 7391.
        {1, false, 26.85f, 14782, "falling table"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const auto table = stepped_table(c.step, c.rising);
        uint16_t nuc = 0;
        ASSERT_EQ(reverse_calc_NUC_with_nuc_t(table.data(), c.t, &nuc), 0);
        EXPECT_EQ(nuc, c.want);
    }
}

TEST(ReverseNucSearch, DebugLines) {
    const auto table = stepped_table(1);
    uint16_t nuc = 0;
    const std::string log = irtemp_output(0, [&] { reverse_calc_NUC_with_nuc_t(table.data(), 26.85f, &nuc); });
    EXPECT_TRUE(contains(log, "NUC_MAX=12191,NUC_MIN=4000\n")) << log;
    EXPECT_TRUE(contains(log, "nuc_table[0]=4000\n")) << log;
    EXPECT_TRUE(contains(log, "target_temp=4800\n")) << log;
    EXPECT_TRUE(contains(log, "i=800,nuc_value=1600\n")) << log;
}

TEST(ReverseNucSearch, Refusals) {
    const std::vector<uint16_t> zeros(entries, 0);
    const auto table = stepped_table(1);
    uint16_t nuc = 9;
    std::string log = irtemp_output(1, [&] { EXPECT_EQ(reverse_calc_NUC_with_nuc_t(zeros.data(), 20.0f, &nuc), -1); });
    EXPECT_TRUE(contains(log, "reverse calculate failed\n")) << log;
    log = irtemp_output(1, [&] {
        EXPECT_EQ(reverse_calc_NUC_with_nuc_t(nullptr, 20.0f, &nuc), -1);
        EXPECT_EQ(reverse_calc_NUC_with_nuc_t(table.data(), 20.0f, nullptr), -1);
        EXPECT_EQ(reverse_calc_NUC_with_nuc_t(table.data(), std::numeric_limits<float>::infinity(), &nuc), -1);
    });
    EXPECT_TRUE(contains(log, "data is invalid\n")) << log;
    EXPECT_EQ(nuc, 9);
}

TEST(RemapTemp, HalfTheNucIndexesTheTable) {
    const auto table = stepped_table(1);
    const struct {
        uint16_t nuc, want;
    } cases[] = {{0, 4000}, {1601, 4800}, {16382, 12191}, {16383, 12191}};
    for (const auto &c : cases) {
        uint16_t t = 0;
        ASSERT_EQ(remap_temp(table.data(), c.nuc, &t), 0);
        EXPECT_EQ(t, c.want);
    }
    uint16_t t = 9;
    std::string log = irtemp_output(1, [&] { EXPECT_EQ(remap_temp(table.data(), 16384, &t), -1); });
    EXPECT_TRUE(contains(log, "nuc 16384 is invalid")) << log;
    EXPECT_EQ(remap_temp(table.data(), 65535, &t), -1);
    log = irtemp_output(1, [&] { EXPECT_EQ(remap_temp(nullptr, 0, &t), -1); });
    EXPECT_TRUE(contains(log, "nuc_table is NULL")) << log;
    EXPECT_EQ(t, 9);
}

TEST(FindStartAndEnd, FirstAndLastChange) {
    const std::vector<uint16_t> a = {5, 5, 5, 7, 7, 9, 9, 9};
    const struct {
        uint16_t from, to;
        uint16_t start, end;
    } cases[] = {
        {0, 7, 3, 5},   // 5 -> 7 after index 2; 7 -> 9 at index 5
        {3, 4, 5, 3},
        {5, 2, 0xEEEE, 0xEEEE},   // nothing changes from 5 up, nor from 2 down
        {6, 0, 0xEEEE, 0xEEEE},   // the scans stop at the array's ends
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.from);
        uint16_t start = 0xEEEE, end = 0xEEEE;
        ASSERT_EQ(find_start_and_end_addr(a.data(), c.from, c.to, static_cast<int32_t>(a.size()), &start, &end), 0);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
    }
    const uint16_t one[] = {4};
    uint16_t start = 0xEEEE, end = 0xEEEE;
    ASSERT_EQ(find_start_and_end_addr(one, 0, 0, 1, &start, &end), 0);
    EXPECT_EQ(start, 0xEEEE);
    EXPECT_EQ(end, 0xEEEE);
}

TEST(FindStartAndEnd, Refusals) {
    const std::vector<uint16_t> a = {1, 2, 3};
    const struct {
        uint16_t from, to;
        int32_t count;
    } cases[] = {{0, 3, 3}, {3, 0, 3}, {0, 0, 0}, {0, 0, -1}, {0, 0, 65537}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        uint16_t start = 0xEEEE, end = 0xEEEE;
        const std::string log =
            irtemp_output(1, [&] { EXPECT_EQ(find_start_and_end_addr(a.data(), c.from, c.to, c.count, &start, &end), -1); });
        EXPECT_TRUE(contains(log, "is invalid")) << log;
        EXPECT_EQ(start, 0xEEEE);
        EXPECT_EQ(end, 0xEEEE);
    }
    uint16_t start = 0, end = 0;
    const std::string log = irtemp_output(1, [&] {
        EXPECT_EQ(find_start_and_end_addr(nullptr, 0, 0, 1, &start, &end), -1);
        EXPECT_EQ(find_start_and_end_addr(a.data(), 0, 0, 3, nullptr, &end), -1);
    });
    EXPECT_TRUE(contains(log, "data is NULL")) << log;
}

}  // namespace
