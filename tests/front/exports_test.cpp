// libradx as applications see it: private copies of the library with the
// recording test plug-in, checked through the 25 exports only.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <set>

#include "front_copy.h"
#include "jpeg_bytes.h"

using namespace front_test;

namespace {

// Fixture giving each test its own copy of the library, with the recording plug-in installed under
// the list name "test" and logging sent to a file inside the copy's directory.
class Front : public ::testing::Test {
protected:
    void SetUp() override {
        // The plug-in file and the list must both exist before the first create, because create
        // reads the list and loads the plug-in named there.
        copy.put_plugin(built_test_plugin, "libv_test.so");
        copy.write_list("test=libv_test.so\n");
        api = &copy.api();
        // A null pointer here means binding the exports failed, and every later call in the test
        // would crash.
        ASSERT_NE(api->create_from_rjpeg, nullptr);
        // Logs go to the copy's own file, so log() and errors() see only lines written by this
        // copy.
        api->set_logger_file(copy.log_path().c_str());
    }

    RADX_STATUS_t create(const bytes &data, RADX_CONTEXT_t **h) const {
        // The count is narrowed to int32_t because that is the export's parameter type; the files
        // built here are far below its range.
        return api->create_from_rjpeg(data.data(), static_cast<int32_t>(data.size()), h);
    }

    RADX_CONTEXT_t *open() const {
        RADX_CONTEXT_t *h = nullptr;
        // EXPECT rather than ASSERT, because a helper that returns a value cannot use ASSERT;
        // tests that need the handle check it for null themselves.
        EXPECT_EQ(create(file, &h), RADX_SUCCESS);
        return h;
    }

    // Loads the same plug-in file the copy loaded. Loading it again is expected to return the
    // already loaded module, so these controls read and steer the plug-in state the copy uses.
    plugin_control plugin() const { return copy.plugin("libv_test.so"); }

    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (const std::string &l : copy.log())
            if (l.rfind("[E]", 0) == 0) out.push_back(l);
        return out;
    }

    front_copy copy;
    const front_api *api = nullptr;
    // The smallest file the front accepts: an APP1 Exif block with make, model and 160 by 120
    // pixels, and an APP4 vendor block tagged "test", which the list written in SetUp maps to the
    // test plug-in.
    const bytes file = jpeg_file({segment(0xE1, camera_exif("Orlen", "X1", 160, 120)),
                                  segment(0xE4, vendor_payload("test"))});
    // Never dereferenced. It is preset into the out parameter so a test can prove that a failed
    // create did not write to it.
    RADX_CONTEXT_t *const sentinel = reinterpret_cast<RADX_CONTEXT_t *>(uintptr_t{0x5EA1});
};

// Arguments with distinct addresses, so that each forwarded pointer can be
// recognised in the plug-in's record.
struct arguments {
    RADX_RJPEG_VERSION_t version{};
    RADX_RESOLUTION_t resolution{};
    uint16_t raw[8]{};
    uint8_t rgb[8]{};
    float image[8]{};
    int16_t tenths[8]{};
    float celsius[8]{};
    // Enabled, with upper 40 above lower 30, so the front's threshold check lets it through to the
    // plug-in.
    RADX_ISOTHERM_t isotherm{1, 40.0f, 30.0f};
    // Enabled, with 30 above 25, so it also passes the threshold check.
    RADX_COLOR_BAR_t bar{1, 30.0f, 25.0f};
    RADX_PSEUDO_COLOR_t color{};
    RADX_ENHANCEMENT_PARAMS_t enhancement{50};
    RADX_MEASUREMENT_PARAMS_t measurement{5.0f, 70.0f, 0.95f, 25.0f};
    RADX_MEASUREMENT_PARAMS_RANGE_t range{};
    RADX_PSEUDO_COLOR_LUT_t lut{};
};

struct forwarding_case {
    const char *name;
    // Index in the plug-in's function table that this call must reach.
    int32_t slot;
    std::function<RADX_STATUS_t(const front_api &, RADX_CONTEXT_t *)> call;
    // Pointer the plug-in must receive unchanged; null for the one call that passes only a number.
    const void *arg;
    // Integer argument expected in the record, or 0 where the call passes none.
    int64_t value;
};

