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

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace platform::quellor_os {

std::string connect_task_root() {
    const char *env = std::getenv("QUELLOR_TASK_ROOT");
    const std::string root = (env != nullptr && *env != '\0') ? env : default_task_root;
    DIR *dir = opendir(root.c_str());
    if (dir == nullptr) return {};
    closedir(dir);
    return root;
}

bool delete_task(const std::string &root, const std::string &full_name) {
    if (full_name.empty() || full_name.find('/') != std::string::npos || full_name == "." || full_name == "..")
        return false;
    return unlink((root + "/" + full_name).c_str()) == 0;
}

std::string account_tag() {
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return {};
    struct passwd pw{};
    struct passwd *found = nullptr;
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

std::string canonical_path(const std::string &path) {
    char *resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return path;
    std::string out = resolved;
    std::free(resolved);
    return out;
}

bool can_inspect_processes() {
    DIR *dir = opendir("/proc");
    if (dir == nullptr) return false;
    closedir(dir);
    return true;
}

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

uint32_t current_process_id() { return static_cast<uint32_t>(getpid()); }

bool can_signal(uint32_t pid) { return pid != 0 && kill(static_cast<pid_t>(pid), 0) == 0; }

std::string executable_path(uint32_t pid) {
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    std::vector<char> buffer(PATH_MAX + 1);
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
    if (close == std::string::npos || close + 2 >= line.size()) return false;
    const char state = line[close + 2];
    return state != 'Z' && state != 'X' && state != 'x';
}

bool request_close(uint32_t pid) { return kill(static_cast<pid_t>(pid), SIGTERM) == 0; }

bool terminate(uint32_t pid) { return kill(static_cast<pid_t>(pid), SIGKILL) == 0; }

uint64_t tick_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

void sleep_ms(uint32_t ms) {
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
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
        _exit(127);
    }
    return static_cast<uint32_t>(pid);
}

bool wait_child(uint32_t pid, uint32_t timeout_ms, exit_info *info) {
    const uint64_t start = tick_ms();
    for (;;) {
        int status = 0;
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
        if (r < 0) return false;
        if (tick_ms() - start >= timeout_ms) return false;
        sleep_ms(5);
    }
}

int kill_signal_number() { return SIGKILL; }
int term_signal_number() { return SIGTERM; }

}  // namespace platform::quellor_os
