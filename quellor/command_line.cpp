// Command line and main flow: the task first, then the folder's processes
// when /kp names an existing folder.
#include "quellor.h"
#include "quellor_os.h"

namespace quellor {

void print_usage() {
    // CR LF as written, also where standard output would translate newlines.
    platform::quellor_os::write_stdout_exact(
        "\r\n * * * Quellor Utility * * *\r\n"
        "  Un-schedules the specified Windows Scheduler Task, and optionally (using /kp)\r\n"
        "  kills all processes running in the specified folder.\r\n"
        "  with /kp, an additional argument specifying the exe to terminate within the specified "
        "install folder.\r\n"
        "  USAGE: Quellor <name of windows scheduler task> [/kp <install folder path>] [ <specific exe "
        "name> ]\r\n");
}

int run(const std::vector<std::string> &args, const timing &t, uint32_t pause_ms) {
    const size_t n = args.size();
    if (n != 1 && n != 3 && n != 4) {
        print_usage();
        platform::quellor_os::sleep_ms(pause_ms);
        return -1;
    }
    std::string folder, exe;
    bool shutdown = false;
    if (n >= 3 && args[1] == "/kp") {
        folder = args[2];
        shutdown = platform::quellor_os::folder_exists(folder);
    }
    if (n == 4) exe = args[3];   // without /kp it has no effect

    const platform::quellor_os::thread_apartment com;   // what the scheduler is reached through
    remove_scheduled_task(args[0]);
    if (shutdown) shut_down_folder_processes(folder, exe, t);
    return 0;
}

}  // namespace quellor
