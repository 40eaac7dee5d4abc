// Fixed-order field readers and writers for the bytes of a file. A value in
// a segment has the order its format gives it (JPEG lengths big-endian, the
// vendor blocks little-endian, TIFF either) whatever the host's; assembling
// it byte by byte keeps unaligned offsets well defined. Header-only, so each
// library compiles its own copy and stays a separate deliverable.
//
// Callers check that the bytes lie inside their buffer before reading.
#pragma once

#include <cstdint>
#include <cstring>

namespace radx::bytes {

inline uint16_t le_u16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline int16_t le_i16(const uint8_t *p) { return static_cast<int16_t>(le_u16(p)); }
inline uint32_t le_u32(const uint8_t *p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline int32_t le_i32(const uint8_t *p) { return static_cast<int32_t>(le_u32(p)); }
inline float le_f32(const uint8_t *p) {
    const uint32_t bits = le_u32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

inline uint16_t be_u16(const uint8_t *p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t be_u32(const uint8_t *p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// For formats that announce their order in the data (TIFF's "II" / "MM").
inline uint16_t u16(const uint8_t *p, bool big_endian) { return big_endian ? be_u16(p) : le_u16(p); }
inline uint32_t u32(const uint8_t *p, bool big_endian) { return big_endian ? be_u32(p) : le_u32(p); }

inline void put_le_u16(uint8_t *p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void put_le_u32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void put_le_f32(uint8_t *p, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    put_le_u32(p, bits);
}

}  // namespace radx::bytes
