// A second, deliberately plain implementation of the native plug-in's
// measurement arithmetic, written step by step from the camera makers'
// formulas without looking at the plug-in's code: simple loops, every step
// in its written order, with its own integer, float and double types. The
// comparison tests hold the plug-in to it bit for bit.
//
// Where the written formulas would fault, the reference takes the mended
// behaviour the plug-in documents (each marked "mended" below), so that a
// disagreement always means one of the two got a step wrong.
#pragma once

#include <cstdint>
#include <vector>

namespace radx::reference {

// ---- Stored units of the measurement setters -------------------------

struct stored_params {
    uint16_t distance = 5;      // whole metres
    uint16_t humidity = 70;     // percent
    uint16_t emissivity = 100;  // hundredths
    int16_t reflection = 230;   // tenths of a degree
    int16_t ambient = 230;      // tenths, fixed
};

// distance and humidity truncated; emissivity x 100 and reflection x 10
// in single precision, then truncated.
stored_params store(float distance, float humidity, float emissivity, float reflection);

// ---- Class D ----------------------------------------------------------

// The parts of the 2560-byte header the model reads, decoded.
struct class_d_header {
    float k1, k2, k3, k4, kf, b1, b2;
    uint16_t distance, humidity, emiss;
    int16_t reflection;
    uint32_t d1, d2;
    uint16_t kj;
    int16_t db, kk;
    float t100, t132, t136, t164, t168;
    uint16_t count_offset;
};

class_d_header decode_class_d(const uint8_t *header2560);
// The user's parameters as the camera writes them into its header copy.
void apply(class_d_header &h, const stored_params &p);

// index_of(curve, T, start) as written; `start` is where the scan begins.
int32_t d_index_of(const std::vector<int16_t> &curve, float t, int32_t start);

struct class_d_terms {
    float o0, o1, o2, o3, o4;
    int32_t c0;
    float r;   // (Reflection / 10 + 273)^4
};

// 0, or -7 for a header temperature below -273.5.
int32_t d_terms(const class_d_header &h, const std::vector<int16_t> &curve, class_d_terms &k);

// Steps 5 to 8 of the forward model: degrees Celsius of one count.
float d_celsius(const class_d_header &h, const class_d_terms &k, const std::vector<int16_t> &curve, uint16_t c);

// Frame results: trunc(x 10) kept to 16 bits, and the float itself.
int16_t d_tenths_of(float celsius);

// The point measurement (tenths; -2730 when c0 is 0). 0 or -7.
int32_t d_point(const class_d_header &h, const std::vector<int16_t> &curve, uint16_t c, int16_t &out);

// The inverse for ascending temperatures in tenths. `resume_one_back`:
// mended - each search starts one index before the previous result, so
// two temperatures in one curve interval get the same index (as written,
// the second search would start past its own interval and give 0).
int32_t d_inverse(const class_d_header &h, const std::vector<int16_t> &curve, const std::vector<int16_t> &tenths,
                  std::vector<uint16_t> &counts, bool resume_one_back = true);

// ---- Class G ----------------------------------------------------------

struct class_g_record {
    uint16_t rel_hum_default, distance_default, emiss_default;
    int16_t reflected_default;
    int16_t count_gain, drift_offset, drift_slope, body_quad, body_lin, curve_offset;
    int32_t dist_a, dist_b;
    int16_t temp_offset;
    uint16_t count_offset;
    int16_t temp_1, temp_1_ref;
    uint16_t raw_offset;
    int16_t k_const, k_lin;
    int32_t k_quad;
    int16_t temp_2, k_scale, index_offset, temp_2_ref;
};

// From the 1260-byte parameter block of the file.
class_g_record decode_class_g(const uint8_t *block1260);

struct class_g_words {
    uint16_t distance, rel_hum, emiss;
    int16_t reflected_temp, atmospheric_temp;
};

class_g_words words_of(const stored_params &p);
bool words_accepted(const class_g_words &w);

struct class_g_terms {
    float t1, t2;
    int32_t b;   // body term, count_offset included
    int16_t s, k, e;
    int32_t i0;
    float h, f;
};

class_g_terms g_terms(const class_g_record &r, const std::vector<int16_t> &curve, const class_g_words &w);
int16_t g_tenths(const class_g_record &r, const class_g_terms &t, const class_g_words &w,
                 const std::vector<int16_t> &curve, uint16_t c);
uint16_t g_count(const class_g_record &r, const class_g_terms &t, const class_g_words &w,
                 const std::vector<int16_t> &curve, int16_t temperature);

// ---- Discrete tables and their lookups ---------------------------------

struct table {
    int32_t status = 0;
    std::vector<int16_t> temp;   // tenths
    std::vector<uint16_t> ad;
};

table d_table(const class_d_header &h, const std::vector<int16_t> &curve);
table g_table(const class_g_record &r, const std::vector<int16_t> &curve, const stored_params &p);

float ad_to_temp(const table &t, uint16_t c);
uint16_t temp_to_ad(const table &t, float celsius);

}  // namespace radx::reference
