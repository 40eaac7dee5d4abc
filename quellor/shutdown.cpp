// Process shutdown. Paths are compared in canonical form (links resolved)
// with a trailing separator, case-sensitively as the file system does, and
// the folder must be a prefix of the process's directory: a substring test
// would also match /home/u/opt/app/ for the folder /opt/app/.
#include <algorithm>
#include <array>
#include <set>

#include "quellor.h"
#include "quellor_os.h"

namespace quellor {

namespace os = platform::quellor_os;

namespace {

std::string comparison_form(const std::string &path) {
    std::string form = os::canonical_path(path);
    if (form.empty() || form.back() != '/') form += '/';
    return form;
}

// The folder part of an executable path ("/opt/app/bin.exe" -> "/opt/app").
std::pair<std::string, std::string> split_path(const std::string &path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {"", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

void close_gently(uint32_t pid, const timing &t) {
    close_process_windows(pid);
    const uint64_t start = os::tick_ms();
    if (!os::can_signal(pid)) return;
    bool ended = false;
    for (;;) {
        if (!os::is_running(pid)) {
            ended = true;
            break;
        }
        if (os::tick_ms() - start > t.gentle_wait_ms) break;
        os::sleep_ms(t.poll_ms);
    }
    if (!ended) terminate_and_wait(pid, t.after_gentle_ms);
}

}  // namespace

bool enable_debug_privilege() { return os::can_inspect_processes(); }

bool path_in_folder(const std::string &folder, const std::string &directory) {
    const std::string f = comparison_form(folder);
    const std::string d = comparison_form(directory);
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
    std::string form = os::canonical_path(folder);
    while (form.size() > 1 && form.back() == '/') form.pop_back();
    return std::any_of(system_folders.begin(), system_folders.end(),
                       [&](const char *s) { return form == s; });
}

std::vector<process_entry> find_folder_processes(const std::string &folder) {
    std::set<process_entry> found;   // ordered by name, then id
    if (!enable_debug_privilege()) return {};
    const uint32_t self = os::current_process_id();
    for (const uint32_t pid : os::process_ids()) {
        if (pid == 0 || pid == self) continue;
        if (!os::can_signal(pid)) continue;
        const std::string image = os::executable_path(pid);
        if (image.empty()) continue;
        const auto [directory, name] = split_path(image);
        if (path_in_folder(folder, directory)) found.insert({pid, name});
    }
    std::vector<process_entry> out(found.begin(), found.end());
    std::sort(out.begin(), out.end(), [](const process_entry &a, const process_entry &b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    return out;
}

void close_process_windows(uint32_t pid) { os::request_close(pid); }

bool terminate_and_wait(uint32_t pid, uint32_t ms) {
    if (!os::can_signal(pid)) return false;
    if (!os::terminate(pid)) return false;
    const uint64_t start = os::tick_ms();
    while (os::is_running(pid)) {
        if (os::tick_ms() - start >= ms) return false;
        os::sleep_ms(10);
    }
    return true;
}

void shut_down_folder_processes(const std::string &folder, const std::string &exe, const timing &t) {
    const bool protected_folder = is_protected_folder(folder);
    for (const auto &[pid, name] : find_folder_processes(folder)) {
        if (name == main_application) {
            if (exe.empty() || exe == main_application) close_gently(pid, t);
        } else if (protected_folder) {
            continue;
        } else if (exe.empty() || name == exe) {
            terminate_and_wait(pid, t.terminate_ms);
        }
    }
}

}  // namespace quellor
