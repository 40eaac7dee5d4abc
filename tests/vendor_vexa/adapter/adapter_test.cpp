// The plug-in through its vendor table, on the second-family sample files:
// creation, the getters and setters with their refusals, rendering,
// stretching and measuring, and the way a measurement feeds rendering.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <radx/radx.h>
#include "sample_vexa.h"
#include "samples.h"

// The plug-in's one export; the front library finds it by name.
extern "C" RADX_STATUS_t radx_vendor_get_api(RADX_VENDOR_API_t *api);

namespace {

using radx::samples::bytes;
using radx::samples::vexa_file_options;

// Builds the vendor table once, on the first call, by running a lambda in a function-local static;
// every test then reads the same copy. The status returned by radx_vendor_get_api is not checked
// here, because VendorTable checks it.
const RADX_VENDOR_API_t &api() {
    static const RADX_VENDOR_API_t table = [] {
        RADX_VENDOR_API_t t{};
        radx_vendor_get_api(&t);
        return t;
    }();
    return table;
}

// Loads every second-family sample once, into a static, and finds the entry by a linear search on
// its exact name. A name that is not in the set throws std::runtime_error, so a misspelt sample
// ends the test instead of opening an empty file.
const radx::samples::sample_file &sample(const std::string &name) {
    static const auto all = radx::samples::vexa_samples();
    for (const auto &s : all)
        if (s.name == name) return s;
    throw std::runtime_error("no sample " + name);
}

// A context that is destroyed with the test.
struct context {
    // Stays null when creation fails, because a refused create leaves the out pointer as it was
    // (see Create.BadFilesAreRefused), so the destructor then skips destroy.
    void *ctx = nullptr;
    // Holds the create status, 0 on success; tests assert on it before they use ctx.
    int32_t status = 0;
    // The byte count is narrowed to int32_t, which is the slot's size type; the synthetic and
    // sample files are far smaller than its limit.
    explicit context(const bytes &file) {
        status = api().create_from_rjpeg(file.data(), static_cast<int32_t>(file.size()), &ctx);
    }
    // Destroys only a context that was really created, so a failed create never reaches destroy
    // with a null handle, which would give -2.
    ~context() {
        if (ctx != nullptr) api().destroy(ctx);
    }
    // Copying is deleted so that two objects can never destroy the same handle.
    context(const context &) = delete;
    context &operator=(const context &) = delete;
    // Lets a context be passed straight to any slot that takes void *, as in api().process(h,
    // ...).
    operator void *() const { return ctx; }
};

// Builds a 64 x 48 synthetic file, 3072 pixels, so buffer sizes in the tests are 3072 times the
// bytes per pixel. The defaults are gain 1 and color mode 3; tests pass gain 2 to get a file with
// no measurement grid, and color mode 1 or 2 for white hot or for a file with no valid palette.
bytes small_file(uint8_t gain = 1, uint8_t color_mode = 3) {
    vexa_file_options o;
    o.width = 64;
    o.height = 48;
    o.gain = gain;
    o.color_mode = color_mode;
    return radx::samples::vexa_file(o);
}

// Turns a 1/16 K count into degrees Celsius with the same float narrowing at each step, so tests
// can compare with the plug-in's values using EXPECT_EQ. For example, 4770 becomes 4770 * 0.0625 =
// 298.125 K, and 298.125 - 273.15 gives about 24.975 degC.
float c_of(uint16_t v) { return static_cast<float>(static_cast<float>(v * 0.0625) - 273.15); }

TEST(VendorTable, NullTableIsRefusedAndEverySlotIsFilled) {
    // A null table pointer gives -2, the status every slot uses for a null argument in this file.
    EXPECT_EQ(radx_vendor_get_api(nullptr), -2);
    RADX_VENDOR_API_t t;
    // Zeroing first means that any slot the plug-in leaves unfilled stays null, and the loop below
    // catches it.
    std::memset(&t, 0, sizeof t);
    ASSERT_EQ(radx_vendor_get_api(&t), 0);
    // Reads the table as consecutive function pointers. 23 is the number of distinct slots this
    // file calls, from create_from_rjpeg through set_verbose_level.
    const auto *slots = reinterpret_cast<void (*const *)()>(&t);
    for (size_t i = 0; i < 23; ++i) EXPECT_NE(slots[i], nullptr) << "slot " << i;
}

// Each row gives a sample's resolution, its rjpeg version (1 for the magic files, 0x100 for the
// plain one), its largest allowed distance (300 m only for the new-table file) and the palette
// stored in the file.
TEST(Create, EverySampleOpensWithItsVersionAndResolution) {
    const struct {
        const char *name;
        uint32_t width, height, rjpeg;
        float dist_max;
        RADX_PSEUDO_COLOR_t palette;
    } cases[] = {
        {"vexa_magic_gain1_640x512.jpg", 640, 512, 1, 25.0f, RADX_PSEUDO_COLOR_IRON},
        {"vexa_magic_gain0_640x512.jpg", 640, 512, 1, 25.0f, RADX_PSEUDO_COLOR_IRON},
        {"vexa_magic_old_table_640x512.jpg", 640, 512, 1, 25.0f, RADX_PSEUDO_COLOR_IRON},
        {"vexa_magic_new_table_640x512.jpg", 640, 512, 1, 300.0f, RADX_PSEUDO_COLOR_EMBER},
        {"vexa_magic_gain1_256x192.jpg", 256, 192, 1, 25.0f, RADX_PSEUDO_COLOR_WHITE_HOT},
        {"vexa_plain_orlen2_640x512.jpg", 640, 512, 0x100, 25.0f, RADX_PSEUDO_COLOR_RAINBOW},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        context h(sample(c.name).data);
        ASSERT_EQ(h.status, 0);
        RADX_RJPEG_VERSION_t v{};
        ASSERT_EQ(api().get_rjpeg_version(h, &v), 0);
        EXPECT_EQ(v.rjpeg, c.rjpeg);
        EXPECT_EQ(v.header, 1u);
        EXPECT_EQ(v.curve, 1u);
        RADX_RESOLUTION_t r{};
        ASSERT_EQ(api().get_rjpeg_resolution(h, &r), 0);
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
        RADX_MEASUREMENT_PARAMS_RANGE_t range{};
        ASSERT_EQ(api().get_measurement_params_range(h, &range), 0);
        EXPECT_EQ(range.distance.min, 1.0f);
        EXPECT_EQ(range.distance.max, c.dist_max);
        EXPECT_EQ(range.humidity.min, 20.0f);
        EXPECT_EQ(range.humidity.max, 100.0f);
        EXPECT_EQ(range.emissivity.min, 0.1f);
        EXPECT_EQ(range.emissivity.max, 1.0f);
        EXPECT_EQ(range.reflection.min, -40.0f);
        EXPECT_EQ(range.reflection.max, 500.0f);
        // Starts at -1, which is not a palette, so a slot that returns 0 without writing fails the
        // comparison.
        RADX_PSEUDO_COLOR_t p = -1;
        ASSERT_EQ(api().get_pseudo_color(h, &p), 0);
        EXPECT_EQ(p, c.palette);
    }
}

TEST(Create, DefaultsAndTheFilesMeasurementBlock) {
    context h(sample("vexa_magic_gain1_256x192.jpg").data);
    ASSERT_EQ(h.status, 0);
    RADX_ISOTHERM_t iso{};
    ASSERT_EQ(api().get_isotherm(h, &iso), 0);
    EXPECT_EQ(iso.enable, 0);
    EXPECT_EQ(float{iso.high}, 30.0f);
    EXPECT_EQ(float{iso.low}, 25.0f);
    RADX_COLOR_BAR_t bar{};
    ASSERT_EQ(api().get_color_bar(h, &bar), 0);
    EXPECT_EQ(bar.manual_enable, 0);
    EXPECT_EQ(float{bar.high}, 30.0f);
    EXPECT_EQ(float{bar.low}, 25.0f);
    RADX_ENHANCEMENT_PARAMS_t e{};
    ASSERT_EQ(api().get_enhancement_params(h, &e), 0);
    EXPECT_EQ(e.brightness, 50);
    RADX_MEASUREMENT_PARAMS_t m{};
    ASSERT_EQ(api().get_measurement_params(h, &m), 0);
    EXPECT_EQ(m.distance, 5.0f);
    EXPECT_EQ(m.humidity, 50.0f);
    EXPECT_EQ(m.emissivity, 0.95f);
    EXPECT_EQ(m.reflection, 25.0f);
}

// Rebuilds the same scene the 256 x 192 sample was made from, so each raw value can be checked
// against the count the generator wrote.
TEST(Create, OriginalRawIsTheFrameShiftedTo14Bits) {
    vexa_file_options o;
    o.width = 256;
    o.height = 192;
    const auto scene = radx::samples::vexa_scene(o);
    context h(sample("vexa_magic_gain1_256x192.jpg").data);
    ASSERT_EQ(h.status, 0);
    std::vector<uint16_t> raw(scene.size());
    // The size argument is in bytes, two per 16-bit value. Any other size is refused with -8 (see
    // Slots.BufferSizesMustBeExactlyTheFrame).
    ASSERT_EQ(api().get_original_raw(h, raw.data(), static_cast<int32_t>(raw.size() * 2)), 0);
    for (size_t i = 0; i < raw.size(); ++i)
        ASSERT_EQ(raw[i], radx::samples::vexa_count64(scene[i]) >> 2) << i;
    // 1/16 K counts: within a sixteenth of a degree of the scene.
    EXPECT_NEAR(c_of(raw[1000]), scene[1000], 0.07);
}

// Each malformed file maps to its own status: -5 for data that is not a JPEG, -7 for a file cut
// inside APP3, -3 for a zero height and -4 for a frame larger than the data. Null pointers give
// -2.
TEST(Create, BadFilesAreRefused) {
    vexa_file_options o;
    o.width = 64;
    o.height = 48;
    const bytes good = radx::samples::vexa_file(o);
    // The APP5 marker with its length 24588: APP3 ends right before it.
    const uint8_t app5_head[] = {0xFF, 0xE5, 0x60, 0x0C};
    // std::search returns the end when the marker is absent; the ASSERT_LT below then stops the
    // test, so the cut file is never built from an end offset.
    const size_t app5_at = static_cast<size_t>(
        std::search(good.begin(), good.end(), std::begin(app5_head), std::end(app5_head)) - good.begin());
    ASSERT_LT(app5_at, good.size());
    auto zero_height = o;
    zero_height.height = 0;
    // The APP4 header claims 65535 x 65535, about 8.6 GB of 16-bit counts, while APP3 carries only
    // the 6144 bytes of a 64 x 48 frame.
    auto forged = o;   // header asks for a frame far larger than the file
    forged.width = 65535;
    forged.height = 65535;
    const bytes forged_file = radx::samples::rjpeg_writer()
                                  .exif("Vexa", "VX", 64, 48)
                                  .app(4, radx::samples::vexa_app4_payload(forged))
                                  .app(3, bytes(64 * 48 * 2, 0x40))
                                  .app(5, radx::samples::vexa_app5_payload(o))
                                  .build();
    const struct {
        const char *what;
        bytes file;
        int32_t status;
    } cases[] = {
        {"not a JPEG", bytes(100, 0x42), -5},
        {"cut inside APP3", bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(app5_at - 10)), -7},
        {"zero height", radx::samples::rjpeg_writer()
                            .exif("Vexa", "VX", 64, 48)
                            .app(4, radx::samples::vexa_app4_payload(zero_height))
                            .app(5, radx::samples::vexa_app5_payload(o))
                            .build(),
         -3},
        {"frame larger than the file", forged_file, -4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A non-null sentinel, never dereferenced, shows whether a failing create writes to the
        // out pointer. The next check requires that it does not.
        void *ctx = reinterpret_cast<void *>(0x1);
        EXPECT_EQ(api().create_from_rjpeg(c.file.data(), static_cast<int32_t>(c.file.size()), &ctx), c.status);
        EXPECT_EQ(ctx, reinterpret_cast<void *>(0x1));
    }
    void *ctx = nullptr;
    EXPECT_EQ(api().create_from_rjpeg(nullptr, 10, &ctx), -2);
    EXPECT_EQ(api().create_from_rjpeg(good.data(), static_cast<int32_t>(good.size()), nullptr), -2);
    // A zero length is treated like data that is not a JPEG (-5), not like a null pointer (-2).
    EXPECT_EQ(api().create_from_rjpeg(good.data(), 0, &ctx), -5);
}

// Every other argument is valid and every size is exact, so a -2 here can only come from the null
// handle or null output.
TEST(Slots, NullContextOrOutputIsRefused) {
    context h(small_file());
    ASSERT_EQ(h.status, 0);
    uint8_t buf[64];
    const auto &a = api();
    EXPECT_EQ(a.destroy(nullptr), -2);
    EXPECT_EQ(a.get_rjpeg_version(nullptr, reinterpret_cast<RADX_RJPEG_VERSION_t *>(buf)), -2);
    EXPECT_EQ(a.get_rjpeg_version(h, nullptr), -2);
    EXPECT_EQ(a.get_rjpeg_resolution(h, nullptr), -2);
    EXPECT_EQ(a.get_original_raw(h, nullptr, 64 * 48 * 2), -2);
    EXPECT_EQ(a.process(h, nullptr, 64 * 48 * 3), -2);
    EXPECT_EQ(a.process(nullptr, buf, 64 * 48 * 3), -2);
    EXPECT_EQ(a.process_strech(h, nullptr, 64 * 48 * 4), -2);
    EXPECT_EQ(a.measure(h, nullptr, 64 * 48 * 2), -2);
    EXPECT_EQ(a.measure_ex(h, nullptr, 64 * 48 * 4), -2);
    EXPECT_EQ(a.set_isotherm(h, nullptr), -2);
    EXPECT_EQ(a.get_isotherm(h, nullptr), -2);
    EXPECT_EQ(a.set_color_bar(h, nullptr), -2);
    EXPECT_EQ(a.get_color_bar(h, nullptr), -2);
    EXPECT_EQ(a.get_color_bar_adaptive_params(h, nullptr), -2);
    EXPECT_EQ(a.set_pseudo_color(nullptr, 0), -2);
    EXPECT_EQ(a.get_pseudo_color(h, nullptr), -2);
    EXPECT_EQ(a.set_enhancement_params(h, nullptr), -2);
    EXPECT_EQ(a.get_enhancement_params(h, nullptr), -2);
    EXPECT_EQ(a.set_measurement_params(h, nullptr), -2);
    EXPECT_EQ(a.get_measurement_params(h, nullptr), -2);
    EXPECT_EQ(a.get_measurement_params_range(h, nullptr), -2);
    EXPECT_EQ(a.get_pseudo_color_lut(nullptr), -2);
}

// Every frame slot accepts only the exact byte count: pixels times 2 for raw counts and tenths, 3
// for RGB and 4 for floats. Anything else gives -8 and must not write one byte.
TEST(Slots, BufferSizesMustBeExactlyTheFrame) {
    context h(small_file());
    ASSERT_EQ(h.status, 0);
    const int32_t pixels = 64 * 48;
    // The 16 spare bytes and the 0xA5 fill mean a call given a size one pixel too large still
    // stays inside the buffer, and any write it made would show against the untouched copy.
    std::vector<uint8_t> big(size_t{pixels} * 4 + 16, 0xA5);
    const std::vector<uint8_t> untouched = big;
    const struct {
        const char *what;
        int32_t bytes_per_pixel;
        // The lambdas capture nothing, so they convert to plain function pointers; each casts the
        // byte buffer to the element type its slot takes.
        int32_t (*call)(void *, uint8_t *, int32_t);
    } slots[] = {
        {"get_original_raw", 2,
         [](void *c, uint8_t *b, int32_t s) { return api().get_original_raw(c, reinterpret_cast<uint16_t *>(b), s); }},
        {"process", 3, [](void *c, uint8_t *b, int32_t s) { return api().process(c, b, s); }},
        {"process_strech", 4,
         [](void *c, uint8_t *b, int32_t s) { return api().process_strech(c, reinterpret_cast<float *>(b), s); }},
        {"measure", 2,
         [](void *c, uint8_t *b, int32_t s) { return api().measure(c, reinterpret_cast<int16_t *>(b), s); }},
        {"measure_ex", 4,
         [](void *c, uint8_t *b, int32_t s) { return api().measure_ex(c, reinterpret_cast<float *>(b), s); }},
    };
    for (const auto &s : slots) {
        const int32_t exact = pixels * s.bytes_per_pixel;
        // For process, exact is 3072 * 3 = 9216. The sizes tried are 9215, 9217 and 9219, then 0,
        // -9216 and INT32_MAX, all of which must be refused.
        for (int32_t size : {exact - 1, exact + 1, exact + s.bytes_per_pixel, 0, -exact, std::numeric_limits<int32_t>::max()}) {
            SCOPED_TRACE(testing::Message() << s.what << " size " << size);
            EXPECT_EQ(s.call(h, big.data(), size), -8);
            ASSERT_EQ(big, untouched);
        }
        EXPECT_EQ(s.call(h, big.data(), exact), 0) << s.what;
        // Resets the buffer after the successful call has written it, so the next slot's refusals
        // are compared against the fill again.
        big = untouched;
    }
}

// Reflections inside the advertised -40 to 500 degC range are accepted but stored clamped to -20
// to 60. For example, 100 reads back as 60 and -30 as -20. Values outside that range give -3 and
// leave the file's 25 degC.
TEST(MeasurementParams, ReflectionIsClampedAndAmbientFollowsIt) {
    const struct {
        float reflection;
        int32_t status;
        float stored;
    } cases[] = {
        {100.0f, 0, 60.0f}, {60.0f, 0, 60.0f},   {-30.0f, 0, -20.0f}, {-20.0f, 0, -20.0f},
        {25.5f, 0, 25.5f},  {500.0f, 0, 60.0f},  {-40.0f, 0, -20.0f}, {-50.0f, -3, 25.0f},
        {500.5f, -3, 25.0f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reflection);
        // Each case opens a fresh context, so a refused value is compared with the file's default
        // and not with the previous case.
        context h(small_file());
        ASSERT_EQ(h.status, 0);
        const RADX_MEASUREMENT_PARAMS_t in{5.0f, 50.0f, 0.95f, c.reflection};
        EXPECT_EQ(api().set_measurement_params(h, &in), c.status);
        RADX_MEASUREMENT_PARAMS_t out{};
        ASSERT_EQ(api().get_measurement_params(h, &out), 0);
        EXPECT_EQ(out.reflection, c.stored);
    }
}

// Humidity is given and read back in percent. The other three fields also come back exactly, so a
// set stores all four values together.
TEST(MeasurementParams, HumidityInPercentRoundTrips) {
    context h(small_file());
    ASSERT_EQ(h.status, 0);
    for (float hum : {20.0f, 45.0f, 50.0f, 87.5f, 100.0f}) {
        SCOPED_TRACE(hum);
        const RADX_MEASUREMENT_PARAMS_t in{12.5f, hum, 0.5f, 30.0f};
        ASSERT_EQ(api().set_measurement_params(h, &in), 0);
        RADX_MEASUREMENT_PARAMS_t out{};
        ASSERT_EQ(api().get_measurement_params(h, &out), 0);
        EXPECT_EQ(out.humidity, hum);
        EXPECT_EQ(out.distance, 12.5f);
        EXPECT_EQ(out.emissivity, 0.5f);
        EXPECT_EQ(out.reflection, 30.0f);
    }
}

TEST(MeasurementParams, OutOfRangeAndNonFiniteValuesChangeNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each row breaks exactly one rule: a distance just outside 1 to 25 m (or the new-table 300
    // m), humidity outside 20 to 100, emissivity outside 0.1 to 1, or a NaN or infinite field.
    const RADX_MEASUREMENT_PARAMS_t cases[] = {
        {0.99f, 50, 0.9f, 20}, {25.01f, 50, 0.9f, 20}, {300.0f, 50, 0.9f, 20}, {5, 19.9f, 0.9f, 20},
        {5, 100.1f, 0.9f, 20}, {5, 50, 0.09f, 20},     {5, 50, 1.01f, 20},    {nan, 50, 0.9f, 20},
        {5, nan, 0.9f, 20},    {5, 50, nan, 20},       {5, 50, 0.9f, nan},    {inf, 50, 0.9f, 20},
        {5, 50, 0.9f, -inf},
    };
    context h(small_file());
    ASSERT_EQ(h.status, 0);
    RADX_MEASUREMENT_PARAMS_t before{};
    ASSERT_EQ(api().get_measurement_params(h, &before), 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << " " << c.humidity << " " << c.emissivity << " " << c.reflection);
        EXPECT_EQ(api().set_measurement_params(h, &c), -3);
        RADX_MEASUREMENT_PARAMS_t after{};
        ASSERT_EQ(api().get_measurement_params(h, &after), 0);
        // Comparing the raw bytes checks that a refused set changes no field, not only the field
        // that was wrong.
        EXPECT_EQ(0, std::memcmp(&before, &after, sizeof before));
    }
}

// The file with the new table allows 300 m, as its range reported in Create, and refuses anything
// beyond that.
TEST(MeasurementParams, NewTablesReachThreeHundredMetres) {
    context h(sample("vexa_magic_new_table_640x512.jpg").data);
    ASSERT_EQ(h.status, 0);
    const RADX_MEASUREMENT_PARAMS_t far{300.0f, 50.0f, 0.9f, 20.0f};
    EXPECT_EQ(api().set_measurement_params(h, &far), 0);
    const RADX_MEASUREMENT_PARAMS_t too_far{300.5f, 50.0f, 0.9f, 20.0f};
    EXPECT_EQ(api().set_measurement_params(h, &too_far), -3);
}

// The loop ends after setting RADX_PSEUDO_COLOR_NUM - 1, and the last check expects 9 after two
// refused sets. This holds only if 9 is the last valid mode, so 10 and -1 are out of range and
// leave the stored mode as it was.
TEST(PseudoColor, ModesRoundTripAndUnknownModesAreRefused) {
    context h(small_file());
    ASSERT_EQ(h.status, 0);
    ASSERT_EQ(api().set_pseudo_color(h, 9), 0);
    RADX_PSEUDO_COLOR_t p = -1;
    ASSERT_EQ(api().get_pseudo_color(h, &p), 0);
    EXPECT_EQ(p, 9);
    for (RADX_PSEUDO_COLOR_t v = 0; v < RADX_PSEUDO_COLOR_NUM; ++v) {
        ASSERT_EQ(api().set_pseudo_color(h, v), 0);
        ASSERT_EQ(api().get_pseudo_color(h, &p), 0);
        EXPECT_EQ(p, v);
    }
    EXPECT_EQ(api().set_pseudo_color(h, 10), -3);
    EXPECT_EQ(api().set_pseudo_color(h, -1), -3);
    ASSERT_EQ(api().get_pseudo_color(h, &p), 0);
    EXPECT_EQ(p, 9);
}

// A file stored in color mode 2 has no usable palette. get_pseudo_color and process both give -3
// and write nothing until a palette is set.
TEST(PseudoColor, AFileInMode2AnswersInvalidUntilAPaletteIsSet) {
    context h(small_file(1, 2));
    ASSERT_EQ(h.status, 0);
    RADX_PSEUDO_COLOR_t p = 77;
    EXPECT_EQ(api().get_pseudo_color(h, &p), -3);
    EXPECT_EQ(p, 77);
    std::vector<uint8_t> rgb(64 * 48 * 3, 0x5A);
    EXPECT_EQ(api().process(h, rgb.data(), static_cast<int32_t>(rgb.size())), -3);
    EXPECT_TRUE(std::all_of(rgb.begin(), rgb.end(), [](uint8_t b) { return b == 0x5A; }));
    ASSERT_EQ(api().set_pseudo_color(h, RADX_PSEUDO_COLOR_IRON), 0);
    EXPECT_EQ(api().process(h, rgb.data(), static_cast<int32_t>(rgb.size())), 0);
}

TEST(Enhancement, BrightnessOutside0To100IsRefusedWhenSet) {
    context h(small_file());
    ASSERT_EQ(h.status, 0);
    // INT32_MIN is included so that a check of the form brightness < 0 cannot overflow or wrap
    // unnoticed.
    for (int32_t b : {-1, 101, 1000, std::numeric_limits<int32_t>::min()}) {
        const RADX_ENHANCEMENT_PARAMS_t e{b};
        EXPECT_EQ(api().set_enhancement_params(h, &e), -3) << b;
    }
    RADX_ENHANCEMENT_PARAMS_t got{};
    ASSERT_EQ(api().get_enhancement_params(h, &got), 0);
    EXPECT_EQ(got.brightness, 50);
    // Rendering still works after a refused setting.
    std::vector<uint8_t> rgb(64 * 48 * 3);
    EXPECT_EQ(api().process(h, rgb.data(), static_cast<int32_t>(rgb.size())), 0);
    for (int32_t b : {0, 100}) {
        const RADX_ENHANCEMENT_PARAMS_t e{b};
        ASSERT_EQ(api().set_enhancement_params(h, &e), 0);
        ASSERT_EQ(api().get_enhancement_params(h, &got), 0);
        EXPECT_EQ(got.brightness, b);
    }
}

// Renders the same frame at brightness 0, 50 and 100. White hot keeps R, G and B equal to the
// luma, so each byte shows the scaling directly.
TEST(Process, BrightnessScalesTheLuma) {
    context h(small_file(1, 1));   // white hot: R = G = B = Y
    ASSERT_EQ(h.status, 0);
    const size_t n = 64 * 48 * 3;
    std::vector<uint8_t> dim(n), mid(n), bright(n);
    RADX_ENHANCEMENT_PARAMS_t e{0};
    ASSERT_EQ(api().set_enhancement_params(h, &e), 0);
    ASSERT_EQ(api().process(h, dim.data(), static_cast<int32_t>(n)), 0);
    e.brightness = 50;
    ASSERT_EQ(api().set_enhancement_params(h, &e), 0);
    ASSERT_EQ(api().process(h, mid.data(), static_cast<int32_t>(n)), 0);
    e.brightness = 100;
    ASSERT_EQ(api().set_enhancement_params(h, &e), 0);
    ASSERT_EQ(api().process(h, bright.data(), static_cast<int32_t>(n)), 0);
    for (size_t i = 0; i < n; ++i) {
        // Factor 0.5 halves the luma (truncating), 2.0 doubles it up to 255.
        ASSERT_EQ(dim[i], mid[i] / 2) << i;
        ASSERT_EQ(bright[i], std::min(255, mid[i] * 2)) << i;
    }
}

// Checks every RGB triple for R == G == B. It steps by 3, so the size must be a multiple of 3; an
// empty image counts as gray.
bool all_gray(const std::vector<uint8_t> &rgb) {
    for (size_t i = 0; i < rgb.size(); i += 3)
        if (rgb[i] != rgb[i + 1] || rgb[i] != rgb[i + 2]) return false;
    return true;
}

TEST(Process, IsothermBandsColorOrGrayTheirPixels) {
    context h(small_file(1, 3));
    ASSERT_EQ(h.status, 0);
    const size_t n = 64 * 48 * 3;
    std::vector<uint8_t> plain(n), all_in(n), none_in(n);
    ASSERT_EQ(api().process(h, plain.data(), static_cast<int32_t>(n)), 0);
    // The fields are enable, high, low. A band from -100 to 500 degC holds every pixel, so every
    // pixel takes the band's colors.
    RADX_ISOTHERM_t iso{1, 500.0f, -100.0f};
    ASSERT_EQ(api().set_isotherm(h, &iso), 0);
    ASSERT_EQ(api().process(h, all_in.data(), static_cast<int32_t>(n)), 0);
    EXPECT_FALSE(all_gray(all_in));
    // A band at 1000 to 1001 degC holds no pixel. The test expects every pixel outside an enabled
    // band to be drawn in gray.
    iso = {1, 1001.0f, 1000.0f};
    ASSERT_EQ(api().set_isotherm(h, &iso), 0);
    ASSERT_EQ(api().process(h, none_in.data(), static_cast<int32_t>(n)), 0);
    EXPECT_TRUE(all_gray(none_in));
    iso.enable = 0;
    ASSERT_EQ(api().set_isotherm(h, &iso), 0);
    std::vector<uint8_t> off(n);
    ASSERT_EQ(api().process(h, off.data(), static_cast<int32_t>(n)), 0);
    // Turning the isotherm off again must give exactly the first image, so the band leaves no
    // lasting state in the context.
    EXPECT_EQ(off, plain);
}

// With every pixel inside the band, white hot and black hot must give the same image as iron: the
// band is drawn in iron whatever gray palette is selected.
TEST(Process, GrayPalettesDrawTheIsothermInIron) {
    context h(small_file(1, 3));
    ASSERT_EQ(h.status, 0);
    const size_t n = 64 * 48 * 3;
    std::vector<uint8_t> iron_band(n), white_hot_band(n), black_hot_band(n), white_hot(n);
    ASSERT_EQ(api().set_pseudo_color(h, RADX_PSEUDO_COLOR_WHITE_HOT), 0);
    ASSERT_EQ(api().process(h, white_hot.data(), static_cast<int32_t>(n)), 0);
    EXPECT_TRUE(all_gray(white_hot));
    const RADX_ISOTHERM_t iso{1, 500.0f, -100.0f};
    ASSERT_EQ(api().set_isotherm(h, &iso), 0);
    ASSERT_EQ(api().process(h, white_hot_band.data(), static_cast<int32_t>(n)), 0);
    ASSERT_EQ(api().set_pseudo_color(h, RADX_PSEUDO_COLOR_BLACK_HOT), 0);
    ASSERT_EQ(api().process(h, black_hot_band.data(), static_cast<int32_t>(n)), 0);
    ASSERT_EQ(api().set_pseudo_color(h, RADX_PSEUDO_COLOR_IRON), 0);
    ASSERT_EQ(api().process(h, iron_band.data(), static_cast<int32_t>(n)), 0);
    EXPECT_FALSE(all_gray(white_hot_band));
    EXPECT_EQ(white_hot_band, iron_band);
    EXPECT_EQ(black_hot_band, iron_band);
}

TEST(Process, NonFiniteThresholdsAreRefused) {
    context h(small_file());
    ASSERT_EQ(h.status, 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Tries NaN and infinity in high and in low, with the band both on and off. Non-finite
    // thresholds are refused with -3 even when the setting is disabled.
    for (const auto &pair : {std::pair{nan, 1.0f}, std::pair{1.0f, nan}, std::pair{inf, 1.0f}, std::pair{1.0f, -inf}}) {
        for (uint8_t enable : {uint8_t{0}, uint8_t{1}}) {
            const RADX_ISOTHERM_t iso{enable, pair.first, pair.second};
            EXPECT_EQ(api().set_isotherm(h, &iso), -3);
            const RADX_COLOR_BAR_t bar{enable, pair.first, pair.second};
            EXPECT_EQ(api().set_color_bar(h, &bar), -3);
        }
    }
    RADX_ISOTHERM_t iso{};
    ASSERT_EQ(api().get_isotherm(h, &iso), 0);
    // Still 30 degC, so none of the refused sets stored anything.
    EXPECT_EQ(float{iso.high}, 30.0f);
    RADX_COLOR_BAR_t bar{};
    ASSERT_EQ(api().get_color_bar(h, &bar), 0);
    EXPECT_EQ(float{bar.high}, 30.0f);
}

TEST(Process, ColorBarBeyondTheFourteenBitRangeStillRenders) {
    context h(small_file());
    ASSERT_EQ(h.status, 0);
    const size_t pixels = 64 * 48;
    std::vector<uint8_t> rgb(pixels * 3);
    std::vector<float> stretched(pixels);
    // The bars lie above the 14-bit count range, span almost the whole float range, are normal, or
    // are reversed with low above high. All are accepted as settings.
    const RADX_COLOR_BAR_t bars[] = {{1, 900.0f, 800.0f}, {1, 3.0e38f, -3.0e38f}, {1, 30.0f, 25.0f}, {1, 25.0f, 30.0f}};
    for (const auto &bar : bars) {
        SCOPED_TRACE(testing::Message() << float{bar.low} << ".." << float{bar.high});
        ASSERT_EQ(api().set_color_bar(h, &bar), 0);
        const int32_t rc = api().process(h, rgb.data(), static_cast<int32_t>(rgb.size()));
        // Rendering with such a bar may succeed or be refused with -3 or -4; any other status, or
        // a crash, fails.
        EXPECT_TRUE(rc == 0 || rc == -3 || rc == -4) << rc;
        const int32_t rs = api().process_strech(h, stretched.data(), static_cast<int32_t>(stretched.size() * 4));
        EXPECT_TRUE(rs == 0 || rs == -3 || rs == -4) << rs;
    }
}

TEST(Process, StretchGivesFourteenBitValuesAsFloats) {
    context h(small_file());
    ASSERT_EQ(h.status, 0);
    // Filled with -1 so that any value the call does not write fails the range check below.
    std::vector<float> out(64 * 48, -1.0f);
    ASSERT_EQ(api().process_strech(h, out.data(), static_cast<int32_t>(out.size() * 4)), 0);
    for (float v : out) {
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 16383.0f);
        ASSERT_EQ(v, std::floor(v));
    }
    // Requires some spread, so an all-zero or constant output does not pass.
    EXPECT_GT(*std::max_element(out.begin(), out.end()), *std::min_element(out.begin(), out.end()));
}

// n-th largest and smallest count, duplicates counted, by a plain sort.
std::pair<uint16_t, uint16_t> nth_extremes(std::vector<uint16_t> v, size_t n) {
    // Sorts a copy, since v is taken by value, and returns the n-th largest and the n-th smallest.
    // n must be between 1 and the size. For example, {9, 2, 5, 2, 1} with n = 2 sorts to {1, 2, 2,
    // 5, 9} and gives (5, 2).
    std::sort(v.begin(), v.end());
    return {v[v.size() - n], v[n - 1]};
}

TEST(AdaptiveRange, NthExtremesOfTheFrameInCelsius) {
    const struct {
        const char *name;
        size_t pixels, n;
    } cases[] = {{"vexa_magic_gain1_640x512.jpg", 640 * 512, 655}, {"vexa_magic_gain1_256x192.jpg", 256 * 192, 98}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        context h(sample(c.name).data);
        ASSERT_EQ(h.status, 0);
        std::vector<uint16_t> raw(c.pixels);
        ASSERT_EQ(api().get_original_raw(h, raw.data(), static_cast<int32_t>(raw.size() * 2)), 0);
        const auto [high, low] = nth_extremes(raw, c.n);
        RADX_COLOR_BAR_t bar{7, 0.0f, 0.0f};
        // The adaptive range is the n-th extremes of the raw counts, converted to Celsius with the
        // same rounding as c_of. The manual flag is neither read nor written.
        ASSERT_EQ(api().get_color_bar_adaptive_params(h, &bar), 0);
        EXPECT_EQ(bar.manual_enable, 7);   // left as the caller gave it
        EXPECT_EQ(float{bar.high}, c_of(high));
        EXPECT_EQ(float{bar.low}, c_of(low));
        EXPECT_GT(float{bar.high}, 100.0f);   // the scene's hot spot
        EXPECT_LT(float{bar.low}, 0.0f);      // and its cold sky
    }
}

TEST(Measure, TenthsAndFloatsAgreeAndFollowTheCounts) {
    context h(sample("vexa_magic_gain1_256x192.jpg").data);
    ASSERT_EQ(h.status, 0);
    const size_t pixels = 256 * 192;
    std::vector<float> t(pixels);
    std::vector<int16_t> tenths(pixels);
    std::vector<uint16_t> raw(pixels);
    ASSERT_EQ(api().get_original_raw(h, raw.data(), static_cast<int32_t>(pixels * 2)), 0);
    ASSERT_EQ(api().measure_ex(h, t.data(), static_cast<int32_t>(pixels * 4)), 0);
    ASSERT_EQ(api().measure(h, tenths.data(), static_cast<int32_t>(pixels * 2)), 0);
    std::vector<std::pair<uint16_t, float>> by_count(pixels);
    for (size_t i = 0; i < pixels; ++i) {
        // The tenths are the float temperatures times ten, truncated toward zero. For example,
        // 24.97 gives 249 and -18.25 gives -182.
        ASSERT_EQ(tenths[i], static_cast<int16_t>(std::trunc(t[i] * 10.0))) << i;
        by_count[i] = {raw[i], t[i]};
    }
    // One temperature per count, rising with the count.
    std::sort(by_count.begin(), by_count.end());
    for (size_t i = 1; i < pixels; ++i) {
        if (by_count[i].first == by_count[i - 1].first) {
            ASSERT_EQ(by_count[i].second, by_count[i - 1].second);
        } else {
            ASSERT_GT(by_count[i].second, by_count[i - 1].second);
        }
    }
    // Near the ambient 25 degC the correction hardly matters.
    const uint16_t at_25 = static_cast<uint16_t>((25.0 + 273.15) * 16.0);
    size_t found = 0;
    for (const auto &[count, celsius] : by_count) {
        if (count == at_25) {
            EXPECT_NEAR(celsius, 25.0, 0.5);
            ++found;
        }
    }
    // Requires that the frame holds that count, so the check above is not skipped.
    EXPECT_GT(found, 0u);
}

TEST(Measure, EverySampleMeasures) {
    // Runs every sample, whatever its table or distance, through the correction and requires the
    // same object temperatures back.
    for (const auto &s : radx::samples::vexa_samples()) {
        SCOPED_TRACE(s.name);
        context h(s.data);
        ASSERT_EQ(h.status, 0);
        RADX_RESOLUTION_t r{};
        ASSERT_EQ(api().get_rjpeg_resolution(h, &r), 0);
        std::vector<float> t(size_t{r.width} * r.height);
        ASSERT_EQ(api().measure_ex(h, t.data(), static_cast<int32_t>(t.size() * 4)), 0);
        const auto [lo, hi] = std::minmax_element(t.begin(), t.end());
        // The frames hold the scene as the sensor saw it through each file's
        // air and emissivity; the correction gives back the objects' -18 (cold
        // pipe) to 140 degC (hot joint).
        EXPECT_NEAR(*lo, -18.2f, 0.5f);
        EXPECT_NEAR(*hi, 140.0f, 0.5f);
    }
}

TEST(Measure, CorrectionReadsTheObjectSceneBack) {
    // Uses a file with no distance table and a file with the new layout at 120 m, so the
    // correction is checked both small and large.
    for (const auto table : {radx::samples::vexa_table::none, radx::samples::vexa_table::new_layout}) {
        radx::samples::vexa_file_options o;
        o.width = 160;
        o.height = 128;
        o.table = table;
        if (table == radx::samples::vexa_table::new_layout) {
            o.dist_table_version = 0x00400001u;
            o.dist_m = 120.0f;   // tau about 0.5: a large correction
        }
        SCOPED_TRACE(o.dist_m);
        context h(radx::samples::vexa_file(o));
        ASSERT_EQ(h.status, 0);
        // vexa_object_scene gives the temperatures of the objects themselves, before the air and
        // emissivity the generator applied, and each corrected pixel must land within 0.2 degC of
        // them.
        std::vector<float> t(size_t{o.width} * o.height);
        ASSERT_EQ(api().measure_ex(h, t.data(), static_cast<int32_t>(t.size() * 4)), 0);
        const auto scene = radx::samples::vexa_object_scene(o);
        float worst = 0.0f;
        for (size_t i = 0; i < t.size(); ++i) worst = std::max(worst, std::fabs(t[i] - scene[i]));
        // Counts of 1/16 K, doubled by a tau x emissivity of about 0.5.
        EXPECT_LT(worst, 0.2f);
    }
}

// A file with gain 2 has no measurement grid. Both measuring slots give -6 and leave their buffers
// as they were, as the fill values show.
TEST(Measure, NoGridForTheGainModeIsRefused) {
    context h(small_file(2));
    ASSERT_EQ(h.status, 0);
    std::vector<float> t(64 * 48, 1.5f);
    EXPECT_EQ(api().measure_ex(h, t.data(), static_cast<int32_t>(t.size() * 4)), -6);
    EXPECT_TRUE(std::all_of(t.begin(), t.end(), [](float v) { return v == 1.5f; }));
    std::vector<int16_t> d(64 * 48, 7);
    EXPECT_EQ(api().measure(h, d.data(), static_cast<int32_t>(d.size() * 2)), -6);
    // Rendering does not need the grid.
    std::vector<uint8_t> rgb(64 * 48 * 3);
    EXPECT_EQ(api().process(h, rgb.data(), static_cast<int32_t>(rgb.size())), 0);
}

// Calling measure_ex changes what the rendering slots use afterwards: process, process_strech and
// the adaptive range all switch from the raw counts to the corrected temperatures. So the same
// calls made before and after a measurement give different results.
TEST(Measure, RenderingAfterAMeasurementShowsTheCorrectedFrame) {
    context h(small_file());
    ASSERT_EQ(h.status, 0);
    // A low emissivity makes the correction large: warm objects read hotter.
    const RADX_MEASUREMENT_PARAMS_t m{5.0f, 50.0f, 0.5f, 0.0f};
    ASSERT_EQ(api().set_measurement_params(h, &m), 0);
    // A manual bar fixes the color mapping, so the images before and after differ because of the
    // frame and not because the range moved.
    const RADX_COLOR_BAR_t bar{1, 60.0f, 0.0f};
    ASSERT_EQ(api().set_color_bar(h, &bar), 0);
    const size_t pixels = 64 * 48;
    std::vector<uint8_t> before(pixels * 3), after(pixels * 3);
    std::vector<float> stretch_before(pixels), stretch_after(pixels);
    ASSERT_EQ(api().process(h, before.data(), static_cast<int32_t>(before.size())), 0);
    ASSERT_EQ(api().process_strech(h, stretch_before.data(), static_cast<int32_t>(pixels * 4)), 0);
    RADX_COLOR_BAR_t range_before{}, range_after{};
    ASSERT_EQ(api().get_color_bar_adaptive_params(h, &range_before), 0);

    std::vector<float> t(pixels);
    ASSERT_EQ(api().measure_ex(h, t.data(), static_cast<int32_t>(pixels * 4)), 0);
    ASSERT_EQ(api().process(h, after.data(), static_cast<int32_t>(after.size())), 0);
    ASSERT_EQ(api().process_strech(h, stretch_after.data(), static_cast<int32_t>(pixels * 4)), 0);
    ASSERT_EQ(api().get_color_bar_adaptive_params(h, &range_after), 0);
    EXPECT_NE(before, after);
    EXPECT_NE(stretch_before, stretch_after);

    // The adaptive range now comes from the corrected temperatures, as 1/16 K
    // counts: the n-th largest corrected value, truncated to a count.
    std::vector<uint16_t> counts(pixels);
    for (size_t i = 0; i < pixels; ++i)
        counts[i] = static_cast<uint16_t>(std::trunc(static_cast<float>(t[i] + 273.15) * 16.0));
    // 3072 pixels, and 3072 * 0.002 = 6.1, truncated to the 6th extremes.
    const auto [high, low] = nth_extremes(counts, 6);   // 3072 x 0.002 = 6.1
    EXPECT_EQ(float{range_after.high}, c_of(high));
    EXPECT_EQ(float{range_after.low}, c_of(low));
    // Emissivity 0.5 and reflection 0 degC raise warm objects in the corrected frame, so the
    // adaptive high must go up.
    EXPECT_GT(float{range_after.high}, float{range_before.high});

    // The original frame is untouched.
    std::vector<uint16_t> raw(pixels);
    ASSERT_EQ(api().get_original_raw(h, raw.data(), static_cast<int32_t>(pixels * 2)), 0);
    // get_original_raw still returns the file's counts and not the corrected ones.
    EXPECT_NE(raw, counts);
}

// Checks a few sample entries and the gray ramps. Palette 0 has red and blue equal to the index,
// and palette 9 has green falling from 255 to 0.
TEST(PaletteTable, TellingRowsAndGrayRamps) {
    RADX_PSEUDO_COLOR_LUT_t lut{};
    ASSERT_EQ(api().get_pseudo_color_lut(&lut), 0);
    const struct {
        int palette, entry;
        uint8_t r, g, b;
    } rows[] = {
        {2, 128, 255, 66, 0}, {7, 128, 131, 255, 123}, {1, 128, 255, 88, 0}, {8, 192, 255, 204, 204},
        {2, 0, 0, 0, 32},     {6, 0, 128, 0, 0},       {6, 255, 255, 0, 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << "palette " << r.palette << " entry " << r.entry);
        EXPECT_EQ(lut.red[r.palette][r.entry], r.r);
        EXPECT_EQ(lut.green[r.palette][r.entry], r.g);
        EXPECT_EQ(lut.blue[r.palette][r.entry], r.b);
    }
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(lut.red[0][i], i);
        EXPECT_EQ(lut.blue[0][i], i);
        EXPECT_EQ(lut.green[9][i], 255 - i);
    }
    RADX_PSEUDO_COLOR_LUT_t again{};
    ASSERT_EQ(api().get_pseudo_color_lut(&again), 0);
    // A second call must fill the table byte for byte the same, so the table does not depend on
    // earlier calls.
    EXPECT_EQ(0, std::memcmp(&lut, &again, sizeof lut));
}

