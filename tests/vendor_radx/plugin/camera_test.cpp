// The plug-in's 23 slots, driven through the loaded shared object as
// libradx drives them. Class-D temperatures are worked out by hand for a
// header whose shutter and drift terms vanish (x = count, index = x / 4 on
// the sample curve i / 8 - 500), with KJ 101 and DB 5 so that no expected
// tenth sits on a truncation edge.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "plugin_fixture.h"
#include "sample_native.h"

namespace {

using namespace radx;
using radx::test::opened;
using samples::bytes;

// The class-D frame is 640 x 512, so n_d is 327680 counts; the byte sizes passed to measure and
// measure_ex below are n_d x 2 and n_d x 4.
constexpr uint32_t w_d = 640, h_d = 512, n_d = w_d * h_d;

// Every class-D test starts from this calibration and changes single fields. KJ 101 and DB 5 act
// as the gain 1.01 and the offset 0.5 degC applied after the curve, as the hand-worked temperature
// test traces.
samples::class_d_calibration hand_d() {
    samples::class_d_calibration c;
    c.kk = 250;
    c.shutter_ffc = 25.0f;
    c.sensor_now = c.sensor_ffc = 31.0f;
    c.d1 = c.d2 = 0;
    c.kj = 101;
    c.db = 5;
    return c;
}

// Chosen pixels of the class-D hand frame; the rest read 24000.
std::vector<uint16_t> hand_d_frame() {
    // Count 24000 gives index 6000 and curve 6000 / 8 - 500 = 250 tenths, so 25.0 x 1.01 + 0.5 =
    // 25.75 degC, which measure truncates to 257 tenths.
    std::vector<uint16_t> raw(n_d, 24000);
    raw[1] = 56000;
    // Count 8000 gives index 2000 and curve -250 tenths, so -25.0 x 1.01 + 0.5 = -24.75 degC, read
    // as -247 tenths: truncation goes toward zero.
    raw[2] = 8000;
    // The largest count: index 65535 / 4 = 16383 and curve entry 1547 tenths, so 154.7 x 1.01 +
    // 0.5 = 156.747 degC; this is the hottest entry the glare test relies on.
    raw[3] = 65535;
    // The last pixel checks the far end of the buffer: count 40000 gives 75.0 x 1.01 + 0.5 = 76.25
    // degC.
    raw[n_d - 1] = 40000;
    return raw;
}

// Builds a complete class-D file from the header for the given calibration, the counts and the
// sample curve; with the defaults it is the hand-worked image.
bytes class_d_file(const samples::class_d_calibration &cal = hand_d(), const std::vector<uint16_t> &raw = hand_d_frame()) {
    return samples::class_d_file(samples::class_d_header(cal), samples::counts_payload(raw),
                                 samples::curve_payload(samples::native_curve()));
}

// Builds a class-G file whose counts are all 5900 except the first, 4900, so pixel 0 can be told
// from the rest; extra_raw appends counts past width x height to give a raw block longer than the
// image.
bytes class_g_file(uint32_t w = 64, uint32_t h = 48, samples::class_g_calibration cal = {}, size_t extra_raw = 0) {
    std::vector<uint16_t> raw(size_t{w} * h + extra_raw, 5900);
    // With a zero width or height the vector is empty, and writing raw[0] would fall outside it.
    if (!raw.empty()) raw[0] = 4900;
    return samples::class_g_file(w, h, samples::class_g_block(cal, w, h), samples::counts_payload(raw),
                                 samples::curve_payload(samples::native_curve()));
}

TEST(VendorTable, FillsEverySlot) {
    const auto &p = radx::test::loaded_plugin();
    // get_api is null when the shared object or its entry point did not load; the message then
    // names the path it was loaded from.
    ASSERT_NE(p.get_api, nullptr) << "libv_radx not loaded from " RADX_PLUGIN_PATH;
    EXPECT_EQ(p.get_api(nullptr), RADX_ERROR_NULL_POINTER);
    RADX_VENDOR_API_t api;
    // Zeroing the table first means a slot the plug-in leaves unfilled reads as null and fails the
    // loop below.
    std::memset(&api, 0, sizeof api);
    ASSERT_EQ(p.get_api(&api), RADX_SUCCESS);
    // Reads the table as 23 consecutive function pointers, which holds only while every member of
    // the API struct is a function pointer.
    const auto *slots = reinterpret_cast<void (*const *)()>(&api);
    for (int i = 0; i < 23; ++i) EXPECT_NE(slots[i], nullptr) << "slot " << i;
}

TEST(Create, RefusesBadInput) {
    const auto &api = radx::test::loaded_plugin().api;
    // The 0x1 sentinel shows whether a failing create writes to its output at all.
    void *ctx = reinterpret_cast<void *>(0x1);
    const bytes file = class_d_file();
    EXPECT_EQ(api.create_from_rjpeg(nullptr, 100, &ctx), RADX_ERROR_NULL_POINTER);
    EXPECT_EQ(api.create_from_rjpeg(file.data(), static_cast<int32_t>(file.size()), nullptr), RADX_ERROR_NULL_POINTER);
    // A truncated length and a negative one both report a size error, though the bytes themselves
    // form a valid file.
    EXPECT_EQ(api.create_from_rjpeg(file.data(), 3, &ctx), RADX_ERROR_SIZE);
    EXPECT_EQ(api.create_from_rjpeg(file.data(), -5, &ctx), RADX_ERROR_SIZE);
    // The bytes start with the PNG signature instead of a JPEG marker, so the error comes from
    // parsing, not from the size check.
    const bytes not_jpeg{0x89, 'P', 'N', 'G', 0, 0, 0, 0};
    EXPECT_EQ(api.create_from_rjpeg(not_jpeg.data(), 8, &ctx), RADX_ERROR_RJPEG_PARSE);
    EXPECT_EQ(ctx, reinterpret_cast<void *>(0x1)) << "nothing stored on failure";

    // Files whose blocks parse but whose image does not fit them.
    const struct {
        const char *name;
        bytes file;
    } cases[] = {
        {"class-G size fields zero", class_g_file(0, 48)},
        {"class-G raw smaller than the image",
         samples::class_g_file(64, 48, samples::class_g_block({}, 64, 48), bytes(64 * 48 * 2 - 2, 0),
                               samples::curve_payload(samples::native_curve()))},
        {"class-G width beyond 16 bits", samples::rjpeg_writer()
                                             .exif("RADX", "VQ L", 64, 48)
                                             .app(2, samples::class_g_block({}, 70000, 1))
                                             .app(3, samples::curve_payload(samples::native_curve()))
                                             .app(4, bytes(140000, 0))
                                             .build()},
        {"class-G count gain 0", [] {
             samples::class_g_calibration cal;
             cal.count_gain = 0;
             return class_g_file(64, 48, cal);
         }()},
        {"class-D raw smaller than 640 x 512",
         samples::class_d_file(samples::class_d_header(hand_d()), bytes(100, 0),
                               samples::curve_payload(samples::native_curve()))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        void *out = reinterpret_cast<void *>(0x1);
        // Every case must fail with the same allocation error and leave the sentinel in place.
        EXPECT_EQ(api.create_from_rjpeg(c.file.data(), static_cast<int32_t>(c.file.size()), &out), RADX_ERROR_ALLOC);
        EXPECT_EQ(out, reinterpret_cast<void *>(0x1));
    }
}

TEST(Create, ReportsVersionResolutionAndRawFrame) {
    const auto raw = hand_d_frame();
    opened d(class_d_file());
    ASSERT_EQ(d.status(), 0);
    RADX_RJPEG_VERSION_t v{};
    ASSERT_EQ(d.api().get_rjpeg_version(d.ctx(), &v), 0);
    EXPECT_EQ(v.rjpeg, 1u);
    // Class D reports header version 0x0102 while class G below reports 1; both report RJPEG and
    // curve version 1.
    EXPECT_EQ(v.header, 0x0102u);
    EXPECT_EQ(v.curve, 1u);
    RADX_RESOLUTION_t r{};
    ASSERT_EQ(d.api().get_rjpeg_resolution(d.ctx(), &r), 0);
    EXPECT_EQ(r.width, 640u);
    EXPECT_EQ(r.height, 512u);

    // Two spare counts past the frame, filled with 0xABCD, show whether get_original_raw writes
    // more than width x height counts.
    std::vector<uint16_t> got(n_d + 2, 0xABCD);
    // The size argument is in bytes. One byte short of n_d x 2 is refused, and got[0] still holds
    // the fill, so nothing is copied on failure.
    EXPECT_EQ(d.api().get_original_raw(d.ctx(), got.data(), static_cast<int32_t>(n_d * 2 - 1)), RADX_ERROR_SIZE);
    EXPECT_EQ(got[0], 0xABCD);
    // A buffer larger than the frame is accepted.
    ASSERT_EQ(d.api().get_original_raw(d.ctx(), got.data(), static_cast<int32_t>(got.size() * 2)), 0);
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), got.begin()));
    EXPECT_EQ(got[n_d], 0xABCD) << "exactly the frame is copied";

    // Class G takes its resolution from the file, here 384 x 288, while the class-D file reports
    // 640 x 512.
    opened g(class_g_file(384, 288));
    ASSERT_EQ(g.status(), 0);
    ASSERT_EQ(g.api().get_rjpeg_version(g.ctx(), &v), 0);
    EXPECT_EQ(v.rjpeg, 1u);
    EXPECT_EQ(v.header, 1u);
    EXPECT_EQ(v.curve, 1u);
    ASSERT_EQ(g.api().get_rjpeg_resolution(g.ctx(), &r), 0);
    EXPECT_EQ(r.width, 384u);
    EXPECT_EQ(r.height, 288u);
}