// The lambdas capture `a` by reference, so the cases are valid only while that arguments object
// lives. The sizes -5, 0 and 2147483647 check that the front passes sizes on without judging them.
std::vector<forwarding_case> forwarding_cases(arguments &a) {
    return {
        {"radx_get_rjpeg_version", 2, [&](const front_api &f, RADX_CONTEXT_t *h) { return f.get_rjpeg_version(h, &a.version); }, &a.version, 0},
        {"radx_get_rjpeg_resolution", 3, [&](const front_api &f, RADX_CONTEXT_t *h) { return f.get_rjpeg_resolution(h, &a.resolution); }, &a.resolution, 0},
        {"radx_get_original_raw", 4, [&](const front_api &f, RADX_CONTEXT_t *h) { return f.get_original_raw(h, a.raw, 16); }, a.raw, 16},
        {"radx_process", 5, [&](const front_api &f, RADX_CONTEXT_t *h) { return f.process(h, a.rgb, -5); }, a.rgb, -5},
        {"radx_process_strech", 6, [&](const front_api &f, RADX_CONTEXT_t *h) { return f.process_strech(h, a.image, 32); }, a.image, 32},
        {"radx_measure", 7, [&](const front_api &f, RADX_CONTEXT_t *h) { return f.measure(h, a.tenths, 0); }, a.tenths, 0},
        {"radx_measure_ex", 8, [&](const front_api &f, RADX_CONTEXT_t *h) { return f.measure_ex(h, a.celsius, 2147483647); }, a.celsius, 2147483647},
        {"radx_set_isotherm", 9, [&](const front_api &f, RADX_CONTEXT_t *h) { return f.set_isotherm(h, &a.isotherm); }, &a.isotherm, 0},
        {"radx_get_isotherm", 10, [&](const front_api &f, RADX_CONTEXT_t *h) { return f.get_isotherm(h, &a.isotherm); }, &a.isotherm, 0},
        {"radx_set_color_bar", 11, [&](const front_api &f, RADX_CONTEXT_t *h) { return f.set_color_bar(h, &a.bar); }, &a.bar, 0},
        {"radx_get_color_bar", 12, [&](const front_api &f, RADX_CONTEXT_t *h) { return f.get_color_bar(h, &a.bar); }, &a.bar, 0},
        {"radx_get_color_bar_adaptive_params", 13, [&](const front_api &f, RADX_CONTEXT_t *h) { return f.get_color_bar_adaptive_params(h, &a.bar); }, &a.bar, 0},
        {"radx_set_pseudo_color", 14, [&](const front_api &f, RADX_CONTEXT_t *h) { return f.set_pseudo_color(h, 12); }, nullptr, 12},
        {"radx_get_pseudo_color", 15, [&](const front_api &f, RADX_CONTEXT_t *h) { return f.get_pseudo_color(h, &a.color); }, &a.color, 0},
        {"radx_set_enhancement_params", 16, [&](const front_api &f, RADX_CONTEXT_t *h) { return f.set_enhancement_params(h, &a.enhancement); }, &a.enhancement, 0},
        {"radx_get_enhancement_params", 17, [&](const front_api &f, RADX_CONTEXT_t *h) { return f.get_enhancement_params(h, &a.enhancement); }, &a.enhancement, 0},
        {"radx_set_measurement_params", 18, [&](const front_api &f, RADX_CONTEXT_t *h) { return f.set_measurement_params(h, &a.measurement); }, &a.measurement, 0},
        {"radx_get_measurement_params", 19, [&](const front_api &f, RADX_CONTEXT_t *h) { return f.get_measurement_params(h, &a.measurement); }, &a.measurement, 0},
        {"radx_get_measurement_params_range", 20, [&](const front_api &f, RADX_CONTEXT_t *h) { return f.get_measurement_params_range(h, &a.range); }, &a.range, 0},
        {"radx_get_pseudo_color_lut", 21, [&](const front_api &f, RADX_CONTEXT_t *h) { return f.get_pseudo_color_lut(h, &a.lut); }, &a.lut, 0},
    };
}

}  // namespace

