// The plug-in's pipeline against the plain reference pipeline, byte for byte
// and bit for bit, over frames of both sensor depths and every setting that
// changes the arithmetic; and the Y/Cb/Cr palette table against the public
// RGB palettes it must give back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ir_camera_qv40r.h"
#include "ir_camera_vql.h"
#include "isp_types.h"
#include "palette_knots.h"
#include "palettes.h"
#include "reference_pipeline.h"
#include "rjpeg_parser.h"
#include "samples.h"
#include "scene.h"

namespace radx {
namespace samples {
// Google Test finds this PrintTo by argument-dependent lookup in the parameter's own namespace, so
// a failing camera case is labelled by the sample's name instead of a dump of its bytes.
void PrintTo(const sample_file &f, std::ostream *os) { *os << f.name; }
}  // namespace samples

namespace {

namespace ref = reference;

// ---- the reference checked by hand -----------------------------------------

TEST(ReferenceByHand, FlatFrameWidensByAQuarter) {
    // 100.0 in the 8.8 domain: count 25600 at 16 bits, 6400 at 14 bits.
    EXPECT_EQ(ref::automatic_range(std::vector<double>(12, 100.0)).low, 99.75);
    EXPECT_EQ(ref::automatic_range(std::vector<double>(12, 100.0)).high, 100.25);
    // Near the ends of the domain the quarter widening is cut off: 0.1 - 0.25 would fall below
    // zero, so low is 0.0, and 255.9 + 0.25 would pass top, so high is top (256 - 1/256).
    EXPECT_EQ(ref::automatic_range(std::vector<double>(5, 0.1)).low, 0.0);
    EXPECT_EQ(ref::automatic_range(std::vector<double>(5, 255.9)).high, 255.99609375);
}

TEST(ReferenceByHand, TwoLevelsClipToTheImage) {
    // Half the pixels in bin 200, half in bin 600: the running sum reaches
    // 0.5 at bin 200 and 255.49609375 at bin 600.
    std::vector<double> img(8, 50.1);
    std::fill(img.begin() + 4, img.end(), 150.2);
    // The bins are quarter units: 50.1 x 4 = 200.4 lands in bin 200, whose edge is 50.0, and 150.2
    // x 4 = 600.8 lands in bin 600, whose edge is 150.0.
    const ref::range r = ref::automatic_range(img);
    EXPECT_EQ(r.low, 50.1);    // bin edge 50.0 raised to the image minimum
    EXPECT_EQ(r.high, 150.0);  // bin edge, below the maximum
}

TEST(ReferenceByHand, SnappingToTheTable) {
    // Counts 1000, 1010, ..., 1100 at 16 bits (256 counts a unit).
    std::vector<uint16_t> lut;
    for (int i = 0; i <= 10; ++i) lut.push_back(static_cast<uint16_t>(1000 + 10 * i));
    const auto n = static_cast<uint32_t>(lut.size());
    // 1005/256 .. 1095/256: low up to 1010, high down to 1090.
    ref::range r = ref::snap_to_table({1005.0 / 256, 1095.5 / 256}, 16, lut.data(), n);
    // Every value here is a count over 256, which a double holds exactly, so multiplying back by
    // 256 gives whole counts and EXPECT_EQ can compare without tolerance.
    EXPECT_EQ(r.low * 256, 1010);
    EXPECT_EQ(r.high * 256, 1090);
    // Exact entries stay.
    r = ref::snap_to_table({1020.0 / 256, 1040.0 / 256}, 16, lut.data(), n);
    EXPECT_EQ(r.low * 256, 1020);
    EXPECT_EQ(r.high * 256, 1040);
    // Outside the table: kept.
    r = ref::snap_to_table({990.0 / 256, 1040.0 / 256}, 16, lut.data(), n);
    EXPECT_EQ(r.low * 256, 990);
    // Within one step: would turn over, kept.
    r = ref::snap_to_table({1011.0 / 256, 1019.0 / 256}, 16, lut.data(), n);
    EXPECT_EQ(r.low * 256, 1011);
    EXPECT_EQ(r.high * 256, 1019);
    // A plateau alone inside the range would make it empty: kept.
    const uint16_t plateau[] = {1000, 1050, 1050, 1050, 1100};
    // Low would rise to 1050 and high would fall to the same 1050, so the snapped range would hold
    // no width at all.
    r = ref::snap_to_table({1020.0 / 256, 1080.0 / 256}, 16, plateau, 5);
    EXPECT_EQ(r.low * 256, 1020);
    EXPECT_EQ(r.high * 256, 1080);
    // Without a table: kept.
    r = ref::snap_to_table({1.5, 2.5}, 16, nullptr, 0);
    EXPECT_EQ(r.low, 1.5);
}

TEST(ReferenceByHand, TwoPixelRendering) {
    // Counts 0 and 65535 under a manual bar over the whole scale: entry 0
    // and the top of palette 0, Y 16 and 235 -> 0 and floor(1.1644 x 219).
    const uint8_t raw[4] = {0, 0, 0xFF, 0xFF};
    isp_input in;
    in.raw = raw;
    in.width = 2;
    in.height = 1;
    image_processing s;
    s.pseudo_color = 0;
    s.colorbar_auto = 0;
    s.colorbar_low_ad = 0;
    s.colorbar_high_ad = 65535;
    const ref::result r = ref::run(in, s, nullptr, 0, ref::palettes());
    // Y 235 gives 1.1644 x (235 - 16) = 255.0036, truncated to 255, and Y 16 gives 0; both entries
    // are gray, so the three channels of each pixel agree.
    const std::vector<uint8_t> want = {0, 0, 0, 255, 255, 255};
    EXPECT_EQ(r.rgb, want);
    // Brightness 0: Y 235 x 0.3 = 70.5 -> 1.1644 x 54.5 = 63.4598 -> 63.
    s.brightness = 0;
    // Index 3 is the red byte of the second pixel, the one at count 65535.
    EXPECT_EQ(ref::run(in, s, nullptr, 0, ref::palettes()).rgb[3], 63);
}

// ---- the palette table -------------------------------------------------------

double stored(const ycbcr_palette &p, int channel, int i) {
    // Channel 0 selects Y, 1 selects Cb, and any other value selects Cr.
    return channel == 0 ? p.y[i] : channel == 1 ? p.cb[i] : p.cr[i];
}

double formula(const ref::ycc &f, int channel) { return channel == 0 ? f.y : channel == 1 ? f.cb : f.cr; }

// Each stored value must be a multiple of 0.25 and lie within a quarter step of the unrounded
// BT.601 studio value of the public RGB entry.
TEST(PaletteTable, QuarterStepsNearTheStudioFormula) {
    for (int p = 0; p < 10; ++p) {
        const ycbcr_palette &pal = palette_ycbcr(p);
        for (int i = 0; i < 256; ++i) {
            const palette::rgb c = palette::entry(p, i);
            const ref::ycc f = ref::studio_formula({c.r, c.g, c.b});
            for (int ch = 0; ch < 3; ++ch) {
                SCOPED_TRACE(testing::Message() << "palette " << p << " entry " << i << " channel " << ch);
                const double v = stored(pal, ch, i);
                // Multiplying by 4 is exact in binary, so v x 4 equals its floor only when v sits
                // exactly on a quarter step.
                EXPECT_EQ(v * 4, std::floor(v * 4));
                EXPECT_LE(std::fabs(v - formula(f, ch)), 0.25);
            }
        }
    }
}

// Two paths must give back each public entry: the Y/Cb/Cr table converted by the reference's
// rounding, and the RGB table that palette_lut_rgb fills.
TEST(PaletteTable, ConvertsBackToThePublicPalettes) {
    // Value-initialised, so any entry palette_lut_rgb leaves unwritten reads as zero.
    RADX_PSEUDO_COLOR_LUT_t lut{};
    palette_lut_rgb(&lut);
    for (int p = 0; p < 10; ++p) {
        const ycbcr_palette &pal = palette_ycbcr(p);
        for (int i = 0; i < 256; ++i) {
            SCOPED_TRACE(testing::Message() << "palette " << p << " entry " << i);
            const palette::rgb want = palette::entry(p, i);
            const ref::rgb8 got = ref::table_entry_to_rgb(pal.y[i], pal.cb[i], pal.cr[i]);
            EXPECT_EQ(got.r, want.r);
            EXPECT_EQ(got.g, want.g);
            EXPECT_EQ(got.b, want.b);
            EXPECT_EQ(lut.red[p][i], want.r);
            EXPECT_EQ(lut.green[p][i], want.g);
            EXPECT_EQ(lut.blue[p][i], want.b);
        }
    }
}

TEST(PaletteTable, TellingRows) {
    const struct {
        int p, i;
        double y, cb, cr;
    } rows[] = {
        {0, 0, 16, 128, 128},          {0, 255, 235, 128, 128},     {1, 64, 60.25, 102.5, 203.5},
        {1, 128, 125.75, 64.5, 207.75}, {8, 255, 73.5, 94.75, 226.5},
    };
    // The rows pin exact table values, so a change in which neighbouring quarter step a value
    // takes shows up by name.
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << "palette " << row.p << " entry " << row.i);
        const ycbcr_palette &pal = palette_ycbcr(row.p);
        EXPECT_EQ(pal.y[row.i], row.y);
        EXPECT_EQ(pal.cb[row.i], row.cb);
        EXPECT_EQ(pal.cr[row.i], row.cr);
    }
    // Palette 0 is gray all the way: no chroma, Y rising from 16 to 235.
    const ycbcr_palette &gray = palette_ycbcr(0);
    // Cb and Cr must equal 128 exactly, and Y may repeat a value but must not fall from one entry
    // to the next.
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(testing::Message() << "entry " << i);
        EXPECT_EQ(gray.cb[i], 128);
        EXPECT_EQ(gray.cr[i], 128);
        if (i > 0) {
            EXPECT_GE(gray.y[i], gray.y[i - 1]);
        }
    }
}