TEST(Create, StoredPaletteIndex) {
    // Stored indices 5 and 9 are kept, while 10 and 200, past the highest palette, read back as 2;
    // both file classes must agree.
    for (const auto &[stored, want] : {std::pair<uint8_t, int32_t>{5, 5}, {9, 9}, {10, 2}, {200, 2}}) {
        SCOPED_TRACE(stored);
        auto cal = hand_d();
        cal.pseudo_color = stored;
        opened d(class_d_file(cal));
        ASSERT_EQ(d.status(), 0);
        RADX_PSEUDO_COLOR_t p = -1;
        ASSERT_EQ(d.api().get_pseudo_color(d.ctx(), &p), 0);
        EXPECT_EQ(p, want);

        samples::class_g_calibration gcal;
        gcal.pseudo_color = stored;
        opened g(class_g_file(16, 8, gcal));
        ASSERT_EQ(g.status(), 0);
        ASSERT_EQ(g.api().get_pseudo_color(g.ctx(), &p), 0);
        EXPECT_EQ(p, want);
    }
}

class BothClasses : public testing::TestWithParam<int> {
protected:
    // Parameter 1 selects the hand-worked class-D file, and any other value selects the 64 x 48
    // class-G file.
    bytes file() const { return GetParam() == 1 ? class_d_file() : class_g_file(); }
};

