// The tau grids and their lookups. Tau is the transmissivity of the air
// between camera and target, x 16384, tabulated over distance and either
// ambient temperature and humidity or the target's temperature. Reading
// interpolates between the grid points around the query; writing only hits
// a grid point exactly.
#include <array>
#include <cmath>

#include "byte_order.h"
#include "irtemp_log.h"
#include "razuduzar.h"
#include "temp_internal.h"

namespace razuduzar {
namespace {

constexpr int32_t tau_one = 16384;   // tau of a perfectly clear atmosphere
constexpr double axis_tolerance = 0.001;

// ---- axes -----------------------------------------------------------------

constexpr std::array<float, 88> new_dist_axis = {
    0.25f, 0.3f,  0.35f, 0.4f,  0.45f, 0.5f,  0.55f, 0.6f,  0.65f, 0.7f,  0.75f, 0.8f,  0.85f,
    0.9f,  0.95f, 1.0f,  1.05f, 1.1f,  1.15f, 1.2f,  1.3f,  1.4f,  1.5f,  1.6f,  1.7f,  1.8f,
    1.9f,  2.0f,  2.2f,  2.4f,  2.6f,  2.8f,  3.0f,  3.2f,  3.4f,  3.6f,  3.8f,  4.0f,  4.5f,
    5.0f,  5.5f,  6.0f,  6.5f,  7.0f,  7.5f,  8.0f,  9.0f,  10.0f, 11.0f, 12.0f, 13.0f, 14.0f,
    16.0f, 18.0f, 20.0f, 22.0f, 24.0f, 26.0f, 28.0f, 30.0f, 35.0f, 40.0f, 45.0f, 50.0f,
    // the new axis goes on past 50 m
    60.0f, 70.0f, 80.0f, 90.0f, 100.0f, 120.0f, 140.0f, 160.0f, 180.0f, 200.0f, 220.0f, 240.0f,
    260.0f, 280.0f, 300.0f, 350.0f, 400.0f, 450.0f, 500.0f, 600.0f, 700.0f, 800.0f, 900.0f,
    1000.0f};
constexpr int32_t old_dist_count = 64;
constexpr int32_t new_dist_count = 88;
const float *const old_dist_axis = new_dist_axis.data();

// 248.15 K (-25 degrees C) upwards in 25 K steps: 56 rows up to 1623.15 K on
// the old axis, 42 rows up to 1273.15 K on the new one.
constexpr std::array<float, 56> make_target_axis() {
    std::array<float, 56> axis{};
    for (int i = 0; i < 56; ++i) axis[i] = static_cast<float>(248.15 + 25.0 * i);
    return axis;
}
constexpr std::array<float, 56> target_axis = make_target_axis();
constexpr int32_t old_target_count = 56;
constexpr int32_t new_target_count = 42;

// Ambient temperature (degrees C) of the ambient-humidity table; the 14th
// row repeats 55 so that the row after the last real one exists.
constexpr std::array<float, 14> ambient_axis = {-5.0f, 0.0f,  5.0f,  10.0f, 15.0f, 20.0f, 25.0f,
                                                30.0f, 35.0f, 40.0f, 45.0f, 50.0f, 55.0f, 55.0f};
constexpr int32_t humidity_stride = 14 * 64;
constexpr int32_t ambient_stride = 64;

// Counts i up while v > axis[i] - 0.001 and answers i - 1 (0 for i = 0): the
// entry at or just below v, an entry within the tolerance counting as hit.
int32_t count_axis_index(const float *axis, int32_t n, float v) {
    int32_t i = 0;
    while (i < n && static_cast<double>(v) > static_cast<double>(axis[i]) - axis_tolerance) ++i;
    return i == 0 ? 0 : i - 1;
}

// ---- correct_table grid ----------------------------------------------------

struct grid {
    const unsigned char *bytes;   // first entry
    int32_t rows;
    int32_t cols;
    const float *dist_axis;

