// Batch progress on standard error: a bar with files done, rate and time
// left when standard error is a terminal, otherwise one line per file so
// that a cluster job's log says which file did what.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>

namespace radx::cli {

class progress {
public:
    progress(size_t total, bool terminal);
    // One file finished; `what` is its name, `error` empty on success.
    void done(const std::string &what, const std::string &error);
    // One file left alone because its outputs are already there.
    void skipped(const std::string &what);
    void finish();
    double elapsed_seconds() const;

private:
    void draw_bar();
    std::mutex mutex_;
    size_t total_, done_ = 0;
    bool terminal_;
    std::chrono::steady_clock::time_point start_;
};

// Standard error goes to a terminal.
bool stderr_is_terminal();

}  // namespace radx::cli
