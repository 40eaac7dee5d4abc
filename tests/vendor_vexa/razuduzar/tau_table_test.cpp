// The caller-kept tau tables: ambient-humidity [4][14][64] and target
// temperature [56][64], read with interpolation and written on the grid.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "log_capture.h"
#include "razuduzar.h"

namespace {

constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();

// 12000 + 1000 h - 37 e - 7 k: every step has its own size so that a wrong
// index shows, and fractions survive the interpolation.
std::vector<uint16_t> ambient_table() {
    // The loops fill 4 x 14 x 64 = 3584 slots, and 896 = 14 x 64 is the stride of one humidity
    // block. Values run from 11078 (h 0, e 13, k 63) up to 15000, so each fits in uint16_t.
    std::vector<uint16_t> t(IRTEMP_AMBIENT_TABLE_ENTRIES);
    for (int h = 0; h < 4; ++h)
        for (int e = 0; e < 14; ++e)
            for (int k = 0; k < 64; ++k)
                t[h * 896 + e * 64 + k] = static_cast<uint16_t>(12000 + 1000 * h - 37 * e - 7 * k);
    return t;
}

// 16000 - 37 r - 7 k.
std::vector<uint16_t> target_table() {
    // 56 x 64 slots, with each row 64 wide. The smallest value, 16000 - 37 x 55 - 7 x 63 = 13524,
    // is the corner entry that the row 55, last column case reads back.
    std::vector<uint16_t> t(IRTEMP_TARGET_TABLE_ENTRIES);
    for (int r = 0; r < 56; ++r)
        for (int k = 0; k < 64; ++k) t[r * 64 + k] = static_cast<uint16_t>(16000 - 37 * r - 7 * k);
    return t;
}

// Column 15 is 1.0 m, and 12000 - 7 x 15 = 11895. Ambient rows are 5 C apart from -5 C, so 23 C is
// 3/5 of the way from row 5 (20 C) to row 6. Ambient interpolation truncates here, while the
// target table below rounds half up.
TEST(ReadTau, HandWorkedLookups) {
    const auto table = ambient_table();
    const struct {
        float hum, ta, dist;
        uint16_t want;
        const char *why;
    } cases[] = {
        // Ambient row 0 never interpolates in ambient: T(h, 0, 15) = 11895 + 1000 h.
        {0.0f, -5.0f, 1.0f, 11895, "humidity 0"},
        {0.29f, -5.0f, 1.0f, 11895, "humidity just below 0.3"},
        {0.3f, -5.0f, 1.0f, 12895, "humidity 0.3"},
        {0.5f, -5.0f, 1.0f, 13895, "humidity 0.5"},
        {0.69f, -5.0f, 1.0f, 13895, "humidity 0.69"},
        {0.75f, -5.0f, 1.0f, 14895, "humidity 0.75"},
        {1.0f, -5.0f, 1.0f, 14895, "humidity 1"},
        {0.0f, -10.0f, 1.0f, 11895, "below -5: row 0"},
        {0.0f, 55.0f, 1.0f, 11414, "55 exactly: row 13 (12000 - 481 - 105)"},
        {0.0f, 60.0f, 1.0f, 11451, "above 55: row 12 (12000 - 444 - 105)"},
        // 23 C: 2/5 of row 5 (11710) and 3/5 of row 6 (11673) = 11687.8, truncated.
        {0.0f, 23.0f, 1.0f, 11687, "between ambient rows, no half added"},
        // 1.03 m: 0.6 of the way from column 15 to 16: 11895 - 4.2 = 11890.8.
        {0.0f, -5.0f, 1.03f, 11890, "between distances"},
        // The last column has no next one: 49.9995 m reads column 63 alone.
        {0.0f, -5.0f, 49.9995f, 11559, "49.9995 m, ambient row 0"},
        // (2 x 11374 + 3 x 11337) / 5 = 11351.8
        {0.0f, 23.0f, 49.9995f, 11351, "49.9995 m between ambient rows"},
        {0.0f, -5.0f, 0.25f, 12000, "first distance"},
    };
    // ASSERT_EQ returns from the whole test on a bad status, so the cases after a failing one are
    // not run.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        uint16_t tau = 0;
        ASSERT_EQ(read_tau(table.data(), c.hum, c.ta, c.dist, &tau), 0);
        EXPECT_EQ(tau, c.want);
    }
}

