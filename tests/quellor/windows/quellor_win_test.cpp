// The utility under Windows: the built Quellor.exe removes a real Task
// Scheduler task made for the calling account, and ends real processes
// started from copies of a windowed stand-in placed in an install folder and
// beside it. The waits of the shutdown are shortened through the timing
// hook where a test would otherwise sit out the minute of the gentle close.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "quellor.h"
#include "quellor_os.h"
#include "scheduled_task.h"

namespace fs = std::filesystem;
namespace os = platform::quellor_os;

namespace {

// The same shortened waits, used only where shut_down_folder_processes is called in process. Runs
// of the built Quellor.exe keep the utility's own waits.
const quellor::timing short_waits{400, 20, 300, 1000};

// How a stand-in ended: its own code after WM_CLOSE, or TerminateProcess's.
constexpr DWORD closed_by_window = 7;
// The tests expect 0 from the utility's TerminateProcess. TearDown uses 1, so its own ends are
// never mistaken for either outcome.
constexpr DWORD terminated = 0;

// The same text as on POSIX. Written through Windows handles, it must arrive with CR LF unchanged.
const char usage_text[] =
    "\r\n * * * Quellor Utility * * *\r\n"
    "  Un-schedules the specified Windows Scheduler Task, and optionally (using /kp)\r\n"
    "  kills all processes running in the specified folder.\r\n"
    "  with /kp, an additional argument specifying the exe to terminate within the specified install folder.\r\n"
    "  USAGE: Quellor <name of windows scheduler task> [/kp <install folder path>] [ <specific exe name> ]\r\n";

// Converts to UTF-8, which the quellor calls and the gtest messages take. The first call measures
// the length including the terminator, the second writes it, and the resize drops the terminator.
std::string narrow(const std::wstring &s) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, s.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s.c_str(), -1, out.data(), n, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

// CharUpperW changes the buffer in place. The tests use it to spell the same path in another case.
std::wstring upper(std::wstring s) {
    CharUpperW(s.data());
    return s;
}

std::wstring lower(std::wstring s) {
    CharLowerW(s.data());
    return s;
}

// The folder of this test program, where the build put Quellor.exe and the
// stand-in as well.
fs::path program_folder() {
    // 32768 wide characters holds the longest path Windows allows. The parent of this executable
    // is the folder the build put everything into.
    std::vector<wchar_t> path(32768);
    GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    return fs::path(path.data()).parent_path();
}

// The account as the test sees it, apart from the utility's token calls:
// the computer's name and the user's.
std::wstring account() {
    // Both buffers include room for the terminator. If either name cannot be read, the result is
    // empty, and the fixtures' assertions then fail.
    wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD computer_size = MAX_COMPUTERNAME_LENGTH + 1;
    wchar_t user[257] = {};
    DWORD user_size = 257;
    if (!GetComputerNameW(computer, &computer_size) || !GetUserNameW(user, &user_size)) return {};
    return std::wstring(computer) + L"_" + user;
}

// The check passes only when ntdll exports wine_get_version.
bool under_wine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

std::wstring quoted(const std::wstring &s) { return L"\"" + s + L"\""; }

// A new folder on every call: the copies a previous test ended may hold
// their files a moment longer than their handles say.
fs::path scratch_folder(const std::wstring &tag) {
    // The counter is static, so each call within this process gives a new name, for example
    // C:\quellor_paths_1234_1.
    static int made = 0;
    const fs::path base =
        L"C:\\quellor_" + tag + L"_" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++made);
    std::error_code ignored;
    fs::remove_all(base, ignored);
    fs::create_directories(base);
    return base;
}

// status is the exit code, out the combined output, and ms the time from just before
// CreateProcessW to the process's end.
struct command_result {
    DWORD status = 0;
    std::string out;
    DWORD ms = 0;
};

fs::path built_quellor() { return program_folder() / L"Quellor.exe"; }

