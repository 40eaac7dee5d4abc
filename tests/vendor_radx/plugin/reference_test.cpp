// The native plug-in against the plain reference of reference_model.h:
// every count through libradx under many measurement parameters and
// calibrations, the discrete tables entry by entry with both lookups, the
// curve engine's exports on their edge cases. Cut, corrupted and hostile
// files are in hostile_files_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ir_camera_qv40r.h"
#include "ir_camera_vql.h"
#include "libv_radx.h"
#include "plugin_fixture.h"
#include <radx/radx.h>
#include "reference_model.h"
#include "rjpeg_parser.h"
#include "sample_native.h"
#include "samples.h"

namespace {

using namespace radx;
namespace ref = radx::reference;
using samples::bytes;

// The sanitizer build checks every n-th count only, and each parameter
// set under every other calibration, to stay quick.
#ifdef RADX_REFERENCE_SPARSE
constexpr size_t stride = 13;
// With case_step 2, runs() keeps a pair only when v + c is even. Calibration 0 takes parameter
// sets 0, 2, 4 and so on, and calibration 1 takes sets 1, 3, 5. Across two neighbouring
// calibrations each set therefore runs once.
constexpr size_t case_step = 2;
#else
// In the full build the stride of 1 visits every pixel index and every count.
constexpr size_t stride = 1;
// With case_step 1, (v + c) % 1 is always 0, so runs() accepts every calibration and parameter
// pair.
constexpr size_t case_step = 1;
#endif

// Whether parameter set `c` runs under calibration `v`.
bool runs(size_t v, size_t c) { return (v + c) % case_step == 0; }

// ---- Inputs -----------------------------------------------------------

struct params_case {
    const char *name;
    // Initialised positionally in the tables below. The StoredUnits rows show the four values
    // landing as distance, humidity, emissivity and reflection, so {5.0f, 70.0f, 1.0f, 23.0f}
    // stores 5, 70, 100 and 230.
    RADX_MEASUREMENT_PARAMS_t p;
};

const std::vector<params_case> &class_d_params() {
    static const std::vector<params_case> cases = {
        {"default", {5.0f, 70.0f, 1.0f, 23.0f}},
        {"emissivity 0.95", {5.0f, 70.0f, 0.95f, 23.0f}},
        {"emissivity 0.5", {5.0f, 70.0f, 0.5f, 23.0f}},
        {"emissivity 0.1", {5.0f, 70.0f, 0.1f, 23.0f}},
        {"distance 1", {1.0f, 70.0f, 1.0f, 23.0f}},
        {"distance 12", {12.0f, 70.0f, 1.0f, 23.0f}},
        {"distance 25", {25.0f, 70.0f, 1.0f, 23.0f}},
        {"humidity 20", {5.0f, 20.0f, 1.0f, 23.0f}},
        {"humidity 100", {5.0f, 100.0f, 1.0f, 23.0f}},
        {"reflection -40", {5.0f, 70.0f, 0.9f, -40.0f}},
        {"reflection 500", {5.0f, 70.0f, 0.9f, 500.0f}},
        {"reflection 500, emissivity 0.1", {5.0f, 70.0f, 0.1f, 500.0f}},
        {"fractions truncate", {7.9f, 55.5f, 0.29f, 31.37f}},
    };
    return cases;
}

// The four reflection rows sit around a gap of 2.0 degrees against the 23.0 air: 25.0 and 21.0 are
// 20 tenths away, 25.1 and 20.9 are 21. The two short distances are expected to be refused, which
// the class-G test checks through the measure calls.
const std::vector<params_case> &class_g_params() {
    static const std::vector<params_case> cases = {
        {"default", {5.0f, 70.0f, 1.0f, 23.0f}},
        {"emissivity 0.99", {5.0f, 70.0f, 0.99f, 23.0f}},
        {"emissivity 0.95", {5.0f, 70.0f, 0.95f, 23.0f}},
        {"emissivity 0.5", {5.0f, 70.0f, 0.5f, 23.0f}},
        {"emissivity 0.1", {5.0f, 70.0f, 0.1f, 23.0f}},
        {"reflection 2.0 off air: air", {5.0f, 70.0f, 0.8f, 25.0f}},
        {"reflection 2.1 off air: reflection", {5.0f, 70.0f, 0.8f, 25.1f}},
        {"reflection 2.0 below air", {5.0f, 70.0f, 0.8f, 21.0f}},
        {"reflection 2.1 below air", {5.0f, 70.0f, 0.8f, 20.9f}},
        {"reflection -40", {5.0f, 70.0f, 0.9f, -40.0f}},
        {"reflection 500", {5.0f, 70.0f, 0.9f, 500.0f}},
        {"distance 12", {12.0f, 70.0f, 1.0f, 23.0f}},
        {"distance 25", {25.0f, 70.0f, 0.7f, 23.0f}},
        {"distance 4 is refused by the engine", {4.0f, 70.0f, 1.0f, 23.0f}},
        {"distance 1 is refused by the engine", {1.0f, 70.0f, 1.0f, 23.0f}},
        {"humidity 60", {5.0f, 60.0f, 1.0f, 23.0f}},
        {"humidity 20", {5.0f, 20.0f, 1.0f, 23.0f}},
        {"humidity 100", {5.0f, 100.0f, 0.6f, 23.0f}},
    };
    return cases;
}

// Pairs a calibration with the curve written into the file. The same curve vector is later handed
// to the reference model, so the plug-in and the model read identical tables.
struct class_d_variant {
    const char *name;
    samples::class_d_calibration cal;
    // Curve entries are in tenths of a degree, one per index.
    std::vector<int16_t> curve;
};

struct class_g_variant {
    const char *name;
    samples::class_g_calibration cal;
    std::vector<int16_t> curve;
};

// Rises in steps of eight or nine entries a tenth, -30.0 .. 160.0 degC.
std::vector<int16_t> uneven_curve() {
    // The curve has 16384 entries, one per 14-bit index, from 0 to 16383.
    std::vector<int16_t> c(16384);
    // Integer division sets the step pattern. For example, i = 8 gives 15200 / 16383 = 0, so -300,
    // while i = 9 gives 17100 / 16383 = 1, so -299. The product i x 1900 stays below 31.2 million,
    // well inside int32.
    for (int32_t i = 0; i < 16384; ++i) c[i] = static_cast<int16_t>(-300 + i * 1900 / 16383);
    return c;
}

// Steeper at the hot end, as real curves are: -40.0 .. 150.0 degC.
std::vector<int16_t> convex_curve() {
    std::vector<int16_t> c(16384);
    for (int32_t i = 0; i < 16384; ++i) {
        const double u = i / 16383.0;
        // The factor 0.6u + 0.4u^2 runs from 0 to 1, and its slope rises from 0.6 to 1.4. The
        // curve therefore climbs about 0.07 tenths per entry at the cold end and about 0.16 at the
        // hot end. At u = 1 the floor gives exactly -400 + 1900 = 1500.
        c[i] = static_cast<int16_t>(std::floor(-400.0 + 1900.0 * (0.6 * u + 0.4 * u * u)));
    }
    return c;
}

// Built fresh on every call, so each test holds its own copy. The first variant takes the
// calibration's default members and the native curve. Fields the two hand-made variants do not set
// keep whatever defaults class_d_calibration gives them.
std::vector<class_d_variant> class_d_variants() {
    std::vector<class_d_variant> out;
    out.push_back({"sample", {}, samples::native_curve()});
    samples::class_d_calibration a;
    // The commas act as the comma operator, so each assignment on the line is an ordinary
    // assignment made in turn.
    a.k1 = 1.5f, a.k2 = 0.3f, a.k3 = 10.0f, a.k4 = 0.2f, a.kf = 80.0f, a.b1 = 0.8f, a.b2 = 4.0f;
    a.d1 = 3, a.d2 = 25, a.kj = 98, a.db = 5, a.kk = 253, a.count_offset = 22000;
    a.shutter_ffc = 26.3f, a.sensor_now = 32.0f, a.sensor_ffc = 31.5f;
    out.push_back({"gains, offsets, KK 253", a, uneven_curve()});
    samples::class_d_calibration b;
    b.kk = -3000, b.kf = 75.0f, b.kj = 102, b.db = -8, b.d1 = 2, b.d2 = 5, b.count_offset = 26000;
    b.shutter_power_on = 22.5f, b.shutter_ffc = 24.1f;
    out.push_back({"reference from power-on shutter", b, convex_curve()});
    return out;
}

std::vector<class_g_variant> class_g_variants() {
    std::vector<class_g_variant> out;
    out.push_back({"sample", {}, samples::native_curve()});
    samples::class_g_calibration a;   // the body warmer than the drift sensor
    // Variant a gets a curve of its own, so a mistake that only shows away from the native curve
    // is still caught.
    a.count_gain = 97, a.drift_offset = 4, a.drift_slope = 3, a.body_quad = 20, a.body_lin = 300;
    a.curve_offset = 15, a.dist_a = 3, a.dist_b = -20, a.temp_offset = -5, a.count_offset = 120;
    a.temp_1 = 2731, a.temp_1_ref = 2500, a.raw_offset = 4800, a.k_const = 360, a.k_lin = 25, a.k_quad = 40;
    // Here temp_2 (2900) exceeds temp_1 (2731), and in variant b it is the reverse (2800 against
    // 3000). k_scale also flips sign between the two, so both orientations of those terms are
    // compared.
    a.temp_2 = 2900, a.k_scale = 1000, a.index_offset = 12, a.temp_2_ref = 2750;
    out.push_back({"T2 above T1", a, uneven_curve()});
    samples::class_g_calibration b;   // the body cooler than the drift sensor
    b.count_gain = 104, b.drift_offset = -6, b.drift_slope = -2, b.body_quad = -15, b.body_lin = 120;
    b.curve_offset = -25, b.dist_a = 1, b.dist_b = -45, b.temp_offset = 7, b.count_offset = 80;
    b.temp_1 = 3000, b.temp_1_ref = 2950, b.raw_offset = 5200, b.k_const = 340, b.k_lin = -30, b.k_quad = 12;
    b.temp_2 = 2800, b.k_scale = -1000, b.index_offset = -9, b.temp_2_ref = 2790;
    out.push_back({"T2 below T1", b, convex_curve()});
    return out;
}

// A class-D frame holding every 16-bit count five times (640 x 512).
bytes class_d_file(const class_d_variant &v) {
    // 640 x 512 is 327680 pixels, exactly five times 65536.
    std::vector<uint16_t> raw(640 * 512);
    // The cast wraps every 65536, so pixel i holds i mod 65536. The class-D test relies on this
    // when it hands static_cast<uint16_t>(i) to the reference as the count of pixel i.
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint16_t>(i);
    return samples::class_d_file(samples::class_d_header(v.cal), samples::counts_payload(raw),
                                 samples::curve_payload(v.curve));
}

// A class-G frame of 256 x 256 holding every 16-bit count once: the 14-bit
// range and the counts above it, which wrap in the engine's 16-bit steps.
constexpr uint32_t g_side = 256;
// 256 x 256 is 65536, so pixel i holds count i with no wrap. The same g_side is given both as the
// frame size and to class_g_block, and the tests rebuild that block with the same arguments when
// they decode the record.
bytes class_g_file(const class_g_variant &v) {
    std::vector<uint16_t> raw(g_side * g_side);
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint16_t>(i);
    return samples::class_g_file(g_side, g_side, samples::class_g_block(v.cal, g_side, g_side),
                                 samples::counts_payload(raw), samples::curve_payload(v.curve));
}

// Converts float parameters to the integer units the reference stores. The argument order must
// match ref::store, not the field order of the struct.
ref::stored_params stored(const RADX_MEASUREMENT_PARAMS_t &p) {
    return ref::store(p.distance, p.humidity, p.emissivity, p.reflection);
}

// Owns one libradx context for the lifetime of a test scope. The constructor records the create
// status instead of throwing, so callers assert on status before using h.
class front_handle {
public:
    explicit front_handle(const bytes &file) {
        status = radx_create_from_rjpeg(file.data(), static_cast<int32_t>(file.size()), &h);
    }
    ~front_handle() {
        // Only a non-null handle is destroyed, so a failed create that leaves h null does not
        // reach radx_destroy.
        if (h != nullptr) radx_destroy(h);
    }
    RADX_CONTEXT_t *h = nullptr;
    int32_t status = -1;
};

// Mismatches are counted and the first few described, so that one wrong
// step does not print a hundred thousand lines.
class mismatches {
public:
    template <typename A, typename B>
    void check(bool equal, size_t at, const A &got, const B &want) {
        if (equal) return;
        // Every mismatch is counted, but the position and both values are written only for the
        // first five.
        if (++count_ <= 5) text_ << "\n  at " << at << ": plug-in " << got << ", reference " << want;
    }
    size_t count() const { return count_; }
    std::string text() const { return text_.str(); }

private:
    size_t count_ = 0;
    std::ostringstream text_;
};

// Compares bit patterns rather than using ==. That makes 0.0f and -0.0f differ, and lets identical
// NaN bit patterns match, so the plug-in must reproduce the model's float exactly.
bool same_float(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// ---- Every count through libradx ---------------------------------------

TEST(ReferenceClassD, EveryCountThroughLibradx) {
    const auto variants = class_d_variants();
    for (size_t vi = 0; vi < variants.size(); ++vi) {
        const auto &v = variants[vi];
        // The file and the header passed to the reference come from the same calibration, so both
        // sides start from identical header bytes.
        const bytes file = class_d_file(v);
        const bytes header = samples::class_d_header(v.cal);
        front_handle img(file);
        ASSERT_EQ(img.status, 0) << v.name;
        std::vector<int16_t> tenths(640 * 512);
        std::vector<float> celsius(640 * 512);
        for (size_t ci = 0; ci < class_d_params().size(); ++ci) {
            if (!runs(vi, ci)) continue;
            const auto &c = class_d_params()[ci];
            SCOPED_TRACE(std::string(v.name) + ", " + c.name);
            // Decoded afresh for each parameter set, so the values one set applies do not carry
            // into the next.
            ref::class_d_header h = ref::decode_class_d(header.data());
            ref::apply(h, stored(c.p));
            const ref::table want_table = ref::d_table(h, v.curve);
            // The status the plug-in reports for the parameters must equal the status the
            // reference predicts when it builds the table.
            EXPECT_EQ(radx_set_measurement_params(img.h, &c.p), want_table.status);

            ref::class_d_terms k{};
            ASSERT_EQ(ref::d_terms(h, v.curve, k), 0);
            ASSERT_NE(k.c0, 0);
            // Buffer sizes are given in bytes: two per int16 tenth here, four per float in the
            // next call.
            ASSERT_EQ(radx_measure(img.h, tenths.data(), static_cast<int32_t>(tenths.size() * 2)), 0);
            ASSERT_EQ(radx_measure_ex(img.h, celsius.data(), static_cast<int32_t>(celsius.size() * 4)), 0);
            mismatches t, f;
            for (size_t i = 0; i < tenths.size(); i += stride) {
                // The reference computes the float first and derives the tenths from it with
                // d_tenths_of, so both plug-in outputs are checked against one model value.
                const float want = ref::d_celsius(h, k, v.curve, static_cast<uint16_t>(i));
                t.check(tenths[i] == ref::d_tenths_of(want), i, tenths[i], ref::d_tenths_of(want));
                f.check(same_float(celsius[i], want), i, celsius[i], want);
            }
            EXPECT_EQ(t.count(), 0u) << "measure" << t.text();
            EXPECT_EQ(f.count(), 0u) << "measure_ex" << f.text();
        }
    }
}

TEST(ReferenceClassG, EveryCountThroughLibradx) {
    const auto variants = class_g_variants();
    for (size_t vi = 0; vi < variants.size(); ++vi) {
        const auto &v = variants[vi];
        const bytes file = class_g_file(v);
        // Decoded from the same block bytes the file carries, built with the same calibration and
        // the same 256 x 256 size.
        const ref::class_g_record r = ref::decode_class_g(samples::class_g_block(v.cal, g_side, g_side).data());
        front_handle img(file);
        ASSERT_EQ(img.status, 0) << v.name;
        std::vector<int16_t> tenths(g_side * g_side);
        std::vector<float> celsius(g_side * g_side);
        for (size_t ci = 0; ci < class_g_params().size(); ++ci) {
            if (!runs(vi, ci)) continue;
            const auto &c = class_g_params()[ci];
            SCOPED_TRACE(std::string(v.name) + ", " + c.name);
            const ref::stored_params p = stored(c.p);
            // The stored parameters as engine words. They decide both whether the engine accepts
            // the set and which per-count value the reference gives.
            const ref::class_g_words w = ref::words_of(p);
            EXPECT_EQ(radx_set_measurement_params(img.h, &c.p), ref::g_table(r, v.curve, p).status);

            // The buffer is reused across parameter sets, so it is refilled each time. That way,
            // finding 0x5A5A at index 0 after a refused set shows that this call wrote nothing
            // there.
            std::fill(tenths.begin(), tenths.end(), int16_t{0x5A5A});
            const int32_t st = radx_measure(img.h, tenths.data(), static_cast<int32_t>(tenths.size() * 2));
            const int32_t st_ex = radx_measure_ex(img.h, celsius.data(), static_cast<int32_t>(celsius.size() * 4));
            if (!ref::words_accepted(w)) {
                // The engine refuses the words; the camera reports it and
                // the caller's buffer stays as it was.
                EXPECT_LT(st, RADX_ERROR_INNER);
                EXPECT_LT(st_ex, RADX_ERROR_INNER);
                EXPECT_EQ(tenths[0], 0x5A5A);
                continue;
            }
            ASSERT_EQ(st, 0);
            ASSERT_EQ(st_ex, 0);
            const ref::class_g_terms t = ref::g_terms(r, v.curve, w);
            mismatches mt, mf;
            for (size_t i = 0; i < tenths.size(); i += stride) {
                const int16_t want = ref::g_tenths(r, t, w, v.curve, static_cast<uint16_t>(i));
                // For class G the float result is the tenths divided by 10, so measure_ex carries
                // no more precision than measure. Class D is the other way round: the tenths are
                // derived from the model's float.
                const float want_f = static_cast<float>(want) / 10.0f;
                mt.check(tenths[i] == want, i, tenths[i], want);
                mf.check(same_float(celsius[i], want_f), i, celsius[i], want_f);
            }
            EXPECT_EQ(mt.count(), 0u) << "measure" << mt.text();
            EXPECT_EQ(mf.count(), 0u) << "measure_ex" << mf.text();
        }
    }
}

TEST(ReferenceSamples, SampleFilesPixelByPixelThroughLibradx) {
    // The two sets differ in emissivity (1.0 and 0.95), which is what the trace below labels them
    // by.
    const RADX_MEASUREMENT_PARAMS_t sets[] = {{5.0f, 70.0f, 1.0f, 23.0f}, {12.0f, 40.0f, 0.95f, 30.0f}};
    for (const auto &f : samples::native_samples()) {
        SCOPED_TRACE(f.name);
        front_handle img(f.data);
        ASSERT_EQ(img.status, 0);
        RADX_RESOLUTION_t res{};
        ASSERT_EQ(radx_get_rjpeg_resolution(img.h, &res), 0);
        // Widened to size_t before the product, so the pixel count is computed in the wide type.
        const size_t n = size_t{res.width} * res.height;
        std::vector<uint16_t> raw(n);
        // The counts are read back from the file itself rather than generated, so the reference
        // sees exactly the counts each pixel holds.
        ASSERT_EQ(radx_get_original_raw(img.h, raw.data(), static_cast<int32_t>(n * 2)), 0);
        const std::vector<int16_t> curve = samples::native_curve();
        std::vector<int16_t> tenths(n);
        std::vector<float> celsius(n);
        for (const auto &p : sets) {
            SCOPED_TRACE(p.emissivity);
            ASSERT_EQ(radx_set_measurement_params(img.h, &p), 0);
            ASSERT_EQ(radx_measure(img.h, tenths.data(), static_cast<int32_t>(n * 2)), 0);
            ASSERT_EQ(radx_measure_ex(img.h, celsius.data(), static_cast<int32_t>(n * 4)), 0);
            mismatches mt, mf;
            // The kind string chooses the model, and any kind other than "class-d" is checked as
            // class G. The reference side assumes the sample files were written with default
            // calibration and the native curve.
            if (f.kind == "class-d") {
                ref::class_d_header h = ref::decode_class_d(samples::class_d_header({}).data());
                ref::apply(h, stored(p));
                ref::class_d_terms k{};
                ASSERT_EQ(ref::d_terms(h, curve, k), 0);
                for (size_t i = 0; i < n; i += stride) {
                    const float want = ref::d_celsius(h, k, curve, raw[i]);
                    mt.check(tenths[i] == ref::d_tenths_of(want), i, tenths[i], ref::d_tenths_of(want));
                    mf.check(same_float(celsius[i], want), i, celsius[i], want);
                }
            } else {
                const ref::class_g_record r =
                    ref::decode_class_g(samples::class_g_block({}, res.width, res.height).data());
                const ref::class_g_words w = ref::words_of(stored(p));
                const ref::class_g_terms t = ref::g_terms(r, curve, w);
                for (size_t i = 0; i < n; i += stride) {
                    const int16_t want = ref::g_tenths(r, t, w, curve, raw[i]);
                    mt.check(tenths[i] == want, i, tenths[i], want);
                    mf.check(same_float(celsius[i], static_cast<float>(want) / 10.0f), i, celsius[i], want / 10.0f);
                }
            }
            EXPECT_EQ(mt.count(), 0u) << "measure" << mt.text();
            EXPECT_EQ(mf.count(), 0u) << "measure_ex" << mf.text();
        }
    }
}

// ---- Discrete tables and both lookups ---------------------------------

std::unique_ptr<ir_camera> open_camera(const bytes &file) {
    ir_rjpeg_info info;
    // A parse failure yields nullptr. Each test asserts on that before using the camera.
    if (ir_parse_rjpeg_from_data(file.data(), static_cast<int32_t>(file.size()), info) != 0) return nullptr;
    std::unique_ptr<ir_camera> cam;
    // Only class_d_id selects ir_camera_qv40r, and every other id opens as ir_camera_vql. The
    // parsed info is moved in and not used afterwards.
    if (info.class_id == class_d_id) {
        cam = std::make_unique<ir_camera_qv40r>(std::move(info));
    } else {
        cam = std::make_unique<ir_camera_vql>(std::move(info));
    }
    // Must run before any parameters are set. A nonzero init_error_count after it is treated as a
    // failed open.
    cam->init_common_child();
    if (cam->init_error_count != 0) return nullptr;
    return cam;
}

void expect_same_table(ir_camera &cam, const ref::table &want) {
    // Length and temperature axis must match before entries are compared entry by entry, so the
    // index loop below cannot run past the end of ad_lut.
    ASSERT_EQ(cam.lut_length, want.ad.size());
    ASSERT_EQ(cam.temp_lut, want.temp);
    mismatches m;
    for (size_t i = 0; i < want.ad.size(); ++i) m.check(cam.ad_lut[i] == want.ad[i], i, cam.ad_lut[i], want.ad[i]);
    ASSERT_EQ(m.count(), 0u) << "ad_lut" << m.text();
    // An empty table ends the check after the size and entry comparisons, with no lookups.
    if (want.ad.empty()) return;

    mismatches to_temp;
    // The counter is uint32_t so that c <= 65535 can turn false. A uint16_t counter would wrap
    // from 65535 to 0 and never stop.
    for (uint32_t c = 0; c <= 65535; c += static_cast<uint32_t>(stride)) {
        const float got = cam.convert_ad_to_temp(static_cast<uint16_t>(c));
        const float exp = ref::ad_to_temp(want, static_cast<uint16_t>(c));
        to_temp.check(same_float(got, exp), c, got, exp);
    }
    EXPECT_EQ(to_temp.count(), 0u) << "convert_ad_to_temp" << to_temp.text();

    // Every tenth of the table and beyond, plus values between tenths and
    // on both sides of zero, where truncation and rounding part.
    mismatches to_ad;
    // The range reaches 30 tenths (3.0 degC) past each end of the table's temperature axis, so
    // lookups off both ends are compared too.
    const int32_t lo = want.temp.front() - 30, hi = want.temp.back() + 30;
    for (int32_t t10 = lo; t10 <= hi; t10 += static_cast<int32_t>(stride)) {
        // For example, t10 = -1 with frac 0.05 gives -0.05. That lies just on the other side of
        // zero, where truncating and rounding to tenths give different answers.
        for (const float frac : {0.0f, 0.05f, -0.05f, 0.099f}) {
            const float celsius = static_cast<float>(t10) / 10.0f + frac;
            const uint16_t got = cam.convert_temp_to_ad(celsius);
            const uint16_t exp = ref::temp_to_ad(want, celsius);
            // The reported position is the offset from lo, not the tenths themselves, and all four
            // fractions of one tenth share that position.
            to_ad.check(got == exp, static_cast<size_t>(t10 - lo), got, exp);
        }
    }
    EXPECT_EQ(to_ad.count(), 0u) << "convert_temp_to_ad" << to_ad.text();
}

TEST(ReferenceClassD, DiscreteTableAndLookups) {
    const auto variants = class_d_variants();
    for (size_t vi = 0; vi < variants.size(); ++vi) {
        const auto &v = variants[vi];
        // One camera per variant takes every parameter set in turn, so each set_measurement_params
        // must fully replace the table of the previous set.
        auto cam = open_camera(class_d_file(v));
        ASSERT_NE(cam, nullptr) << v.name;
        for (size_t ci = 0; ci < class_d_params().size(); ++ci) {
            if (!runs(vi, ci)) continue;
            const auto &c = class_d_params()[ci];
            SCOPED_TRACE(std::string(v.name) + ", " + c.name);
            ref::class_d_header h = ref::decode_class_d(samples::class_d_header(v.cal).data());
            ref::apply(h, stored(c.p));
            const ref::table want = ref::d_table(h, v.curve);
            EXPECT_EQ(cam->set_measurement_params(c.p), want.status);
            expect_same_table(*cam, want);
        }
    }
}

TEST(ReferenceClassG, DiscreteTableAndLookups) {
    const auto variants = class_g_variants();
    for (size_t vi = 0; vi < variants.size(); ++vi) {
        const auto &v = variants[vi];
        auto cam = open_camera(class_g_file(v));
        ASSERT_NE(cam, nullptr) << v.name;
        const ref::class_g_record r = ref::decode_class_g(samples::class_g_block(v.cal, g_side, g_side).data());
        for (size_t ci = 0; ci < class_g_params().size(); ++ci) {
            if (!runs(vi, ci)) continue;
            const auto &c = class_g_params()[ci];
            SCOPED_TRACE(std::string(v.name) + ", " + c.name);
            // For class G the reference table is built straight from the record, the curve and the
            // stored parameters, with no words step between them.
            const ref::table want = ref::g_table(r, v.curve, stored(c.p));
            EXPECT_EQ(cam->set_measurement_params(c.p), want.status);
            expect_same_table(*cam, want);
        }
    }
}

TEST(ReferenceSetters, StoredUnits) {
    // Scaled in single precision, then truncated.
    struct row {
        RADX_MEASUREMENT_PARAMS_t p;
        uint16_t distance, humidity, emissivity;
        int16_t reflection;
    };
    const row rows[] = {
        {{5.0f, 70.0f, 1.0f, 23.0f}, 5, 70, 100, 230},
        {{1.0f, 20.0f, 0.1f, -40.0f}, 1, 20, 10, -400},
        {{25.0f, 100.0f, 0.95f, 500.0f}, 25, 100, 95, 5000},
        {{7.9f, 55.5f, 0.29f, 31.37f}, 7, 55, 29, 313},
        {{12.5f, 60.0f, 0.99f, 25.1f}, 12, 60, 99, 251},
        // 0.53f x 100 is 52.999996 in single precision: stored as 52.
        {{3.0f, 33.3f, 0.53f, -0.05f}, 3, 33, 52, 0},
        {{3.0f, 33.3f, 0.59f, -0.05f}, 3, 33, 58, 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.p.emissivity);
        const ref::stored_params s = stored(r.p);
        EXPECT_EQ(s.distance, r.distance);
        EXPECT_EQ(s.humidity, r.humidity);
        EXPECT_EQ(s.emissivity, r.emissivity);
        EXPECT_EQ(s.reflection, r.reflection);

        // A fresh sample camera for each row, so the stored fields read back belong to this row's
        // parameters alone.
        auto cam = open_camera(class_d_file(class_d_variants()[0]));
        ASSERT_NE(cam, nullptr);
        ASSERT_EQ(cam->set_measurement_params(r.p), 0);
        EXPECT_EQ(cam->measure_params.distance, r.distance);
        EXPECT_EQ(cam->measure_params.humidity, r.humidity);
        EXPECT_EQ(cam->measure_params.emissivity, r.emissivity);
        EXPECT_EQ(cam->measure_params.reflection, r.reflection);
    }
}

// ---- The curve engine's exports -----------------------------------------

struct engine_input {
    bytes line;
    std::vector<uint16_t> raw;
    std::vector<int16_t> curve;
    // ctx points into this struct's own vectors, so those vectors must stay alive and unresized
    // while ctx is in use.
    RADX_GUIDE_CONTEXT_t ctx{};
};

// The parameter line packed here from the file's block (not by the camera).
void make_engine_input(const class_g_variant &v, engine_input &in) {
    const bytes block = samples::class_g_block(v.cal, g_side, g_side);
    // Layout of the 88 bytes: three fixed bytes, a zero at 3, 8 block bytes at 4, 12 at 12 and 60
    // at 24. That fills up to byte 83 and leaves 84 to 87 zero.
    in.line.assign(88, 0);
    in.line[0] = 0xAA;
    in.line[1] = 0x55;
    in.line[2] = 0x38;
    // Copied from offsets 1172, 1186 and 1200 of the block. Those offsets are only valid because
    // the block is built with the same calibration and g_side the tests decode.
    for (int i = 0; i < 8; ++i) in.line[4 + i] = block[1172 + i];
    for (int i = 0; i < 12; ++i) in.line[4 + 8 + i] = block[1186 + i];
    for (int i = 0; i < 60; ++i) in.line[4 + 20 + i] = block[1200 + i];
    in.raw.resize(g_side * g_side);
    // Pixel i holds count i, the same 0 to 65535 ramp as the class-G file.
    for (size_t i = 0; i < in.raw.size(); ++i) in.raw[i] = static_cast<uint16_t>(i);
    in.curve = v.curve;
    in.ctx.name = "Plug";
    in.ctx.raw = in.raw.data();
    in.ctx.params = in.line.data();
    in.ctx.curve = in.curve.data();
    // Narrowed to uint16_t, which 256 fits.
    in.ctx.width = static_cast<uint16_t>(g_side);
    in.ctx.height = static_cast<uint16_t>(g_side);
}

TEST(ReferenceEngine, ExportsAgreeOnEdgeWords) {
    struct words_case {
        const char *name;
        RADX_GUIDE_PARAMS_t w;
    };
    // The words are handed to the engine directly, bypassing the setters. That lets values such as
    // distance 5000 or humidity 0 reach it in stored units.
    const words_case cases[] = {
        {"emiss 100 skips the step", {5, 70, 100, 230, 230}},
        {"emiss 99 divides by 100", {5, 70, 99, 230, 230}},
        {"emiss 1", {5, 70, 1, 230, 230}},
        {"reflected 20 above air: air", {5, 70, 80, 250, 230}},
        {"reflected 21 above air: reflected", {5, 70, 80, 251, 230}},
        {"reflected 20 below air: air", {5, 70, 80, 210, 230}},
        {"reflected 21 below air: reflected", {5, 70, 80, 209, 230}},
        {"hot air, cold reflection", {5, 70, 80, -400, 1000}},
        {"distance 5: factor 1", {5, 60, 100, 230, 230}},
        {"distance 5000", {5000, 60, 90, 230, 230}},
        {"humidity 0", {30, 0, 90, 5500, -400}},
        {"humidity 100", {30, 100, 90, 230, 230}},
    };
    for (const auto &v : class_g_variants()) {
        engine_input in;
        make_engine_input(v, in);
        const ref::class_g_record r = ref::decode_class_g(samples::class_g_block(v.cal, g_side, g_side).data());
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(v.name) + ", " + c.name);
            // Built field by field in the order distance, humidity, emissivity, reflected and air.
            // Every case must be accepted by the reference, so the engine calls below are asserted
            // to succeed.
            const ref::class_g_words w{c.w.distance, c.w.rel_hum, c.w.emiss, c.w.reflected_temp,
                                       c.w.atmospheric_temp};
            ASSERT_TRUE(ref::words_accepted(w));
            const ref::class_g_terms t = ref::g_terms(r, v.curve, w);

            std::vector<int16_t> frame(in.raw.size());
            // One call converts the whole ramp, including the counts above 16383.
            ASSERT_EQ(ir_image_temp_measurement_guide(&in.ctx, &c.w, frame.data()), 0);
            mismatches m;
            for (size_t i = 0; i < frame.size(); i += stride) {
                const int16_t want = ref::g_tenths(r, t, w, v.curve, in.raw[i]);
                m.check(frame[i] == want, i, frame[i], want);
            }
            EXPECT_EQ(m.count(), 0u) << "frame" << m.text();

            // Points agree with the frame; the inverse over the curve's whole
            // span and beyond, and at the ends of the 16-bit range.
            int16_t point = 0;
            // 16383 is the top of the 14-bit range.
            ASSERT_EQ(ir_image_point_measurement_guide(&in.ctx, &c.w, 16383, &point), 0);
            EXPECT_EQ(point, ref::g_tenths(r, t, w, v.curve, 16383));
            mismatches inv;
            std::vector<int32_t> temps;
            // Runs from 40 degC below the curve's first entry to 40 degC above its last, in steps
            // of three tenths times the stride.
            for (int32_t t10 = v.curve.front() - 400; t10 <= v.curve.back() + 400; t10 += 3 * static_cast<int32_t>(stride))
                temps.push_back(t10);
            // Adds both ends of int16 and the pair -273.5 and -273.6 degC, so extreme tenths reach
            // the inverse as well.
            for (const int32_t t10 : {-32768, -2735, -2736, 0, 5500, 32767}) temps.push_back(t10);
            for (const int32_t t10 : temps) {
                // Preset to 0xFFFF, so an output the engine never wrote shows up as a mismatch.
                uint16_t got = 0xFFFF;
                ASSERT_EQ(ir_image_temp_convert_ad_guide(&in.ctx, &c.w, static_cast<int16_t>(t10), &got), 0);
                const uint16_t want = ref::g_count(r, t, w, v.curve, static_cast<int16_t>(t10));
                // Offset by 32768, so negative tenths print as non-negative positions.
                inv.check(got == want, static_cast<size_t>(t10 + 32768), got, want);
            }
            EXPECT_EQ(inv.count(), 0u) << "inverse" << inv.text();
        }
        // No words: the record's defaults and 23.0 degC air.
        SCOPED_TRACE(std::string(v.name) + ", record defaults");
        const ref::class_g_words w{r.distance_default, r.rel_hum_default, r.emiss_default, r.reflected_default, 230};
        const ref::class_g_terms t = ref::g_terms(r, v.curve, w);
        for (const uint16_t count : {0, 1, 4900, 8000, 16383, 40000, 65535}) {
            int16_t got = 0;
            // A null word pointer makes the engine use the record's defaults, which the words
            // built above reproduce for the reference.
            ASSERT_EQ(ir_image_point_measurement_guide(&in.ctx, nullptr, count, &got), 0);
            EXPECT_EQ(got, ref::g_tenths(r, t, w, v.curve, count)) << count;
        }
    }
}