TEST(PaletteTable, PublicTellingRows) {
    const struct {
        int p, i;
        uint8_t r, g, b;
    } rows[] = {{2, 128, 255, 66, 0}, {7, 128, 131, 255, 123}, {1, 128, 255, 88, 0}, {8, 192, 255, 204, 204}};
    // These rows check the public RGB palettes themselves, independent of the Y/Cb/Cr table built
    // from them.
    for (const auto &row : rows) {
        const palette::rgb c = palette::entry(row.p, row.i);
        EXPECT_EQ(c.r, row.r) << row.p << "/" << row.i;
        EXPECT_EQ(c.g, row.g) << row.p << "/" << row.i;
        EXPECT_EQ(c.b, row.b) << row.p << "/" << row.i;
    }
}

TEST(PaletteTable, SameQuarterStepsAsTheReference) {
    // Near a midpoint either neighbouring step is allowed; the pipeline's
    // colours between entries then depend on the choice, so the byte-for-byte
    // comparison below needs the same table on both sides.
    const ref::ycc_palettes &mine = ref::palettes();
    // Each differing entry is reported with both triples, and the count gives one summary failure
    // at the end.
    int differing = 0;
    for (int p = 0; p < 10; ++p) {
        const ycbcr_palette &pal = palette_ycbcr(p);
        for (int i = 0; i < 256; ++i) {
            if (pal.y[i] != mine.y[p][i] || pal.cb[i] != mine.cb[p][i] || pal.cr[i] != mine.cr[p][i]) {
                ++differing;
                ADD_FAILURE() << "palette " << p << " entry " << i << ": " << pal.y[i] << "," << pal.cb[i] << ","
                              << pal.cr[i] << " vs " << mine.y[p][i] << "," << mine.cb[p][i] << ","
                              << mine.cr[p][i];
            }
        }
    }
    EXPECT_EQ(differing, 0);
}