// Runs the utility (the built one unless `program` names a copy) with its
// standard output and error in a file.
command_result run_quellor(const std::wstring &args, const fs::path &program = built_quellor()) {
    command_result result;
    // One output file per test process. Runs are sequential, so reusing it is enough.
    const fs::path out_path = fs::temp_directory_path() / (L"quellor_out_" + std::to_wstring(GetCurrentProcessId()));
    // The handle is inheritable, and inheritance is enabled in CreateProcessW, so the child writes
    // straight into the file. Standard input is null.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileW(out_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(out, INVALID_HANDLE_VALUE);
    if (out == INVALID_HANDLE_VALUE) return result;

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = out;
    startup.hStdError = out;
    PROCESS_INFORMATION process{};
    std::wstring command = quoted(program.wstring());
    if (!args.empty()) command += L" " + args;
    const DWORD start = GetTickCount();
    const BOOL started =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    // The child holds its own inherited copy. Closing the parent's copy here leaves the child as
    // the only writer, so the file is complete once the child ends.
    CloseHandle(out);
    EXPECT_TRUE(started) << "cannot start Quellor.exe, error " << GetLastError();
    if (!started) return result;
    // Waits up to two minutes. The usage path alone pauses for about a second.
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 120000), WAIT_OBJECT_0) << "Quellor.exe did not end";
    result.ms = GetTickCount() - start;
    // An exit of -1 is read back as 0xFFFFFFFF, which the usage test compares against.
    GetExitCodeProcess(process.hProcess, &result.status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    // The file is read after the child has ended and then removed.
    std::ifstream in(out_path, std::ios::binary);
    result.out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    in.close();
    std::error_code ignored;
    fs::remove(out_path, ignored);
    return result;
}

}  // namespace

// The lists have zero, two and five arguments. Each run must print the usage text, return -1 and
// take at least 900 ms because of the pause that follows the text.
TEST(QuellorWindowsCommandLine, WrongArgumentCountsPrintUsageAndExitMinusOne) {
    for (const wchar_t *args : {L"", L"MyTask /kp", L"MyTask /kp C:\\ Tool.exe extra"}) {
        SCOPED_TRACE(narrow(args));
        const auto r = run_quellor(args);
        EXPECT_EQ(r.status, static_cast<DWORD>(-1));   // 255 to a POSIX shell
        EXPECT_EQ(r.out, usage_text);                  // CR LF exactly, not CR CR LF
        EXPECT_GE(r.ms, 900u);                         // the pause after the text
    }
}

// Tasks made for the calling account through the test's own scheduler calls.
class TaskScheduler : public testing::Test {
protected:
    // mine_ is the caller's task name, for example "MyTask (PC_alice)". All four names are removed
    // up front, so that leftovers of a failed run do not change the outcome.
    void SetUp() override {
        account_ = account();
        ASSERT_FALSE(account_.empty());
        mine_ = L"MyTask (" + account_ + L")";
        for (const auto &[folder, name] : tasks()) scheduled_task::remove(folder, name);
    }
    void TearDown() override {
        // Removes the same four tasks, then the sub-folder itself, which must be empty before it
        // can go.
        for (const auto &[folder, name] : tasks()) scheduled_task::remove(folder, name);
        scheduled_task::remove_folder(sub_);
    }
    // The same name appears both in the root folder and in \QuellorTest, so a test can tell
    // whether the utility also looks in sub-folders.
    std::vector<std::pair<std::wstring, std::wstring>> tasks() const {
        return {{L"\\", mine_}, {L"\\", L"MyTask"}, {L"\\", L"Other (" + account_ + L")"}, {sub_, mine_}};
    }
    // Registers a task and then asserts that it exists, so a test never starts from a task that
    // failed to register.
    void add(const std::wstring &folder, const std::wstring &name) {
        ASSERT_TRUE(scheduled_task::register_task(folder, name)) << narrow(folder + name);
        ASSERT_TRUE(scheduled_task::exists(folder, name));
    }

