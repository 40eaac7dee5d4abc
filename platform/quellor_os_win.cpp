// Windows side of the utility's platform: Task Scheduler 2.0 through COM,
// the thread's or process's token for the account, process handles opened
// by id, top-level windows, and folders compared in their long upper-case
// form within MAX_PATH buffers.
#include "quellor_os.h"

#include <windows.h>
#include <psapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <taskschd.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwchar>

namespace platform::quellor_os {

namespace {

// Strict: a name or folder that is not valid UTF-16 gives "" and is then
// skipped, so that it can never equal another after replacement characters.
std::string utf8(const wchar_t *text, bool strict) {
    const DWORD flags = strict ? WC_ERR_INVALID_CHARS : 0;
    const int n = WideCharToMultiByte(CP_UTF8, flags, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, flags, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

std::wstring wide(const std::string &text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// A path in the form folders are compared in: its long form where the
// system has one, with a trailing backslash when asked, in upper case. The
// buffer has room for MAX_PATH - 1 characters and the backslash; a path of
// MAX_PATH characters or more has no form: cut to fit, it could name a
// folder it is not in.
struct path_form {
    bool valid = false;
    wchar_t text[MAX_PATH + 1] = {};
};

path_form comparison_form(const std::wstring &path, bool add_backslash) {
    path_form form;
    if (path.empty() || path.size() >= MAX_PATH) return form;
    wmemcpy(form.text, path.c_str(), path.size() + 1);
    const DWORD n = GetLongPathNameW(form.text, form.text, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) wmemcpy(form.text, path.c_str(), path.size() + 1);
    if (add_backslash && PathAddBackslashW(form.text) == nullptr) return form;
    CharUpperW(form.text);
    form.valid = true;
    return form;
}

bool same_folder_as(const path_form &folder, int csidl) {
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_DEFAULT, path))) return false;
    const path_form other = comparison_form(path, false);
    return other.valid && std::wcscmp(folder.text, other.text) == 0;
}

BOOL CALLBACK close_if_owned(HWND window, LPARAM target) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == static_cast<DWORD>(target)) {
        AllowSetForegroundWindow(owner);
        SetForegroundWindow(window);
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
    return TRUE;
}

template <class T> void release(T *&p) {
    if (p != nullptr) p->Release();
    p = nullptr;
}

}  // namespace

thread_apartment::thread_apartment() : initialised_(SUCCEEDED(CoInitialize(nullptr))) {}

// Only a successful initialisation is balanced: uninitialising after a
// failed one would end an apartment that belongs to someone else.
thread_apartment::~thread_apartment() {
    if (initialised_) CoUninitialize();
}

struct task_service::state {
    ITaskService *service = nullptr;
    ITaskFolder *root = nullptr;
};

task_service::task_service() : state_(std::make_unique<state>()) {
    void *service = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskService, &service)))
        state_->service = static_cast<ITaskService *>(service);
}

task_service::~task_service() {
    release(state_->root);
    release(state_->service);
}

bool task_service::created() const { return state_->service != nullptr; }

// The local machine as the calling user: four empty variants. Whether the
// connection worked shows in the folder request.
bool task_service::open_root_folder() {
    if (state_->service == nullptr) return false;
    VARIANT none;
    VariantInit(&none);
    state_->service->Connect(none, none, none, none);
    BSTR path = SysAllocString(L"\\");
    if (path == nullptr) return false;
    const HRESULT hr = state_->service->GetFolder(path, &state_->root);
    SysFreeString(path);
    if (FAILED(hr)) state_->root = nullptr;
    return state_->root != nullptr;
}

bool task_service::delete_task(const std::string &full_name) {
    if (state_->root == nullptr) return false;
    BSTR name = SysAllocString(wide(full_name).c_str());
    if (name == nullptr) return false;
    const HRESULT hr = state_->root->DeleteTask(name, 0);
    SysFreeString(name);
    return SUCCEEDED(hr);
}

std::string account_tag() {
    HANDLE token = nullptr;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token) &&
        !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size);
    const bool read = size != 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size);
    CloseHandle(token);
    if (!read) return {};

    std::vector<wchar_t> name(4096), domain(4096);
    DWORD name_size = 4096, domain_size = 4096;
    SID_NAME_USE use{};
    if (!LookupAccountSidW(nullptr, reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid, name.data(), &name_size,
                           domain.data(), &domain_size, &use))
        return {};
    return utf8(domain.data(), false) + "_" + utf8(name.data(), false);
}

bool folder_exists(const std::string &path) { return PathFileExistsW(wide(path).c_str()) == TRUE; }

// Equal forms, or the folder's form anywhere inside the directory's: with
// the trailing backslashes that takes in the folder and every folder below.
bool path_in_folder(const std::string &folder, const std::string &directory) {
    const path_form f = comparison_form(wide(folder), true);
    const path_form d = comparison_form(wide(directory), true);
    if (!f.valid || !d.valid) return false;
    return std::wcscmp(f.text, d.text) == 0 || std::wcsstr(d.text, f.text) != nullptr;
}