// ---- the pipeline against the reference ---------------------------------------

struct frame_case {
    std::string name;
    int depth;
    uint16_t width, height;
    // One count per pixel, width x height of them; SetUp packs them into raw two bytes each, low
    // byte first.
    std::vector<uint16_t> counts;
};

void PrintTo(const frame_case &c, std::ostream *os) { *os << c.name; }

// Each temperature t becomes the nearest count offset + per_degree x t; for class D, 25 degrees
// gives 20000 + 150 x 25 = 23750.
std::vector<uint16_t> scene_counts(uint16_t w, uint16_t h, double offset, double per_degree) {
    const std::vector<float> t = samples::scene_celsius(w, h);
    std::vector<uint16_t> c(t.size());
    for (size_t i = 0; i < t.size(); ++i) c[i] = static_cast<uint16_t>(std::lround(offset + per_degree * t[i]));
    return c;
}

std::vector<frame_case> frame_cases() {
    const uint16_t w = 64, h = 48;
    // In size_t so the pixel count can serve directly as a vector size and index bound.
    const size_t n = size_t{w} * h;
    std::vector<frame_case> cases;
    // Class D: 20000 + 150 counts a degree; class G: 4000 + 60 counts a degree.
    cases.push_back({"scene16", 16, w, h, scene_counts(w, h, 20000, 150)});
    cases.push_back({"scene14", 14, w, h, scene_counts(w, h, 4000, 60)});
    // The flat counts 24500 and 5801 are the ones the one_inside tables repeat, so those tables
    // put a single repeated count inside the flat frames' range.
    cases.push_back({"flat16", 16, w, h, std::vector<uint16_t>(n, 24500)});
    cases.push_back({"flat14", 14, w, h, std::vector<uint16_t>(n, 5801)});
    // 65535 at 16 bits is 255.99609375 in the 8.8 domain, the top itself, so the automatic range
    // cannot widen upward; flat14_zero tests the same at zero.
    cases.push_back({"flat16_top", 16, w, h, std::vector<uint16_t>(n, 65535)});
    cases.push_back({"flat14_zero", 14, w, h, std::vector<uint16_t>(n, 0)});
    {
        std::vector<uint16_t> c(n, 21000);
        std::fill(c.begin() + n / 2, c.end(), 26007);
        cases.push_back({"two_level16", 16, w, h, c});
        std::vector<uint16_t> g(n, 4600);
        // A third of the pixels at 4600 and two thirds at 6123, an uneven split unlike the halves
        // of the 16-bit frame.
        std::fill(g.begin() + n / 3, g.end(), 6123);
        cases.push_back({"two_level14", 14, w, h, g});
    }
    {
        // A class-G frame whose file holds counts beyond 14 bits.
        std::vector<uint16_t> c = scene_counts(w, h, 4000, 60);
        // The first row is overwritten with counts from 16384 upward, all above the 14-bit maximum
        // of 16383.
        for (size_t i = 0; i < w; ++i) c[i] = static_cast<uint16_t>(16384 + 800 * i);
        c[n - 1] = 65535;
        cases.push_back({"over14", 14, w, h, c});
    }
    {
        // Almost flat with a few outliers at both ends: the clipped sums
        // must ignore them.
        std::vector<uint16_t> c(n, 25000);
        // Every seventh pixel is raised by up to 299 counts, and the two single pixels below sit
        // far above and far below the bulk.
        for (size_t i = 0; i < n; i += 7) c[i] = static_cast<uint16_t>(25000 + (i % 300));
        c[3] = 60000;
        c[9] = 1000;
        cases.push_back({"outliers16", 16, w, h, c});
    }
    {
        std::vector<uint16_t> c(n), g(n);
        for (size_t i = 0; i < n; ++i) {
            // The ramps run from 0 at the first pixel to the full scale of each depth at the last,
            // 65535 or 16383.
            c[i] = static_cast<uint16_t>(i * 65535 / (n - 1));
            g[i] = static_cast<uint16_t>(i * 16383 / (n - 1));
        }
        cases.push_back({"ramp16", 16, w, h, c});
        cases.push_back({"ramp14", 14, w, h, g});
    }
    {
        // Counts all over the scale, and a frame eleven counts wide whose
        // stretch lands between palette entries almost everywhere.
        std::vector<uint16_t> c(n), g(n), narrow(n);
        // A fixed seed with unsigned wrap-around makes the noise the same on every run, so a
        // failure can be repeated.
        uint32_t x = 12345;
        for (size_t i = 0; i < n; ++i) {
            x = x * 1103515245u + 12345u;
            // The upper 16 bits of the state give the 16-bit count, the same bits masked to 14
            // give the 14-bit one, and modulo 11 gives one of the eleven counts 30000..30010.
            c[i] = static_cast<uint16_t>(x >> 16);
            g[i] = static_cast<uint16_t>((x >> 16) & 0x3FFF);
            narrow[i] = static_cast<uint16_t>(30000 + (x >> 16) % 11);
        }
        cases.push_back({"noise16", 16, w, h, c});
        cases.push_back({"noise14", 14, w, h, g});
        cases.push_back({"eleven_counts16", 16, w, h, narrow});
    }
    cases.push_back({"one_pixel16", 16, 1, 1, {30000}});
    // Five pixels in one row, one of them far above the rest.
    cases.push_back({"row14", 14, 5, 1, {4000, 4010, 4020, 9000, 4005}});
    return cases;
}

