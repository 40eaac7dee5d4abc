// `radx view PATH...`: collects the files, starts the server on the
// loopback address and serves until Ctrl-C. The signal only raises a flag;
// a watcher thread turns it into a clean stop of the server, so no library
// code runs inside a signal handler.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <thread>

#include "batch_inputs.h"
#include "failure.h"
#include "view.h"

namespace radx::cli {

namespace fs = std::filesystem;

namespace {

volatile std::sig_atomic_t stop_signal = 0;
extern "C" void on_stop_signal(int) { stop_signal = 1; }

// As batch finds them, but two files of one name in different folders are
// fine here: nothing is written.
std::vector<fs::path> collect_view_files(const std::vector<std::string> &inputs) {
    std::vector<fs::path> found;
    for (const auto &in : find_inputs(inputs)) found.push_back(in.source);
    return found;
}

}  // namespace

CLI::App *add_view_command(CLI::App &app, view_args &args) {
    auto *c = app.add_subcommand("view", "look at files in the browser: temperatures under the cursor, spots, areas");
    c->add_option("INPUT", args.inputs, "files and folders (searched for *.jpg, *.jpeg)")->required();
    c->add_option("--port", args.port, "port on 127.0.0.1 (default: a free one)")->check(CLI::Range(0, 65535));
    return c;
}

int cmd_view(const view_args &args) {
    const auto files = collect_view_files(args.inputs);
    if (files.empty()) throw usage_error("no *.jpg or *.jpeg files in the inputs");
    view_server server(files);
    const int port = server.bind(args.port);

    stop_signal = 0;
    auto old_int = std::signal(SIGINT, on_stop_signal);
    auto old_term = std::signal(SIGTERM, on_stop_signal);
    std::atomic<bool> served{false};
    std::thread watcher([&] {
        // stop() has no effect until the server runs, so it is repeated.
        while (!served) {
            if (stop_signal) server.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });

    std::cout << "radx view: " << files.size() << " file" << (files.size() == 1 ? "" : "s") << " at http://127.0.0.1:"
              << port << "/ (Ctrl-C stops)" << std::endl;
    server.serve();
    served = true;
    watcher.join();
    std::signal(SIGINT, old_int);
    std::signal(SIGTERM, old_term);
    std::cout << "radx view: stopped" << std::endl;
    return 0;
}

}  // namespace radx::cli
