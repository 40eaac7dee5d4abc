// Linux side of the utility's platform: a directory as the task store,
// /proc for processes, signals for closing and terminating.
#include "quellor_os.h"

#include <dirent.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace platform::quellor_os {

namespace {

// The canonical form of `path` (symbolic links resolved), or `path` itself
// when it cannot be resolved.
std::string canonical_path(const std::string &path) {
    // realpath allocates the result with malloc when given a null buffer, so it is copied out and
    // freed here; a path that does not exist or cannot be read comes back unchanged.
    char *resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return path;
    std::string out = resolved;
    std::free(resolved);
    return out;
}

// A trailing '/' is added so that a prefix test stops at whole folder names: "/opt/app" becomes
// "/opt/app/", which "/opt/app2/" does not start with.
std::string comparison_form(const std::string &path) {
    std::string form = canonical_path(path);
    if (form.empty() || form.back() != '/') form += '/';
    return form;
}

// Every entry of /proc whose name is a plain decimal number is taken as a process id; entries such
// as "self" or "sys" leave `end` at the start or short of the terminator and are skipped.
std::vector<uint32_t> process_ids() {
    std::vector<uint32_t> ids;
    DIR *dir = opendir("/proc");
    if (dir == nullptr) return ids;
    while (const dirent *e = readdir(dir)) {
        char *end = nullptr;
        const unsigned long v = std::strtoul(e->d_name, &end, 10);
        if (end != e->d_name && *end == '\0' && v <= UINT32_MAX) ids.push_back(static_cast<uint32_t>(v));
    }
    closedir(dir);
    return ids;
}

// Signal 0 sends nothing and only checks that the process exists and may be signalled by this one;
// a process of another user without the right fails with EPERM and reads as false.
bool can_signal(uint32_t pid) { return pid != 0 && kill(static_cast<pid_t>(pid), 0) == 0; }

}  // namespace

thread_apartment::thread_apartment() = default;
thread_apartment::~thread_apartment() = default;

struct task_service::state {
    // Set only by a successful open_root_folder, so delete_task refuses every name before that.
    std::string root;   // "" until the folder is open
};

task_service::task_service() : state_(std::make_unique<state>()) {}
task_service::~task_service() = default;

// Nothing to create: the store is a folder.
bool task_service::created() const { return true; }

bool task_service::open_root_folder() {
    const char *env = std::getenv("QUELLOR_TASK_ROOT");
    // An empty QUELLOR_TASK_ROOT counts as unset and falls back to default_task_root.
    const std::string root = (env != nullptr && *env != '\0') ? env : default_task_root;
    // The directory is opened and closed at once only to prove it exists and can be read.
    DIR *dir = opendir(root.c_str());
    if (dir == nullptr) return false;
    closedir(dir);
    state_->root = root;
    return true;
}

bool task_service::delete_task(const std::string &full_name) {
    if (state_->root.empty()) return false;
    // A name holding '/' or equal to "." or ".." could reach outside the root folder, so it is
    // refused instead of unlinked.
    if (full_name.empty() || full_name.find('/') != std::string::npos || full_name == "." || full_name == "..")
        return false;
    return unlink((state_->root + "/" + full_name).c_str()) == 0;
}