// A trailing backslash is dropped before comparing with the system folders:
// "C:\Windows\" names the same folder as "C:\Windows" and must be as safe.
bool is_protected_folder(const std::string &folder) {
    const std::wstring path = wide(folder);
    if (PathIsRootW(path.c_str()) == TRUE) return true;
    if (PathIsSystemFolderW(path.c_str(), 0) == TRUE) return true;
    path_form form = comparison_form(path, false);
    if (!form.valid) return false;
    for (size_t n = std::wcslen(form.text); n > 1 && form.text[n - 1] == L'\\'; --n) form.text[n - 1] = L'\0';
    return same_folder_as(form, CSIDL_SYSTEM) || same_folder_as(form, CSIDL_WINDOWS);
}

// The impersonation of the process's own context is left in place: the
// utility ends right after the shutdown.
bool enable_debug_privilege() {
    HANDLE token = nullptr;
    const DWORD access = TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY;
    if (!OpenThreadToken(GetCurrentThread(), access, FALSE, &token)) {
        if (GetLastError() != ERROR_NO_TOKEN || !ImpersonateSelf(SecurityImpersonation) ||
            !OpenThreadToken(GetCurrentThread(), access, FALSE, &token))
            return false;
    }
    LUID debug{};
    if (!LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &debug)) {
        CloseHandle(token);
        return false;
    }
    // The previous state is read first and the enabled bit set in it. The
    // adjustment "succeeds" without the right to the privilege, so only
    // ERROR_SUCCESS afterwards means it is held.
    TOKEN_PRIVILEGES request{};
    request.PrivilegeCount = 1;
    request.Privileges[0].Luid = debug;
    request.Privileges[0].Attributes = 0;
    TOKEN_PRIVILEGES previous{};
    DWORD previous_size = sizeof previous;
    AdjustTokenPrivileges(token, FALSE, &request, sizeof request, &previous, &previous_size);
    previous.PrivilegeCount = 1;
    previous.Privileges[0].Luid = debug;
    previous.Privileges[0].Attributes |= SE_PRIVILEGE_ENABLED;
    const bool enabled = AdjustTokenPrivileges(token, FALSE, &previous, sizeof previous, nullptr, nullptr) &&
                         GetLastError() == ERROR_SUCCESS;
    CloseHandle(token);
    return enabled;
}

std::vector<process_image> endable_processes() {
    std::vector<process_image> out;
    std::vector<DWORD> ids(16384);
    DWORD bytes = 0;
    if (!K32EnumProcesses(ids.data(), static_cast<DWORD>(ids.size() * sizeof(DWORD)), &bytes)) return out;
    const DWORD self = GetCurrentProcessId();
    for (size_t i = 0; i < bytes / sizeof(DWORD); ++i) {
        const DWORD pid = ids[i];
        if (pid == 0 || pid == self) continue;
        HANDLE process = OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
        if (process == nullptr) continue;
        wchar_t path[MAX_PATH] = {};
        DWORD size = MAX_PATH;
        if (QueryFullProcessImageNameW(process, 0, path, &size)) {
            const std::string name = utf8(PathFindFileNameW(path), true);
            PathRemoveFileSpecW(path);
            const std::string directory = utf8(path, true);
            if (!name.empty() && !directory.empty()) out.push_back({pid, directory, name});
        }
        CloseHandle(process);
    }
    return out;
}

bool file_name_less(const std::string &a, const std::string &b) { return wide(a) < wide(b); }

void close_process_windows(uint32_t pid) { EnumWindows(close_if_owned, static_cast<LPARAM>(pid)); }

// An exit code of STILL_ACTIVE (259) reads as running, as the system has it.
exit_wait wait_for_exit(uint32_t pid, uint32_t wait_ms, uint32_t poll_ms) {
    const DWORD start = GetTickCount();
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr) return exit_wait::not_opened;
    exit_wait result = exit_wait::still_running;
    for (;;) {
        DWORD code = 0;
        if (GetExitCodeProcess(process, &code) && code != STILL_ACTIVE) {
            result = exit_wait::ended;
            break;
        }
        if (GetTickCount() - start > wait_ms) break;
        Sleep(poll_ms);
    }
    CloseHandle(process);
    return result;
}

bool terminate_and_wait(uint32_t pid, uint32_t ms) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid);
    if (process == nullptr) return false;
    bool ended = false;
    if (TerminateProcess(process, 0)) ended = WaitForSingleObject(process, ms) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

// Standard output translates "\n" to "\r\n" in text mode; the usage text
// carries its own CR LF.
void write_stdout_exact(const char *text) {
    std::fflush(stdout);
    const int mode = _setmode(_fileno(stdout), _O_BINARY);
    std::fputs(text, stdout);
    std::fflush(stdout);
    if (mode != -1) _setmode(_fileno(stdout), mode);
}

std::wstring to_wide(const std::string &text) { return wide(text); }

std::string from_wide(const wchar_t *text) { return utf8(text, false); }

uint32_t current_process_id() { return GetCurrentProcessId(); }

uint64_t tick_ms() { return GetTickCount64(); }

void sleep_ms(uint32_t ms) { Sleep(ms); }

}  // namespace platform::quellor_os