// The accepted range is learned by comparing with the lookups above. Distance 0.25 and 49.9995 are
// read, but 0.24 and 50.0 are refused. An out-of-range ambient value such as -10 or 60 is clamped,
// while a NaN ambient value is refused.
TEST(ReadTau, Refusals) {
    const auto table = ambient_table();
    const struct {
        float hum, ta, dist;
        const char *text;
    } cases[] = {
        {1.01f, 20.0f, 1.0f, "humidity is invalid"},
        {-0.01f, 20.0f, 1.0f, "humidity is invalid"},
        {nan_f, 20.0f, 1.0f, "humidity is invalid"},
        {0.5f, 20.0f, 0.24f, "dist is invalid"},
        {0.5f, 20.0f, 50.0f, "dist is invalid"},
        {0.5f, 20.0f, nan_f, "dist is invalid"},
        {0.5f, nan_f, 1.0f, "ta is invalid"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // The sentinel 77 shows that a refused read leaves the output untouched.
        uint16_t tau = 77;
        const std::string log = irtemp_output(1, [&] { EXPECT_EQ(read_tau(table.data(), c.hum, c.ta, c.dist, &tau), -1); });
        EXPECT_TRUE(contains(log, c.text)) << log;
        EXPECT_EQ(tau, 77);
    }
    uint16_t tau = 77;
    const std::string log = irtemp_output(1, [&] { EXPECT_EQ(read_tau(nullptr, 0.5f, 20.0f, 1.0f, &tau), -1); });
    EXPECT_TRUE(contains(log, "correct table is NULL")) << log;
    // A null output pointer is refused as well; only the status is checked, not the log.
    EXPECT_EQ(read_tau(table.data(), 0.5f, 20.0f, 1.0f, nullptr), -1);
}

// Each case writes 777 and then restores that one entry. Matching the saved copy afterwards proves
// that exactly one entry changed. In the first case, humidity 0.5 is block 2, 25 C is row (25 + 5)
// / 5 = 6, and 2.2 m is column 28. Writes accept 50.0 m, which read_tau refuses.
TEST(WriteTau, StoresOnTheGridOnly) {
    const struct {
        float hum, ta, dist;
        size_t at;
    } cases[] = {
        {0.5f, 25.0f, 2.2f, 2 * 896 + 6 * 64 + 28},
        {0.0f, -5.0f, 0.25f, 0},
        {1.0f, 55.0f, 50.0f, 3 * 896 + 12 * 64 + 63},
        {0.2f, 10.0004f, 1.2004f, 3 * 64 + 19},   // within the 0.001 tolerance
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.at);
        auto table = ambient_table();
        // The table is rebuilt for each case, so an earlier case's write cannot leak into this
        // comparison.
        const auto before = table;
        ASSERT_EQ(write_tau(table.data(), c.hum, c.ta, c.dist, 777), 0);
        EXPECT_EQ(table[c.at], 777);
        table[c.at] = before[c.at];
        EXPECT_EQ(table, before);
    }
}

