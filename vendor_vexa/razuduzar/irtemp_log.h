// The two process-wide log sinks of the temperature library, debug and
// error. Both start silent; irtemp_log_register points them at the printer,
// which cuts every message to 199 characters, writes it to standard output
// and flushes. Messages carry the source path, line and function name.
#pragma once

#include <cstdarg>

namespace razuduzar {

void log_error(const char *format, ...) __attribute__((format(printf, 1, 2)));
void log_debug(const char *format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace razuduzar

#define IRTEMP_ERROR(text, ...)                                                        \
    ::razuduzar::log_error("razuduzar error [%s:%d/%s] " text, __FILE__, __LINE__, \
                           __func__ __VA_OPT__(, ) __VA_ARGS__)
#define IRTEMP_DEBUG(text, ...)                                                        \
    ::razuduzar::log_debug("razuduzar debug [%s:%d/%s] " text, __FILE__, __LINE__, \
                           __func__ __VA_OPT__(, ) __VA_ARGS__)
