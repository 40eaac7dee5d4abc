// The EXIF block is laid out anew with every old entry kept as it was
// (type, count and value bytes, inline or not), so the camera model and
// dimensions read exactly as before; the vendor segments and the picture
// are not touched.
#include "flight_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace radx::samples {

namespace {

// TIFF value type codes used by the entries this file builds.
constexpr uint16_t type_byte = 1, type_ascii = 2, type_long = 4, type_rational = 5;
constexpr uint16_t tag_exif_ifd = 0x8769, tag_gps_ifd = 0x8825;

// Reads and appends integers in the block's byte order: 0x0102 is written 01 02 when big-endian
// and 02 01 when little-endian.
class endian_io {
public:
    explicit endian_io(bool big) : big_(big) {}
    uint16_t u16(const uint8_t *p) const { return big_ ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]); }
    uint32_t u32(const uint8_t *p) const {
        return big_ ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                    : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    void put16(bytes &b, uint16_t v) const {
        if (big_) b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)});
        else b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
    }
    void put32(bytes &b, uint32_t v) const {
        if (big_) b.insert(b.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
        else b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    }
    void set32(bytes &b, size_t at, uint32_t v) const {
        bytes tmp;
        put32(tmp, v);
        std::copy(tmp.begin(), tmp.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    }

private:
    bool big_;
};

// Bytes per value of each TIFF type. An unknown type gives 0, so its value counts as inline and
// its 4-byte field is kept as read.
size_t type_size(uint16_t type) {
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
    }
}

// One IFD entry with its value bytes in the block's byte order; values of
// four bytes or fewer keep the whole 4-byte field as it was.
struct entry {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    bytes value;
};

// Checks that the entry count, then the whole IFD with its 4-byte next pointer, lie inside the
// block before reading. Values over 4 bytes are copied from their offset: three rationals are 24
// bytes out of line.
std::vector<entry> read_ifd(const bytes &tiff, uint32_t at, const endian_io &e, uint32_t *next = nullptr) {
    if (size_t{at} + 2 > tiff.size()) throw std::invalid_argument("EXIF IFD outside the block");
    const uint16_t n = e.u16(&tiff[at]);
    if (size_t{at} + 2 + size_t{n} * 12 + 4 > tiff.size()) throw std::invalid_argument("EXIF IFD outside the block");
    std::vector<entry> out;
    for (uint16_t i = 0; i < n; ++i) {
        const uint8_t *p = &tiff[at + 2 + size_t{i} * 12];
        entry en{e.u16(p), e.u16(p + 2), e.u32(p + 4), {}};
        // Computed in 64 bits so that a large count times 8 cannot wrap.
        const uint64_t size = uint64_t{type_size(en.type)} * en.count;
        if (size <= 4) {
            en.value.assign(p + 8, p + 12);
        } else {
            const uint32_t from = e.u32(p + 8);
            // Written as two comparisons so that from + size is never formed when it could wrap
            // past the block's size.
            if (from > tiff.size() || size > tiff.size() - from) throw std::invalid_argument("EXIF value outside the block");
            en.value.assign(tiff.begin() + from, tiff.begin() + static_cast<std::ptrdiff_t>(from + size));
        }
        out.push_back(std::move(en));
    }
    // The next IFD's offset follows the last entry; 0 means there is none.
    if (next != nullptr) *next = e.u32(&tiff[at + 2 + size_t{n} * 12]);
    return out;
}

// The count includes the terminating NUL, so "N" has count 2.
entry ascii(uint16_t tag, const std::string &s) {
    bytes v(s.begin(), s.end());
    v.push_back(0);
    return {tag, type_ascii, static_cast<uint32_t>(v.size()), v};
}

// The count is the number of rationals, each 8 bytes: numerator, then denominator.
entry rationals(uint16_t tag, const std::vector<std::pair<uint32_t, uint32_t>> &r, const endian_io &e) {
    bytes v;
    for (const auto &[num, den] : r) e.put32(v, num), e.put32(v, den);
    return {tag, type_rational, static_cast<uint32_t>(r.size()), v};
}