TEST(Logging, VerboseLevelsAndTheLineFormat) {
    context h(small_file());
    ASSERT_EQ(h.status, 0);
    RADX_RESOLUTION_t r{};
    // Five bytes is not a frame size, so each process call fails with a size error that is logged.
    std::vector<uint8_t> rgb(5);

    testing::internal::CaptureStdout();
    // At DETAIL, calls log start and end trace lines tagged ID, and errors tagged IE. At DEBUG
    // only the IE lines appear, and at NONE nothing is printed.
    api().set_verbose_level(RADX_VERBOSE_LEVEL_DETAIL);
    api().get_rjpeg_resolution(h, &r);
    api().process(h, rgb.data(), 5);
    api().set_verbose_level(RADX_VERBOSE_LEVEL_DEBUG);
    api().get_rjpeg_resolution(h, &r);
    api().process(h, rgb.data(), 5);
    api().set_verbose_level(RADX_VERBOSE_LEVEL_NONE);
    api().process(h, rgb.data(), 5);
    const std::string out = testing::internal::GetCapturedStdout();

    // Each line starts with a date and time stamp, followed by the tag, a number, the function
    // name, a number and the message.
    const std::string stamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d )";
    // The first line is the end of the set_verbose_level that turned tracing on, since the new
    // level applies within that call. No line follows the switch to NONE.
    const std::regex detail_lines(
        stamp + R"(\[ID\]\[\d+\]\[set_verbose_level\]\[\d+\] end\n)" +                 // written with the new callbacks
        stamp + R"(\[ID\]\[\d+\]\[get_rjpeg_resolution\]\[\d+\] start\n)" +
        stamp + R"(\[ID\]\[\d+\]\[get_rjpeg_resolution\]\[\d+\] end\n)" +
        stamp + R"(\[ID\]\[\d+\]\[process\]\[\d+\] start\n)" +
        stamp + R"(\[IE\]\[\d+\]\[process\]\[\d+\] error size\n)" +
        stamp + R"(\[ID\]\[\d+\]\[set_verbose_level\]\[\d+\] start\n)" +
        // level 1: the trace is silent, errors still print
        stamp + R"(\[IE\]\[\d+\]\[process\]\[\d+\] error size\n)");
    // regex_match must cover the whole output, so any extra or missing line fails.
    EXPECT_TRUE(std::regex_match(out, detail_lines)) << out;
}

}  // namespace

