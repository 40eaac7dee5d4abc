// The built-in tau grids: G1 as given, G0's known values and the shape its
// designed values must keep.
#include <gtest/gtest.h>

#include "vexa_context.h"

namespace {

using vexa::builtin_grid_g0;
using vexa::builtin_grid_g1;
using vexa::old_grid;

struct known_value {
    size_t row, col;
    uint16_t tau;
};

TEST(BuiltinGrids, G1HoldsItsGivenRows) {
    const known_value cases[] = {
        {0, 0, 16384},  {0, 1, 16224},  {0, 31, 13898}, {0, 32, 13943}, {0, 39, 13517},
        {3, 38, 13517}, {4, 1, 16215},  {4, 39, 13353}, {5, 20, 14606}, {5, 39, 13189},
        {6, 27, 14131}, {6, 39, 13001}, {7, 1, 16190},  {7, 39, 12812}, {55, 19, 14527},
        {55, 39, 12812},
        // Flat from column 39 (5 m) to the last column (50 m).
        {0, 63, 13517}, {4, 40, 13353}, {6, 63, 13001}, {30, 50, 12812},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " col " << c.col);
        EXPECT_EQ(builtin_grid_g1[c.row][c.col], c.tau);
    }
}

TEST(BuiltinGrids, G0HoldsEveryKnownValue) {
    const size_t cols[] = {0, 1, 15, 27, 39};
    const struct {
        size_t first_row, last_row;
        uint16_t tau[5];
    } known[] = {
        {0, 3, {16384, 16251, 15057, 14664, 13140}},
        {10, 10, {16384, 16154, 14442, 13558, 12182}},
        {21, 55, {16384, 15941, 13074, 11895, 10224}},
    };
    for (const auto &k : known) {
        for (size_t r = k.first_row; r <= k.last_row; ++r) {
            for (size_t i = 0; i < 5; ++i) {
                SCOPED_TRACE(testing::Message() << "row " << r << " col " << cols[i]);
                EXPECT_EQ(builtin_grid_g0[r][cols[i]], k.tau[i]);
            }
        }
    }
}

void expect_same_rows(const old_grid &g, size_t first, size_t last) {
    for (size_t r = first + 1; r <= last; ++r) EXPECT_EQ(g[r], g[first]) << "row " << r;
}

TEST(BuiltinGrids, RepeatedRowsAreIdentical) {
    expect_same_rows(builtin_grid_g1, 0, 3);
    expect_same_rows(builtin_grid_g1, 7, 55);
    expect_same_rows(builtin_grid_g0, 0, 3);
    expect_same_rows(builtin_grid_g0, 21, 55);
    // Rows between the known ones are their own: 4..9 and 11..20 differ
    // from their neighbours, or G0 would be a step function of temperature.
    EXPECT_NE(builtin_grid_g0[4], builtin_grid_g0[3]);
    EXPECT_NE(builtin_grid_g0[20], builtin_grid_g0[21]);
}

TEST(BuiltinGrids, EveryRowStartsAtOneFallsAndIsFlatFromFiveMetres) {
    const struct {
        const char *name;
        const old_grid &g;
        int max_rise;
    } grids[] = {{"G1", builtin_grid_g1, 45}, {"G0", builtin_grid_g0, 0}};
    for (const auto &grid : grids) {
        for (size_t r = 0; r < vexa::old_grid_rows; ++r) {
            SCOPED_TRACE(testing::Message() << grid.name << " row " << r);
            const auto &row = grid.g[r];
            EXPECT_EQ(row[0], 16384);
            EXPECT_LT(row[39], row[0]);
            for (size_t k = 1; k < 40; ++k) EXPECT_LE(row[k], row[k - 1] + grid.max_rise) << "col " << k;
            for (size_t k = 40; k < vexa::old_grid_cols; ++k) EXPECT_EQ(row[k], row[39]) << "col " << k;
        }
    }
}

TEST(BuiltinGrids, HotterTargetsLoseMoreOnTheWay) {
    // Along the rows given for G0, the loss at 5 m grows with temperature;
    // the interpolated rows between them keep that order in every column.
    for (size_t r = 1; r < vexa::old_grid_rows; ++r) {
        for (size_t k = 0; k < vexa::old_grid_cols; ++k) {
            EXPECT_LE(builtin_grid_g0[r][k], builtin_grid_g0[r - 1][k]) << "row " << r << " col " << k;
        }
    }
}

}  // namespace