TEST_P(BothClasses, Defaults) {
    opened img(file());
    ASSERT_EQ(img.status(), 0);
    const auto &api = img.api();
    RADX_ISOTHERM_t iso{};
    ASSERT_EQ(api.get_isotherm(img.ctx(), &iso), 0);
    EXPECT_EQ(iso.enable, 0);
    // The unary plus gives EXPECT_EQ a temporary value instead of a reference to the struct
    // member.
    EXPECT_EQ(+iso.high, 34.0f);
    EXPECT_EQ(+iso.low, 30.0f);
    RADX_COLOR_BAR_t bar{};
    ASSERT_EQ(api.get_color_bar(img.ctx(), &bar), 0);
    EXPECT_EQ(bar.manual_enable, 0);
    EXPECT_EQ(+bar.high, 35.0f);
    EXPECT_EQ(+bar.low, 29.0f);
    RADX_ENHANCEMENT_PARAMS_t e{};
    ASSERT_EQ(api.get_enhancement_params(img.ctx(), &e), 0);
    EXPECT_EQ(e.brightness, 50);
    RADX_MEASUREMENT_PARAMS_t m{};
    ASSERT_EQ(api.get_measurement_params(img.ctx(), &m), 0);
    EXPECT_EQ(m.distance, 5.0f);
    EXPECT_EQ(m.humidity, 70.0f);
    EXPECT_EQ(m.emissivity, 1.0f);
    EXPECT_EQ(m.reflection, 23.0f);
    RADX_MEASUREMENT_PARAMS_RANGE_t range{};
    ASSERT_EQ(api.get_measurement_params_range(img.ctx(), &range), 0);
    // The range struct is compared byte for byte as eight floats: the lower and upper limit for
    // distance, humidity, emissivity and reflection, matching the limits the setter test probes.
    const float want[8] = {1, 25, 20, 100, 0.1f, 1, -40, 500};
    EXPECT_EQ(std::memcmp(&range, want, sizeof want), 0);
    RADX_COLOR_BAR_t adaptive{};
    // No rendering has run yet, so there is no adaptive range to report.
    EXPECT_EQ(api.get_color_bar_adaptive_params(img.ctx(), &adaptive), RADX_ERROR_NOT_READY);
}

TEST_P(BothClasses, NullPointersEverywhere) {
    opened img(file());
    ASSERT_EQ(img.status(), 0);
    const auto &a = img.api();
    void *c = img.ctx();
    EXPECT_EQ(a.destroy(nullptr), RADX_ERROR_NULL_POINTER);
    EXPECT_EQ(a.get_rjpeg_version(c, nullptr), RADX_ERROR_NULL_POINTER);
    EXPECT_EQ(a.get_rjpeg_resolution(nullptr, nullptr), RADX_ERROR_NULL_POINTER);
    // Sizes of 1 << 30 bytes are enough for any image here, so only the null pointer can cause
    // each refusal.
    EXPECT_EQ(a.get_original_raw(c, nullptr, 1 << 30), RADX_ERROR_NULL_POINTER);
    EXPECT_EQ(a.process(c, nullptr, 1 << 30), RADX_ERROR_NULL_POINTER);
    EXPECT_EQ(a.process_strech(c, nullptr, 1 << 30), RADX_ERROR_NULL_POINTER);
    EXPECT_EQ(a.measure(c, nullptr, 1 << 30), RADX_ERROR_NULL_POINTER);
    EXPECT_EQ(a.measure_ex(c, nullptr, 1 << 30), RADX_ERROR_NULL_POINTER);
    EXPECT_EQ(a.set_isotherm(c, nullptr), RADX_ERROR_NULL_POINTER);
    EXPECT_EQ(a.get_isotherm(c, nullptr), RADX_ERROR_NULL_POINTER);
    EXPECT_EQ(a.set_color_bar(c, nullptr), RADX_ERROR_NULL_POINTER);
    EXPECT_EQ(a.get_color_bar(c, nullptr), RADX_ERROR_NULL_POINTER);
    EXPECT_EQ(a.get_color_bar_adaptive_params(c, nullptr), RADX_ERROR_NULL_POINTER);
    EXPECT_EQ(a.set_pseudo_color(nullptr, 1), RADX_ERROR_NULL_POINTER);
    EXPECT_EQ(a.get_pseudo_color(c, nullptr), RADX_ERROR_NULL_POINTER);
    EXPECT_EQ(a.set_enhancement_params(c, nullptr), RADX_ERROR_NULL_POINTER);
    EXPECT_EQ(a.get_enhancement_params(c, nullptr), RADX_ERROR_NULL_POINTER);
    EXPECT_EQ(a.set_measurement_params(c, nullptr), RADX_ERROR_NULL_POINTER);
    EXPECT_EQ(a.get_measurement_params(c, nullptr), RADX_ERROR_NULL_POINTER);
    EXPECT_EQ(a.get_measurement_params_range(c, nullptr), RADX_ERROR_NULL_POINTER);
    // The palette table call takes no context, so only its output pointer can be null.
    EXPECT_EQ(a.get_pseudo_color_lut(nullptr), RADX_ERROR_NULL_POINTER);
}

