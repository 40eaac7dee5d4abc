// The two log sinks of the library (debug and error). Both are silent until
// irproc_log_register opens them; a printing sink cuts the message to 200
// characters, writes it to standard output and flushes.
#pragma once

#include <cstdint>

namespace zevaroravira {

inline constexpr char source_name[] = "zevaroravira";
inline constexpr int message_capacity = 200;  // bytes, terminator included

void log_error(const char *format, ...) __attribute__((format(printf, 1, 2)));
void log_debug(const char *format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace zevaroravira

// The text after the prefix is the message proper; the prefix fields are the
// library name, the line and the calling function.
#define ZV_ERROR(text, ...)                                                                              \
    ::zevaroravira::log_error("zevaroravira error [%s:%d/%s] " text, ::zevaroravira::source_name, __LINE__, \
                              __func__ __VA_OPT__(, ) __VA_ARGS__)
#define ZV_DEBUG(text, ...)                                                                              \
    ::zevaroravira::log_debug("zevaroravira debug [%s:%d/%s] " text, ::zevaroravira::source_name, __LINE__, \
                              __func__ __VA_OPT__(, ) __VA_ARGS__)

// For a body shared by two exported variants: the caller names itself.
#define ZV_ERROR_IN(function, text, ...)                                                                 \
    ::zevaroravira::log_error("zevaroravira error [%s:%d/%s] " text, ::zevaroravira::source_name, __LINE__, \
                              (function)__VA_OPT__(, ) __VA_ARGS__)
