// The 23 slots of the shared object, loaded and bound the way the front
// library does it: argument checks, clamps and refusals, exact buffer sizes,
// the log line, failures that leave the caller's memory alone, and several
// images open at once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "lumo_fixture.h"
#include "lumo_test_support.h"
#include "lumo_tables.h"
#include "platform.h"
#include <radx/radx.h>

using namespace lumo_test;

namespace {

// Drives every slot of the plug-in's vendor table against synthetic files built from file_parts.
// It covers argument refusal, clamping and truncation of settings, exact byte sizes for output
// buffers, the text of log lines, and the independence of several open contexts. The LumoSlots
// fixture binds the table once per suite into a static member. Before each test it turns debug
// logging on; after each test it destroys every context that open recorded and silences the log.
// logged captures standard output around one call so a test can match the plug-in's messages.
constexpr int32_t pixels = 640 * 512;
constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_f = std::numeric_limits<float>::infinity();

class LumoSlots : public testing::Test {
protected:
    // All tests of the suite share this one table, filled once before the first of them runs.
    static void SetUpTestSuite() {
        ASSERT_TRUE(lumo_test::bind_plugin(api_));
    }

    // The debug level makes info lines, such as the ones printed by create, visible to logged.
    void SetUp() override { api_.set_verbose_level(RADX_VERBOSE_LEVEL_DEBUG); }
    // Destroying everything in open_ here lets tests leave contexts open. A test that destroys one
    // itself must first erase it from open_, as TwoImagesSideBySide does.
    void TearDown() override {
        for (void *c : open_) api_.destroy(c);
        api_.set_verbose_level(RADX_VERBOSE_LEVEL_NONE);
    }

    // Default parts build the standard file. A non-zero status fails the test through EXPECT but
    // still returns the pointer, which is null if create set nothing. Only non-null contexts are
    // queued for teardown.
    void *open(const file_parts &parts = {}) {
        const bytes file = build_file(parts);
        void *ctx = nullptr;
        const RADX_STATUS_t s = api_.create_from_rjpeg(file.data(), static_cast<int32_t>(file.size()), &ctx);
        EXPECT_EQ(s, 0);
        if (ctx != nullptr) open_.push_back(ctx);
        return ctx;
    }

    // Runs `call` with standard output captured; returns the captured text.
    template <typename F>
    static std::string logged(F &&call) {
        testing::internal::CaptureStdout();
        call();
        return testing::internal::GetCapturedStdout();
    }

    static RADX_VENDOR_API_t api_;
    std::vector<void *> open_;
};

// Definition of the shared static table, zero-initialised until SetUpTestSuite fills it.
RADX_VENDOR_API_t LumoSlots::api_{};

// Substring search used to find expected messages inside captured log text.
bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

}  // namespace

// Loads the library directly, without the fixture, so the entry point itself can be handed a null
// table.
TEST(LumoEntry, NullTableIsRefused) {
    const platform::load_result lib = platform::load_library(LUMO_PLUGIN_PATH);
    ASSERT_NE(lib.module, nullptr);
    auto get = reinterpret_cast<RADX_VENDOR_GET_API_FN>(platform::symbol(lib.module, "radx_vendor_get_api"));
    ASSERT_NE(get, nullptr);
    EXPECT_EQ(get(nullptr), RADX_ERROR_NULL_POINTER);
    RADX_VENDOR_API_t api;
    // Zeroing the table first means any slot the entry point fails to fill stays null and is
    // caught by the loop below.
    std::memset(&api, 0, sizeof api);
    ASSERT_EQ(get(&api), 0);
    void *slots[23];
    // Copying the table into 23 pointers treats it as exactly 23 function pointers laid out in a
    // row.
    std::memcpy(slots, &api, sizeof slots);
    for (int i = 0; i < 23; ++i) EXPECT_NE(slots[i], nullptr) << "slot " << i;
    // Nothing but the entry point leaves the library.
    EXPECT_EQ(platform::symbol(lib.module, "read_exif_data"), nullptr);
    // The mangled C++ name is checked as well as the plain one, so the reader may not be exported
    // under either form.
    EXPECT_EQ(platform::symbol(lib.module, "_ZN4lumo14read_exif_dataEPKhmRNS_12rjpeg_blocksE"), nullptr);
}

