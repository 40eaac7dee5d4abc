// Process shutdown. How a folder is compared with a process's directory,
// which folders are protected and how a process is asked to close or ended
// are the platform's; the order of the work and who is spared are here.
#include <algorithm>

#include "quellor.h"
#include "quellor_os.h"

namespace quellor {

namespace os = platform::quellor_os;

namespace {

// Asked first; ended only when it is still there after the wait. A process
// that cannot even be opened for the wait is left alone.
void close_gently(uint32_t pid, const timing &t) {
    close_process_windows(pid);
    if (os::wait_for_exit(pid, t.gentle_wait_ms, t.poll_ms) == os::exit_wait::still_running)
        terminate_and_wait(pid, t.after_gentle_ms);
}

}  // namespace

bool enable_debug_privilege() { return os::enable_debug_privilege(); }

bool path_in_folder(const std::string &folder, const std::string &directory) {
    return os::path_in_folder(folder, directory);
}

bool is_protected_folder(const std::string &folder) { return os::is_protected_folder(folder); }

std::vector<process_entry> find_folder_processes(const std::string &folder) {
    std::vector<process_entry> found;
    if (!enable_debug_privilege()) return found;
    for (const auto &p : os::endable_processes())
        if (path_in_folder(folder, p.directory)) found.emplace_back(p.pid, p.name);
    const auto before = [](const process_entry &a, const process_entry &b) {
        if (os::file_name_less(a.second, b.second)) return true;
        if (os::file_name_less(b.second, a.second)) return false;
        return a.first < b.first;
    };
    std::sort(found.begin(), found.end(), before);
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

void close_process_windows(uint32_t pid) { os::close_process_windows(pid); }

bool terminate_and_wait(uint32_t pid, uint32_t ms) { return os::terminate_and_wait(pid, ms); }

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