// The Windows build reads its export tables with the host's objdump instead
// (tests/windows/check_dll_tables.sh): Wine has no nm to run.
#ifndef _WIN32
TEST(FrontExports, ExactlyTheTwentyFiveFunctions) {
    // nm lists the dynamic symbols the library defines, one per line as address, type letter and
    // name.
    const std::string command = std::string("nm -D --defined-only ") + built_libradx;
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        char address[64], type[8], name[256];
        // The widths keep each field inside its buffer, and lines that do not split into three
        // fields are skipped.
        if (std::sscanf(line, "%63s %7s %255s", address, type, name) == 3) {
            // "T" marks a symbol in the text section, so every defined export must be a function
            // and not data.
            EXPECT_STREQ(type, "T") << name;
            names.insert(name);
        }
    }
    // pclose returns nm's exit status, so a failing nm is reported even when it printed nothing.
    EXPECT_EQ(pclose(pipe), 0);
    std::set<std::string> want;
// front_exports.inc expands FRONT_EXPORT once per export, so the expected names come from the same
// list that builds front_api.
#define FRONT_EXPORT(name) want.insert("radx_" #name);
#include "front_exports.inc"
#undef FRONT_EXPORT
    // Guards the list itself: adding or dropping an entry would otherwise change both sides at
    // once and still pass.
    EXPECT_EQ(want.size(), 25u);
    // Set equality, so an extra export and a missing one both fail.
    EXPECT_EQ(names, want);
}
#endif

TEST_F(Front, ForwardsEveryArgumentUnchanged) {
    RADX_CONTEXT_t *h = open();
    ASSERT_NE(h, nullptr);
    const plugin_control p = plugin();
    const void *ctx = p.all().at(1).ctx;   // slot 22 at bind, then slot 0
    // Record 1 is the plug-in's create call, and its context is the one that every later forwarded
    // call must carry.
    ASSERT_EQ(p.all().at(1).slot, 0);
    arguments a;
    for (const forwarding_case &c : forwarding_cases(a)) {
        SCOPED_TRACE(c.name);
        // Clears the record so each case sees only its own call.
        p.reset();
        EXPECT_EQ(c.call(*api, h), RADX_SUCCESS);
        const auto calls = p.all();
        // One export call must reach exactly one slot; the front adds no plug-in calls of its own.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].slot, c.slot);
        // The palette slot takes the table alone; every other gets the context.
        EXPECT_EQ(calls[0].ctx, c.slot == 21 ? nullptr : ctx);
        // Pointer identity, not content: the plug-in must get the caller's own buffer.
        EXPECT_EQ(calls[0].arg, c.arg);
        EXPECT_EQ(calls[0].value, c.value);
    }
    EXPECT_EQ(api->destroy(h), RADX_SUCCESS);
}

TEST_F(Front, PluginStatusesPassThrough) {
    RADX_CONTEXT_t *h = open();
    const plugin_control p = plugin();
    arguments a;
    // Statuses the front defines, values it does not define, and a positive value must all come
    // back unchanged.
    for (const RADX_STATUS_t status : std::vector<RADX_STATUS_t>{RADX_ERROR_SIZE, RADX_ERROR_NOT_READY, -33, -40, 7}) {
        for (const forwarding_case &c : forwarding_cases(a)) {
            SCOPED_TRACE(c.name);
            // A slot keeps its status after its case, but each case sets its own slot just before
            // calling, so every round overwrites the one before.
            p.set_status(c.slot, status);
            EXPECT_EQ(c.call(*api, h), status);
        }
    }
    p.reset();
    EXPECT_EQ(api->destroy(h), RADX_SUCCESS);
}

