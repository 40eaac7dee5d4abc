// The `radx` program end to end: every output read back and compared with
// what the public interface returns for the same file, batch runs with a
// corrupt file among good ones, shard slices, and usage errors.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <sstream>

#include "corpus.h"
#include <radx/radx.h>
#include "test_support.h"

namespace radx::test {
namespace {

using nlohmann::json;

// The same file through the public interface, in process.
class direct {
public:
    // status keeps the first failure; res is filled only when the context was created, and
    // otherwise stays zeroed.
    explicit direct(const std::vector<uint8_t> &data) {
        status = radx_create_from_rjpeg(data.data(), static_cast<int32_t>(data.size()), &h_);
        if (status == RADX_SUCCESS) status = radx_get_rjpeg_resolution(h_, &res);
    }
    // Destroys the context only when creation gave one.
    ~direct() {
        if (h_ != nullptr) radx_destroy(h_);
    }
    RADX_CONTEXT_t *handle() const { return h_; }
    // Widened to size_t before the multiply.
    size_t pixels() const { return size_t{res.width} * res.height; }
    // Sizes the buffer to pixels times per_pixel elements and passes its length in bytes. For
    // example, 640x512 with per_pixel 3 and uint8_t gives 983040. A failed call is recorded, but
    // the buffer is still returned.
    template <class T, class F>
    std::vector<T> read(F f, size_t per_pixel = 1) {
        std::vector<T> v(pixels() * per_pixel);
        EXPECT_EQ(f(h_, v.data(), static_cast<int32_t>(v.size() * sizeof(T))), RADX_SUCCESS);
        return v;
    }
    // Float temperatures from radx_measure_ex, one per pixel, in row order.
    std::vector<float> temps() { return read<float>(radx_measure_ex); }

    // Stays -1 until the constructor stores a real status.
    RADX_STATUS_t status = -1;
    RADX_RESOLUTION_t res{};

private:
    RADX_CONTEXT_t *h_ = nullptr;
};

// The vector's bytes exactly as held in memory, so file contents are compared bit for bit in
// native byte order.
template <class T>
std::vector<uint8_t> as_bytes(const std::vector<T> &v) {
    const auto *p = reinterpret_cast<const uint8_t *>(v.data());
    return {p, p + v.size() * sizeof(T)};
}

// Runs the built command-line program and captures its exit status, standard output and standard
// error.
run_result radx(const std::vector<std::string> &args) { return run(cli_program(), args); }

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// Plain text: every command given it must fail while parsing the R-JPEG.
const std::vector<uint8_t> corrupt_file = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'R', '-', 'J', 'P', 'E', 'G', '\n'};

// ---- every kind of file ------------------------------------------------------

class EveryKind : public ::testing::TestWithParam<std::string> {
protected:
    // Skips the whole case when the corpus has no files of this kind; otherwise writes each sample
    // into the scratch directory under its own name.
    void SetUp() override {
        files = corpus(GetParam());
        if (files.empty()) GTEST_SKIP() << "no sample files of kind " << GetParam() << " yet";
        for (const auto &f : files) write_bytes(dir / f.name, f.data);
    }
    fs::path in(const corpus_file &f) const { return dir / f.name; }
    scratch_dir dir;
    std::vector<corpus_file> files;
};

// The tool's float TIFF must hold exactly the interface's temperatures, with the same dimensions
// and a 32-bit IEEE float sample format.
TEST_P(EveryKind, MeasureTiffHoldsTheInterfaceTemperatures) {
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        direct d(f.data);
        ASSERT_EQ(d.status, RADX_SUCCESS);
        const auto out = dir / (f.name + ".tiff");
        const auto r = radx({"measure", in(f).string(), "-o", out.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto t = read_tiff(out);
        EXPECT_EQ(t.width, d.res.width);
        EXPECT_EQ(t.height, d.res.height);
        EXPECT_EQ(t.bits, 32);
        EXPECT_EQ(t.sample_format, SAMPLEFORMAT_IEEEFP);
        const auto temps = d.temps();
        EXPECT_EQ(t.data, as_bytes(temps));
        // Physically possible and not flat: the sample kinds differ in their
        // scenes (a hot high-range set, distance-corrected tables).
        const auto values = as_values<float>(t.data);
        // Each value must be finite, above absolute zero and below 2000.
        for (float v : values) {
            ASSERT_TRUE(std::isfinite(v));
            ASSERT_GT(v, -273.15f);
            ASSERT_LT(v, 2000.0f);
        }
        // A single pixel cannot differ from itself, so the flatness check needs at least two.
        if (values.size() > 1) {
            EXPECT_LT(*std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()));
        }
    }
}

// The five runs differ only in their output extension and --int16, so the format is chosen from
// the extension. Each output is compared with the interface result of the matching width.
TEST_P(EveryKind, OtherMeasureFormatsAndInt16) {
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        direct d(f.data);
        ASSERT_EQ(d.status, RADX_SUCCESS);
        const auto temps = d.temps();
        const auto tenths = d.read<int16_t>(radx_measure);
        const auto npy = dir / "t.npy", raw = dir / "t.raw", csv = dir / "t.csv", i16 = dir / "i.npy",
                   i16tiff = dir / "i.tiff";
        for (const auto &args : std::vector<std::vector<std::string>>{
                 {"measure", in(f).string(), "-o", npy.string()},
                 {"measure", in(f).string(), "-o", raw.string()},
                 {"measure", in(f).string(), "-o", csv.string()},
                 {"measure", in(f).string(), "--int16", "-o", i16.string()},
                 {"measure", in(f).string(), "--int16", "-o", i16tiff.string()}}) {
            const auto r = radx(args);
            ASSERT_EQ(r.status, 0) << args.back() << ": " << r.err;
        }
        const auto n = read_npy(npy);
        EXPECT_EQ(n.descr, "<f4");
        EXPECT_EQ(n.shape, (std::vector<size_t>{d.res.height, d.res.width}));
        EXPECT_EQ(n.data, as_bytes(temps));
        EXPECT_EQ(read_bytes(raw), as_bytes(temps));
        const auto ni = read_npy(i16);
        EXPECT_EQ(ni.descr, "<i2");
        EXPECT_EQ(ni.data, as_bytes(tenths));
        const auto ti = read_tiff(i16tiff);
        EXPECT_EQ(ti.sample_format, SAMPLEFORMAT_INT);
        EXPECT_EQ(ti.data, as_bytes(tenths));
        // The CSV reads back to the very same floats, one line per row.
        std::istringstream text(read_text(csv));
        std::string line;
        size_t rows = 0, i = 0;
        while (std::getline(text, line)) {
            ++rows;
            std::istringstream cells(line);
            for (std::string cell; std::getline(cells, cell, ',');) {
                ASSERT_LT(i, temps.size());
                EXPECT_EQ(std::strtof(cell.c_str(), nullptr), temps[i]) << i;
                ++i;
            }
        }
        EXPECT_EQ(rows, d.res.height);
        EXPECT_EQ(i, temps.size());
    }
}