struct table_case {
    std::string name;
    // run_plugin and the tests turn an empty vector into a null table of length 0.
    std::vector<uint16_t> counts;   // empty: no table
};

// Discrete tables, one count for each tenth of a degree from -40.0 to 200.0.
std::vector<table_case> table_cases(int depth) {
    // The same scale as scene_counts, so the tables match the scene frames; at 16 bits, -40.0
    // gives 20000 - 6000 = 14000 and 200.0 gives 50000.
    const double offset = depth == 16 ? 20000 : 4000;
    const double per_degree = depth == 16 ? 150 : 60;
    auto linear = [&](double from, double to) {
        std::vector<uint16_t> t;
        // tenth starts at a whole number and steps by 1, so the double counter is exact and the
        // upper end is included: 2401 entries for the fine table.
        for (double tenth = from * 10; tenth <= to * 10; tenth += 1)
            t.push_back(static_cast<uint16_t>(std::floor(offset + per_degree * tenth / 10)));
        return t;
    };
    std::vector<table_case> out;
    out.push_back({"no_table", {}});
    out.push_back({"fine", linear(-40, 200)});
    {
        // Steps wider than the half unit a flat image's range spans.
        const unsigned step = depth == 16 ? 300 : 75;
        std::vector<uint16_t> t;
        // Stops before 1 << depth, so the last entry is 65400 at 16 bits and 16350 at 14 bits.
        for (unsigned c = 0; c < (1u << depth); c += step) t.push_back(static_cast<uint16_t>(c));
        out.push_back({"coarse", t});
    }
    // 15 to 25 degrees is counts 22250..23750 at 16 bits, far narrower than the scene.
    out.push_back({"narrow", linear(15, 25)});      // does not cover the scene
    {
        // Runs of equal counts, as a sensor's table has where it saturates.
        std::vector<uint16_t> t = linear(-40, 200);
        // i - i % 3 is the first index of each group of three, so indices 3, 4 and 5 all take
        // t[3]; the order of the loop keeps each source entry unchanged until read.
        for (size_t i = 0; i < t.size(); ++i) t[i] = t[i - i % 3];
        out.push_back({"plateaus", t});
    }
    // One count inside a flat frame's range, held by several entries: the
    // range would snap to nothing.
    if (depth == 16)
        out.push_back({"one_inside", {24000, 24500, 24500, 24500, 25000}});
    else
        out.push_back({"one_inside", {5700, 5801, 5801, 5801, 5900}});
    return out;
}

