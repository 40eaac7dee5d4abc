// The plug-in's own log line on standard output: local time, level letter,
// process id, function and line, then the message. Off until the front
// library passes a verbose level; the switch is the only process-wide value
// the plug-in keeps, and it is atomic.
#pragma once

#include <cstdint>

namespace lumo::log {

enum level : int32_t { F = 1, E = 2, W = 3, I = 4, D = 5, V = 6 };

// 1..6 switch the log on; anything else switches it off.
void set_level(int32_t level);
bool enabled();

// "2026-03-07 09:05:01 [E][4411][measure][120] " + message + "\n". A single
// trailing newline inside the message is dropped so each message stays one line.
void write(int32_t level, const char *function, unsigned line, const char *format, ...)
    __attribute__((format(printf, 4, 5)));

}  // namespace lumo::log

#define LUMO_LOG(level_, ...)                                                          \
    do {                                                                               \
        if (::lumo::log::enabled()) ::lumo::log::write(level_, __func__, __LINE__, __VA_ARGS__); \
    } while (0)

// For code inside a lambda, whose own __func__ is "operator()".
#define LUMO_LOG_IN(function_, level_, ...)                                           \
    do {                                                                               \
        if (::lumo::log::enabled()) ::lumo::log::write(level_, function_, __LINE__, __VA_ARGS__); \
    } while (0)
