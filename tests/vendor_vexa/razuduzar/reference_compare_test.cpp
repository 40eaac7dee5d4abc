// The exported temperature and pixel-format arithmetic against the plain model
// of reference_model.cpp, bit for bit, over broad sweeps of inputs. Each sweep
// counts its disagreements and prints the first few, so that one wrong branch
// shows up as one readable failure rather than thousands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "duzevivize.h"
#include "razuduzar.h"
#include "reference_model.h"

namespace {

// Compares bit patterns, so 0.0 and -0.0 differ while identical NaNs match; every sweep requires
// bit-for-bit agreement.
bool same(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Collects disagreements of one sweep.
struct tally {
    int64_t cases = 0;
    int64_t wrong = 0;
    // Holds the descriptions of the first eight disagreements only.
    std::ostringstream first;

    // what() formats the case, only when it disagrees.
    template <typename Describe> void check(bool ok, Describe what) {
        // Every check is counted, but what() is called only for the first eight failures, so
        // passing sweeps never format a message.
        ++cases;
        if (ok) return;
        if (wrong < 8) first << "  " << what() << "\n";
        ++wrong;
    }
    // Fails on any disagreement, printing the count and the kept descriptions. It also fails if
    // nothing was checked, so an empty range cannot pass.
    void expect_clean(const char *name) const {
        EXPECT_EQ(wrong, 0) << name << ": " << wrong << " of " << cases << " disagree\n"
                            << first.str();
        EXPECT_GT(cases, 0) << name << " compared nothing";
    }
};

// The format attribute lets GCC and Clang check the arguments against the printf format string.
std::string fmt(const char *f, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char *f, ...) {
    // vsnprintf cuts longer messages to 511 characters plus the terminator.
    char buf[512];
    va_list a;
    va_start(a, f);
    std::vsnprintf(buf, sizeof buf, f, a);
    va_end(a);
    return buf;
}

// Returns n + 1 evenly spaced floats from `from` to `to`, with both ends included. Each value is
// computed as from + step * i, so rounding error does not pile up. For example, steps(0.1, 1.0,
// 0.05) has n = llround(18) = 18, giving 19 values.
std::vector<float> steps(double from, double to, double step) {
    std::vector<float> v;
    const int64_t n = std::llround((to - from) / step);
    for (int64_t i = 0; i <= n; ++i) v.push_back(static_cast<float>(from + step * i));
    return v;
}

// Axis entries, the midpoints between them, a hair inside each tolerance and
// a few distances below the first entry.
std::vector<float> distances(const float *axis, int n) {
    // These four are the short distances below the axis's first entry.
    std::vector<float> v = {0.05f, 0.1f, 0.2f, 0.2495f};
    for (int i = 0; i < n; ++i) {
        v.push_back(axis[i]);
        // A value 0.0005 below each entry probes just inside its tolerance.
        v.push_back(axis[i] - 0.0005f);
        // Midpoints and the 13.7% points come only from adjacent pairs, so nothing is added past
        // the last entry.
        if (i + 1 < n) {
            v.push_back((axis[i] + axis[i + 1]) / 2);
            v.push_back(axis[i] + (axis[i + 1] - axis[i]) * 0.137f);
        }
    }
    return v;
}

// ---- correct_table ---------------------------------------------------------

enum class grid_kind { plausible, wild };

// Tau falls with distance and, a little, with target temperature, as real
// atmospheres do; "wild" fills the grid with arbitrary 16-bit values.
std::vector<uint8_t> make_correct_table(bool fresh, grid_kind kind, uint32_t seed) {
    // The table starts zeroed at IRTEMP_CORRECT_TABLE_SIZE bytes. Its first 256 bytes form a
    // header filled with random bytes.
    std::vector<uint8_t> t(IRTEMP_CORRECT_TABLE_SIZE, 0);
    std::mt19937 rng(seed);
    for (size_t i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(rng());
    // The 16-bit value in header bytes 2 and 3 is stored little-endian. It is 64 to 163 for the
    // fresh layout and 0 to 63 for the other.
    const uint16_t head = fresh ? static_cast<uint16_t>(64 + rng() % 100) : static_cast<uint16_t>(rng() % 64);
    t[2] = static_cast<uint8_t>(head & 0xff);
    t[3] = static_cast<uint8_t>(head >> 8);
    // The fresh grid is 42 rows by 88 columns and the other is 56 by 64. Column k pairs with
    // axis[k] of the matching distance axis.
    const int rows = fresh ? 42 : 56, cols = fresh ? 88 : 64;
    const float *axis = fresh ? ref::new_dist_axis : ref::old_dist_axis;
    for (int r = 0; r < rows; ++r) {
        for (int k = 0; k < cols; ++k) {
            uint16_t v;
            if (kind == grid_kind::wild) {
                v = static_cast<uint16_t>(rng());
            } else {
                // alpha grows with the row, so tau falls a little down the rows as well as with
                // distance. The random factor, 0.98 to 0.9998, adds jitter.
                const double alpha = 0.004 + 0.00002 * r;
                const double tau = std::exp(-alpha * axis[k]) * 16384.0 * (0.98 + 0.02 * (rng() % 100) / 100.0);
                // Clamped to at least 1, so no plausible entry is zero.
                v = static_cast<uint16_t>(std::max(1.0, tau));
            }
            // Entries follow the header as row-major little-endian 16-bit words. For example, row
            // 1, column 0 of the fresh grid starts at 256 + 2 x 88 = 432.
            const size_t at = 256 + 2 * (static_cast<size_t>(r) * cols + k);
            t[at] = static_cast<uint8_t>(v & 0xff);
            t[at + 1] = static_cast<uint8_t>(v >> 8);
        }
    }
    return t;
}

// ---- radiometric correction --------------------------------------------

TEST(ReferenceCompare, TempCorrectAndItsInverse) {
    // Forward and reverse results go to separate tallies, so each reports its own disagreements.
    tally fwd, rev;
    const uint16_t taus[] = {1, 100, 4096, 8192, 12000, 15000, 16383, 16384, 20000, 65535};
    const auto temps = steps(-40.0, 600.0, 0.25);
    const auto emss = steps(0.1, 1.0, 0.05);
    // Steps of 5.0 are exact in float, so this runs 13 ambient values from -5 to 55.
    for (float ta = -5.0f; ta <= 55.0f; ta += 5.0f)
        for (uint16_t tau : taus)
            for (float ems : emss)
                for (float t : temps) {
                    float want = 0, got = 0;
                    bool ok_ref = ref::temp_correct(ems, tau, ta, t, want);
                    bool ok_lib = temp_correct(ems, tau, ta, t, &got) == 0;
                    // A case passes when both sides refuse, or when both accept with identical
                    // bits. Acceptance by one side alone is a disagreement.
                    fwd.check(ok_ref == ok_lib && (!ok_ref || same(want, got)),
                              [&] { return fmt("temp_correct(%g,%u,%g,%g): ref %d %.9g lib %d %.9g", ems, tau,
                                  ta, t, ok_ref, want, ok_lib, got); });
                    // Both outputs are reset so a forward result cannot pass as a reverse one.
                    want = got = 0;
                    ok_ref = ref::reverse_temp_correct(ems, tau, ta, t, want);
                    ok_lib = reverse_temp_correct(ems, tau, ta, t, &got) == 0;
                    rev.check(ok_ref == ok_lib && (!ok_ref || same(want, got)),
                              [&] { return fmt("reverse_temp_correct(%g,%u,%g,%g): ref %d %.9g lib %d %.9g", ems,
                                  tau, ta, t, ok_ref, want, ok_lib, got); });
                }
    fwd.expect_clean("temp_correct");
    rev.expect_clean("reverse_temp_correct");
}

struct table_case {
    const char *name;
    bool fresh;
    grid_kind kind;
    uint32_t seed;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const table_case &c, std::ostream *os) { *os << c.name; }

// The fixture is parameterized over the four table layouts instantiated below.
class EnhanceCompare : public ::testing::TestWithParam<table_case> {};

// Every temperature against every distance of the layout's axis, the other
// conditions cycling through their ranges.
TEST_P(EnhanceCompare, TemperatureByDistance) {
    const table_case c = GetParam();
    const auto table = make_correct_table(c.fresh, c.kind, c.seed);
    // The distance list is built from the same axis and length as the table's columns.
    const auto dists = distances(c.fresh ? ref::new_dist_axis : ref::old_dist_axis, c.fresh ? 88 : 64);
    const auto temps = steps(-40.0, 600.0, 0.5);
    const auto emss = steps(0.1, 1.0, 0.05);
    const auto hums = steps(0.0, 1.0, 0.05);
    const auto tas = steps(-5.0, 55.0, 2.5);
    tally tl;
    size_t n = 0;
    for (float d : dists)
        for (float t : temps) {
            // The running n cycles the conditions: emissivity changes every case, humidity every
            // third and ambient every seventh. Neighbouring cases thus mix conditions without a
            // full cross.
            ++n;
            const ref::env e{d, emss[n % emss.size()], hums[(n / 3) % hums.size()],
                             tas[(n / 7) % tas.size()], 20.0f};
            // The library struct and the model's env get the same five values in the same order.
            const env_correct_param p{e.dist, e.ems, e.hum, e.ta, e.tu};
            float want = 0, got = 0;
            const bool ok_ref = ref::enhance_distance_temp_correct(e, table.data(), t, want);
            const bool ok_lib = enhance_distance_temp_correct(&p, table.data(), IRTEMP_CORRECT_TABLE_SIZE,
                                                              t, &got) == 0;
            tl.check(ok_ref == ok_lib && (!ok_ref || same(want, got)),
                     [&] { return fmt("d=%.9g t=%.9g ems=%g hum=%g ta=%g: ref %d %.9g lib %d %.9g", d, t, e.ems,
                         e.hum, e.ta, ok_ref, want, ok_lib, got); });
        }
    tl.expect_clean(c.name);
}

// The full cross of the conditions at a handful of temperatures and distances.
TEST_P(EnhanceCompare, ConditionsCross) {
    const table_case c = GetParam();
    const auto table = make_correct_table(c.fresh, c.kind, c.seed);
    // Pairs such as -0.01 with 0.0 and 136.999 with 137.0 sit just either side of 0 and 137.
    const float temps[] = {-40.0f, -25.0f, -0.01f, 0.0f, 36.6f, 136.999f, 137.0f, 400.0f, 600.0f};
    // Distances include values just below, at and beyond 50, and far past the grid.
    const float dists[] = {0.25f, 1.0f, 2.1f, 25.0f, 49.9995f, 50.0f, 55.0f, 300.0f, 1000.0f};
    tally tl;
    for (float t : temps)
        for (float d : dists)
            for (float ems : steps(0.1, 1.0, 0.1))
                for (float hum : steps(0.0, 1.0, 0.1))
                    for (float ta : steps(-5.0, 55.0, 5.0)) {
                        const ref::env e{d, ems, hum, ta, 25.0f};
                        const env_correct_param p{d, ems, hum, ta, 25.0f};
                        float want = 0, got = 0;
                        const bool ok_ref = ref::enhance_distance_temp_correct(e, table.data(), t, want);
                        const bool ok_lib = enhance_distance_temp_correct(
                                                &p, table.data(), IRTEMP_CORRECT_TABLE_SIZE, t, &got) == 0;
                        tl.check(ok_ref == ok_lib && (!ok_ref || same(want, got)),
                                 [&] { return fmt("d=%.9g t=%.9g ems=%g hum=%g ta=%g: ref %d %.9g lib %d %.9g", d,
                                     t, ems, hum, ta, ok_ref, want, ok_lib, got); });
                    }
    tl.expect_clean(c.name);
}

// Every 16-bit count as the plug-in converts it before correcting.
TEST_P(EnhanceCompare, EveryCount) {
    const table_case c = GetParam();
    const auto table = make_correct_table(c.fresh, c.kind, c.seed);
    const ref::env conditions[] = {
        {5.0f, 0.95f, 0.7f, 25.0f, 25.0f},
        {0.25f, 1.0f, 0.0f, -5.0f, -5.0f},
        {25.0f, 0.5f, 1.0f, 55.0f, 55.0f},
    };
    tally tl;
    for (const auto &e : conditions) {
        const env_correct_param p{e.dist, e.ems, e.hum, e.ta, e.tu};
        for (uint32_t v = 0; v <= 0xffff; ++v) {
            // Count to Celsius as count / 16 - 273.15, rounded to float before and after the
            // subtraction. For example, 4370 gives 273.125 - 273.15 = -0.025.
            const float t = static_cast<float>(static_cast<float>(v * 0.0625) - 273.15);
            float want = 0, got = 0;
            const bool ok_ref = ref::enhance_distance_temp_correct(e, table.data(), t, want);
            const bool ok_lib =
                enhance_distance_temp_correct(&p, table.data(), IRTEMP_CORRECT_TABLE_SIZE, t, &got) == 0;
            tl.check(ok_ref == ok_lib && (!ok_ref || same(want, got)),
                     [&] { return fmt("count %u d=%g: ref %d %.9g lib %d %.9g", v, e.dist, ok_ref, want, ok_lib, got); });
        }
    }
    tl.expect_clean(c.name);
}

// Fixed seeds 11 to 14 make every run build the same tables. The name generator gives each
// instance its case name.
INSTANTIATE_TEST_SUITE_P(Layouts, EnhanceCompare,
                         ::testing::Values(table_case{"old_plausible", false, grid_kind::plausible, 11},
                                           table_case{"new_plausible", true, grid_kind::plausible, 12},
                                           table_case{"old_wild", false, grid_kind::wild, 13},
                                           table_case{"new_wild", true, grid_kind::wild, 14}),
                         [](const auto &info) { return std::string(info.param.name); });

// NaN and infinities anywhere are refused by both, and the output keeps the
// caller's value.
TEST(ReferenceCompare, NonFiniteInputsAreRefused) {
    const auto table = make_correct_table(true, grid_kind::plausible, 15);
    // A direct table of IRTEMP_AMBIENT_TABLE_ENTRIES values, all 12000.
    const std::vector<uint16_t> direct(IRTEMP_AMBIENT_TABLE_ENTRIES, 12000);
    const float bad[] = {std::nanf(""), INFINITY, -INFINITY};
    for (float b : bad) {
        // Each of the five values (distance, emissivity, humidity, ambient, target temperature) in
        // turn becomes non-finite while the rest stay ordinary.
        for (int field = 0; field < 5; ++field) {
            float v[5] = {5.0f, 0.95f, 0.5f, 25.0f, 36.6f};
            v[field] = b;
            const ref::env e{v[0], v[1], v[2], v[3], 25.0f};
            const env_correct_param p{v[0], v[1], v[2], v[3], 25.0f};
            // got is prefilled with -123, so any write during a refusal shows.
            float want = 0, got = -123.0f;
            EXPECT_FALSE(ref::enhance_distance_temp_correct(e, table.data(), v[4], want)) << field;
            EXPECT_EQ(enhance_distance_temp_correct(&p, table.data(), IRTEMP_CORRECT_TABLE_SIZE, v[4], &got), -1)
                << "field " << field << " = " << b;
            EXPECT_EQ(got, -123.0f);
        }
        // One out value is shared by all five calls, so a write by any of them fails the check
        // after them.
        float out = -123.0f;
        EXPECT_EQ(temp_correct(b, 16384, 20.0f, 30.0f, &out), -1);
        EXPECT_EQ(temp_correct(1.0f, 16384, b, 30.0f, &out), -1);
        EXPECT_EQ(temp_correct(1.0f, 16384, 20.0f, b, &out), -1);
        EXPECT_EQ(reverse_temp_correct(1.0f, 16384, b, 30.0f, &out), -1);
        EXPECT_EQ(reverse_temp_correct(1.0f, 16384, 20.0f, b, &out), -1);
        EXPECT_EQ(out, -123.0f);
        uint16_t tau = 777;
        EXPECT_EQ(read_tau(direct.data(), b, 20.0f, 5.0f, &tau), -1);
        EXPECT_EQ(read_tau(direct.data(), 0.5f, b, 5.0f, &tau), -1);
        EXPECT_EQ(read_tau(direct.data(), 0.5f, 20.0f, b, &tau), -1);
        EXPECT_EQ(read_tau_with_target_temp_and_dist(direct.data(), b, 5.0f, &tau), -1);
        EXPECT_EQ(read_tau_with_target_temp_and_dist(direct.data(), 30.0f, b, &tau), -1);
        EXPECT_EQ(tau, 777);
        // These are the coefficients of the first high_factors entry.
        const nuc_factor f{-10508, 38577000, 52429};
        uint16_t nuc = 777;
        EXPECT_EQ(calculate_nuc_with_nuc_factor(&f, b, &nuc), -1);
        EXPECT_EQ(reverse_calc_NUC_with_env_correct(&f, static_cast<double>(b), &nuc), -1);
        std::vector<uint16_t> nt;
        // The table comes from the model, so only the non-finite temperature can cause the
        // refusal.
        ref::generate_high_gain_nuc_t(f.c0, f.c1, f.c2, nt);
        EXPECT_EQ(reverse_calc_NUC_with_nuc_t(nt.data(), b, &nuc), -1);
        EXPECT_EQ(nuc, 777);
    }
}

// ---- direct tables ---------------------------------------------------------

std::vector<uint16_t> random_u16(size_t n, uint32_t seed, uint16_t lo, uint16_t hi) {
    std::mt19937 rng(seed);
    std::vector<uint16_t> v(n);
    // Widening hi to 32 bits lets the modulus hi - lo + 1 reach 65536 for the full 16-bit range.
    for (auto &x : v) x = static_cast<uint16_t>(lo + rng() % (uint32_t{hi} - lo + 1));
    return v;
}

TEST(ReferenceCompare, ReadTauOverAmbientAndHumidity) {
    // One extra row so that a model reading past the grid cannot go unseen.
    for (uint32_t seed : {21u, 22u}) {
        // Seed 21 draws 3000 to 16384 and seed 22 draws the whole 16-bit range.
        const auto table = random_u16(IRTEMP_AMBIENT_TABLE_ENTRIES, seed, seed == 21 ? 3000 : 0,
                                      seed == 21 ? 16384 : 65535);
        const auto dists = distances(ref::old_dist_axis, 64);
        tally tl;
        // Humidity and ambient run past 0..1 and -5..55 on both sides, so out-of-range inputs are
        // compared too.
        for (float hum : steps(-0.05, 1.05, 0.05))
            for (float ta : steps(-10.0, 60.0, 0.5))
                for (float d : dists) {
                    uint16_t want = 0, got = 0;
                    const bool ok_ref = ref::read_tau(table.data(), hum, ta, d, want);
                    const bool ok_lib = read_tau(table.data(), hum, ta, d, &got) == 0;
                    tl.check(ok_ref == ok_lib && (!ok_ref || want == got),
                             [&] { return fmt("read_tau(h=%g, ta=%g, d=%.9g): ref %d %u lib %d %u", hum, ta, d,
                                 ok_ref, want, ok_lib, got); });
                }
        // Hand-picked edges: ambients 0.0005 around 55 and -5, and distances near 50 and at 0.25.
        for (float ta : {54.9995f, 55.0f, 55.0005f, -5.0f, -5.0005f, 49.9995f})
            for (float d : {0.25f, 49.9995f, 49.999f, 3.3f}) {
                uint16_t want = 0, got = 0;
                const bool ok_ref = ref::read_tau(table.data(), 0.4f, ta, d, want);
                const bool ok_lib = read_tau(table.data(), 0.4f, ta, d, &got) == 0;
                tl.check(ok_ref == ok_lib && (!ok_ref || want == got),
                         [&] { return fmt("read_tau(h=0.4, ta=%.9g, d=%.9g): ref %d %u lib %d %u", ta, d, ok_ref,
                             want, ok_lib, got); });
            }
        tl.expect_clean("read_tau");
    }
}

TEST(ReferenceCompare, ReadTauOverTargetTemperature) {
    for (uint32_t seed : {31u, 32u}) {
        // Seed 31 draws 3000 to 16384 and seed 32 draws the whole 16-bit range.
        const auto table = random_u16(IRTEMP_TARGET_TABLE_ENTRIES, seed, seed == 31 ? 3000 : 0,
                                      seed == 31 ? 16384 : 65535);
        const auto dists = distances(ref::old_dist_axis, 64);
        tally tl;
        // 1921 target temperatures, from -40 to 1400 in steps of 0.75.
        for (float t : steps(-40.0, 1400.0, 0.75))
            for (float d : dists) {
                uint16_t want = 0, got = 0;
                const bool ok_ref = ref::read_tau_target(table.data(), t, d, want);
                const bool ok_lib = read_tau_with_target_temp_and_dist(table.data(), t, d, &got) == 0;
                tl.check(ok_ref == ok_lib && (!ok_ref || want == got),
                         [&] { return fmt("read_tau_target(t=%.9g, d=%.9g): ref %d %u lib %d %u", t, d, ok_ref,
                             want, ok_lib, got); });
            }
        tl.expect_clean("read_tau_with_target_temp_and_dist");
    }
}

// ---- pixel formats -------------------------------------------------------

TEST(ReferenceCompare, Y14ToY8EveryValue) {
    std::vector<uint16_t> src(65536);
    for (uint32_t v = 0; v < 65536; ++v) src[v] = static_cast<uint16_t>(v);
    // A 0xaa prefill makes any output byte left unwritten visible.
    std::vector<uint8_t> got(65536, 0xaa);
    ASSERT_EQ(y14_to_y8(src.data(), 65536, got.data()), 0);
    tally tl;
    for (uint32_t v = 0; v < 65536; ++v)
        tl.check(got[v] == ref::y14_to_y8(static_cast<uint16_t>(v)),
                 [&] { return fmt("y14_to_y8(%u): ref %u lib %u", v, ref::y14_to_y8(static_cast<uint16_t>(v)), got[v]); });
    tl.expect_clean("y14_to_y8");
}

TEST(ReferenceCompare, Yuv444ToRgbEveryTriple) {
    // Each pixel is Y, U, V. With 65536 pixels per call, every U and V pair meets one Y, so the
    // 256 calls cover all 2^24 triples.
    std::vector<uint8_t> src(3 * 65536), got(3 * 65536);
    tally tl;
    for (int y = 0; y < 256; ++y) {
        for (int uv = 0; uv < 65536; ++uv) {
            src[3 * uv] = static_cast<uint8_t>(y);
            // U is the high byte of uv and V the low byte.
            src[3 * uv + 1] = static_cast<uint8_t>(uv >> 8);
            src[3 * uv + 2] = static_cast<uint8_t>(uv & 0xff);
        }
        ASSERT_EQ(yuv444_to_rgb(src.data(), 65536, got.data()), 0);
        for (int uv = 0; uv < 65536; ++uv) {
            uint8_t want[3];
            ref::yuv_to_rgb(static_cast<uint8_t>(y), static_cast<uint8_t>(uv >> 8),
                            static_cast<uint8_t>(uv & 0xff), want);
            tl.check(std::memcmp(want, &got[3 * uv], 3) == 0,
                     [&] { return fmt("yuv444_to_rgb(%d,%d,%d): ref %u,%u,%u lib %u,%u,%u", y, uv >> 8, uv & 0xff,
                         want[0], want[1], want[2], got[3 * uv], got[3 * uv + 1], got[3 * uv + 2]); });
        }
    }
    tl.expect_clean("yuv444_to_rgb");
}

TEST(ReferenceCompare, Yuv422ToRgbEveryChroma) {
    const int pairs = 65536;
    // Each 4-byte group is Y0, U, Y1, V, with one group per pair of pixels.
    std::vector<uint8_t> src(4 * pairs);
    tally tl;
    for (int y0 = 0; y0 < 256; ++y0) {
        // The second luma comes from a fixed mapping of the first so the pair differs; for
        // example, y0 = 1 gives y1 = 48.
        const int y1 = (y0 * 37 + 11) & 0xff;
        for (int uv = 0; uv < pairs; ++uv) {
            src[4 * uv] = static_cast<uint8_t>(y0);
            src[4 * uv + 1] = static_cast<uint8_t>(uv >> 8);
            src[4 * uv + 2] = static_cast<uint8_t>(y1);
            src[4 * uv + 3] = static_cast<uint8_t>(uv & 0xff);
        }
        // An odd count: the pixel without a pair of its own is neither read
        // nor written by either side.
        const int32_t count = 2 * pairs - (y0 & 1);
        // Both outputs hold 3 bytes per pixel and start as 0x5a, so bytes past count must match
        // too.
        std::vector<uint8_t> got(6 * pairs, 0x5a), want(6 * pairs, 0x5a);
        ASSERT_EQ(yuv422_to_rgb(src.data(), count, got.data()), 0);
        ref::yuv422_to_rgb(src.data(), count, want.data());
        for (int i = 0; i < 6 * pairs; ++i)
            tl.check(got[i] == want[i], [&] { return fmt("yuv422_to_rgb y0=%d byte %d: ref %u lib %u", y0, i,
                                            want[i], got[i]); });
    }
    tl.expect_clean("yuv422_to_rgb");
}

TEST(ReferenceCompare, Yuv444ToYuv422AndLumaOffset) {
    std::mt19937 rng(41);
    tally tl;
    // The counts include 1 to 5 and one 640 x 512 frame, with and without an odd extra pixel.
    for (int32_t count : {1, 2, 3, 4, 5, 640 * 512, 640 * 512 + 1}) {
        std::vector<uint8_t> src(3 * count);
        for (auto &b : src) b = static_cast<uint8_t>(rng());
        // Four bytes per pair plus four spare, all prefilled with 0x33, so any write past the
        // pairs must match the model's.
        std::vector<uint8_t> got(4 * (count / 2) + 4, 0x33), want(got);
        ASSERT_EQ(yuv444_to_yuv422(src.data(), count, got.data()), 0);
        ref::yuv444_to_yuv422(src.data(), count, want.data());
        tl.check(got == want, [&] { return fmt("yuv444_to_yuv422 count %d", count); });
    }
    // The offsets cover both int16 extremes and the values on each side of ±255 and ±256.
    const int16_t offsets[] = {-32768, -1000, -256, -255, -100, -1, 0, 1, 100, 255, 256, 1000, 32767};
    std::vector<uint8_t> src(4 * 256);
    // Y0 rises from 0 while Y1 falls from 255, so every offset drives some luma toward each end.
    // Chroma is random.
    for (int i = 0; i < 256; ++i) {
        src[4 * i] = static_cast<uint8_t>(i);
        src[4 * i + 1] = static_cast<uint8_t>(rng());
        src[4 * i + 2] = static_cast<uint8_t>(255 - i);
        src[4 * i + 3] = static_cast<uint8_t>(rng());
    }
    for (int16_t off : offsets)
        for (int32_t count : {512, 511}) {
            std::vector<uint8_t> got(src.size(), 0x77), want(src.size(), 0x77);
            ASSERT_EQ(yuv422_add_y(src.data(), count, off, got.data()), 0);
            ref::yuv422_add_y(src.data(), count, off, want.data());
            tl.check(got == want, [&] { return fmt("yuv422_add_y offset %d count %d", off, count); });
        }
    tl.expect_clean("yuv444_to_yuv422 / yuv422_add_y");
}

// ---- calibration ---------------------------------------------------------

struct factor_case {
    int32_t c0, c1, c2;
};

// NUC(T) = c0 + (c1 T + c2 T^2) / 2^20: about 2000 at 253 K and 14000 at
// 423 K for high gain, 1500 at 273 K and 15000 at 823 K for low gain; then
// variations, a falling polynomial and a steep one that overruns the table.
const factor_case high_factors[] = {
    {-10508, 38577000, 52429}, {-9000, 40000000, 40000}, {-12000, 30000000, 70000},
    {0, 20000000, 0},          {30000, -20000000, -10000}, {-200000, 400000000, 500000},
    {-20000, 38577000, 52429},
};
const factor_case low_factors[] = {
    {-2954, 14244905, 10486}, {-2000, 12000000, 14000}, {-5000, 17000000, 5000},
    {0, 8000000, 0},          {20000, -5000000, -2000}, {-100000, 200000000, 300000},
};

TEST(ReferenceCompare, NucTables) {
    tally tl;
    for (const auto &f : high_factors) {
        const nuc_factor nf{f.c0, f.c1, f.c2};
        // Prefilled with 0xbeef so unwritten entries show; the model sizes and fills want itself.
        std::vector<uint16_t> got(8192, 0xbeef), want;
        ASSERT_EQ(generate_high_gain_nuc_t(&nf, got.data()), 0);
        ref::generate_high_gain_nuc_t(f.c0, f.c1, f.c2, want);
        for (int i = 0; i < 8192; ++i)
            tl.check(got[i] == want[i], [&] { return fmt("high gain {%d,%d,%d}[%d]: ref %u lib %u", f.c0, f.c1,
                                            f.c2, i, want[i], got[i]); });
    }
    for (const auto &f : low_factors) {
        const nuc_factor nf{f.c0, f.c1, f.c2};
        std::vector<uint16_t> got(8192, 0xbeef), want;
        ASSERT_EQ(generate_low_gain_nuc_t(&nf, got.data()), 0);
        ref::generate_low_gain_nuc_t(f.c0, f.c1, f.c2, want);
        for (int i = 0; i < 8192; ++i)
            tl.check(got[i] == want[i], [&] { return fmt("low gain {%d,%d,%d}[%d]: ref %u lib %u", f.c0, f.c1,
                                            f.c2, i, want[i], got[i]); });
    }
    tl.expect_clean("generate_*_gain_nuc_t");
}

// A factor whose NUC at 273 K is negative starts the low-gain sweep below
// index 0. Those indices lie outside the table and write nothing; the table
// still rises from its first reached entry to the 823 K end. Worked by hand:
// b = -2500; i(273) = -2500 + (18365000 x 273 >> 21) = -110, i(823) = 5786;
// the sweep's last index, j = 6583, is 1614 + 6670 - 2500 = 5784 (value
// 13166), so the unreached entry 5785 takes 13166 and 5786 on hold 13168.
TEST(ReferenceCompare, LowGainSweepStartingBelowTheTable) {
    // The third low_factors entry.
    const nuc_factor f{-5000, 17000000, 5000};
    std::vector<uint16_t> table(8192, 0xbeef);
    ASSERT_EQ(generate_low_gain_nuc_t(&f, table.data()), 0);
    EXPECT_EQ(table[5784], 13166);
    EXPECT_EQ(table[5785], 13166);
    EXPECT_EQ(table[5786], 13168);
    EXPECT_EQ(table[8191], 13168);
    // Checks that the whole table never decreases.
    for (int i = 1; i < 8192; ++i) ASSERT_LE(table[i - 1], table[i]) << "entry " << i;
}

// The same for high gain, where the index is kept to 16 bits: NUC(253 K) is
// about -7500 for this factor, so the sweep starts at index -3747 and must
// not wrap to 61789 and flood the table with the 253 K value. By hand: the
// sweep ends at j = 27071 on index 4472 + 7780 - 10000 = 2252 (value 6767);
// i(423) = -10000 + 12254 = 2254 starts the 6768 tail; entry 2253, never
// reached, takes 6767.
TEST(ReferenceCompare, HighGainSweepStartingBelowTheTable) {
    // The seventh high_factors entry, left out of the other sweeps.
    const nuc_factor f{-20000, 38577000, 52429};
    std::vector<uint16_t> table(8192, 0xbeef);
    ASSERT_EQ(generate_high_gain_nuc_t(&f, table.data()), 0);
    EXPECT_EQ(table[2252], 6767);
    EXPECT_EQ(table[2253], 6767);
    EXPECT_EQ(table[2254], 6768);
    for (int i = 1; i < 8192; ++i) ASSERT_LE(table[i - 1], table[i]) << "entry " << i;
}

// A distance of 5 m enters the vapour factor as ln(5); taken in single
// precision it moved tau3 of this pixel from 14056 to 14055.
TEST(ReferenceCompare, VapourFactorTakesTheLogarithmInDouble) {
    const auto table = make_correct_table(false, grid_kind::plausible, 11);
    const ref::env e{5.0f, 0.95f, 0.7f, 25.0f, 25.0f};
    const env_correct_param p{5.0f, 0.95f, 0.7f, 25.0f, 25.0f};
    // The temperature of count 14312: 894.5 - 273.15 in float.
    const float t = static_cast<float>(14312 * 0.0625) - 273.15f;
    float want = 0, got = 0;
    ASSERT_TRUE(ref::enhance_distance_temp_correct(e, table.data(), t, want));
    ASSERT_EQ(enhance_distance_temp_correct(&p, table.data(), IRTEMP_CORRECT_TABLE_SIZE, t, &got), 0);
    EXPECT_TRUE(same(want, got)) << "ref " << want << " lib " << got;
    // tau3 = trunc(15753 x (2217 / 1425)^(ln 5 x 1.4427 x coef)) = 14056.
    uint16_t tau2 = 0;
    float t1 = 0;
    uint16_t tau1 = 0;
    // Recomputes the model's chain: tau1 at t and 5 m, then the corrected t1, then tau2 at t1,
    // whose recalculated value is the 14056 worked above.
    ASSERT_TRUE(ref::compatible_tau(table.data(), t, 5.0f, tau1));
    ASSERT_TRUE(ref::temp_correct(0.95f, tau1, 25.0f, t, t1));
    ASSERT_TRUE(ref::compatible_tau(table.data(), t1, 5.0f, tau2));
    EXPECT_EQ(tau2, 15753);
    EXPECT_EQ(ref::recalc_tau(tau2, 2217.2f, 5.0f, ref::coefficient(t1)), 14056);
}

TEST(ReferenceCompare, ReverseTableSearch) {
    tally tl;
    // Each table is swept over 6601 temperatures from -60 to 600, and all results feed the one
    // tally.
    auto sweep = [&](const std::vector<uint16_t> &table, const char *what) {
        for (float t : steps(-60.0, 600.0, 0.1)) {
            uint16_t want = 0, got = 0;
            const bool ok_ref = ref::reverse_calc_NUC_with_nuc_t(table.data(), t, want);
            const bool ok_lib = reverse_calc_NUC_with_nuc_t(table.data(), t, &got) == 0;
            tl.check(ok_ref == ok_lib && (!ok_ref || want == got),
                     [&] { return fmt("%s t=%.9g: ref %d %u lib %d %u", what, t, ok_ref, want, ok_lib, got); });
        }
    };
    for (const auto &f : high_factors) {
        std::vector<uint16_t> table;
        ref::generate_high_gain_nuc_t(f.c0, f.c1, f.c2, table);
        sweep(table, "high");
    }
    for (const auto &f : low_factors) {
        std::vector<uint16_t> table;
        ref::generate_low_gain_nuc_t(f.c0, f.c1, f.c2, table);
        sweep(table, "low");
    }
    // Tables that do not rise: falling, flat, and one whose top is only its
    // very last entry.
    std::vector<uint16_t> falling(8192), flat(8192, 5000), last_top(8192);
    for (int i = 0; i < 8192; ++i) {
        falling[i] = static_cast<uint16_t>(9000 - i / 2);
        last_top[i] = static_cast<uint16_t>(4000 + i / 4);
    }
    last_top[8191] = 6800;
    sweep(falling, "falling");
    sweep(flat, "flat");
    sweep(last_top, "last_top");
    tl.expect_clean("reverse_calc_NUC_with_nuc_t");
}

TEST(ReferenceCompare, NucFromTemperature) {
    tally tl;
    // Only the first six factors of each set are used; the seventh high-gain factor is tested on
    // its own above.
    for (const auto *set : {high_factors, low_factors})
        for (int n = 0; n < 6; ++n) {
            const auto &f = set[n];
            const nuc_factor nf{f.c0, f.c1, f.c2};
            // 71001 temperatures, from -60 to 650 in steps of 0.01.
            for (float t : steps(-60.0, 650.0, 0.01)) {
                uint16_t want = 0, got = 0;
                bool ok_ref = ref::calculate_nuc_with_nuc_factor(f.c0, f.c1, f.c2, t, want);
                bool ok_lib = calculate_nuc_with_nuc_factor(&nf, t, &got) == 0;
                tl.check(ok_ref == ok_lib && (!ok_ref || want == got),
                         [&] { return fmt("calculate_nuc {%d,%d,%d} t=%.9g: ref %d %u lib %d %u", f.c0, f.c1, f.c2,
                             t, ok_ref, want, ok_lib, got); });
                // Kelvin is taken in double for the reverse call.
                const double k = t + 273.15;
                ok_ref = ref::reverse_calc_NUC_with_env_correct(f.c0, f.c1, f.c2, k, want);
                ok_lib = reverse_calc_NUC_with_env_correct(&nf, k, &got) == 0;
                tl.check(ok_ref == ok_lib && (!ok_ref || want == got),
                         [&] { return fmt("reverse_calc_NUC_with_env_correct {%d,%d,%d} K=%.17g: ref %d %u lib %d %u",
                             f.c0, f.c1, f.c2, k, ok_ref, want, ok_lib, got); });
            }
        }
    tl.expect_clean("NUC from temperature");
}

TEST(ReferenceCompare, KeAndBeFirstForm) {
    tally tl;
    // The ambient and target values come in pairs straddling 230, 430 and 874.
    const int32_t temps[] = {229, 230, 253, 293, 373, 429, 430, 431, 600, 873, 874};
    for (const auto *set : {high_factors, low_factors})
        for (int n = 0; n < 6; n += 2) {
            const auto &f = set[n];
            const nuc_factor nf{f.c0, f.c1, f.c2};
            for (uint8_t gain : {0, 1, 2})
                for (int32_t E = 0; E <= 129; ++E)
                    for (int32_t Tau = 0; Tau <= 129; ++Tau) {
                        // The ambient index (E + Tau) % 11 and the target index (3E + 7Tau) % 11
                        // vary both with no further loop.
                        const int32_t ta = temps[(E + Tau) % 11], tu = temps[(E * 3 + Tau * 7) % 11];
                        const env_param env{E, Tau, ta, tu};
                        ref::kb want{0, 0};
                        kb_pair got{0, 0};
                        const bool ok_ref = ref::calculate_KE_and_BE(E, Tau, ta, tu, f.c0, f.c1, f.c2, gain, want);
                        const bool ok_lib = calculate_KE_and_BE(&env, &nf, gain, &got) == 0;
                        tl.check(ok_ref == ok_lib && (!ok_ref || (want.k == got.k && want.b == got.b)),
                                 [&] { return fmt("KE/BE E=%d Tau=%d Ta=%d Tu=%d gain=%u: ref %d %d,%d lib %d %d,%d", E,
                                     Tau, ta, tu, gain, ok_ref, want.k, want.b, ok_lib, got.k, got.b); });
                    }
        }
    tl.expect_clean("calculate_KE_and_BE");
}

TEST(ReferenceCompare, KeAndBeNewForm) {
    tally tl;
    // Mostly sixteen times the first form's values, such as 3680 = 230 x 16, with neighbours one
    // below or above.
    const int32_t temps[] = {3679, 3680, 4048, 4688, 5968, 6864, 6880, 6881, 9000, 13968, 13969};
    std::vector<int32_t> values = {0, 1, 2, 7, 45, 46, 1000, 2047, 2048, 8192, 16383, 16384, 16385};
    // Adds 78 spread values to the 13 edge values, 91 in all, so each gain and factor runs 8281
    // pairs.
    for (int32_t v = 3; v < 16384; v += 211) values.push_back(v);
    for (const auto *set : {high_factors, low_factors})
        for (int n = 0; n < 6; n += 2) {
            const auto &f = set[n];
            const nuc_factor nf{f.c0, f.c1, f.c2};
            for (uint8_t gain : {0, 1, 2})
                for (size_t a = 0; a < values.size(); ++a)
                    for (size_t b = 0; b < values.size(); ++b) {
                        const int32_t E = values[a], Tau = values[b];
                        const int32_t ta = temps[(a + b) % 11], tu = temps[(a * 3 + b * 7) % 11];
                        const env_param env{E, Tau, ta, tu};
                        ref::kb want{0, 0};
                        kb_pair got{0, 0};
                        const bool ok_ref = ref::calculate_new_KE_and_BE(E, Tau, ta, tu, f.c0, f.c1, f.c2, gain, want);
                        const bool ok_lib = calculate_new_KE_and_BE(&env, &nf, gain, &got) == 0;
                        tl.check(ok_ref == ok_lib && (!ok_ref || (want.k == got.k && want.b == got.b)),
                                 [&] { return fmt("new KE/BE E=%d Tau=%d Ta=%d Tu=%d gain=%u: ref %d %d,%d lib %d %d,%d",
                                     E, Tau, ta, tu, gain, ok_ref, want.k, want.b, ok_lib, got.k, got.b); });
                    }
        }
    tl.expect_clean("calculate_new_KE_and_BE");
}

TEST(ReferenceCompare, KnAndBn) {
    std::mt19937 rng(51);
    tally tl;
    for (int n = 0; n < 200000; ++n) {
        // Half plausible detector values, half anything the types allow.
        const bool wide = n % 2 != 0;
        const auto p0 = static_cast<int16_t>(wide ? rng() : 200 + rng() % 4000);
        const auto p1 = static_cast<int16_t>(wide ? rng() : rng() % 2000);
        const auto p2 = static_cast<uint16_t>(wide ? rng() : rng() % 16384);
        const auto k0 = static_cast<uint16_t>(wide ? rng() : 4000 + rng() % 2000);
        const auto k1 = static_cast<uint16_t>(wide ? rng() : 6000 + rng() % 2000);
        const auto o0 = static_cast<int32_t>(wide ? rng() : rng() % 16384);
        const auto o1 = static_cast<int32_t>(wide ? rng() : rng() % 16384);
        const kn_bn_param param{p0, p1, p2};
        const kt_info kt{k0, k1};
        ref::kb want{0, 0};
        kb_pair got{0, 0};
        const bool ok_ref = ref::calculate_Kn_and_Bn(p0, p1, p2, k0, k1, o0, o1, want);
        const bool ok_lib = calculate_Kn_and_Bn(&param, &kt, o0, o1, &got) == 0;
        // Kn and Bn must both match exactly, and refusals must match too.
        tl.check(ok_ref == ok_lib && (!ok_ref || (want.k == got.k && want.b == got.b)),
                 [&] { return fmt("Kn/Bn p=%d,%d,%u k=%u,%u o=%d,%d: ref %d %d,%d lib %d %d,%d", p0, p1, p2, k0, k1,
                     o0, o1, ok_ref, want.k, want.b, ok_lib, got.k, got.b); });
    }
    tl.expect_clean("calculate_Kn_and_Bn");
}

} // namespace