TEST_F(LumoSlots, CreateLogsAndReportsTheImage) {
    file_parts parts;
    parts.exif.big_endian = true;
    void *ctx = nullptr;
    // This file carries big-endian EXIF; the checks below cover the log lines of a successful
    // create.
    const std::string log = logged([&] { ctx = open(parts); });
    ASSERT_NE(ctx, nullptr);
    // "2026-03-07 09:05:01 [I][4411][create_from_rjpeg][73] read exif data success"
    const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[I\]\[)" + std::to_string(platform::process_id()) +
                          R"(\]\[create_from_rjpeg\]\[\d+\] read exif data success\n)");
    EXPECT_TRUE(std::regex_search(log, line)) << log;
    for (const char *m : {"small end mode", "paramline data length:300\n", "current palette index:2",
                          "image width:640", "image height:512"})
        EXPECT_TRUE(contains(log, m)) << m;
    // One message, one line: the message's own newline is not doubled.
    EXPECT_FALSE(contains(log, "\n\n"));

    RADX_RJPEG_VERSION_t v{};
    ASSERT_EQ(api_.get_rjpeg_version(ctx, &v), 0);
    EXPECT_EQ(v.rjpeg, 3u);
    EXPECT_EQ(v.header, 3u);
    EXPECT_EQ(v.curve, 7u);
    RADX_RESOLUTION_t r{};
    ASSERT_EQ(api_.get_rjpeg_resolution(ctx, &r), 0);
    EXPECT_EQ(r.width, 640u);
    EXPECT_EQ(r.height, 512u);

    // Defaults after create; the measurement state comes from the paramline.
    RADX_ISOTHERM_t iso{9, 9, 9};
    // Seeding the records with 9 proves that each get overwrites every field rather than leaving
    // the caller's values in place.
    ASSERT_EQ(api_.get_isotherm(ctx, &iso), 0);
    EXPECT_EQ(iso.enable, 0);
    EXPECT_EQ(float{iso.high}, 0.0f);
    EXPECT_EQ(float{iso.low}, 0.0f);
    RADX_COLOR_BAR_t bar{9, 9, 9};
    ASSERT_EQ(api_.get_color_bar(ctx, &bar), 0);
    EXPECT_EQ(bar.manual_enable, 0);
    EXPECT_EQ(float{bar.high}, 0.0f);
    EXPECT_EQ(float{bar.low}, 255.0f);
    RADX_ENHANCEMENT_PARAMS_t e{};
    ASSERT_EQ(api_.get_enhancement_params(ctx, &e), 0);
    EXPECT_EQ(e.brightness, 50);
    // Distance 5, humidity 60, emissivity 1.0 and reflection 23 come from the standard paramline;
    // other tests here reuse this set as a known-valid input.
    RADX_MEASUREMENT_PARAMS_t m{};
    ASSERT_EQ(api_.get_measurement_params(ctx, &m), 0);
    EXPECT_EQ(m.distance, 5.0f);
    EXPECT_EQ(m.humidity, 60.0f);
    EXPECT_EQ(m.emissivity, 1.0f);
    EXPECT_EQ(m.reflection, 23.0f);
}

