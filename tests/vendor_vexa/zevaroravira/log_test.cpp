// Version text and the two log sinks: silent until registered, then the
// level decides which of debug and error print.
#include "irproc_test.h"

using zv_test::logged;
using zv_test::res_of;

TEST(Log, VersionText) { EXPECT_STREQ(irproc_version(), "zevaroravira-velto 0.9.2 beta2"); }

TEST(Log, ErrorLineNamesLibraryLineAndFunction) {
    const std::string text = logged([] { EXPECT_EQ(rotate_left_90(nullptr, res_of(3, 2), 0, nullptr), -1); });
    EXPECT_THAT(text, testing::MatchesRegex("zevaroravira error \\[zevaroravira:[0-9]+/rotate_left_90\\] "
                                            "data is NULL\n"));
}

TEST(Log, LevelsOpenTheSinks) {
    // A disabled stretch is reported on the debug sink; a null image on the
    // error sink.
    const std::vector<uint16_t> src(1000, 0);
    std::vector<uint16_t> dst(1000);
    const enhance_param p = zv_test::agc_only_params();
    const auto run_both = [&] {
        y14_image_enhance(src.data(), res_of(100, 10), &p, dst.data());
        y14_image_enhance(nullptr, res_of(100, 10), &p, dst.data());
    };
    const struct {
        int32_t level;
        bool debug, error;
    } cases[] = {{0, true, true}, {1, false, true}, {2, false, false}, {-1, false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.level);
        testing::internal::CaptureStdout();
        irproc_log_register(c.level);
        run_both();
        irproc_log_register(2);
        const std::string text = testing::internal::GetCapturedStdout();
        EXPECT_EQ(text.find("zevaroravira debug [") != std::string::npos, c.debug) << text;
        EXPECT_EQ(text.find("zevaroravira error [") != std::string::npos, c.error) << text;
    }
}

TEST(Log, SilentBeforeRegister) {
    // Every other test closes the sinks again after it is done.
    testing::internal::CaptureStdout();
    EXPECT_EQ(flip(nullptr, res_of(3, 2), 0, nullptr), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}