// The raw output is the interface's uint16 original frame; the stretch output is its float
// stretched frame, in both NPY and TIFF form.
TEST_P(EveryKind, RawAndStretchHoldTheInterfaceImages) {
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        direct d(f.data);
        ASSERT_EQ(d.status, RADX_SUCCESS);
        const auto raw_tiff = dir / "r.tiff", raw_npy = dir / "r.npy", stretch = dir / "s.npy", stretch_tiff = dir / "s.tif";
        for (const auto &args : std::vector<std::vector<std::string>>{{"raw", in(f).string(), "-o", raw_tiff.string()},
                                                                      {"raw", in(f).string(), "-o", raw_npy.string()},
                                                                      {"stretch", in(f).string(), "-o", stretch.string()},
                                                                      {"stretch", in(f).string(), "-o", stretch_tiff.string()}}) {
            const auto r = radx(args);
            ASSERT_EQ(r.status, 0) << args.back() << ": " << r.err;
        }
        const auto raw = as_bytes(d.read<uint16_t>(radx_get_original_raw));
        const auto t = read_tiff(raw_tiff);
        EXPECT_EQ(t.bits, 16);
        EXPECT_EQ(t.sample_format, SAMPLEFORMAT_UINT);
        EXPECT_EQ(t.data, raw);
        EXPECT_EQ(read_npy(raw_npy).descr, "<u2");
        EXPECT_EQ(read_npy(raw_npy).data, raw);
        d.temps();   // the tool stretches the frame its measurement corrected
        const auto s = as_bytes(d.read<float>(radx_process_strech));
        EXPECT_EQ(read_npy(stretch).data, s);
        EXPECT_EQ(read_tiff(stretch_tiff).data, s);
    }
}