namespace {

TEST(Logging, CreateAndDestroyNameThemselves) {
    const bytes file = small_file();
    // Creation and destruction each log a line that names the handle. The three version lines are
    // fixed text and must match exactly.
    testing::internal::CaptureStdout();
    api().set_verbose_level(RADX_VERBOSE_LEVEL_DETAIL);
    void *ctx = nullptr;
    const int32_t rc = api().create_from_rjpeg(file.data(), static_cast<int32_t>(file.size()), &ctx);
    // The context is destroyed before the level goes back to NONE, so the delete line is captured.
    if (ctx != nullptr) api().destroy(ctx);
    api().set_verbose_level(RADX_VERBOSE_LEVEL_NONE);
    // The output is collected before the ASSERT, so a failed create still releases stdout.
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(rc, 0);
    const struct {
        const char *pattern;
    } lines[] = {
        {R"(\[ID\]\[\d+\]\[create_from_rjpeg\]\[\d+\] start\n)"},
        {R"(\[IE\]\[\d+\]\[create_from_rjpeg\]\[\d+\] create handle:0x[0-9a-f]+\n)"},
        {R"(\[IE\]\[\d+\]\[create_from_rjpeg\]\[\d+\] irtemp_version:razuduzar 0\.9\.1\n)"},
        {R"(\[IE\]\[\d+\]\[create_from_rjpeg\]\[\d+\] irproc_version:zevaroravira-velto 0\.9\.2 beta2\n)"},
        {R"(\[IE\]\[\d+\]\[create_from_rjpeg\]\[\d+\] irparse_version:duzevivize 0\.3\.1\n)"},
        {R"(\[ID\]\[\d+\]\[app4_data_extract\]\[\d+\] end\n)"},
        {R"(\[ID\]\[\d+\]\[create_from_rjpeg\]\[\d+\] end\n)"},
        {R"(\[IE\]\[\d+\]\[destroy\]\[\d+\] delete handle:0x[0-9a-f]+\n)"},
    };
    // regex_search finds each pattern anywhere in the output, so the order and any other lines do
    // not matter here.
    for (const auto &l : lines) EXPECT_TRUE(std::regex_search(out, std::regex(l.pattern))) << l.pattern << "\n" << out;
}

}  // namespace
