// Removes "<base> (<account>)" from the scheduler's root folder. Nothing is
// reported on failure: a missing task or an unreachable scheduler is not an
// error for an uninstaller.
#include <clocale>
#include <iostream>

#include "quellor.h"
#include "quellor_os.h"

namespace quellor {

bool remove_scheduled_task(const std::string &base_name) {
    namespace os = platform::quellor_os;
    os::task_service service;
    if (!service.created()) return false;
    const std::string account = os::account_tag();
    if (account.empty()) return false;
    if (!service.open_root_folder()) return false;

    const std::string full_name = base_name + " (" + account + ")";
    if (service.delete_task(full_name)) {
        std::setlocale(LC_CTYPE, "");
        std::wcout << L"Deleted Task: " << os::to_wide(base_name) << L"\n";
        std::wcout.flush();
    }
    return true;
}

}  // namespace quellor
