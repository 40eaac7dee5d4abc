// The library's two sinks: silent until registered, errors only at level 1,
// both at level 0, and the exact line prefix.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "log_capture.h"
#include "razuduzar.h"

namespace {

// A null frame makes get_point_temp print one error line.
void failing_call() {
    uint16_t t = 0;
    get_point_temp(nullptr, 0, irtemp_point_t{0, 0}, &t);
}

// A line whose two ends share y = 0 makes get_line_temp print a debug line; its reading is not
// checked.
void debug_call() {
    const uint16_t frame[4] = {1, 2, 3, 4};
    irtemp_reading_t r{};
    get_line_temp(frame, (1u << 16) | 4u, irtemp_line_t{{0, 0}, {3, 0}}, &r);
}

// Expects both sinks to print nothing when no level has been registered earlier in the run.
TEST(IrtempLog, SilentUntilRegistered) {
    testing::internal::CaptureStdout();
    failing_call();
    debug_call();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(IrtempLog, LevelsChooseTheSinks) {
    const struct {
        int32_t level;
        bool errors, debug;
    } cases[] = {{0, true, true}, {1, true, false}, {2, false, false}, {-1, false, false}, {7, false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(irtemp_output(c.level, failing_call).empty(), !c.errors);
        EXPECT_EQ(irtemp_output(c.level, debug_call).empty(), !c.debug);
    }
}

TEST(IrtempLog, LinePrefixNamesFileLineAndFunction) {
    const std::string log = irtemp_output(1, failing_call);
    // regex_match needs the whole capture to be exactly this one line.
    EXPECT_TRUE(std::regex_match(log, std::regex(R"(razuduzar error \[[^\]]*razuduzar\.cpp:[0-9]+/get_point_temp\] data is NULL\n)")))
        << log;
    const std::string debug = irtemp_output(0, debug_call);
    // regex_search is used because level 0 may print lines besides this one.
    EXPECT_TRUE(std::regex_search(debug, std::regex(R"(razuduzar debug \[[^\]]*razuduzar\.cpp:[0-9]+/get_line_temp\] this is horizontal line temperture\n)")))
        << debug;
}

TEST(IrtempLog, Version) { EXPECT_STREQ(irtemp_version(), "razuduzar 0.9.1"); }

}  // namespace