// Degrees, minutes and seconds to 1/10000 of a second (about 3 mm).
std::vector<std::pair<uint32_t, uint32_t>> dms(double degrees) {
    // The sign is dropped; the N/S or E/W reference entry carries it. For 12.5 the result is 12/1,
    // 30/1 and 0/10000.
    const double a = std::fabs(degrees);
    const auto d = static_cast<uint32_t>(a);
    const auto m = static_cast<uint32_t>((a - d) * 60.0);
    const double s = ((a - d) * 60.0 - m) * 60.0;
    return {{d, 1}, {m, 1}, {static_cast<uint32_t>(std::lround(s * 10000.0)), 10000}};
}

// The whole TIFF block anew: header, the IFDs back to back from offset 8
// (some readers take IFD0 there whatever the header says), then the values.
// `pointers` name, for each IFD, the entry that holds the next IFD's offset.
bytes layout(bool big, const endian_io &e, std::vector<std::vector<entry> *> ifds, const std::vector<uint32_t> &next_links) {
    // The header always points to offset 8, where IFD0 is placed.
    bytes out = big ? bytes{'M', 'M', 0, 42, 0, 0, 0, 8} : bytes{'I', 'I', 42, 0, 8, 0, 0, 0};
    std::vector<uint32_t> offsets;
    uint32_t data_at = 8;
    for (auto *ifd : ifds) {
        // TIFF requires entries in ascending tag order; sorting does not change an IFD's size, so
        // the offsets computed here stay right.
        std::sort(ifd->begin(), ifd->end(), [](const entry &a, const entry &b) { return a.tag < b.tag; });
        offsets.push_back(data_at);
        // Each IFD takes 2 + 12 × entries + 4 bytes: ten entries take 126, so the next one starts
        // 126 bytes later. After the loop, data_at is where the values begin.
        data_at += static_cast<uint32_t>(2 + ifd->size() * 12 + 4);
    }
    bytes data;
    for (size_t k = 0; k < ifds.size(); ++k) {
        e.put16(out, static_cast<uint16_t>(ifds[k]->size()));
        for (entry &en : *ifds[k]) {
            // Sub-IFD pointers: IFD 1 is the Exif IFD, IFD 2 the GPS IFD.
            if (en.tag == tag_exif_ifd) en.value.clear(), e.put32(en.value, offsets[1]);
            if (en.tag == tag_gps_ifd) en.value.clear(), e.put32(en.value, offsets[2]);
            e.put16(out, en.tag);
            e.put16(out, en.type);
            e.put32(out, en.count);
            // Inline values are padded with zeros to the 4-byte field.
            if (en.value.size() <= 4) {
                bytes v = en.value;
                v.resize(4, 0);
                out.insert(out.end(), v.begin(), v.end());
            } else {
                // The offset is where the value will land: the start of the value area plus the
                // bytes already placed there.
                e.put32(out, data_at + static_cast<uint32_t>(data.size()));
                data.insert(data.end(), en.value.begin(), en.value.end());
                if (data.size() % 2 != 0) data.push_back(0);   // values start on a word boundary
            }
        }
        // extend_exif passes 0 for every link, so no IFD points to a following one.
        e.put32(out, next_links[k]);
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

bytes extend_exif(const bytes &payload, const flight_point &p) {
    // At least the 6-byte "Exif\0\0" header and the 8-byte TIFF header.
    if (payload.size() < 14) throw std::invalid_argument("EXIF block too short");
    const bytes tiff(payload.begin() + 6, payload.end());
    if (!(tiff[0] == 'I' && tiff[1] == 'I') && !(tiff[0] == 'M' && tiff[1] == 'M'))
        throw std::invalid_argument("EXIF block of unknown byte order");
    const bool big = tiff[0] == 'M';
    const endian_io e(big);
    uint32_t ifd1 = 0;
    std::vector<entry> ifd0 = read_ifd(tiff, e.u32(&tiff[4]), e, &ifd1);
    // layout writes only IFD0 and the two sub-IFDs, so a thumbnail IFD could not be carried over.
    if (ifd1 != 0) throw std::invalid_argument("EXIF block with a thumbnail IFD");
    std::vector<entry> exif;
    auto exif_pointer = std::find_if(ifd0.begin(), ifd0.end(), [](const entry &x) { return x.tag == tag_exif_ifd; });
    // Existing Exif entries are kept; the old pointer is dropped and added again so that layout
    // can fill in the new offset.
    if (exif_pointer != ifd0.end()) {
        exif = read_ifd(tiff, e.u32(exif_pointer->value.data()), e);
        ifd0.erase(exif_pointer);
    }
    // Zero placeholders; layout writes the real sub-IFD offsets into them.
    ifd0.push_back({tag_exif_ifd, type_long, 1, bytes(4, 0)});
    ifd0.push_back({tag_gps_ifd, type_long, 1, bytes(4, 0)});

    exif.push_back(ascii(0x9003, p.capture_time));   // DateTimeOriginal
    exif.push_back(ascii(0x9011, "+00:00"));          // OffsetTimeOriginal
    // FocalLength in hundredths of a millimetre: 13.0 becomes 1300/100.
    exif.push_back(rationals(0x920A, {{static_cast<uint32_t>(std::lround(p.focal_length_mm * 100)), 100}}, e));

    std::vector<entry> gps;
    gps.push_back({0x0000, type_byte, 4, {2, 3, 0, 0}});   // GPSVersionID
    gps.push_back(ascii(0x0001, p.latitude >= 0 ? "N" : "S"));
    gps.push_back(rationals(0x0002, dms(p.latitude), e));
    gps.push_back(ascii(0x0003, p.longitude >= 0 ? "E" : "W"));
    gps.push_back(rationals(0x0004, dms(p.longitude), e));
    // GPSAltitudeRef: 0 above sea level, 1 below; the magnitude follows in hundredths of a metre.
    gps.push_back({0x0005, type_byte, 1, {uint8_t(p.altitude_m < 0 ? 1 : 0), 0, 0, 0}});
    gps.push_back(rationals(0x0006, {{static_cast<uint32_t>(std::lround(std::fabs(p.altitude_m) * 100)), 100}}, e));
    gps.push_back(ascii(0x0012, "WGS-84"));   // GPSMapDatum

    const bytes block = layout(big, e, {&ifd0, &exif, &gps}, {0, 0, 0});
    // The 6-byte Exif header is copied unchanged in front of the new TIFF block.
    bytes out(payload.begin(), payload.begin() + 6);
    out.insert(out.end(), block.begin(), block.end());
    // The segment's 16-bit length field limits how much it can hold.
    if (out.size() > max_segment_payload) throw std::invalid_argument("EXIF block too long");
    return out;
}

// The big-endian length counts its own two bytes but not the marker, so a 100-byte payload is
// written as FF marker 00 66.
void put_segment(bytes &out, uint8_t marker, const bytes &payload) {
    const size_t length = payload.size() + 2;
    out.insert(out.end(), {0xFF, marker, uint8_t(length >> 8), uint8_t(length)});
    out.insert(out.end(), payload.begin(), payload.end());
}

// Always signed: -90 with 2 decimals gives "-90.00" and 0 gives "+0.00".
std::string fixed(double v, int decimals) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%+.*f", decimals, v);
    return buf;
}

}  // namespace

