// The radiometric correction: temp_correct and its inverse, calculate_tau, and
// enhance_distance_temp_correct over a correct_table built here. The lookup
// indices and taus of the enhanced correction are read from its debug lines,
// which name them exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "log_capture.h"
#include "razuduzar.h"

namespace {

constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_f = std::numeric_limits<float>::infinity();

TEST(TempCorrect, ClearAirAndBlackBodyGiveTheInput) {
    // tau 1 and emissivity 1: N = A, D = 1, so the fourth root of A is the
    // measured kelvin again (up to the float roundings).
    for (const float t : {-20.0f, 0.0f, 36.6f, 150.0f}) {
        SCOPED_TRACE(t);
        for (const float ta : {-10.0f, 25.0f}) {
            float out = 0.0f;
            ASSERT_EQ(temp_correct(1.0f, 16384, ta, t, &out), 0);
            EXPECT_NEAR(out, t, 1e-4f);
        }
    }
}

TEST(TempCorrect, HandWorkedValues) {
    const struct {
        float ems;
        uint16_t tau;
        float ta, t, want;
        const char *why;
    } cases[] = {
        // ((303.15^4 - 293.15^4 x 0.5) / 0.5)^(1/4) - 273.15
        {0.5f, 16384, 20.0f, 30.0f, 39.0981f, "half emissivity"},
        // ((323.15^4 - 293.15^4 x (1 - 0.79999)) / 0.79999)^(1/4) - 273.15
        {1.0f, 13107, 20.0f, 50.0f, 56.3307f, "tau 0.8"},
        // D = 13107 x 0.95 / 16384; N = 353.15^4 - 298.15^4 (1 - D)
        {0.95f, 13107, 25.0f, 80.0f, 92.9830f, "both"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        float out = 0.0f;
        ASSERT_EQ(temp_correct(c.ems, c.tau, c.ta, c.t, &out), 0);
        EXPECT_NEAR(out, c.want, 2e-4f);
    }
}

TEST(TempCorrect, BelowAmbientRadianceIsClampedToZero) {
    // A = 0 K^4 minus a warm ambient: N would be negative, max(0, .) keeps
    // it at 0 and the answer is absolute zero.
    float out = 0.0f;
    ASSERT_EQ(temp_correct(0.5f, 16384, 100.0f, -273.15f, &out), 0);
    EXPECT_NEAR(out, -273.15f, 1e-3f);
}

TEST(TempCorrect, RefusalsLogThreeLinesAndKeepTheOutput) {
    const struct {
        float ems;
        uint16_t tau;
        const char *ems_line, *tau_line;
    } cases[] = {
        {0.0009f, 16384, "ems=0.000900\n\n", "tau=16384\n\n"},
        {0.5f, 0, "ems=0.500000\n\n", "tau=0\n\n"},
        {-1.0f, 100, "ems=-1.000000\n\n", "tau=100\n\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tau_line);
        float out = 12.5f;
        const std::string log = irtemp_output(1, [&] { EXPECT_EQ(temp_correct(c.ems, c.tau, 20.0f, 30.0f, &out), -1); });
        EXPECT_TRUE(contains(log, c.ems_line)) << log;
        EXPECT_TRUE(contains(log, c.tau_line)) << log;
        EXPECT_TRUE(contains(log, "/temp_correct] data is invalid\n")) << log;
        EXPECT_EQ(out, 12.5f);
    }
    EXPECT_EQ(temp_correct(1.0f, 16384, 20.0f, 30.0f, nullptr), -1);
}

TEST(TempCorrect, NonFiniteInputsAreRefused) {
    const struct {
        float ems, ta, t;
    } cases[] = {
        {nan_f, 20.0f, 30.0f}, {inf_f, 20.0f, 30.0f}, {1.0f, nan_f, 30.0f},
        {1.0f, inf_f, 30.0f},  {1.0f, 20.0f, nan_f},  {1.0f, 20.0f, -inf_f},
    };
    for (const auto &c : cases) {
        float out = 12.5f, back = 12.5f;
        const std::string log = irtemp_output(1, [&] {
            EXPECT_EQ(temp_correct(c.ems, 16384, c.ta, c.t, &out), -1);
            EXPECT_EQ(reverse_temp_correct(c.ems, 16384, c.ta, c.t, &back), -1);
        });
        EXPECT_TRUE(contains(log, "data is invalid")) << log;
        EXPECT_EQ(out, 12.5f);
        EXPECT_EQ(back, 12.5f);
    }
}

TEST(ReverseTempCorrect, HandWorkedAndRoundTrip) {
    float out = 0.0f;
    // (0.5 x 303.15^4 + 0.5 x 293.15^4)^(1/4) - 273.15
    ASSERT_EQ(reverse_temp_correct(0.5f, 16384, 20.0f, 30.0f, &out), 0);
    EXPECT_NEAR(out, 25.1257f, 2e-4f);
    for (const float t : {-20.0f, 25.0f, 120.0f}) {
        float measured = 0.0f, back = 0.0f;
        ASSERT_EQ(reverse_temp_correct(0.9f, 12000, 15.0f, t, &measured), 0);
        ASSERT_EQ(temp_correct(0.9f, 12000, 15.0f, measured, &back), 0);
        EXPECT_NEAR(back, t, 2e-3f);
    }
}

TEST(ReverseTempCorrect, Refusals) {
    float out = 3.0f;
    std::string log = irtemp_output(1, [&] { EXPECT_EQ(reverse_temp_correct(0.0f, 100, 20.0f, 30.0f, &out), -1); });
    EXPECT_TRUE(contains(log, "/reverse_temp_correct] data is invalid\n")) << log;
    EXPECT_EQ(reverse_temp_correct(1.0f, 0, 20.0f, 30.0f, &out), -1);
    EXPECT_EQ(reverse_temp_correct(1.0f, 100, 20.0f, 30.0f, nullptr), -1);
    // Emissivity 2 against a hot ambient: 2 x 73.15^4 - 373.15^4 < 0, no
    // real fourth root.
    log = irtemp_output(1, [&] { EXPECT_EQ(reverse_temp_correct(2.0f, 16384, 100.0f, -200.0f, &out), -1); });
    EXPECT_TRUE(contains(log, "data is invalid")) << log;
    EXPECT_EQ(out, 3.0f);
}

TEST(CalculateTau, RatioTimes16384CappedAtOne) {
    const struct {
        uint16_t a, b, c, d;
        int32_t want;
    } cases[] = {
        {150, 50, 300, 100, 8192},     // 100 / 200
        {300, 100, 150, 50, 16384},    // 2.0, capped
        {50, 150, 300, 100, -8192},    // -0.5
        {1, 0, 3, 0, 5461},            // 16384 / 3 = 5461.33, truncated
        {0, 65535, 65535, 0, -16384},  // -1
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(calculate_tau(c.a, c.b, c.c, c.d), c.want);
    }
    const std::string log = irtemp_output(1, [] { EXPECT_EQ(calculate_tau(5, 1, 7, 7), -1); });
    EXPECT_TRUE(contains(log, "/calculate_tau]")) << log;
}

// ---- enhance_distance_temp_correct --------------------------------------------

// A correct_table: 256-byte head (u16 layout value at byte 2), then a grid
// whose entry (r, k) is value(r, k), little-endian.
struct correct_table {
    std::vector<unsigned char> bytes = std::vector<unsigned char>(8192, 0);

    template <typename Fn>
    correct_table(uint16_t layout, int32_t rows, int32_t cols, Fn value) {
        bytes[0] = 0x01;   // gain byte, not read
        bytes[2] = static_cast<unsigned char>(layout & 0xFF);
        bytes[3] = static_cast<unsigned char>(layout >> 8);
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t k = 0; k < cols; ++k) {
                const uint16_t v = value(r, k);
                const size_t at = 256 + 2 * (static_cast<size_t>(r) * cols + k);
                bytes[at] = static_cast<unsigned char>(v & 0xFF);
                bytes[at + 1] = static_cast<unsigned char>(v >> 8);
            }
    }
};

// Rows 0..3 equal, as in the real grids; then 40 less a row; 20 less a
// distance column.
uint16_t ramp_tau(int32_t r, int32_t k) {
    return static_cast<uint16_t>(16000 - 40 * (r > 3 ? r - 3 : 0) - 20 * k);
}

// The value after "<key>" in the log, or -1.
long logged_int(const std::string &log, const std::string &key) {
    const size_t at = log.find(key);
    if (at == std::string::npos) return -1;
    return std::strtol(log.c_str() + at + key.size(), nullptr, 10);
}

struct lookup_case {
    uint16_t layout;
    float t, dist;
    long row, col, tau;
    const char *why;
};

TEST(EnhanceCorrection, FirstLookupRowColumnAndTau) {
    const lookup_case cases[] = {
        // -30 C lies below the first row: row 0; 1.0 m is column 15. Rows 0
        // and 1 are equal, so the value is 16000 - 20 x 15.
        {63, -30.0f, 1.0f, 0, 15, 15700, "below the first row"},
        // 1400 C is past 1350: last row, distance alone: 16000 - 40 x 52 - 300.
        {63, 1400.0f, 1.0f, 55, 15, 13620, "above the last row"},
        // Last row and a distance past 50 m: the corner entry itself.
        {63, 1400.0f, 60.0f, 55, 63, 12660, "last row, last column"},
        // 100 C is row 5 exactly; 49.9995 m counts as the last column, which
        // has no next one: only the temperature is interpolated.
        {63, 100.0f, 49.9995f, 5, 63, 14660, "between 49.999 and 50 m"},
        {63, 100.0f, 50.0f, 5, 63, 14660, "50 m exactly"},
        {63, 100.0f, 1000.0f, 5, 63, 14660, "far past the old axis"},
        // 110 C: 0.6 of row 5 and 0.4 of row 6 at 2.2 m (column 28, on the
        // axis): 0.6 x 15360 + 0.4 x 15320 + 0.5 = 15344.5.
        {63, 110.0f, 2.2f, 5, 28, 15344, "on-axis distance, between rows"},
        // 1.025 m: halfway between columns 15 and 16: (15620 + 15600) / 2 + 0.5.
        {63, 100.0f, 1.025f, 5, 15, 15610, "between columns"},
        // New layout: 300 m is column 78; 1100 C is past 1000 C (row 41).
        // 16000 - 40 x 38 - 20 x 78.
        {64, 1100.0f, 300.0f, 41, 78, 12920, "new layout, last row"},
        {64, 100.0f, 1.0f, 5, 15, 15620, "new layout, inside"},
        // Just short of 1000 m the new axis has no next column either.
        {64, 100.0f, 999.9995f, 5, 87, 14180, "new layout, last column"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const bool fresh = c.layout >= 64;
        const correct_table table(c.layout, fresh ? 42 : 56, fresh ? 88 : 64, ramp_tau);
        const env_correct_param p{c.dist, 1.0f, 0.0f, 20.0f, 20.0f};
        float out = 0.0f;
        const std::string log = irtemp_output(0, [&] {
            EXPECT_EQ(enhance_distance_temp_correct(&p, table.bytes.data(), 8192, c.t, &out), 0);
        });
        EXPECT_TRUE(contains(log, fresh ? "use new correct table\n" : "use old correct table\n"));
        EXPECT_EQ(logged_int(log, "target_temp index="), c.row) << log;
        EXPECT_EQ(logged_int(log, "dist index="), c.col) << log;
        EXPECT_EQ(logged_int(log, "first read  tau="), c.tau) << log;
    }
}

TEST(EnhanceCorrection, HeadValueChoosesTheLayout) {
    // A grid written in the new 42 x 88 layout. Read with the head at 64 it
    // answers entry (5, 15); at 63 the same bytes are read as 56 x 64, and
    // entry 5 x 64 + 15 = 335 of the new layout is (3, 71): 16000 - 1420.
    const struct {
        uint16_t layout;
        long tau;
    } cases[] = {{64, 15620}, {63, 14580}, {0xFFFF, 15620}, {0, 14580}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.layout);
        correct_table table(64, 42, 88, ramp_tau);
        table.bytes[2] = static_cast<unsigned char>(c.layout & 0xFF);
        table.bytes[3] = static_cast<unsigned char>(c.layout >> 8);
        const env_correct_param p{1.0f, 1.0f, 0.0f, 20.0f, 20.0f};
        float out = 0.0f;
        const std::string log = irtemp_output(
            0, [&] { EXPECT_EQ(enhance_distance_temp_correct(&p, table.bytes.data(), 8192, 100.0f, &out), 0); });
        EXPECT_EQ(logged_int(log, "first read  tau="), c.tau) << log;
    }
}

uint16_t clear_air(int32_t, int32_t) { return 16384; }

TEST(EnhanceCorrection, VapourPressureAndCoefficient) {
    // With tau 1 everywhere and emissivity 1 the first pass gives t back, so
    // the coefficient is that of t. At 1 m the exponent is 0: tau3 = tau2.
    const correct_table table(63, 56, 64, clear_air);
    const struct {
        float hum, ta, t, dist;
        const char *pressure, *coef;
        long tau3;
        const char *why;
    } cases[] = {
        {0.0f, 20.0f, 50.0f, 1.0f, "pressure=800.000000", "coef=-0.024049", 16384, "dry air clamps to 800"},
        {1.0f, 40.0f, 50.0f, 1.0f, "pressure=3000.000000", "coef=-0.024049", 16384, "saturated clamps to 3000"},
        // 611.2 x exp(17.67 x 20 / 263.5) x 0.5 = 1168.47
        {0.5f, 20.0f, -10.0f, 10.0f, "pressure=1168.47", "coef=0.000000", 16384, "below 0 C"},
        {0.5f, 20.0f, 0.0f, 10.0f, "pressure=1168.47", "coef=0.000000", 16384, "0 C itself"},
        {0.5f, 20.0f, 1010.0f, 10.0f, "pressure=1168.47", "coef=0.000000", 16384, "past 1000 C"},
        // ((773.15 / 410.15)^4 - 1) x -0.003 - 0.04
        {0.5f, 20.0f, 500.0f, 1.0f, "pressure=1168.47", "coef=-0.074880", 16384, "upper branch"},
        // (1168 / 1425)^(ln 10 x 1.4427 x -0.024049) = 1.016015: 16384 x F
        {0.5f, 20.0f, 50.0f, 10.0f, "pressure=1168.47", "coef=-0.024049", 16646, "vapour raises tau"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const env_correct_param p{c.dist, 1.0f, c.hum, c.ta, 0.0f};
        float out = 0.0f;
        const std::string log = irtemp_output(
            0, [&] { EXPECT_EQ(enhance_distance_temp_correct(&p, table.bytes.data(), 8192, c.t, &out), 0); });
        EXPECT_TRUE(contains(log, c.pressure)) << log;
        EXPECT_TRUE(contains(log, c.coef)) << log;
        EXPECT_EQ(logged_int(log, "second read  tau="), 16384) << log;
        EXPECT_EQ(logged_int(log, "calculate  tau3="), c.tau3) << log;
    }
}

TEST(EnhanceCorrection, HandWorkedResults) {
    const struct {
        uint16_t tau;
        float hum, dist, t, want;
        const char *why;
    } cases[] = {
        {16384, 0.0f, 1.0f, 42.0f, 42.0f, "clear air, black body"},
        // tau 13107 everywhere, 1 m: temp_correct(1, 13107, 20, 50)
        {13107, 0.0f, 1.0f, 50.0f, 56.3307f, "tau 0.8"},
        // tau3 = 16646 (above): ((323.15^4 + 0.016 x 293.15^4) / 1.016)^(1/4) - 273.15
        {16384, 0.5f, 10.0f, 50.0f, 49.5888f, "vapour-corrected"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const correct_table table(63, 56, 64, [&](int32_t, int32_t) { return c.tau; });
        const env_correct_param p{c.dist, 1.0f, c.hum, 20.0f, 0.0f};
        float out = 0.0f;
        ASSERT_EQ(enhance_distance_temp_correct(&p, table.bytes.data(), 8192, c.t, &out), 0);
        EXPECT_NEAR(out, c.want, 2e-4f);
    }
}

TEST(EnhanceCorrection, RefusalsKeepTheOutput) {
    const correct_table table(63, 56, 64, ramp_tau);
    const correct_table opaque(63, 56, 64, [](int32_t, int32_t) { return uint16_t{0}; });
    const env_correct_param good{5.0f, 0.95f, 0.5f, 20.0f, 20.0f};
    const struct {
        env_correct_param p;
        const correct_table *table;
        uint32_t size;
        float t;
        const char *text;
    } cases[] = {
        {good, &table, 8191, 30.0f, "size 8191 is too small"},
        {good, &table, 8192, nan_f, "not finite"},
        {good, &table, 8192, inf_f, "not finite"},
        {{nan_f, 0.95f, 0.5f, 20.0f, 20.0f}, &table, 8192, 30.0f, "not finite"},
        {{5.0f, 0.95f, 0.5f, inf_f, 20.0f}, &table, 8192, 30.0f, "not finite"},
        {{5.0f, 0.95f, 1.5f, 20.0f, 20.0f}, &table, 8192, 30.0f, "calculate_vapor_pressure failed"},
        {{5.0f, 0.95f, -0.1f, 20.0f, 20.0f}, &table, 8192, 30.0f, "x is invalid"},
        {{5.0f, 0.0f, 0.5f, 20.0f, 20.0f}, &table, 8192, 30.0f, "temp_correct failed"},
        {good, &opaque, 8192, 30.0f, "temp_correct failed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        float out = -99.0f;
        const std::string log = irtemp_output(1, [&] {
            EXPECT_EQ(enhance_distance_temp_correct(&c.p, c.table->bytes.data(), c.size, c.t, &out), -1);
        });
        EXPECT_TRUE(contains(log, c.text)) << log;
        EXPECT_EQ(out, -99.0f);
    }
    float out = -99.0f;
    const std::string log = irtemp_output(1, [&] {
        EXPECT_EQ(enhance_distance_temp_correct(nullptr, table.bytes.data(), 8192, 30.0f, &out), -1);
        EXPECT_EQ(enhance_distance_temp_correct(&good, nullptr, 8192, 30.0f, &out), -1);
        EXPECT_EQ(enhance_distance_temp_correct(&good, table.bytes.data(), 8192, 30.0f, nullptr), -1);
    });
    EXPECT_TRUE(contains(log, "env_correct_param or correct_table or new_temp is invalid\n")) << log;
    EXPECT_EQ(out, -99.0f);
}

}  // namespace
