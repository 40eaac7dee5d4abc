// What the task-removal utility needs from the operating system, in its own
// words: the scheduler's task store, the account, processes and the clock.
// On Linux the scheduler's root task folder is a directory holding one file
// per task, named by the task's full name; QUELLOR_TASK_ROOT names it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::quellor_os {

// Default root task folder when QUELLOR_TASK_ROOT is unset or empty.
inline constexpr const char *default_task_root = "/var/lib/quellor/tasks";

// The root task folder, or "" when the scheduler cannot be reached (the
// folder is missing or unreadable).
std::string connect_task_root();

// Deletes the task `full_name` from the root folder; true on success.
bool delete_task(const std::string &root, const std::string &full_name);

// Host name, "_", user name of the effective user; "" when unknown.
std::string account_tag();

// True when `path` names an existing directory.
bool folder_exists(const std::string &path);

// The canonical form of `path` (symbolic links resolved), or `path` itself
// when it cannot be resolved.
std::string canonical_path(const std::string &path);

// Whether this process may look at and signal other processes (the
// /proc file system is readable).
bool can_inspect_processes();

std::vector<uint32_t> process_ids();
uint32_t current_process_id();

// True when the process exists and may be signalled.
bool can_signal(uint32_t pid);

// Full path of the process's executable, or "" when it cannot be read.
std::string executable_path(uint32_t pid);

// Still running (not gone, not a zombie waiting for its parent).
bool is_running(uint32_t pid);

// The polite request to close: SIGTERM.
bool request_close(uint32_t pid);

// Ends the process at once: SIGKILL.
bool terminate(uint32_t pid);

uint64_t tick_ms();
void sleep_ms(uint32_t ms);

// Test support: starts `path` with `args` (argv[1..]) and returns its pid,
// or 0; reaps a child and reports how it ended.
uint32_t spawn(const std::string &path, const std::vector<std::string> &args);
struct exit_info {
    bool exited = false;      // normal exit with `code`
    int code = 0;
    bool signalled = false;   // ended by `signal`
    int signal = 0;
};
// Waits at most `timeout_ms`; false when the child has not ended by then.
bool wait_child(uint32_t pid, uint32_t timeout_ms, exit_info *info);
// The number of SIGKILL and SIGTERM, for tests reading exit_info.
int kill_signal_number();
int term_signal_number();

}  // namespace platform::quellor_os
