// The adapter's small pieces, worked by hand: the count and temperature
// conversions, the brightness factor, the adaptive count, the two
// translation tables and the printers' line format.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <string>

#include "adapter_log.h"
#include "adapter_math.h"
#include "status_tables.h"

namespace {

// Counts are sixteenths of a kelvin: count / 16 gives kelvin and subtracting 273.15 gives degrees
// Celsius. EXPECT_EQ compares floats exactly, so each expected value is formed the same way, with
// the subtraction done in double and one conversion to float at the end.
TEST(AdapterMath, CountsToCelsius) {
    const struct {
        uint16_t count;
        float want;
    } cases[] = {
        // 4370 / 16 = 273.125 K; 273.125 - 273.15 = -0.025 (double), as float.
        {4370, static_cast<float>(273.125 - 273.15)},
        // 4770 / 16 = 298.125 K -> 24.975 degC.
        {4770, static_cast<float>(298.125 - 273.15)},
        {0, -273.15f},
        // 16383 / 16 = 1023.9375 K -> 750.7875 degC.
        {16383, static_cast<float>(1023.9375 - 273.15)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(vexa::counts_to_celsius(c.count), c.want);
    }
}

// This is the inverse of the case above. Celsius plus 273.15 is taken as a float and multiplied by
// 16, then truncated and held to 0..max. For example, 25 becomes 298.149994, times 16 is 4770.39,
// which truncates to 4770. Below absolute zero and NaN both give 0 rather than wrapping.
TEST(AdapterMath, CelsiusToCountsTruncatesAndClamps) {
    const struct {
        float celsius;
        uint16_t max;
        uint16_t want;
    } cases[] = {
        {25.0f, 65535, 4770},     // (float)298.15 = 298.149994 x 16 = 4770.39 -> 4770
        {30.0f, 65535, 4850},     // 303.149994 x 16 = 4850.39
        {-273.15f, 65535, 0},     // 0 K
        {-300.0f, 65535, 0},      // below absolute zero: no wrap
        {760.0f, 65535, 16530},   // 1033.15 x 16 = 16530.4
        {760.0f, 16383, 16383},   // a color-bar limit stays inside the 16384-entry map
        {5000.0f, 65535, 65535},
        {std::numeric_limits<float>::quiet_NaN(), 65535, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.celsius);
        EXPECT_EQ(vexa::celsius_to_counts(c.celsius, c.max), c.want);
    }
    // celsius_to_bound uses the same scale but holds results to -1..65536, one step past each end
    // of the 16-bit range. So -300 °C, which is -429.6 counts, gives -1, and 1e30 gives 65536.
    EXPECT_EQ(vexa::celsius_to_bound(25.0f), 4770);
    EXPECT_EQ(vexa::celsius_to_bound(-300.0f), -1);
    EXPECT_EQ(vexa::celsius_to_bound(1e30f), 65536);
}

// The cases fit 0.5 + b/100 below 50 (25 gives 0.75, 49 gives 0.99) and b/50 from 50 up (75 gives
// 1.5, 100 gives 2.0). Both branches meet at 1.0 for b = 50. The comparison is exact, so each
// branch must give these floats bit for bit.
TEST(AdapterMath, BrightnessFactor) {
    const struct {
        int32_t brightness;
        float want;
    } cases[] = {{0, 0.5f}, {25, 0.75f}, {49, 0.99f}, {50, 1.0f}, {75, 1.5f}, {100, 2.0f}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.brightness);
        EXPECT_EQ(vexa::brightness_factor(c.brightness), c.want);
    }
}

// The result is 0.2 % of width × height, truncated, with a floor of one. For example, 256 × 192 =
// 49152 gives 98.304, which truncates to 98, while 499 × 1 gives 0.998, which is lifted to 1.
TEST(AdapterMath, AdaptiveCount) {
    const struct {
        uint32_t width, height;
        int64_t want;
    } cases[] = {
        {640, 512, 655},   // 327680 x 0.002 = 655.36
        {256, 192, 98},    // 49152 x 0.002 = 98.304
        {500, 1, 1},       // exactly 1
        {499, 1, 1},       // 0.998: small frames still use one pixel
        {1, 1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        EXPECT_EQ(vexa::adaptive_count(c.width, c.height), c.want);
    }
}

// Celsius is multiplied by ten and truncated toward zero, so -12.37 gives -123.7 and then -123,
// and -0.05 gives -0.5 and then 0 rather than -1. The result is then held to the int16 range
// -32768..32767.
TEST(AdapterMath, TenthsTruncateTowardZeroAndClamp) {
    EXPECT_EQ(vexa::celsius_to_tenths(24.99f), 249);
    EXPECT_EQ(vexa::celsius_to_tenths(-0.05f), 0);
    EXPECT_EQ(vexa::celsius_to_tenths(-12.37f), -123);
    EXPECT_EQ(vexa::celsius_to_tenths(5000.0f), 32767);
    EXPECT_EQ(vexa::celsius_to_tenths(-5000.0f), -32768);
}

// Each row is one library code and what each of the three converters makes of it. Only irproc
// separates -2, -3 and -4 (into -10, -1 and -4); the other two give -32 for all three. Code -5
// gives -32 everywhere, and code 1 gives 0 only from irtemp.
TEST(StatusTables, LibraryCodesToPublicCodes) {
    const struct {
        int32_t code, temp, parse, proc;
    } cases[] = {
        {0, 0, 0, 0},       {-1, -3, -3, -3},   {-2, -32, -32, -10},
        {-3, -32, -32, -1}, {-4, -32, -32, -4}, {-5, -32, -32, -32},
        {1, 0, -32, -32},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(vexa::irtemp_error_code_convert(c.code), c.temp);
        EXPECT_EQ(vexa::irparse_error_code_convert(c.code), c.parse);
        EXPECT_EQ(vexa::irproc_error_code_convert(c.code), c.proc);
    }
}

// Public palette p in 0..9 maps to image-library mode mode_of[p], and the reverse call must give p
// back. Modes 0 and 2 and those above 11 are not reached from any public palette.
TEST(StatusTables, PaletteNumbersBothWays) {
    const uint32_t mode_of[10] = {1, 10, 3, 8, 5, 9, 6, 4, 7, 11};
    for (int32_t p = 0; p < 10; ++p) {
        SCOPED_TRACE(p);
        uint32_t mode = 0;
        ASSERT_EQ(vexa::color_convert_radx2irproc(p, &mode), 0);
        EXPECT_EQ(mode, mode_of[p]);
        // Starting from -1 makes a reverse call that writes nothing fail the check, since every p
        // tested is at least 0.
        RADX_PSEUDO_COLOR_t back = -1;
        ASSERT_EQ(vexa::color_convert_irproc2radx(mode, &back), 0);
        EXPECT_EQ(back, p);
    }
    // The sentinels 99 and 42 show that a refused input (status -3) leaves the output untouched. A
    // null output pointer gives -2 in both directions.
    uint32_t mode = 99;
    for (int32_t p : {-1, 10, 1000}) EXPECT_EQ(vexa::color_convert_radx2irproc(p, &mode), -3);
    EXPECT_EQ(mode, 99u);
    RADX_PSEUDO_COLOR_t p = 42;
    for (uint32_t m : {0u, 2u, 12u, 255u}) EXPECT_EQ(vexa::color_convert_irproc2radx(m, &p), -3);
    EXPECT_EQ(p, 42);
    EXPECT_EQ(vexa::color_convert_radx2irproc(0, nullptr), -2);
    EXPECT_EQ(vexa::color_convert_irproc2radx(1, nullptr), -2);
}

// The line is a zero-padded "year-month-day hour:minute:second" stamp, a space, the tag, the
// number in brackets, and then the message verbatim with no newline added. tm_mon counts from
// zero, so 2 prints as month 03.
TEST(Printers, LineFormat) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 7;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 1;
    EXPECT_EQ(vexa::printer_line(t, "[ID]", 4411, "[process][120] start\n"),
              "2026-03-07 09:05:01 [ID][4411][process][120] start\n");
    t.tm_year = 999 - 1900;   // the year is not padded
    EXPECT_EQ(vexa::printer_line(t, "[IE]", 7, "x"), "999-03-07 09:05:01 [IE][7]x");
}

// print_error writes with tag [IE] and print_debug with tag [ID]. Each call gives one stamped line
// whose tail, after the bracketed number, is the printf-style formatted message.
TEST(Printers, WriteOneLineAndCutLongMessages) {
    const std::string long_name(400, 'n');
    testing::internal::CaptureStdout();
    vexa::print_error("[%s][%d] error size\n", "measure", 321);
    vexa::print_debug("[%s][%d] x\n", long_name.c_str(), 9);
    const std::string out = testing::internal::GetCapturedStdout();
    const auto first_end = out.find('\n');
    ASSERT_NE(first_end, std::string::npos);
    const std::string first = out.substr(0, first_end + 1);
    EXPECT_NE(first.find("[IE]["), std::string::npos);
    // The search skips the five characters of "[IE][", finds the bracket closing the number, and
    // keeps what follows, which must be the formatted text exactly.
    EXPECT_EQ(first.substr(first.find("]", first.find("[IE][") + 5) + 1), "[measure][321] error size\n");
    const std::string second = out.substr(first_end + 1);
    const auto tag = second.find("[ID][");
    ASSERT_NE(tag, std::string::npos);
    const std::string message = second.substr(second.find(']', tag + 5) + 1);
    // 256 bytes of buffer: 255 characters and the terminator.
    EXPECT_EQ(message.size(), 255u);
    // The formatted text starts with "[" followed by 400 n's. The cut therefore keeps "[" and 254
    // n's, dropping the rest of the name, the "][9] x" and the newline.
    EXPECT_EQ(message, "[" + long_name.substr(0, 254));
}

// Level 1 sends messages to print_error and silences tracing. Level 2 adds tracing through
// print_debug. Every other level tried, including 0, 3 and -1, silences both.
TEST(Printers, VerboseLevelsPointTheCallbacks) {
    const struct {
        int32_t level;
        vexa::log_fn trace, message;
    } cases[] = {
        {1, vexa::log_silent, vexa::print_error},
        {2, vexa::print_debug, vexa::print_error},
        {0, vexa::log_silent, vexa::log_silent},
        {3, vexa::log_silent, vexa::log_silent},
        {-1, vexa::log_silent, vexa::log_silent},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.level);
        vexa::apply_verbose_level(c.level);
        // The cast reads log_trace and log_message as plain log_fn values so they can be compared
        // with the expected function pointers.
        EXPECT_EQ(static_cast<vexa::log_fn>(vexa::log_trace), c.trace);
        EXPECT_EQ(static_cast<vexa::log_fn>(vexa::log_message), c.message);
    }
}

}  // namespace
