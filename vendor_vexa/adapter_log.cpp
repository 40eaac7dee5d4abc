// The two printers behind the plug-in's log callbacks. A message is composed
// into a fixed 256-byte buffer (vsnprintf cuts what does not fit), then the
// whole line goes out in one write so lines of two threads do not interleave
// inside each other.
#include "adapter_log.h"

#include <cstdarg>
#include <cstdio>

#include "platform.h"
#include <radx/radx.h>

namespace vexa {

void log_silent(const char *, ...) {}

log_sink log_trace{log_silent};
log_sink log_message{log_silent};

std::string printer_line(const std::tm &local, const char *tag, uint64_t thread_id, const char *message) {
    char head[96];
    std::snprintf(head, sizeof head, "%d-%02d-%02d %02d:%02d:%02d %s[%llu]", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, tag,
                  static_cast<unsigned long long>(thread_id));
    return std::string(head) + message;
}

namespace {

void print_with_tag(const char *tag, const char *format, va_list args) {
    char message[message_buffer];
    std::vsnprintf(message, sizeof message, format, args);
    const std::string line =
        printer_line(platform::local_now(), tag, platform::thread_id(), message);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

void print_debug(const char *format, ...) {
    va_list args;
    va_start(args, format);
    print_with_tag("[ID]", format, args);
    va_end(args);
}

void print_error(const char *format, ...) {
    va_list args;
    va_start(args, format);
    print_with_tag("[IE]", format, args);
    va_end(args);
}

void apply_verbose_level(int32_t level) {
    switch (level) {
    case RADX_VERBOSE_LEVEL_DEBUG:
        log_trace = log_silent;
        log_message = print_error;
        break;
    case RADX_VERBOSE_LEVEL_DETAIL:
        log_trace = print_debug;
        log_message = print_error;
        break;
    default:
        log_trace = log_silent;
        log_message = log_silent;
        break;
    }
}

}  // namespace vexa
