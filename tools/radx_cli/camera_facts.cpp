// A bounded walk of the JPEG markers up to the start of scan, reading IFD0
// Make and Model, the Exif IFD's pixel dimensions and the APP4 vendor
// segment. Every offset is checked against the segment before it is read.
#include "camera_facts.h"

// Narrow characters only: the list file is plain ASCII.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION   // Debian keeps the template bodies behind this
#include <SimpleIni.h>

#include <cstring>
#include <fstream>
#include <mutex>

#include "platform.h"
#include "radx.h"

namespace radx::cli {

namespace {

struct tiff_view {
    const uint8_t *p;   // start of the TIFF header
    size_t n;           // bytes from there to the end of the segment
    bool big;

    bool fits(size_t off, size_t len) const { return off <= n && len <= n - off; }
    uint16_t u16(size_t off) const {
        return big ? static_cast<uint16_t>(p[off] << 8 | p[off + 1]) : static_cast<uint16_t>(p[off + 1] << 8 | p[off]);
    }
    uint32_t u32(size_t off) const {
        return big ? uint32_t{p[off]} << 24 | uint32_t{p[off + 1]} << 16 | uint32_t{p[off + 2]} << 8 | p[off + 3]
                   : uint32_t{p[off + 3]} << 24 | uint32_t{p[off + 2]} << 16 | uint32_t{p[off + 1]} << 8 | p[off];
    }
};

std::string ascii_value(const tiff_view &t, size_t entry) {
    const uint32_t count = t.u32(entry + 4);
    if (count == 0) return {};
    std::string s;
    if (count <= 4) {
        s.assign(reinterpret_cast<const char *>(t.p + entry + 8), count);
        if (!s.empty() && s.back() == '\0') s.pop_back();
        return s;
    }
    const uint32_t off = t.u32(entry + 8);
    if (!t.fits(off, count)) return {};
    const char *v = reinterpret_cast<const char *>(t.p + off);
    s.assign(v, strnlen(v, count));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Reads one IFD's entries; returns the Exif IFD offset when IFD0 has one.
uint32_t read_ifd(const tiff_view &t, size_t ifd, camera_facts &facts) {
    uint32_t exif_ifd = 0;
    if (!t.fits(ifd, 2)) return 0;
    const uint16_t count = t.u16(ifd);
    if (!t.fits(ifd + 2, size_t{count} * 12)) return 0;
    for (uint16_t i = 0; i < count; ++i) {
        const size_t e = ifd + 2 + size_t{i} * 12;
        const uint16_t tag = t.u16(e), type = t.u16(e + 2);
        const uint32_t n = t.u32(e + 4);
        if ((tag == 0x010F || tag == 0x0110) && type == 2) {
            (tag == 0x010F ? facts.make : facts.model) = ascii_value(t, e);
        } else if (tag == 0x8769) {
            exif_ifd = t.u32(e + 8);
        } else if ((tag == 0xA002 || tag == 0xA003) && n >= 1 && (type == 3 || type == 4)) {
            const uint32_t v = type == 3 ? t.u16(e + 8) : t.u32(e + 8);
            (tag == 0xA002 ? facts.exif_width : facts.exif_height) = v;
        }
    }
    return exif_ifd;
}

void read_exif(const uint8_t *payload, size_t n, camera_facts &facts) {
    if (n < 14 || std::memcmp(payload, "Exif\0\0", 6) != 0) return;
    tiff_view t{payload + 6, n - 6, false};
    if (t.p[0] == 'M' && t.p[1] == 'M') t.big = true;
    else if (!(t.p[0] == 'I' && t.p[1] == 'I')) return;
    if (t.u16(2) != 42) return;
    const uint32_t exif_ifd = read_ifd(t, t.u32(4), facts);
    if (exif_ifd != 0) read_ifd(t, exif_ifd, facts);
}

}  // namespace

camera_facts read_camera_facts(const std::vector<uint8_t> &file) {
    camera_facts facts;
    const uint8_t *p = file.data();
    const size_t n = file.size();
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8) return facts;
    size_t pos = 2;
    while (pos + 2 <= n && p[pos] == 0xFF) {
        uint8_t marker = p[pos + 1];
        pos += 2;
        while (marker == 0xFF && pos < n) marker = p[pos++];
        if (marker == 0xD9 || marker == 0xDA) break;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
        if (pos + 2 > n) break;
        const size_t length = size_t{p[pos]} << 8 | p[pos + 1];
        if (length < 2 || length - 2 > n - pos - 2) break;
        const uint8_t *payload = p + pos + 2;
        const size_t size = length - 2;
        if (marker == 0xE1) {
            read_exif(payload, size, facts);
        } else if (marker == 0xE4 && size > 32 && payload[0] == 0xFF && payload[1] == 0xD2 &&
                   payload[2] == 0xD1 && payload[3] == 0xFF) {
            const char *tag = reinterpret_cast<const char *>(payload + 4);
            facts.segment_tag.assign(tag, strnlen(tag, 8));
        }
        pos += length;
    }
    return facts;
}

std::string vendor_tag(const camera_facts &facts) {
    if (facts.model == "QV40R" || facts.model == "VQ L") return "radx";
    if (facts.model == "ORLEN2-FIELD-PLUS")
        return facts.exif_width == 640 && facts.exif_height == 512 ? "vexa" : "none";
    return facts.segment_tag.empty() ? "none" : facts.segment_tag;
}

std::string plugin_file(const std::string &tag) {
    // The list lies beside libradx; it is read once per process.
    static std::once_flag once;
    static CSimpleIniA ini;
    static bool loaded = false;
    std::call_once(once, [] {
        int error = 0;
        const std::filesystem::path lib =
            platform::module_path(reinterpret_cast<const void *>(&radx_create_from_rjpeg), &error);
        if (lib.empty()) return;
        std::ifstream f(lib.parent_path() / "libv_list.ini", std::ios::binary);
        if (!f) return;
        const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        loaded = ini.LoadData(text) >= 0;
    });
    if (!loaded) return {};
    // libradx compares keys with case; the INI library does not.
    CSimpleIniA::TNamesDepend keys;
    ini.GetAllKeys("windows_release_dll_list", keys);
    for (const auto &k : keys)
        if (tag == k.pItem) return ini.GetValue("windows_release_dll_list", k.pItem, "");
    return {};
}

}  // namespace radx::cli
