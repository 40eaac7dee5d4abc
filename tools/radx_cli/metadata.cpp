// exiv2 does the reading and writing; what is ours is the choice of what
// still applies to an output (position, time, camera and lens, angles:
// yes; thumbnails, maker notes, JPEG layout: no) and the checks that keep a
// nonsense value out of a map.
#include "metadata.h"

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

#include "byte_file.h"
#include "info.h"

#ifndef RADX_VERSION
// Gives the Software tag written by stamp_metadata some version text when the build defines none.
#define RADX_VERSION "unknown"
#endif

namespace radx::cli {

namespace {

// The angles' namespace of the survey cameras whose files we read, the
// band namespace mapping tools look for, and our own for the output facts.
constexpr const char flight_ns[] = "http://radx.invalid/ns/flight/1.0/";
constexpr const char camera_ns[] = "http://pix4d.com/camera/1.0/";
constexpr const char radx_ns[] = "http://radx.invalid/ns/thermal/1.0/";

// Survey cameras write a few kilobytes of XMP; a packet filling most of an
// APP1 segment is no camera's and is not copied into every output.
constexpr size_t max_xmp_packet = 32 * 1024;

std::mutex xmp_toolkit_mutex;
// The lock callback handed to XmpParser::initialize: exiv2 calls it with true before using the XMP
// toolkit and with false after.
void lock_xmp_toolkit(void *, bool lock) {
    if (lock) xmp_toolkit_mutex.lock();
    else xmp_toolkit_mutex.unlock();
}

// Every read and write of metadata, one at a time: exiv2 0.27 shares more
// state between images than its toolkit lock covers, and under batch
// workers a PNG now and then came out without its XMP packet (exiv2 drops a
// packet it fails to encode with nothing but a muted warning).
std::mutex exiv2_mutex;

// exiv2 keeps process-wide state (the XMP toolkit, the namespace table) that
// batch workers share: set up once, before any thread uses it.
void init_exiv2() {
    // call_once runs the setup exactly once, even when several workers reach init_exiv2 at the
    // same moment.
    static std::once_flag once;
    std::call_once(once, [] {
        // Its messages would repeat ours, and from several threads at once.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        // The toolkit has to be initialised with the lock callback before any XMP is parsed or
        // encoded, which is why every entry point calls init_exiv2 first.
        Exiv2::XmpParser::initialize(lock_xmp_toolkit, nullptr);
        // Registers the prefixes that the keys below use ("Xmp.flight.", "Xmp.Camera.",
        // "Xmp.radx."); exiv2 only builds keys whose prefix it knows.
        Exiv2::XmpProperties::registerNs(flight_ns, "flight");
        Exiv2::XmpProperties::registerNs(camera_ns, "Camera");
        Exiv2::XmpProperties::registerNs(radx_ns, "radx");
        // Gives back the namespace table and the toolkit at exit, after the
        // workers are joined, so no leak checker mistakes them for leaks.
        std::atexit([] { Exiv2::XmpParser::terminate(); });
    });
}

// EXIF entries that describe the scene, the camera or the capture and so
// hold for an output as well; the GPS group is carried whole.
const std::set<std::string> &carried_exif_keys() {
    // A function-local static is built once, on first use, and the language makes that first
    // construction thread-safe.
    static const std::set<std::string> keys = {
        "Exif.Image.Make", "Exif.Image.Model", "Exif.Image.DateTime", "Exif.Image.Artist", "Exif.Image.Copyright",
        "Exif.Image.UniqueCameraModel", "Exif.Photo.DateTimeOriginal", "Exif.Photo.DateTimeDigitized",
        "Exif.Photo.OffsetTime", "Exif.Photo.OffsetTimeOriginal", "Exif.Photo.OffsetTimeDigitized",
        "Exif.Photo.SubSecTime", "Exif.Photo.SubSecTimeOriginal", "Exif.Photo.SubSecTimeDigitized",
        "Exif.Photo.FocalLength", "Exif.Photo.FocalLengthIn35mmFilm", "Exif.Photo.FNumber",
        "Exif.Photo.FocalPlaneXResolution", "Exif.Photo.FocalPlaneYResolution",
        "Exif.Photo.FocalPlaneResolutionUnit", "Exif.Photo.SubjectDistance", "Exif.Photo.BodySerialNumber",
        "Exif.Photo.CameraOwnerName", "Exif.Photo.LensMake", "Exif.Photo.LensModel",
        "Exif.Photo.LensSerialNumber", "Exif.Photo.LensSpecification", "Exif.Photo.ImageUniqueID"};
    return keys;
}

// XMP entries about the source's own pixels; the output gets its own.
bool xmp_describes_pixels(const std::string &key) {
    static const std::set<std::string> keys = {
        "Xmp.tiff.ImageWidth", "Xmp.tiff.ImageLength", "Xmp.tiff.Orientation", "Xmp.tiff.BitsPerSample",
        "Xmp.tiff.Compression", "Xmp.tiff.PhotometricInterpretation", "Xmp.tiff.SamplesPerPixel",
        "Xmp.exif.PixelXDimension", "Xmp.exif.PixelYDimension", "Xmp.exif.ColorSpace"};
    // Besides the listed keys, these also count: thumbnails, anything in the radx namespace, and
    // the band name. stamp_metadata writes the last two fresh for each output.
    return keys.count(key) != 0 || key.rfind("Xmp.xmp.Thumbnails", 0) == 0 || key.rfind("Xmp.radx.", 0) == 0 ||
           key.rfind("Xmp.Camera.BandName", 0) == 0;
}

// Trailing blanks and NULs are dropped because metadata text can be padded, and a leading '+' is
// skipped because from_chars refuses it. For example, " +12.5\0" gives 12.5, while "12.5deg" fails
// because ptr stops short of the end, and "inf" parses but is rejected as not finite.
std::optional<double> parse_double(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    size_t start = 0;
    while (start < text.size() && text[start] == ' ') ++start;
    if (start < text.size() && text[start] == '+') ++start;
    double v = 0.0;
    const char *b = text.data() + start, *e = text.data() + text.size();
    const auto r = std::from_chars(b, e, v);
    // The b == e test rejects text that was empty or only blanks once trimmed.
    if (b == e || r.ec != std::errc() || r.ptr != e || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Shortest text that reads back to the same value: a float keeps the
// digits it was given ("0.95", not "0.949999988079071").
template <class T>
std::string number_text(T v) {
    // 32 bytes hold the shortest form of any float or double, so r.ptr always marks the end of the
    // digits.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// A rational component, or nothing when its denominator is 0.
std::optional<double> rational(const Exiv2::Exifdatum &d, long i) {
    // The count check keeps the index inside the entry's components.
    if (d.count() <= i) return std::nullopt;
    const Exiv2::Rational r = d.toRational(i);
    // A zero denominator gives nothing instead of an infinite or NaN value.
    if (r.second == 0) return std::nullopt;
    return static_cast<double>(r.first) / static_cast<double>(r.second);
}

bool is_rational(const Exiv2::Exifdatum &d) {
    return d.typeId() == Exiv2::unsignedRational || d.typeId() == Exiv2::signedRational;
}

// Degrees, minutes, seconds and a hemisphere letter; an error text when
// malformed or out of range.
std::optional<double> gps_coordinate(const Exiv2::ExifData &exif, const char *key, const char *ref_key, char positive,
                                     char negative, double limit, std::string &error) {
    // Checks run in this order: presence, hemisphere letter, three rationals, minutes and seconds
    // below 60, and the total within limit. The first problem is written to error and the function
    // returns nothing. Worked example: 37/1, 30/1, 36/1 with 'S' gives 37 + 0.5 + 0.01 = 37.51,
    // which becomes -37.51.
    const auto v = exif.findKey(Exiv2::ExifKey(key));
    const auto ref = exif.findKey(Exiv2::ExifKey(ref_key));
    // Strips "Exif.GPSInfo." so messages name the tag briefly, for example "GPSLatitude".
    const std::string name = std::string(key).substr(std::string("Exif.GPSInfo.").size());
    if (v == exif.end() || ref == exif.end()) {
        error = name + " or its reference is missing";
        return std::nullopt;
    }
    const std::string hemisphere = ref->toString();
    const char h = hemisphere.empty() ? '\0' : hemisphere[0];
    // Accepts a lone letter, or the letter followed by a NUL pad; anything longer is refused.
    if ((h != positive && h != negative) || (hemisphere.size() > 1 && hemisphere[1] != '\0')) {
        // Only eight characters of the bad reference go into the message, so a long value cannot
        // flood the warnings.
        error = name + " reference '" + hemisphere.substr(0, 8) + "' is not " + positive + " or " + negative;
        return std::nullopt;
    }
    if (!is_rational(*v) || v->count() != 3) {
        error = name + " is not three rationals";
        return std::nullopt;
    }
    const auto d = rational(*v, 0), m = rational(*v, 1), s = rational(*v, 2);
    if (!d || !m || !s || *d < 0 || *m < 0 || *m >= 60 || *s < 0 || *s >= 60) {
        error = name + " " + v->toString() + " is malformed";
        return std::nullopt;
    }
    const double deg = *d + *m / 60.0 + *s / 3600.0;
    // Written as a negation so that a NaN total would also fail the test.
    if (!(deg <= limit)) {
        error = name + " " + v->toString() + " is out of range";
        return std::nullopt;
    }
    return h == negative ? -deg : deg;
}

bool all_digits(const std::string &s, size_t from, size_t n) {
    // Bounds are checked first, so the iterators below never run past the end of the string.
    if (from + n > s.size()) return false;
    return std::all_of(s.begin() + static_cast<std::ptrdiff_t>(from), s.begin() + static_cast<std::ptrdiff_t>(from + n),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// Only called on spans that all_digits has already accepted, so stoi always gets digits.
int digits(const std::string &s, size_t from, size_t n) { return std::stoi(s.substr(from, n)); }

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// "YYYY:MM:DD HH:MM:SS" with the optional sub-second digits and UTC offset
// to "YYYY-MM-DDTHH:MM:SS[.fff][+HH:MM]"; empty with an error when it is no
// date. An all-blank value means "unknown" and is no error.
std::string iso_time(const std::string &raw, const std::string &subsec, const std::string &offset, std::string &error) {
    const std::string t = trimmed(raw);
    // Text that is empty, or only spaces and colons, means "unknown": it returns empty and leaves
    // error untouched.
    if (t.empty() || t.find_first_not_of(" :") == std::string::npos) return {};
    // The exact 19-character layout is required; any other length or separator is an error.
    const bool shape = t.size() == 19 && all_digits(t, 0, 4) && t[4] == ':' && all_digits(t, 5, 2) && t[7] == ':' &&
                       all_digits(t, 8, 2) && t[10] == ' ' && all_digits(t, 11, 2) && t[13] == ':' &&
                       all_digits(t, 14, 2) && t[16] == ':' && all_digits(t, 17, 2);
    if (!shape) {
        error = "capture time '" + t.substr(0, 32) + "' is not YYYY:MM:DD HH:MM:SS";
        return {};
    }
    const int mo = digits(t, 5, 2), d = digits(t, 8, 2), h = digits(t, 11, 2), mi = digits(t, 14, 2),
              s = digits(t, 17, 2);
    // The check is coarse: day 31 passes in any month. Second 60 is accepted, as leap seconds are.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) {
        error = "capture time '" + t + "' is no date";
        return {};
    }
    // Colons in the date part become dashes, the space becomes 'T', and the time's eight
    // characters are kept as they are.
    std::string iso = t.substr(0, 4) + "-" + t.substr(5, 2) + "-" + t.substr(8, 2) + "T" + t.substr(11, 8);
    const std::string sub = trimmed(subsec);
    // Sub-second digits are kept only when there are one to nine of them; anything else is dropped
    // without a warning.
    if (!sub.empty() && sub.size() <= 9 && all_digits(sub, 0, sub.size())) iso += "." + sub;
    const std::string off = trimmed(offset);
    // The offset must be exactly ±HH:MM, with hours up to 14 and minutes up to 59; otherwise the
    // time is written without one.
    if (off.size() == 6 && (off[0] == '+' || off[0] == '-') && all_digits(off, 1, 2) && off[3] == ':' &&
        all_digits(off, 4, 2) && digits(off, 1, 2) <= 14 && digits(off, 4, 2) <= 59)
        iso += off;
    return iso;
}

std::string exif_text(const Exiv2::ExifData &exif, const char *key) {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    return it == exif.end() ? std::string() : it->toString();
}

void erase_prefix(Exiv2::ExifData &exif, const std::string &prefix) {
    // erase returns the next iterator, so the loop advances by hand only past entries it keeps.
    for (auto it = exif.begin(); it != exif.end();) it = it->key().rfind(prefix, 0) == 0 ? exif.erase(it) : std::next(it);
}
void erase_prefix(Exiv2::XmpData &xmp, const std::string &prefix) {
    for (auto it = xmp.begin(); it != xmp.end();) it = it->key().rfind(prefix, 0) == 0 ? xmp.erase(it) : std::next(it);
}

}  // namespace

// Holds the exiv2 containers behind a pointer, so the header's users need no exiv2 types.
struct source_metadata::carried {
    Exiv2::ExifData exif;
    Exiv2::XmpData xmp;
};

// carried_ is always allocated, which is why read_metadata and entries() can dereference it
// without a check.
source_metadata::source_metadata() : carried_(std::make_unique<carried>()) {}
source_metadata::~source_metadata() = default;
source_metadata::source_metadata(source_metadata &&) noexcept = default;
source_metadata &source_metadata::operator=(source_metadata &&) noexcept = default;

// Parses under the global exiv2 lock and copies the entries that still apply to an output. It then
// checks GPS, capture time and angles; each bad value is dropped from the copies and from the
// facts, with a warning. Unreadable metadata yields an empty result with one warning rather than
// an exception.
source_metadata read_metadata(const std::vector<uint8_t> &file) {
    init_exiv2();
    const std::lock_guard<std::mutex> one_at_a_time(exiv2_mutex);
    source_metadata m;
    Exiv2::ExifData all_exif;
    Exiv2::XmpData all_xmp;
    try {
        auto img = Exiv2::ImageFactory::open(file.data(), static_cast<long>(file.size()));
        img->readMetadata();
        all_exif = img->exifData();
        // A packet that is too large is left out whole, so all_xmp stays empty and no angles are
        // read from it.
        if (img->xmpPacket().size() > max_xmp_packet) {
            m.warnings_.push_back("XMP packet of " + std::to_string(img->xmpPacket().size()) +
                                  " bytes is larger than " + std::to_string(max_xmp_packet) + " bytes; left out");
        } else if (!img->xmpPacket().empty() && img->xmpData().empty()) {
            // exiv2 drops a packet it cannot parse without a word; ask again.
            Exiv2::XmpData probe;
            // Decoding the packet again tells an unparsable packet, which gets a warning, from one
            // that merely holds no properties, which gets none.
            if (Exiv2::XmpParser::decode(probe, img->xmpPacket()) != 0)
                m.warnings_.push_back("XMP packet cannot be parsed; left out");
        } else {
            all_xmp = img->xmpData();
        }
    } catch (const std::exception &e) {
        // Returns with no carried entries and no facts, so outputs get only their own metadata.
        m.warnings_.push_back(std::string("metadata cannot be read: ") + e.what() + "; left out");
        return m;
    }

    auto &carried = *m.carried_;
    for (const auto &d : all_exif) {
        // The GPS group is copied whole here; the checks below remove it, or just its altitude,
        // when the values are bad.
        if (d.groupName() == "GPSInfo" || carried_exif_keys().count(d.key()) != 0) carried.exif.add(d);
    }
    for (const auto &d : all_xmp)
        if (!xmp_describes_pixels(d.key())) carried.xmp.add(d);

    survey_facts &f = m.facts_;
    // GPS: the position whole or not at all; an altitude only with it.
    const bool has_lat = all_exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude")) != all_exif.end();
    const bool has_lon = all_exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSLongitude")) != all_exif.end();
    // Runs only when a coordinate is present, so a file without any position gets no warning.
    if (has_lat || has_lon) {
        std::string error;
        const auto lat = gps_coordinate(all_exif, "Exif.GPSInfo.GPSLatitude", "Exif.GPSInfo.GPSLatitudeRef", 'N', 'S',
                                        90.0, error);
        // Longitude is checked only after latitude passes, so error holds the first problem found.
        const auto lon = lat ? gps_coordinate(all_exif, "Exif.GPSInfo.GPSLongitude", "Exif.GPSInfo.GPSLongitudeRef",
                                              'E', 'W', 180.0, error)
                             : std::nullopt;
        if (lat && lon) {
            f.latitude = lat;
            f.longitude = lon;
            const auto alt = all_exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSAltitude"));
            if (alt != all_exif.end()) {
                const auto ref = all_exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSAltitudeRef"));
                // A missing or empty altitude reference counts as 0; 1 means below sea level, as
                // in EXIF, and negates the altitude.
                const long below = ref == all_exif.end() || ref->count() < 1 ? 0 : ref->toLong(0);
                const auto a = is_rational(*alt) ? rational(*alt, 0) : std::nullopt;
                // An altitude is kept only when it is a rational from 0 to 100000 and its
                // reference is 0 or 1.
                if (a && *a >= 0 && *a <= 100000 && (below == 0 || below == 1)) {
                    f.altitude = below == 1 ? -*a : *a;
                } else {
                    m.warnings_.push_back("GPS altitude " + alt->toString().substr(0, 32) + " is malformed; left out");
                    // The prefix removes both GPSAltitude and GPSAltitudeRef but keeps the valid
                    // position.
                    erase_prefix(carried.exif, "Exif.GPSInfo.GPSAltitude");
                }
            }
        } else {
            m.warnings_.push_back("GPS " + error + "; position left out");
            // A bad position removes every GPS entry from both EXIF and XMP, so no output carries
            // half of one.
            erase_prefix(carried.exif, "Exif.GPSInfo.");
            erase_prefix(carried.xmp, "Xmp.exif.GPS");
        }
    }

    {
        std::string error;
        f.capture_time = iso_time(exif_text(all_exif, "Exif.Photo.DateTimeOriginal"),
                                  exif_text(all_exif, "Exif.Photo.SubSecTimeOriginal"),
                                  exif_text(all_exif, "Exif.Photo.OffsetTimeOriginal"), error);
        if (!error.empty()) {
            m.warnings_.push_back(error + "; left out");
            // Only DateTimeOriginal is removed from the copies; the sub-second and offset entries
            // stay as they were.
            const auto bad = carried.exif.findKey(Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"));
            if (bad != carried.exif.end()) carried.exif.erase(bad);
        }
    }

    // Reads one flight-namespace angle and accepts magnitudes up to 360. A bad value is dropped
    // from the carried XMP with a warning, and a missing one is simply left unset.
    auto angle = [&](const char *property, std::optional<double> &out) {
        const std::string key = std::string("Xmp.flight.") + property;
        const auto it = all_xmp.findKey(Exiv2::XmpKey(key));
        if (it == all_xmp.end()) return;
        const auto v = parse_double(it->toString());
        if (v && std::fabs(*v) <= 360.0) {
            out = v;
        } else {
            m.warnings_.push_back(std::string(property) + " '" + it->toString().substr(0, 32) + "' is no angle; left out");
            const auto c = carried.xmp.findKey(Exiv2::XmpKey(key));
            if (c != carried.xmp.end()) carried.xmp.erase(c);
        }
    };
    angle("GimbalRoll", f.gimbal.roll);
    angle("GimbalPitch", f.gimbal.pitch);
    angle("GimbalYaw", f.gimbal.yaw);
    angle("FlightRoll", f.flight.roll);
    angle("FlightPitch", f.flight.pitch);
    angle("FlightYaw", f.flight.yaw);
    return m;
}

// GPS is added only with both coordinates. Keys for unknown values are omitted rather than written
// as null, so readers test for presence.
void add_survey_json(nlohmann::ordered_json &j, const source_metadata &m) {
    const survey_facts &f = m.facts();
    if (f.latitude && f.longitude) {
        nlohmann::ordered_json gps = {{"latitude", *f.latitude}, {"longitude", *f.longitude}};
        if (f.altitude) gps["altitude"] = *f.altitude;
        j["gps"] = gps;
    }
    if (!f.capture_time.empty()) j["capture_time"] = f.capture_time;
    auto angles = [](const camera_angles &a) {
        nlohmann::ordered_json o = nlohmann::ordered_json::object();
        if (a.roll) o["roll"] = *a.roll;
        if (a.pitch) o["pitch"] = *a.pitch;
        if (a.yaw) o["yaw"] = *a.yaw;
        return o;
    };
    // The angles object appears only when at least one gimbal or flight angle is known; an empty
    // group is left out.
    if (!f.gimbal.empty() || !f.flight.empty()) {
        nlohmann::ordered_json a = nlohmann::ordered_json::object();
        if (!f.gimbal.empty()) a["gimbal"] = angles(f.gimbal);
        if (!f.flight.empty()) a["flight"] = angles(f.flight);
        j["angles"] = a;
    }
    if (!m.warnings().empty()) j["metadata_warnings"] = m.warnings();
}

// Mirrors the facts that stamp_metadata writes into the XMP, under the same conditions for unit,
// scale, offset and nodata.
nlohmann::ordered_json output_json(const output_facts &f, const std::string &file) {
    nlohmann::ordered_json j;
    j["file"] = file;
    j["content"] = f.content;
    if (!f.unit.empty()) j["unit"] = f.unit;
    j["sample_type"] = f.sample_type;
    if (f.scale) j["scale"] = *f.scale;
    if (f.offset) j["offset"] = *f.offset;
    // scaled_unit means something only when the stored samples are scaled or offset, so it is
    // written only then.
    if (!f.value_unit.empty() && (f.scale || f.offset)) j["scaled_unit"] = f.value_unit;
    if (f.nodata) j["nodata"] = *f.nodata;
    return j;
}

// Reads the written output back, sets the source's carried entries plus facts about the output,
// and writes the file again. A failure at any step leaves the file as it was, is reported as one
// warning string, and never throws; success returns an empty list.
std::vector<std::string> stamp_metadata(const std::filesystem::path &file, const source_metadata *source,
                                        const output_facts &facts) {
    init_exiv2();
    try {
        const std::vector<uint8_t> bytes = [&] {
            std::FILE *f = std::fopen(file.c_str(), "rb");
            if (f == nullptr) throw std::runtime_error("cannot read the written file");
            std::vector<uint8_t> b;
            uint8_t buf[65536];
            // Reads in 64 KiB chunks until fread returns 0, so the file's size is never needed up
            // front.
            for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) b.insert(b.end(), buf, buf + n);
            std::fclose(f);
            return b;
        }();
        // The lock covers only the exiv2 work, not the file read above.
        const std::lock_guard<std::mutex> one_at_a_time(exiv2_mutex);
        auto img = Exiv2::ImageFactory::open(bytes.data(), static_cast<long>(bytes.size()));
        img->readMetadata();
        // The GDAL band tags go only into TIFF outputs that hold temperatures.
        const bool tiff = img->imageType() == Exiv2::ImageType::tiff;

        Exiv2::ExifData exif;
        Exiv2::XmpData xmp;
        if (source != nullptr) {
            // The carried source entries are the base; the assignments below overwrite any entry
            // with the same key.
            exif = source->entries().exif;
            xmp = source->entries().xmp;
        }
        exif["Exif.Image.ImageDescription"] = facts.description;
        exif["Exif.Image.Software"] = std::string("radx ") + RADX_VERSION;
        // The dimensions come from the output's facts; the source's own pixel-size entries were
        // never carried.
        exif["Exif.Photo.PixelXDimension"] = static_cast<uint32_t>(facts.width);
        exif["Exif.Photo.PixelYDimension"] = static_cast<uint32_t>(facts.height);
        if (tiff && facts.content == "temperature") {
            // GIS tools read the band's unit, scaling and no-data value from
            // these two tags.
            std::string gdal = "<GDALMetadata>\n  <Item name=\"DESCRIPTION\" sample=\"0\" role=\"description\">"
                               "temperature</Item>\n";
            // The unit of the stored values is preferred, falling back to the temperature unit
            // when no scaled unit is given.
            gdal += "  <Item name=\"UNITTYPE\" sample=\"0\" role=\"unittype\">" +
                    (facts.value_unit.empty() ? facts.unit : facts.value_unit) + "</Item>\n";
            if (facts.scale) gdal += "  <Item name=\"SCALE\" sample=\"0\" role=\"scale\">" + number_text(*facts.scale) + "</Item>\n";
            if (facts.offset)
                gdal += "  <Item name=\"OFFSET\" sample=\"0\" role=\"offset\">" + number_text(*facts.offset) + "</Item>\n";
            gdal += "</GDALMetadata>";
            // exiv2 leaves the terminating NUL to us for tags it does not know.
            Exiv2::AsciiValue gdal_value(gdal + std::string(1, '\0'));
            exif.add(Exiv2::ExifKey("Exif.Image.0xa480"), &gdal_value);
            // With no nodata value the tag reads "nan".
            Exiv2::AsciiValue nodata((facts.nodata ? number_text(*facts.nodata) : std::string("nan")) + std::string(1, '\0'));
            exif.add(Exiv2::ExifKey("Exif.Image.0xa481"), &nodata);
        }

        // Every output is labelled LWIR, whatever band the source named.
        xmp["Xmp.Camera.BandName"] = "LWIR";
        xmp["Xmp.radx.Content"] = facts.content;
        if (!facts.unit.empty()) xmp["Xmp.radx.TemperatureUnit"] = facts.unit;
        xmp["Xmp.radx.SampleType"] = facts.sample_type;
        if (facts.scale) xmp["Xmp.radx.Scale"] = number_text(*facts.scale);
        if (facts.offset) xmp["Xmp.radx.Offset"] = number_text(*facts.offset);
        if (!facts.value_unit.empty() && (facts.scale || facts.offset)) xmp["Xmp.radx.ScaledUnit"] = facts.value_unit;
        if (facts.nodata) xmp["Xmp.radx.NoData"] = number_text(*facts.nodata);
        if (facts.params) {
            xmp["Xmp.radx.Distance"] = number_text(facts.params->distance);
            xmp["Xmp.radx.RelativeHumidity"] = number_text(facts.params->humidity);
            xmp["Xmp.radx.Emissivity"] = number_text(facts.params->emissivity);
            xmp["Xmp.radx.ReflectedTemperature"] = number_text(facts.params->reflection);
        }
        if (!facts.palette.empty()) xmp["Xmp.radx.Palette"] = facts.palette;
        if (facts.range_low) xmp["Xmp.radx.RangeLow"] = number_text(*facts.range_low);
        if (facts.range_high) xmp["Xmp.radx.RangeHigh"] = number_text(*facts.range_high);
        xmp["Xmp.tiff.ImageWidth"] = std::to_string(facts.width);
        xmp["Xmp.tiff.ImageLength"] = std::to_string(facts.height);

        img->setExifData(exif);
        img->setXmpData(xmp);
        img->writeMetadata();
        // Detects exiv2 dropping a packet it could not encode, which it would otherwise do without
        // any error.
        if (!xmp.empty() && img->xmpPacket().empty()) throw std::runtime_error("the XMP packet could not be encoded");
        Exiv2::BasicIo &io = img->io();
        io.seek(0, Exiv2::BasicIo::beg);
        // Reads the rewritten image from exiv2's in-memory io, then writes it over the file.
        const Exiv2::DataBuf out = io.read(static_cast<long>(io.size()));
        if (out.size_ <= 0) throw std::runtime_error("empty result");
        write_bytes(file, std::string(reinterpret_cast<const char *>(out.pData_), static_cast<size_t>(out.size_)));
    } catch (const std::exception &e) {
        // Only the file name goes into the warning, so the caller can print it as it is.
        return {file.filename().string() + ": metadata not written: " + e.what()};
    }
    return {};
}

}  // namespace radx::cli
