// `radx view`: a local web page for looking at R-JPEG files and reading
// temperatures off them. The server listens on the loopback address only,
// answers only requests addressed to that address, and serves the files
// given at start by their position in the list, never by a path from the
// client.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace radx::cli {

struct view_args {
    std::vector<std::string> inputs;
    int port = 0;   // 0: a free port
};

// The subcommand and its options; run() asks `parsed()` of what it returns.
CLI::App *add_view_command(CLI::App &app, view_args &args);

// Serves until SIGINT or SIGTERM; returns the exit status.
int cmd_view(const view_args &args);

// The server itself, for the tool and for tests that talk to it in process.
class view_server {
public:
    // Files as `radx batch` takes them (folders searched for *.jpg, *.jpeg).
    explicit view_server(const std::vector<std::filesystem::path> &files);
    ~view_server();
    view_server(const view_server &) = delete;
    view_server &operator=(const view_server &) = delete;

    // Binds 127.0.0.1:port (0: a free one) and returns the port; throws
    // failure when the port cannot be had.
    int bind(int port);
    // Answers requests until stop(); call after bind().
    void serve();
    // Safe from any thread, also before serve() has started.
    void stop();

private:
    struct impl;
    std::unique_ptr<impl> impl_;
};

}  // namespace radx::cli
