// What the task-removal utility needs from the operating system, in its own
// words: the scheduler's task store, the account, processes, windows and the
// clock. Strings are UTF-8; the Windows side converts at its calls.
//
// On Windows this is the Task Scheduler through COM, the process token,
// process handles and top-level windows, and folders compared in their long,
// upper-case form. On Linux the scheduler's root task folder is a directory
// holding one file per task, named by the task's full name
// (QUELLOR_TASK_ROOT names it), folders are compared in canonical form, and
// closing and terminating are SIGTERM and SIGKILL.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::quellor_os {

#ifndef _WIN32
// Default root task folder when QUELLOR_TASK_ROOT is unset or empty.
inline constexpr const char *default_task_root = "/var/lib/quellor/tasks";
#endif

// COM for the calling thread while the object lives (single-threaded
// apartment); nothing on Linux.
class thread_apartment {
public:
    thread_apartment();
    ~thread_apartment();
    thread_apartment(const thread_apartment &) = delete;
    thread_apartment &operator=(const thread_apartment &) = delete;

private:
    bool initialised_ = false;
};

// The scheduler's task service, for one removal.
class task_service {
public:
    task_service();   // creates the service
    ~task_service();  // releases the folder and the service
    task_service(const task_service &) = delete;
    task_service &operator=(const task_service &) = delete;

    // False when the service could not be created.
    bool created() const;
    // Connects as the calling user and opens the root task folder; false
    // when the scheduler cannot be reached.
    bool open_root_folder();
    // Deletes the task `full_name` from the root folder; true on success.
    bool delete_task(const std::string &full_name);

private:
    struct state;
    std::unique_ptr<state> state_;
};

// Domain (host on Linux), "_", user name of the calling thread's user; ""
// when unknown.
std::string account_tag();

// Whether the shutdown may look at the folder's processes. Windows asks
// PathFileExistsW, as installers have always been called with it; Linux
// wants an existing directory.
bool folder_exists(const std::string &path);

// Whether a process whose executable lies in `directory` runs from `folder`
// (or below it).
bool path_in_folder(const std::string &folder, const std::string &directory);

// A drive root or a system folder, whose other processes are never ended.
bool is_protected_folder(const std::string &folder);

// The right to look at and end other users' processes: SeDebugPrivilege on
// Windows, a readable /proc on Linux.
bool enable_debug_privilege();

// A process this one may end, with its executable split into folder and
// file name.
struct process_image {
    uint32_t pid = 0;
    std::string directory;
    std::string name;
};

// Every other process that can be opened for ending and whose executable
// path can be read.
std::vector<process_image> endable_processes();

// The order of the process set: UTF-16 code units on Windows, bytes on Linux.
bool file_name_less(const std::string &a, const std::string &b);

// Asks the process to close: WM_CLOSE to each of its top-level windows on
// Windows, SIGTERM on Linux.
void close_process_windows(uint32_t pid);

enum class exit_wait { ended, still_running, not_opened };

// Polls every `poll_ms` until the process has ended or more than `wait_ms`
// have passed since the call.
exit_wait wait_for_exit(uint32_t pid, uint32_t wait_ms, uint32_t poll_ms);

// Ends the process at once and waits at most `ms` for it; true when it was
// ended and went within the time.
bool terminate_and_wait(uint32_t pid, uint32_t ms);

// Writes `text` to standard output byte for byte (no newline translation)
// and flushes.
void write_stdout_exact(const char *text);

// `text` for the wide-character stream.
std::wstring to_wide(const std::string &text);

#ifdef _WIN32
// A UTF-16 argument in the utility's UTF-8.
std::string from_wide(const wchar_t *text);
#endif

uint32_t current_process_id();
uint64_t tick_ms();
void sleep_ms(uint32_t ms);

#ifndef _WIN32
// Test support on Linux: looks at and ends processes directly.

// Full path of the process's executable, or "" when it cannot be read.
std::string executable_path(uint32_t pid);

// Still running (not gone, not a zombie waiting for its parent).
bool is_running(uint32_t pid);

// Ends the process at once: SIGKILL.
bool terminate(uint32_t pid);

// Starts `path` with `args` (argv[1..]) and returns its pid, or 0.
uint32_t spawn(const std::string &path, const std::vector<std::string> &args);
struct exit_info {
    bool exited = false;      // normal exit with `code`
    int code = 0;
    bool signalled = false;   // ended by `signal`
    int signal = 0;
};
// Reaps a child, waiting at most `timeout_ms`; false when the child has not
// ended by then.
bool wait_child(uint32_t pid, uint32_t timeout_ms, exit_info *info);
// The numbers of SIGKILL and SIGTERM, for tests reading exit_info.
int kill_signal_number();
int term_signal_number();
#endif

}  // namespace platform::quellor_os