    std::wstring account_, mine_;
    const std::wstring sub_ = L"\\QuellorTest";
};

// Compares the utility's token-based tag with the tag built here from the computer and user names.
TEST_F(TaskScheduler, AccountTagIsDomainUnderscoreUser) { EXPECT_EQ(os::account_tag(), narrow(account_)); }

// Only the root folder's task with the caller's suffix goes. The same name in \QuellorTest, the
// bare name and the other name all stay. The output line ends in CR LF.
TEST_F(TaskScheduler, RemovesOnlyTheCallersTaskFromTheRootFolder) {
    add(L"\\", mine_);
    add(L"\\", L"MyTask");
    add(L"\\", L"Other (" + account_ + L")");
    add(sub_, mine_);

    auto r = run_quellor(L"MyTask");
    EXPECT_EQ(r.status, 0u);
    EXPECT_EQ(r.out, "Deleted Task: MyTask\r\n");
    EXPECT_FALSE(scheduled_task::exists(L"\\", mine_));
    EXPECT_TRUE(scheduled_task::exists(L"\\", L"MyTask"));
    EXPECT_TRUE(scheduled_task::exists(L"\\", L"Other (" + account_ + L")"));
    EXPECT_TRUE(scheduled_task::exists(sub_, mine_));

    r = run_quellor(L"MyTask");   // nothing left to delete
    EXPECT_EQ(r.status, 0u);
    EXPECT_EQ(r.out, "");
}

// Each pass registers the task again, since the previous pass deleted it. None of the three forms
// shuts anything down (a missing folder, "/KP", "-kp"), yet each one removes the task.
TEST_F(TaskScheduler, MissingFolderOrOtherSwitchRemovesTheTaskOnly) {
    for (const wchar_t *args : {L"MyTask /kp C:\\quellor-no-such-folder Tool.exe", L"MyTask /KP C:\\ Tool.exe",
                                L"MyTask -kp C:\\"}) {
        SCOPED_TRACE(narrow(args));
        add(L"\\", mine_);
        const auto r = run_quellor(args);
        EXPECT_EQ(r.status, 0u);
        EXPECT_EQ(r.out, "Deleted Task: MyTask\r\n");
        EXPECT_FALSE(scheduled_task::exists(L"\\", mine_));
    }
}

// Returns true because the scheduler was reached, even though no such task exists.
TEST_F(TaskScheduler, RemovalReportsReachingTheSchedulerEvenWithoutTask) {
    EXPECT_TRUE(quellor::remove_scheduled_task("QuellorNoSuchTask"));
}

// Wine can keep one program from loading the scheduler's library (a DLL
// override for that program's file name), which stands in for a stopped
// Task Scheduler service: the task service cannot be created.
TEST_F(TaskScheduler, UnreachableSchedulerIsSilent) {
    if (!under_wine()) GTEST_SKIP() << "needs Wine's per-program DLL overrides";
    // Works on a copy with its own file name, so the override touches only that copy and not the
    // built utility.
    const fs::path base = scratch_folder(L"offline");
    const fs::path offline = base / L"QuellorOffline.exe";
    fs::copy_file(built_quellor(), offline);
    const wchar_t *overrides = L"Software\\Wine\\AppDefaults\\QuellorOffline.exe\\DllOverrides";
    // An empty value for taskschd disables that library for this program. The size given is one
    // wide character, the terminator alone.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, overrides, L"taskschd", REG_SZ, L"", sizeof(wchar_t)),
              ERROR_SUCCESS);
    add(L"\\", mine_);

    const auto r = run_quellor(L"MyTask", offline);
    EXPECT_EQ(r.status, 0u);
    EXPECT_EQ(r.out, "");
    // The scheduler was never reached, so the task must still be there.
    EXPECT_TRUE(scheduled_task::exists(L"\\", mine_));

    // Removes the per-program key along with its overrides.
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\QuellorOffline.exe");
    std::error_code ignored;
    fs::remove_all(base, ignored);
}

