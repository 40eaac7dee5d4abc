// The utility end to end: usage, task removal against a task store in a
// temporary folder, and the shutdown of real processes started from copies
// of a small program placed in an install folder and in look-alike folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "quellor.h"
#include "quellor_os.h"

namespace fs = std::filesystem;
namespace os = platform::quellor_os;

namespace {

// Shortened waits handed to run and shut_down_folder_processes, so that no test sits out the
// utility's full waits. The test that times a gentle close checks the elapsed time against this
// value's gentle_wait_ms.
const quellor::timing short_waits{400, 20, 300, 1000};

// The folder name joins the tag and this process id, so two test programs running at once never
// share a folder, and any leftover from an earlier run is removed first. The canonical path
// resolves links in the temporary folder, so paths built from it match the executable paths the
// system reports, which start compares exactly.
fs::path make_temp_dir(const std::string &tag) {
    const auto base = fs::temp_directory_path() / ("quellor_" + tag + "_" + std::to_string(os::current_process_id()));
    fs::remove_all(base);
    fs::create_directories(base);
    return fs::canonical(base);
}

// Reads the whole file as bytes. A file that cannot be opened gives an empty string.
std::string read_file(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The utility's exit status, and its standard output and error together as one text.
struct command_result {
    int status;
    std::string out;
};

// Runs the built utility through the shell, with an environment prefix.
command_result run_quellor(const std::string &env, const std::string &args, const fs::path &dir) {
    const fs::path out = dir / "stdout.txt";
    // Paths are put in single quotes for the shell. Output and error both go to one file in dir,
    // which is overwritten on each run.
    const std::string cmd = env + " '" + QUELLOR_PATH + "' " + args + " > '" + out.string() + "' 2>&1";
    const int raw = std::system(cmd.c_str());
    // system returns a wait status. Shifting it right by eight and keeping the low byte gives the
    // exit code, so a utility that returns -1 reads here as 255.
    return {(raw >> 8) & 0xFF, read_file(out)};
}

// The exact bytes expected on standard output, with CR LF line ends even on POSIX.
const char usage_text[] =
    "\r\n * * * Quellor Utility * * *\r\n"
    "  Un-schedules the specified Windows Scheduler Task, and optionally (using /kp)\r\n"
    "  kills all processes running in the specified folder.\r\n"
    "  with /kp, an additional argument specifying the exe to terminate within the specified install folder.\r\n"
    "  USAGE: Quellor <name of windows scheduler task> [/kp <install folder path>] [ <specific exe name> ]\r\n";

}  // namespace

// The accepted counts are one, three or four arguments. These lists give zero, two and five. The
// task root points at a folder that does not exist, so no store is touched.
TEST(QuellorCommandLine, WrongArgumentCountsPrintUsageAndExit255) {
    const auto dir = make_temp_dir("usage");
    for (const char *args : {"", "MyTask /kp", "MyTask /kp /tmp Tool.exe extra"}) {
        SCOPED_TRACE(args);
        const auto r = run_quellor("QUELLOR_TASK_ROOT=/nonexistent", args, dir);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, usage_text);
    }
    fs::remove_all(dir);
}

// Calls run in process with two arguments. The usage text is captured from stdout and the return
// is -1, not 255.
TEST(QuellorCommandLine, RunReturnsMinusOneAfterUsage) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(quellor::run({"a", "b"}, short_waits, 0), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), usage_text);
}

class TaskStore : public testing::Test {
protected:
    // The utility is told where root_ is through QUELLOR_TASK_ROOT, and each file in root_ is one
    // task named by its file name. The account tag must not be empty, since the caller's task name
    // carries it in parentheses.
    void SetUp() override {
        dir_ = make_temp_dir("tasks");
        root_ = dir_ / "root";
        fs::create_directories(root_);
        account_ = os::account_tag();
        ASSERT_FALSE(account_.empty());
    }
    void TearDown() override { fs::remove_all(dir_); }
    void add_task(const std::string &name) { std::ofstream(root_ / name) << "<Task/>"; }
    std::string env() const { return "QUELLOR_TASK_ROOT='" + root_.string() + "'"; }