TEST_P(BothClasses, SettersRefuseAndKeepTheirValues) {
    opened img(file());
    ASSERT_EQ(img.status(), 0);
    const auto &a = img.api();
    void *c = img.ctx();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    // Accepted first, so that a refusal has something to keep.
    const RADX_ISOTHERM_t iso_ok{1, 40.0f, 20.5f};
    // These accepted values differ from the defaults, so a refusal that fell back to the defaults
    // would also fail the checks below.
    ASSERT_EQ(a.set_isotherm(c, &iso_ok), 0);
    const RADX_COLOR_BAR_t bar_ok{1, 60.0f, -10.25f};
    ASSERT_EQ(a.set_color_bar(c, &bar_ok), 0);

    // Equal bounds and a high below the low are refused when enabled; NaN, infinity and the
    // out-of-range 4000 are refused even in disabled records, so those checks do not depend on the
    // enable flag.
    const RADX_ISOTHERM_t isotherms[] = {
        {1, 25.0f, 25.0f}, {1, 20.0f, 30.0f}, {1, nan, 20.0f}, {0, inf, 20.0f}, {0, 20.0f, -nan}, {0, 4000.0f, 0.0f},
    };
    for (const auto &r : isotherms) {
        EXPECT_EQ(a.set_isotherm(c, &r), RADX_ERROR_INVALID_PARAM);
        RADX_ISOTHERM_t got{};
        ASSERT_EQ(a.get_isotherm(c, &got), 0);
        EXPECT_EQ(got.enable, 1);
        EXPECT_EQ(+got.high, 40.0f);
        EXPECT_EQ(+got.low, 20.5f);
    }
    // The last record has its high above its low, yet it is refused, so the bounds are
    // range-checked as well as ordered.
    const RADX_COLOR_BAR_t bars[] = {{1, 25.0f, 25.0f}, {1, nan, 1.0f}, {0, 1.0f, inf}, {1, -4000.0f, -5000.0f}};
    for (const auto &r : bars) {
        EXPECT_EQ(a.set_color_bar(c, &r), RADX_ERROR_INVALID_PARAM);
        RADX_COLOR_BAR_t got{};
        ASSERT_EQ(a.get_color_bar(c, &got), 0);
        EXPECT_EQ(got.manual_enable, 1);
        EXPECT_EQ(+got.high, 60.0f);
        // -10.25 x 10 = -102.5 truncates toward zero to -102, which reads back as -10.2.
        EXPECT_EQ(+got.low, -10.2f) << "stored in tenths, truncated";
    }
    // Disabled records are stored without the order check.
    const RADX_ISOTHERM_t off{0, 10.0f, 20.0f};
    EXPECT_EQ(a.set_isotherm(c, &off), 0);
    RADX_ISOTHERM_t got_iso{};
    ASSERT_EQ(a.get_isotherm(c, &got_iso), 0);
    EXPECT_EQ(got_iso.enable, 0);
    EXPECT_EQ(+got_iso.high, 10.0f);
    EXPECT_EQ(+got_iso.low, 20.0f);

    // Only indices 0 to 9 are accepted; 9 is the highest.
    for (const int32_t bad : {-1, 10, 1000}) EXPECT_EQ(a.set_pseudo_color(c, bad), RADX_ERROR_INVALID_PARAM);
    EXPECT_EQ(a.set_pseudo_color(c, 9), 0);
    RADX_PSEUDO_COLOR_t p = -1;
    ASSERT_EQ(a.get_pseudo_color(c, &p), 0);
    EXPECT_EQ(p, 9);

    // 100 is accepted below while 101 and -1 are refused, so brightness has an inclusive upper
    // bound of 100.
    for (const int32_t bad : {-1, 101, INT32_MIN}) {
        const RADX_ENHANCEMENT_PARAMS_t e{bad};
        EXPECT_EQ(a.set_enhancement_params(c, &e), RADX_ERROR_INVALID_PARAM);
    }
    const RADX_ENHANCEMENT_PARAMS_t bright{100};
    EXPECT_EQ(a.set_enhancement_params(c, &bright), 0);
    RADX_ENHANCEMENT_PARAMS_t got_e{};
    ASSERT_EQ(a.get_enhancement_params(c, &got_e), 0);
    EXPECT_EQ(got_e.brightness, 100);

    // Each record breaks one limit of the range that get_measurement_params_range reports, or
    // holds NaN or an infinity; none may change the stored defaults.
    const RADX_MEASUREMENT_PARAMS_t params[] = {
        {0.5f, 10.0f, 1.0f, 23.0f},   // distance first, though humidity is out too
        {26.0f, 70.0f, 1.0f, 23.0f}, {5.0f, 19.9f, 1.0f, 23.0f}, {5.0f, 100.1f, 1.0f, 23.0f},
        {5.0f, 70.0f, 0.09f, 23.0f}, {5.0f, 70.0f, 1.01f, 23.0f}, {5.0f, 70.0f, 1.0f, -40.1f},
        {5.0f, 70.0f, 1.0f, 500.1f}, {nan, 70.0f, 1.0f, 23.0f},   {5.0f, nan, 1.0f, 23.0f},
        {5.0f, 70.0f, inf, 23.0f},   {5.0f, 70.0f, 1.0f, -inf},
    };
    for (const auto &m : params) {
        EXPECT_EQ(a.set_measurement_params(c, &m), RADX_ERROR_INVALID_PARAM);
        RADX_MEASUREMENT_PARAMS_t got{};
        ASSERT_EQ(a.get_measurement_params(c, &got), 0);
        EXPECT_EQ(got.distance, 5.0f);
        EXPECT_EQ(got.humidity, 70.0f);
        EXPECT_EQ(got.emissivity, 1.0f);
        EXPECT_EQ(got.reflection, 23.0f);
    }
    const RADX_MEASUREMENT_PARAMS_t ok{12.7f, 55.5f, 0.95f, 30.05f};
    ASSERT_EQ(a.set_measurement_params(c, &ok), 0);
    RADX_MEASUREMENT_PARAMS_t got{};
    ASSERT_EQ(a.get_measurement_params(c, &got), 0);
    // Distance and humidity are kept in whole units: 12.7 and 55.5 truncate to 12 and 55.
    EXPECT_EQ(got.distance, 12.0f);
    EXPECT_EQ(got.humidity, 55.0f);
    EXPECT_EQ(got.emissivity, 0.95f) << "0.95f x 100 in single precision is 95";
    EXPECT_EQ(got.reflection, 30.0f) << "30.05f x 10 = 300.5 truncates to 300";
}