flight_point flight_line_point(size_t index) {
    // A straight line heading 30 degrees east of north at about 8 m/s,
    // 120 m above a field at 430 m; one frame every two seconds, so the
    // footprints of a 640-pixel camera with a 13 mm lens overlap.
    const double step_m = 16.0;
    const double heading = 30.0 * 3.14159265358979323846 / 180.0;
    const double lat0 = 47.372100, lon0 = 8.541700;
    const double metres_per_degree_lat = 111132.0;
    const double metres_per_degree_lon = 111320.0 * std::cos(lat0 * 3.14159265358979323846 / 180.0);
    const double d = step_m * static_cast<double>(index);
    flight_point p;
    p.latitude = lat0 + d * std::cos(heading) / metres_per_degree_lat;
    p.longitude = lon0 + d * std::sin(heading) / metres_per_degree_lon;
    // Altitude cycles through three values, 550, 550.1 and 550.2, with index.
    p.altitude_m = 550.0 + 0.1 * static_cast<double>(index % 3);
    // Seconds since midnight, two per frame from 10:30:00; index 1800 gives 11:30:00. The hour
    // wraps at 24 while the date string stays fixed.
    const unsigned seconds = 10 * 3600 + 30 * 60 + 2 * static_cast<unsigned>(index);
    char t[32];
    std::snprintf(t, sizeof t, "2026:06:14 %02u:%02u:%02u", seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
    p.capture_time = t;
    p.focal_length_mm = 13.0;
    p.gimbal_pitch = -90.0;
    p.gimbal_yaw = 30.0;
    p.gimbal_roll = 0.0;
    // The airframe sways a little; the gimbal holds the camera still.
    p.flight_roll = (index % 2 == 0 ? 1.5 : -1.2);
    p.flight_pitch = -4.0 + 0.5 * static_cast<double>(index % 3);
    p.flight_yaw = 30.0 + (index % 2 == 0 ? 0.8 : -0.6);
    return p;
}

// The XMP identifier and its NUL, then the packet that the APP1 segment carries.
bytes flight_xmp_payload(const flight_point &p) {
    const std::string xml =
        std::string("http://ns.adobe.com/xap/1.0/") + '\0' +
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
        " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "  <rdf:Description rdf:about=\"\"\n"
        "    xmlns:" + flight_xmp_prefix + "=\"" + flight_xmp_namespace + "\"\n"
        "    flight:GimbalRoll=\"" + fixed(p.gimbal_roll, 2) + "\"\n"
        "    flight:GimbalPitch=\"" + fixed(p.gimbal_pitch, 2) + "\"\n"
        "    flight:GimbalYaw=\"" + fixed(p.gimbal_yaw, 2) + "\"\n"
        "    flight:FlightRoll=\"" + fixed(p.flight_roll, 2) + "\"\n"
        "    flight:FlightPitch=\"" + fixed(p.flight_pitch, 2) + "\"\n"
        "    flight:FlightYaw=\"" + fixed(p.flight_yaw, 2) + "\"/>\n"
        " </rdf:RDF>\n"
        "</x:xmpmeta>\n"
        "<?xpacket end=\"w\"?>";
    return bytes(xml.begin(), xml.end());
}

// Walks the segments after the start-of-image marker, stopping at start-of-scan or end-of-image.
// The first Exif APP1 is replaced by the extended one followed by the new XMP APP1, and every
// other byte is copied unchanged.
bytes with_flight_metadata(const bytes &file, const flight_point &p) {
    if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8) throw std::invalid_argument("not a JPEG file");
    size_t at = 2;
    while (at + 4 <= file.size() && file[at] == 0xFF) {
        const uint8_t marker = file[at + 1];
        if (marker == 0xDA || marker == 0xD9) break;
        const size_t length = size_t{file[at + 2]} << 8 | file[at + 3];
        // A length too small or running past the file ends the walk, which then throws "no EXIF
        // block".
        if (length < 2 || at + 2 + length > file.size()) break;
        const size_t end = at + 2 + length;
        static constexpr uint8_t exif_header[6] = {'E', 'x', 'i', 'f', 0, 0};
        // A length of at least 8 makes sure the 6-byte Exif header lies inside this segment.
        if (marker == 0xE1 && length >= 8 && std::memcmp(&file[at + 4], exif_header, 6) == 0) {
            bytes out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at));
            put_segment(out, 0xE1, extend_exif(bytes(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                                     file.begin() + static_cast<std::ptrdiff_t>(end)),
                                               p));
            put_segment(out, 0xE1, flight_xmp_payload(p));
            out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(end), file.end());
            return out;
        }
        at = end;
    }
    throw std::invalid_argument("no EXIF block");
}

}  // namespace radx::samples
