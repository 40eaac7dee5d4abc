// Composes the whole line first and writes it with one call, so lines of two
// threads never interleave inside a line.
#include "lumo_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "platform.h"

namespace lumo::log {

namespace {
// Zero means off, 1 to 6 on; write checks only that it is nonzero, so any level passed is printed
// once the log is on.
std::atomic<int32_t> current_level{0};

const char *letter(int32_t level) {
    switch (level) {
    case F: return "F";
    case E: return "E";
    case W: return "W";
    case I: return "I";
    case D: return "D";
    case V: return "V";
    // A level outside 1 to 6 still prints, marked "?".
    default: return "?";
    }
}
}  // namespace

void set_level(int32_t level) { current_level.store(level >= 1 && level <= 6 ? level : 0, std::memory_order_relaxed); }

bool enabled() { return current_level.load(std::memory_order_relaxed) != 0; }

void write(int32_t level, const char *function, unsigned line, const char *format, ...) {
    if (!enabled()) return;
    const std::tm t = platform::local_now();
    char text[512];
    int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d [%s][%d][%s][%d] ", t.tm_year + 1900,
                          t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, letter(level),
                          static_cast<int>(platform::process_id()), function, static_cast<int>(line));
    if (n < 0) return;
    // snprintf reports the untruncated length: a 600-character header gives n = 600, clamped to
    // 511, the characters actually stored.
    size_t used = static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : sizeof text - 1;
    va_list args;
    va_start(args, format);
    const int m = std::vsnprintf(text + used, sizeof text - used, format, args);
    va_end(args);
    // Same clamp for the message, so used stays at most 511 and one slot always remains for the
    // newline.
    if (m > 0) used += static_cast<size_t>(m) < sizeof text - used ? static_cast<size_t>(m) : sizeof text - used - 1;
    if (used > 0 && text[used - 1] == '\n') --used;
    // Replaces the terminator; fwrite takes the length, so no terminator is needed.
    text[used] = '\n';
    std::fwrite(text, 1, used + 1, stdout);
    std::fflush(stdout);
}

}  // namespace lumo::log