TEST_P(EveryKind, RenderMatchesProcessWithPaletteAndLegend) {
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        direct d(f.data);
        ASSERT_EQ(d.status, RADX_SUCCESS);
        // Rainbow is set on the interface before processing, to match the tool's --palette
        // rainbow.
        ASSERT_EQ(radx_set_pseudo_color(d.handle(), RADX_PSEUDO_COLOR_RAINBOW), RADX_SUCCESS);
        d.temps();   // the tool measures before it renders
        const auto rgb = d.read<uint8_t>(radx_process, 3);
        const auto png = dir / "p.png", legend = dir / "l.png";
        auto r = radx({"render", in(f).string(), "--palette", "rainbow", "-o", png.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto p = read_png(png);
        EXPECT_EQ(p.width, d.res.width);
        EXPECT_EQ(p.height, d.res.height);
        EXPECT_EQ(p.rgb, rgb);

        // Palette "6" must select the same palette as "rainbow", because the legend image's rows
        // are compared with the rainbow image.
        r = radx({"render", in(f).string(), "--palette", "6", "--colorbar", "-o", legend.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto l = read_png(legend);
        ASSERT_EQ(l.height, d.res.height);
        ASSERT_GT(l.width, d.res.width);
        // The legend image keeps the height and grows wider. Each of its rows must begin with the
        // same row of the plain image, so the bar is added to the right.
        for (uint32_t y = 0; y < l.height; ++y)
            ASSERT_TRUE(std::equal(rgb.begin() + size_t{y} * d.res.width * 3, rgb.begin() + size_t{y + 1} * d.res.width * 3,
                                   l.rgb.begin() + size_t{y} * l.width * 3))
                << "row " << y;
    }
}

TEST_P(EveryKind, ManualRangeIsothermAndBrightnessReachThePlugin) {
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        direct d(f.data);
        ASSERT_EQ(d.status, RADX_SUCCESS);
        // The struct literal lists 40 before -10, while the tool takes --range as low:high. The
        // isotherm likewise gives 30 before 20 against "20:30".
        const RADX_COLOR_BAR_t bar{1, 40.0f, -10.0f};
        const RADX_ISOTHERM_t iso{1, 30.0f, 20.0f};
        const RADX_ENHANCEMENT_PARAMS_t e{80};
        ASSERT_EQ(radx_set_color_bar(d.handle(), &bar), RADX_SUCCESS);
        ASSERT_EQ(radx_set_isotherm(d.handle(), &iso), RADX_SUCCESS);
        ASSERT_EQ(radx_set_enhancement_params(d.handle(), &e), RADX_SUCCESS);
        d.temps();   // the tool measures before it renders
        const auto rgb = d.read<uint8_t>(radx_process, 3);
        const auto png = dir / "m.png";
        const auto r = radx({"render", in(f).string(), "--range", "-10:40", "--isotherm", "20:30", "--brightness", "80",
                             "-o", png.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_png(png).rgb, rgb);
    }
}

// The largest distance and emissivity in the plug-in's range must be accepted and give the same
// temperatures as the interface. One metre past the distance maximum must be refused with exit 1,
// naming the option, and write no file.
TEST_P(EveryKind, MeasurementOptionsWithinAndOutsideTheRange) {
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        direct d(f.data);
        ASSERT_EQ(d.status, RADX_SUCCESS);
        RADX_MEASUREMENT_PARAMS_RANGE_t range{};
        RADX_MEASUREMENT_PARAMS_t p{};
        ASSERT_EQ(radx_get_measurement_params_range(d.handle(), &range), RADX_SUCCESS);
        ASSERT_EQ(radx_get_measurement_params(d.handle(), &p), RADX_SUCCESS);
        p.distance = range.distance.max;
        p.emissivity = range.emissivity.max;
        ASSERT_EQ(radx_set_measurement_params(d.handle(), &p), RADX_SUCCESS);
        const auto temps = d.temps();
        const auto out = dir / "far.tiff";
        auto r = radx({"measure", in(f).string(), "--distance", std::to_string(range.distance.max), "--emissivity",
                       std::to_string(range.emissivity.max), "-o", out.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_tiff(out).data, as_bytes(temps));

        const auto refused = dir / "refused.tiff";
        r = radx({"measure", in(f).string(), "--distance", std::to_string(range.distance.max + 1.0f), "-o",
                  refused.string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(has(r.err, "--distance")) << r.err;
        EXPECT_TRUE(has(r.err, "outside the range")) << r.err;
        EXPECT_FALSE(fs::exists(refused));
    }
}

// The info JSON must report the resolution and the extremes of the temperatures the interface
// gives.
TEST_P(EveryKind, InfoAndPointReadings) {
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        direct d(f.data);
        ASSERT_EQ(d.status, RADX_SUCCESS);
        const auto temps = d.temps();
        const auto r = radx({"info", in(f).string()});
        ASSERT_EQ(r.status, 0) << r.err;
        const json j = json::parse(r.out);
        EXPECT_EQ(j["resolution"]["width"], d.res.width);
        EXPECT_EQ(j["resolution"]["height"], d.res.height);
        // The summary names the first pixel in row order holding each extreme.
        const auto lo = std::min_element(temps.begin(), temps.end());
        const auto hi = std::max_element(temps.begin(), temps.end());
        EXPECT_EQ(j["temperature"]["min"].get<float>(), *lo);
        EXPECT_EQ(j["temperature"]["max"].get<float>(), *hi);
        // Row-order index to coordinates: at width 640, index 1285 gives x 5 and y 2.
        const size_t at = static_cast<size_t>(hi - temps.begin());
        EXPECT_EQ(j["temperature"]["max_point"]["x"], at % d.res.width);
        EXPECT_EQ(j["temperature"]["max_point"]["y"], at / d.res.width);
        for (const char *key : {"camera", "vendor_tag", "plugin", "rjpeg_version", "measurement_params",
                                "measurement_params_range", "palette", "color_bar", "color_bar_adaptive", "isotherm",
                                "brightness"})
            EXPECT_TRUE(j.contains(key)) << key;

        // The bottom-right pixel, the last value in row order.
        const std::string last = std::to_string(d.res.width - 1) + "," + std::to_string(d.res.height - 1);
        const auto p = radx({"measure", in(f).string(), "--point", last, "--rect", "0,0,1,1"});
        ASSERT_EQ(p.status, 0) << p.err;
        char want[64];
        // Points are printed with two decimals.
        std::snprintf(want, sizeof want, "point %s: %.2f", last.c_str(), static_cast<double>(temps.back()));
        EXPECT_TRUE(has(p.out, want)) << p.out;
        // A 1-by-1 rectangle at the origin covers only the first pixel, so its min and max are
        // both temps[0].
        std::snprintf(want, sizeof want, "rect 0,0,1,1: min %.2f max %.2f", static_cast<double>(temps[0]),
                      static_cast<double>(temps[0]));
        EXPECT_TRUE(has(p.out, want)) << p.out;

        // One column past the last: refused, naming the option and the size.
        const auto outside = radx({"measure", in(f).string(), "--point", std::to_string(d.res.width) + ",0"});
        EXPECT_EQ(outside.status, 2);
        EXPECT_TRUE(has(outside.err, "--point")) << outside.err;
        EXPECT_TRUE(has(outside.err, std::to_string(d.res.width) + "x" + std::to_string(d.res.height))) << outside.err;
    }
}

TEST_P(EveryKind, RefusedSettingIsNamedWithItsValue) {
    // The class-G engine refuses distances below 5 m although the plug-in's
    // range starts at 1 m, and says so with an allocation status: the tool
    // names the value that was refused instead of that status.
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        direct d(f.data);
        ASSERT_EQ(d.status, RADX_SUCCESS);
        RADX_MEASUREMENT_PARAMS_RANGE_t range{};
        RADX_MEASUREMENT_PARAMS_t p{};
        ASSERT_EQ(radx_get_measurement_params_range(d.handle(), &range), RADX_SUCCESS);
        ASSERT_EQ(radx_get_measurement_params(d.handle(), &p), RADX_SUCCESS);
        p.distance = range.distance.min;
        const bool accepted = radx_set_measurement_params(d.handle(), &p) == RADX_SUCCESS;
        // Only class-g must refuse; the other kinds may accept or refuse, and the tool must match
        // whichever happened.
        if (GetParam() == "class-g") {
            EXPECT_FALSE(accepted);
        }
        // The same text is passed to the tool and expected back in its message, whatever the
        // number's default formatting.
        std::ostringstream distance;
        distance << range.distance.min;
        const auto r = radx({"measure", in(f).string(), "--distance", distance.str(), "--point", "0,0"});
        if (accepted) {
            EXPECT_EQ(r.status, 0) << r.err;
            continue;
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(has(r.err, "refused --distance " + distance.str())) << r.err;
        EXPECT_FALSE(has(r.err, "RADX_ERROR_ALLOC")) << r.err;
        // A refused setting must print nothing on standard output, not even the point reading.
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

TEST_P(EveryKind, LibraryLogLinesGoToStandardErrorNotIntoTheOutput) {
    // The libraries log to the process's standard output; with -v the
    // tool's own standard output must still hold nothing but its output.
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        for (const char *level : {"-v", "-vv"}) {
            const auto r = radx({"info", level, in(f).string()});
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_NO_THROW(json::parse(r.out)) << r.out.substr(0, 400);
            EXPECT_FALSE(r.err.empty()) << "no log lines";
        }
        const auto p = radx({"-v", "measure", in(f).string(), "--point", "0,0"});
        ASSERT_EQ(p.status, 0) << p.err;
        // The output must start with the point line and hold exactly one line, so no log line has
        // reached standard output.
        EXPECT_EQ(p.out.rfind("point 0,0: ", 0), 0u) << p.out;
        EXPECT_EQ(std::count(p.out.begin(), p.out.end(), '\n'), 1) << p.out;
        EXPECT_FALSE(p.err.empty()) << "no log lines";
    }
}

// Characters other than letters and digits become underscores in test names, so "class-g" becomes
// "class_g".
INSTANTIATE_TEST_SUITE_P(Kinds, EveryKind, ::testing::ValuesIn(corpus_kinds()),
                         [](const auto &info) {
                             std::string n = info.param;
                             for (char &c : n) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return n;
                         });

// ---- batch ------------------------------------------------------------------

class Batch : public ::testing::Test {
protected:
    // Even-numbered files go in in/ and odd-numbered ones in in/sub/. names holds each input's
    // path relative to in/, with the extension removed and forward slashes, e.g. "sub/b".
    void SetUp() override {
        files = corpus();
        if (files.empty()) GTEST_SKIP() << "no sample files yet";
        // Half the files one folder down, to see relative paths kept.
        for (size_t i = 0; i < files.size(); ++i) {
            const fs::path p = i % 2 == 0 ? dir / "in" / files[i].name : dir / "in" / "sub" / files[i].name;
            fs::create_directories(p.parent_path());
            write_bytes(p, files[i].data);
            names.push_back(fs::relative(p, dir / "in").replace_extension().generic_string());
        }
    }
    // The per-file outputs of a listing, without the survey index files.
    static std::set<std::string> file_outputs(const std::vector<std::string> &listing) {
        std::set<std::string> out;
        for (const auto &f : listing)
            if (f.rfind("index", 0) != 0) out.insert(f);
        return out;
    }
    // Three outputs per input: a PNG, a TIFF and a JSON file, all under the input's relative name.
    std::set<std::string> expected_outputs() const {
        std::set<std::string> out;
        for (const auto &n : names)
            for (const char *ext : {".png", ".tiff", ".json"}) out.insert(n + ext);
        return out;
    }
    scratch_dir dir;
    std::vector<corpus_file> files;
    std::vector<std::string> names;
};

// The broken file must make the run exit 1 and be reported by name with its status, while every
// good file is still written. expected_outputs holds nothing for broken.jpg, so any output for it
// fails the comparison.
TEST_F(Batch, CorruptFileFailsAloneWithStatusName) {
    write_bytes(dir / "in" / "sub" / "broken.jpg", corrupt_file);
    const auto r = radx({"batch", (dir / "in").string(), "-o", (dir / "out").string(), "--jobs", "3"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(has(r.err, "broken.jpg")) << r.err;
    EXPECT_TRUE(has(r.err, "RADX_ERROR_RJPEG_PARSE (-7)")) << r.err;
    EXPECT_EQ(file_outputs(list_files(dir / "out")), expected_outputs());

    // Every temperature map holds what the interface gives for its file.
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(names[i]);
        direct d(files[i].data);
        ASSERT_EQ(d.status, RADX_SUCCESS);
        const auto t = read_tiff(dir / "out" / (names[i] + ".tiff"));
        EXPECT_EQ(t.data, as_bytes(d.temps()));
        const auto p = read_png(dir / "out" / (names[i] + ".png"));
        EXPECT_EQ(p.width, d.res.width);
        const json j = json::parse(read_text(dir / "out" / (names[i] + ".json")));
        EXPECT_EQ(j["resolution"]["height"], d.res.height);
    }
}

TEST_F(Batch, AllGoodExitsZeroAndJobsDoNotChangeOutputs) {
    const auto one = radx({"batch", (dir / "in").string(), "-o", (dir / "one").string(), "--jobs", "1"});
    const auto four = radx({"batch", (dir / "in").string(), "-o", (dir / "four").string(), "--jobs", "4"});
    // Every plug-in's files one at a time, as the serialisation switch asks.
    const auto serial = radx({"batch", (dir / "in").string(), "-o", (dir / "serial").string(), "--jobs", "4",
                              "--serialize", "all"});
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(four.status, 0) << four.err;
    ASSERT_EQ(serial.status, 0) << serial.err;
    const auto a = list_files(dir / "one");
    EXPECT_EQ(file_outputs(a), expected_outputs());
    // JSON files are left out of the byte comparison; every other output must be identical
    // whatever the job count or serialisation.
    for (const auto &f : a) {
        if (!has(f, ".json")) {
            EXPECT_EQ(read_bytes(dir / "one" / f), read_bytes(dir / "four" / f)) << f;
            EXPECT_EQ(read_bytes(dir / "one" / f), read_bytes(dir / "serial" / f)) << f;
        }
    }
    // Not a terminal here: one line per file.
    EXPECT_TRUE(has(one.err, "[1/" + std::to_string(files.size()) + "] ok")) << one.err;
}

// Shard i of n takes its own part of the input. Across all n shards, the union must equal the full
// output set, and the multiset's size catches any file written twice.
TEST_F(Batch, ShardsAreDisjointAndCoverTheInput) {
    for (size_t n : {size_t{1}, size_t{2}, size_t{3}}) {
        SCOPED_TRACE(n);
        std::multiset<std::string> seen;
        for (size_t i = 0; i < n; ++i) {
            const auto out = dir / ("shard_" + std::to_string(n) + "_" + std::to_string(i));
            const auto r = radx({"batch", (dir / "in").string(), "-o", out.string(), "--shard",
                                 std::to_string(i) + "/" + std::to_string(n)});
            ASSERT_EQ(r.status, 0) << r.err;
            for (const auto &f : list_files(out))
                if (f.rfind("index", 0) != 0) seen.insert(f);
        }
        EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()), expected_outputs());
        EXPECT_EQ(seen.size(), expected_outputs().size());   // no file twice
    }
}

// A rerun after preemption: what is whole and newer than its input is left
// alone, a missing output or a replaced input brings its file back.
TEST_F(Batch, SkipExistingRedoesOnlyMissingOrStaleOutputs) {
    // Counts occurrences of part in text, restarting one character past each match.
    const auto count = [](const std::string &text, const std::string &part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    };
    const std::vector<std::string> args = {"batch", (dir / "in").string(), "-o", (dir / "out").string(),
                                           "--skip-existing"};
    const auto first = radx(args);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(count(first.err, "] skipped "), 0u) << first.err;
    EXPECT_TRUE(has(first.err, std::to_string(files.size()) + " written, 0 skipped")) << first.err;
    // The last file's PNG, whose modification time must survive the runs that skip it.
    const fs::path kept = dir / "out" / (names.back() + ".png");
    const auto kept_time = fs::last_write_time(kept);
    const std::string first_index = read_text(dir / "out" / "index.csv");

    const auto second = radx(args);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(count(second.err, "] skipped "), files.size()) << second.err;
    EXPECT_EQ(fs::last_write_time(kept), kept_time);
    // Skipped files keep their place and readings in the survey index.
    EXPECT_EQ(read_text(dir / "out" / "index.csv"), first_index);

    // One output gone, one input newer than its outputs.
    fs::remove(dir / "out" / (names[0] + ".tiff"));
    if (files.size() > 1) {
        // The input path is rebuilt from the relative name plus the sample's own extension.
        const fs::path input = dir / "in" / (names[1] + fs::path(files[1].name).extension().string());
        ASSERT_TRUE(fs::exists(input)) << input;
        // Makes the input five seconds newer than its output, so the run must treat that output as
        // stale.
        fs::last_write_time(input, fs::last_write_time(dir / "out" / (names[1] + ".json")) + std::chrono::seconds(5));
    }
    // One file for the deleted TIFF, and one more for the stale input when there is a second file.
    const size_t redone = files.size() > 1 ? 2 : 1;
    const auto third = radx(args);
    ASSERT_EQ(third.status, 0) << third.err;
    EXPECT_EQ(count(third.err, "] ok "), redone) << third.err;
    EXPECT_EQ(count(third.err, "] skipped "), files.size() - redone) << third.err;
    EXPECT_TRUE(fs::exists(dir / "out" / (names[0] + ".tiff")));
    EXPECT_EQ(file_outputs(list_files(dir / "out")), expected_outputs());
    // With two files, names.back() is the input that was made stale, so the kept PNG is rewritten;
    // only with three or more is it untouched.
    if (files.size() > 2) {
        EXPECT_EQ(fs::last_write_time(kept), kept_time);
    }
}

// Every PNG level and TIFF compression holds the images of the default
// run, in every unit and sample type, and keeps its metadata through the
// rewrite that stamps it.
TEST_F(Batch, PngLevelsAndTiffCompressionsHoldTheSameImages) {
    // Returns the ASCII value of one TIFF tag, or an empty string when the file does not open or
    // the tag is absent.
    const auto tiff_tag = [](const fs::path &p, uint32_t tag) {
        std::string text;
        TIFF *t = TIFFOpen(p.c_str(), "r");
        if (t == nullptr) return text;
        char *value = nullptr;
        if (TIFFGetField(t, tag, &value) == 1 && value != nullptr) text = value;
        TIFFClose(t);
        return text;
    };
    // form changes the unit or sample type and is shared with the plain run; options only change
    // compression. Predictors follow the expected data: floating point for float TIFFs, horizontal
    // for integer ones.
    const struct {
        std::vector<std::string> form, options;
        uint16_t compression, predictor;
    } cases[] = {
        {{}, {"--png-level", "9", "--tiff-compression", "deflate"}, COMPRESSION_ADOBE_DEFLATE, PREDICTOR_FLOATINGPOINT},
        {{}, {"--png-level", "0", "--tiff-compression", "lzw"}, COMPRESSION_LZW, PREDICTOR_FLOATINGPOINT},
        {{}, {"--png-level", "4", "--tiff-compression", "none"}, COMPRESSION_NONE, PREDICTOR_NONE},
        {{"--units", "kelvin"}, {"--tiff-compression", "lzw"}, COMPRESSION_LZW, PREDICTOR_FLOATINGPOINT},
        {{"--int16"}, {"--tiff-compression", "lzw"}, COMPRESSION_LZW, PREDICTOR_HORIZONTAL},
        {{"--uint16-centikelvin"}, {"--tiff-compression", "deflate"}, COMPRESSION_ADOBE_DEFLATE, PREDICTOR_HORIZONTAL},
    };
    int run_index = 0;
    for (const auto &c : cases) {
        std::string label;
        for (const auto &a : c.form) label += a + " ";
        for (const auto &a : c.options) label += a + " ";
        SCOPED_TRACE(label);
        std::string form_name = "plain";
        for (const auto &f : c.form) form_name += f;
        // Named after the form, so cases with the same form reuse one default run; the first three
        // cases all share "plain".
        const fs::path plain = dir / form_name;   // one default run per unit
        const fs::path packed = dir / ("packed" + std::to_string(run_index++));
        std::vector<std::string> args = {"batch", (dir / "in").string(), "--jobs", "2"};
        args.insert(args.end(), c.form.begin(), c.form.end());
        std::vector<std::string> plain_args = args, packed_args = args;
        plain_args.insert(plain_args.end(), {"-o", plain.string()});
        packed_args.insert(packed_args.end(), {"-o", packed.string()});
        packed_args.insert(packed_args.end(), c.options.begin(), c.options.end());
        if (!fs::exists(plain)) {
            const auto a = radx(plain_args);
            ASSERT_EQ(a.status, 0) << a.err;
        }
        const auto b = radx(packed_args);
        ASSERT_EQ(b.status, 0) << b.err;
        EXPECT_EQ(file_outputs(list_files(packed)), expected_outputs());
        for (const auto &n : names) {
            SCOPED_TRACE(n);
            const auto p0 = read_png(plain / (n + ".png"));
            const auto p1 = read_png(packed / (n + ".png"));
            EXPECT_EQ(p1.width, p0.width);
            EXPECT_TRUE(p1.rgb == p0.rgb);
            const auto t0 = read_tiff(plain / (n + ".tiff"));
            const auto t1 = read_tiff(packed / (n + ".tiff"));
            // The default run writes uncompressed TIFFs.
            EXPECT_EQ(t0.compression, COMPRESSION_NONE);
            EXPECT_EQ(t1.compression, c.compression);
            EXPECT_EQ(t1.predictor, c.predictor);
            EXPECT_EQ(t1.bits, t0.bits);
            EXPECT_EQ(t1.sample_format, t0.sample_format);
            EXPECT_TRUE(t1.data == t0.data);
            // The stamped description and the source's camera survive.
            EXPECT_FALSE(tiff_tag(packed / (n + ".tiff"), TIFFTAG_IMAGEDESCRIPTION).empty());
            EXPECT_EQ(tiff_tag(packed / (n + ".tiff"), TIFFTAG_MODEL), tiff_tag(plain / (n + ".tiff"), TIFFTAG_MODEL));
        }
    }
}

// ---- usage and failures -------------------------------------------------------

TEST(Usage, ErrorsExitTwoAndNameTheOption) {
    // Each case must exit 2, name the offending option, and leave only x.jpg behind. Because x.jpg
    // is unreadable as an R-JPEG, exit 2 rather than 1 shows that the arguments are rejected
    // before the file is parsed.
    scratch_dir dir;
    write_bytes(dir / "x.jpg", corrupt_file);
    const std::string x = (dir / "x.jpg").string(), out = (dir / "o").string();
    const struct {
        std::vector<std::string> args;
        const char *names;
    } cases[] = {
        {{"render", x, "-o", out + ".bmp"}, "--output"},
        {{"measure", x, "-o", out + ".txt"}, "--output"},
        {{"measure", x}, "--output"},
        {{"render", x, "--palette", "purple", "-o", out + ".png"}, "--palette"},
        {{"render", x, "--range", "40:10", "-o", out + ".png"}, "--range"},
        {{"render", x, "--isotherm", "nan:10", "-o", out + ".png"}, "--isotherm"},
        {{"render", x, "--brightness", "101", "-o", out + ".png"}, "--brightness"},
        {{"measure", x, "--distance", "inf", "-o", out + ".tiff"}, "--distance"},
        {{"measure", x, "--point", "1"}, "--point"},
        {{"measure", x, "--rect", "1,2,3"}, "--rect"},
        {{"batch", x, "-o", out, "--jobs", "0"}, "--jobs"},
        {{"batch", x, "-o", out, "--shard", "3/3"}, "--shard"},
        {{"batch", x}, "--output"},
        {{"sample", "-o", out, "--kind", "class-x"}, "--kind"},
        {{"render", x, "-o", out + ".png", "--frobnicate"}, "--frobnicate"},
        {{"stretch", x, "-o", out + ".raw"}, "--output"},
        {{"batch", x, "-o", out, "--png-level", "10"}, "--png-level"},
        {{"batch", x, "-o", out, "--png-level", "-1"}, "--png-level"},
        {{"batch", x, "-o", out, "--png-level", ""}, "--png-level"},
        {{"render", x, "-o", out + ".png", "--png-level", "1.5"}, "--png-level"},
        {{"render", x, "-o", out + ".png", "--png-level", "fast"}, "--png-level"},
        {{"batch", x, "-o", out, "--tiff-compression", "zip"}, "--tiff-compression"},
        {{"batch", x, "-o", out, "--tiff-compression", ""}, "--tiff-compression"},
        {{"measure", x, "-o", out + ".tiff", "--tiff-compression", "DEFLATE"}, "--tiff-compression"},
        {{"measure", x, "-o", out + ".npy", "--tiff-compression", "lzw"}, "--tiff-compression"},
        {{"measure", x, "--point", "1,1", "--tiff-compression", "lzw"}, "--tiff-compression"},
        {{"raw", x, "-o", out + ".raw", "--tiff-compression", "deflate"}, "--tiff-compression"},
        {{"render", x, "-o", out + ".png", "--tiff-compression", "lzw"}, "--tiff-compression"},
        {{}, "subcommand"},
    };
    // Among the cases, --tiff-compression is refused when no TIFF is written and when given in
    // upper case, and shard "3/3" is refused because the index must be below the count.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.names);
        const auto r = radx(c.args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_TRUE(has(r.err, c.names)) << r.err;
        EXPECT_EQ(list_files(dir.path()), std::vector<std::string>{"x.jpg"});
    }
}

// Each command must exit 1, naming both the file and the parse status, and write nothing. A
// missing input also gives exit 1 and names the file.
TEST(Failure, CorruptFileNamesStatusAndFileAndLeavesNothing) {
    scratch_dir dir;
    write_bytes(dir / "bad.jpg", corrupt_file);
    const std::string bad = (dir / "bad.jpg").string();
    const std::vector<std::vector<std::string>> commands = {
        {"measure", bad, "-o", (dir / "t.tiff").string()},
        {"render", bad, "-o", (dir / "p.png").string()},
        {"raw", bad, "-o", (dir / "r.raw").string()},
        {"stretch", bad, "-o", (dir / "s.npy").string()},
        {"info", bad},
    };
    for (const auto &args : commands) {
        SCOPED_TRACE(args[0]);
        const auto r = radx(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(has(r.err, "RADX_ERROR_RJPEG_PARSE (-7)")) << r.err;
        EXPECT_TRUE(has(r.err, "bad.jpg")) << r.err;
        EXPECT_EQ(list_files(dir.path()), std::vector<std::string>{"bad.jpg"});
    }
    const auto missing = radx({"measure", (dir / "none.jpg").string(), "-o", (dir / "t.tiff").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(has(missing.err, "none.jpg")) << missing.err;
}

TEST(Version, ToolAndInterface) {
    const auto r = radx({"--version"});
    EXPECT_EQ(r.status, 0);
    // The tool's version, the interface version and a revision string all appear on one line of
    // standard output.
    EXPECT_TRUE(has(r.out, "radx " RADX_VERSION " (interface 19, d4c7dea)")) << r.out;
}

}  // namespace
}  // namespace radx::test