TEST_F(LumoSlots, FailedCreateLeavesNoContext) {
    // An image already open is not touched by failed creates.
    file_parts first;
    // Setting every count to 4096 gives a known reading for the check at the end of this test.
    first.raw.assign(pixels, 4096);
    void *open_before = open(first);
    // Each row alters one part of the standard file. For "short raw", 655358 bytes is two bytes
    // below the 655360 that a 640 by 512 frame of 16-bit counts needs.
    const struct { const char *name; std::function<void(file_parts &)> change; RADX_STATUS_t status; } cases[] = {
        {"APP0 first", [](file_parts &s) { s.app0_first = true; }, -4},
        {"wrong maker", [](file_parts &s) { s.exif.make = "Other"; }, -5},
        {"short raw", [](file_parts &s) { s.raw_bytes = 655358; }, -7},
        {"no paramline", [](file_parts &s) { s.with_app4 = false; }, -7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        file_parts parts;
        c.change(parts);
        const bytes file = build_file(parts);
        // The pointer is preset to a dummy value; a failed create must leave it exactly as given,
        // not null it.
        void *ctx = reinterpret_cast<void *>(0x1234);
        EXPECT_EQ(api_.create_from_rjpeg(file.data(), static_cast<int32_t>(file.size()), &ctx), c.status);
        EXPECT_EQ(ctx, reinterpret_cast<void *>(0x1234));
    }
    const bytes file = build_file({});
    void *ctx = nullptr;
    EXPECT_EQ(api_.create_from_rjpeg(nullptr, 100, &ctx), RADX_ERROR_NULL_POINTER);
    EXPECT_EQ(api_.create_from_rjpeg(file.data(), static_cast<int32_t>(file.size()), nullptr), RADX_ERROR_NULL_POINTER);
    // The size bounds the parse: a negative or short one reads nothing past it.
    EXPECT_EQ(api_.create_from_rjpeg(file.data(), -1, &ctx), RADX_ERROR_FORMAT);
    EXPECT_EQ(api_.create_from_rjpeg(file.data(), 200, &ctx), RADX_ERROR_RJPEG_PARSE);
    EXPECT_EQ(ctx, nullptr);
    std::vector<int16_t> t(pixels);
    // The earlier context still converts after the failed creates. With the standard paramline, a
    // count of 4096 reads its table entry unchanged, 32.6 degC.
    ASSERT_EQ(api_.measure(open_before, t.data(), pixels * 2), 0);
    EXPECT_EQ(t[0], 326);  // table 3 entry 4096
}

TEST_F(LumoSlots, NullPointersAreRefused) {
    void *ctx = open();
    RADX_RJPEG_VERSION_t v;
    RADX_RESOLUTION_t r;
    std::vector<uint8_t> buf(pixels * 4);
    RADX_ISOTHERM_t iso{};
    RADX_COLOR_BAR_t bar{};
    RADX_PSEUDO_COLOR_t pc;
    RADX_ENHANCEMENT_PARAMS_t e{50};
    RADX_MEASUREMENT_PARAMS_t m{5, 60, 1, 23};
    RADX_MEASUREMENT_PARAMS_RANGE_t range;
    // Each call gets one null argument and must return RADX_ERROR_NULL_POINTER. The index in a
    // failure message names the row. destroy(nullptr) is refused too, and set_pseudo_color and
    // get_pseudo_color_lut each have only one pointer that can be null.
    const RADX_STATUS_t calls[] = {
        api_.destroy(nullptr),
        api_.get_rjpeg_version(nullptr, &v), api_.get_rjpeg_version(ctx, nullptr),
        api_.get_rjpeg_resolution(nullptr, &r), api_.get_rjpeg_resolution(ctx, nullptr),
        api_.get_original_raw(nullptr, reinterpret_cast<uint16_t *>(buf.data()), pixels * 2),
        api_.get_original_raw(ctx, nullptr, pixels * 2),
        api_.process(nullptr, buf.data(), pixels * 3), api_.process(ctx, nullptr, pixels * 3),
        api_.process_strech(nullptr, reinterpret_cast<float *>(buf.data()), pixels * 4),
        api_.process_strech(ctx, nullptr, pixels * 4),
        api_.measure(nullptr, reinterpret_cast<int16_t *>(buf.data()), pixels * 2), api_.measure(ctx, nullptr, pixels * 2),
        api_.measure_ex(nullptr, reinterpret_cast<float *>(buf.data()), pixels * 4), api_.measure_ex(ctx, nullptr, pixels * 4),
        api_.set_isotherm(nullptr, &iso), api_.set_isotherm(ctx, nullptr),
        api_.get_isotherm(nullptr, &iso), api_.get_isotherm(ctx, nullptr),
        api_.set_color_bar(nullptr, &bar), api_.set_color_bar(ctx, nullptr),
        api_.get_color_bar(nullptr, &bar), api_.get_color_bar(ctx, nullptr),
        api_.get_color_bar_adaptive_params(nullptr, &bar), api_.get_color_bar_adaptive_params(ctx, nullptr),
        api_.set_pseudo_color(nullptr, 1),
        api_.get_pseudo_color(nullptr, &pc), api_.get_pseudo_color(ctx, nullptr),
        api_.set_enhancement_params(nullptr, &e), api_.set_enhancement_params(ctx, nullptr),
        api_.get_enhancement_params(nullptr, &e), api_.get_enhancement_params(ctx, nullptr),
        api_.set_measurement_params(nullptr, &m), api_.set_measurement_params(ctx, nullptr),
        api_.get_measurement_params(nullptr, &m), api_.get_measurement_params(ctx, nullptr),
        api_.get_measurement_params_range(nullptr, &range), api_.get_measurement_params_range(ctx, nullptr),
        api_.get_pseudo_color_lut(nullptr),
    };
    for (size_t i = 0; i < std::size(calls); ++i) EXPECT_EQ(calls[i], RADX_ERROR_NULL_POINTER) << "call " << i;
}

TEST_F(LumoSlots, BufferSizesMustBeExact) {
    file_parts parts;
    // A ramp from count 2000 to 12000 gives the exact-size calls at the end real data to convert.
    parts.raw = ramp_frame(2000, 12000);
    void *ctx = open(parts);
    const struct {
        const char *name;
        int32_t exact;
        std::function<RADX_STATUS_t(void *, uint8_t *, int32_t)> call;
        const char *message;
    } cases[] = {
        {"raw", pixels * 2,
         [](void *c, uint8_t *b, int32_t n) { return api_.get_original_raw(c, reinterpret_cast<uint16_t *>(b), n); },
         "raw_image size error,should be 640 * 512 * sizeof(uint16_t)"},
        {"process", pixels * 3, [](void *c, uint8_t *b, int32_t n) { return api_.process(c, b, n); },
         "color_image size error,should be  640 * 512 * 3"},
        {"stretch", pixels * 4,
         [](void *c, uint8_t *b, int32_t n) { return api_.process_strech(c, reinterpret_cast<float *>(b), n); },
         "strech_image size error,should be 640 * 512 * sizeof(float)"},
        {"measure", pixels * 2,
         [](void *c, uint8_t *b, int32_t n) { return api_.measure(c, reinterpret_cast<int16_t *>(b), n); },
         "temp_image size error,should be 640 * 512 * sizeof(int16_t)"},
        {"measure_ex", pixels * 4,
         [](void *c, uint8_t *b, int32_t n) { return api_.measure_ex(c, reinterpret_cast<float *>(b), n); },
         "temp_image size error,should be 640 * 512 * sizeof(float)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Eight spare bytes of 0xA5 past the exact size let the test detect any write beyond it.
        std::vector<uint8_t> buf(size_t(c.exact) + 8, 0xA5);
        // Each of these sizes is refused: one over, one or two under, zero and the negative. For
        // measure the exact size is 655360, so 655358 is tried; that is still a whole number of
        // int16 values, yet it must be refused.
        for (int32_t size : {c.exact + 1, c.exact - 1, c.exact - 2, 0, -c.exact}) {
            SCOPED_TRACE(size);
            RADX_STATUS_t s = 0;
            const std::string log = logged([&] { s = c.call(ctx, buf.data(), size); });
            EXPECT_EQ(s, RADX_ERROR_SIZE);
            EXPECT_TRUE(contains(log, c.message)) << log;
            EXPECT_TRUE(contains(log, "[E]")) << log;
        }
        // After the five refusals, no byte of the buffer may have changed.
        EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](uint8_t b) { return b == 0xA5; }));
        EXPECT_EQ(c.call(ctx, buf.data(), c.exact), 0);
        EXPECT_EQ(buf[c.exact], 0xA5);  // nothing past the exact size
    }
}