TEST_P(BothClasses, MeasureBufferSizes) {
    opened img(file());
    ASSERT_EQ(img.status(), 0);
    RADX_RESOLUTION_t r{};
    ASSERT_EQ(img.api().get_rjpeg_resolution(img.ctx(), &r), 0);
    // Buffer sizes are in bytes: n pixels need 2n bytes as tenths and 4n bytes as floats.
    const int32_t n = static_cast<int32_t>(r.width * r.height);
    // One spare element holding 7 shows whether measure writes more than n values.
    std::vector<int16_t> tenths(n + 1, 7);
    EXPECT_EQ(img.api().measure(img.ctx(), tenths.data(), 2 * n - 1), RADX_ERROR_SIZE);
    EXPECT_EQ(tenths[0], 7);
    EXPECT_EQ(img.api().measure(img.ctx(), tenths.data(), 2 * n), 0);
    EXPECT_EQ(tenths[n], 7);
    std::vector<float> celsius(n, 7.0f);
    // 2n bytes would hold the tenths, but measure_ex writes floats, so the same size is refused
    // here.
    EXPECT_EQ(img.api().measure_ex(img.ctx(), celsius.data(), 2 * n), RADX_ERROR_SIZE) << "four bytes a pixel";
    EXPECT_EQ(img.api().measure_ex(img.ctx(), celsius.data(), 4 * n - 1), RADX_ERROR_SIZE);
    EXPECT_EQ(celsius[0], 7.0f);
    EXPECT_EQ(img.api().measure_ex(img.ctx(), celsius.data(), 4 * n), 0);
    // Tenths are truncated, so the float can exceed tenths / 10 by up to 0.1; the 0.11 tolerance
    // allows that plus rounding, checked on every 97th pixel.
    for (int32_t i = 0; i < n; i += 97) EXPECT_NEAR(celsius[i], tenths[i] / 10.0f, 0.11f);
    // A negative byte count is refused as a size error.
    EXPECT_EQ(img.api().measure(img.ctx(), tenths.data(), -1), RADX_ERROR_SIZE);
}

TEST_P(BothClasses, PaletteTableIsTheSameForEveryImage) {
    opened img(file());
    RADX_PSEUDO_COLOR_LUT_t one{}, two{};
    // Filling the second struct with 0x5A before the call means that equality proves every byte
    // was written and the table does not vary between calls.
    std::memset(&two, 0x5A, sizeof two);
    ASSERT_EQ(img.api().get_pseudo_color_lut(&one), 0);
    ASSERT_EQ(img.api().get_pseudo_color_lut(&two), 0);
    EXPECT_EQ(std::memcmp(&one, &two, sizeof one), 0);
}

INSTANTIATE_TEST_SUITE_P(Native, BothClasses, testing::Values(1, 2),
                         [](const auto &info) { return info.param == 1 ? "ClassD" : "ClassG"; });

