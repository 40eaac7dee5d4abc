/*
 * Reaches the Windows Task Scheduler through its COM interface so that a test can register, look
 * up and delete tasks and folders. Each public function connects its own ITaskService and opens
 * the folder it needs. The com_ptr and bstr wrappers release every interface and string when that
 * function returns, so no state is kept between calls. open_folder creates a missing folder under
 * the root only when register_task asks for it. A failed COM call makes register_task and exists
 * return false, and the two removal functions drop it silently.
 */
#include "scheduled_task.h"

#include <windows.h>
#include <taskschd.h>

namespace scheduled_task {

namespace {

// Owns one COM interface pointer.
template <class T> class com_ptr {
public:
    com_ptr() = default;
    // Copying is deleted below, so each owned pointer is released once, by the one com_ptr that
    // holds it; an empty com_ptr releases nothing.
    ~com_ptr() {
        if (p_ != nullptr) p_->Release();
    }
    com_ptr(const com_ptr &) = delete;
    com_ptr &operator=(const com_ptr &) = delete;
    // Gives a COM call the address to write its new interface into; whatever was held before is
    // not released here.
    T **out() { return &p_; }
    T *operator->() const { return p_; }
    T *get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T *p_ = nullptr;
};

// Owns a BSTR copied from a wide string and frees it on destruction. The implicit conversion lets
// a temporary bstr be passed straight into a COM call, and it lives until the end of that full
// expression.
class bstr {
public:
    explicit bstr(const std::wstring &s) : b_(SysAllocString(s.c_str())) {}
    ~bstr() { SysFreeString(b_); }
    bstr(const bstr &) = delete;
    bstr &operator=(const bstr &) = delete;
    operator BSTR() const { return b_; }

private:
    BSTR b_;
};

// A VT_EMPTY VARIANT, passed wherever an optional COM argument is left at its default.
VARIANT empty_variant() {
    VARIANT v;
    VariantInit(&v);
    return v;
}

// Creates the scheduler service in process and connects it with all four arguments empty, which
// selects the local machine and the calling user. Connect is never reached when CoCreateInstance
// fails, so service is not dereferenced while null.
bool connect(com_ptr<ITaskService> &service) {
    if (FAILED(CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskService,
                                reinterpret_cast<void **>(service.out()))))
        return false;
    const VARIANT none = empty_variant();
    return SUCCEEDED(service->Connect(none, none, none, none));
}

// Tries the path as an existing folder first; only with create set does it fall back to making it.
// The new folder is made under the root, named by the full path.
bool open_folder(ITaskService *service, const std::wstring &path, com_ptr<ITaskFolder> &folder, bool create) {
    if (SUCCEEDED(service->GetFolder(bstr(path), folder.out()))) return true;
    if (!create) return false;
    com_ptr<ITaskFolder> root;
    // The root folder's path is a single backslash.
    if (FAILED(service->GetFolder(bstr(L"\\"), root.out()))) return false;
    const VARIANT none = empty_variant();
    return SUCCEEDED(root->CreateFolder(bstr(path), none, folder.out()));
}

}  // namespace

// Builds a definition whose only action runs cmd.exe, then stores it under name.
// TASK_CREATE_OR_UPDATE replaces a task of the same name instead of failing. The || chain stops at
// the first failed step, so later interfaces are never used while still null.
bool register_task(const std::wstring &folder_path, const std::wstring &name) {
    com_ptr<ITaskService> service;
    com_ptr<ITaskFolder> folder;
    if (!connect(service) || !open_folder(service.get(), folder_path, folder, true)) return false;

    com_ptr<ITaskDefinition> task;
    if (FAILED(service->NewTask(0, task.out()))) return false;
    com_ptr<IActionCollection> actions;
    com_ptr<IAction> action;
    com_ptr<IExecAction> exec;
    if (FAILED(task->get_Actions(actions.out())) || FAILED(actions->Create(TASK_ACTION_EXEC, action.out())) ||
        FAILED(action->QueryInterface(IID_IExecAction, reinterpret_cast<void **>(exec.out()))) ||
        FAILED(exec->put_Path(bstr(L"C:\\windows\\system32\\cmd.exe"))))
        return false;

    // The interactive token is asked for at registration only: Wine's
    // IPrincipal does not take a logon type.
    const VARIANT none = empty_variant();
    // Receives the registered task only so that it can be released; nothing reads it.
    com_ptr<IRegisteredTask> registered;
    return SUCCEEDED(folder->RegisterTaskDefinition(bstr(name), task.get(), TASK_CREATE_OR_UPDATE, none, none,
                                                    TASK_LOGON_INTERACTIVE_TOKEN, none, registered.out()));
}

// Passes create as false, so a missing folder reads as a missing task and no folder is made.
bool exists(const std::wstring &folder_path, const std::wstring &name) {
    com_ptr<ITaskService> service;
    com_ptr<ITaskFolder> folder;
    com_ptr<IRegisteredTask> task;
    return connect(service) && open_folder(service.get(), folder_path, folder, false) &&
           SUCCEEDED(folder->GetTask(bstr(name), task.out()));
}

// A missing folder skips the call, and DeleteTask's result is ignored, so removing an absent task
// is silent.
void remove(const std::wstring &folder_path, const std::wstring &name) {
    com_ptr<ITaskService> service;
    com_ptr<ITaskFolder> folder;
    if (connect(service) && open_folder(service.get(), folder_path, folder, false))
        folder->DeleteTask(bstr(name), 0);
}

// Opens the root and deletes folder_path from there. As in remove, failure at any step is ignored.
void remove_folder(const std::wstring &folder_path) {
    com_ptr<ITaskService> service;
    com_ptr<ITaskFolder> root;
    if (connect(service) && open_folder(service.get(), L"\\", root, false)) root->DeleteFolder(bstr(folder_path), 0);
}

}  // namespace scheduled_task
