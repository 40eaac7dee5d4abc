// The plug-in list and the loader against a fake operating system: load
// order, every failure of the loader table, retry after failure, and the
// verbose level handed to each plug-in once it is bound.
#include <gtest/gtest.h>

#include <mutex>
#include <regex>

#include "catalogue.h"
#include "fake_loader.h"
#include "temp_dir.h"

using radx::front::catalogue;
using namespace front_test;

namespace {

// The fake OS places the module file libradx.so in the temp directory, and the list and log live
// beside it. The log threshold is set to debug so every progress line is written.
class Catalogue : public ::testing::Test {
protected:
    void SetUp() override {
        reset_fake(dir.file("libradx.so"));
        log.set_file(dir.file("radx.log").c_str());
        log.set_threshold(radx::log::D);
    }

    // Only the loader's error lines, with the prefix stripped.
    std::vector<std::string> errors() const {
        // rfind at position 0 tests whether the line starts with [E], keeping only error lines.
        std::vector<std::string> out;
        for (const std::string &l : log_lines(read_text(dir.file("radx.log")))) {
            if (l.rfind("[E]", 0) == 0) out.push_back(l);
        }
        return out;
    }

    // Every list written here sits under the release section header the loader reads.
    void list(const std::string &body) { dir.write("libv_list.ini", "[windows_release_dll_list]\n" + body); }

    std::string path(const std::string &file) const { return dir.file(file); }

    temp_dir dir;
    std::recursive_mutex lock;
    // Members are built in declaration order, so the lock exists before the logger and the
    // catalogue take it by reference.
    radx::log::logger log{lock};
    // The catalogue gets the fixture itself and the fake loader table as its OS layer.
    catalogue plugins{lock, log, this, fake_loader_os()};
};

}  // namespace

// Keys are sorted without case, giving Lumo, radx, vexa. Each library path is built from the
// list's directory.
TEST_F(Catalogue, LoadOrderIsAlphabeticalWithoutCase) {
    list("vexa=libv_vexa.so\nLumo=libv_lumo.so\nradx=libv_radx.so\n");
    ASSERT_EQ(plugins.load(), RADX_SUCCESS);
    EXPECT_EQ(fake().loaded_paths,
              (std::vector<std::string>{path("libv_lumo.so"), path("libv_radx.so"), path("libv_vexa.so")}));
    EXPECT_EQ(plugins.size(), 3u);
    EXPECT_TRUE(plugins.loaded());
    // Loaded once per process: a second call does nothing.
    ASSERT_EQ(plugins.load(), RADX_SUCCESS);
    EXPECT_EQ(fake().loaded_paths.size(), 3u);
    EXPECT_TRUE(errors().empty());
}

// find compares keys with exact case, so lumo and radx miss. none is never a key.
TEST_F(Catalogue, KeysMatchWithLetterCase) {
    list("Lumo=libv_lumo.so\nRADX=libv_radx.so\nvexa=libv_vexa.so\n");
    ASSERT_EQ(plugins.load(), RADX_SUCCESS);
    ASSERT_NE(plugins.find("Lumo"), nullptr);
    EXPECT_STREQ(plugins.find("Lumo")->file, "libv_lumo.so");
    EXPECT_EQ(plugins.find("lumo"), nullptr);
    EXPECT_EQ(plugins.find("radx"), nullptr);
    EXPECT_EQ(plugins.find("none"), nullptr);
}

TEST_F(Catalogue, LaterLineReplacesTheValueAndCommentsAreSkipped) {
    // A UTF-8 byte-order mark, ; and # comment lines, and keys in other sections are all ignored.
    dir.write("libv_list.ini",
              "\xEF\xBB\xBF; vendor plug-ins\n[other]\nradx=libv_other.so\n"
              "[windows_release_dll_list]\n# radx=libv_commented.so\nradx=libv_old.so\nRADX=libv_radx.so\n");
    // radx and RADX count as one key, so the later line wins and only libv_radx.so loads.
    ASSERT_EQ(plugins.load(), RADX_SUCCESS);
    EXPECT_EQ(fake().loaded_paths, std::vector<std::string>{path("libv_radx.so")});
}