    fs::path dir_, root_;
    std::string account_;
};

// Of the three files, only "MyTask (account)" matches both the requested name and the caller's
// suffix. The bare name and a task of another name stay. A second run finds nothing, prints
// nothing and still exits 0.
TEST_F(TaskStore, RemovesOnlyTheTaskWithTheAccountSuffix) {
    const std::string mine = "MyTask (" + account_ + ")";
    add_task(mine);
    add_task("MyTask");
    add_task("Other (" + account_ + ")");

    auto r = run_quellor(env(), "MyTask", dir_);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Deleted Task: MyTask\n");
    EXPECT_FALSE(fs::exists(root_ / mine));
    EXPECT_TRUE(fs::exists(root_ / "MyTask"));
    EXPECT_TRUE(fs::exists(root_ / ("Other (" + account_ + ")")));

    r = run_quellor(env(), "MyTask", dir_);   // nothing left to delete
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

// A task root that does not exist stands for a scheduler that cannot be reached: exit 0 and no
// output.
TEST_F(TaskStore, UnreachableSchedulerIsSilent) {
    const auto r = run_quellor("QUELLOR_TASK_ROOT='" + (dir_ / "missing").string() + "'", "MyTask", dir_);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

// With /kp and a folder that does not exist, the task is still deleted and nothing else is
// printed.
TEST_F(TaskStore, MissingFolderRemovesTheTaskOnly) {
    add_task("MyTask (" + account_ + ")");
    const auto r = run_quellor(env(), "MyTask /kp '" + (dir_ / "no-such-folder").string() + "' Tool.exe", dir_);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Deleted Task: MyTask\n");
}

// Copies of the sleeper in an install folder and two look-alikes: a sibling
// whose name starts like the folder, and a folder that holds the install
// folder's path inside its own.
class InstallFolder : public testing::Test {
protected:
    // The install folder holds bin.exe, sub/x.exe, Tool.exe and tool.exe (which differ only in
    // case), and the main application's exe. "apple" is a sibling whose name starts with "app".
    void SetUp() override {
        base_ = make_temp_dir("install");
        app_ = base_ / "app";
        for (const char *rel : {"app/bin.exe", "app/sub/x.exe", "app/Tool.exe", "app/tool.exe",
                                "app/QuorviaPro.exe", "apple/y.exe"})
            place(rel);
        // The look-alike repeats base_'s whole path below base_/home. For example, base_
        // /tmp/quellor_install_42 gives /tmp/quellor_install_42/home/tmp/quellor_install_42/app,
        // which contains the install path but does not begin with it.
        lookalike_ = base_ / "home" / base_.relative_path() / "app";
        place(fs::relative(lookalike_ / "Tool.exe", base_).string());
    }

    // Ends and reaps every copy still recorded, so that no sleeper outlives a failed test. Copies
    // already reaped by ended were erased from running_ and are skipped.
    void TearDown() override {
        for (auto &[path, pid] : running_) {
            os::terminate(pid);
            os::wait_child(pid, 2000, nullptr);
        }
        fs::remove_all(base_);
    }

    void place(const std::string &rel) {
        const fs::path p = base_ / rel;
        fs::create_directories(p.parent_path());
        // Overwrites any earlier copy. owner_all gives the owner the execute bit the copy needs to
        // run.
        fs::copy_file(SLEEPER_PATH, p, fs::copy_options::overwrite_existing);
        fs::permissions(p, fs::perms::owner_all);
    }

    uint32_t start(const fs::path &p, bool ignore_term = false) {
        // The counter gives each start its own ready file.
        const fs::path ready = base_ / ("ready_" + std::to_string(++started_));
        const uint32_t pid = os::spawn(p.string(), {ignore_term ? "ignore-term" : "default", ready.string()});
        EXPECT_NE(pid, 0u);
        // Wait until the program has set up its signals and /proc names it.
        for (int i = 0; i < 2000 && !fs::exists(ready); ++i) os::sleep_ms(5);
        EXPECT_TRUE(fs::exists(ready)) << p << " did not start";
        // Folder matching works from this reported path, so it must equal p exactly.
        EXPECT_EQ(os::executable_path(pid), p.string());
        // Keyed by path. Starting the same path twice keeps only the later pid.
        running_[p.string()] = pid;
        return pid;
    }

    // How the process at `p` ended, after at most `ms`; it is then reaped.
    os::exit_info ended(const fs::path &p, uint32_t ms = 3000) {
        os::exit_info info;
        const uint32_t pid = running_.at(p.string());
        // Erasing after the wait keeps TearDown from signalling a pid that has been reaped and may
        // belong to another process.
        EXPECT_TRUE(os::wait_child(pid, ms, &info)) << p << " still runs";
        running_.erase(p.string());
        return info;
    }

    // at throws std::out_of_range for a path never started or already passed to ended.
    bool alive(const fs::path &p) { return os::is_running(running_.at(p.string())); }

    fs::path base_, app_, lookalike_;
    std::map<std::string, uint32_t> running_;
    int started_ = 0;
};

// Only bin.exe and sub/x.exe lie in or below app_. The "apple" sibling and the look-alike do not
// count, and the names come back in this order.
TEST_F(InstallFolder, FindsExactlyTheProcessesInAndBelowTheFolder) {
    start(app_ / "bin.exe");
    start(app_ / "sub" / "x.exe");
    start(base_ / "apple" / "y.exe");
    start(lookalike_ / "Tool.exe");
    std::vector<std::string> names;
    for (const auto &[pid, name] : quellor::find_folder_processes(app_.string())) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"bin.exe", "x.exe"}));
}