TEST(ClassD, HandWorkedTemperatures) {
    // index = count / 4; base = index / 8 - 50.0; then x 1.01 + 0.5. At
    // emissivity 0.95 before 23.0 degC: T = ((B^4 - 296^4) x 100 / 95 +
    // 296^4)^(1/4) - 273, worked in single precision.
    opened d(class_d_file());
    ASSERT_EQ(d.status(), 0);
    // Pixel 0 stands for the 24000 background; the other entries are the chosen counts of
    // hand_d_frame.
    const size_t pixels[] = {0, 1, 2, 3, n_d - 1};
    // Tenths are the degrees truncated toward zero: 25.75 gives 257, and -24.75 gives -247.
    const int16_t want_100[] = {257, 1267, -247, 1567, 762};
    const float want_100_c[] = {25.75f, 126.75f, -24.75f, 156.747f, 76.25f};
    const int16_t want_95[] = {258, 1303, -282, 1610, 784};
    // At 0.95, part of the radiance is taken as reflected from 23 degC, so each reading moves away
    // from 23 degC: 25.75 rises to 25.8552, and -24.75 falls to -28.2138, which truncates to -282.
    const float want_95_c[] = {25.8552f, 130.3718f, -28.2138f, 161.0619f, 78.4336f};

    std::vector<int16_t> tenths(n_d);
    std::vector<float> celsius(n_d);
    ASSERT_EQ(d.api().measure(d.ctx(), tenths.data(), static_cast<int32_t>(n_d * 2)), 0);
    ASSERT_EQ(d.api().measure_ex(d.ctx(), celsius.data(), static_cast<int32_t>(n_d * 4)), 0);
    for (size_t i = 0; i < std::size(pixels); ++i) {
        SCOPED_TRACE(pixels[i]);
        EXPECT_EQ(tenths[pixels[i]], want_100[i]);
        EXPECT_NEAR(celsius[pixels[i]], want_100_c[i], 2e-3f);
    }

    // Defaults measure exactly as the same values set explicitly.
    const RADX_MEASUREMENT_PARAMS_t defaults{5.0f, 70.0f, 1.0f, 23.0f};
    ASSERT_EQ(d.api().set_measurement_params(d.ctx(), &defaults), 0);
    std::vector<int16_t> again(n_d);
    ASSERT_EQ(d.api().measure(d.ctx(), again.data(), static_cast<int32_t>(n_d * 2)), 0);
    // Compares every pixel, not just the chosen ones.
    EXPECT_EQ(again, tenths);

    // Emissivity 0.95 used to fail the table build; it must work.
    const RADX_MEASUREMENT_PARAMS_t e95{5.0f, 70.0f, 0.95f, 23.0f};
    ASSERT_EQ(d.api().set_measurement_params(d.ctx(), &e95), 0);
    ASSERT_EQ(d.api().measure(d.ctx(), tenths.data(), static_cast<int32_t>(n_d * 2)), 0);
    ASSERT_EQ(d.api().measure_ex(d.ctx(), celsius.data(), static_cast<int32_t>(n_d * 4)), 0);
    for (size_t i = 0; i < std::size(pixels); ++i) {
        SCOPED_TRACE(pixels[i]);
        EXPECT_EQ(tenths[pixels[i]], want_95[i]);
        EXPECT_NEAR(celsius[pixels[i]], want_95_c[i], 2e-3f);
    }
}

TEST(ClassD, TableBuildsForEveryEmissivityAndGain) {
    // KJ 100, 101 and 120 give gains of 1.00, 1.01 and 1.20; each file must open and accept every
    // emissivity down to the lowest allowed, 0.1.
    for (const uint16_t kj : {100, 101, 120}) {
        auto cal = hand_d();
        cal.kj = kj;
        opened d(class_d_file(cal));
        ASSERT_EQ(d.status(), 0) << "KJ " << kj;
        for (const float e : {1.0f, 0.95f, 0.5f, 0.1f}) {
            SCOPED_TRACE(testing::Message() << "KJ " << kj << " emissivity " << e);
            const RADX_MEASUREMENT_PARAMS_t m{5.0f, 70.0f, e, 23.0f};
            EXPECT_EQ(d.api().set_measurement_params(d.ctx(), &m), 0);
        }
    }
}