// A section with no keys still counts as a successful, completed load of zero plug-ins.
TEST_F(Catalogue, EmptySectionIsALoadOfNothing) {
    list("");
    EXPECT_EQ(plugins.load(), RADX_SUCCESS);
    EXPECT_TRUE(plugins.loaded());
    EXPECT_EQ(plugins.size(), 0u);
}

// Each failure returns RADX_ERROR_PLUGIN_LIST, logs one error line per attempt and loads nothing.
// Keys and file names of 32 characters are refused, as are an empty value and the value none.
TEST_F(Catalogue, ListFailures) {
    const struct {
        const char *name;
        const char *text;   // null: no list file at all
        const char *error;
    } cases[] = {
        {"no list file", nullptr, "[E][__radx_load_dll] load ini file failed"},
        {"no section", "[windows_debug_dll_list]\nradx=libv_radx.so\n",
         "[E][__radx_load_dll] load ini section(windows_release_dll_list) keys failed"},
        {"value none", "[windows_release_dll_list]\nradx=none\n", "[E][__radx_load_dll] libv name invalid"},
        {"empty value", "[windows_release_dll_list]\nradx=\n", "[E][__radx_load_dll] libv name invalid"},
        {"key of 32 characters", "[windows_release_dll_list]\nabcdefghijklmnopqrstuvwxyz012345=libv_radx.so\n",
         "[E][__radx_load_dll] libv name invalid"},
        {"file name of 32 characters", "[windows_release_dll_list]\nradx=libv_abcdefghijklmnopqrstuvwx.so\n",
         "[E][__radx_load_dll] libv name invalid"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh directory, fake and catalogue per case keep one case's files and state out of
        // the next.
        temp_dir d;
        reset_fake(d.file("libradx.so"));
        if (c.text != nullptr) d.write("libv_list.ini", c.text);
        log.set_file(d.file("radx.log").c_str());
        catalogue fresh{lock, log, this, fake_loader_os()};
        // Refused every time, each time after trying again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_EQ(fresh.load(), RADX_ERROR_PLUGIN_LIST);
            EXPECT_FALSE(fresh.loaded());
        }
        std::vector<std::string> errs;
        for (const std::string &l : log_lines(read_text(d.file("radx.log"))))
            if (l.rfind("[E]", 0) == 0) errs.push_back(l);
        EXPECT_EQ(errs, (std::vector<std::string>{c.error, c.error}));
        EXPECT_TRUE(fake().loaded_paths.empty());
    }
}

// A 31-character key and a 31-character file name are the longest accepted.
TEST_F(Catalogue, NamesOneBelowTheWidthLoad) {
    list("abcdefghijklmnopqrstuvwxyz01234=libv_abcdefghijklmnopqrstuvw.so\n");
    ASSERT_EQ(plugins.load(), RADX_SUCCESS);
    EXPECT_NE(plugins.find("abcdefghijklmnopqrstuvwxyz01234"), nullptr);
}

TEST_F(Catalogue, LibraryPathOf260IsRefused) {
    // A directory of 229 characters: with a 30-character file name the
    // path has 259 characters and loads, with 31 it has 260 and does not.
    const std::string base = dir.str() + "/";
    // base.size() - 1 leaves room for the final slash, making the directory exactly 229
    // characters.
    const std::string deep = base + std::string(229 - base.size() - 1, 'd') + "/";
    ASSERT_EQ(deep.size(), 229u);
    std::filesystem::create_directory(deep);
    const std::string name30 = std::string(27, 'b') + ".so";
    const std::string name31 = std::string(28, 'b') + ".so";
    for (const auto &[name, want] : {std::pair{name30, RADX_SUCCESS}, std::pair{name31, RADX_ERROR_PLUGIN_LIST}}) {
        SCOPED_TRACE(name.size());
        reset_fake(deep + "libradx.so");
        // The list goes in the deep directory, since the fake module path placed there decides
        // where the loader looks.
        std::ofstream(deep + "libv_list.ini") << "[windows_release_dll_list]\nradx=" << name << "\n";
        catalogue fresh{lock, log, this, fake_loader_os()};
        EXPECT_EQ(fresh.load(), want);
        EXPECT_EQ(fake().loaded_paths.size(), want == RADX_SUCCESS ? 1u : 0u);
    }
    // Only the 31-character name logs an error, and it goes to the fixture's log, which this test
    // never redirects.
    EXPECT_EQ(errors(), std::vector<std::string>{"[E][__radx_load_dll] libv name invalid"});
}

