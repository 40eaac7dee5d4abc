// Windows side of the platform layer. Every failure carries the system's own
// error code (GetLastError), which the loader prints as "error code %d".
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstring>

#include "platform.h"

namespace platform {

namespace {

// The width of the buffer the loader hands to GetModuleFileNameA, and of
// every library path it builds.
constexpr DWORD module_name_capacity = 260;

void set_error(int *error, DWORD code) {
    if (error != nullptr) *error = static_cast<int>(code);
}

// The system's own words for a code, without the trailing line break.
std::string system_text(DWORD code) {
    char *buffer = nullptr;
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    std::string text(buffer != nullptr ? buffer : "", buffer != nullptr ? n : 0);
    if (buffer != nullptr) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

// Flags 6: look the module up from an address inside it, and leave its
// reference count alone (the front library never unloads itself).
void *module_from_address(const void *address, int *error) {
    HMODULE module = nullptr;
    if (address == nullptr) {
        set_error(error, ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(address), &module)) {
        set_error(error, GetLastError());
        return nullptr;
    }
    set_error(error, 0);
    return module;
}

// A null module would name the program instead of the library, and a name
// cut at the buffer's end would point at another directory: both fail.
std::string module_file_name(void *module, int *error) {
    if (module == nullptr) {
        set_error(error, ERROR_MOD_NOT_FOUND);
        return {};
    }
    char name[module_name_capacity];
    SetLastError(0);
    const DWORD n = GetModuleFileNameA(static_cast<HMODULE>(module), name, module_name_capacity);
    if (n == 0 || n >= module_name_capacity) {
        const DWORD code = GetLastError();
        set_error(error, code != 0 ? code : ERROR_INSUFFICIENT_BUFFER);
        return {};
    }
    set_error(error, 0);
    return std::string(name, n);
}

std::string module_path(const void *address, int *error) {
    void *module = module_from_address(address, error);
    if (module == nullptr) return {};
    return module_file_name(module, error);
}

// The altered search path makes a plug-in's own dependencies resolve in the
// plug-in's directory first, as the run path does elsewhere.
load_result load_library(const std::string &path) {
    load_result r;
    r.module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (r.module == nullptr) {
        const DWORD code = GetLastError();
        r.error = code != 0 ? static_cast<int>(code) : 1;
        r.text = system_text(code);
    }
    return r;
}

void *symbol(void *module, const char *name) {
    if (module == nullptr || name == nullptr) return nullptr;
    const FARPROC address = GetProcAddress(static_cast<HMODULE>(module), name);
    void *out = nullptr;
    static_assert(sizeof out == sizeof address);
    std::memcpy(&out, &address, sizeof out);
    return out;
}

uint64_t thread_id() { return GetCurrentThreadId(); }

uint32_t process_id() { return GetCurrentProcessId(); }

bool stderr_is_terminal() {
    DWORD mode = 0;
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

std::tm local_time(std::time_t t) {
    std::tm out{};
    localtime_s(&out, &t);
    return out;
}

std::tm local_now() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    std::tm out{};
    out.tm_year = now.wYear - 1900;
    out.tm_mon = now.wMonth - 1;
    out.tm_mday = now.wDay;
    out.tm_hour = now.wHour;
    out.tm_min = now.wMinute;
    out.tm_sec = now.wSecond;
    out.tm_wday = now.wDayOfWeek;
    out.tm_isdst = -1;
    return out;
}

}  // namespace platform
