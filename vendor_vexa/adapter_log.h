// The plug-in's own log lines: two process-wide callbacks, one for the
// start/end trace of every operation and one for details and errors. Both
// are printf-like and receive the format, then the function name and the
// source line, then the message's own arguments. set_verbose_level points
// them at the two printers or at a silent function.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <string>

namespace vexa {

using log_fn = void (*)(const char *format, ...);

// A callback that any thread may call while another one repoints it (the
// verbose level is process-wide and may change during an operation): the
// pointer is atomic; which printer a line already under way uses is not
// otherwise ordered with the switch.
class log_sink {
public:
    constexpr explicit log_sink(log_fn fn) : fn_(fn) {}
    log_sink(const log_sink &) = delete;
    log_sink &operator=(const log_sink &) = delete;

    log_sink &operator=(log_fn fn) {
        fn_.store(fn, std::memory_order_relaxed);
        return *this;
    }
    operator log_fn() const { return fn_.load(std::memory_order_relaxed); }

    template <typename... Args>
    void operator()(const char *format, Args... args) const {
        fn_.load(std::memory_order_relaxed)(format, args...);
    }

private:
    std::atomic<log_fn> fn_;
};

extern log_sink log_trace;     // "[%s][%d] start\n" / "end\n"
extern log_sink log_message;   // details and errors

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
