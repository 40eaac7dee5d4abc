// The class-G curve engine's arithmetic: the internal parameter record,
// the frame-independent terms and the two per-count conversions. Integer,
// single and double precision steps are kept exactly as the camera's own
// engine takes them; "as i16" keeps the low 16 bits of a truncated value.
#pragma once

#include <cstdint>

namespace radx::guide {

inline constexpr int32_t last_index = 16383;
inline constexpr int32_t kelvin_tenths = 2735;   // the engine's 273.5 degC offset
inline constexpr uint32_t record_bytes = 80;
inline constexpr uint32_t param_line_bytes = 88;  // 4 signature bytes, the record, 4 spare

// The 80-byte internal parameter record, little-endian.
struct record {
    uint16_t rel_hum_default = 0;     // 0
    uint16_t distance_default = 0;    // 2
    uint16_t emiss_default = 0;       // 4
    int16_t reflected_default = 0;    // 6
    int16_t count_gain = 0;           // 8, hundredths
    int16_t drift_offset = 0;         // 10
    int16_t drift_slope = 0;          // 12
    int16_t body_quad = 0;            // 14, thousandths
    int16_t body_lin = 0;             // 16, thousandths
    int16_t curve_offset = 0;         // 18
    int32_t dist_a = 0;               // 20
    int32_t dist_b = 0;               // 24
    int16_t temp_offset = 0;          // 30, tenths
    uint16_t count_offset = 0;        // 34
    int16_t temp_1 = 0;               // 44, hundredths of a degree
    int16_t temp_1_ref = 0;           // 48
    uint16_t raw_offset = 0;          // 54
    int16_t k_const = 0;              // 56, thousandths
    int16_t k_lin = 0;                // 58, ten-thousandths
    int32_t k_quad = 0;               // 60, ten-thousandths
    int16_t temp_2 = 0;               // 64, hundredths of a degree
    int16_t k_scale = 0;              // 74
    int16_t index_offset = 0;         // 76
    int16_t temp_2_ref = 0;           // 78
};

record decode_record(const uint8_t *bytes80);

// The parameter line begins 0xAA 0x55; the record is its bytes 4..83.
bool load_record(const uint8_t *param_line, record &out);

struct words {
    uint16_t distance = 5;
    uint16_t rel_hum = 70;
    uint16_t emiss = 100;
    int16_t reflected_temp = 230;
    int16_t atmospheric_temp = 230;
};

// The record's defaults, with 23.0 degC air.
words default_words(const record &r);

// The message of the first word out of range (emissivity first), or null.
const char *refused_word(const words &w);

// Terms computed once per call.
struct terms {
    float t1 = 0, t2 = 0;   // degC
    int32_t body = 0;       // B, count_offset included
    int16_t drift = 0;      // S
    int16_t k = 0;          // K
    int16_t e = 0;          // E
    int32_t i0 = 0;         // index origin
    float humidity = 1;     // H
    float distance = 1;     // F
};

terms frame_terms(const record &r, const int16_t *curve, const words &w);

// Count to tenths of a degree.
int16_t count_to_tenths(uint16_t count, const record &r, const terms &t, const words &w, const int16_t *curve);

// Tenths of a degree to a count, 0..16383. The record's count_gain must
// not be 0 (the caller refuses such a record). It is the three steps below:
// the curve value to look for, its index (a scan from the start), the count.
uint16_t tenths_to_count(int16_t temperature, const record &r, const terms &t, const words &w,
                         const int16_t *curve);

// Steps 1 and 2 of the inverse, then the value the index search looks for.
int16_t inverse_target(int16_t temperature, const record &r, const words &w);

// The first index whose curve entry is at least `target`; the last index
// when there is none.
int32_t first_index_at_least(const int16_t *curve, int16_t target);

// Steps 5 to 7 of the inverse from the curve index.
uint16_t count_of_index(int32_t index, const record &r, const terms &t);

// first_index_at_least by bisection: the first entry at least `target` is
// also the first whose running maximum is, and the running maximum never
// falls, whatever order the curve's own entries are in.
class curve_search {
public:
    explicit curve_search(const int16_t *curve);
    int32_t first_index_at_least(int16_t target) const;
    // The same, searched outward from `near` (any index; the previous
    // answer when the targets ascend makes the search short).
    int32_t first_index_at_least(int16_t target, int32_t near) const;

private:
    int16_t running_max_[last_index + 1];
};

// tenths_to_count with the index found by `search` from `near` (updated to
// the index found): the same count.
uint16_t tenths_to_count(int16_t temperature, const record &r, const terms &t, const words &w,
                         const curve_search &search, int32_t &near);

}  // namespace radx::guide
