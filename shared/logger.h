// The diagnostic logger of libradx, also carried as a separate instance by
// the native plug-in. A line is: local time, level letter, thread id,
// function name, source line, then the message written verbatim. Messages
// are composed to at most 254 characters before they reach the logger, so a
// '%' coming from a path or an EXIF string is never interpreted twice.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>

namespace radx::log {

enum level : int32_t { F = 1, E = 2, W = 3, I = 4, D = 5, V = 6 };

// Longest composed message; longer ones are cut.
inline constexpr size_t max_message = 254;

char level_letter(int32_t level);

// "2026-03-07 09:05:01 [E][4411][radx_destroy][509] "
std::string line_prefix(const std::tm &local, int32_t level, uint64_t thread_id,
                        const char *function, unsigned line);

// Threshold values of the public verbose levels, both ways.
int32_t threshold_for_verbose_level(int32_t verbose_level);   // 1->5, 2->6, else 0
int32_t verbose_level_for_threshold(int32_t threshold);       // <=0->0, 1..5->1, 6->2, >6->0

class logger {
public:
    // `file_lock` guards the log file path and the writing of file lines;
    // the front library passes its process-wide re-entrant lock.
    explicit logger(std::recursive_mutex &file_lock) : lock_(file_lock) {}

    void set_threshold(int32_t threshold) { threshold_.store(threshold, std::memory_order_relaxed); }
    int32_t threshold() const { return threshold_.load(std::memory_order_relaxed); }
    bool enabled(int32_t level) const { return level <= threshold(); }

    // Null or "" sends later lines to standard output. Takes effect for the
    // next line; the file is opened and closed once per line.
    void set_file(const char *path);

    // Writes one line with `text` verbatim (when the level passes).
    void write(int32_t level, const char *function, unsigned line, const char *text);

    // Composes `format` into at most max_message characters, then write().
    void logf(int32_t level, const char *function, unsigned line, const char *format, ...)
        __attribute__((format(printf, 5, 6)));

private:
    void write_line(int32_t level, const char *function, unsigned line, const char *text);

    std::recursive_mutex &lock_;
    std::atomic<int32_t> threshold_{0};
    std::string file_;
};

}  // namespace radx::log

// Skips composing the message when the level is filtered out.
#define RADX_LOG(logger_, level_, function_, ...)                                   \
    do {                                                                            \
        if ((logger_).enabled(level_)) (logger_).logf(level_, function_, __LINE__, __VA_ARGS__); \
    } while (0)