TEST_F(Front, UnknownAndDestroyedHandlesGiveMinusNine) {
    // The live neighbour is opened first: a handle created after the
    // destroy may get the stale address back (Windows' heap does just
    // that), and then it is rightly valid again.
    RADX_CONTEXT_t *live = open();   // a live neighbour does not help them
    RADX_CONTEXT_t *stale = open();
    // From here on the caller still holds stale's address, but the front must no longer accept it.
    ASSERT_EQ(api->destroy(stale), RADX_SUCCESS);
    // Never returned by create, and full of pointers that would crash if used.
    RADX_CONTEXT_t forged{reinterpret_cast<void *>(uintptr_t{0x10}), reinterpret_cast<RADX_VENDOR_API_t *>(uintptr_t{0x20})};
    const plugin_control p = plugin();
    p.reset();
    // At debug level the front writes an [I] line on entry to each export, which the log check
    // below expects.
    api->set_verbose_level(RADX_VERBOSE_LEVEL_DEBUG);
    arguments a;
    for (RADX_CONTEXT_t *h : {stale, &forged}) {
        for (const forwarding_case &c : forwarding_cases(a)) {
            SCOPED_TRACE(c.name);
            // The log is deleted before each call, so the comparison covers exactly the lines this
            // one call wrote.
            std::remove(copy.log_path().c_str());
            EXPECT_EQ(c.call(*api, h), RADX_ERROR_INVALID_HANDLE);
            // Exactly two lines, entry and rejection, so the front does nothing further with an
            // unknown handle.
            EXPECT_EQ(copy.log(), (std::vector<std::string>{"[I][" + std::string(c.name) + "] [FUNC][" + c.name + "]",
                                                            "[E][" + std::string(c.name) + "] Invalid RADX_CONTEXT_t"}));
        }
        // Destroy rejects the same handles; for stale this is its second destroy.
        EXPECT_EQ(api->destroy(h), RADX_ERROR_INVALID_HANDLE);
    }
    // Only the verbose level reached the plug-in.
    for (const test_plugin_call &c : p.all()) EXPECT_EQ(c.slot, 22);
    EXPECT_EQ(api->destroy(live), RADX_SUCCESS);
}

TEST_F(Front, NullHandleGivesMinusTwo) {
    arguments a;
    for (const forwarding_case &c : forwarding_cases(a)) {
        SCOPED_TRACE(c.name);
        // No handle is ever opened in this test, so the null check must come before any plug-in is
        // needed.
        EXPECT_EQ(c.call(*api, nullptr), RADX_ERROR_NULL_POINTER);
    }
    EXPECT_EQ(api->destroy(nullptr), RADX_ERROR_NULL_POINTER);
}

TEST_F(Front, DestroyTwice) {
    RADX_CONTEXT_t *h = open();
    const plugin_control p = plugin();
    // The plug-in counts the contexts it created and has not yet destroyed.
    EXPECT_EQ(p.live_contexts(), 1);
    EXPECT_EQ(api->destroy(h), RADX_SUCCESS);
    // The second call must be caught by the front and not passed on.
    EXPECT_EQ(api->destroy(h), RADX_ERROR_INVALID_HANDLE);
    EXPECT_EQ(p.live_contexts(), 0);
    int destroys = 0;
    // Slot 1 is the plug-in's destroy, so a count of one shows the repeated destroy never reached
    // it.
    for (const test_plugin_call &c : p.all()) destroys += c.slot == 1;
    EXPECT_EQ(destroys, 1);
}

TEST_F(Front, ThresholdChecksOfTheTwoSetters) {
    RADX_CONTEXT_t *h = open();
    const plugin_control p = plugin();
    api->set_verbose_level(RADX_VERBOSE_LEVEL_DEBUG);
    // Every ordered comparison with NaN is false, so a refusal that fires only when upper is at
    // most lower lets NaN through.
    const float nan = std::nanf("");
    // Rule under test: when enable is nonzero and the upper value is not above the lower, the call
    // is refused. For example, 25 against 25 is refused and 25.5 against 25.25 is forwarded.
    // Enable 0 skips the check, so 10 below 30 is forwarded, and 255 counts as enabled.
    const struct {
        bool isotherm;
        uint8_t enable;
        float high, low;
        RADX_STATUS_t want;
        const char *error;   // null: forwarded
    } cases[] = {
        {true, 1, 25.0f, 25.0f, RADX_ERROR_INVALID_PARAM,
         "[E][radx_set_isotherm] isotherm's upper threshold (25.000000) must be greater than the lower threshold (25.000000)."},
        {true, 0, 25.0f, 25.0f, RADX_SUCCESS, nullptr},
        {true, 0, 10.0f, 30.0f, RADX_SUCCESS, nullptr},
        {true, 1, 25.5f, 25.25f, RADX_SUCCESS, nullptr},
        {true, 255, -1.5f, 20.0f, RADX_ERROR_INVALID_PARAM,
         "[E][radx_set_isotherm] isotherm's upper threshold (-1.500000) must be greater than the lower threshold (20.000000)."},
        {true, 1, nan, 20.0f, RADX_SUCCESS, nullptr},   // left to the plug-in
        {false, 1, 25.0f, 30.0f, RADX_ERROR_INVALID_PARAM,
         "[E][radx_set_color_bar] color bar's upper threshold (25.000000) must be greater than the lower threshold (30.000000)."},
        {false, 1, 30.0f, 25.0f, RADX_SUCCESS, nullptr},
        {false, 0, 0.0f, 0.0f, RADX_SUCCESS, nullptr},
        {false, 1, 30.0f, nan, RADX_SUCCESS, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.isotherm ? "isotherm " : "color bar ") + std::to_string(c.high) + " " +
                     std::to_string(c.low));
        p.reset();
        // Deleting the log per case makes errors() hold only this case's lines.
        std::remove(copy.log_path().c_str());
        RADX_STATUS_t got;
        if (c.isotherm) {
            const RADX_ISOTHERM_t r{c.enable, c.high, c.low};
            got = api->set_isotherm(h, &r);
        } else {
            const RADX_COLOR_BAR_t r{c.enable, c.high, c.low};
            got = api->set_color_bar(h, &r);
        }
        EXPECT_EQ(got, c.want);
        // Refused calls reach no plug-in slot, and forwarded ones reach exactly one.
        EXPECT_EQ(p.all().size(), c.error == nullptr ? 1u : 0u);
        EXPECT_EQ(errors(), c.error == nullptr ? std::vector<std::string>{} : std::vector<std::string>{c.error});
    }
    p.reset();
    // A null block is refused without a threshold check and without reaching the plug-in.
    EXPECT_EQ(api->set_isotherm(h, nullptr), RADX_ERROR_NULL_POINTER);
    EXPECT_EQ(api->set_color_bar(h, nullptr), RADX_ERROR_NULL_POINTER);
    EXPECT_TRUE(p.all().empty());
    EXPECT_EQ(api->destroy(h), RADX_SUCCESS);
}

