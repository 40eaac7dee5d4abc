// Fixed-point calibration: KE/BE in both forms (from the polynomial and from
// a NUC table), Kn/Bn, recalibration and the NUC conversions. Expected
// values are worked through in the comments with the exact shifts.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <vector>

#include "log_capture.h"
#include "razuduzar.h"

namespace {

// c1 = 2^21 makes c1 T / 2^20 = 2 T: N(300 K) = 600 + c0.
constexpr nuc_factor linear_factor{1000, 1 << 21, 0};
// Same c0 and c1 as linear_factor, plus c2 = 1000. Its c2 T^2 term joins c1 T before the 20-bit
// shift: at 300 K it adds 90000000, which moves N from 1600 to 1686 in the rounded form and to
// 1685 in the truncated single-precision form.
constexpr nuc_factor curved_factor{1000, 1 << 21, 1000};

// table[i] = 4000 + i (1/16 K): NUC 2i for a temperature of (4000 + i) / 16 K.
std::vector<uint16_t> linear_nuc_table() {
    // Values rise by exactly 1 per index, so a count of 4000 + i sixteenths of a kelvin is found
    // at index i and answered as NUC 2i. For example, 300 K gives 4800, then index 800, then NUC
    // 1600.
    std::vector<uint16_t> t(IRTEMP_NUC_TABLE_ENTRIES);
    for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<uint16_t>(4000 + i);
    return t;
}

// One calculation row: environment, NUC polynomial, gain selector, expected KE and BE, and a label
// that SCOPED_TRACE prints when a row fails.
struct ke_be_case {
    env_param env;
    nuc_factor factor;
    uint8_t gain;
    int32_t ke, be;
    const char *why;
};

// The first form scales E and Tau so that 128 means 1 and takes Ta and Tu in whole kelvin. Gain 2
// gets no temperature range check (see FirstFormChecks), which lets the extreme row reach the
// polynomial's clamp.
TEST(KeBe, FirstForm) {
    const ke_be_case cases[] = {
        // E = Tau = 128: p = q = 0, KE = 16383 x 16384 / 16384, BE = 8192 >> 14.
        {{128, 128, 300, 300}, linear_factor, 1, 16383, 0, "E = Tau = 1"},
        // p = (64 << 14) / 64 = 16384; q = (28 << 21) / 6400 = 9175;
        // KE = 268419072 / 6400 = 41940.
        // N(300) = ((300 (300000 + 2^21) + 2^19) >> 20) + 1000 = 686 + 1000;
        // N(290) = ((290 (290000 + 2^21) + 2^19) >> 20) + 1000 = 660 + 1000;
        // BE = (9175 x 1686 + 16384 x 1660 + 8192) >> 14 = 42674682 >> 14.
        {{64, 100, 300, 290}, curved_factor, 1, 41940, 2604, "worked"},
        // Any Ta with gain 2; a huge c2 with a huge Ta stays defined (the
        // polynomial clamps to 0 .. 16383) and p = q = 0 keeps BE at 0.
        {{128, 128, 2000000000, -2000000000}, {0, 0, INT32_MAX}, 2, 16383, 0, "gain 2, extreme"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        kb_pair out{};
        // ASSERT ends the test on a nonzero return, so the checks below never read an out that was
        // not written.
        ASSERT_EQ(calculate_KE_and_BE(&c.env, &c.factor, c.gain, &out), 0);
        EXPECT_EQ(out.k, c.ke);
        EXPECT_EQ(out.b, c.be);
    }
}

// The new form uses Q14 for E and Tau (16384 means 1) and sixteenths of a kelvin for Ta and Tu, so
// 4800 is 300 K. Gain 7, like 255 in NewFormChecks, passes without a temperature range check.
TEST(KeBe, NewForm) {
    const ke_be_case cases[] = {
        // E = Tau = 16384: KE = 2^42 / 2^28, BE 0.
        {{16384, 16384, 4800, 4800}, linear_factor, 1, 16384, 0, "E = Tau = 1"},
        // p = (8192 << 14) / 8192 = 16384; q = (4096 << 28) / 100663296 = 10922;
        // KE = 2^42 / 100663296 = 43690.
        // N(4800) = (((2^21 x 4800) >> 4) + 2^19) >> 20) + 1000 = 1600, N(4640) = 1580;
        // BE = (16384 x 1580 + 10922 x 1600 + 8192) >> 14 = 43370112 >> 14.
        {{8192, 12288, 4800, 4640}, linear_factor, 1, 43690, 2647, "worked"},
        // c2 = 64 adds (64 x 4800^2) >> 8 = 5760000 before the shift: N(4800) =
        // (635429888 >> 20) + 1000 = 1605, N(4640) = 1585;
        // BE = (16384 x 1585 + 10922 x 1605 + 8192) >> 14 = 43506642 >> 14 = 2655.4.
        {{8192, 12288, 4800, 4640}, {1000, 1 << 21, 64}, 1, 43690, 2655, "worked, quadratic"},
        {{16384, 16384, INT32_MAX, INT32_MIN}, {0, INT32_MAX, INT32_MAX}, 7, 16384, 0, "gain 7, extreme"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        kb_pair out{};
        ASSERT_EQ(calculate_new_KE_and_BE(&c.env, &c.factor, c.gain, &out), 0);
        EXPECT_EQ(out.k, c.ke);
        EXPECT_EQ(out.b, c.be);
    }
}

// Validation row: whether the call should succeed and, for a refusal, the log fragment that must
// appear. Passing rows leave the text empty.
struct check_case {
    env_param env;
    uint8_t gain;
    bool ok;
    const char *text;
};

// Bounds read off the rows: gain 1 takes Ta and Tu from 230 to 430 K, gain 0 from 230 to 873 K,
// and gain 2 takes anything. E of 0 or 129 and Tau of 0 or 129 are refused.
TEST(KeBe, FirstFormChecks) {
    const check_case cases[] = {
        {{128, 128, 429, 300}, 1, true, ""},
        {{128, 128, 430, 230}, 1, true, ""},
        {{128, 128, 431, 300}, 1, false, "] Ta or Tu is invalid in high gain mode\n"},
        {{128, 128, 300, 431}, 1, false, "] Ta or Tu is invalid in high gain mode\n"},
        {{128, 128, 229, 300}, 1, false, "] Ta or Tu is invalid in high gain mode\n"},
        {{128, 128, 873, 873}, 0, true, ""},
        {{128, 128, 874, 300}, 0, false, "] Ta or Tu is invalid in low gain mode\n"},
        {{128, 128, 300, 229}, 0, false, "] Ta or Tu is invalid in low gain mode\n"},
        {{128, 128, 5000, -5}, 2, true, ""},
        {{0, 128, 300, 300}, 1, false, "] EMS is invalid\n"},
        {{129, 128, 300, 300}, 1, false, "] EMS is invalid\n"},
        {{128, 0, 300, 300}, 1, false, "] TAU is invalid\n"},
        {{1, 129, 300, 300}, 1, false, "] TAU is invalid\n"},
    };
    for (const auto &c : cases) {
        // Ta tells apart rows that share the same message text.
        SCOPED_TRACE(c.env.ta);
        SCOPED_TRACE(c.text);
        // The preset values show whether a refused call wrote to out; only k is checked below.
        kb_pair out{-5, -6};
        const std::string log =
            irtemp_output(1, [&] { EXPECT_EQ(calculate_KE_and_BE(&c.env, &linear_factor, c.gain, &out), c.ok ? 0 : -1); });
        if (!c.ok) {
            EXPECT_TRUE(contains(log, c.text)) << log;
            // The error prefix ends its location with a slash and the function name, so this
            // confirms which entry point refused.
            EXPECT_TRUE(contains(log, "/calculate_KE_and_BE]")) << log;
            EXPECT_EQ(out.k, -5);
        }
    }
}

TEST(KeBe, NewFormChecks) {
    // In sixteenths of a kelvin, gain 1 accepts 3680 to 6880 (230 to 430 K) and gain 0 accepts up
    // to 13968 (873 K). For E = 2048 and Tau = 1, KE = 2^42 / 2^11 = 2^31, one past INT32_MAX, so
    // the last row fails by a single unit.
    const check_case cases[] = {
        {{16384, 16384, 6880, 3680}, 1, true, ""},
        {{16384, 16384, 6881, 4800}, 1, false, "] new Ta or Tu is invalid in high gain mode\n"},
        {{16384, 16384, 4800, 3679}, 1, false, "] new Ta or Tu is invalid in high gain mode\n"},
        {{16384, 16384, 13968, 3680}, 0, true, ""},
        {{16384, 16384, 13969, 4800}, 0, false, "] new Ta or Tu is invalid in low gain mode\n"},
        {{16384, 16384, 100000, 4800}, 255, true, ""},
        {{16385, 16384, 4800, 4800}, 1, false, "] new EMS is invalid\n"},
        {{16384, 0, 4800, 4800}, 1, false, "] new TAU is invalid\n"},
        // 2^42 / (E x Tau) does not fit the 32-bit KE.
        {{1, 1, 4800, 4800}, 1, false, "K or B is out of range"},
        {{2048, 1, 4800, 4800}, 1, false, "K or B is out of range"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        kb_pair out{-5, -6};
        const std::string log = irtemp_output(
            1, [&] { EXPECT_EQ(calculate_new_KE_and_BE(&c.env, &linear_factor, c.gain, &out), c.ok ? 0 : -1); });
        if (!c.ok) {
            EXPECT_TRUE(contains(log, c.text)) << log;
            EXPECT_EQ(out.k, -5);
        }
    }
}

// The table forms replace the polynomial with linear_nuc_table: Ta goes to Celsius and back to
// sixteenths of a kelvin before the reverse lookup. KE here is 2^28 / 6400 = 41943.04, against
// 41940 from the polynomial form's 16383 x 16384 numerator. BE = 35659712 >> 14 = 2176.49,
// truncated to 2176.
TEST(KeBe, FromNucTable) {
    const auto table = linear_nuc_table();
    kb_pair out{};
    // Ta 300 K -> 26.85 C -> count 4800 -> i 800 -> NUC 1600; Tu 290 K -> 1280.
    // First form: KE = 2^28 / 6400 = 41943; BE = (16384 x 1280 + 9175 x 1600 + 8192) >> 14.
    env_param first{64, 100, 300, 290};
    ASSERT_EQ(calculate_org_KE_and_BE_with_nuc_t(&first, table.data(), 1, &out), 0);
    EXPECT_EQ(out.k, 41943);
    EXPECT_EQ(out.b, 2176);
    // E = Tau = 128 makes both scale factors 16384, so BE reduces to the rounding term 8192 >> 14
    // = 0.
    first = env_param{128, 128, 300, 290};
    ASSERT_EQ(calculate_org_KE_and_BE_with_nuc_t(&first, table.data(), 1, &out), 0);
    EXPECT_EQ(out.k, 16384);   // 2^28 / 2^14, unlike the polynomial form's 16383
    EXPECT_EQ(out.b, 0);
    // New form: Ta >> 4 = 300, Tu >> 4 = 290 (4655 >> 4 = 290 too).
    // BE = (16384 x 1280 + 10922 x 1600 + 8192) >> 14 = 38454912 >> 14.
    const env_param fresh{8192, 12288, 4800, 4655};
    ASSERT_EQ(calculate_new_KE_and_BE_with_nuc_t(&fresh, table.data(), 1, &out), 0);
    EXPECT_EQ(out.k, 43690);
    EXPECT_EQ(out.b, 2347);
}

TEST(KeBe, FromNucTableRefusals) {
    const auto table = linear_nuc_table();
    // In an all-zero table no pair of neighbours brackets a positive target count.
    const std::vector<uint16_t> flat(IRTEMP_NUC_TABLE_ENTRIES, 0);
    const env_param first{64, 100, 300, 290};
    const env_param fresh{8192, 12288, 4800, 4640};
    // Preset so that the final checks prove that no refusal in this test wrote to out.
    kb_pair out{-5, -6};
    std::string log = irtemp_output(1, [&] {
        EXPECT_EQ(calculate_org_KE_and_BE_with_nuc_t(&first, nullptr, 1, &out), -1);
        EXPECT_EQ(calculate_new_KE_and_BE_with_nuc_t(nullptr, table.data(), 1, &out), -1);
        EXPECT_EQ(calculate_new_KE_and_BE_with_nuc_t(&fresh, table.data(), 1, nullptr), -1);
    });
    // One message covers a null table, a null env and a null out; the double space is part of the
    // asserted text.
    EXPECT_TRUE(contains(log, "]  env_param or nuc_table or env_factor is invalid\n")) << log;
    // A table of zeros brackets nothing: the lookup fails and says so.
    log = irtemp_output(1, [&] {
        EXPECT_EQ(calculate_org_KE_and_BE_with_nuc_t(&first, flat.data(), 1, &out), -1);
        EXPECT_EQ(calculate_new_KE_and_BE_with_nuc_t(&fresh, flat.data(), 1, &out), -1);
    });
    EXPECT_TRUE(contains(log, "/calculate_org_KE_and_BE_with_nuc_t] reverse calculate NUC value failed\n")) << log;
    EXPECT_TRUE(contains(log, "/calculate_new_KE_and_BE_with_nuc_t] reverse calculate NUC value failed\n")) << log;
    // 500 K is past the 430 K bound for gain 1, so the table form applies the same range check as
    // the polynomial form and refuses without writing out.
    const env_param hot{64, 100, 500, 290};
    log = irtemp_output(1, [&] { EXPECT_EQ(calculate_org_KE_and_BE_with_nuc_t(&hot, table.data(), 1, &out), -1); });
    EXPECT_TRUE(contains(log, "Ta or Tu is invalid in high gain mode")) << log;
    EXPECT_EQ(out.k, -5);
    EXPECT_EQ(out.b, -6);
}

// A null in any of the three pointers is refused with the same message.
TEST(KeBe, NullRecords) {
    const env_param env{128, 128, 300, 300};
    kb_pair out{};
    const std::string log = irtemp_output(1, [&] {
        EXPECT_EQ(calculate_KE_and_BE(nullptr, &linear_factor, 1, &out), -1);
        EXPECT_EQ(calculate_KE_and_BE(&env, nullptr, 1, &out), -1);
        EXPECT_EQ(calculate_new_KE_and_BE(&env, &linear_factor, 1, nullptr), -1);
    });
    EXPECT_TRUE(contains(log, "data is NULL")) << log;
}

// With kn_bn_param read as {p, q, r} and kt_info as {s, k1}, the rows follow g = ((k1 + 1 + r - q)
// << 14) / p, Kn = (p x (o0 - o1) / (k1 - s)) >> 4 and Bn = (o0 << 10) - Kn x g.
TEST(KnBn, HandWorked) {
    const struct {
        kn_bn_param p;
        kt_info kt;
        int32_t o0, o1, kn, bn;
    } cases[] = {
        // g = ((200 + 1 + 20 - 10) << 14) / 2 = 1728512; Kn = (2 x 2000 / 100) >> 4 = 2;
        // Bn = (5000 << 10) - 2 x 1728512.
        {{2, 10, 20}, {100, 200}, 5000, 3000, 2, 1662976},
        // Kn = (2 x -2000 / 100) >> 4 = -40 >> 4 = -3 (arithmetic shift);
        // Bn = 3000 x 1024 + 3 x 1728512.
        {{2, 10, 20}, {100, 200}, 3000, 5000, -3, 8257536},
        // k1 below k0: g = ((100 + 1 + 0 - 0) << 14) / -4 = -413696;
        // Kn = (-4 x 1600 / -100) >> 4 = 64 >> 4 = 4; Bn = 1600 x 1024 + 4 x 413696.
        {{-4, 0, 0}, {200, 100}, 1600, 0, 4, 3293184},
    };
    for (const auto &c : cases) {
        // The expected Bn differs on every row, so it serves as the trace label.
        SCOPED_TRACE(c.bn);
        kb_pair out{};
        ASSERT_EQ(calculate_Kn_and_Bn(&c.p, &c.kt, c.o0, c.o1, &out), 0);
        EXPECT_EQ(out.k, c.kn);
        EXPECT_EQ(out.b, c.bn);
    }
}

// Each refusal leaves out as preset. Equal kt_info fields, which would zero the divisor of Kn, and
// a zero first kn_bn_param field, the divisor of g, are both refused.
TEST(KnBn, Refusals) {
    const struct {
        kn_bn_param p;
        kt_info kt;
        int32_t o0, o1;
        const char *text;
    } cases[] = {
        {{2, 10, 20}, {100, 100}, 5000, 3000, "kt_info is invalid"},
        {{0, 10, 20}, {100, 200}, 5000, 3000, "p0 is 0"},
        // (65535 + 1 + 65535 + 32768) << 14 passes 32 bits: g does not fit.
        {{1, -32768, 65535}, {0, 65535}, 0, 0, "out of range"},
        // o0 - o1 passes 32 bits; Kn = (32767 x (2^32 - 1) / 1) >> 4 does not fit.
        {{32767, 0, 0}, {0, 1}, INT32_MAX, INT32_MIN, "out of range"},
        // Kn fits, but (o0 << 10) - Kn x g does not.
        {{1, 0, 0}, {0, 1}, INT32_MAX, 0, "out of range"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        kb_pair out{-5, -6};
        const std::string log = irtemp_output(1, [&] { EXPECT_EQ(calculate_Kn_and_Bn(&c.p, &c.kt, c.o0, c.o1, &out), -1); });
        EXPECT_TRUE(contains(log, c.text)) << log;
        EXPECT_EQ(out.k, -5);
        EXPECT_EQ(out.b, -6);
    }
    const kn_bn_param p{2, 10, 20};
    const kt_info kt{100, 200};
    kb_pair out{};
    // These null checks run without capture; the sinks stay at level 2 from the last
    // irtemp_output, so nothing prints.
    EXPECT_EQ(calculate_Kn_and_Bn(nullptr, &kt, 1, 0, &out), -1);
    EXPECT_EQ(calculate_Kn_and_Bn(&p, nullptr, 1, 0, &out), -1);
    EXPECT_EQ(calculate_Kn_and_Bn(&p, &kt, 1, 0, nullptr), -1);
}

// Single-point recalibration sets K' to 1024 whatever the input K. B' takes up the whole offset,
// so that a reading of x maps to 1024 times the given temperature.
TEST(Recalibrate, SinglePoint) {
    const kb_pair kb{1000, 500};
    kb_pair out{};
    // B' = trunc(1024 x 25.5 - (100 x 1000 + 500)) = 26112 - 100500
    ASSERT_EQ(single_point_recalibrate_KB(&kb, 100, 25.5, &out), 0);
    EXPECT_EQ(out.k, 1024);
    EXPECT_EQ(out.b, -74388);
    // trunc(1024 x 0.3 - 0) = trunc(307.2)
    const kb_pair zero{0, 0};
    ASSERT_EQ(single_point_recalibrate_KB(&zero, 5, 0.3, &out), 0);
    EXPECT_EQ(out.b, 307);
    out = kb_pair{-5, -6};
    const std::string log = irtemp_output(1, [&] {
        EXPECT_EQ(single_point_recalibrate_KB(&kb, 100, std::numeric_limits<double>::quiet_NaN(), &out), -1);
        // 1024 x 1e12 is far past INT32_MAX, so B' cannot fit and the call refuses.
        EXPECT_EQ(single_point_recalibrate_KB(&kb, 100, 1e12, &out), -1);
        EXPECT_EQ(single_point_recalibrate_KB(nullptr, 100, 1.0, &out), -1);
    });
    EXPECT_TRUE(contains(log, "out of range")) << log;
    EXPECT_TRUE(contains(log, "data is NULL")) << log;
    EXPECT_EQ(out.k, -5);
}

// Two points fix both values: K' = trunc(2^20 (t0 - t1) / (K (x0 - x1))) and B' = trunc(1024 t0 -
// K' (x0 K + B) / 1024). Both are truncated toward zero.
TEST(Recalibrate, DoublePoint) {
    const struct {
        kb_pair kb;
        int32_t x0, x1;
        double t0, t1;
        int32_t k, b;
    } cases[] = {
        // K' = trunc(2^20 x 20 / (1000 x 1024)) = trunc(20.48);
        // B' = trunc(51200 - 20 x 2048000 / 1024)
        {{1024, 0}, 2000, 1000, 50.0, 30.0, 20, 11200},
        // K' = trunc(2^20 x 40.25 / 2000000) = 21;
        // B' = trunc(61696 - 21 x 3000300 / 1024) = trunc(166.41)
        {{1000, 300}, 3000, 1000, 60.25, 20.0, 21, 166},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.b);
        kb_pair out{};
        ASSERT_EQ(double_point_recalibrate_KB(&c.kb, c.x0, c.x1, c.t0, c.t1, &out), 0);
        EXPECT_EQ(out.k, c.k);
        EXPECT_EQ(out.b, c.b);
    }
    kb_pair out{-5, -6};
    const kb_pair kb{1024, 0};
    const kb_pair flat{0, 0};
    const std::string log = irtemp_output(1, [&] {
        // Equal x values and K = 0 both zero the divisor of K', and they share one message.
        EXPECT_EQ(double_point_recalibrate_KB(&kb, 1000, 1000, 50.0, 30.0, &out), -1);
        EXPECT_EQ(double_point_recalibrate_KB(&flat, 2000, 1000, 50.0, 30.0, &out), -1);
        EXPECT_EQ(double_point_recalibrate_KB(&kb, 2000, 1000, std::numeric_limits<double>::infinity(), 30.0, &out), -1);
        EXPECT_EQ(double_point_recalibrate_KB(&kb, 2000, 1000, 50.0, 30.0, nullptr), -1);
    });
    EXPECT_TRUE(contains(log, "x0 equals x1 or K is 0")) << log;
    EXPECT_EQ(out.k, -5);
}

// EXPECT_EQ on doubles is exact here: 4712 / 1024 is a binary fraction, and 2147483647 x 65535 is
// below 2^53, so dividing it by 1024 loses nothing.
TEST(EnvTemp, InDouble) {
    double out = 0.0;
    // ((2 x 1000 + 100) x 2048 / 1024 + 512) / 1024 = 4712 / 1024
    ASSERT_EQ(env_temp_calculate(2, 100, 2048, 512, 1000, &out), 0);
    EXPECT_EQ(out, 4.6015625);
    // Products past 32 bits stay exact in double.
    ASSERT_EQ(env_temp_calculate(INT32_MAX, 0, 1024, 0, 65535, &out), 0);
    EXPECT_EQ(out, 2147483647.0 * 65535.0 / 1024.0);
    EXPECT_EQ(env_temp_calculate(1, 1, 1, 1, 1, nullptr), -1);
}

TEST(NucFromTemperature, PolynomialInSinglePrecision) {
    const struct {
        nuc_factor f;
        float t;
        uint16_t want;
    } cases[] = {
        // x = 300 K: (2^21 x 300) / 2^20 + 1000
        {linear_factor, 26.85f, 1600},
        // (1000 x 90000 + 629145600) / 2^20 + 1000 = 1685.83
        {curved_factor, 26.85f, 1685},
    };
    for (const auto &c : cases) {
        uint16_t nuc = 0;
        ASSERT_EQ(calculate_nuc_with_nuc_factor(&c.f, c.t, &nuc), 0);
        EXPECT_EQ(nuc, c.want);
    }
    uint16_t nuc = 9;
    // c0 = -5000 pulls the 300 K result down to 600 - 5000 = -4400. This form refuses it as out of
    // range, while the double form below clamps the same factor to 0.
    const nuc_factor negative{-5000, 1 << 21, 0};
    const std::string log = irtemp_output(1, [&] {
        EXPECT_EQ(calculate_nuc_with_nuc_factor(&negative, 26.85f, &nuc), -1);
        EXPECT_EQ(calculate_nuc_with_nuc_factor(&linear_factor, std::numeric_limits<float>::quiet_NaN(), &nuc), -1);
        EXPECT_EQ(calculate_nuc_with_nuc_factor(nullptr, 26.85f, &nuc), -1);
    });
    EXPECT_TRUE(contains(log, "out of range")) << log;
    EXPECT_TRUE(contains(log, "data is invalid")) << log;
    EXPECT_EQ(nuc, 9);
}

// Kelvin double input gets 2^19 of rounding before the 20-bit shift and is then clamped to 0 to
// 16383. A null factor or a non-finite input is refused.
TEST(NucFromTemperature, ReverseWithEnvCorrect) {
    const struct {
        nuc_factor f;
        double x;
        uint16_t want;
    } cases[] = {
        {linear_factor, 300.0, 1600},            // (629145600 + 2^19) / 2^20 + 1000 = 1600.5
        {curved_factor, 300.0, 1686},            // (90000000 + 629145600 + 2^19) / 2^20 + 1000
        {{20000, 1 << 21, 0}, 300.0, 16383},     // above 14 bits
        {{-5000, 1 << 21, 0}, 300.0, 0},         // negative saturates at 0
    };
    for (const auto &c : cases) {
        uint16_t nuc = 0;
        ASSERT_EQ(reverse_calc_NUC_with_env_correct(&c.f, c.x, &nuc), 0);
        EXPECT_EQ(nuc, c.want);
    }
    uint16_t nuc = 9;
    const std::string log = irtemp_output(1, [&] {
        EXPECT_EQ(reverse_calc_NUC_with_env_correct(nullptr, 300.0, &nuc), -1);
        EXPECT_EQ(reverse_calc_NUC_with_env_correct(&linear_factor, std::numeric_limits<double>::infinity(), &nuc), -1);
    });
    EXPECT_TRUE(contains(log, "nuc_factor is NULL")) << log;
    EXPECT_EQ(nuc, 9);
}

// env_factor is read as {k in Q14, b}. With correction, x gives (x k >> 14) - b; without
// correction, it gives ((x + b) << 14) / k; both are clamped to 0 to 16383. Row four: (65535 <<
// 14) / INT32_MAX = 1073725440 / 2147483647 truncates to 0. Row five: (100 << 14) / -16384 = -100,
// clamped to 0.
TEST(NucFromEnvFactor, BothDirections) {
    const struct {
        env_factor f;
        uint16_t x, with, without;
    } cases[] = {
        // k = 2.0 in Q14, b = 100: (1000 x 32768 >> 14) - 100 = 1900;
        // ((100 + 1000) << 14) / 32768 = 550
        {{32768, 100}, 1000, 1900, 550},
        {{32768, 100}, 10000, 16383, 5050},     // 19900 is past 14 bits
        {{32768, 5000}, 1000, 0, 3000},          // 2000 - 5000 < 0 saturates at 0
        {{INT32_MAX, 0}, 65535, 16383, 0},       // 64-bit product
        {{-16384, 0}, 100, 0, 0},                // negative results saturate at 0
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.with);
        uint16_t with = 1, without = 1;
        ASSERT_EQ(recalc_NUC_with_env_correct(&c.f, c.x, &with), 0);
        ASSERT_EQ(reverse_calc_NUC_without_env_correct(&c.f, c.x, &without), 0);
        EXPECT_EQ(with, c.with);
        EXPECT_EQ(without, c.without);
    }
    uint16_t nuc = 9;
    const env_factor zero_k{0, 100};
    // k = 0 would divide by zero in the direction without correction, so that direction refuses
    // it.
    std::string log = irtemp_output(1, [&] { EXPECT_EQ(reverse_calc_NUC_without_env_correct(&zero_k, 100, &nuc), -1); });
    EXPECT_TRUE(contains(log, "k is 0")) << log;
    log = irtemp_output(1, [&] {
        EXPECT_EQ(recalc_NUC_with_env_correct(nullptr, 100, &nuc), -1);
        EXPECT_EQ(reverse_calc_NUC_without_env_correct(nullptr, 100, &nuc), -1);
    });
    EXPECT_TRUE(contains(log, "env_factor is NULL")) << log;
    // nuc keeps its preset 9 through every refusal in this test.
    EXPECT_EQ(nuc, 9);
}

}  // namespace