TEST(QuellorWindowsPaths, FolderComparedInLongUpperCaseForm) {
    const fs::path base = scratch_folder(L"paths");
    const fs::path app = base / L"Inställ";
    fs::create_directories(app / L"sub");
    fs::create_directories(base / L"Inställer");
    fs::create_directories(base / L"Long Folder Name" / L"sub");
    wchar_t short_form[MAX_PATH] = {};
    // The short 8.3 form of a folder whose long name has a space. The next line checks that a
    // short name really was made.
    GetShortPathNameW((base / L"Long Folder Name").c_str(), short_form, MAX_PATH);
    EXPECT_EQ(fs::path(short_form).filename().wstring().find(L' '), std::wstring::npos) << narrow(short_form);
    // 303 characters, longer than MAX_PATH.
    const std::wstring long_path = L"C:\\" + std::wstring(300, L'a');

    // Unlike on POSIX, the folder may match anywhere inside the directory's long upper-case form,
    // not only at its start. The trailing backslash still keeps "Inställer" out.
    const struct {
        std::wstring folder, directory;
        bool want;
    } cases[] = {
        {app, app, true},
        {app.wstring() + L"\\", (app / L"sub").wstring(), true},
        {app, (base / L"Inställer").wstring(), false},   // the backslash counts
        {lower(app), upper((app / L"sub").wstring()), true},
        {app.relative_path(), (app / L"sub").wstring(), true},   // anywhere inside the directory's form
        {short_form, (base / L"Long Folder Name" / L"sub").wstring(), true},
        {L"C:\\", long_path + L"\\sub", false},            // too long to compare
        {long_path.substr(0, 260), long_path.substr(0, 260), false},
        {app, base, false},
    };
    // Both paths go in as UTF-8, which matters for "Inställ" and "Inställer".
    for (const auto &c : cases) {
        SCOPED_TRACE(narrow(c.folder + L" vs " + c.directory));
        EXPECT_EQ(quellor::path_in_folder(narrow(c.folder), narrow(c.directory)), c.want);
    }
    std::error_code ignored;
    fs::remove_all(base, ignored);
}

