// Line writer of the diagnostic logger. File lines are serialised by the
// caller's lock and the file is opened, appended and closed for every line,
// so other processes may share the file and a line is always whole.
#include "logger.h"

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>

#include "platform.h"

namespace radx::log {

char level_letter(int32_t level) {
    switch (level) {
        case F: return 'F';
        case E: return 'E';
        case W: return 'W';
        case I: return 'I';
        case D: return 'D';
        case V: return 'V';
        default: return 'N';
    }
}

std::string line_prefix(const std::tm &t, int32_t level, uint64_t thread_id, const char *function,
                        unsigned line) {
    char head[64];
    std::snprintf(head, sizeof head, "%d-%02d-%02d %02d:%02d:%02d [%c][%llu][", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, level_letter(level),
                  static_cast<unsigned long long>(thread_id));
    std::string prefix = head;
    prefix += function != nullptr ? function : "";
    prefix += "][";
    prefix += std::to_string(line);
    prefix += "] ";
    return prefix;
}

int32_t threshold_for_verbose_level(int32_t verbose_level) {
    if (verbose_level == 1) return D;
    if (verbose_level == 2) return V;
    return 0;
}

int32_t verbose_level_for_threshold(int32_t threshold) {
    if (threshold <= 0) return 0;
    if (threshold <= 5) return 1;
    if (threshold == 6) return 2;
    return 0;
}

void logger::set_file(const char *path) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    file_ = (path == nullptr) ? std::string() : std::string(path);
}

void logger::logf(int32_t level, const char *function, unsigned line, const char *format, ...) {
    if (!enabled(level)) return;
    char text[max_message + 1];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) return;   // a formatting failure loses the line and nothing else
    write(level, function, line, text);
}

void logger::write(int32_t level, const char *function, unsigned line, const char *text) {
    if (!enabled(level) || text == nullptr) return;
    // A memory failure loses the line and nothing else.
    try {
        write_line(level, function, line, text);
    } catch (...) {
    }
}

void logger::write_line(int32_t level, const char *function, unsigned line, const char *text) {

    // Measure, then format into a buffer of exactly that size.
    const int needed = std::snprintf(nullptr, 0, "%s", text);
    if (needed < 0) return;
    std::unique_ptr<char[]> message(new (std::nothrow) char[static_cast<size_t>(needed) + 1]);
    if (!message) return;
    std::snprintf(message.get(), static_cast<size_t>(needed) + 1, "%s", text);

    const std::string prefix =
        line_prefix(platform::local_now(), level, platform::thread_id(), function, line);

    std::unique_lock<std::recursive_mutex> hold(lock_);
    if (file_.empty()) {
        hold.unlock();
        std::fprintf(stdout, "%s%s\n", prefix.c_str(), message.get());
        std::fflush(stdout);
        return;
    }
    std::ofstream out(file_, std::ios::out | std::ios::app | std::ios::binary);
    if (!out.is_open()) {
        std::fprintf(stdout, "open logger file failed\n%s%s\n", prefix.c_str(), message.get());
        std::fflush(stdout);
        return;
    }
    try {
        out.exceptions(std::ios::badbit | std::ios::failbit);
        out << prefix << message.get() << "\n";
        out.flush();
    } catch (const std::exception &e) {
        std::fprintf(stdout, "output log to logger file failed\n%s\n", e.what());
        std::fflush(stdout);
    }
}

}  // namespace radx::log