TEST_F(LumoSlots, RawFrameComesBackAsStored) {
    file_parts parts;
    // The counts i % 50000 - 25000 include negatives. get_original_raw returns the same 16-bit
    // pattern, so pixel 0, stored as -25000, reads back as 40536. Every 997th pixel is checked.
    for (int32_t i = 0; i < pixels; ++i) parts.raw[i] = static_cast<int16_t>(i % 50000 - 25000);
    void *ctx = open(parts);
    std::vector<uint16_t> raw(pixels);
    ASSERT_EQ(api_.get_original_raw(ctx, raw.data(), pixels * 2), 0);
    for (int32_t i = 0; i < pixels; i += 997) EXPECT_EQ(raw[i], static_cast<uint16_t>(parts.raw[i])) << i;
}

TEST_F(LumoSlots, PseudoColorClamps) {
    // set_pseudo_color clamps its input into 0 to 9 and reports success even when it clamps,
    // including at both int32 extremes.
    const struct { RADX_PSEUDO_COLOR_t in, stored; } cases[] = {{12, 9}, {-1, 0}, {9, 9}, {0, 0}, {5, 5},
                                                               {INT32_MIN, 0}, {INT32_MAX, 9}};
    void *ctx = open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        ASSERT_EQ(api_.set_pseudo_color(ctx, c.in), 0);
        RADX_PSEUDO_COLOR_t got = -5;
        ASSERT_EQ(api_.get_pseudo_color(ctx, &got), 0);
        EXPECT_EQ(got, c.stored);
    }
    // A camera palette index beyond the ten is kept on the last.
    file_parts parts;
    // Byte 156 of the paramline holds the camera palette. In the standard file it is 2, as the
    // create log and TwoImagesSideBySide show.
    put16le(parts.paramline, 156, 40);
    void *other = open(parts);
    RADX_PSEUDO_COLOR_t got = -5;
    ASSERT_EQ(api_.get_pseudo_color(other, &got), 0);
    EXPECT_EQ(got, 9);
}