TEST(QuellorWindowsPaths, ProtectedFolders) {
    wchar_t system[MAX_PATH] = {}, windows[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    GetWindowsDirectoryW(windows, MAX_PATH);
    // Drive roots (including D:\, whether or not it exists) and the system and Windows folders are
    // protected, in any case and with or without a trailing backslash.
    for (const std::wstring &p : {std::wstring(L"C:\\"), std::wstring(L"D:\\"), std::wstring(system),
                                  std::wstring(windows), lower(windows), upper(windows) + L"\\",
                                  std::wstring(system) + L"\\"}) {
        SCOPED_TRACE(narrow(p));
        EXPECT_TRUE(quellor::is_protected_folder(narrow(p)));
    }
    const fs::path base = scratch_folder(L"protected");
    // A scratch folder on C:\, and a folder below the Windows folder that does not exist, are not
    // protected.
    for (const std::wstring &p : {base.wstring(), std::wstring(windows) + L"\\quellor-not-there"}) {
        SCOPED_TRACE(narrow(p));
        EXPECT_FALSE(quellor::is_protected_folder(narrow(p)));
    }
    std::error_code ignored;
    fs::remove_all(base, ignored);
}

// Expects the calling account to be able to enable the debug privilege.
TEST(QuellorWindowsPrivilege, DebugPrivilegeCanBeEnabled) { EXPECT_TRUE(quellor::enable_debug_privilege()); }

// Copies of the stand-in in an install folder (with a name beyond ASCII, as
// the wide-character entry point must carry it), below it, and beside it in
// a folder whose name starts like it and in another folder.
class InstallFolder : public testing::Test {
protected:
    // Adds "Inställer", a sibling whose name starts like the install folder, and "other", which
    // holds the same exe names. The caller's task is removed, so a leftover cannot add a "Deleted
    // Task" line.
    void SetUp() override {
        base_ = scratch_folder(L"install");
        app_ = base_ / L"Inställ";
        for (const wchar_t *rel : {L"Inställ\\bin.exe", L"Inställ\\sub\\x.exe", L"Inställ\\Tool.exe",
                                   L"Inställ\\sub\\tool.exe", L"Inställ\\QuorviaPro.exe", L"Inställer\\y.exe",
                                   L"other\\Tool.exe", L"other\\QuorviaPro.exe"}) {
            const fs::path p = base_ / rel;
            fs::create_directories(p.parent_path());
            fs::copy_file(program_folder() / L"quellor_stand_in.exe", p, fs::copy_options::overwrite_existing);
        }
        account_ = account();
        scheduled_task::remove(L"\\", L"MyTask (" + account_ + L")");
    }

    void TearDown() override {
        // Every copy still recorded is ended with code 1 and waited on for up to five seconds, so
        // its files can be removed. Copies that have already exited are ended again and then
        // closed.
        for (auto &[path, process] : running_) {
            TerminateProcess(process, 1);
            WaitForSingleObject(process, 5000);
            CloseHandle(process);
        }
        scheduled_task::remove(L"\\", L"MyTask (" + account_ + L")");
        std::error_code ignored;
        fs::remove_all(base_, ignored);
    }

    // `mode` is how the stand-in answers WM_CLOSE: "close", "close-late" or
    // "ignore-close".
    void start(const fs::path &p, const std::wstring &mode = L"close") {
        const std::wstring ready_name =
            L"quellor_ready_" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++started_);
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, ready_name.c_str());
        ASSERT_NE(ready, nullptr);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        std::wstring command = quoted(p.wstring()) + L" " + mode + L" " + ready_name;
        ASSERT_TRUE(CreateProcessW(p.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                   &startup, &process))
            << narrow(p.wstring()) << " error " << GetLastError();
        CloseHandle(process.hThread);
        // The handle is recorded before the wait, so that TearDown still ends the copy if the
        // assertion below fails.
        running_[p.wstring()] = process.hProcess;
        const HANDLE both[] = {ready, process.hProcess};
        // Whichever comes first wins. If the copy exits before it signals, woke is WAIT_OBJECT_0 +
        // 1 and the assertion fails. The limit is 20 seconds.
        const DWORD woke = WaitForMultipleObjects(2, both, FALSE, 20000);
        CloseHandle(ready);
        ASSERT_EQ(woke, WAIT_OBJECT_0) << narrow(p.wstring()) << " did not open its window";
    }

    // The exit code of the copy at `p` once it has ended (waiting at most
    // `ms`), or STILL_ACTIVE.
    DWORD exit_code(const fs::path &p, DWORD ms = 5000) {
        // With ms 0 this reads the state at once, without waiting.
        const HANDLE process = running_.at(p.wstring());
        WaitForSingleObject(process, ms);
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(process, &code);
        return code;
    }

    // A zero wait that times out means the process is still running.
    bool alive(const fs::path &p) { return WaitForSingleObject(running_.at(p.wstring()), 0) == WAIT_TIMEOUT; }

    void start_all() {
        // Five copies in and below the install folder, then one each in the sibling and in
        // "other", started last.
        for (const wchar_t *rel : {L"bin.exe", L"sub\\x.exe", L"Tool.exe", L"sub\\tool.exe", L"QuorviaPro.exe"})
            start(app_ / rel);
        start(base_ / L"Inställer" / L"y.exe");
        start(base_ / L"other" / L"Tool.exe");
    }

    fs::path base_, app_;
    std::wstring account_;
    std::map<std::wstring, HANDLE> running_;
    int started_ = 0;
};