std::string account_tag() {
    // The buffer is zeroed and one byte is held back, so the host name stays terminated even when
    // gethostname truncates it.
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return {};
    struct passwd pw{};
    struct passwd *found = nullptr;
    // If the user's entry does not fit in 16384 bytes, getpwuid_r fails and the tag is "".
    std::vector<char> buffer(16384);
    if (getpwuid_r(geteuid(), &pw, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        pw.pw_name == nullptr || pw.pw_name[0] == '\0')
        return {};
    return std::string(host) + "_" + pw.pw_name;
}

bool folder_exists(const std::string &path) {
    struct stat st{};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Canonical paths with a trailing separator, compared case-sensitively as
// the file system does; the folder must be a prefix of the directory: a
// substring test would also match /home/u/opt/app/ for the folder /opt/app/.
bool path_in_folder(const std::string &folder, const std::string &directory) {
    const std::string f = comparison_form(folder);
    const std::string d = comparison_form(directory);
    // Both forms end in '/', so equal folders and every folder below match; for example
    // "/opt/app/" matches "/opt/app/bin/" but not "/opt/apple/".
    return d.compare(0, f.size(), f) == 0;
}

bool is_protected_folder(const std::string &folder) {
    // The system's own folders, then those that hold many unrelated
    // programs as a whole: named by mistake as an install folder, they
    // would end every process of a user. Exact folders only.
    static constexpr std::array<const char *, 23> system_folders = {
        "/", "/bin", "/sbin", "/lib", "/lib64", "/usr", "/usr/bin", "/usr/sbin", "/usr/lib",
        "/etc", "/boot", "/dev", "/proc", "/sys", "/var",
        "/home", "/opt", "/usr/local", "/root", "/srv", "/tmp", "/mnt", "/media"};
    // Trailing slashes are stripped down to one character, so "/usr/" compares as "/usr" and "/"
    // stays "/".
    std::string form = canonical_path(folder);
    while (form.size() > 1 && form.back() == '/') form.pop_back();
    return std::any_of(system_folders.begin(), system_folders.end(),
                       [&](const char *s) { return form == s; });
}

bool enable_debug_privilege() {
    DIR *dir = opendir("/proc");
    if (dir == nullptr) return false;
    closedir(dir);
    return true;
}

std::vector<process_image> endable_processes() {
    std::vector<process_image> out;
    // The own process is left out so the shutdown never ends the utility itself.
    const uint32_t self = current_process_id();
    for (const uint32_t pid : process_ids()) {
        if (pid == 0 || pid == self || !can_signal(pid)) continue;
        const std::string image = executable_path(pid);
        const size_t slash = image.rfind('/');
        if (slash == std::string::npos) continue;
        // An executable in the root folder, such as "/init", gets the directory "/" and the name
        // "init".
        out.push_back({pid, slash == 0 ? "/" : image.substr(0, slash), image.substr(slash + 1)});
    }
    return out;
}

bool file_name_less(const std::string &a, const std::string &b) { return a < b; }

void close_process_windows(uint32_t pid) { kill(static_cast<pid_t>(pid), SIGTERM); }

exit_wait wait_for_exit(uint32_t pid, uint32_t wait_ms, uint32_t poll_ms) {
    const uint64_t start = tick_ms();
    // A process that is already gone or cannot be signalled yields not_opened before any polling.
    if (!can_signal(pid)) return exit_wait::not_opened;
    for (;;) {
        if (!is_running(pid)) return exit_wait::ended;
        // The wait runs over by at most one poll: with wait_ms 60000 and poll_ms 300 the last
        // check comes somewhat after 60000 ms have passed.
        if (tick_ms() - start > wait_ms) return exit_wait::still_running;
        sleep_ms(poll_ms);
    }
}

bool terminate_and_wait(uint32_t pid, uint32_t ms) {
    // SIGKILL cannot be caught, so the loop only waits for the kernel to finish the process; a
    // zombie counts as ended.
    if (!can_signal(pid) || !terminate(pid)) return false;
    const uint64_t start = tick_ms();
    while (is_running(pid)) {
        if (tick_ms() - start >= ms) return false;
        sleep_ms(10);
    }
    return true;
}

void write_stdout_exact(const char *text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

std::wstring to_wide(const std::string &text) {
    // One extra wide character leaves room for the terminator that mbstowcs writes when the text
    // fits.
    std::wstring out(text.size() + 1, L'\0');
    const size_t n = std::mbstowcs(out.data(), text.c_str(), out.size());
    // Text that the current locale cannot convert is widened byte by byte instead.
    if (n == static_cast<size_t>(-1)) return std::wstring(text.begin(), text.end());
    out.resize(n);
    return out;
}

uint32_t current_process_id() { return static_cast<uint32_t>(getpid()); }

std::string executable_path(uint32_t pid) {
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    std::vector<char> buffer(PATH_MAX + 1);
    // readlink does not terminate the result, so its length n is used and one byte is kept free.
    const ssize_t n = readlink(link.c_str(), buffer.data(), buffer.size() - 1);
    if (n <= 0) return {};
    return std::string(buffer.data(), static_cast<size_t>(n));
}

bool is_running(uint32_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    // The state follows the parenthesised command name, which may hold
    // blanks and parentheses itself.
    const size_t close = line.rfind(')');
    // In "123 (a b) S ..." the state letter sits two characters after the last ')'; a line too
    // short to hold it reads as not running.
    if (close == std::string::npos || close + 2 >= line.size()) return false;
    const char state = line[close + 2];
    return state != 'Z' && state != 'X' && state != 'x';
}


bool terminate(uint32_t pid) { return kill(static_cast<pid_t>(pid), SIGKILL) == 0; }

uint64_t tick_ms() {
    timespec ts{};
    // The monotonic clock is unaffected by changes to the wall clock, so the differences taken in
    // the waits cannot go negative.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

void sleep_ms(uint32_t ms) {
    // For example 1500 ms becomes 1 s and 500000000 ns.
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // On an interruption nanosleep stores the remaining time in ts, so the loop sleeps only what
    // is left.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}
uint32_t spawn(const std::string &path, const std::vector<std::string> &args) {
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(path.c_str()));
    for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return 0;
    if (pid == 0) {
        execv(path.c_str(), argv.data());
        // If execv fails, the child ends with status 127; _exit skips the parent's atexit handlers
        // and stream flushes.
        _exit(127);
    }
    return static_cast<uint32_t>(pid);
}

bool wait_child(uint32_t pid, uint32_t timeout_ms, exit_info *info) {
    const uint64_t start = tick_ms();
    for (;;) {
        int status = 0;
        // WNOHANG returns 0 while the child still runs, so the loop polls every 5 ms until the
        // timeout.
        const pid_t r = waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
        if (r == static_cast<pid_t>(pid)) {
            if (info != nullptr) {
                *info = {};
                if (WIFEXITED(status)) {
                    info->exited = true;
                    info->code = WEXITSTATUS(status);
                } else if (WIFSIGNALED(status)) {
                    info->signalled = true;
                    info->signal = WTERMSIG(status);
                }
            }
            return true;
        }
        // A negative result, for example for a pid that is not a child of this process, ends the
        // wait at once.
        if (r < 0) return false;
        if (tick_ms() - start >= timeout_ms) return false;
        sleep_ms(5);
    }
}

int kill_signal_number() { return SIGKILL; }
int term_signal_number() { return SIGTERM; }

}  // namespace platform::quellor_os