// With no exe name, every copy in app_ ends. The four other programs end by the kill signal, while
// the main application ends by the polite term signal.
TEST_F(InstallFolder, ShutsDownEverythingInTheFolderAndNothingElse) {
    for (const char *rel : {"bin.exe", "sub/x.exe", "Tool.exe", "tool.exe"}) start(app_ / rel);
    start(app_ / "QuorviaPro.exe");
    start(base_ / "apple" / "y.exe");
    start(lookalike_ / "Tool.exe");

    quellor::shut_down_folder_processes(app_.string(), "", short_waits);

    for (const char *rel : {"bin.exe", "sub/x.exe", "Tool.exe", "tool.exe"}) {
        SCOPED_TRACE(rel);
        const auto info = ended(app_ / rel);
        EXPECT_TRUE(info.signalled);
        EXPECT_EQ(info.signal, os::kill_signal_number());
    }
    // Asked politely and it went: never killed.
    const auto main_app = ended(app_ / "QuorviaPro.exe");
    EXPECT_TRUE(main_app.signalled);
    EXPECT_EQ(main_app.signal, os::term_signal_number());
    EXPECT_TRUE(alive(base_ / "apple" / "y.exe"));
    EXPECT_TRUE(alive(lookalike_ / "Tool.exe"));
}

// Only "Tool.exe" ends. "tool.exe" differs only in case and survives, and the main application
// survives because a different exe was named.
TEST_F(InstallFolder, ExeNameIsComparedExactly) {
    start(app_ / "Tool.exe");
    start(app_ / "tool.exe");
    start(app_ / "QuorviaPro.exe");
    quellor::shut_down_folder_processes(app_.string(), "Tool.exe", short_waits);
    EXPECT_EQ(ended(app_ / "Tool.exe").signal, os::kill_signal_number());
    EXPECT_TRUE(alive(app_ / "tool.exe"));
    EXPECT_TRUE(alive(app_ / "QuorviaPro.exe"));   // another exe was named
}