TEST_F(LumoSlots, Brightness) {
    void *ctx = open();
    // Out-of-range brightness returns -3, logs the rejected value and keeps the previous value:
    // 101 and -1 leave 100, and INT32_MIN leaves 37. Both 0 and 100 are accepted.
    const struct { int32_t b; RADX_STATUS_t status; int32_t stored; } cases[] = {
        {0, 0, 0}, {100, 0, 100}, {101, -3, 100}, {-1, -3, 100}, {37, 0, 37}, {INT32_MIN, -3, 37},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.b);
        RADX_ENHANCEMENT_PARAMS_t e{c.b};
        RADX_STATUS_t s = 0;
        const std::string log = logged([&] { s = api_.set_enhancement_params(ctx, &e); });
        EXPECT_EQ(s, c.status);
        if (c.status != 0) {
            EXPECT_TRUE(contains(log, "brightness range [0,100] :" + std::to_string(c.b))) << log;
        }
        ASSERT_EQ(api_.get_enhancement_params(ctx, &e), 0);
        EXPECT_EQ(e.brightness, c.stored);
    }
}

TEST_F(LumoSlots, MeasurementParameters) {
    void *ctx = open();
    // start is written before every case, so a refused case must read back exactly start.
    const RADX_MEASUREMENT_PARAMS_t start{10.0f, 50.0f, 0.9f, 20.0f};
    // Accepted values are cut to each field's step, not rounded: distance 24.99 reads 24, humidity
    // 99.9 reads 99, emissivity 0.999 reads 0.99 and reflection -12.34 reads -12.3. Both bounds
    // are inclusive. Refusals return -3 and print the bad value with six decimals, or as nan, inf
    // or -inf.
    const struct {
        const char *name;
        RADX_MEASUREMENT_PARAMS_t in;
        RADX_STATUS_t status;
        RADX_MEASUREMENT_PARAMS_t out;   // as read back
        const char *message;
    } cases[] = {
        // Distance in whole metres: 2.7 m is stored as 20 tenths.
        {"distance 2.7", {2.7f, 50.0f, 0.95f, 25.0f}, 0, {2.0f, 50.0f, 0.95f, 25.0f}, nullptr},
        {"truncations", {24.99f, 99.9f, 0.999f, -12.34f}, 0, {24.0f, 99.0f, 0.99f, -12.3f}, nullptr},
        {"inclusive bounds", {1.0f, 20.0f, 0.1f, -40.0f}, 0, {1.0f, 20.0f, 0.1f, -40.0f}, nullptr},
        {"upper bounds", {25.0f, 100.0f, 1.0f, 500.0f}, 0, {25.0f, 100.0f, 1.0f, 500.0f}, nullptr},
        // Emissivity is checked first and alone reported.
        {"emissivity and distance", {40.0f, 50.0f, 0.05f, 20.0f}, -3, start, "emissivity:0.050000"},
        {"distance", {0.5f, 50.0f, 0.9f, 20.0f}, -3, start, "distance:0.500000"},
        {"humidity", {10.0f, 19.0f, 0.9f, 20.0f}, -3, start, "humidity:19.000000"},
        {"reflection", {10.0f, 50.0f, 0.9f, 500.5f}, -3, start, "reflection:500.500000"},
        {"NaN emissivity", {10.0f, 50.0f, nan_f, 20.0f}, -3, start, "emissivity:nan"},
        {"NaN distance", {nan_f, 50.0f, 0.9f, 20.0f}, -3, start, "distance:nan"},
        {"infinite humidity", {10.0f, inf_f, 0.9f, 20.0f}, -3, start, "humidity:inf"},
        {"infinite reflection", {10.0f, 50.0f, 0.9f, -inf_f}, -3, start, "reflection:-inf"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(api_.set_measurement_params(ctx, &start), 0);
        RADX_STATUS_t s = 0;
        const std::string log = logged([&] { s = api_.set_measurement_params(ctx, &c.in); });
        EXPECT_EQ(s, c.status);
        if (c.message != nullptr) {
            EXPECT_TRUE(contains(log, c.message)) << log;
            // A refusal writes exactly one log line, so only one bad field is reported even when
            // two are out of range.
            EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        }
        RADX_MEASUREMENT_PARAMS_t got{};
        ASSERT_EQ(api_.get_measurement_params(ctx, &got), 0);
        EXPECT_EQ(got.distance, c.out.distance);
        EXPECT_EQ(got.humidity, c.out.humidity);
        EXPECT_EQ(got.emissivity, c.out.emissivity);
        EXPECT_EQ(got.reflection, c.out.reflection);
    }
    RADX_MEASUREMENT_PARAMS_RANGE_t r{};
    ASSERT_EQ(api_.get_measurement_params_range(ctx, &r), 0);
    const float want[8] = {1.0f, 25.0f, 20.0f, 100.0f, 0.1f, 1.0f, -40.0f, 500.0f};
    // The range record is compared as eight packed floats: distance 1 to 25, humidity 20 to 100,
    // emissivity 0.1 to 1 and reflection -40 to 500. These are the same bounds the cases above
    // reach.
    EXPECT_EQ(std::memcmp(&r, want, sizeof want), 0);
}

TEST_F(LumoSlots, IsothermAndColorBarStoredUnchecked) {
    void *ctx = open();
    // Packed records as a caller writes them: enable, then high at byte 1.
    const RADX_ISOTHERM_t isos[] = {{1, 30.0f, 25.0f}, {1, 20.0f, 40.0f}, {0, -5.0f, -5.0f}, {7, 600.0f, -100.0f}};
    for (const auto &in : isos) {
        ASSERT_EQ(api_.set_isotherm(ctx, &in), 0);
        RADX_ISOTHERM_t out{};
        ASSERT_EQ(api_.get_isotherm(ctx, &out), 0);
        EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);
    }
    const RADX_COLOR_BAR_t bars[] = {{1, 30.0f, 25.0f}, {0, 10.0f, 20.0f}, {1, 20.0f, 40.0f}};
    for (const auto &in : bars) {
        ASSERT_EQ(api_.set_color_bar(ctx, &in), 0);
        RADX_COLOR_BAR_t out{}, adaptive{};
        ASSERT_EQ(api_.get_color_bar(ctx, &out), 0);
        // Right after a set, the adaptive-params getter returns the same record as get_color_bar,
        // whether the manual flag is 1 or 0.
        ASSERT_EQ(api_.get_color_bar_adaptive_params(ctx, &adaptive), 0);
        EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);
        EXPECT_EQ(std::memcmp(&in, &adaptive, sizeof in), 0);
    }
    // Non-finite thresholds would reach the count conversion of every
    // rendering: refused, on or off, and the stored record stays.
    const RADX_COLOR_BAR_t kept = bars[2];
    // A NaN high with the bar enabled and an infinite low with it disabled are both refused with
    // an error line. The last good record, bars[2], reads back unchanged.
    for (const RADX_COLOR_BAR_t bad : {RADX_COLOR_BAR_t{1, nan_f, 0.0f}, RADX_COLOR_BAR_t{0, 1.0f, inf_f}}) {
        RADX_STATUS_t s = 0;
        const std::string log = logged([&] { s = api_.set_color_bar(ctx, &bad); });
        EXPECT_EQ(s, RADX_ERROR_INVALID_PARAM);
        EXPECT_TRUE(contains(log, "[E]")) << log;
        RADX_COLOR_BAR_t out{};
        ASSERT_EQ(api_.get_color_bar(ctx, &out), 0);
        EXPECT_EQ(std::memcmp(&kept, &out, sizeof kept), 0);
    }
    const RADX_ISOTHERM_t kept_iso = isos[3];
    // The isotherm setter refuses non-finite thresholds the same way and keeps isos[3].
    for (const RADX_ISOTHERM_t bad : {RADX_ISOTHERM_t{0, nan_f, 0.0f}, RADX_ISOTHERM_t{1, 1.0f, -inf_f}}) {
        EXPECT_EQ(api_.set_isotherm(ctx, &bad), RADX_ERROR_INVALID_PARAM);
        RADX_ISOTHERM_t out{};
        ASSERT_EQ(api_.get_isotherm(ctx, &out), 0);
        EXPECT_EQ(std::memcmp(&kept_iso, &out, sizeof kept_iso), 0);
    }
}