// Ambient -5.5 C and 60 C are refused here rather than clamped as on read, and so are distances
// just outside 0.25..50. The unchanged table after each case shows that nothing is written before
// the check fails.
TEST(WriteTau, RefusesOffGridAndOutOfRange) {
    const struct {
        float hum, ta, dist;
        const char *text;
    } cases[] = {
        {0.5f, 60.0f, 1.0f, "d is invalid"},
        {0.5f, -5.5f, 1.0f, "d is invalid"},
        {0.5f, 20.0f, 50.002f, "d is invalid"},
        {0.5f, 20.0f, 0.249f, "d is invalid"},
        {1.5f, 20.0f, 1.0f, "humidity is invalid"},
        // Off the grid: written into the last entry, they would corrupt it.
        {0.5f, 23.0f, 1.0f, "ambient temperature index not found"},
        {0.5f, 20.0f, 2.3f, "distance index not found"},
        {0.5f, 20.0f, 49.0f, "distance index not found"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        auto table = ambient_table();
        const auto before = table;
        const std::string log = irtemp_output(1, [&] { EXPECT_EQ(write_tau(table.data(), c.hum, c.ta, c.dist, 1), -1); });
        EXPECT_TRUE(contains(log, c.text)) << log;
        EXPECT_EQ(table, before);
    }
    // A null table is refused without writing anything; the log is not checked.
    EXPECT_EQ(write_tau(nullptr, 0.5f, 20.0f, 1.0f, 1), -1);
}

// Target rows are 25 C apart from -25 C (row 5 = 100 C, row 55 = 1350 C). So 115 C is 0.6 of the
// way from row 5 to row 6, giving weights 0.4 and 0.6. Anything below row 1 reads row 0 alone, and
// anything above 1350 C reads row 55.
TEST(ReadTauWithTarget, HandWorkedLookups) {
    const auto table = target_table();
    const struct {
        float t, dist;
        uint16_t want;
        const char *why;
    } cases[] = {
        // 115 C: 0.4 of row 5 (15710) and 0.6 of row 6 (15673): 15687.8 + 0.5.
        {115.0f, 1.0f, 15688, "between rows, rounded half up"},
        {100.0f, 1.0f, 15710, "on row 5"},
        // Row 0 interpolates in distance only: -10 C still reads row 0.
        {-10.0f, 1.0f, 15895, "row 0"},
        {-40.0f, 1.0f, 15895, "below the axis"},
        {-10.0f, 1.03f, 15890, "row 0 between distances: 15895 - 4.2, truncated"},
        {1400.0f, 1.0f, 13860, "above the axis: row 55"},
        {1400.0f, 49.9995f, 13524, "row 55, last column"},
        // Row 5 in the last column: the rows alone, 15374 - 22.2 + 0.5.
        {115.0f, 49.9995f, 15352, "between rows, last column"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        uint16_t tau = 0;
        ASSERT_EQ(read_tau_with_target_temp_and_dist(table.data(), c.t, c.dist, &tau), 0);
        EXPECT_EQ(tau, c.want);
    }
}

// Both 50.0 m and 0.2 m are refused, and NaN and null data are refused as well. The single
// sentinel 5 is checked after all four calls, so no refusal writes the output.
TEST(ReadTauWithTarget, Refusals) {
    const auto table = target_table();
    uint16_t tau = 5;
    std::string log = irtemp_output(1, [&] {
        EXPECT_EQ(read_tau_with_target_temp_and_dist(table.data(), 100.0f, 50.0f, &tau), -1);
        EXPECT_EQ(read_tau_with_target_temp_and_dist(table.data(), 100.0f, 0.2f, &tau), -1);
    });
    EXPECT_TRUE(contains(log, "dist is invalid")) << log;
    log = irtemp_output(1, [&] { EXPECT_EQ(read_tau_with_target_temp_and_dist(table.data(), nan_f, 1.0f, &tau), -1); });
    EXPECT_TRUE(contains(log, "target temperature is invalid")) << log;
    log = irtemp_output(1, [&] { EXPECT_EQ(read_tau_with_target_temp_and_dist(nullptr, 100.0f, 1.0f, &tau), -1); });
    EXPECT_TRUE(contains(log, "data is NULL")) << log;
    EXPECT_EQ(tau, 5);
}

// These cases use the same grid as the reads: 100 C at 2.2 m is row 5, column 28, and 1350 C at 50
// m is the last entry, 55 x 64 + 63.
TEST(WriteTauWithTarget, StoresOnTheGridOnly) {
    const struct {
        float t, dist;
        size_t at;
    } cases[] = {
        {100.0f, 2.2f, 5 * 64 + 28},
        {-25.0f, 0.25f, 0},
        {1350.0f, 50.0f, 55 * 64 + 63},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.at);
        auto table = target_table();
        const auto before = table;
        ASSERT_EQ(write_tau_with_target_temp_and_dist(table.data(), c.t, c.dist, 4242), 0);
        EXPECT_EQ(table[c.at], 4242);
        table[c.at] = before[c.at];
        EXPECT_EQ(table, before);
    }
}

// 101 C falls between the 100 C and 125 C rows, so it has no row index. The misspelled text is
// matched as the library logs it.
TEST(WriteTauWithTarget, RefusesOffGridAndOutOfRange) {
    const struct {
        float t, dist;
        const char *text;
    } cases[] = {
        {-25.01f, 1.0f, "target tempperature is invalid"},
        {1350.01f, 1.0f, "target tempperature is invalid"},
        {nan_f, 1.0f, "target tempperature is invalid"},
        {101.0f, 1.0f, "target temperature index not found"},
        {100.0f, 2.3f, "distance index not found"},
        {100.0f, 60.0f, "d is invalid"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        auto table = target_table();
        const auto before = table;
        const std::string log =
            irtemp_output(1, [&] { EXPECT_EQ(write_tau_with_target_temp_and_dist(table.data(), c.t, c.dist, 1), -1); });
        EXPECT_TRUE(contains(log, c.text)) << log;
        EXPECT_EQ(table, before);
    }
    // A null table is refused; only the status is checked.
    EXPECT_EQ(write_tau_with_target_temp_and_dist(nullptr, 100.0f, 1.0f, 1), -1);
}

}  // namespace