// The copy ignores the term signal. The call returns no sooner than gentle_wait_ms, and then the
// copy has been killed.
TEST_F(InstallFolder, MainApplicationIgnoringTheRequestIsTerminatedAfterTheWait) {
    start(app_ / "QuorviaPro.exe", /*ignore_term=*/true);
    const uint64_t t0 = os::tick_ms();
    quellor::shut_down_folder_processes(app_.string(), "QuorviaPro.exe", short_waits);
    EXPECT_GE(os::tick_ms() - t0, short_waits.gentle_wait_ms);
    const auto info = ended(app_ / "QuorviaPro.exe");
    EXPECT_TRUE(info.signalled);
    EXPECT_EQ(info.signal, os::kill_signal_number());
}

TEST_F(InstallFolder, ProtectedFolderLeavesOtherProcessesAlone) {
    start(app_ / "Tool.exe");
    // Every process lies below "/", so only the protection keeps Tool.exe.
    quellor::shut_down_folder_processes("/", "Tool.exe", short_waits);
    EXPECT_TRUE(alive(app_ / "Tool.exe"));
}

// "/KP" is not taken as the switch, so bin.exe survives the first run. The lower-case form with
// bin.exe kills it, and the output stays empty because no task store exists.
TEST_F(InstallFolder, UtilityShutsDownOnlyWithLowerCaseKp) {
    start(app_ / "bin.exe");
    const std::string env = "QUELLOR_TASK_ROOT='" + (base_ / "none").string() + "'";
    auto r = run_quellor(env, "MyTask /KP '" + app_.string() + "'", base_);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(alive(app_ / "bin.exe"));
    r = run_quellor(env, "MyTask /kp '" + app_.string() + "' bin.exe", base_);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ended(app_ / "bin.exe").signal, os::kill_signal_number());
}

TEST(QuellorPaths, FolderMustBeAPrefixOfTheDirectory) {
    const auto dir = make_temp_dir("paths");
    fs::create_directories(dir / "app" / "sub");
    fs::create_directories(dir / "apple");
    fs::create_directories(dir / "home" / dir.relative_path() / "app");
    // A folder given through this link must match the real directory below app.
    fs::create_directory_symlink(dir / "app", dir / "link");
    const struct {
        fs::path folder, directory;
        bool want;
    } cases[] = {
        {dir / "app", dir / "app", true},
        {dir / "app/", dir / "app" / "sub", true},
        {dir / "app", dir / "apple", false},                       // the separator counts
        {dir / "app", dir / "home" / dir.relative_path() / "app", false},   // inside, not below
        {dir / "link", dir / "app" / "sub", true},                 // links resolved
        {dir / "APP", dir / "app", false},                         // case-sensitive
    };
    // Each case names the folder and the process directory, so a failure shows which pair broke.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder.string() + " vs " + c.directory.string());
        EXPECT_EQ(quellor::path_in_folder(c.folder.string(), c.directory.string()), c.want);
    }
    fs::remove_all(dir);
}

TEST(QuellorPaths, ProtectedFolders) {
    // System folders, and the folders that hold many unrelated programs as
    // a whole: a mistaken install folder must not end every process of a
    // user. Only the folders themselves; an installation below them is not.
    for (const char *p : {"/", "/usr", "/usr/bin/", "/etc", "/var", "/proc", "/lib", "/home", "/home/", "/opt",
                          "/usr/local", "/usr/local/", "/root", "/srv", "/tmp", "/mnt", "/media"}) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(quellor::is_protected_folder(p));
    }
    // An install below a protected folder is not protected. Names that merely start like one, such
    // as "/optical" and "/homes", are not protected either.
    for (const char *p : {"/opt/app", "/home/someone", "/home/someone/app", "/usr/local/app", "/usr/local/bin",
                          "/root/app", "/srv/app", "/tmp/app", "/mnt/disk", "/media/usb", "/optical", "/homes"}) {
        SCOPED_TRACE(p);
        EXPECT_FALSE(quellor::is_protected_folder(p));
    }
}
