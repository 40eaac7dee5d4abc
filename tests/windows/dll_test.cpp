// The shipped DLLs as an application and libradx meet them: libradx.dll
// from its build folder with its 25 exports, and every plug-in that the
// libv_list.ini beside it names, bound through radx_vendor_get_api.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <regex>

#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include "platform.h"
#include "temp_dir.h"
#include "win_paths.h"
#include <radx/radx.h>

namespace {

std::string in_library_dir(const std::string &name) { return win_test::library_dir() + "\\" + name; }

void *load(const std::string &path) {
    const platform::load_result r = platform::load_library(path);
    EXPECT_NE(r.module, nullptr) << path << ": error " << r.error << " " << r.text;
    return r.module;
}

TEST(ShippedDlls, LibradxExportsThePublicInterface) {
    void *module = load(in_library_dir("libradx.dll"));
    ASSERT_NE(module, nullptr);
    int found = 0;
#define FRONT_EXPORT(name)                                                      \
    EXPECT_NE(platform::symbol(module, "radx_" #name), nullptr) << #name;       \
    found += platform::symbol(module, "radx_" #name) != nullptr;
#include "front_exports.inc"
#undef FRONT_EXPORT
    EXPECT_EQ(found, 25);
    EXPECT_EQ(platform::symbol(module, "radx_vendor_get_api"), nullptr);

    const auto version = reinterpret_cast<decltype(&radx_get_api_version)>(platform::symbol(module, "radx_get_api_version"));
    ASSERT_NE(version, nullptr);
    RADX_API_VERSION_t v{};
    ASSERT_EQ(version(&v), RADX_SUCCESS);
    EXPECT_EQ(v.api, 19u);
    EXPECT_STREQ(v.magic, "d4c7dea");
}

TEST(ShippedDlls, EveryListedPluginFillsAll23Slots) {
    CSimpleIniA ini;
    ASSERT_GE(ini.LoadFile(in_library_dir("libv_list.ini").c_str()), 0);
    CSimpleIniA::TNamesDepend keys;
    ASSERT_TRUE(ini.GetAllKeys("windows_release_dll_list", keys));
    std::vector<std::string> files;
    for (const auto &key : keys) files.push_back(ini.GetValue("windows_release_dll_list", key.pItem, ""));
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files, (std::vector<std::string>{"libv_lumo.dll", "libv_radx.dll", "libv_vexa.dll"}));

    for (const std::string &file : files) {
        SCOPED_TRACE(file);
        void *module = load(in_library_dir(file));
        ASSERT_NE(module, nullptr);
        const auto get_api = reinterpret_cast<RADX_VENDOR_GET_API_FN>(platform::symbol(module, "radx_vendor_get_api"));
        ASSERT_NE(get_api, nullptr);
        RADX_VENDOR_API_t api;
        std::memset(&api, 0, sizeof api);
        ASSERT_EQ(get_api(&api), RADX_SUCCESS);
        void *slots[23];
        static_assert(sizeof slots == sizeof api);
        std::memcpy(slots, &api, sizeof slots);
        for (int i = 0; i < 23; ++i) EXPECT_NE(slots[i], nullptr) << "slot " << i;
        EXPECT_EQ(get_api(nullptr), RADX_ERROR_NULL_POINTER);
        // The plug-in's table is the only door: nothing of libradx leaks in.
        EXPECT_EQ(platform::symbol(module, "radx_create_from_rjpeg"), nullptr);
    }
}

// The loader's own module lookup from an address, as libradx makes it.
TEST(ShippedDlls, ModuleOfAnAddressNamesTheDllFile) {
    void *module = load(in_library_dir("libv_lumo.dll"));
    ASSERT_NE(module, nullptr);
    const void *inside = platform::symbol(module, "radx_vendor_get_api");
    int error = -1;
    EXPECT_EQ(platform::module_from_address(inside, &error), module);
    EXPECT_EQ(error, 0);
    const std::string name = platform::module_file_name(module, &error);
    EXPECT_EQ(error, 0);
    ASSERT_GE(name.size(), 14u);
    EXPECT_EQ(name.substr(name.size() - 14), "\\libv_lumo.dll");

    // An address in no module, and a null module, fail with a system code.
    static const char *const nowhere = reinterpret_cast<const char *>(uintptr_t{0x10});
    EXPECT_EQ(platform::module_from_address(nowhere, &error), nullptr);
    EXPECT_NE(error, 0);
    EXPECT_TRUE(platform::module_file_name(nullptr, &error).empty());
    EXPECT_NE(error, 0);

    const platform::load_result missing = platform::load_library(in_library_dir("libv_missing.dll"));
    EXPECT_EQ(missing.module, nullptr);
    EXPECT_EQ(missing.error, 126);   // ERROR_MOD_NOT_FOUND
}

// A copy of libradx.dll in a folder of its own finds its list there through
// GetModuleHandleExA and GetModuleFileNameA, and reports the system's code
// when a listed library does not load.
TEST(ShippedDlls, CopyOfLibradxReadsTheListBesideItAndReportsTheErrorCode) {
    front_test::temp_dir dir;
    std::filesystem::copy_file(in_library_dir("libradx.dll"), dir.file("libradx.dll"));
    void *module = load(dir.file("libradx.dll"));
    ASSERT_NE(module, nullptr);
    const auto create =
        reinterpret_cast<decltype(&radx_create_from_rjpeg)>(platform::symbol(module, "radx_create_from_rjpeg"));
    const auto set_logger_file =
        reinterpret_cast<decltype(&radx_set_logger_file)>(platform::symbol(module, "radx_set_logger_file"));
    const auto set_verbose_level =
        reinterpret_cast<decltype(&radx_set_verbose_level)>(platform::symbol(module, "radx_set_verbose_level"));
    ASSERT_TRUE(create && set_logger_file && set_verbose_level);
    set_logger_file(dir.file("radx.log").c_str());
    set_verbose_level(RADX_VERBOSE_LEVEL_DEBUG);

    const uint8_t data[] = {0xFF, 0xD8, 0xFF, 0xD9};
    RADX_CONTEXT_t *h = nullptr;
    EXPECT_EQ(create(data, sizeof data, &h), RADX_ERROR_PLUGIN_LIST);   // no list yet
    dir.write("libv_list.ini", "[windows_release_dll_list]\nradx=libv_gone.dll\n");
    EXPECT_EQ(create(data, sizeof data, &h), RADX_ERROR_PLUGIN_LOAD);
    EXPECT_EQ(h, nullptr);

    const std::vector<std::string> lines = front_test::log_lines(front_test::read_text(dir.file("radx.log")));
    auto has = [&lines](const std::string &line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    // The directory comes from the module's own file name, backslashes and all.
    EXPECT_TRUE(has("[I][__radx_load_dll] ini file path : " + dir.file("libv_list.ini")));
    EXPECT_TRUE(has("[E][__radx_load_dll] load ini file failed"));
    EXPECT_TRUE(has("[I][__radx_load_dll] libv file path : [" + dir.file("libv_gone.dll") + "]"));
    EXPECT_TRUE(has("[E][__radx_load_dll] load libv_gone.dll failed"));
    EXPECT_TRUE(has("[E][__radx_load_dll] error code 126"));   // ERROR_MOD_NOT_FOUND
}

// LoadLibraryExA with the altered search path: a plug-in's own dependency
// is found in the plug-in's folder, which is neither the program's folder
// nor on the search path.
TEST(ShippedDlls, PluginDependencyIsFoundBesideThePlugin) {
    front_test::temp_dir dir;
    std::filesystem::copy_file(in_library_dir("libradx.dll"), dir.file("libradx.dll"));
    std::filesystem::copy_file(DEP_PLUGIN_FILE, dir.file("libv_dep.dll"));
    dir.write("libv_list.ini", "[windows_release_dll_list]\ndep=libv_dep.dll\n");
    void *module = load(dir.file("libradx.dll"));
    ASSERT_NE(module, nullptr);
    const auto create =
        reinterpret_cast<decltype(&radx_create_from_rjpeg)>(platform::symbol(module, "radx_create_from_rjpeg"));
    ASSERT_NE(create, nullptr);
    const uint8_t data[] = {0xFF, 0xD8, 0xFF, 0xD9};
    RADX_CONTEXT_t *h = nullptr;
    // Without its dependency the plug-in does not load at all.
    EXPECT_EQ(create(data, sizeof data, &h), RADX_ERROR_PLUGIN_LOAD);
    std::filesystem::copy_file(DEP_HELPER_FILE, dir.file(std::filesystem::path(DEP_HELPER_FILE).filename().string()));
    // With it beside the plug-in, the binding runs and its status comes back.
    EXPECT_EQ(create(data, sizeof data, &h), -77);
    EXPECT_EQ(h, nullptr);
}

// Log lines of libradx and of two plug-ins on a Windows console: the local
// time, the thread id (libradx, the second-family adapter) and the process id
// (the paramline plug-in) as the system gives them.
TEST(ShippedDlls, LogLinesCarryTheSystemsIdsAndLocalTime) {
    void *module = load(in_library_dir("libradx.dll"));
    ASSERT_NE(module, nullptr);
#define BIND(name) const auto name = reinterpret_cast<decltype(&::name)>(platform::symbol(module, #name))
    BIND(radx_create_from_rjpeg);
    BIND(radx_destroy);
    BIND(radx_set_verbose_level);
    BIND(radx_set_logger_file);
#undef BIND
    ASSERT_TRUE(radx_create_from_rjpeg && radx_destroy && radx_set_verbose_level && radx_set_logger_file);
    radx_set_logger_file(nullptr);

    const std::tm now = platform::local_now();
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday);
    const std::string stamp = std::string(date) + R"( \d\d:\d\d:\d\d )";
    const std::string tid = std::to_string(platform::thread_id());
    const std::string pid = std::to_string(platform::process_id());

    for (const char *file : {"lumo_set1_low_le_640x512.jpg", "vexa_magic_gain1_640x512.jpg"}) {
        SCOPED_TRACE(file);
        const std::string path = win_test::reference_dir() + "/samples/" + file;
        const std::string bytes = front_test::read_text(path);
        ASSERT_FALSE(bytes.empty()) << path;
        radx_set_verbose_level(RADX_VERBOSE_LEVEL_DETAIL);
        testing::internal::CaptureStdout();
        RADX_CONTEXT_t *h = nullptr;
        const RADX_STATUS_t status = radx_create_from_rjpeg(reinterpret_cast<const uint8_t *>(bytes.data()),
                                                            static_cast<int32_t>(bytes.size()), &h);
        if (status == RADX_SUCCESS) radx_destroy(h);
        radx_set_verbose_level(RADX_VERBOSE_LEVEL_NONE);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(status, RADX_SUCCESS) << out;
        EXPECT_TRUE(std::regex_search(out, std::regex(stamp + R"(\[I\]\[)" + tid +
                                                      R"(\]\[radx_create_from_rjpeg\]\[\d+\] \[FUNC\]\[radx_create_from_rjpeg\]\r?\n)")))
            << out;
        if (std::string(file).rfind("lumo", 0) == 0) {
            EXPECT_TRUE(std::regex_search(out, std::regex(stamp + R"(\[I\]\[)" + pid +
                                                          R"(\]\[create_from_rjpeg\]\[\d+\] read exif data success\r?\n)")))
                << out;
        } else {
            EXPECT_TRUE(std::regex_search(out, std::regex(stamp + R"(\[ID\]\[)" + tid + R"(\])"))) << out;
        }
    }
}

}  // namespace
