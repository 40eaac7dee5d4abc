// Log register, version text and the two sinks. The sinks are process-wide
// switches; they are atomics only so that a register call racing with a
// running function is not a data race.
#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "irproc_log.h"
#include "zevaroravira.h"

namespace zevaroravira {
namespace {

std::atomic<bool> debug_sink_open{false};
std::atomic<bool> error_sink_open{false};

void print(const char *format, va_list args) {
    char text[message_capacity];
    std::vsnprintf(text, sizeof text, format, args);  // longer messages are cut
    std::fputs(text, stdout);
    std::fflush(stdout);
}

}  // namespace

void log_error(const char *format, ...) {
    if (!error_sink_open.load(std::memory_order_relaxed)) return;
    va_list args;
    va_start(args, format);
    print(format, args);
    va_end(args);
}

void log_debug(const char *format, ...) {
    if (!debug_sink_open.load(std::memory_order_relaxed)) return;
    va_list args;
    va_start(args, format);
    print(format, args);
    va_end(args);
}

}  // namespace zevaroravira

extern "C" {

RADX_EXPORT const char *irproc_version(void) { return "zevaroravira-velto 0.9.2 beta2"; }

RADX_EXPORT void irproc_log_register(int32_t level) {
    zevaroravira::debug_sink_open.store(level == 0, std::memory_order_relaxed);
    zevaroravira::error_sink_open.store(level == 0 || level == 1, std::memory_order_relaxed);
}

}  // extern "C"