struct run_result {
    int32_t status;
    std::vector<uint8_t> bytes;
    uint16_t low, high;
};

run_result run_plugin(const isp_input &in, const image_processing &s, const table_case &t, size_t out_bytes) {
    // Pre-filled with 0xA5 rather than zero, so a byte the plug-in leaves unwritten does not pass
    // where the reference expects 0.
    run_result r{0, std::vector<uint8_t>(out_bytes, 0xA5), 0, 0};
    const uint16_t *lut = t.counts.empty() ? nullptr : t.counts.data();
    // The plug-in writes the rendering into bytes and reports the range it used as counts through
    // low and high, which the tests compare with the reference's counts.
    r.status = ir_process_velto_generic::process(in, s, lut, static_cast<uint32_t>(t.counts.size()), r.bytes.data(),
                                                 &r.low, &r.high);
    return r;
}

class AgainstReference : public testing::TestWithParam<frame_case> {
protected:
    // Each count is split low byte first into raw, which the input then points at; raw must
    // outlive every run in the test.
    void SetUp() override {
        const frame_case &fc = GetParam();
        raw.resize(fc.counts.size() * 2);
        for (size_t i = 0; i < fc.counts.size(); ++i) {
            raw[2 * i] = static_cast<uint8_t>(fc.counts[i] & 0xFF);
            raw[2 * i + 1] = static_cast<uint8_t>(fc.counts[i] >> 8);
        }
        in.raw = raw.data();
        in.width = fc.width;
        in.height = fc.height;
        in.bit_depth = static_cast<uint8_t>(fc.depth);
        const auto [lo, hi] = std::minmax_element(fc.counts.begin(), fc.counts.end());
        min_count = *lo;
        // At 14 bits the maximum is capped at 16383, so the over14 frame's 65535 does not push the
        // settings' isotherm and bar counts past the sensor scale.
        max_count = std::min<uint16_t>(*hi, static_cast<uint16_t>((1u << fc.depth) - 1));
    }

    // Settings worth running on this frame: every palette and brightness,
    // the isotherm with gray and colored palettes, manual bars including an
    // empty one.
    std::vector<image_processing> settings_list() const {
        std::vector<image_processing> out;
        const int span = max_count - min_count;
        // at(f) picks the count at fraction f of the frame's extent; for two_level16, span 5007
        // and at(0.5) = 21000 + lround(2503.5) = 23504.
        const auto at = [&](double f) { return static_cast<uint16_t>(min_count + std::lround(span * f)); };
        // Forty settings: each palette at brightness 0, 37, 50 and 100, everything else left at
        // its default.
        for (uint8_t p = 0; p < 10; ++p) {
            for (uint8_t b : {0, 37, 50, 100}) {
                image_processing s;
                s.pseudo_color = p;
                s.brightness = b;
                out.push_back(s);
            }
        }
        const uint16_t iso[][2] = {{at(0.3), at(0.6)}, {min_count, at(0.5)}, {at(0.5), max_count}};
        // A bar inside the frame, one on its exact extent, one reaching up to 100 counts below its
        // minimum, one of zero width, and one with low above high.
        const uint16_t bars[][2] = {{at(0.2), at(0.8)},
                                    {min_count, max_count},
                                    {static_cast<uint16_t>(min_count > 100 ? min_count - 100 : 0), at(0.1)},
                                    {at(0.5), at(0.5)},
                                    {at(0.7), at(0.4)}};
        // Four palettes x three isotherm bands x six bars, where -1 leaves the bar automatic: 72
        // settings.
        for (uint8_t p : {0, 9, 4, 2}) {
            for (const auto &i : iso) {
                for (int bar = -1; bar < 5; ++bar) {
                    image_processing s;
                    s.pseudo_color = p;
                    s.brightness = p == 4 ? 100 : 50;
                    s.isotherm_enable = 1;
                    s.isotherm_low_ad = i[0];
                    s.isotherm_high_ad = i[1];
                    if (bar >= 0) {
                        s.colorbar_auto = 0;
                        s.colorbar_low_ad = bars[bar][0];
                        s.colorbar_high_ad = bars[bar][1];
                    }
                    out.push_back(s);
                }
            }
        }
        // Fifteen more with manual bars alone, on palettes 1, 6 and 8.
        for (uint8_t p : {1, 6, 8}) {
            for (const auto &bar : bars) {
                image_processing s;
                s.pseudo_color = p;
                s.brightness = 37;
                s.colorbar_auto = 0;
                s.colorbar_low_ad = bar[0];
                s.colorbar_high_ad = bar[1];
                out.push_back(s);
            }
        }
        // The isotherm map is not read while the isotherm is off.
        image_processing off;
        // The isotherm is left disabled while its bounds are set, so the plug-in must render as if
        // the bounds were absent.
        off.pseudo_color = 5;
        off.isotherm_low_ad = at(0.2);
        off.isotherm_high_ad = at(0.4);
        out.push_back(off);
        return out;
    }