// If any library fails to load, the whole load fails, and libraries already bound are dropped. The
// three error lines give the file, the fake's error code and its error text.
TEST_F(Catalogue, LoadFailureThenSuccessAfterTheFileAppears) {
    list("radx=libv_radx.so\nvexa=libv_vexa.so\n");
    fake().failing_files = {"libv_vexa.so"};
    EXPECT_EQ(plugins.load(), RADX_ERROR_PLUGIN_LOAD);
    EXPECT_FALSE(plugins.loaded());
    EXPECT_EQ(plugins.size(), 0u);   // radx was bound, then dropped with the rest
    EXPECT_EQ(errors(), (std::vector<std::string>{"[E][__radx_load_dll] load libv_vexa.so failed",
                                                  "[E][__radx_load_dll] error code 126",
                                                  "[E][__radx_load_dll] libv_vexa.so: cannot open shared object file"}));
    fake().failing_files.clear();
    EXPECT_EQ(plugins.load(), RADX_SUCCESS);
    EXPECT_EQ(plugins.size(), 2u);
    // The total of four includes the failed attempt's paths, showing that the retry loads the
    // whole list again.
    EXPECT_EQ(fake().loaded_paths.size(), 4u);   // the whole list again
}

// A missing export and a null API slot give RADX_ERROR_ALLOC. A negative get_api status is passed
// through, and a positive one is mapped to RADX_ERROR_ALLOC so it cannot pass as success. Each
// failure logs exactly one error.
TEST_F(Catalogue, BindingFailures) {
    const struct {
        const char *name;
        void (*arrange)();
        RADX_STATUS_t want;
        const char *error;
    } cases[] = {
        {"no export", [] { fake().no_export = {"libv_radx.so"}; }, RADX_ERROR_ALLOC,
         "[E][__radx_load_dll] get dll function radx_vendor_get_api address failed"},
        {"get_api fails", [] { fake().get_api_status = -33; }, -33,
         "[E][__radx_load_dll] get api from libv_radx.so failed"},
        {"get_api positive", [] { fake().get_api_status = 3; }, RADX_ERROR_ALLOC,
         "[E][__radx_load_dll] get api from libv_radx.so failed"},
        {"null slot", [] { fake().null_slot = true; }, RADX_ERROR_ALLOC,
         "[E][__radx_load_dll] api slot 13 of libv_radx.so is empty"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir d;
        reset_fake(d.file("libradx.so"));
        d.write("libv_list.ini", "[windows_release_dll_list]\nradx=libv_radx.so\n");
        log.set_file(d.file("radx.log").c_str());
        // The fake is arranged after reset_fake, so the reset does not clear the failure.
        c.arrange();
        catalogue fresh{lock, log, this, fake_loader_os()};
        EXPECT_EQ(fresh.load(), c.want);
        EXPECT_FALSE(fresh.loaded());
        EXPECT_EQ(fresh.find("radx"), nullptr);
        EXPECT_TRUE(fake().verbose_calls.empty());   // never called on a refused table
        std::vector<std::string> errs;
        for (const std::string &l : log_lines(read_text(d.file("radx.log"))))
            if (l.rfind("[E]", 0) == 0) errs.push_back(l);
        EXPECT_EQ(errs, std::vector<std::string>{c.error});
    }
}

// The logger threshold is mapped to a plug-in level: 0→0, 4→1, 5→1, 6→2, 7→0. Each of the two
// plug-ins gets it once after binding. A later set_verbose_level passes 7 through unchanged to
// both.
TEST_F(Catalogue, SlotTwentyTwoOnceWithTheMappedLevel) {
    const struct { int32_t threshold, want; } cases[] = {{0, 0}, {4, 1}, {5, 1}, {6, 2}, {7, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.threshold);
        reset_fake(dir.file("libradx.so"));
        list("a=libv_a.so\nb=libv_b.so\n");
        log.set_threshold(c.threshold);
        catalogue fresh{lock, log, this, fake_loader_os()};
        ASSERT_EQ(fresh.load(), RADX_SUCCESS);
        EXPECT_EQ(fake().verbose_calls, (std::vector<int32_t>{c.want, c.want}));
        fresh.set_verbose_level(7);
        EXPECT_EQ(fake().verbose_calls, (std::vector<int32_t>{c.want, c.want, 7, 7}));
    }
}

TEST_F(Catalogue, ProgressLinesOfOneLoad) {
    list("radx=libv_radx.so\n");
    ASSERT_EQ(plugins.load(), RADX_SUCCESS);
    const auto lines = log_lines(read_text(dir.file("radx.log")));
    // One plug-in gives exactly seven lines: list path, name pair, library path, two handle
    // addresses, the append, and done.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "[I][__radx_load_dll] ini file path : " + path("libv_list.ini"));
    EXPECT_EQ(lines[1], "[I][__radx_load_dll] libv name : [radx] [libv_radx.so]");
    EXPECT_EQ(lines[2], "[I][__radx_load_dll] libv file path : [" + path("libv_radx.so") + "]");
    // %p is the C library's: 0x and hex digits with glibc, 16 digits with
    // mingw-w64 on Windows.
#ifdef _WIN32
    const std::string pointer = "[0-9A-Fa-f]{16}";
#else
    const std::string pointer = "0x[0-9a-f]+";
#endif
    // The pattern ends in a blank because the handle lines end with one.
    EXPECT_TRUE(std::regex_match(lines[3], std::regex(R"(\[I\]\[__radx_load_dll\] create new DLL handle : )" + pointer + " ")))
        << lines[3];
    EXPECT_TRUE(std::regex_match(lines[4], std::regex(R"(\[I\]\[__radx_load_dll\] get DLL function API handle : )" + pointer + " ")))
        << lines[4];
    EXPECT_EQ(lines[5], "[D][__radx_load_dll] Append the libv_radx.so handle to dll list. Current list size = [1]");
    EXPECT_EQ(lines[6], "[I][__radx_load_dll] load libv_radx.so done");
}

// When the module lookups fail, their messages go to standard error rather than the log, and the
// list path falls back to the bare file name. Error codes 5 and 6 come from the fake.
TEST_F(Catalogue, ModulePathFailuresGoToStandardError) {
    reset_fake(dir.file("libradx.so"));
    fake().module_fails = true;
    catalogue lost{lock, log, this, fake_loader_os()};
    testing::internal::CaptureStderr();
    const std::string bare = lost.list_path();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "GetModuleHandle failed, error = 5\nGetModuleFileName failed, error = 6\n");
    EXPECT_EQ(bare, "libv_list.ini");

    reset_fake(dir.file("libradx.so"));
    // If only the name lookup fails, just the second message is printed.
    fake().name_fails = true;
    catalogue nameless{lock, log, this, fake_loader_os()};
    testing::internal::CaptureStderr();
    EXPECT_EQ(nameless.list_path(), "libv_list.ini");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "GetModuleFileName failed, error = 6\n");
}

// The list path is computed on first use and cached, so a later change to the module name does not
// alter it.
TEST_F(Catalogue, ListPathIsComputedOnce) {
    EXPECT_EQ(plugins.list_path(), path("libv_list.ini"));
    fake().module_name = "/elsewhere/libradx.so";
    EXPECT_EQ(plugins.list_path(), path("libv_list.ini"));
    reset_fake("C:\\radx\\bin\\libradx.dll");
    catalogue windows_style{lock, log, this, fake_loader_os()};
    // A backslash-separated module path has its file name replaced just as a slash path does.
    EXPECT_EQ(windows_style.list_path(), "C:\\radx\\bin\\libv_list.ini");
}