TEST(ReferenceEngine, HandWorkedSamplePoints) {
    // The sample record: T1 = T2 = 25.00, drift slope 3 over no drift, K
    // = trunc(1 x 0.35) = 0, E = 0, B = 0 + 100; I0 = 6000 (the first entry
    // of 25.0 on the curve i / 8 - 500). At 70 % and 5 m: H = 0.998, F = 1.
    // Count 4900: v = 4900 - 5000 - 0 + 0 + 100 = 0, g = 6000, h =
    // trunc(5988.0) = 5988, index 5988 -> 5988 / 8 - 500 = 248 (24.8).
    // Count 4901: g = 6001, h = trunc(5988.998) = 5988, the same 248.
    // Count 0: v = -4900, g = 1100, h = 1097 -> 137 - 500 = -363.
    const auto v = class_g_variants()[0];
    const ref::class_g_record r = ref::decode_class_g(samples::class_g_block(v.cal, g_side, g_side).data());
    const ref::class_g_words w{5, 70, 100, 230, 230};
    const ref::class_g_terms t = ref::g_terms(r, v.curve, w);
    EXPECT_EQ(t.s, 0);
    EXPECT_EQ(t.k, 0);
    EXPECT_EQ(t.e, 0);
    EXPECT_EQ(t.b, 100);
    EXPECT_EQ(t.i0, 6000);
    // Exact float equality: the reference must produce exactly the float nearest 0.998.
    EXPECT_EQ(t.h, 0.998f);
    EXPECT_EQ(t.f, 1.0f);
    EXPECT_EQ(ref::g_tenths(r, t, w, v.curve, 4900), 248);
    EXPECT_EQ(ref::g_tenths(r, t, w, v.curve, 4901), 248);
    EXPECT_EQ(ref::g_tenths(r, t, w, v.curve, 0), -363);
    // Inverse of 24.8: index 5984 (first entry of 248), h = trunc(5984 /
    // 0.998) = 5995, g = 5995, a = -5 x 100 / 100, count = -5 - 100 + 5000.
    EXPECT_EQ(ref::g_count(r, t, w, v.curve, 248), 4895);

    // At 60 % and 5 m both factors are exactly 1: count 4900 reads index
    // 6000 itself, 25.0 degC, and 25.0 comes back as count 4900. At 10 m
    // F = ((5 x 2 + 30) x 5 + 10000) / 10000 = 1.02: index trunc(6000 /
    // 1.02) = 5882 -> 235.
    engine_input in;
    make_engine_input(v, in);
    struct row {
        RADX_GUIDE_PARAMS_t w;
        uint16_t count;
        int16_t tenths;
    };
    // At unit factors the index is count + 1100. So 4907 reads index 6007, and 6007 / 8 - 500 =
    // 250, while 4908 reads 6008, and 6008 / 8 - 500 = 251. Counts 4900 to 4907 therefore all read
    // 250.
    const row rows[] = {
        {{5, 60, 100, 230, 230}, 4900, 250},
        {{5, 60, 100, 230, 230}, 4907, 250},
        {{5, 60, 100, 230, 230}, 4908, 251},
        {{10, 60, 100, 230, 230}, 4900, 235},
        {{5, 60, 100, 230, 230}, 0, -363},   // index 1100 -> 137 - 500
    };
    for (const auto &rw : rows) {
        const ref::class_g_words ww{rw.w.distance, rw.w.rel_hum, rw.w.emiss, rw.w.reflected_temp,
                                    rw.w.atmospheric_temp};
        const ref::class_g_terms tt = ref::g_terms(r, v.curve, ww);
        EXPECT_EQ(ref::g_tenths(r, tt, ww, v.curve, rw.count), rw.tenths) << rw.count;
        int16_t got = 0;
        // The engine must give the same rows from the same variant's context.
        ASSERT_EQ(ir_image_point_measurement_guide(&in.ctx, &rw.w, rw.count, &got), 0);
        EXPECT_EQ(got, rw.tenths) << rw.count;
    }
    const RADX_GUIDE_PARAMS_t unit{5, 60, 100, 230, 230};
    const ref::class_g_terms tu = ref::g_terms(r, v.curve, {5, 60, 100, 230, 230});
    EXPECT_EQ(tu.h, 1.0f);
    EXPECT_EQ(tu.f, 1.0f);
    uint16_t count = 0;
    // The inverse of 250 at unit factors is 4900, the first of the eight counts that read 250.
    ASSERT_EQ(ir_image_temp_convert_ad_guide(&in.ctx, &unit, 250, &count), 0);
    EXPECT_EQ(count, 4900);
}

