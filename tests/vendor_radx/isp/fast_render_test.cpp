// The pipeline's per-count path against its node chain: the same input,
// settings and table through ir_process_velto_generic::process with one
// cache kept over many runs, and through process_reference, must give the
// same status, bytes, reported range and diagnostics. One cache serves all
// settings of a frame in turn, and then another frame, so that a table
// kept past a change of setting or frame shows up as a difference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "fast_render.h"
#include "isp_types.h"
#include "plugin_log.h"
#include "scene.h"

namespace radx {
namespace {

// The sanitizer build renders every third setting of a frame.
#ifdef RADX_REFERENCE_SPARSE
constexpr size_t setting_step = 3;
#else
constexpr size_t setting_step = 1;
#endif

// One named test frame: its sensor depth, its size and its counts stored low byte first, as the
// pipeline reads them from raw.
struct frame {
    std::string name;
    uint8_t depth;
    uint16_t width, height;
    std::vector<uint8_t> raw;

    // The raw buffer is twice the count list; the count list is not checked against width x
    // height.
    frame(std::string n, uint8_t d, uint16_t w, uint16_t h, const std::vector<uint16_t> &counts)
        : name(std::move(n)), depth(d), width(w), height(h), raw(counts.size() * 2) {
        for (size_t i = 0; i < counts.size(); ++i) {
            raw[2 * i] = static_cast<uint8_t>(counts[i] & 0xFF);
            raw[2 * i + 1] = static_cast<uint8_t>(counts[i] >> 8);
        }
    }
    // The returned input points into this frame's own vector, so the frame must outlive it and
    // keep raw unchanged while the input is in use.
    isp_input input() const {
        isp_input in;
        in.raw = raw.data();
        in.width = width;
        in.height = height;
        in.bit_depth = depth;
        return in;
    }
};

// Each degree sample maps linearly to offset + per_degree x t, rounded to the nearest count; for
// example 20 degC at offset 20000 and 150 a degree gives 23000.
std::vector<uint16_t> scene_counts(uint16_t w, uint16_t h, double offset, double per_degree) {
    const std::vector<float> t = samples::scene_celsius(w, h);
    std::vector<uint16_t> c(t.size());
    for (size_t i = 0; i < t.size(); ++i) c[i] = static_cast<uint16_t>(std::lround(offset + per_degree * t[i]));
    return c;
}

// Eleven frames: nine of 80 x 60, then a single pixel and a five-pixel row; scene, flat, ramp,
// noise and narrow content at both depths.
std::vector<frame> frames() {
    const uint16_t w = 80, h = 60;
    const size_t n = size_t{w} * h;
    std::vector<frame> out;
    out.emplace_back("scene16", 16, w, h, scene_counts(w, h, 20000, 150));
    out.emplace_back("scene14", 14, w, h, scene_counts(w, h, 4000, 60));
    out.emplace_back("flat16", 16, w, h, std::vector<uint16_t>(n, 24500));
    out.emplace_back("flat14_zero", 14, w, h, std::vector<uint16_t>(n, 0));
    out.emplace_back("flat16_top", 16, w, h, std::vector<uint16_t>(n, 65535));
    {
        std::vector<uint16_t> c = scene_counts(w, h, 4000, 60);
        for (size_t i = 0; i < w; ++i) c[i] = static_cast<uint16_t>(16384 + 800 * i);   // beyond 14 bits
        // The last pixel holds the top 16-bit count in a 14-bit frame, which the domain mapping
        // clamps to 255.99609375.
        c[n - 1] = 65535;
        out.emplace_back("over14", 14, w, h, c);
    }
    {
        std::vector<uint16_t> ramp(n), noise(n), narrow(n);
        // Fixed seed, so noise16 and eleven_counts14 are the same on every run.
        uint32_t x = 99;
        for (size_t i = 0; i < n; ++i) {
            // Ramp from 0 at the first pixel to 65535 at the last; i x 65535 fits size_t for n =
            // 4800.
            ramp[i] = static_cast<uint16_t>(i * 65535 / (n - 1));
            // Unsigned arithmetic wraps modulo 2^32; only the upper 16 bits of the state are used.
            x = x * 1103515245u + 12345u;
            noise[i] = static_cast<uint16_t>(x >> 16);
            // Only the 11 counts 5000 to 5010 occur, a range much narrower than one histogram bin
            // at 14 bits.
            narrow[i] = static_cast<uint16_t>(5000 + (x >> 16) % 11);
        }
        out.emplace_back("ramp16", 16, w, h, ramp);
        out.emplace_back("noise16", 16, w, h, noise);
        out.emplace_back("eleven_counts14", 14, w, h, narrow);
    }
    out.emplace_back("one_pixel16", 16, 1, 1, std::vector<uint16_t>{30000});
    // One hot outlier at 9000 among counts near 4000.
    out.emplace_back("row14", 14, 5, 1, std::vector<uint16_t>{4000, 4010, 4020, 9000, 4005});
    return out;
}

// Discrete tables: none, one count a tenth over -40..200 degC, coarse
// steps, a narrow one, and plateaus.
std::vector<std::vector<uint16_t>> tables(uint8_t depth) {
    // The same scale that scene_counts gets for each depth, so the linear tables cover the scene
    // frames: -40 degC is 14000 at 16 bits and 1600 at 14 bits.
    const double offset = depth == 16 ? 20000 : 4000, per_degree = depth == 16 ? 150 : 60;
    auto linear = [&](double from, double to) {
        std::vector<uint16_t> t;
        // One entry per tenth, floored: -40 to 200 degC gives 2401 entries and 15 to 25 degC gives
        // 101.
        for (double tenth = from * 10; tenth <= to * 10; tenth += 1)
            t.push_back(static_cast<uint16_t>(std::floor(offset + per_degree * tenth / 10)));
        return t;
    };
    // Index 0 is the empty table, passed on as no table; index 1 is the full linear table.
    std::vector<std::vector<uint16_t>> out{{}, linear(-40, 200), linear(15, 25)};
    std::vector<uint16_t> coarse;
    // 219 entries either way: every 300 counts up to 65400, or every 75 up to 16350.
    for (unsigned c = 0; c < (1u << depth); c += depth == 16 ? 300 : 75) coarse.push_back(static_cast<uint16_t>(c));
    out.push_back(coarse);
    std::vector<uint16_t> plateaus = linear(-40, 200);
    // Each entry takes the value of the first of its group of three, so counts repeat in runs of
    // three; the source index i - i % 3 is never itself changed.
    for (size_t i = 0; i < plateaus.size(); ++i) plateaus[i] = plateaus[i - i % 3];
    out.push_back(plateaus);
    return out;
}

// The thresholds below are placed relative to the frame's own lowest and highest count.
std::vector<image_processing> settings_for(const frame &f) {
    uint16_t lo = 0xFFFF, hi = 0;
    for (size_t i = 0; i + 1 < f.raw.size(); i += 2) {
        const uint16_t c = static_cast<uint16_t>(f.raw[i] | (f.raw[i + 1] << 8));
        lo = std::min(lo, c);
        hi = std::max(hi, c);
    }
    // For example lo 1000 and hi 2000 give at(0.3) = 1300.
    const auto at = [&](double k) { return static_cast<uint16_t>(lo + std::lround((hi - lo) * k)); };
    std::vector<image_processing> out;
    // 40 plain settings: ten palettes at each brightness, with 23 lying off the 0, 50 and 100
    // points.
    for (uint8_t b : {0, 50, 100, 23}) {
        for (uint8_t p = 0; p < 10; ++p) {
            image_processing s;
            s.pseudo_color = p;
            s.brightness = b;
            out.push_back(s);
        }
    }
    // Neighbouring settings differ in one threshold only, so that a table
    // kept across that one change shows.
    const uint16_t isos[][2] = {{at(0.3), at(0.6)}, {at(0.45), at(0.6)}, {at(0.45), at(0.55)},
                                {lo, at(0.5)},      {at(0.5), hi},       {hi, lo}};
    // Bars include equal ends, reversed ends and the full 16-bit range.
    const uint16_t bars[][2] = {{at(0.2), at(0.8)}, {lo, hi}, {at(0.5), at(0.5)}, {at(0.7), at(0.4)}, {0, 65535}};
    for (uint8_t p : {0, 9, 2, 7}) {
        // bar -1 leaves the colour-bar fields at their defaults.
        for (int bar = -1; bar < 5; ++bar) {
            for (const auto &i : isos) {
                image_processing s;
                s.pseudo_color = p;
                s.brightness = p == 7 ? 100 : 50;
                s.isotherm_enable = 1;
                s.isotherm_low_ad = i[0];
                s.isotherm_high_ad = i[1];
                if (bar >= 0) {
                    s.colorbar_auto = 0;
                    s.colorbar_low_ad = bars[bar][0];
                    s.colorbar_high_ad = bars[bar][1];
                }
                out.push_back(s);
                // Only for the lo-to-hi bar is each isotherm also tried disabled, adding 24
                // settings to the 144.
                if (bar == 1) {
                    s.isotherm_enable = 0;   // and the same with the isotherm off
                    out.push_back(s);
                }
            }
        }
    }
    // The stretch: automatic and every manual bar, then RGB again with the
    // isotherm thresholds set but off.
    const size_t rgb_count = out.size();
    // Every seventh of the 208 RGB settings is repeated as float output, 30 in all, so automatic
    // and manual bars both reach the stretch.
    for (size_t k = 0; k < rgb_count; k += 7) {
        image_processing s = out[k];
        s.format_output = 4;
        s.pipe_type = 1;
        out.push_back(s);
    }
    // The last setting, palette 5 with isotherm thresholds but isotherm_enable left at its
    // default, is the one WithoutACacheOfItsOwn picks with back().
    image_processing off;
    off.pseudo_color = 5;
    off.isotherm_low_ad = at(0.2);
    off.isotherm_high_ad = at(0.4);
    out.push_back(off);
    return out;
}

std::string without_prefixes(const std::string &text) {
    // A prefix of date, time, level letter, number, tag and number becomes [level][tag], so logs
    // printed at different times compare equal.
    static const std::regex prefix(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[([A-Z])\]\[\d+\]\[([^\]]*)\]\[\d+\] )");
    return std::regex_replace(text, prefix, "[$1][$2] ");
}

struct outcome {
    int32_t status = 0;
    std::vector<uint8_t> bytes;
    uint16_t low = 0, high = 0;
    std::string printed;
};

outcome run(const frame &f, const image_processing &s, const std::vector<uint16_t> &table, isp::render_cache *cache,
            bool verbose) {
    outcome o;
    // Three bytes a pixel for RGB, four for float output; both paths start from the same fill, so
    // a byte written by only one of them shows as a difference.
    o.bytes.assign(size_t{f.width} * f.height * (s.format_output == 4 ? 4 : 3), 0x5C);
    const isp_input in = f.input();
    // An empty table goes in as a null pointer with length 0.
    const uint16_t *lut = table.empty() ? nullptr : table.data();
    const auto n = static_cast<uint32_t>(table.size());
    // Raising the log threshold to V for this call alone lets the diagnostics be compared; it is
    // reset to 0 afterwards.
    if (verbose) plugin_logger().set_threshold(log::V);
    testing::internal::CaptureStdout();
    // A null cache selects the node-chain reference.
    o.status = cache != nullptr
                   ? ir_process_velto_generic::process(in, s, lut, n, o.bytes.data(), &o.low, &o.high, cache)
                   : ir_process_velto_generic::process_reference(in, s, lut, n, o.bytes.data(), &o.low, &o.high);
    o.printed = without_prefixes(testing::internal::GetCapturedStdout());
    plugin_logger().set_threshold(0);
    return o;
}

std::string describe(const image_processing &s) {
    return "palette " + std::to_string(s.pseudo_color) + " brightness " + std::to_string(s.brightness) +
           " isotherm " + std::to_string(s.isotherm_enable) + " [" + std::to_string(s.isotherm_low_ad) + ", " +
           std::to_string(s.isotherm_high_ad) + "] bar " + (s.colorbar_auto ? "auto" : "manual") + " [" +
           std::to_string(s.colorbar_low_ad) + ", " + std::to_string(s.colorbar_high_ad) + "] output " +
           std::to_string(s.format_output);
}

// A size mismatch stops only this comparison; bytes are reported up to the first difference only,
// to keep failures short.
void expect_same(const outcome &fast, const outcome &ref) {
    EXPECT_EQ(fast.status, ref.status);
    EXPECT_EQ(fast.low, ref.low);
    EXPECT_EQ(fast.high, ref.high);
    EXPECT_EQ(fast.printed, ref.printed);
    ASSERT_EQ(fast.bytes.size(), ref.bytes.size());
    for (size_t k = 0; k < fast.bytes.size(); ++k) {
        if (fast.bytes[k] != ref.bytes[k]) {
            ADD_FAILURE() << "byte " << k << ": " << int{fast.bytes[k]} << " vs " << int{ref.bytes[k]};
            break;
        }
    }
}

TEST(FastRender, OneCacheOverEverySettingAndTable) {
    for (const frame &f : frames()) {
        // One cache per frame, reused through all five tables and every setting.
        isp::render_cache cache;
        size_t k = 0;
        for (const auto &table : tables(f.depth)) {
            const auto list = settings_for(f);
            for (size_t i = 0; i < list.size(); i += setting_step) {
                const image_processing &s = list[i];
                SCOPED_TRACE(f.name + ", table of " + std::to_string(table.size()) + ", " + describe(s));
                // Every 29th run, counted across tables, is verbose, so log text is compared on a
                // sample.
                const bool verbose = ++k % 29 == 0;
                expect_same(run(f, s, table, &cache, verbose), run(f, s, table, nullptr, verbose));
            }
        }
    }
}

TEST(FastRender, OneCacheOverAlternatingFrames) {
    // A cache follows the frame it is handed (its place and size); frames of
    // both depths and several sizes in turn, with the settings changing too.
    const auto all = frames();
    isp::render_cache cache;
    for (int round = 0; round < 3; ++round) {
        for (const frame &f : all) {
            SCOPED_TRACE(f.name + " round " + std::to_string(round));
            // The -40 to 200 degC linear table, never empty, so table.data() is not null.
            const auto table = tables(f.depth)[1];
            image_processing s;
            s.pseudo_color = static_cast<uint8_t>(round * 3);
            if (round == 2) {
                s.format_output = 4;
                s.pipe_type = 1;
            }
            expect_same(run(f, s, table, &cache, false), run(f, s, table, nullptr, false));
            // The same frame read at the other depth.
            frame other = f;
            other.depth = f.depth == 16 ? 14 : 16;
            isp_input in = other.input();
            // The same bytes at the same address as f, read at the other depth.
            in.raw = f.raw.data();
            outcome fast, ref;
            // Four bytes a pixel fits either output format.
            for (outcome *o : {&fast, &ref}) o->bytes.assign(size_t{f.width} * f.height * 4, 0x5C);
            const auto n = static_cast<uint32_t>(table.size());
            fast.status = ir_process_velto_generic::process(in, s, table.data(), n, fast.bytes.data(), &fast.low,
                                                            &fast.high, &cache);
            ref.status = ir_process_velto_generic::process_reference(in, s, table.data(), n, ref.bytes.data(),
                                                                     &ref.low, &ref.high);
            expect_same(fast, ref);

            // One manual range in the 8.8 domain read at both depths: only
            // the depth tells the two tables apart.
            image_processing manual;
            manual.colorbar_auto = 0;
            manual.colorbar_low_ad = 4000;
            manual.colorbar_high_ad = 6000;
            expect_same(run(f, manual, table, &cache, false), run(f, manual, table, nullptr, false));
            // Counts are 256 a unit at 16 bits and 64 at 14, a factor of 4: for a 16-bit frame
            // read at 14 bits the range becomes 1000..1500, and for a 14-bit frame read at 16 bits
            // it becomes 16000..24000, the same domain range as 4000..6000 at the frame's own
            // depth.
            const uint16_t scale = f.depth == 16 ? 4 : 1, to = f.depth == 16 ? 1 : 4;
            manual.colorbar_low_ad = static_cast<uint16_t>(4000 / scale * to);
            manual.colorbar_high_ad = static_cast<uint16_t>(6000 / scale * to);
            for (outcome *o : {&fast, &ref}) o->bytes.assign(size_t{f.width} * f.height * 3, 0x5C);
            fast.status = ir_process_velto_generic::process(in, manual, table.data(), n, fast.bytes.data(),
                                                            &fast.low, &fast.high, &cache);
            ref.status = ir_process_velto_generic::process_reference(in, manual, table.data(), n, ref.bytes.data(),
                                                                     &ref.low, &ref.high);
            expect_same(fast, ref);
        }
    }
}

TEST(FastRender, WithoutACacheOfItsOwn) {
    for (const frame &f : frames()) {
        for (const image_processing &s : {image_processing{}, settings_for(f).back()}) {
            SCOPED_TRACE(f.name + ", " + describe(s));
            outcome fast;
            fast.bytes.assign(size_t{f.width} * f.height * 3, 0x5C);
            const isp_input in = f.input();
            fast.status =
                ir_process_velto_generic::process(in, s, nullptr, 0, fast.bytes.data(), &fast.low, &fast.high);
            outcome ref = run(f, s, {}, nullptr, false);
            // The reference's printed text is dropped because the call above printed to stdout
            // uncaptured.
            ref.printed.clear();
            expect_same(fast, ref);
        }
    }
}

}  // namespace
}  // namespace radx
