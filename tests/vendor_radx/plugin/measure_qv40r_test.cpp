// Class-D model: expected values are worked out by hand from the model's
// steps (single precision, halves away from zero), never by running the
// code under test. The hand header zeroes the shutter and drift terms and
// makes o3 = o4 = 1, so x is the raw count itself.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "measure_qv40r.h"
#include "sample_native.h"

namespace {

using namespace radx;
using samples::class_d_calibration;

// curve[i] = i - 5750 tenths: one tenth per index, so every index moves
// the temperature and rounding of the index shows.
std::vector<int16_t> linear_curve() {
    std::vector<int16_t> c(16384);
    for (int i = 0; i < 16384; ++i) c[i] = static_cast<int16_t>(i - 5750);
    return c;
}

class_d_calibration hand_calibration() {
    class_d_calibration c;
    c.k1 = 2.0f;
    c.kk = 250;            // Tref 25.0 = shutter at FFC: o0 = 0
    c.shutter_ffc = 25.0f;
    c.sensor_now = 31.0f;  // no drift since the FFC: o1 = 0
    c.sensor_ffc = 31.0f;
    c.b1 = c.b2 = 0.0f;
    c.kf = 79.0f;          // o3 = 1
    c.d1 = c.d2 = 0;       // o4 = 1 at humidity 70
    c.count_offset = 24000;
    return c;
}

std::vector<uint8_t> header_with(const class_d_calibration &c) { return samples::class_d_header(c); }

TEST(Qv40rIndexOf, HandCases) {
    const auto lin = linear_curve();
    const auto steps = samples::native_curve();   // eight entries per tenth
    const struct {
        const std::vector<int16_t> *curve;
        float t;
        int32_t resume;
        int32_t want;
        const char *why;
    } cases[] = {
        {&lin, 25.0f, 0, 6000, "curve[5999] = 249 < 250 <= curve[6000]"},
        {&lin, 25.04f, 0, 6000, "250.4 rounds to 250"},
        {&lin, -25.06f, 0, 5499, "-250.6 rounds away from zero to -251"},
        {&lin, -575.0f, 0, 0, "at or below the first entry"},
        {&lin, 1063.3f, 0, 16383, "at the last entry"},
        {&lin, 3000.0f, 0, 16383, "above the whole curve"},
        {&steps, 25.0f, 0, 6000, "first entry of the run holding 250"},
        {&steps, 25.0f, 6000, 6000, "resuming: the previous index is still a candidate"},
        {&steps, 25.1f, 6000, 6008, "resuming: the next run"},
        {&steps, 30.0f, 6000, 6400, "resuming far below"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(qv40r::index_of(c.curve->data(), c.t, c.resume), c.want);
    }
}

TEST(Qv40rModel, DerivedCoefficientsOfTheHandHeader) {
    const auto curve = linear_curve();
    const auto h = header_with(hand_calibration());
    qv40r::coefficients k;
    ASSERT_EQ(qv40r::prepare(h.data(), curve.data(), k), 0);
    EXPECT_EQ(k.o0, 0.0f);
    EXPECT_EQ(k.o1, 0.0f);
    EXPECT_EQ(k.o2, 0.0f);
    EXPECT_EQ(k.o3, 1.0f);
    EXPECT_EQ(k.o4, 1.0f);
    EXPECT_EQ(k.c0, 24000);   // 4 x index of 25.0 degC
    EXPECT_EQ(k.count_offset, 24000);
}

TEST(Qv40rModel, DistanceTermIsSigned) {
    // Distance 5 m: Distance - 50 = -45. o4 = 1 x (1 x 2025 / 1e5 + 1 -
    // 10 x (-45) / 1e5) = 1.02025 + 0.0045 = 1.02475. As wrapped unsigned
    // products the term would be about 4e4 and every reading absurd.
    auto cal = hand_calibration();
    cal.d1 = 1;
    cal.d2 = 10;
    const auto curve = linear_curve();
    const auto h = header_with(cal);
    qv40r::coefficients k;
    ASSERT_EQ(qv40r::prepare(h.data(), curve.data(), k), 0);
    EXPECT_NEAR(k.o4, 1.02475f, 1e-6f);

    // Humidity 90 %: ((90 - 70) / 6.4 + 70) / 70 = 73.125 / 70.
    cal.humidity = 90;
    cal.d1 = cal.d2 = 0;
    const auto h90 = header_with(cal);
    ASSERT_EQ(qv40r::prepare(h90.data(), curve.data(), k), 0);
    EXPECT_NEAR(k.o4, 73.125f / 70.0f, 1e-6f);
}

TEST(Qv40rModel, HandWorkedTemperatures) {
    // x = count; index = round(x / 4); base = (index - 5750) / 10.
    // Emissivity 100 gives base back up to float noise, then KJ and DB.
    // Emissivity 95, reflection 23.0: T = ((B^4 - 296^4) x 100 / 95 +
    // 296^4)^(1/4) with B = base + 273, worked in single precision.
    const auto curve = linear_curve();
    const struct {
        uint16_t count, emiss;
        int16_t reflection;
        uint16_t kj;
        int16_t db;
        float want_c;
        int16_t want_tenths;
        const char *why;
    } cases[] = {
        {24000, 100, 230, 101, 5, 25.75f, 257, "25.0 x 1.01 + 0.5"},
        {24002, 100, 230, 101, 5, 25.851f, 258, "6000.5 rounds away to 6001: 25.1"},
        {23998, 100, 230, 101, 5, 25.75f, 257, "5999.5 rounds away to 6000"},
        {28000, 100, 230, 101, 5, 126.75f, 1267, "index 7000: 125.0 x 1.01 + 0.5"},
        {24000, 95, 230, 100, 0, 25.1042f, 251, "warmer than the curve: 5 % reflection of 23 degC"},
        {28000, 95, 230, 100, 0, 128.5859f, 1285, "index 7000 at 0.95"},
        {24000, 50, 600, 100, 0, -30.1893f, -301, "half emissivity before a 60 degC background"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        auto cal = hand_calibration();
        cal.emiss = c.emiss;
        cal.reflection = c.reflection;
        cal.kj = c.kj;
        cal.db = c.db;
        const auto h = header_with(cal);
        qv40r::coefficients k;
        ASSERT_EQ(qv40r::prepare(h.data(), curve.data(), k), 0);
        EXPECT_NEAR(qv40r::count_to_celsius(c.count, k, curve.data()), c.want_c, 2e-3f);
        int16_t tenths = 0;
        ASSERT_EQ(qv40r::point_tenths(h.data(), curve.data(), c.count, tenths), 0);
        EXPECT_EQ(tenths, c.want_tenths);
    }
}

TEST(Qv40rModel, CorrectedIndexClampsInsteadOfWrapping) {
    // KF 158 makes o3 = 2: count 65535 gives x = 24000 + 41535 x 2 =
    // 107070, beyond 16 bits. Clamped it stays the hottest index; wrapped
    // (107070 - 65536 = 41534) it would read as a mid-scale pixel.
    auto cal = hand_calibration();
    cal.kf = 158.0f;
    const auto curve = linear_curve();
    const auto h = header_with(cal);
    qv40r::coefficients k;
    ASSERT_EQ(qv40r::prepare(h.data(), curve.data(), k), 0);
    EXPECT_EQ(qv40r::corrected_index(65535, k), 65535);
    EXPECT_EQ(qv40r::corrected_index(0, k), 0);   // x = 24000 - 48000 < 0
    int16_t tenths = 0;
    ASSERT_EQ(qv40r::point_tenths(h.data(), curve.data(), 65535, tenths), 0);
    EXPECT_GT(tenths, 10000);   // curve[16383] = 1063.3 degC, not curve[10384]
}

TEST(Qv40rModel, NegativeRadicandReadsAsAbsoluteZero) {
    // Object -40 degC (count 21400: index 5350), emissivity 0.10, a 500
    // degC background: 10 x 233^4 - 9 x 773^4 < 0. The root is taken of 0:
    // T = 0 K, result (0 - 273) x 100 / 100 = -273.0.
    auto cal = hand_calibration();
    cal.emiss = 10;
    cal.reflection = 5000;
    const auto curve = linear_curve();
    const auto h = header_with(cal);
    qv40r::coefficients k;
    ASSERT_EQ(qv40r::prepare(h.data(), curve.data(), k), 0);
    const float t = qv40r::count_to_celsius(21400, k, curve.data());
    EXPECT_FALSE(std::isnan(t));
    EXPECT_EQ(t, -273.0f);
}

TEST(Qv40rModel, HeaderTemperaturesAndShutterCount) {
    const auto curve = samples::native_curve();
    std::vector<uint16_t> raw(4, 24000);
    std::vector<int16_t> out(4, 7);
    {
        SCOPED_TRACE("a sensor temperature below -273.5 refuses the frame");
        auto cal = hand_calibration();
        cal.sensor_now = -274.0f;
        const auto h = header_with(cal);
        EXPECT_EQ(qv40r::measure_frame_tenths(h.data(), curve.data(), raw.data(), 4, out.data()), -7);
        int16_t t = 0;
        EXPECT_EQ(qv40r::point_tenths(h.data(), curve.data(), 0, t), -7);
    }
    {
        SCOPED_TRACE("NaN in the table is refused the same way");
        auto cal = hand_calibration();
        cal.shutter_power_on = std::numeric_limits<float>::quiet_NaN();
        const auto h = header_with(cal);
        EXPECT_EQ(qv40r::measure_frame_tenths(h.data(), curve.data(), raw.data(), 4, out.data()), -7);
    }
    {
        SCOPED_TRACE("a shutter colder than the curve: c0 = 0");
        auto cal = hand_calibration();
        cal.shutter_ffc = -60.0f;   // below curve[0] = -50.0
        const auto h = header_with(cal);
        EXPECT_EQ(qv40r::measure_frame_tenths(h.data(), curve.data(), raw.data(), 4, out.data()), -4);
        int16_t t = 0;
        EXPECT_EQ(qv40r::point_tenths(h.data(), curve.data(), 1234, t), 0);
        EXPECT_EQ(t, -2730);
    }
    EXPECT_EQ(out, std::vector<int16_t>(4, 7)) << "a refused frame writes nothing";
}

TEST(Qv40rInverse, HandWorkedCounts) {
    // Emissivity 100, KJ 100, DB 0: 25.0 degC is curve index 6000 on the
    // sample curve (first entry holding 250), i4 = 24000, count = 24000 -
    // c0 (24000) + offset 24000 = 24000. -20.0 degC: index (-200 + 500) x 8
    // = 2400, count 9600 - 24000 + 24000 = 9600.
    const auto curve = samples::native_curve();
    const auto h = header_with(hand_calibration());
    std::vector<uint16_t> counts;
    ASSERT_EQ(qv40r::rfind_counts(h.data(), curve.data(), {-200, 250}, counts), 0);
    EXPECT_EQ(counts, (std::vector<uint16_t>{9600, 24000}));
    EXPECT_EQ(qv40r::rfind_counts(h.data(), curve.data(), {250, 249}, counts), -7) << "falling temperatures";
}

TEST(Qv40rInverse, SameCurveIndexTwiceStaysMonotonic) {
    // At emissivity 0.95 the curve temperature moves less than the object
    // temperature, so neighbouring tenths can need the same curve index.
    // Each must get that index's count, never 0.
    const auto curve = samples::native_curve();
    for (const uint16_t emiss : {95, 50, 100}) {
        SCOPED_TRACE(emiss);
        auto cal = hand_calibration();
        cal.emiss = emiss;
        const auto h = header_with(cal);
        std::vector<int16_t> temps;
        for (int16_t t = -200; t <= 1200; ++t) temps.push_back(t);
        std::vector<uint16_t> counts;
        ASSERT_EQ(qv40r::rfind_counts(h.data(), curve.data(), temps, counts), 0);
        for (size_t i = 1; i < counts.size(); ++i) ASSERT_LE(counts[i - 1], counts[i]) << "at " << temps[i];
        EXPECT_GT(counts.back(), counts.front());
    }
}

TEST(Qv40rInverse, OutOfSensorCountsClamp) {
    // KF 7.9 (o3 = 0.1): 154.7 degC needs 4 x 16383 - 24000 = 41532 / 0.1
    // + 24000 counts, far above 65535; -50 degC needs -24000 / 0.1 + 24000
    // below 0.
    auto cal = hand_calibration();
    cal.kf = 7.9f;
    const auto curve = samples::native_curve();
    const auto h = header_with(cal);
    std::vector<uint16_t> counts;
    ASSERT_EQ(qv40r::rfind_counts(h.data(), curve.data(), {-500, 1547}, counts), 0);
    EXPECT_EQ(counts, (std::vector<uint16_t>{0, 65535}));
}

}  // namespace