    // Spells out every field the settings list varies, so the trace names the failing case.
    static std::string describe(const image_processing &s) {
        return "palette " + std::to_string(s.pseudo_color) + " brightness " + std::to_string(s.brightness) +
               " isotherm " + std::to_string(s.isotherm_enable) + " [" + std::to_string(s.isotherm_low_ad) + ", " +
               std::to_string(s.isotherm_high_ad) + "] bar " + (s.colorbar_auto ? "auto" : "manual") + " [" +
               std::to_string(s.colorbar_low_ad) + ", " + std::to_string(s.colorbar_high_ad) + "]";
    }

    std::vector<uint8_t> raw;
    isp_input in;
    uint16_t min_count = 0, max_count = 0;
};

// Every table case against every setting: the range counts must match and every byte must agree.
TEST_P(AgainstReference, RgbBytes) {
    const size_t pixels = size_t{in.width} * in.height;
    for (const table_case &t : table_cases(GetParam().depth)) {
        for (const image_processing &s : settings_list()) {
            SCOPED_TRACE(t.name + ", " + describe(s));
            const uint16_t *lut = t.counts.empty() ? nullptr : t.counts.data();
            const ref::result want =
                ref::run(in, s, lut, static_cast<uint32_t>(t.counts.size()), ref::palettes());
            const run_result got = run_plugin(in, s, t, 3 * pixels);
            ASSERT_EQ(got.status, 0);
            EXPECT_EQ(got.low, want.low_count);
            EXPECT_EQ(got.high, want.high_count);
            for (size_t k = 0; k < 3 * pixels; ++k) {
                // Only the first differing byte of a setting is reported, so one wrong setting
                // gives one message rather than thousands.
                if (got.bytes[k] != want.rgb[k]) {
                    ADD_FAILURE() << "pixel " << k / 3 << " channel " << k % 3 << ": "
                                  << int{got.bytes[k]} << " vs reference " << int{want.rgb[k]} << " (count "
                                  << GetParam().counts[k / 3] << ")";
                    break;
                }
            }
        }
    }
}

TEST_P(AgainstReference, StretchedFloats) {
    const size_t pixels = size_t{in.width} * in.height;
    std::vector<image_processing> list;
    {
        image_processing s;   // automatic
        list.push_back(s);
        // Besides the automatic case, only the manual-bar settings are kept, so the stretch is
        // checked under fixed bar ends.
        for (const image_processing &m : settings_list())
            if (!m.colorbar_auto) list.push_back(m);
    }
    for (const table_case &t : table_cases(GetParam().depth)) {
        for (image_processing s : list) {
            // Output format 4 and pipe type 1 ask both sides for one float per pixel in place of
            // RGB bytes.
            s.format_output = 4;
            s.pipe_type = 1;
            SCOPED_TRACE(t.name + ", " + describe(s));
            const uint16_t *lut = t.counts.empty() ? nullptr : t.counts.data();
            const ref::result want =
                ref::run(in, s, lut, static_cast<uint32_t>(t.counts.size()), ref::palettes());
            const run_result got = run_plugin(in, s, t, 4 * pixels);
            ASSERT_EQ(got.status, 0);
            EXPECT_EQ(got.low, want.low_count);
            EXPECT_EQ(got.high, want.high_count);
            for (size_t i = 0; i < pixels; ++i) {
                float f;
                // Copied out with memcpy, since the byte buffer gives no float alignment.
                std::memcpy(&f, got.bytes.data() + 4 * i, sizeof f);
                uint32_t a, b;
                // Comparing bit patterns makes differences such as -0.0 against 0.0 fail too, so
                // the match is bit for bit.
                std::memcpy(&a, &f, 4);
                std::memcpy(&b, &want.floats[i], 4);
                if (a != b) {
                    ADD_FAILURE() << "pixel " << i << ": " << f << " vs reference " << want.floats[i];
                    break;
                }
                // Beyond the match with the reference, each float must lie within the 8.8 domain,
                // 0 to 256 - 1/256.
                EXPECT_GE(f, 0.0f);
                EXPECT_LE(f, 255.99609375f);
            }
        }
    }
}

