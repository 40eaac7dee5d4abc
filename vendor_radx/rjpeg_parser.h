// The container parser of the native plug-in: cuts the raw frame, the
// calibration header and the temperature curve out of an R-JPEG's APP2..APP5
// segments and tells class D from class G by the payload signatures.
#pragma once

#include <cstdint>
#include <memory>
#include <new>

namespace radx {

// A heap copy of one gathered payload. The storage is 16-bit words, so that
// a frame of little-endian counts is read in place on a little-endian host
// instead of being copied once more; the bytes are read through uint8_t.
struct rjpeg_block {
    std::unique_ptr<uint16_t[]> words;
    uint32_t size = 0;   // bytes

    const uint8_t *bytes() const { return reinterpret_cast<const uint8_t *>(words.get()); }
    // Room for `n` bytes (the last word zeroed when n is odd), or nullptr
    // when there is no memory; the old payload is gone either way.
    uint8_t *allocate(uint32_t n) {
        words.reset(new (std::nothrow) uint16_t[n / 2 + n % 2]);
        size = words ? n : 0;
        if (words && n % 2 != 0) words[n / 2] = 0;
        return reinterpret_cast<uint8_t *>(words.get());
    }
};

inline constexpr uint8_t class_d_id = 1;
inline constexpr uint8_t class_g_id = 2;
inline constexpr uint8_t class_unknown = 0xFF;

struct ir_rjpeg_info {
    uint8_t class_id = class_unknown;
    uint8_t class_version = class_unknown;
    rjpeg_block raw;      // unsigned 16-bit counts, row by row
    rjpeg_block header;   // class D calibration header, class G parameter block
    rjpeg_block curve;    // signed 16-bit temperatures in tenths, ascending

    // The two class bytes as one little-endian word: 0x0101, 0x0102, 0xFFFF.
    uint16_t class_word() const { return static_cast<uint16_t>(class_id | (class_version << 8)); }
};

// The measurement models read exactly this many curve entries.
inline constexpr uint32_t curve_entries = 16384;
inline constexpr uint32_t curve_bytes = curve_entries * 2;

// A class-D header is used for its first 2560 bytes; a class-G parameter
// block must reach offset 1260.
inline constexpr uint32_t class_d_header_bytes = 2560;
inline constexpr uint32_t class_g_block_bytes = 1260;

// Upper bound of one gathered payload (512 MiB).
inline constexpr uint32_t max_gathered_bytes = 0x20000000;

// 0, or -1 (no memory), -6 (curve refused), -7 (not a usable R-JPEG). On
// failure `info` holds no block.
int32_t ir_parse_rjpeg_from_data(const uint8_t *data, int32_t size, ir_rjpeg_info &info);

// The curve must never fall and must rise at least once: 0 or -6.
int32_t is_header_monotonicity(const ir_rjpeg_info &info);

bool is_class_d_rjpeg(const uint8_t *block, uint32_t size);
bool is_class_g_rjpeg(const uint8_t *block, uint32_t size);

}  // namespace radx