    uint16_t at(int32_t r, int32_t k) const {
        return radx::bytes::le_u16(bytes + 2 * (static_cast<size_t>(r) * cols + k));
    }
};

int32_t get_compatible_target_temp_read_index(float c, int32_t rows) {
    if (c < target_axis[0]) {
        IRTEMP_DEBUG("dist is too short\n");
        return 0;
    }
    if (c >= target_axis[rows - 1]) {
        IRTEMP_DEBUG("dist is too long\n");
        return rows - 1;
    }
    return count_axis_index(target_axis.data(), rows, c);
}

int32_t get_compatible_dist_read_index(float d, const float *axis, int32_t cols) {
    if (d < axis[0]) {
        IRTEMP_DEBUG("dist is too short\n");
        return 0;
    }
    if (d >= axis[cols - 1]) {
        IRTEMP_DEBUG("dist is too long\n");
        return cols - 1;
    }
    return count_axis_index(axis, cols, d);
}

// Bilinear over rows r, r + 1 and columns k, k + 1, rounded half up. In the
// last column there is no next distance: the temperature alone is
// interpolated (distances from 49.999 m on the old axis land there too).
double interpolate_rows(const grid &g, int32_t r, int32_t k, double c, double d) {
    const double c0 = target_axis[r], c1 = target_axis[r + 1];
    if (k == g.cols - 1)
        return (g.at(r, k) * (c1 - c) + g.at(r + 1, k) * (c - c0)) / std::fabs(c1 - c0) + 0.5;
    const double d0 = g.dist_axis[k], d1 = g.dist_axis[k + 1];
    return (g.at(r, k + 1) * (d - d0) * (c1 - c) + g.at(r, k) * (c1 - c) * (d1 - d) +
            g.at(r + 1, k) * (c - c0) * (d1 - d) + g.at(r + 1, k + 1) * (c - c0) * (d - d0)) /
               (std::fabs(c1 - c0) * std::fabs(d1 - d0)) +
           0.5;
}

// ---- ambient-humidity and target-temperature tables -------------------------

int32_t get_hum_index(float hum, int32_t *index) {
    if (!(hum >= 0.0f && hum <= 1.0f)) {
        IRTEMP_ERROR("humidity is invalid\n");
        return -1;
    }
    *index = hum < 0.3 ? 0 : (hum < 0.5 ? 1 : (hum < 0.7 ? 2 : 3));
    return 0;
}

int32_t get_dist_read_index(float dist, int32_t *index) {
    if (!(dist >= 0.25f && dist < 50.0f)) {
        IRTEMP_ERROR("dist is invalid\n");
        return -1;
    }
    *index = count_axis_index(old_dist_axis, old_dist_count, dist);
    return 0;
}

int32_t get_dist_write_index(float dist, int32_t *index) {
    if (!(dist > 0.249 && dist < 50.001)) {
        IRTEMP_ERROR("d is invalid\n");
        return -1;
    }
    for (int32_t k = 0; k < old_dist_count; ++k) {
        if (std::fabs(dist - old_dist_axis[k]) < axis_tolerance) {
            *index = k;
            return 0;
        }
    }
    // Writing an off-grid distance into the 50 m column would corrupt it.
    IRTEMP_ERROR("distance index not found\n");
    return -1;
}

int32_t get_temp_write_index(float ta, int32_t *index) {
    if (!(ta >= -5.0f && ta <= 55.0f)) {
        IRTEMP_ERROR("d is invalid\n");
        return -1;
    }
    for (int32_t e = 0; e <= 12; ++e) {
        if (std::fabs(ta - ambient_axis[e]) < axis_tolerance) {
            *index = e;
            return 0;
        }
    }
    IRTEMP_ERROR("ambient temperature index not found\n");
    return -1;
}

int32_t get_target_temp_write_index(float target_temp, int32_t *index) {
    const float c = static_cast<float>(target_temp + kelvin_offset);
    if (!(c > 248.149 && c < 1623.151)) {
        IRTEMP_ERROR("target tempperature is invalid\n");
        return -1;
    }
    for (int32_t r = 0; r < old_target_count; ++r) {
        if (std::fabs(c - target_axis[r]) < axis_tolerance) {
            *index = r;
            return 0;
        }
    }
    IRTEMP_ERROR("target temperature index not found\n");
    return -1;
}

// Linear in distance along one row of 64 old-axis entries starting at `row`;
// the last column has no neighbour and is read as it is.
double interpolate_dist(const uint16_t *row, int32_t k, double d) {
    if (k == old_dist_count - 1) return row[k];
    const double d0 = old_dist_axis[k], d1 = old_dist_axis[k + 1];
    return (row[k] * (d1 - d) + row[k + 1] * (d - d0)) / std::fabs(d1 - d0);
}

// Bilinear between two rows of 64 (row0 and the one 64 entries on) at the
// coordinates y0 <= y <= y1; falls back to the rows alone in the last column.
double interpolate_two_rows(const uint16_t *row0, int32_t k, double y0, double y1, double y,
                            double d) {
    const uint16_t *row1 = row0 + 64;
    if (k == old_dist_count - 1)
        return (row0[k] * (y1 - y) + row1[k] * (y - y0)) / std::fabs(y1 - y0);
    const double d0 = old_dist_axis[k], d1 = old_dist_axis[k + 1];
    return (row0[k + 1] * (d - d0) * (y1 - y) + row0[k] * (y1 - y) * (d1 - d) +
            row1[k] * (y - y0) * (d1 - d) + row1[k + 1] * (y - y0) * (d - d0)) /
           (std::fabs(y1 - y0) * std::fabs(d1 - d0));
}

}  // namespace

int32_t read_compatible_tau_with_target_temp_and_dist(const void *table, float target_temp,
                                                       float dist, uint16_t *tau) {
    if (table == nullptr || tau == nullptr) {
        IRTEMP_ERROR("data is NULL\n");
        return -1;
    }
    const auto *head = static_cast<const unsigned char *>(table);
    const uint16_t layout = radx::bytes::le_u16(head + 2);
    grid g{head + IRTEMP_CORRECT_TABLE_HEAD, old_target_count, old_dist_count, old_dist_axis};
    if (layout >= 64) {
        IRTEMP_DEBUG("use new correct table\n");
        g.rows = new_target_count;
        g.cols = new_dist_count;
        g.dist_axis = new_dist_axis.data();
    } else {
        IRTEMP_DEBUG("use old correct table\n");
    }

    const float c = static_cast<float>(target_temp + kelvin_offset);
    const int32_t r = get_compatible_target_temp_read_index(c, g.rows);
    IRTEMP_DEBUG("target_temp index=%d\n", r);
    const int32_t k = get_compatible_dist_read_index(dist, g.dist_axis, g.cols);
    IRTEMP_DEBUG("dist index=%d\n", k);

    double v = 0.0;
    if (r < g.rows - 1) {
        v = interpolate_rows(g, r, k, c, dist);
    } else if (k == g.cols - 1) {
        v = g.at(r, k);
    } else {
        const double d0 = g.dist_axis[k], d1 = g.dist_axis[k + 1];
        v = (g.at(r, k) * (d1 - dist) + g.at(r, k + 1) * (dist - d0)) / std::fabs(d1 - d0);
    }
    *tau = to_tau(v);
    return 0;
}

}  // namespace razuduzar

