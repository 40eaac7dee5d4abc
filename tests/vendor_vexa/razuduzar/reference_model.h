// A plain, slow model of the temperature and pixel-format arithmetic, kept
// apart from the library on purpose: simple loops, every formula in the order
// it is written, with the float/double roundings and integer widths spelled
// out. The comparison tests run the exported functions against it over broad
// sweeps; any disagreement means one of the two misreads the formulas.
//
// Every function returns false where the library must refuse the input; the
// output then holds nothing of use.
#ifndef RAZUDUZAR_REFERENCE_MODEL_H
#define RAZUDUZAR_REFERENCE_MODEL_H

#include <cstdint>
#include <vector>

namespace ref {

// ---- radiometric correction --------------------------------------------

bool temp_correct(float ems, uint16_t tau, float ta, float t, float &out);
bool reverse_temp_correct(float ems, uint16_t tau, float ta, float t, float &out);

// The compatible lookup over an 8192-byte correct_table (256-byte head).
bool compatible_tau(const uint8_t *table, float target_c, float dist, uint16_t &out);
bool vapor_pressure(float hum, float ta, float &out);
double coefficient(float t1);
uint16_t recalc_tau(uint16_t tau2, float pressure, float dist, double coef);

struct env {
    float dist, ems, hum, ta, tu;
};
bool enhance_distance_temp_correct(const env &e, const uint8_t *table, float t, float &out);

// Direct lookups over headless native-u16 tables.
bool read_tau(const uint16_t *table, float hum, float ta, float dist, uint16_t &out);
bool read_tau_target(const uint16_t *table, float target_c, float dist, uint16_t &out);

// Axes as the library's tables hold them.
extern const float old_dist_axis[64];
extern const float new_dist_axis[88];
float old_target_axis(int i); // kelvin, 56 entries
float new_target_axis(int i); // kelvin, 42 entries
extern const float ambient_axis[14];

// ---- pixel formats -----------------------------------------------------

uint8_t y14_to_y8(uint16_t v);
void yuv_to_rgb(uint8_t y, uint8_t u, uint8_t v, uint8_t rgb[3]);
void yuv444_to_yuv422(const uint8_t *src, int32_t count, uint8_t *dst);
void yuv422_add_y(const uint8_t *src, int32_t count, int16_t offset, uint8_t *dst);
void yuv422_to_rgb(const uint8_t *src, int32_t count, uint8_t *dst);

// ---- calibration -------------------------------------------------------

struct kb {
    int32_t k, b;
};
bool calculate_KE_and_BE(int32_t E, int32_t Tau, int32_t Ta, int32_t Tu, int32_t c0, int32_t c1,
                         int32_t c2, uint8_t gain, kb &out);
bool calculate_new_KE_and_BE(int32_t E, int32_t Tau, int32_t Ta, int32_t Tu, int32_t c0,
                             int32_t c1, int32_t c2, uint8_t gain, kb &out);
bool calculate_Kn_and_Bn(int16_t p0, int16_t p1, uint16_t p2, uint16_t k0, uint16_t k1, int32_t o0,
                         int32_t o1, kb &out);
bool generate_high_gain_nuc_t(int32_t c0, int32_t c1, int32_t c2, std::vector<uint16_t> &table);
bool generate_low_gain_nuc_t(int32_t c0, int32_t c1, int32_t c2, std::vector<uint16_t> &table);
bool reverse_calc_NUC_with_nuc_t(const uint16_t *table, float t, uint16_t &out);
bool calculate_nuc_with_nuc_factor(int32_t c0, int32_t c1, int32_t c2, float t, uint16_t &out);
bool reverse_calc_NUC_with_env_correct(int32_t c0, int32_t c1, int32_t c2, double temp_k,
                                       uint16_t &out);

} // namespace ref

#endif
