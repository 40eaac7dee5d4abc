// The logger instance on its own: prefix shape, level filter, verbatim
// text, the 254-character cut and the file fallbacks.
#include <gtest/gtest.h>

#include <mutex>

#include "logger.h"
#include "temp_dir.h"

using namespace radx::log;
using front_test::log_lines;
using front_test::read_text;
using front_test::temp_dir;

// tm_mon is zero-based, so 2 prints as "03". Month, day and time fields are padded to two digits,
// and the prefix ends in a single space.
TEST(LoggerPrefix, ShapeAndZeroPadding) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 7;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 1;
    EXPECT_EQ(line_prefix(t, E, 4411, "radx_destroy", 509), "2026-03-07 09:05:01 [E][4411][radx_destroy][509] ");
    t.tm_mon = 11;
    t.tm_mday = 31;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 59;
    EXPECT_EQ(line_prefix(t, V, 1, "__radx_load_dll", 0), "2026-12-31 23:59:59 [V][1][__radx_load_dll][0] ");
}

// Levels 1..6 map to F, E, W, I, D, V; every other value, including 0, 7 and negatives, gives 'N'.
TEST(LoggerPrefix, LevelLetters) {
    const struct { int32_t level; char want; } cases[] = {
        {1, 'F'}, {2, 'E'}, {3, 'W'}, {4, 'I'}, {5, 'D'}, {6, 'V'}, {0, 'N'}, {7, 'N'}, {-1, 'N'},
    };
    for (const auto &c : cases) EXPECT_EQ(level_letter(c.level), c.want) << c.level;
}

// Verbose 1 maps to threshold 5 (D) and 2 maps to 6 (V); any other value maps to 0. Going back,
// thresholds 1..5 give 1, 6 gives 2 and the rest give 0, so 1 and 2 round-trip while 3 ends up at
// 0.
TEST(VerboseLevels, ThresholdBothWays) {
    const struct { int32_t verbose, threshold; } to_threshold[] = {
        {0, 0}, {1, 5}, {2, 6}, {3, 0}, {7, 0}, {-1, 0},
    };
    for (const auto &c : to_threshold) EXPECT_EQ(threshold_for_verbose_level(c.verbose), c.threshold) << c.verbose;
    const struct { int32_t threshold, verbose; } to_verbose[] = {
        {-5, 0}, {0, 0}, {1, 1}, {4, 1}, {5, 1}, {6, 2}, {7, 0}, {100, 0},
    };
    for (const auto &c : to_verbose) EXPECT_EQ(verbose_level_for_threshold(c.threshold), c.verbose) << c.threshold;
}

// The logger holds a reference to the mutex. lock is declared first, so it is built before log and
// destroyed after it.
class LoggerFile : public ::testing::Test {
protected:
    std::recursive_mutex lock;
    logger log{lock};
    temp_dir dir;
};

// At threshold 0 every line is dropped. At D (5), levels up to 5 pass, while V (6) and 7 are
// dropped. The existing "kept" line stays first.
TEST_F(LoggerFile, FiltersByThresholdAndAppends) {
    const std::string path = dir.file("radx.log");
    dir.write("radx.log", "kept\n");
    log.set_file(path.c_str());
    log.logf(E, "f", 1, "off at threshold 0");
    log.set_threshold(D);
    log.logf(E, "f", 2, "error %d", 7);
    log.logf(D, "f", 3, "debug");
    log.logf(V, "f", 4, "detail, filtered");
    log.logf(7, "f", 5, "above every threshold");
    EXPECT_EQ(log_lines(read_text(path)), (std::vector<std::string>{"kept", "[E][f] error 7", "[D][f] debug"}));
}

// write copies its text without formatting, so "%s %d %n" stay literal. logf expands only its
// format, so "%s%s" inside an argument is kept as text. 300 characters are cut to 254.
TEST_F(LoggerFile, TextIsWrittenVerbatimAndCutAt254) {
    const std::string path = dir.file("radx.log");
    log.set_file(path.c_str());
    log.set_threshold(V);
    log.write(I, "f", 1, "model 100%s %d %n");
    log.logf(I, "f", 2, "CameraModel : %s-%s", "Orlen", "%s%s");
    const std::string long_text(300, 'x');
    log.logf(I, "f", 3, "%s", long_text.c_str());
    const auto lines = log_lines(read_text(path));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "[I][f] model 100%s %d %n");
    EXPECT_EQ(lines[1], "[I][f] CameraModel : Orlen-%s%s");
    EXPECT_EQ(lines[2], "[I][f] " + std::string(254, 'x'));
}

// The failed open is not remembered: each line retries it and prints the notice again before its
// own text.
TEST_F(LoggerFile, MissingDirectoryFallsBackToStdout) {
    log.set_threshold(D);
    log.set_file(dir.file("no/such/dir/radx.log").c_str());
    testing::internal::CaptureStdout();
    log.logf(E, "radx_destroy", 1, "first");
    log.logf(E, "radx_destroy", 2, "second");
    const auto lines = log_lines(testing::internal::GetCapturedStdout());
    EXPECT_EQ(lines, (std::vector<std::string>{"open logger file failed", "[E][radx_destroy] first",
                                               "open logger file failed", "[E][radx_destroy] second"}));
}

// Both null and "" switch output to stdout. Setting the same path again appends to it, so after
// two passes the file holds two lines.
TEST_F(LoggerFile, NullOrEmptyPathMeansStdout) {
    const std::string path = dir.file("radx.log");
    log.set_threshold(D);
    for (const char *reset : {static_cast<const char *>(nullptr), ""}) {
        log.set_file(path.c_str());
        log.logf(E, "f", 1, "to file");
        log.set_file(reset);
        testing::internal::CaptureStdout();
        log.logf(E, "f", 2, "to stdout");
        EXPECT_EQ(log_lines(testing::internal::GetCapturedStdout()), std::vector<std::string>{"[E][f] to stdout"});
    }
    EXPECT_EQ(log_lines(read_text(path)), (std::vector<std::string>{"[E][f] to file", "[E][f] to file"}));
}