using namespace razuduzar;

extern "C" {

RADX_EXPORT int32_t calculate_tau(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    if (c == d) {
        IRTEMP_ERROR("c and d are equal\n");
        return -1;
    }
    const double v = static_cast<double>(a - b) / static_cast<double>(c - d) * tau_one;
    return static_cast<int32_t>(std::min(static_cast<double>(tau_one), v));
}

RADX_EXPORT int32_t read_tau(const uint16_t *table, float hum, float ta, float dist,
                             uint16_t *tau) {
    if (table == nullptr || tau == nullptr) {
        IRTEMP_ERROR("correct table is NULL\n");
        return -1;
    }
    int32_t h = 0;
    if (get_hum_index(hum, &h) != 0) return -1;
    if (!finite(ta)) {
        IRTEMP_ERROR("ta is invalid\n");
        return -1;
    }
    int32_t e = 0;
    if (std::fabs(ta - 55.0) < axis_tolerance)
        e = 13;
    else if (ta < -5.0f)
        e = 0;
    else if (ta > 55.0f)
        e = 12;
    else
        e = count_axis_index(ambient_axis.data(), 14, ta);
    int32_t k = 0;
    if (get_dist_read_index(dist, &k) != 0) return -1;

    const uint16_t *row = table + h * humidity_stride + e * ambient_stride;
    double v = 0.0;
    if (e >= 1 && e <= 11)
        v = interpolate_two_rows(row, k, ambient_axis[e], ambient_axis[e + 1], ta, dist);
    else
        v = interpolate_dist(row, k, dist);
    *tau = to_tau(std::trunc(v));
    return 0;
}

RADX_EXPORT int32_t write_tau(uint16_t *table, float hum, float ta, float dist, uint16_t value) {
    if (table == nullptr) {
        IRTEMP_ERROR("correct table is NULL\n");
        return -1;
    }
    int32_t h = 0, e = 0, k = 0;
    if (get_hum_index(hum, &h) != 0 || get_temp_write_index(ta, &e) != 0 ||
        get_dist_write_index(dist, &k) != 0)
        return -1;
    table[h * humidity_stride + e * ambient_stride + k] = value;
    return 0;
}

RADX_EXPORT int32_t read_tau_with_target_temp_and_dist(const uint16_t *table, float target_temp,
                                                       float dist, uint16_t *tau) {
    if (table == nullptr || tau == nullptr) {
        IRTEMP_ERROR("data is NULL\n");
        return -1;
    }
    if (!finite(target_temp)) {
        IRTEMP_ERROR("target temperature is invalid\n");
        return -1;
    }
    const float c = static_cast<float>(target_temp + kelvin_offset);
    const int32_t r = count_axis_index(target_axis.data(), old_target_count, c);
    int32_t k = 0;
    if (get_dist_read_index(dist, &k) != 0) return -1;

    const uint16_t *row = table + r * 64;
    double v = 0.0;
    if (r >= 1 && r <= old_target_count - 2)
        v = interpolate_two_rows(row, k, target_axis[r], target_axis[r + 1], c, dist) + 0.5;
    else
        v = interpolate_dist(row, k, dist);
    *tau = to_tau(std::trunc(v));
    return 0;
}

RADX_EXPORT int32_t write_tau_with_target_temp_and_dist(uint16_t *table, float target_temp,
                                                        float dist, uint16_t value) {
    if (table == nullptr) {
        IRTEMP_ERROR("correct table is NULL\n");
        return -1;
    }
    int32_t r = 0, k = 0;
    if (get_target_temp_write_index(target_temp, &r) != 0 || get_dist_write_index(dist, &k) != 0)
        return -1;
    table[r * 64 + k] = value;
    return 0;
}

}  // extern "C"