// Each frame case runs as its own test, named after the case.
INSTANTIATE_TEST_SUITE_P(Frames, AgainstReference, testing::ValuesIn(frame_cases()),
                         [](const testing::TestParamInfo<frame_case> &info) { return info.param.name; });

// ---- through the camera object, on the sample files -----------------------

// The discrete-table lookups, in float as the camera keeps degrees.
uint16_t temp_to_ad(float celsius, const std::vector<int16_t> &temps, const std::vector<uint16_t> &counts) {
    const float scaled = std::trunc(celsius * 10.0f);
    const int t10 = scaled > 32767.0f ? 32767 : (scaled < -32768.0f ? -32768 : static_cast<int>(scaled));
    if (t10 <= temps.front()) return counts.front();
    if (t10 >= temps.back()) return counts.back();
    return counts[static_cast<size_t>(t10 - temps.front())];
}

// Outside the table it returns the end temperatures; inside, the scan keeps the last i with
// counts[i-1] < c <= counts[i], so with counts 1000, 1010, 1020 over tenths -400, -399, -398,
// count 1005 gives -39.9.
float ad_to_temp(uint16_t c, const std::vector<int16_t> &temps, const std::vector<uint16_t> &counts) {
    if (c <= counts.front()) return static_cast<float>(temps.front()) / 10.0f;
    if (c >= counts.back()) return static_cast<float>(temps.back()) / 10.0f;
    size_t hit = 0;
    for (size_t i = 1; i < counts.size(); ++i)
        if (counts[i - 1] < c && c <= counts[i]) hit = i;
    return static_cast<float>(temps[hit]) / 10.0f;
}

// Returns null when the file does not parse or the camera reports errors while initialising, so
// the test stops with a clear assertion instead of running on a broken camera.
std::unique_ptr<ir_camera> open_sample(const samples::sample_file &file) {
    ir_rjpeg_info info;
    if (ir_parse_rjpeg_from_data(file.data.data(), static_cast<int32_t>(file.data.size()), info) != 0) return nullptr;
    std::unique_ptr<ir_camera> cam;
    // class_d_id selects the qv40r camera; any other class opens as a vql camera.
    if (info.class_id == class_d_id)
        cam = std::make_unique<ir_camera_qv40r>(std::move(info));
    else
        cam = std::make_unique<ir_camera_vql>(std::move(info));
    cam->init_common_child();
    if (cam->init_error_count != 0) return nullptr;
    return cam;
}

struct camera_case {
    int32_t palette, brightness;
    RADX_ISOTHERM_t isotherm;
    RADX_COLOR_BAR_t bar;
};

class CameraAgainstReference : public testing::TestWithParam<samples::sample_file> {};