TEST_F(Front, CreateRefusesBadArgumentsAndImages) {
    api->set_verbose_level(RADX_VERBOSE_LEVEL_DEBUG);
    RADX_CONTEXT_t *h = sentinel;
    // Null pointers are refused before the catalogue is loaded.
    EXPECT_EQ(api->create_from_rjpeg(nullptr, 100, &h), RADX_ERROR_NULL_POINTER);
    EXPECT_EQ(api->create_from_rjpeg(file.data(), static_cast<int32_t>(file.size()), nullptr), RADX_ERROR_NULL_POINTER);
    // No log line may mention __radx_load_dll after the two refused calls.
    for (const std::string &l : copy.log()) EXPECT_EQ(l.find("__radx_load_dll"), std::string::npos) << l;

    // Counts of zero or below fail like unparsable data, at the Exif camera-model step. Without an
    // APP4 block the vendor is "none". "TEST" does not find the list's "test", so tag matching is
    // case-sensitive. One model string makes the front look for "radx" instead of the tag.
    const struct {
        const char *name;
        bytes data;
        int32_t count;   // -2: the data's size
        RADX_STATUS_t want;
        const char *error;
    } cases[] = {
        {"count 0", file, 0, RADX_ERROR_RJPEG_PARSE, "[E][radx_create_from_rjpeg] load EXIF camera model information failed"},
        {"negative count", file, -1, RADX_ERROR_RJPEG_PARSE, "[E][radx_create_from_rjpeg] load EXIF camera model information failed"},
        {"not a JPEG", bytes(64, 0x42), -2, RADX_ERROR_RJPEG_PARSE, "[E][radx_create_from_rjpeg] load EXIF camera model information failed"},
        {"no vendor segment", jpeg_file({segment(0xE1, camera_exif("Orlen", "X1", 160, 120))}), -2, RADX_ERROR_RJPEG_PARSE,
         "[E][radx_create_from_rjpeg] there is no matched DLL for none"},
        {"unknown vendor", jpeg_file({segment(0xE1, camera_exif("Orlen", "X1", 160, 120)), segment(0xE4, vendor_payload("TEST"))}),
         -2, RADX_ERROR_RJPEG_PARSE, "[E][radx_create_from_rjpeg] there is no matched DLL for TEST"},
        {"override to radx", jpeg_file({segment(0xE1, camera_exif("Orlen", "QV40R", 160, 120)), segment(0xE4, vendor_payload("test"))}),
         -2, RADX_ERROR_RJPEG_PARSE, "[E][radx_create_from_rjpeg] there is no matched DLL for radx"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(copy.log_path().c_str());
        // The -2 marker stands for the full size of the case's data.
        const int32_t count = c.count == -2 ? static_cast<int32_t>(c.data.size()) : c.count;
        EXPECT_EQ(api->create_from_rjpeg(c.data.data(), count, &h), c.want);
        // On every failure the out handle keeps the sentinel.
        EXPECT_EQ(h, sentinel);
        // Exactly one error line per case.
        EXPECT_EQ(errors(), std::vector<std::string>{c.error});
    }
}

TEST_F(Front, PluginFailureOfCreateLeavesNothing) {
    const plugin_control p = plugin();
    // Slot 0 is the plug-in's create; the planted code must come back from the export as is.
    p.set_status(0, -40);
    RADX_CONTEXT_t *h = sentinel;
    api->set_verbose_level(RADX_VERBOSE_LEVEL_DEBUG);
    EXPECT_EQ(create(file, &h), -40);
    EXPECT_EQ(h, sentinel);
    EXPECT_EQ(errors(), std::vector<std::string>{"[E][radx_create_from_rjpeg] parse R-JPEG failed -40"});
    // The failed create leaves no live context in the plug-in.
    EXPECT_EQ(p.live_contexts(), 0);
    // Restoring slot 0 and opening again shows the failure left no state that blocks a later
    // create.
    p.set_status(0, 0);
    h = open();
    EXPECT_EQ(api->destroy(h), RADX_SUCCESS);
}

TEST_F(Front, FieldPlusGoesToVexaOnlyAt640By512) {
    // The list now names the plug-in under the tag that the images below carry.
    copy.write_list("vexa=libv_test.so\n");
    RADX_CONTEXT_t *h = sentinel;
    // The images differ only in their Exif pixel size; the Exif block is big-endian here.
    const auto image = [](uint32_t w, uint32_t hh) {
        return jpeg_file({segment(0xE1, camera_exif("Orlen", "ORLEN2-FIELD-PLUS", w, hh, true)),
                          segment(0xE4, vendor_payload("vexa"))});
    };
    api->set_verbose_level(RADX_VERBOSE_LEVEL_DEBUG);
    // At 640 by 480 the front does not route this model to the listed tag and reports the vendor
    // "none".
    EXPECT_EQ(create(image(640, 480), &h), RADX_ERROR_RJPEG_PARSE);
    EXPECT_EQ(errors(), std::vector<std::string>{"[E][radx_create_from_rjpeg] there is no matched DLL for none"});
    // At 640 by 512 the same model and tag reach the listed plug-in.
    ASSERT_EQ(create(image(640, 512), &h), RADX_SUCCESS);
    EXPECT_EQ(api->destroy(h), RADX_SUCCESS);
}

TEST_F(Front, PercentInTheModelIsWrittenVerbatim) {
    api->set_verbose_level(RADX_VERBOSE_LEVEL_DEBUG);
    RADX_CONTEXT_t *h = nullptr;
    // Make and model contain printf conversions, and the vendor tag fills all 8 bytes with
    // trailing NULs; create must still succeed.
    ASSERT_EQ(create(jpeg_file({segment(0xE1, camera_exif("Or%dlen", "X%s%n", 160, 120)),
                                segment(0xE4, vendor_payload(std::string("test\0\0\0\0", 8)))}),
                     &h),
              RADX_SUCCESS);
    const auto lines = copy.log();
    // The model line joins make and model with a hyphen and keeps the % sequences, so the text is
    // never used as a format string.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[I][radx_create_from_rjpeg] CameraModel : Or%dlen-X%s%n"), lines.end());
    // Trailing NULs are dropped from the tag, so it matches the "test" entry.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "[I][radx_create_from_rjpeg] found matched libv, name : [test] [libv_test.so]"),
              lines.end());
    EXPECT_EQ(api->destroy(h), RADX_SUCCESS);
}

TEST(FrontApiVersion, WorksWithoutAPluginList) {
    front_copy bare;   // no list, no plug-in
    RADX_API_VERSION_t v{};
    // The version query needs neither a list nor a plug-in.
    ASSERT_EQ(bare.api().get_api_version(&v), RADX_SUCCESS);
    EXPECT_EQ(v.api, 19u);
    EXPECT_STREQ(v.magic, "d4c7dea");
    // A null out pointer is refused here too.
    EXPECT_EQ(bare.api().get_api_version(nullptr), RADX_ERROR_NULL_POINTER);
}