TEST_F(LumoSlots, ProcessStoresTheAutomaticRange) {
    file_parts parts;
    parts.raw.assign(pixels, 5000);
    // The flat background at count 5000 gets 655 pixels at 12000 at the start and 655 at 1000 at
    // the end, so the automatic range is set by these two extremes.
    for (int i = 0; i < 655; ++i) parts.raw[i] = 12000;
    for (int i = 0; i < 655; ++i) parts.raw[pixels - 1 - i] = 1000;
    void *ctx = open(parts);
    std::vector<uint8_t> rgb(pixels * 3);
    ASSERT_EQ(api_.process(ctx, rgb.data(), pixels * 3), 0);
    RADX_COLOR_BAR_t bar{};
    ASSERT_EQ(api_.get_color_bar_adaptive_params(ctx, &bar), 0);
    EXPECT_EQ(bar.manual_enable, 0);
    // The automatic high is table 3 at the hottest count, converted to degC; manual_enable stays 0
    // after process.
    EXPECT_EQ(float{bar.high}, lumo::curve_tables[3][12000] / 10.0f);
    // Count 1000 lies below 2178, where table 3 is flat at -300 tenths, so the automatic low is
    // -30.0 degC.
    EXPECT_EQ(float{bar.low}, -30.0f);
    // Palette 2 from the paramline; the flat background maps to entry 100.
    const uint8_t *e = lumo::palettes[2][100];
    // Palette entries are stored blue, green, red, so the output's red byte comes from e[2]. Pixel
    // 1000 lies past the 655 hot pixels, in the background.
    EXPECT_EQ(rgb[3 * 1000], e[2]);
    EXPECT_EQ(rgb[3 * 1000 + 1], e[1]);
    EXPECT_EQ(rgb[3 * 1000 + 2], e[0]);

    // A manual bar is reported as itself.
    const RADX_COLOR_BAR_t manual{1, 80.0f, 20.0f};
    // With manual_enable 1, process keeps the caller's bar, and get_color_bar returns it byte for
    // byte.
    ASSERT_EQ(api_.set_color_bar(ctx, &manual), 0);
    ASSERT_EQ(api_.process(ctx, rgb.data(), pixels * 3), 0);
    ASSERT_EQ(api_.get_color_bar(ctx, &bar), 0);
    EXPECT_EQ(std::memcmp(&bar, &manual, sizeof bar), 0);
}