TEST_F(InstallFolder, FindsTheProcessesInAndBelowTheFolderInNameOrder) {
    start_all();
    // The folder as given, in lower case, and with a trailing backslash all yield the same list.
    // It is in ordinal name order, so upper-case initials come before lower-case ones.
    for (const std::wstring &folder : {app_.wstring(), lower(app_.wstring()), app_.wstring() + L"\\"}) {
        SCOPED_TRACE(narrow(folder));
        std::vector<std::string> names;
        for (const auto &[pid, name] : quellor::find_folder_processes(narrow(folder))) names.push_back(name);
        EXPECT_EQ(names, (std::vector<std::string>{"QuorviaPro.exe", "Tool.exe", "bin.exe", "tool.exe", "x.exe"}));
    }
}

TEST_F(InstallFolder, UtilityRemovesTheTaskThenShutsDownTheFolder) {
    ASSERT_TRUE(scheduled_task::register_task(L"\\", L"MyTask (" + account_ + L")"));
    start_all();
    // No exe name, so every copy in and below Inställ is a target.
    const auto r = run_quellor(L"MyTask /kp " + quoted(app_.wstring()));
    EXPECT_EQ(r.status, 0u);
    EXPECT_EQ(r.out, "Deleted Task: MyTask\r\n");
    for (const wchar_t *rel : {L"bin.exe", L"sub\\x.exe", L"Tool.exe", L"sub\\tool.exe"}) {
        SCOPED_TRACE(narrow(rel));
        // Terminated with code 0, never asked to close.
        EXPECT_EQ(exit_code(app_ / rel), terminated);
    }
    // Asked to close and it went: never terminated.
    EXPECT_EQ(exit_code(app_ / L"QuorviaPro.exe"), closed_by_window);
    // The sibling whose name starts alike, and the copy in another folder, must both keep running.
    EXPECT_TRUE(alive(base_ / L"Inställer" / L"y.exe"));
    EXPECT_TRUE(alive(base_ / L"other" / L"Tool.exe"));
}

// Only Inställ\Tool.exe matches name, case and folder. No task exists, so the output stays empty.
TEST_F(InstallFolder, UtilityWithAnExeNameEndsOnlyThatName) {
    start_all();
    auto r = run_quellor(L"MyTask /kp " + quoted(app_.wstring()) + L" Tool.exe");
    EXPECT_EQ(r.status, 0u);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(exit_code(app_ / L"Tool.exe"), terminated);
    for (const fs::path &p : {app_ / L"sub" / L"tool.exe", app_ / L"bin.exe", app_ / L"QuorviaPro.exe",
                              base_ / L"other" / L"Tool.exe"}) {
        SCOPED_TRACE(narrow(p.wstring()));
        EXPECT_TRUE(alive(p));   // another name, another case, or another folder
    }

    // Naming the main application closes only it, through its window, while bin.exe keeps running.
    r = run_quellor(L"MyTask /kp " + quoted(app_.wstring()) + L" QuorviaPro.exe");
    EXPECT_EQ(r.status, 0u);
    EXPECT_EQ(exit_code(app_ / L"QuorviaPro.exe"), closed_by_window);
    EXPECT_TRUE(alive(app_ / L"bin.exe"));
}

TEST_F(InstallFolder, UtilityShutsDownNothingWithoutLowerCaseKpOrFolder) {
    start(app_ / L"bin.exe");
    for (const std::wstring &args : {L"MyTask /KP " + quoted(app_.wstring()),
                                     L"MyTask /kp " + quoted(app_.wstring() + L"-missing") + L" bin.exe"}) {
        SCOPED_TRACE(narrow(args));
        const auto r = run_quellor(args);
        EXPECT_EQ(r.status, 0u);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(alive(app_ / L"bin.exe"));
    }
}

