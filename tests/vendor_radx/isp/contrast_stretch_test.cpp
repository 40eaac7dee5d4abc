// Automatic color-bar range: histogram clipping, flat-image widening and the
// snapping to the discrete table.
#include <gtest/gtest.h>

#include <vector>

#include "contrast_stretch.h"

namespace radx::isp {
namespace {

std::vector<double> levels(std::initializer_list<std::pair<double, int>> runs) {
    std::vector<double> v;
    for (const auto &[value, n] : runs) v.insert(v.end(), static_cast<size_t>(n), value);
    return v;
}

TEST(Norm, ScalesToTwoHundredFiftySix) {
    histogram bins{};
    bins[0] = 1;
    bins[5] = 3;
    const auto n = norm(bins);
    EXPECT_EQ(n[0], 64.0);
    EXPECT_EQ(n[5], 192.0);
    EXPECT_EQ(n[1], 0.0);
}

TEST(Norm, EmptyHistogramDividesByOne) {
    histogram bins{};
    const auto n = norm(bins);
    for (double v : n) EXPECT_EQ(v, 0.0);
}

TEST(AutomaticRange, HandWorkedFrames) {
    const struct {
        const char *what;
        std::vector<double> frame;
        double low, high;
    } cases[] = {
        // Every pixel weighs 256/1000 = 0.256 of the normalised histogram.
        // The lone 0 and 200 stay under 0.5 at each end and are clipped.
        {"one outlier at each end", levels({{0.0, 1}, {40.0, 499}, {60.0, 499}, {200.0, 1}}), 40.0, 60.0},
        // Three hot pixels weigh 0.768 > 0.5: the running sum at 60 is
        // 255.232, below 255.49609375, so the top reaches the hot pixels.
        {"three hot pixels are not clipped", levels({{0.0, 1}, {40.0, 498}, {60.0, 498}, {200.0, 3}}), 40.0, 200.0},
        // Bins are quarter units: 3.9 falls in bin 15 (3.75) and 4.1 in bin
        // 16 (4.0); low is then raised to the image minimum.
        {"quarter bins, clamped to the image", levels({{3.9, 10}, {4.1, 10}}), 3.9, 4.0},
        {"flat frame widens by a quarter", levels({{100.0, 12}}), 99.75, 100.25},
        {"flat frame at zero", levels({{0.0, 4}}), 0.0, 0.25},
        {"flat frame at the top", levels({{255.99609375, 4}}), 255.74609375, 255.99609375},
        // Both clipping points land in one bin: fall back to the extremes.
        {"clip points meet", levels({{0.0, 1}, {50.0, 998}, {255.0, 1}}), 0.0, 255.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const range r = automatic_range(c.frame.data(), c.frame.size());
        EXPECT_EQ(r.low, c.low);
        EXPECT_EQ(r.high, c.high);
    }
}

TEST(FindFinalThresh, SnapsToWholeTableEntries) {
    // Counts of 400.0 .. 400.4 degC on a 16-bit sensor: 256 counts a unit.
    const uint16_t lut[] = {1000, 1010, 1020, 1030, 1040};
    auto at = [](double count) { return count / 256; };
    const struct {
        const char *what;
        double low_count, high_count;   // before, in counts (8.8 x 256)
        double want_low, want_high;     // after, in counts
    } cases[] = {
        {"inside: low up, high down", 1005, 1033, 1010, 1030},
        {"on entries stays", 1010, 1030, 1010, 1030},
        {"fraction floors first", 1009.9, 1040, 1010, 1040},
        {"table ends are inside", 1000, 1040, 1000, 1040},
        {"below the table is kept", 999, 1030, 999, 1030},
        {"above the table is kept", 1000, 1041, 1000, 1041},
        {"one count apart after the floor is kept", 1020.2, 1020.9, 1020.2, 1020.9},
        {"turned over is kept", 1030, 1010, 1030, 1010},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const range r = find_final_thresh({at(c.low_count), at(c.high_count)}, 16, lut, 5);
        EXPECT_EQ(r.low, at(c.want_low));
        EXPECT_EQ(r.high, at(c.want_high));
    }
}

TEST(FindFinalThresh, FourteenBitSensorUsesSixtyFourCountsAUnit) {
    const uint16_t lut[] = {500, 510, 520, 530};
    const range r = find_final_thresh({505.0 / 64, 527.0 / 64}, 14, lut, 4);
    EXPECT_EQ(r.low, 510.0 / 64);
    EXPECT_EQ(r.high, 520.0 / 64);
}

TEST(FindFinalThresh, NoTableKeepsTheRange) {
    const uint16_t lut[] = {1000};
    const range in{3.0, 5.0};
    for (const auto &[table, length] : {std::pair<const uint16_t *, uint32_t>{nullptr, 0}, {nullptr, 5}, {lut, 0}}) {
        const range r = find_final_thresh(in, 16, table, length);
        EXPECT_EQ(r.low, in.low);
        EXPECT_EQ(r.high, in.high);
    }
}

TEST(FindFinalThresh, TableCoarserThanTheRangeKeepsTheRange) {
    // Scanning gives low 1100 and high 1000: snapping would turn the range
    // over and the stretch would then leave the image raw.
    const uint16_t lut[] = {1000, 1100, 1200};
    const range r = find_final_thresh({1010.0 / 256, 1050.0 / 256}, 16, lut, 3);
    EXPECT_EQ(r.low, 1010.0 / 256);
    EXPECT_EQ(r.high, 1050.0 / 256);
}

TEST(FindFinalThresh, RepeatedCountsInTheTable) {
    // A flat stretch of the curve repeats counts. Both ends snapping onto
    // the same count would leave nothing to stretch: the range is kept.
    const uint16_t lut[] = {1000, 1010, 1010, 1010, 1030};
    range r = find_final_thresh({1001.0 / 256, 1010.0 / 256}, 16, lut, 5);
    EXPECT_EQ(r.low, 1001.0 / 256);
    EXPECT_EQ(r.high, 1010.0 / 256);
    r = find_final_thresh({1001.0 / 256, 1020.0 / 256}, 16, lut, 5);   // high falls back onto 1010
    EXPECT_EQ(r.low, 1001.0 / 256);
    EXPECT_EQ(r.high, 1020.0 / 256);
    r = find_final_thresh({1001.0 / 256, 1030.0 / 256}, 16, lut, 5);
    EXPECT_EQ(r.low, 1010.0 / 256);
    EXPECT_EQ(r.high, 1030.0 / 256);
}

}  // namespace
}  // namespace radx::isp