TEST(ClassG, ShortDistancesFailTheTableAndLeaveNoTable) {
    opened g(class_g_file());
    ASSERT_EQ(g.status(), 0);
    const auto &a = g.api();
    // An automatic rendering first, so that there is an adaptive range.
    std::vector<uint8_t> rgb(64 * 48 * 3);
    // Class G has an adaptive range only after an automatic rendering, and the check further down
    // compares against this one.
    ASSERT_EQ(a.process(g.ctx(), rgb.data(), static_cast<int32_t>(rgb.size())), 0);
    RADX_COLOR_BAR_t rendered{};
    ASSERT_EQ(a.get_color_bar_adaptive_params(g.ctx(), &rendered), 0);
    // Every distance below 5 m is refused as an allocation failure, though the reported range
    // starts at 1 m, so that range alone does not decide what class G accepts.
    for (const float d : {1.0f, 2.0f, 3.0f, 4.0f, 4.9f}) {
        SCOPED_TRACE(d);
        const RADX_MEASUREMENT_PARAMS_t m{d, 70.0f, 1.0f, 23.0f};
        EXPECT_EQ(a.set_measurement_params(g.ctx(), &m), RADX_ERROR_ALLOC);
    }
    // The engine refuses 4 m, and says so instead of leaving the buffer.
    std::vector<int16_t> tenths(64 * 48, 7);
    // The error is the inner base plus the engine's parameter code. Measure fails although each
    // set was refused, so those refusals did not keep the earlier 5 m as the other setters keep
    // their values; the buffer keeps its fill.
    EXPECT_EQ(a.measure(g.ctx(), tenths.data(), 64 * 48 * 2), int32_t{RADX_ERROR_INNER} + RADX_GUIDE_ERROR_PARAM);
    EXPECT_EQ(tenths[0], 7);
    std::vector<float> celsius(64 * 48, 7.0f);
    EXPECT_EQ(a.measure_ex(g.ctx(), celsius.data(), 64 * 48 * 4), int32_t{RADX_ERROR_INNER} + RADX_GUIDE_ERROR_PARAM);
    EXPECT_EQ(celsius[0], 7.0f);
    // No table: rendering refuses. The adaptive query does not use the
    // table: class G keeps the range its last automatic rendering chose.
    EXPECT_EQ(a.process(g.ctx(), rgb.data(), static_cast<int32_t>(rgb.size())), RADX_ERROR_CURVE);
    EXPECT_EQ(a.process_strech(g.ctx(), celsius.data(), 64 * 48 * 4), RADX_ERROR_CURVE);
    RADX_COLOR_BAR_t bar{};
    EXPECT_EQ(a.get_color_bar_adaptive_params(g.ctx(), &bar), 0);
    // The adaptive range is, byte for byte, the one chosen by the rendering before the refusals.
    EXPECT_EQ(std::memcmp(&bar, &rendered, sizeof bar), 0);

    // Back to 5 m: everything works again.
    const RADX_MEASUREMENT_PARAMS_t five{5.0f, 70.0f, 1.0f, 23.0f};
    // Setting 5 m again rebuilds the table, so measure succeeds once more.
    ASSERT_EQ(a.set_measurement_params(g.ctx(), &five), 0);
    EXPECT_EQ(a.measure(g.ctx(), tenths.data(), 64 * 48 * 2), 0);
}

TEST(ClassG, HandWorkedTemperatures) {
    // Sample calibration on the sample curve: count 5900 gives v = 5900 -
    // 5000 + 100 = 1000, g = 7000, at 70 % h = trunc(7000 x 0.998f) = 6986,
    // curve[6986] = 873 - 500 = 373. Count 4900: g = 6000, h = trunc(5988.0001)
    // = 5988, curve = 748 - 500 = 248.
    opened g(class_g_file(64, 48));
    ASSERT_EQ(g.status(), 0);
    std::vector<int16_t> tenths(64 * 48);
    std::vector<float> celsius(64 * 48);
    ASSERT_EQ(g.api().measure(g.ctx(), tenths.data(), 64 * 48 * 2), 0);
    ASSERT_EQ(g.api().measure_ex(g.ctx(), celsius.data(), 64 * 48 * 4), 0);
    EXPECT_EQ(tenths[0], 248);
    EXPECT_EQ(tenths[1], 373);
    // The last pixel also holds 5900, so it reads 373 like pixel 1.
    EXPECT_EQ(tenths[64 * 48 - 1], 373);
    // measure_ex must give exactly the floats 24.8f and 37.3f, not merely close values.
    EXPECT_EQ(celsius[0], 24.8f);
    EXPECT_EQ(celsius[64 * 48 - 1], 37.3f);
}

TEST(ClassG, TwoHandlesMeasureOnTwoThreads) {
    // The engine keeps its state per call: two images measured at once
    // read exactly as when measured one after the other.
    samples::class_g_calibration warm;
    // temp_1 is changed only so that the two images give different tenths, which the ASSERT_NE
    // below checks; otherwise a swapped result could not be seen.
    warm.temp_1 = 2000;   // a different E term on the second image
    opened a(class_g_file(64, 48)), b(class_g_file(64, 48, warm));
    ASSERT_EQ(a.status(), 0);
    ASSERT_EQ(b.status(), 0);
    std::vector<int16_t> alone_a(64 * 48), alone_b(64 * 48);
    ASSERT_EQ(a.api().measure(a.ctx(), alone_a.data(), 64 * 48 * 2), 0);
    ASSERT_EQ(b.api().measure(b.ctx(), alone_b.data(), 64 * 48 * 2), 0);
    ASSERT_NE(alone_a, alone_b);
    // Counts a round as bad when measure fails or its tenths differ from the single-threaded
    // result; each worker has its own output vector and counter, so the threads share only the
    // plug-in.
    auto worker = [](const opened &img, const std::vector<int16_t> &want, int *mismatches) {
        std::vector<int16_t> got(64 * 48);
        for (int round = 0; round < 50; ++round) {
            if (img.api().measure(img.ctx(), got.data(), 64 * 48 * 2) != 0 || got != want) ++*mismatches;
        }
    };
    int bad_a = 0, bad_b = 0;
    // std::cref passes references, since std::thread would otherwise copy its arguments.
    std::thread ta(worker, std::cref(a), std::cref(alone_a), &bad_a);
    std::thread tb(worker, std::cref(b), std::cref(alone_b), &bad_b);
    ta.join();
    tb.join();
    EXPECT_EQ(bad_a, 0);
    EXPECT_EQ(bad_b, 0);
}