// The utility's own waits: polled until the window's owner has gone.
TEST_F(InstallFolder, MainApplicationTakingItsTimeToCloseIsNeverTerminated) {
    start(app_ / L"QuorviaPro.exe", L"close-late");
    const auto r = run_quellor(L"MyTask /kp " + quoted(app_.wstring()) + L" QuorviaPro.exe");
    EXPECT_EQ(r.status, 0u);
    // The run lasts at least a second because the utility waits for the copy to go.
    EXPECT_GE(r.ms, 1000u);
    // A zero wait: the copy must already have ended by the time the utility returned.
    EXPECT_EQ(exit_code(app_ / L"QuorviaPro.exe", 0), closed_by_window);
}

TEST_F(InstallFolder, MainApplicationIgnoringTheRequestIsTerminatedAfterTheWait) {
    start(app_ / L"QuorviaPro.exe", L"ignore-close");
    const DWORD t0 = GetTickCount();
    quellor::shut_down_folder_processes(narrow(app_.wstring()), "", short_waits);
    // The shutdown waits at least gentle_wait_ms before terminating the copy.
    EXPECT_GE(GetTickCount() - t0, short_waits.gentle_wait_ms);
    EXPECT_EQ(exit_code(app_ / L"QuorviaPro.exe"), terminated);
}

TEST_F(InstallFolder, DriveRootSparesOtherProcessesButClosesTheMainApplication) {
    start(app_ / L"Tool.exe");
    start(base_ / L"other" / L"QuorviaPro.exe");
    // Every copy lies below C:\, so only the protection keeps Tool.exe.
    quellor::shut_down_folder_processes("C:\\", "Tool.exe", short_waits);
    EXPECT_TRUE(alive(app_ / L"Tool.exe"));
    EXPECT_TRUE(alive(base_ / L"other" / L"QuorviaPro.exe"));
    // Naming the main application still closes that copy through its window, even below the
    // protected root, while Tool.exe keeps running.
    quellor::shut_down_folder_processes("C:\\", "QuorviaPro.exe", short_waits);
    EXPECT_EQ(exit_code(base_ / L"other" / L"QuorviaPro.exe"), closed_by_window);
    EXPECT_TRUE(alive(app_ / L"Tool.exe"));
}

// The shipped utility is 32-bit and the programs it ends may be 64-bit (and
// the other way round): QUELLOR_OTHER_STAND_IN names the stand-in built for
// the other architecture.
TEST_F(InstallFolder, ProcessesOfTheOtherArchitectureAreEndedToo) {
    wchar_t other[MAX_PATH] = {};
    // The call returns 0 when the variable is unset, and MAX_PATH or more when the value does not
    // fit the buffer. Either case skips the test.
    const DWORD n = GetEnvironmentVariableW(L"QUELLOR_OTHER_STAND_IN", other, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) GTEST_SKIP() << "QUELLOR_OTHER_STAND_IN is not set";
    for (const wchar_t *name : {L"bin.exe", L"QuorviaPro.exe"}) {
        const fs::path p = app_ / L"other-arch" / name;
        fs::create_directories(p.parent_path());
        fs::copy_file(other, p);
        start(p);
    }
    const auto r = run_quellor(L"MyTask /kp " + quoted(app_.wstring()));
    EXPECT_EQ(r.status, 0u);
    // Both copies of the other architecture are found and ended like native ones: bin.exe
    // terminated, the main application closed through its window.
    EXPECT_EQ(exit_code(app_ / L"other-arch" / L"bin.exe"), terminated);
    EXPECT_EQ(exit_code(app_ / L"other-arch" / L"QuorviaPro.exe"), closed_by_window);
}

int main(int argc, char **argv) {
    // COM is initialised on the main thread before any test. The in-process scheduler calls run on
    // that thread.
    CoInitialize(nullptr);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    CoUninitialize();
    return result;
}
