// Little-endian field readers and writers for the gathered payloads. Every
// value inside a block is little-endian whatever the host; memcpy keeps
// unaligned offsets (a header field at an odd address) well defined.
#pragma once

#include <cstdint>
#include <cstring>

namespace radx {

inline uint16_t le_u16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline int16_t le_i16(const uint8_t *p) { return static_cast<int16_t>(le_u16(p)); }
inline uint32_t le_u32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t le_i32(const uint8_t *p) { return static_cast<int32_t>(le_u32(p)); }
inline float le_f32(const uint8_t *p) {
    const uint32_t bits = le_u32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

inline void put_le_u16(uint8_t *p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// JPEG marker codes and segment lengths are big-endian.
inline uint16_t be_u16(const uint8_t *p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

}  // namespace radx
