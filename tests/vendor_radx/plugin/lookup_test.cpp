// The discrete table of a class-D camera object and its two lookups,
// including the clamping warnings at both ends.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ir_camera_qv40r.h"
#include "plugin_fixture.h"
#include "plugin_log.h"
#include "rjpeg_parser.h"
#include "sample_native.h"

namespace {

using namespace radx;

// Shutter and drift terms zero, KJ 101, DB 5: count c reads
// (c / 32 - 50.0) x 1.01 + 0.5 degC on the sample curve.
std::unique_ptr<ir_camera_qv40r> hand_camera() {
    samples::class_d_calibration c;
    c.kk = 250;
    c.shutter_ffc = 25.0f;
    c.sensor_now = c.sensor_ffc = 31.0f;
    c.d1 = c.d2 = 0;
    c.kj = 101;
    c.db = 5;
    const auto file = samples::class_d_file(samples::class_d_header(c),
                                            samples::counts_payload(std::vector<uint16_t>(640 * 512, 24000)),
                                            samples::curve_payload(samples::native_curve()));
    ir_rjpeg_info info;
    if (ir_parse_rjpeg_from_data(file.data(), static_cast<int32_t>(file.size()), info) != 0) return nullptr;
    auto cam = std::make_unique<ir_camera_qv40r>(std::move(info));
    cam->init_common_child();
    return cam->init_error_count == 0 ? std::move(cam) : nullptr;
}

std::string with_log(const std::function<void()> &f) {
    plugin_logger().set_threshold(log::W);
    radx::test::stdout_capture out;
    f();
    plugin_logger().set_threshold(0);
    return out.text();
}

TEST(DiscreteTable, BuiltFromTheRangeOfTheModel) {
    const auto cam = hand_camera();
    ASSERT_NE(cam, nullptr);
    // Count 65535: index 16383, 154.7 x 1.01 + 0.5 = 156.747 -> 1567.
    // Count 0: -50.0 x 1.01 + 0.5 = -50.0, one float step from -500/-499.
    EXPECT_EQ(cam->temp_lut.back(), 1567);
    EXPECT_NEAR(cam->temp_lut.front(), -500, 1);
    EXPECT_EQ(cam->lut_length, static_cast<uint32_t>(cam->temp_lut.back() - cam->temp_lut.front() + 1));
    for (size_t i = 1; i < cam->lut_length; ++i) {
        ASSERT_EQ(cam->temp_lut[i], cam->temp_lut[i - 1] + 1);
        ASSERT_LE(cam->ad_lut[i - 1], cam->ad_lut[i]);
    }
    // 25.7 degC: (25.7 - 0.5) x 100 / 101 = 24.9505 rounds to 250 tenths,
    // curve index 6000, i4 24000, count 24000 - 24000 + 24000.
    EXPECT_EQ(cam->ad_lut[257 - cam->temp_lut.front()], 24000);
}

TEST(DiscreteTable, Lookups) {
    const auto cam = hand_camera();
    ASSERT_NE(cam, nullptr);
    const float lowest = cam->temp_lut.front() / 10.0f, highest = cam->temp_lut.back() / 10.0f;

    std::string log = with_log([&] { EXPECT_EQ(cam->convert_temp_to_ad(25.7f), 24000); });
    EXPECT_EQ(log, "");
    log = with_log([&] { EXPECT_EQ(cam->convert_temp_to_ad(-100.0f), cam->ad_lut.front()); });
    EXPECT_NE(log.find("[W]"), std::string::npos);
    EXPECT_NE(log.find("temp -100.000000 exceed range ["), std::string::npos) << log;
    log = with_log([&] { EXPECT_EQ(cam->convert_temp_to_ad(300.0f), cam->ad_lut.back()); });
    EXPECT_NE(log.find("temp 300.000000 exceed range"), std::string::npos) << log;

    log = with_log([&] { EXPECT_EQ(cam->convert_ad_to_temp(0), lowest); });
    EXPECT_NE(log.find("ad 0 exceed range [" + std::to_string(cam->ad_lut.front())), std::string::npos) << log;
    log = with_log([&] { EXPECT_EQ(cam->convert_ad_to_temp(65535), highest); });
    EXPECT_NE(log.find("ad 65535 exceed range"), std::string::npos) << log;

    // A count equal to an entry that rises above its neighbour reads that
    // entry; a count just above it reads the next rising entry.
    for (size_t i = 1; i + 1 < cam->lut_length; i += 37) {
        if (cam->ad_lut[i - 1] == cam->ad_lut[i]) continue;
        SCOPED_TRACE(i);
        log = with_log([&] { EXPECT_EQ(cam->convert_ad_to_temp(cam->ad_lut[i]), cam->temp_lut[i] / 10.0f); });
        EXPECT_EQ(log, "");
        size_t next = i + 1;
        while (next < cam->lut_length - 1 && cam->ad_lut[next] == cam->ad_lut[i]) ++next;
        if (cam->ad_lut[i] + 1 <= cam->ad_lut[next] && next < cam->lut_length - 1) {
            EXPECT_EQ(cam->convert_ad_to_temp(static_cast<uint16_t>(cam->ad_lut[i] + 1)), cam->temp_lut[next] / 10.0f);
        }
    }
}

}  // namespace