TEST_F(LumoSlots, MeasureAndMeasureEx) {
    file_parts parts;
    // The ramp runs from -100 to 17000, beyond both ends of the 16384-entry table, so the clamp to
    // 0 and 16383 is exercised. Byte 22 of the paramline holds the offset in tenths.
    parts.raw = ramp_frame(-100, 17000);
    put16le(parts.paramline, 22, static_cast<uint16_t>(-5));  // offset -0.5 degC
    void *ctx = open(parts);
    std::vector<int16_t> tenths(pixels);
    std::vector<float> celsius(pixels);
    ASSERT_EQ(api_.measure(ctx, tenths.data(), pixels * 2), 0);
    ASSERT_EQ(api_.measure_ex(ctx, celsius.data(), pixels * 4), 0);
    // Emissivity 1.00 and identity coefficients: table 3 at the clamped
    // count, plus the offset.
    for (int32_t i = 0; i < pixels; i += 331) {
        SCOPED_TRACE(i);
        const int32_t index = std::clamp<int32_t>(parts.raw[i], 0, 16383);
        // For example, count 4096 gives 326 - 5 = 321 tenths, or 32.1 degC. Count -100 clamps to 0
        // and gives -300 - 5 = -305 tenths, or -30.5 degC.
        const int32_t want = lumo::curve_tables[3][index] - 5;
        EXPECT_EQ(tenths[i], want);
        // measure_ex must equal the int16 tenths divided by ten in float.
        EXPECT_EQ(celsius[i], want / 10.0f);
    }
}

TEST_F(LumoSlots, ConversionFailuresLeaveBuffersAlone) {
    file_parts parts;
    put16le(parts.paramline, 8, 0);  // emissivity 0 from the camera
    // The file with zero emissivity still opens. Each conversion below then fails with RJPEG_PARSE
    // and its own message, writes nothing into the 0x3C-filled buffer, and leaves the color bar
    // record as it was.
    void *ctx = open(parts);
    const struct {
        const char *name;
        int32_t size;
        std::function<RADX_STATUS_t(void *, uint8_t *, int32_t)> call;
        const char *message;
    } cases[] = {
        {"process", pixels * 3, [](void *c, uint8_t *b, int32_t n) { return api_.process(c, b, n); },
         "paramline parse error,please check paramline data"},
        {"measure", pixels * 2,
         [](void *c, uint8_t *b, int32_t n) { return api_.measure(c, reinterpret_cast<int16_t *>(b), n); },
         "measure convertgray2temper return:-2"},
        {"measure_ex", pixels * 4,
         [](void *c, uint8_t *b, int32_t n) { return api_.measure_ex(c, reinterpret_cast<float *>(b), n); },
         "measure_convertgray2temper return:-2"},
    };
    RADX_COLOR_BAR_t before{};
    ASSERT_EQ(api_.get_color_bar(ctx, &before), 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> buf(c.size, 0x3C);
        RADX_STATUS_t s = 0;
        const std::string log = logged([&] { s = c.call(ctx, buf.data(), c.size); });
        EXPECT_EQ(s, RADX_ERROR_RJPEG_PARSE);
        EXPECT_TRUE(contains(log, c.message)) << log;
        EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](uint8_t b) { return b == 0x3C; }));
    }
    RADX_COLOR_BAR_t after{};
    ASSERT_EQ(api_.get_color_bar(ctx, &after), 0);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    // Setting a valid emissivity mends it.
    const RADX_MEASUREMENT_PARAMS_t m{5.0f, 60.0f, 1.0f, 23.0f};
    ASSERT_EQ(api_.set_measurement_params(ctx, &m), 0);
    std::vector<int16_t> t(pixels);
    // The same context measures again after the set, without reopening the file.
    EXPECT_EQ(api_.measure(ctx, t.data(), pixels * 2), 0);
}

