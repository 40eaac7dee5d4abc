// Pieces the temperature library's correction and calibration sources
// share: the kelvin offset, the float check every entry makes, and the
// lookup of the distance-correction grid that the two-pass correction reads.
#pragma once

#include <cmath>
#include <cstdint>

namespace razuduzar {

inline constexpr double kelvin_offset = 273.15;

inline bool finite(float v) { return std::isfinite(v); }

// Interpolated values are kept to the u16 range before they are converted, so
// that an extrapolation below the first axis entry cannot wrap.
inline uint16_t to_tau(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 65535.0) return 65535;
    return static_cast<uint16_t>(v);
}

// Tau x 16384 from a correct_table (its 256-byte head, then the grid) at
// the target temperature (degrees C) and distance (m). The head's u16 at
// byte 2 tells the grid's layout: 64 and above the new 42 x 88 grid, else
// the old 56 x 64 one. Values off the axes are taken at their ends.
int32_t read_compatible_tau_with_target_temp_and_dist(const void *table, float target_temp,
                                                       float dist, uint16_t *tau);

}  // namespace razuduzar
