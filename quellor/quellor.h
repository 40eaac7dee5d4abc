// Quellor: removes the calling user's scheduled task and, on request, shuts
// down the processes running from an installation folder. The suite's main
// application is asked to close first and given a minute; everything else is
// terminated at once. Shares no code with the libraries.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quellor {

// The suite's application, closed gently wherever it runs from.
inline constexpr const char *main_application = "QuorviaPro.exe";

// Waits of the shutdown, in milliseconds. Tests pass short ones.
struct timing {
    uint32_t gentle_wait_ms = 60000;    // for the application to close itself
    uint32_t poll_ms = 300;
    uint32_t after_gentle_ms = 3000;    // terminate wait after a gentle close
    uint32_t terminate_ms = 5000;       // terminate wait for other processes
};

// Process set entries: (process id, file name), ordered by name then id.
using process_entry = std::pair<uint32_t, std::string>;

// Prints the five usage lines (CR LF endings) to standard output.
void print_usage();

// The whole program for argv[1..]; returns the exit status (-1 after the
// usage text, 0 otherwise). `pause_ms` is the pause after the usage text.
int run(const std::vector<std::string> &args, const timing &t = {}, uint32_t pause_ms = 1000);

// True when the scheduler was reached and a removal was attempted.
bool remove_scheduled_task(const std::string &base_name);

void shut_down_folder_processes(const std::string &folder, const std::string &exe, const timing &t = {});
std::vector<process_entry> find_folder_processes(const std::string &folder);
bool is_protected_folder(const std::string &folder);
bool path_in_folder(const std::string &folder, const std::string &directory);
void close_process_windows(uint32_t pid);
bool terminate_and_wait(uint32_t pid, uint32_t ms);
bool enable_debug_privilege();

}  // namespace quellor