TEST(ReferenceClassD, HandWorkedSamplePoints) {
    // The sample header at 5 m, 70 %: Tref = 25.0, o0 = 0, o2 = 0, o3 = 1,
    // o4 = 1 x (1 x 2025 / 100000 + 1 + 450 / 100000) = 1.02475; the
    // shutter's 25.0 is curve entry 6000 (first of 250), so c0 = 24000.
    // o1 = P(6.2) - P(6.0) = (19.22 + 74.4) - (18 + 72) = 3.62.
    const auto v = class_d_variants()[0];
    ref::class_d_header h = ref::decode_class_d(samples::class_d_header(v.cal).data());
    ref::class_d_terms k{};
    ASSERT_EQ(ref::d_terms(h, v.curve, k), 0);
    EXPECT_EQ(k.c0, 24000);
    // o1 and o4 come from float arithmetic, so they are compared within a tolerance rather than
    // bit for bit.
    EXPECT_NEAR(k.o1, 3.62f, 1e-4f);
    EXPECT_NEAR(k.o4, 1.02475f, 1e-6f);
    // Count 24000: x = (24000 - 3.62) / 1.02475 = 23416.8..., i4 = 23417,
    // index round(5854.25) = 5854 -> 5854 / 8 - 500 = 231, 23.1 degC.
    EXPECT_EQ(ref::d_tenths_of(ref::d_celsius(h, k, v.curve, 24000)), 231);
    // Count 0 and below the offset: x < 0, entry 0, -50.0 degC.
    EXPECT_NEAR(ref::d_celsius(h, k, v.curve, 0), -50.0f, 1e-3f);
}