TEST_F(LumoSlots, TwoImagesSideBySide) {
    file_parts hot, cold;
    hot.raw.assign(pixels, 12000);
    cold.raw.assign(pixels, 3000);
    void *a = open(hot);
    void *b = open(cold);
    // The two contexts hold separate settings. Palette 7 and emissivity 0.5 set on a leave b on
    // the paramline palette 2, and b's count of 3000 reads table 3 directly.
    ASSERT_EQ(api_.set_pseudo_color(a, 7), 0);
    const RADX_MEASUREMENT_PARAMS_t m{5.0f, 60.0f, 0.5f, 23.0f};
    ASSERT_EQ(api_.set_measurement_params(a, &m), 0);

    std::vector<float> ta(pixels), tb(pixels);
    ASSERT_EQ(api_.measure_ex(a, ta.data(), pixels * 4), 0);
    ASSERT_EQ(api_.measure_ex(b, tb.data(), pixels * 4), 0);
    EXPECT_EQ(tb[0], lumo::curve_tables[3][3000] / 10.0f);
    EXPECT_GT(ta[0], lumo::curve_tables[3][12000] / 10.0f);  // e 0.5 reads hotter
    RADX_PSEUDO_COLOR_t pb = -1;
    ASSERT_EQ(api_.get_pseudo_color(b, &pb), 0);
    EXPECT_EQ(pb, 2);

    // Destroying one leaves the other whole.
    ASSERT_EQ(api_.destroy(a), 0);
    // a was opened first, so it sits at the front of open_; erasing it keeps TearDown from
    // destroying it a second time.
    open_.erase(open_.begin());
    std::vector<float> again(pixels);
    ASSERT_EQ(api_.measure_ex(b, again.data(), pixels * 4), 0);
    // b's readings after a is gone must equal those taken before, element for element.
    EXPECT_EQ(again, tb);
    std::vector<uint8_t> rgb(pixels * 3);
    EXPECT_EQ(api_.process(b, rgb.data(), pixels * 3), 0);
}

TEST_F(LumoSlots, PseudoColorLut) {
    RADX_PSEUDO_COLOR_LUT_t lut{}, again{};
    // The palette table needs no context, and two calls must yield identical bytes.
    ASSERT_EQ(api_.get_pseudo_color_lut(&lut), 0);
    ASSERT_EQ(api_.get_pseudo_color_lut(&again), 0);
    EXPECT_EQ(std::memcmp(&lut, &again, sizeof lut), 0);
    // Telling rows: iron entry 128 is 193,11,136; spectrum entry 0 is 0,0,132.
    EXPECT_EQ(lut.red[2][128], 193);
    EXPECT_EQ(lut.green[2][128], 11);
    EXPECT_EQ(lut.blue[2][128], 136);
    EXPECT_EQ(lut.red[7][0], 0);
    EXPECT_EQ(lut.green[7][0], 0);
    EXPECT_EQ(lut.blue[7][0], 132);
    // Each LUT plane is taken from the stored blue-green-red entries: red from byte 2, green from
    // byte 1 and blue from byte 0, for all ten palettes of 256 entries.
    for (int p = 0; p < 10; ++p)
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(lut.red[p][i], lumo::palettes[p][i][2]);
            ASSERT_EQ(lut.green[p][i], lumo::palettes[p][i][1]);
            ASSERT_EQ(lut.blue[p][i], lumo::palettes[p][i][0]);
        }
}

TEST_F(LumoSlots, VerboseLevelSwitchesTheLog) {
    void *ctx = open();
    RADX_ENHANCEMENT_PARAMS_t bad{500};
    // Brightness 500 is refused and logs an error line. Levels 1, 2 and 6 print that line, while
    // 0, 7 and -1 print nothing. Each case replaces SetUp's debug level, and TearDown sets the
    // level back to none.
    const struct { RADX_VERBOSE_LEVEL_t level; bool prints; } cases[] = {
        {0, false}, {1, true}, {2, true}, {6, true}, {7, false}, {-1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.level);
        api_.set_verbose_level(c.level);
        const std::string log = logged([&] { api_.set_enhancement_params(ctx, &bad); });
        EXPECT_EQ(!log.empty(), c.prints) << log;
    }
}
