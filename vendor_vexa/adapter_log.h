// The plug-in's own log lines: two process-wide callbacks, one for the
// start/end trace of every operation and one for details and errors. Both
// are printf-like and receive the format, then the function name and the
// source line, then the message's own arguments. set_verbose_level points
// them at the two printers or at a silent function.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace vexa {

using log_fn = void (*)(const char *format, ...);

extern log_fn log_trace;     // "[%s][%d] start\n" / "end\n"
extern log_fn log_message;   // details and errors

void log_silent(const char *format, ...);
void print_debug(const char *format, ...) __attribute__((format(printf, 1, 2)));   // "[ID]"
void print_error(const char *format, ...) __attribute__((format(printf, 1, 2)));   // "[IE]"

// Messages are composed into this many bytes; longer ones are cut.
inline constexpr size_t message_buffer = 256;

// "2026-03-07 09:05:01 " then the tag, "[", the thread id, "]" and the message.
// Year unpadded, month to second two digits.
std::string printer_line(const std::tm &local, const char *tag, uint64_t thread_id, const char *message);

// Points the callbacks as the public verbose level asks: 1 messages only,
// 2 trace and messages, anything else silent.
void apply_verbose_level(int32_t level);

}  // namespace vexa

#define VEXA_TRACE(fmt_, ...) ::vexa::log_trace(fmt_, __func__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
#define VEXA_MSG(fmt_, ...) ::vexa::log_message(fmt_, __func__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