TEST(ReferenceClassD, InverseAsWrittenLosesRepeatedIntervals) {
    // Why the inverse resumes one index back: at emissivity 0.5 two
    // neighbouring tenths often share a curve interval, and a search that
    // starts past the previous result finds nothing and returns index 0.
    const auto v = class_d_variants()[0];
    ref::class_d_header h = ref::decode_class_d(samples::class_d_header(v.cal).data());
    ref::apply(h, ref::store(5.0f, 70.0f, 0.5f, 23.0f));
    std::vector<int16_t> tenths;
    // 301 target tenths, from 10.0 to 40.0 degC one tenth apart. A correct inverse over this
    // rising run gives non-decreasing counts.
    for (int16_t t = 100; t <= 400; ++t) tenths.push_back(t);
    std::vector<uint16_t> as_written, mended;
    // false runs the search as written and true runs the version that resumes one index back. Only
    // the second is expected to come out sorted.
    ASSERT_EQ(ref::d_inverse(h, v.curve, tenths, as_written, false), 0);
    ASSERT_EQ(ref::d_inverse(h, v.curve, tenths, mended, true), 0);
    EXPECT_FALSE(std::is_sorted(as_written.begin(), as_written.end()));
    EXPECT_TRUE(std::is_sorted(mended.begin(), mended.end()));
}

}  // namespace