TEST_P(CameraAgainstReference, RenderingsAndAdaptiveRange) {
    const std::unique_ptr<ir_camera> cam = open_sample(GetParam());
    ASSERT_NE(cam, nullptr);
    ASSERT_GT(cam->lut_length, 0u);
    // Every palette once under the automatic bar, then isotherms and manual bars in both orders,
    // both ends given as degrees.
    const camera_case cases[] = {
        {0, 50, {0, 34.0f, 30.0f}, {0, 35.0f, 29.0f}},  {1, 50, {0, 34.0f, 30.0f}, {0, 35.0f, 29.0f}},
        {2, 0, {0, 34.0f, 30.0f}, {0, 35.0f, 29.0f}},   {3, 37, {0, 34.0f, 30.0f}, {0, 35.0f, 29.0f}},
        {4, 100, {0, 34.0f, 30.0f}, {0, 35.0f, 29.0f}}, {5, 50, {0, 34.0f, 30.0f}, {0, 35.0f, 29.0f}},
        {6, 50, {0, 34.0f, 30.0f}, {0, 35.0f, 29.0f}},  {7, 50, {0, 34.0f, 30.0f}, {0, 35.0f, 29.0f}},
        {8, 50, {0, 34.0f, 30.0f}, {0, 35.0f, 29.0f}},  {9, 50, {0, 34.0f, 30.0f}, {0, 35.0f, 29.0f}},
        {0, 50, {1, 45.5f, 20.1f}, {0, 35.0f, 29.0f}},  {9, 50, {1, 45.5f, 20.1f}, {1, 60.0f, -10.3f}},
        {3, 50, {1, 45.5f, 20.1f}, {0, 35.0f, 29.0f}},  {3, 100, {1, 12.7f, -4.9f}, {1, 30.0f, 0.0f}},
        {2, 50, {0, 34.0f, 30.0f}, {1, 21.7f, 20.3f}},  {7, 50, {0, 34.0f, 30.0f}, {1, 150.0f, -20.0f}},
        // Both ends beyond the table: they clamp to one count, and the
        // frame passes the stretch unchanged.
        {1, 50, {0, 34.0f, 30.0f}, {1, 400.0f, 300.0f}},
    };
    const size_t pixels = cam->pixels();
    for (const camera_case &c : cases) {
        SCOPED_TRACE(testing::Message() << "palette " << c.palette << " brightness " << c.brightness << " isotherm "
                                        << int{c.isotherm.enable} << " bar manual " << int{c.bar.manual_enable}
                                        << " [" << static_cast<double>(c.bar.low) << ", "
                                        << static_cast<double>(c.bar.high) << "]");
        // Each setter must accept its value before the rendering is compared.
        ASSERT_EQ(cam->set_pseudo_color(c.palette), 0);
        ASSERT_EQ(cam->set_enhancement_params({c.brightness}), 0);
        ASSERT_EQ(cam->set_isotherm(c.isotherm), 0);
        ASSERT_EQ(cam->set_color_bar(c.bar), 0);

        // The settings as the camera must hand them to the pipeline: stored
        // tenths turned into table counts here.
        image_processing s = cam->settings;
        if (s.isotherm_enable) {
            s.isotherm_high_ad = temp_to_ad(static_cast<float>(s.isotherm_high) / 10.0f, cam->temp_lut, cam->ad_lut);
            s.isotherm_low_ad = temp_to_ad(static_cast<float>(s.isotherm_low) / 10.0f, cam->temp_lut, cam->ad_lut);
        }
        if (!s.colorbar_auto) {
            s.colorbar_high_ad = temp_to_ad(static_cast<float>(s.colorbar_high) / 10.0f, cam->temp_lut, cam->ad_lut);
            s.colorbar_low_ad = temp_to_ad(static_cast<float>(s.colorbar_low) / 10.0f, cam->temp_lut, cam->ad_lut);
        }
        // The first pass renders RGB bytes under pipe type 0; the second below asks for the
        // stretched floats.
        s.format_output = 3;
        s.pipe_type = 0;
        const ref::result want =
            ref::run(cam->input, s, cam->ad_lut.data(), static_cast<uint32_t>(cam->ad_lut.size()), ref::palettes());
        std::vector<uint8_t> rgb(3 * pixels, 0xA5);
        ASSERT_EQ(cam->process(rgb.data(), static_cast<int32_t>(rgb.size())), 0);
        // Compared as whole vectors, so a mismatch gives one short message rather than a dump of
        // every byte.
        EXPECT_TRUE(rgb == want.rgb) << "RGB rendering differs";

        RADX_COLOR_BAR_t adaptive{};
        // Only an automatic bar has an adaptive range; its temperatures must be the reference's
        // range counts turned back through the table.
        if (s.colorbar_auto) {
            ASSERT_EQ(cam->get_color_bar_adaptive_params(adaptive), 0);
            EXPECT_EQ(adaptive.manual_enable, 0);
            // EXPECT_EQ takes its arguments by reference, which cannot bind to a member of a
            // packed record, so plain float copies are compared.
            const float high = adaptive.high, low = adaptive.low;   // the record is packed
            EXPECT_EQ(high, ad_to_temp(want.high_count, cam->temp_lut, cam->ad_lut));
            EXPECT_EQ(low, ad_to_temp(want.low_count, cam->temp_lut, cam->ad_lut));
        }

        s.format_output = 4;
        s.pipe_type = 1;
        const ref::result want_f =
            ref::run(cam->input, s, cam->ad_lut.data(), static_cast<uint32_t>(cam->ad_lut.size()), ref::palettes());
        std::vector<float> floats(pixels, -1.0f);
        // The size passed is in bytes, four per pixel, and the buffer starts at -1.0, a value
        // outside the domain the reference produces.
        ASSERT_EQ(cam->process_strech(floats.data(), static_cast<int32_t>(4 * pixels)), 0);
        EXPECT_EQ(std::memcmp(floats.data(), want_f.floats.data(), 4 * pixels), 0) << "stretched floats differ";
    }
}

// Sample names may hold characters Google Test does not allow in a test name, so every one that is
// not a letter or digit becomes an underscore.
INSTANTIATE_TEST_SUITE_P(Samples, CameraAgainstReference, testing::ValuesIn(samples::native_samples()),
                         [](const testing::TestParamInfo<samples::sample_file> &info) {
                             std::string n = info.param.name;
                             for (char &ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

}  // namespace
}  // namespace radx
