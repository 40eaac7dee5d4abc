// Paramline files built byte by byte for the reader and slot tests, so that
// a single field can be broken at a time. The default is a valid file: EXIF
// with Make "Velto", the raw frame over eleven APP3 segments, the APP4
// lead-in and a 300-byte paramline, an APP5 block, then the end of image.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace lumo_test {

using bytes = std::vector<uint8_t>;

inline void put16le(bytes &b, size_t o, uint16_t v) {
    b[o] = static_cast<uint8_t>(v);
    b[o + 1] = static_cast<uint8_t>(v >> 8);
}
inline void put32le(bytes &b, size_t o, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[o + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A paramline whose coefficients make the curve index equal to the count
// (gain 8192, base 0) at 5 m and 60 % humidity; curve set 1, low range
// (table 3), emissivity 1.00, reflection 23.0 degC.
inline bytes identity_paramline(size_t size = 300) {
    bytes p(size, 0);
    p[0] = 0xAA;
    p[1] = 0x55;
    put16le(p, 4, 60);     // humidity
    put16le(p, 6, 50);     // distance, tenths of a metre
    put16le(p, 8, 100);    // emissivity x 100
    put16le(p, 10, 230);   // reflection, tenths
    put16le(p, 156, 2);    // palette
    put16le(p, 186, 3);    // version
    p[232] = 1;            // curve set
    p[233] = '$';
    p[234] = 7;            // curve version
    put16le(p, 248, 8192); // A0
    put16le(p, 260, 1000); // E, per mille
    return p;
}

// Segment of `marker` (0xE0..0xEF etc.) with the given payload.
inline void append_segment(bytes &out, uint8_t marker, const bytes &payload) {
    const size_t n = payload.size() + 2;
    out.push_back(0xFF);
    out.push_back(marker);
    out.push_back(static_cast<uint8_t>(n >> 8));
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), payload.begin(), payload.end());
}

struct exif_fields {
    std::string make = "Velto";
    bool big_endian = false;
    bool with_make = true;
    std::string tiff_magic;  // replaces the 8 header bytes when not empty
};

// APP1 payload: "Exif\0\0", the TIFF header, IFD0 with Model and Make
// (stored after the IFD when longer than 4 bytes, inline otherwise).
inline bytes exif_payload(const exif_fields &s) {
    bytes t;
    auto p16 = [&](uint16_t v) {
        if (s.big_endian) { t.push_back(v >> 8); t.push_back(v & 0xFF); }
        else { t.push_back(v & 0xFF); t.push_back(v >> 8); }
    };
    auto p32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            const int shift = s.big_endian ? 8 * (3 - i) : 8 * i;
            t.push_back(static_cast<uint8_t>(v >> shift));
        }
    };
    if (s.big_endian) t.insert(t.end(), {'M', 'M', 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08});
    else t.insert(t.end(), {'I', 'I', 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00});
    if (!s.tiff_magic.empty()) std::copy(s.tiff_magic.begin(), s.tiff_magic.end(), t.begin());
    const std::string model = "LM640";
    const uint16_t entries = s.with_make ? 2 : 1;
    const uint32_t data_at = 8 + 2 + 12 * entries + 4;
    p16(entries);
    auto text_entry = [&](uint16_t tag, const std::string &text, uint32_t at) {
        p16(tag);
        p16(2);
        const uint32_t count = static_cast<uint32_t>(text.size() + 1);
        p32(count);
        if (count <= 4) {
            for (size_t i = 0; i < 4; ++i) t.push_back(i < text.size() ? text[i] : 0);
        } else {
            p32(at);
        }
    };
    const bool make_outside = s.with_make && s.make.size() + 1 > 4;
    const uint32_t make_at = data_at;
    const uint32_t model_at = data_at + (make_outside ? static_cast<uint32_t>(s.make.size() + 1) : 0);
    if (s.with_make) text_entry(271, s.make, make_at);
    text_entry(272, model, model_at);
    p32(0);
    if (make_outside) {
        t.insert(t.end(), s.make.begin(), s.make.end());
        t.push_back(0);
    }
    t.insert(t.end(), model.begin(), model.end());
    t.push_back(0);
    bytes out(6 + t.size(), 0);
    const char id[4] = {'E', 'x', 'i', 'f'};
    std::copy(id, id + 4, out.begin());
    std::copy(t.begin(), t.end(), out.begin() + 6);
    return out;
}

struct file_parts {
    exif_fields exif;
    std::vector<int16_t> raw = std::vector<int16_t>(640 * 512, 8000);
    size_t raw_bytes = 640 * 512 * 2;   // APP3 block length (raw is cut or padded)
    size_t raw_chunk = 65533;           // split into ceil(bytes / chunk) segments
    bytes paramline = identity_paramline();
    bytes lead_in;                      // 32 bytes; default: preamble and vendor tag
    bytes app5 = bytes(64, 0x5A);
    bool with_app3 = true, with_app4 = true, app0_first = false;
};

inline bytes raw_block(const file_parts &s) {
    bytes b(s.raw_bytes, 0);
    for (size_t i = 0; i < s.raw.size() && 2 * i + 1 < b.size(); ++i) put16le(b, 2 * i, static_cast<uint16_t>(s.raw[i]));
    return b;
}

inline bytes vendor_lead_in() {
    bytes l(32, 0);
    l[0] = 0xFF; l[1] = 0xD2; l[2] = 0xD1; l[3] = 0xFF;
    l[4] = 'l'; l[5] = 'u'; l[6] = 'm'; l[7] = 'o';
    return l;
}

inline bytes build_file(const file_parts &s) {
    bytes out = {0xFF, 0xD8};
    if (s.app0_first) append_segment(out, 0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
    append_segment(out, 0xE1, exif_payload(s.exif));
    if (s.with_app3) {
        const bytes raw = raw_block(s);
        for (size_t at = 0; at < raw.size(); at += s.raw_chunk)
            append_segment(out, 0xE3, bytes(raw.begin() + at, raw.begin() + std::min(raw.size(), at + s.raw_chunk)));
    }
    if (s.with_app4) {
        bytes app4 = s.lead_in.empty() ? vendor_lead_in() : s.lead_in;
        app4.insert(app4.end(), s.paramline.begin(), s.paramline.end());
        append_segment(out, 0xE4, app4);
    }
    append_segment(out, 0xE5, s.app5);
    // A quantisation table marker ends the application segments.
    out.insert(out.end(), {0xFF, 0xDB, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xD9});
    return out;
}

// Frame with a horizontal ramp of counts lo..hi (inclusive at the ends).
inline std::vector<int16_t> ramp_frame(int32_t lo, int32_t hi) {
    std::vector<int16_t> f(640 * 512);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 640; ++x) f[y * 640 + x] = static_cast<int16_t>(lo + (hi - lo) * x / 639);
    return f;
}

}  // namespace lumo_test
