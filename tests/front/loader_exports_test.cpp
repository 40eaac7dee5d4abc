// The plug-in list as a copy of libradx reads it from its own directory,
// logging as the application sees it, and many threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "front_copy.h"
#include "jpeg_bytes.h"

using namespace front_test;

namespace {

// The image every create here uses: an APP1 segment with camera EXIF for a 160 × 120 frame, and an
// APP4 segment whose vendor payload carries the key "test", which the list files below map to
// libv_test.so.
const bytes test_image = jpeg_file({segment(0xE1, camera_exif("Orlen", "X1", 160, 120)),
                                    segment(0xE4, vendor_payload("test"))});

// Each front_copy has its own entry points, so each copy reads its own list and binds its own
// plug-ins.
RADX_STATUS_t create(const front_api &api, RADX_CONTEXT_t **h) {
    return api.create_from_rjpeg(test_image.data(), static_cast<int32_t>(test_image.size()), h);
}

// rfind(prefix, 0) == 0 is a starts-with test: rfind only looks for a match beginning at position
// 0.
std::vector<std::string> with_prefix(const std::vector<std::string> &lines, const std::string &prefix) {
    std::vector<std::string> out;
    for (const std::string &l : lines)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

}  // namespace

// Each row breaks the binding in one way. The create is tried twice and must fail the same way
// both times with the same error lines logged again, so a failed load is retried rather than
// remembered. In the get_api row, the plug-in's own status (-33) comes back to the caller
// unchanged.
TEST(FrontLoader, FailuresOfTheListAndThePlugins) {
    const struct {
        const char *name;
        const char *list;   // null: no list file
        const char *built;  // plug-in file put as libv_test.so, or null
        RADX_STATUS_t want;
        std::vector<std::string> errors;
    } cases[] = {
        {"no list", nullptr, built_test_plugin, RADX_ERROR_PLUGIN_LIST,
         {"[E][__radx_load_dll] load ini file failed", "[E][radx_create_from_rjpeg] load dll failed"}},
        {"value none", "test=none\n", built_test_plugin, RADX_ERROR_PLUGIN_LIST,
         {"[E][__radx_load_dll] libv name invalid", "[E][radx_create_from_rjpeg] load dll failed"}},
        {"no export", "test=libv_test.so\n", built_test_plugin_no_api, RADX_ERROR_ALLOC,
         {"[E][__radx_load_dll] get dll function radx_vendor_get_api address failed",
          "[E][radx_create_from_rjpeg] load dll failed"}},
        {"get_api fails", "test=libv_test.so\n", built_test_plugin_api_fails, -33,
         {"[E][__radx_load_dll] get api from libv_test.so failed", "[E][radx_create_from_rjpeg] load dll failed"}},
        {"null slot", "test=libv_test.so\n", built_test_plugin_null_slot, RADX_ERROR_ALLOC,
         {"[E][__radx_load_dll] api slot 13 of libv_test.so is empty", "[E][radx_create_from_rjpeg] load dll failed"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        front_copy copy;
        copy.put_plugin(c.built, "libv_test.so");
        if (c.list != nullptr) copy.write_list(c.list);
        const front_api &api = copy.api();
        api.set_logger_file(copy.log_path().c_str());
        api.set_verbose_level(RADX_VERBOSE_LEVEL_DEBUG);
        // A non-null marker in h lets the check below prove that a failed create leaves the
        // caller's pointer untouched.
        RADX_CONTEXT_t *h = reinterpret_cast<RADX_CONTEXT_t *>(uintptr_t{0x5EA1});
        for (int attempt = 0; attempt < 2; ++attempt) EXPECT_EQ(create(api, &h), c.want);
        EXPECT_EQ(h, reinterpret_cast<RADX_CONTEXT_t *>(uintptr_t{0x5EA1}));
        std::vector<std::string> twice = c.errors;
        twice.insert(twice.end(), c.errors.begin(), c.errors.end());
        // Only [E] lines are compared, so info and debug lines have no effect on the result.
        EXPECT_EQ(with_prefix(copy.log(), "[E]"), twice);
    }
}

// A plug-in file that is missing fails with PLUGIN_LOAD, and that failure is not kept: once the
// file exists, the next create in the same process succeeds.
TEST(FrontLoader, MissingPluginFileThenSuccessAfterItAppears) {
    front_copy copy;
    copy.write_list("test=libv_test.so\n");
    const front_api &api = copy.api();
    api.set_logger_file(copy.log_path().c_str());
    api.set_verbose_level(RADX_VERBOSE_LEVEL_DEBUG);
    RADX_CONTEXT_t *h = nullptr;
    EXPECT_EQ(create(api, &h), RADX_ERROR_PLUGIN_LOAD);
    const auto errors = with_prefix(copy.log(), "[E]");
    // The second line carries a system error code whose text depends on the platform, so only its
    // prefix is checked, along with the first and last lines.
    ASSERT_GE(errors.size(), 3u);
    EXPECT_EQ(errors[0], "[E][__radx_load_dll] load libv_test.so failed");
    EXPECT_EQ(errors[1].rfind("[E][__radx_load_dll] error code ", 0), 0u);
    EXPECT_EQ(errors.back(), "[E][radx_create_from_rjpeg] load dll failed");

    copy.put_plugin(built_test_plugin, "libv_test.so");
    ASSERT_EQ(create(api, &h), RADX_SUCCESS);
    EXPECT_EQ(api.destroy(h), RADX_SUCCESS);
}

// Three keys are written in unsorted order. The log shows them loaded in byte order, 'L' < 'r' <
// 'v', so "Lumo" comes first. The last debug line reports a list size of 3 after libv_c.so.
TEST(FrontLoader, LoadOrderAndEmptySection) {
    front_copy copy;
    for (const char *name : {"libv_a.so", "libv_b.so", "libv_c.so"}) copy.put_plugin(built_test_plugin, name);
    copy.write_list("vexa=libv_c.so\nLumo=libv_b.so\nradx=libv_a.so\n");
    const front_api &api = copy.api();
    api.set_logger_file(copy.log_path().c_str());
    api.set_verbose_level(RADX_VERBOSE_LEVEL_DEBUG);
    RADX_CONTEXT_t *h = nullptr;
    // The create fails as a parse error, not a load error: all three plug-ins loaded, but none is
    // keyed "test".
    EXPECT_EQ(create(api, &h), RADX_ERROR_RJPEG_PARSE);   // nothing keyed "test"
    EXPECT_EQ(with_prefix(copy.log(), "[I][__radx_load_dll] libv name"),
              (std::vector<std::string>{"[I][__radx_load_dll] libv name : [Lumo] [libv_b.so]",
                                        "[I][__radx_load_dll] libv name : [radx] [libv_a.so]",
                                        "[I][__radx_load_dll] libv name : [vexa] [libv_c.so]"}));
    EXPECT_EQ(with_prefix(copy.log(), "[D][__radx_load_dll]").back(),
              "[D][__radx_load_dll] Append the libv_c.so handle to dll list. Current list size = [3]");
    // Loaded once: editing the list changes nothing until the process ends.
    copy.write_list("test=libv_a.so\n");
    EXPECT_EQ(create(api, &h), RADX_ERROR_RJPEG_PARSE);

    // An empty list is not a list failure. It has no sections, so no plug-in matches and both
    // creates give RJPEG_PARSE, unlike the missing file in the first test, which gives
    // PLUGIN_LIST.
    front_copy empty;
    empty.write_list("");
    for (int i = 0; i < 2; ++i) EXPECT_EQ(create(empty.api(), &h), RADX_ERROR_RJPEG_PARSE);
}

TEST(FrontVerbose, LevelsReachThePluginsAndTheLogger) {
    front_copy copy;
    copy.put_plugin(built_test_plugin, "libv_test.so");
    copy.write_list("test=libv_test.so\n");
    const front_api &api = copy.api();
    api.set_logger_file(copy.log_path().c_str());

    // Threshold 0: nothing is written, not even failures.
    RADX_CONTEXT_t forged{};
    // A zero-filled context on the stack never came from create, so it is refused as an invalid
    // handle.
    EXPECT_EQ(api.get_isotherm(&forged, nullptr), RADX_ERROR_INVALID_HANDLE);
    EXPECT_FALSE(std::filesystem::exists(copy.log_path()));

    api.set_verbose_level(RADX_VERBOSE_LEVEL_DETAIL);
    RADX_CONTEXT_t *h = nullptr;
    ASSERT_EQ(create(api, &h), RADX_SUCCESS);
    const plugin_control p = copy.plugin("libv_test.so");
    // The first recorded call is slot 22, so the level reaches the plug-in when it is bound,
    // before its slot-0 create runs.
    ASSERT_EQ(p.all().front().slot, 22);
    EXPECT_EQ(p.all().front().value, RADX_VERBOSE_LEVEL_DETAIL);   // bound with the mapped level

    p.reset();
    // The value 7 is passed to the plug-in unchanged (slot 22, value 7), while the logger maps 7
    // to threshold 0, as threshold_for_verbose_level does in the logger tests.
    api.set_verbose_level(7);
    ASSERT_EQ(p.all().size(), 1u);
    EXPECT_EQ(p.all()[0].slot, 22);
    EXPECT_EQ(p.all()[0].value, 7);
    std::filesystem::remove(copy.log_path());
    EXPECT_EQ(api.get_isotherm(&forged, nullptr), RADX_ERROR_INVALID_HANDLE);
    EXPECT_FALSE(std::filesystem::exists(copy.log_path()));   // 7 switched logging off

    // At DEBUG, the refused call writes two lines: its function-entry info line, then its error
    // line.
    api.set_verbose_level(RADX_VERBOSE_LEVEL_DEBUG);
    EXPECT_EQ(api.get_isotherm(&forged, nullptr), RADX_ERROR_INVALID_HANDLE);
    EXPECT_EQ(copy.log(), (std::vector<std::string>{"[I][radx_get_isotherm] [FUNC][radx_get_isotherm]",
                                                    "[E][radx_get_isotherm] Invalid RADX_CONTEXT_t"}));
    EXPECT_EQ(api.destroy(h), RADX_SUCCESS);
}

TEST(FrontLogFile, AppendsFallsBackAndReturnsToStdout) {
    front_copy copy;
    const front_api &api = copy.api();
    api.set_verbose_level(RADX_VERBOSE_LEVEL_DEBUG);
    RADX_API_VERSION_t v{};

    // Text already in the file is kept, and new lines are appended after it.
    copy.dir().write("radx.log", "earlier line\n");
    api.set_logger_file(copy.log_path().c_str());
    api.get_api_version(&v);
    EXPECT_EQ(copy.log(), (std::vector<std::string>{"earlier line", "[I][radx_get_api_version] [FUNC][radx_get_api_version]"}));

    // For a path in a directory that does not exist, each log line tries the open again, prints
    // "open logger file failed" to stdout and then prints the line itself. A null pointer gives
    // two entries (entry and error), so four lines appear.
    api.set_logger_file(copy.dir().file("missing/radx.log").c_str());
    testing::internal::CaptureStdout();
    api.get_api_version(nullptr);
    EXPECT_EQ(log_lines(testing::internal::GetCapturedStdout()),
              (std::vector<std::string>{"open logger file failed", "[I][radx_get_api_version] [FUNC][radx_get_api_version]",
                                        "open logger file failed", "[E][radx_get_api_version] nullptr pointer"}));

    // A null path returns logging to stdout; the file keeps its two lines because nothing more is
    // written to it.
    api.set_logger_file(nullptr);
    testing::internal::CaptureStdout();
    api.get_api_version(&v);
    EXPECT_EQ(log_lines(testing::internal::GetCapturedStdout()),
              std::vector<std::string>{"[I][radx_get_api_version] [FUNC][radx_get_api_version]"});
    EXPECT_EQ(copy.log().size(), 2u);
}

// 8 threads × 150 rounds each create, query, set and destroy handles while other threads change
// the verbose level, all against one plug-in binding.
TEST(FrontThreads, ManyThreadsCreateUseAndDestroy) {
    front_copy copy;
    copy.put_plugin(built_test_plugin, "libv_test.so");
    copy.write_list("test=libv_test.so\n");
    const front_api &api = copy.api();
    api.set_logger_file(copy.log_path().c_str());
    const plugin_control p = copy.plugin("libv_test.so");
    // Recording is off so that about 1200 × 3 calls do not pile up in the call list behind its
    // single mutex.
    p.set_recording(0);

    constexpr int threads = 8;
    constexpr int rounds = 150;
    std::atomic<int> failures{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            RADX_CONTEXT_t *kept[3] = {};
            for (int r = 0; r < rounds; ++r) {
                RADX_CONTEXT_t *h = nullptr;
                if (create(api, &h) != RADX_SUCCESS) ++failures;
                RADX_RESOLUTION_t res{};
                RADX_ISOTHERM_t iso{1, 40.0f, 30.0f};
                if (api.get_rjpeg_resolution(h, &res) != RADX_SUCCESS) ++failures;
                if (api.set_isotherm(h, &iso) != RADX_SUCCESS) ++failures;
                // A handle destroyed a round ago by this thread is refused.
                RADX_CONTEXT_t *old = kept[r % 3];
                if (old != nullptr && api.destroy(old) != RADX_SUCCESS) ++failures;
                kept[r % 3] = h;
                // Even-numbered threads switch logging to DEBUG and odd ones switch it to NONE
                // every ten rounds, so logging turns on and off while other threads are writing.
                if (r % 10 == 0) api.set_verbose_level(t % 2 == 0 ? RADX_VERBOSE_LEVEL_DEBUG : RADX_VERBOSE_LEVEL_NONE);
            }
            // Up to three handles per thread are still held after the last round and are destroyed
            // here.
            for (RADX_CONTEXT_t *h : kept)
                if (h != nullptr && api.destroy(h) != RADX_SUCCESS) ++failures;
        });
    }
    for (std::thread &th : pool) th.join();
    EXPECT_EQ(failures.load(), 0);
    // A count of zero means every context the plug-in created was destroyed, with none lost and
    // none destroyed twice.
    EXPECT_EQ(p.live_contexts(), 0);
    // Whole lines only in the file, whatever the interleaving.
    for (const std::string &l : copy.log()) EXPECT_EQ(l.rfind("[", 0), 0u) << l;
}
