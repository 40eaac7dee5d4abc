// A deliberately plain second implementation of the paramline family's
// arithmetic, written step by step from the camera's formulas: simple loops,
// every formula in the written order, 32-bit integer steps with truncating
// division, 16-bit keeps with the stated signedness. It shares only the data
// (curve tables, palettes) with the plug-in, never its code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumo_ref {

// The measurement state as the camera keeps it, all 16-bit.
struct measure_state {
    uint16_t emissivity;  // x 100
    uint16_t humidity;    // percent
    uint16_t distance;    // tenths of a metre
    int16_t reflection;   // tenths of a degree Celsius
    int16_t ambient = 230;
    uint16_t scale = 100;
    int16_t offset = 0;
};

struct coefficients {
    uint16_t G;
    int16_t K;
    uint16_t I;
    uint16_t L;
    int16_t base;
};

uint16_t u16_at(const std::vector<uint8_t> &p, size_t o);
int16_t i16_at(const std::vector<uint8_t> &p, size_t o);
int32_t i32_at(const std::vector<uint8_t> &p, size_t o);

// The measurement state a create leaves: paramline offsets 8, 4, 6, 10.
measure_state state_from_paramline(const std::vector<uint8_t> &p);

// set_measurement_params' storing rules (the values already in range).
measure_state state_after_set(measure_state m, float distance, float humidity, float emissivity, float reflection);

// 0 or the first failing check's code, -1..-8.
int32_t check(const std::vector<uint8_t> &p, const measure_state &m);

int32_t table_number(const std::vector<uint8_t> &p);
coefficients coefficient_set(const std::vector<uint8_t> &p, const measure_state &m);

// Count to temperature, one count at a time; the checks must have passed.
float count_to_celsius(int16_t c, const std::vector<uint8_t> &p, const measure_state &m);

// Temperature to count; the checks must have passed and L must be nonzero.
int16_t celsius_to_count(float t, const std::vector<uint8_t> &p, const measure_state &m);

// Precision of the 8-bit map's gain and offset.
enum class map_precision { single, double_ };

struct render_input {
    int32_t palette = 0;
    bool isotherm = false;
    float iso_high = 0, iso_low = 0;
    bool manual = false;
    float bar_high = 0, bar_low = 255.0f;
    int32_t brightness = 50;
};

// The whole rendering; returns 0 or the conversion's code. `high` and `low`
// receive the range the color bar reports afterwards.
int32_t render(const std::vector<int16_t> &counts, const std::vector<uint8_t> &p, const measure_state &m,
               const render_input &in, std::vector<uint8_t> &rgb, float &high, float &low,
               map_precision precision = map_precision::single);

void stretch(const std::vector<int16_t> &counts, std::vector<float> &out);

// measure: round(10 t) half away from zero, as signed 16-bit.
int16_t tenths_of(float t);

}  // namespace lumo_ref
