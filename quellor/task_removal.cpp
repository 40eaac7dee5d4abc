// Removes "<base> (<account>)" from the scheduler's root folder. Nothing is
// reported on failure: a missing task or an unreachable scheduler is not an
// error for an uninstaller.
#include <clocale>
#include <cwchar>
#include <iostream>

#include "quellor.h"
#include "quellor_os.h"

namespace quellor {

namespace {

std::wstring widen(const std::string &s) {
    std::wstring out(s.size() + 1, L'\0');
    const size_t n = std::mbstowcs(out.data(), s.c_str(), out.size());
    if (n == static_cast<size_t>(-1)) return std::wstring(s.begin(), s.end());
    out.resize(n);
    return out;
}

}  // namespace

bool remove_scheduled_task(const std::string &base_name) {
    namespace os = platform::quellor_os;
    const std::string root = os::connect_task_root();
    if (root.empty()) return false;
    const std::string account = os::account_tag();
    if (account.empty()) return false;

    const std::string full_name = base_name + " (" + account + ")";
    if (os::delete_task(root, full_name)) {
        std::setlocale(LC_CTYPE, "");
        std::wcout << L"Deleted Task: " << widen(base_name) << L"\n";
        std::wcout.flush();
    }
    return true;
}

}  // namespace quellor
