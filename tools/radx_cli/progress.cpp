/*
 * Counts finished and skipped files under one mutex and reports each on standard error. On a
 * terminal, every call redraws a single bar line that starts with a carriage return; otherwise
 * each file gets its own line. Both done and skipped advance the count, and finish ends the bar's
 * line with a newline on a terminal.
 */
#include "progress.h"

#include <cstdio>
#include <cstdlib>

#include "platform.h"

namespace radx::cli {

bool stderr_is_terminal() { return platform::stderr_is_terminal(); }

progress::progress(size_t total, bool terminal)
    : total_(total), terminal_(terminal), start_(std::chrono::steady_clock::now()) {}

double progress::elapsed_seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void progress::draw_bar() {
    constexpr int width = 30;
    // With no files at all the bar counts as full rather than dividing by zero.
    const double fraction = total_ == 0 ? 1.0 : static_cast<double>(done_) / static_cast<double>(total_);
    const int filled = static_cast<int>(fraction * width);
    const double seconds = elapsed_seconds();
    const double rate = seconds > 0.0 ? static_cast<double>(done_) / seconds : 0.0;
    // Time left is the files not yet done at the current rate: 40 of 100 done in 20 s gives 2
    // files/s and 30 s left, printed as 0:30.
    const double left = rate > 0.0 ? static_cast<double>(total_ - done_) / rate : 0.0;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.resize(width, '.');
    std::fprintf(stderr, "\r[%s] %zu/%zu  %.1f files/s  %d:%02d left ", bar.c_str(), done_, total_, rate,
                 static_cast<int>(left) / 60, static_cast<int>(left) % 60);
    std::fflush(stderr);
}

void progress::done(const std::string &what, const std::string &error) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++done_;
    if (terminal_) {
        // ESC [K clears the bar's line so the failure message takes its place; the bar is then
        // drawn again on the next line.
        if (!error.empty()) std::fprintf(stderr, "\r\033[KFAILED %s\n", error.c_str());
        draw_bar();
    } else if (error.empty()) {
        std::fprintf(stderr, "[%zu/%zu] ok %s\n", done_, total_, what.c_str());
    } else {
        std::fprintf(stderr, "[%zu/%zu] FAILED %s\n", done_, total_, error.c_str());
    }
}

void progress::skipped(const std::string &what) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++done_;
    if (terminal_) draw_bar();
    else std::fprintf(stderr, "[%zu/%zu] skipped %s\n", done_, total_, what.c_str());
}

void progress::finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (terminal_) std::fprintf(stderr, "\n");
}

}  // namespace radx::cli