TEST(ClassG, RawBlockLongerThanTheImage) {
    // Buffers follow width x height, not the raw block's byte count.
    opened g(class_g_file(64, 48, {}, 100));
    ASSERT_EQ(g.status(), 0);
    std::vector<int16_t> tenths(64 * 48);
    EXPECT_EQ(g.api().measure(g.ctx(), tenths.data(), 64 * 48 * 2), 0);
    std::vector<uint16_t> raw(64 * 48);
    // Exactly 64 x 48 x 2 bytes is accepted, and pixel 0 is the first count of the block.
    EXPECT_EQ(g.api().get_original_raw(g.ctx(), raw.data(), 64 * 48 * 2), 0);
    EXPECT_EQ(raw[0], 4900);
    std::vector<uint8_t> rgb(64 * 48 * 3);
    EXPECT_EQ(g.api().process(g.ctx(), rgb.data(), static_cast<int32_t>(rgb.size())), 0);
}

TEST(ClassD, FailedRebuildLeavesNoTable) {
    // Emissivity 0.10 before a 500 degC background: even the hottest curve
    // entry (154.7 degC) radiates less than the 90 % reflected part, so
    // every count reads 0 K and the range is empty.
    opened d(class_d_file());
    ASSERT_EQ(d.status(), 0);
    const auto &a = d.api();
    std::vector<uint8_t> rgb(n_d * 3);
    // Rendering first gives class D an adaptive range for the failed rebuild to clear.
    ASSERT_EQ(a.process(d.ctx(), rgb.data(), static_cast<int32_t>(rgb.size())), 0);
    const RADX_MEASUREMENT_PARAMS_t glare{5.0f, 70.0f, 0.1f, 500.0f};
    // Unlike class G's refused distances, this refusal reports a curve error.
    EXPECT_EQ(a.set_measurement_params(d.ctx(), &glare), RADX_ERROR_CURVE);
    std::vector<float> strech(n_d);
    EXPECT_EQ(a.process(d.ctx(), rgb.data(), static_cast<int32_t>(rgb.size())), RADX_ERROR_CURVE);
    EXPECT_EQ(a.process_strech(d.ctx(), strech.data(), static_cast<int32_t>(n_d * 4)), RADX_ERROR_CURVE);
    // The failed rebuild cleared the adaptive range with the parameters:
    // not ready, whether or not there is a table.
    RADX_COLOR_BAR_t bar{};
    // Class G kept its last range after a refused set, while class D reports not ready.
    EXPECT_EQ(a.get_color_bar_adaptive_params(d.ctx(), &bar), RADX_ERROR_NOT_READY);
    const RADX_MEASUREMENT_PARAMS_t fine{5.0f, 70.0f, 0.1f, 23.0f};
    // The same emissivity before a 23 degC background builds, so the refusal above came from the
    // 500 degC background.
    EXPECT_EQ(a.set_measurement_params(d.ctx(), &fine), 0);
    EXPECT_EQ(a.process(d.ctx(), rgb.data(), static_cast<int32_t>(rgb.size())), 0);
}

TEST(ClassD, EmptyTemperatureRangeRefusesTheFile) {
    // KJ 0 makes every count read DB / 10: no range, no table, no image.
    auto cal = hand_d();
    // With a zero gain, T x 1.01 + 0.5 becomes 0 x T + 0.5, so all 327680 pixels read 0.5 degC.
    cal.kj = 0;
    const bytes file = class_d_file(cal);
    void *ctx = nullptr;
    EXPECT_EQ(radx::test::loaded_plugin().api.create_from_rjpeg(file.data(), static_cast<int32_t>(file.size()), &ctx),
              RADX_ERROR_ALLOC);
    EXPECT_EQ(ctx, nullptr);
}

TEST(Logging, TraceLinesOnlyWhenVerbose) {
    opened d(class_d_file());
    ASSERT_EQ(d.status(), 0);
    RADX_RESOLUTION_t r{};
    {
        // At the default verbose level the resolution call writes nothing to stdout.
        radx::test::stdout_capture out;
        ASSERT_EQ(d.api().get_rjpeg_resolution(d.ctx(), &r), 0);
        EXPECT_EQ(out.text(), "") << "silent until the verbose level is raised";
    }
    // The level is raised to debug before the capture starts, so the capture records the verbose
    // output of both calls below.
    radx::test::verbose_scope loud(RADX_VERBOSE_LEVEL_DEBUG);
    radx::test::stdout_capture out;
    ASSERT_EQ(d.api().get_rjpeg_resolution(d.ctx(), &r), 0);
    // An index of 10 is refused and must log an error line naming both the index and the limit.
    EXPECT_EQ(d.api().set_pseudo_color(d.ctx(), 10), RADX_ERROR_INVALID_PARAM);
    const std::string text = out.text();
    EXPECT_NE(text.find("[I]"), std::string::npos) << text;
    EXPECT_NE(text.find("[get_rjpeg_resolution]"), std::string::npos) << text;
    // The info line carries the short call name, and the function trace line ends with the
    // exported name and a newline.
    EXPECT_NE(text.find("] [FUNC][radx_get_rjpeg_resolution]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[E]"), std::string::npos) << text;
    // The error line names the refusing method together with its namespace and class.
    EXPECT_NE(text.find("[radx::ir_camera::set_pseudo_color]"), std::string::npos) << text;
    EXPECT_NE(text.find("input index [10] is larger or equal than maximum [10]"), std::string::npos) << text;
}

}  // namespace
