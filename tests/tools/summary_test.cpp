// Area readings: extremes with their first position in row order, the mean
// in double, non-finite pixels skipped, areas outside the image refused.
#include <gtest/gtest.h>

#include <limits>

#include "summary.h"

namespace radx::cli {
namespace {

// A quiet NaN stands for a pixel without a valid reading; read_area skips it.
constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();

// 4 x 3:
//   10  20  30  40
//   50  -5  70  -5
//   90 100 nan 100
raster<float> grid() { return {4, 3, {10, 20, 30, 40, 50, -5, 70, -5, 90, 100, nan_value, 100}}; }

// Means are checked against hand sums: the whole grid holds 11 finite values summing to 500, and
// the 2x2 area at (2,1) holds 70, -5 and 100 (the NaN skipped), summing to 165. Ties keep the
// first position in row order, so the whole grid's minimum is the -5 at (1,1), not the one at
// (3,1). An area holding only NaN reports a count of 0 with zero for min, max, mean and both
// positions.
TEST(ReadArea, HandWorkedAreas) {
    const auto t = grid();
    const struct {
        uint32_t x, y, w, h;
        float min, max;
        double mean;
        uint32_t min_x, min_y, max_x, max_y;
        uint64_t count;
    } cases[] = {
        {0, 0, 4, 3, -5, 100, 500.0 / 11, 1, 1, 1, 2, 11},   // first -5 and first 100 win
        {0, 0, 1, 1, 10, 10, 10.0, 0, 0, 0, 0, 1},           // a point
        {2, 1, 2, 2, -5, 100, 165.0 / 3, 3, 1, 3, 2, 3},     // NaN skipped
        {2, 2, 1, 1, 0, 0, 0.0, 0, 0, 0, 0, 0},              // NaN only
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << "," << c.w << "," << c.h);
        const auto r = read_area(t, c.x, c.y, c.w, c.h);
        EXPECT_EQ(r.count, c.count);
        EXPECT_EQ(r.min, c.min);
        EXPECT_EQ(r.max, c.max);
        EXPECT_DOUBLE_EQ(r.mean, c.mean);
        EXPECT_EQ(r.min_at.x, c.min_x);
        EXPECT_EQ(r.min_at.y, c.min_y);
        EXPECT_EQ(r.max_at.x, c.max_x);
        EXPECT_EQ(r.max_at.y, c.max_y);
    }
}

// area_inside refuses zero width or height, areas running past the right or bottom edge, and sizes
// near 2^32 whose x + w wraps in 32-bit arithmetic (1 + 0xFFFFFFFF gives 0); read_area on any
// refused area reports a count of 0.
TEST(AreaInside, RefusesEmptyOutsideAndWrappingAreas) {
    const auto t = grid();
    EXPECT_TRUE(area_inside(t, 0, 0, 4, 3));
    EXPECT_TRUE(area_inside(t, 3, 2, 1, 1));
    const struct {
        uint32_t x, y, w, h;
    } bad[] = {{4, 0, 1, 1}, {0, 3, 1, 1}, {0, 0, 5, 1}, {0, 0, 0, 1}, {0, 0, 1, 0},
               {3, 0, 2, 1}, {1, 0, 0xFFFFFFFFu, 1}, {0, 1, 1, 0xFFFFFFFFu}};
    for (const auto &b : bad) {
        EXPECT_FALSE(area_inside(t, b.x, b.y, b.w, b.h)) << b.x << "," << b.y << "," << b.w << "," << b.h;
        EXPECT_EQ(read_area(t, b.x, b.y, b.w, b.h).count, 0u);
    }
}

}  // namespace
}  // namespace radx::cli
