// Survey outputs read back by readers that share no code with the tool:
// ExifTool and the exiv2 program for the metadata of TIFF and PNG files,
// libtiff for the values in every unit, Python's csv module and a JSON
// parser for the index files. The sample files are frames of one flight
// line, so every position and time is known in advance.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <tiffio.h>

#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

#include "flight_line.h"
#include <radx/radx.h>
#include "samples.h"
#include "temperature_units.h"
#include "test_support.h"

namespace radx::test {
namespace {

using nlohmann::json;

// Runs the built command-line tool and returns its exit status with its captured stdout and
// stderr.
run_result radx(const std::vector<std::string> &args) { return run(RADX_CLI_PROGRAM, args); }
bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// ExifTool's view of a file: "Group:Tag" -> value, numbers unformatted.
json exiftool(const fs::path &file) {
    // -j prints JSON, -n leaves numbers unformatted, and -G1 prefixes each tag with its family-1
    // group, giving keys such as "IFD0:Make".
    const auto r = run("exiftool", {"-j", "-n", "-G1", file.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // With exceptions turned off, parse returns a discarded value on bad input; that value is not
    // an array, so the check below reports ExifTool's raw output instead of throwing.
    const json j = json::parse(r.out, nullptr, false);
    if (!j.is_array() || j.empty()) {
        ADD_FAILURE() << "exiftool printed no JSON: " << r.out;
        return json::object();
    }
    return j[0];
}

// The exiv2 program's view: key -> value as printed.
std::map<std::string, std::string> exiv2_keys(const fs::path &file) {
    // -Pkv prints each key and then its value; the value is taken from the first non-space after
    // the key, so the padding spaces are dropped, a key without a value maps to an empty string,
    // and lines without a space are skipped.
    const auto r = run("exiv2", {"-q", "-Pkv", file.string()});
    std::map<std::string, std::string> keys;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        const auto space = line.find(' ');
        if (space == std::string::npos) continue;
        const auto value = line.find_first_not_of(' ', space);
        keys[line.substr(0, space)] = value == std::string::npos ? "" : line.substr(value);
    }
    return keys;
}

// A sample file's name and bytes, with the flight-line point assigned to it.
struct sample {
    std::string name;
    std::vector<uint8_t> data;
    samples::flight_point where;
};

// The sample writer's frames, each with its place on the flight line.
const std::vector<sample> &flight() {
    // Built once on the first call; frame numbers follow the order of all_samples(), so each
    // file's flight_line_point is fixed by its position and the expected values are known in
    // advance.
    static const std::vector<sample> all = [] {
        std::vector<sample> out;
        size_t frame = 0;
        for (auto &s : samples::all_samples()) out.push_back({s.name, std::move(s.data), samples::flight_line_point(frame++)});
        return out;
    }();
    return all;
}

// Looks a sample up by name; an unknown name throws, which fails the calling test.
const sample &frame(const std::string &name) {
    for (const auto &s : flight())
        if (s.name == name) return s;
    throw std::runtime_error("no sample " + name);
}

// Reads a file through the library's C interface: a handle is created from the bytes, the
// resolution is queried, radx_measure_ex fills one float per pixel, and the handle is destroyed.
// The size argument is in bytes, four per float; width and height come back through w and h.
std::vector<float> interface_temps(const std::vector<uint8_t> &data, uint32_t &w, uint32_t &h) {
    RADX_CONTEXT_t *handle = nullptr;
    EXPECT_EQ(radx_create_from_rjpeg(data.data(), static_cast<int32_t>(data.size()), &handle), RADX_SUCCESS);
    RADX_RESOLUTION_t res{};
    EXPECT_EQ(radx_get_rjpeg_resolution(handle, &res), RADX_SUCCESS);
    std::vector<float> t(size_t{res.width} * res.height);
    EXPECT_EQ(radx_measure_ex(handle, t.data(), static_cast<int32_t>(t.size() * 4)), RADX_SUCCESS);
    radx_destroy(handle);
    w = res.width;
    h = res.height;
    return t;
}

// The same sequence with radx_measure, which fills int16 values at two bytes each; the units test
// expects these to equal the tool's --int16 output in tenths of a degree.
std::vector<int16_t> interface_tenths(const std::vector<uint8_t> &data) {
    RADX_CONTEXT_t *handle = nullptr;
    EXPECT_EQ(radx_create_from_rjpeg(data.data(), static_cast<int32_t>(data.size()), &handle), RADX_SUCCESS);
    RADX_RESOLUTION_t res{};
    EXPECT_EQ(radx_get_rjpeg_resolution(handle, &res), RADX_SUCCESS);
    std::vector<int16_t> t(size_t{res.width} * res.height);
    EXPECT_EQ(radx_measure(handle, t.data(), static_cast<int32_t>(t.size() * 2)), RADX_SUCCESS);
    radx_destroy(handle);
    return t;
}

// Gives the raw in-memory bytes of a vector, so expected values can be compared directly with the
// sample bytes read out of a TIFF.
template <class T>
std::vector<uint8_t> as_bytes(const std::vector<T> &v) {
    const auto *p = reinterpret_cast<const uint8_t *>(v.data());
    return {p, p + v.size() * sizeof(T)};
}

// ---- the samples themselves ---------------------------------------------------------

TEST(SampleFlight, FlightMetadataLeavesTheTemperaturesAsTheyWere) {
    // The three families' files, concatenated in this order, must line up one to one by name with
    // flight(); the flown bytes must differ from the bare ones yet give identical temperatures and
    // sizes through the interface.
    std::vector<samples::sample_file> bare;
    for (auto *family : {samples::native_samples, samples::vexa_samples, samples::lumo_samples})
        for (auto &f : family()) bare.push_back(std::move(f));
    ASSERT_EQ(bare.size(), flight().size());
    for (size_t i = 0; i < bare.size(); ++i) {
        SCOPED_TRACE(bare[i].name);
        ASSERT_EQ(bare[i].name, flight()[i].name);
        ASSERT_NE(bare[i].data, flight()[i].data);
        uint32_t w0 = 0, h0 = 0, w1 = 0, h1 = 0;
        EXPECT_EQ(interface_temps(bare[i].data, w0, h0), interface_temps(flight()[i].data, w1, h1));
        EXPECT_EQ(w0, w1);
        EXPECT_EQ(h0, h1);
    }
}

// ---- units ------------------------------------------------------------------

TEST(SurveyUnits, MeasureTiffInEveryUnitHoldsTheConvertedValuesAndSaysWhich) {
    scratch_dir dir;
    // A big-endian EXIF block and a furnace hotter than 382 degC: the
    // hundredths of a kelvin saturate there.
    const sample &s = frame("lumo_set2_high_be_640x512.jpg");
    write_bytes(dir / s.name, s.data);
    uint32_t w = 0, h = 0;
    // The reference Celsius values come from the interface and set the expected TIFF size.
    const std::vector<float> celsius = interface_temps(s.data, w, h);

    std::vector<float> kelvin;
    std::vector<uint16_t> centi;
    // The expected kelvin and centikelvin arrays use the tool's own conversion functions, while
    // the int16 case uses radx_measure's output directly.
    for (float c : celsius) kelvin.push_back(cli::kelvin_from_celsius(c)), centi.push_back(cli::centikelvin_from_celsius(c));
    const struct {
        std::vector<std::string> options;
        uint16_t bits, format;
        std::vector<uint8_t> values;
        const char *unit, *description;
    } cases[] = {
        {{}, 32, SAMPLEFORMAT_IEEEFP, as_bytes(celsius), "degC", "degrees Celsius"},
        {{"--units", "celsius"}, 32, SAMPLEFORMAT_IEEEFP, as_bytes(celsius), "degC", "degrees Celsius"},
        {{"--units", "kelvin"}, 32, SAMPLEFORMAT_IEEEFP, as_bytes(kelvin), "K", "in kelvin"},
        {{"--int16"}, 16, SAMPLEFORMAT_INT, as_bytes(interface_tenths(s.data)), "0.1 degC", "tenths of a degree Celsius"},
        {{"--uint16-centikelvin"}, 16, SAMPLEFORMAT_UINT, as_bytes(centi), "0.01 K", "hundredths of a kelvin"},
    };
    // For each unit option, the TIFF must hold the converted values with the matching bit depth
    // and sample format, name the unit in its image description and in the XMP TemperatureUnit
    // property as read by both ExifTool and exiv2, and warn about saturation exactly when the
    // unsigned centikelvin format is written.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.unit);
        // Every case writes to the same path, replacing the previous case's file.
        const fs::path out = dir / "t.tiff";
        std::vector<std::string> args = {"measure", (dir / s.name).string(), "-o", out.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto r = radx(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const tiff_image t = read_tiff(out);
        EXPECT_EQ(t.width, w);
        EXPECT_EQ(t.height, h);
        EXPECT_EQ(t.bits, c.bits);
        EXPECT_EQ(t.sample_format, c.format);
        EXPECT_EQ(t.data, c.values);
        const json e = exiftool(out);
        EXPECT_TRUE(has(e.value("IFD0:ImageDescription", ""), c.description)) << e.dump(1);
        EXPECT_EQ(e.value("XMP-radx:TemperatureUnit", ""), c.unit);
        EXPECT_EQ(exiv2_keys(out)["Xmp.radx.TemperatureUnit"], c.unit);
        // 65535 hundredths of a kelvin is 655.35 K, about 382.2 degC, the limit the frame's
        // furnace exceeds.
        EXPECT_EQ(c.format == SAMPLEFORMAT_UINT, has(r.err, "saturated")) << r.err;
    }
}

// Each argument set is unsupported or contradictory: an unknown unit, two integer formats, an
// integer format together with --units, centikelvin written to a .csv, an unknown unit in batch,
// and a non-finite alarm. Each must exit with status 2 and write no output file.
TEST(SurveyUnits, ConflictingUnitOptionsAreUsageErrors) {
    scratch_dir dir;
    const sample &s = frame("class_d_qv40r_640x512.jpg");
    write_bytes(dir / s.name, s.data);
    const std::string in = (dir / s.name).string(), out = (dir / "t.tiff").string();
    for (const auto &args : std::vector<std::vector<std::string>>{
             {"measure", in, "-o", out, "--units", "fahrenheit"},
             {"measure", in, "-o", out, "--int16", "--uint16-centikelvin"},
             {"measure", in, "-o", out, "--int16", "--units", "kelvin"},
             {"measure", in, "-o", (dir / "t.csv").string(), "--uint16-centikelvin"},
             {"batch", in, "-o", (dir / "b").string(), "--units", "rankine"},
             {"batch", in, "-o", (dir / "b").string(), "--alarm", "nan"}}) {
        const auto r = radx(args);
        EXPECT_EQ(r.status, 2) << args[4] << ": " << r.err;
        EXPECT_FALSE(fs::exists(out));
    }
}

// ---- metadata carried over ------------------------------------------------------

void expect_position(const json &e, const samples::flight_point &p) {
    // 1/10000 of an arc second in the file: far below 1e-7 degrees.
    EXPECT_NEAR(e.value("Composite:GPSLatitude", 0.0), p.latitude, 1e-7);
    EXPECT_NEAR(e.value("Composite:GPSLongitude", 0.0), p.longitude, 1e-7);
    EXPECT_NEAR(e.value("GPS:GPSAltitude", 0.0), p.altitude_m, 0.006);
    // The capture time is compared as an exact string in ExifTool's own date format.
    EXPECT_EQ(e.value("ExifIFD:DateTimeOriginal", ""), p.capture_time);
}

// Both outputs must carry the source's metadata, but ExifImageWidth and ExifImageHeight must give
// each output's own size: 256x192 for the TIFF and the widened size for the PNG.
TEST(SurveyMetadata, TiffAndPngKeepPositionTimeAndAnglesWithTheirOwnSize) {
    scratch_dir dir;
    const sample &s = frame("vexa_magic_gain1_256x192.jpg");
    write_bytes(dir / s.name, s.data);
    const fs::path tiff = dir / "t.tiff", png = dir / "p.png";
    // measure with no unit options writes the default float Celsius TIFF.
    ASSERT_EQ(radx({"measure", (dir / s.name).string(), "-o", tiff.string()}).status, 0);
    // The legend strip makes the picture wider than the source.
    ASSERT_EQ(radx({"render", (dir / s.name).string(), "--colorbar", "-o", png.string()}).status, 0);
    const png_picture picture = read_png(png);
    ASSERT_GT(picture.width, 256u);

    const struct {
        fs::path file;
        uint32_t width, height;
        const char *content;
    } outputs[] = {{tiff, 256, 192, "temperature"}, {png, picture.width, picture.height, "rendering"}};
    // Position, time, make, model, focal length, band, emissivity and gimbal pitch are checked
    // through ExifTool, and a subset again through exiv2; XMP-radx:Content tells a temperature
    // file from a rendering.
    for (const auto &o : outputs) {
        SCOPED_TRACE(o.file.filename().string());
        const json e = exiftool(o.file);
        expect_position(e, s.where);
        EXPECT_EQ(e.value("IFD0:Make", ""), "Vexa");
        EXPECT_EQ(e.value("IFD0:Model", ""), "VX256");
        EXPECT_EQ(e.value("ExifIFD:FocalLength", 0.0), 13.0);
        EXPECT_EQ(e.value("ExifIFD:ExifImageWidth", 0u), o.width);
        EXPECT_EQ(e.value("ExifIFD:ExifImageHeight", 0u), o.height);
        EXPECT_EQ(e.value("XMP-Camera:BandName", ""), "LWIR");
        EXPECT_EQ(e.value("XMP-radx:Content", ""), o.content);
        EXPECT_EQ(e.value("XMP-radx:Emissivity", 0.0), 0.95);
        EXPECT_EQ(e.value("XMP-flight:GimbalPitch", 0.0), -90.0);

        auto k = exiv2_keys(o.file);
        EXPECT_EQ(k["Exif.Photo.DateTimeOriginal"], s.where.capture_time);
        EXPECT_EQ(k["Exif.GPSInfo.GPSLatitudeRef"], "N");
        EXPECT_EQ(k["Exif.Photo.PixelXDimension"], std::to_string(o.width));
        EXPECT_EQ(k["Xmp.Camera.BandName"], "LWIR");
    }
    // The pixels are still the interface's, metadata or not.
    uint32_t w = 0, h = 0;
    // The carried metadata must leave the data alone: the TIFF's float bytes equal the
    // interface's.
    EXPECT_EQ(read_tiff(tiff).data, as_bytes(interface_temps(s.data, w, h)));
}

// With --strip-metadata, position, time, make and flight angles are gone from both outputs, while
// the band name and the image description, facts about the output itself, remain.
TEST(SurveyMetadata, StripMetadataKeepsOnlyTheOutputsOwnFacts) {
    scratch_dir dir;
    const sample &s = frame("class_g_vql_384x288.jpg");
    write_bytes(dir / s.name, s.data);
    const fs::path tiff = dir / "t.tiff", png = dir / "p.png";
    ASSERT_EQ(radx({"measure", (dir / s.name).string(), "--strip-metadata", "-o", tiff.string()}).status, 0);
    ASSERT_EQ(radx({"render", (dir / s.name).string(), "--strip-metadata", "-o", png.string()}).status, 0);
    for (const auto &f : {tiff, png}) {
        const json e = exiftool(f);
        for (const char *gone : {"Composite:GPSLatitude", "GPS:GPSLatitude", "ExifIFD:DateTimeOriginal", "IFD0:Make",
                                 "XMP-flight:GimbalPitch"})
            EXPECT_FALSE(e.contains(gone)) << f << " " << gone;
        EXPECT_EQ(e.value("XMP-Camera:BandName", ""), "LWIR");
        EXPECT_TRUE(e.contains("IFD0:ImageDescription"));
    }
}

TEST(SurveyMetadata, InfoAndTheNpySummaryHoldWhatTheFileHasAndNothingElse) {
    scratch_dir dir;
    const sample &s = frame("class_d_qv40r_640x512.jpg");
    write_bytes(dir / "flown.jpg", s.data);
    // The same kind of file straight from its family: no GPS, time or angles.
    write_bytes(dir / "bare.jpg", samples::native_samples()[0].data);

    // info prints JSON; for the flown frame, gps, capture time and angles must match its flight
    // point, with no metadata_warnings member.
    const auto r = radx({"info", (dir / "flown.jpg").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const json j = json::parse(r.out);
    EXPECT_NEAR(j["gps"]["latitude"].get<double>(), s.where.latitude, 1e-7);
    EXPECT_NEAR(j["gps"]["longitude"].get<double>(), s.where.longitude, 1e-7);
    EXPECT_NEAR(j["gps"]["altitude"].get<double>(), s.where.altitude_m, 0.006);
    EXPECT_EQ(j["capture_time"], "2026-06-14T10:30:00+00:00");
    EXPECT_EQ(j["angles"]["gimbal"]["pitch"], -90.0);
    EXPECT_EQ(j["angles"]["flight"]["yaw"], s.where.flight_yaw);
    EXPECT_FALSE(j.contains("metadata_warnings"));

    // For the bare file, the members are left out rather than written empty, and nothing is
    // printed to stderr.
    const auto bare = radx({"info", (dir / "bare.jpg").string()});
    ASSERT_EQ(bare.status, 0) << bare.err;
    const json b = json::parse(bare.out);
    for (const char *absent : {"gps", "capture_time", "angles", "metadata_warnings"}) EXPECT_FALSE(b.contains(absent)) << absent;
    EXPECT_EQ(bare.err, "");

    // An array file has no room for metadata: the summary beside it says it all.
    ASSERT_EQ(radx({"measure", (dir / "flown.jpg").string(), "--units", "kelvin", "-o", (dir / "t.npy").string()}).status, 0);
    // The summary sits beside the array with the same stem and a .json extension; it repeats
    // info's capture time and gps and gives the array's unit and sample type.
    const json side = json::parse(read_text(dir / "t.json"));
    EXPECT_EQ(side["capture_time"], j["capture_time"]);
    EXPECT_EQ(side["gps"], j["gps"]);
    EXPECT_EQ(side["outputs"][0]["file"], "t.npy");
    EXPECT_EQ(side["outputs"][0]["unit"], "K");
    EXPECT_EQ(side["outputs"][0]["sample_type"], "float32");
}

// ---- bad metadata ---------------------------------------------------------------------

// Replaces `from` by `to` (same length) once in the file's bytes.
std::vector<uint8_t> patched(std::vector<uint8_t> data, const std::string &from, const std::string &to) {
    // Keeping the length unchanged means no segment length or offset moves; a missing `from` fails
    // the test and leaves the bytes as they were.
    EXPECT_EQ(from.size(), to.size());
    const std::string text(data.begin(), data.end());
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) std::memcpy(data.data() + at, to.data(), to.size());
    return data;
}

// The XMP segment replaced by one whose packet carries a text property
// that brings it to about `size` bytes.
std::vector<uint8_t> with_xmp_of_size(const std::vector<uint8_t> &data, size_t size) {
    // The XMP APP1 is found by its namespace header, and the segment starts four bytes earlier, at
    // FF E1 and the two length bytes.
    const std::string text(data.begin(), data.end());
    const std::string header = std::string("http://ns.adobe.com/xap/1.0/") + '\0';
    const auto payload = text.find(header);
    EXPECT_NE(payload, std::string::npos);
    const size_t segment = payload - 4;
    // The big-endian length counts its own two bytes, so the packet is old_length - 2 -
    // header.size() bytes after the header.
    const size_t old_length = size_t{data[segment + 2]} << 8 | data[segment + 3];
    std::string packet = text.substr(payload + header.size(), old_length - 2 - header.size());
    const std::string about = "rdf:about=\"\"";
    const auto at = packet.find(about);
    EXPECT_NE(at, std::string::npos);
    // The filler is size - packet.size() bytes, so size must be at least the current packet's
    // size; the new packet is then size plus the property's own markup.
    packet.insert(at + about.size(), " flight:Note=\"" + std::string(size - packet.size(), 'x') + "\"");
    const std::string new_payload = header + packet;
    std::vector<uint8_t> out(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(segment));
    const size_t length = new_payload.size() + 2;
    // The new length is written as two big-endian bytes, so the payload plus 2 must stay below
    // 65536; the 40000 used below fits.
    out.insert(out.end(), {0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length)});
    out.insert(out.end(), new_payload.begin(), new_payload.end());
    // Everything after the old segment is copied unchanged.
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(segment + 2 + old_length), data.end());
    return out;
}

// Each case breaks one piece of metadata, through exiv2 -M edits or by patching bytes. measure
// must still exit 0, print a warning naming the problem and write the interface's temperatures,
// while info leaves out the affected member and lists metadata_warnings.
TEST(SurveyMetadata, BrokenMetadataWarnsAndTheTemperaturesAreStillWritten) {
    const sample &s = frame("class_d_qv40r_640x512.jpg");
    uint32_t w = 0, h = 0;
    const auto expected = as_bytes(interface_temps(s.data, w, h));
    const struct {
        const char *what;
        std::vector<std::string> exiv2_edits;   // applied with the exiv2 program
        std::vector<uint8_t> data;
        const char *warning;
        const char *absent;                     // the member info leaves out
    } cases[] = {
        {"hemisphere", {"set Exif.GPSInfo.GPSLatitudeRef Q"}, s.data, "GPSLatitude reference", "gps"},
        {"latitude", {"set Exif.GPSInfo.GPSLatitude 95/1 0/1 0/1"}, s.data, "out of range", "gps"},
        {"denominator", {"set Exif.GPSInfo.GPSLongitude 8/0 32/1 30/1"}, s.data, "malformed", "gps"},
        {"minutes", {"set Exif.GPSInfo.GPSLongitude 8/1 75/1 30/1"}, s.data, "malformed", "gps"},
        {"time", {"set Exif.Photo.DateTimeOriginal 2026:13:45 99:00:00"}, s.data, "capture time", "capture_time"},
        {"xml", {}, patched(s.data, "</rdf:RDF>", "</rdf:RDX>"), "XMP packet cannot be parsed", "angles"},
        {"angle", {}, patched(s.data, "flight:GimbalYaw=\"+30.00\"", "flight:GimbalYaw=\"+3O.0x\""), "GimbalYaw", ""},
        {"oversized", {}, with_xmp_of_size(s.data, 40000), "XMP packet of", "angles"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir dir;
        const fs::path in = dir / "in.jpg", out = dir / "t.tiff";
        write_bytes(in, c.data);
        for (const auto &edit : c.exiv2_edits) ASSERT_EQ(run("exiv2", {"-M" + edit, in.string()}).status, 0);

        const auto r = radx({"measure", in.string(), "-o", out.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(has(r.err, "warning")) << r.err;
        EXPECT_TRUE(has(r.err, c.warning)) << r.err;
        EXPECT_EQ(read_tiff(out).data, expected);

        const auto i = radx({"info", in.string()});
        ASSERT_EQ(i.status, 0) << i.err;
        const json j = json::parse(i.out);
        // An empty absent marks the case where only the gimbal yaw is dropped, not the whole
        // angles member.
        if (*c.absent != '\0') EXPECT_FALSE(j.contains(c.absent)) << j.dump(1);
        else EXPECT_FALSE(j["angles"]["gimbal"].contains("yaw")) << j.dump(1);
        EXPECT_TRUE(j.contains("metadata_warnings"));
    }
}

// Relative and absolute paths are written into several metadata fields of the input; the batch
// must name its outputs only after the input's own file name, under the -o directory, and create
// nothing elsewhere.
TEST(SurveyMetadata, NamesInTheMetadataNeverBecomeOutputPaths) {
    scratch_dir dir;
    const sample &s = frame("class_g_vql_640x512.jpg");
    const fs::path in = dir / "in" / "frame.jpg";
    fs::create_directories(in.parent_path());
    write_bytes(in, s.data);
    for (const char *edit : {"set Exif.Image.DocumentName ../../escaped.tiff", "set Exif.Image.ImageDescription /tmp/escaped",
                             "set Xmp.xmpMM.DocumentID ../escaped.json", "set Xmp.dc.title ../../escaped"})
        ASSERT_EQ(run("exiv2", {std::string("-M") + edit, in.string()}).status, 0) << edit;
    const auto r = radx({"batch", (dir / "in").string(), "-o", (dir / "deep" / "out").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // The full listing of the scratch directory: the input plus five outputs under deep/out.
    EXPECT_EQ(list_files(dir.path()), (std::vector<std::string>{"deep/out/frame.json", "deep/out/frame.png", "deep/out/frame.tiff",
                                                         "deep/out/index.csv", "deep/out/index.geojson", "in/frame.jpg"}));
}

// ---- the survey index -------------------------------------------------------------------

// Python's csv module reads the index: rows as JSON objects.
json python_csv(const fs::path &csv) {
    // csv.DictReader turns each row into an object keyed by the header with every value as a
    // string, which is why numbers below go through std::stod and empty fields compare as "".
    const auto r = run("/usr/bin/python3", {"-c", "import csv, json, sys; print(json.dumps(list(csv.DictReader(open(sys.argv[1], newline='')))))",
                                            csv.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    return json::parse(r.out);
}

// Fills "in" with every flight frame, a bare frame without GPS named zz_no_gps.jpg, and a file
// that is not a JPEG.
class SurveyIndex : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir / "in");
        for (const auto &s : flight()) write_bytes(dir / "in" / s.name, s.data);
        write_bytes(dir / "in" / "zz_no_gps.jpg", samples::native_samples()[0].data);
        write_bytes(dir / "in" / "broken.jpg", {'n', 'o', 't', ' ', 'a', ' ', 'J', 'P', 'E', 'G'});
    }
    scratch_dir dir;
};

// With --alarm 200 and two jobs, the broken file makes the exit status 1 while the other files are
// still indexed; stderr counts the files without a position and those at or above the alarm.
TEST_F(SurveyIndex, CsvAndGeoJsonListEveryFileHottestFirst) {
    const auto r = radx({"batch", (dir / "in").string(), "-o", (dir / "out").string(), "--alarm", "200", "--jobs", "2"});
    EXPECT_EQ(r.status, 1) << r.err;   // the broken file
    EXPECT_TRUE(has(r.err, "2 files without a GPS position")) << r.err;
    EXPECT_TRUE(has(r.err, "alarm: 2 files at or above 200.0")) << r.err;

    const json rows = python_csv(dir / "out" / "index.csv");
    // Every input gets a row: the flight frames plus the bare and broken files.
    ASSERT_EQ(rows.size(), flight().size() + 2);
    std::map<std::string, json> by_file;
    double previous = INFINITY;
    bool failed_seen = false;
    // Measured rows must come in descending order of max, with every failed row after them; a
    // failed row has an empty max and an error naming RADX_ERROR_RJPEG_PARSE, and alarm is "1"
    // exactly when max is at least 200.
    for (const auto &row : rows) {
        by_file[fs::path(row["file"].get<std::string>()).filename().string()] = row;
        if (row["status"] == "failed") {
            failed_seen = true;
            EXPECT_EQ(row["max"], "");
            EXPECT_TRUE(has(row["error"], "RADX_ERROR_RJPEG_PARSE")) << row;
            continue;
        }
        EXPECT_FALSE(failed_seen) << "a failed file sorted before a measured one";
        const double max = std::stod(row["max"].get<std::string>());
        EXPECT_LE(max, previous);
        previous = max;
        EXPECT_EQ(row["alarm"], max >= 200 ? "1" : "0");
    }
    // Each flight frame's row holds its position and its output names relative to the output
    // directory, and its max_x matches the hottest pixel in the file's own summary, whose alarm
    // flag agrees with the row.
    for (const auto &s : flight()) {
        SCOPED_TRACE(s.name);
        const json &row = by_file[s.name];
        ASSERT_EQ(row["status"], "ok");
        EXPECT_NEAR(std::stod(row["latitude"].get<std::string>()), s.where.latitude, 1e-7);
        EXPECT_NEAR(std::stod(row["longitude"].get<std::string>()), s.where.longitude, 1e-7);
        EXPECT_EQ(row["tiff"], fs::path(s.name).replace_extension(".tiff").string());
        EXPECT_TRUE(fs::exists(dir / "out" / row["png"].get<std::string>()));
        // The hottest pixel, as the file's own summary has it.
        const json summary = json::parse(read_text(dir / "out" / row["json"].get<std::string>()));
        EXPECT_EQ(row["max_x"], std::to_string(summary["temperature"]["max_point"]["x"].get<int>()));
        EXPECT_EQ(summary["gps"]["latitude"].get<double>(), std::stod(row["latitude"].get<std::string>()));
        EXPECT_EQ(summary["outputs"][1]["unit"], "degC");
        EXPECT_EQ(summary["alarm"]["raised"], row["alarm"] == "1");
    }
    EXPECT_EQ(by_file["zz_no_gps.jpg"]["status"], "ok");
    EXPECT_EQ(by_file["zz_no_gps.jpg"]["latitude"], "");

    // One point per file with a position, longitude first, in the CSV's order.
    const json g = json::parse(read_text(dir / "out" / "index.geojson"));
    EXPECT_EQ(g["type"], "FeatureCollection");
    // Only files with a position become features, so the bare file and the broken one are left
    // out.
    ASSERT_EQ(g["features"].size(), flight().size());
    size_t k = 0;
    // Walking the CSV rows and skipping those without a latitude must visit the features in the
    // same order; GeoJSON coordinates are longitude first.
    for (const auto &row : rows) {
        if (row["latitude"] == "") continue;
        const json &f = g["features"][k++];
        EXPECT_EQ(f["geometry"]["type"], "Point");
        EXPECT_EQ(f["properties"]["file"], row["file"]);
        const auto &where = frame(fs::path(row["file"].get<std::string>()).filename().string()).where;
        EXPECT_NEAR(f["geometry"]["coordinates"][0].get<double>(), where.longitude, 1e-7);
        EXPECT_NEAR(f["geometry"]["coordinates"][1].get<double>(), where.latitude, 1e-7);
        EXPECT_EQ(f["properties"]["alarm"], row["alarm"] == "1");
    }
}

// Three shard runs write into one directory, and the index command then merges them; the merged
// CSV and GeoJSON must be byte-identical to those of a single unsharded run.
TEST_F(SurveyIndex, MergedShardsEqualTheUnshardedIndex) {
    const auto whole = radx({"batch", (dir / "in").string(), "-o", (dir / "whole").string(), "--alarm", "100"});
    EXPECT_EQ(whole.status, 1) << whole.err;
    for (int i = 0; i < 3; ++i) {
        const auto r = radx({"batch", (dir / "in").string(), "-o", (dir / "sharded").string(), "--alarm", "100",
                             "--shard", std::to_string(i) + "/3"});
        // Each shard writes its own index-<i>-of-3 files rather than index.csv.
        EXPECT_TRUE(fs::exists(dir / "sharded" / ("index-" + std::to_string(i) + "-of-3.geojson"))) << r.err;
        if (i == 1) {
            // Not all shards there yet: refused, naming the missing one.
            const auto early = radx({"index", (dir / "sharded").string()});
            EXPECT_EQ(early.status, 1);
            EXPECT_TRUE(has(early.err, "index-2-of-3.csv")) << early.err;
            EXPECT_FALSE(fs::exists(dir / "sharded" / "index.csv"));
        }
    }
    const auto merged = radx({"index", (dir / "sharded").string()});
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(read_text(dir / "sharded" / "index.csv"), read_text(dir / "whole" / "index.csv"));
    EXPECT_EQ(read_text(dir / "sharded" / "index.geojson"), read_text(dir / "whole" / "index.geojson"));
}

}  // namespace
}  // namespace radx::test
