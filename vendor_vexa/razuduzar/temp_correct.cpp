// Radiometric correction: a measured temperature becomes the object's
// temperature through the Stefan-Boltzmann balance with emissivity and tau
// (transmissivity x 16384), and back. The distance correction runs it twice:
// tau at the measured temperature gives a first estimate, tau at that
// estimate, bent by the water vapour in the air, gives the answer. The
// precision of every step is part of the result: where a value is rounded
// to float it says so, everything else is double.
#include <algorithm>
#include <cmath>

#include "irtemp_log.h"
#include "razuduzar.h"
#include "temp_internal.h"

namespace razuduzar {
namespace {

// ---- object temperature ---------------------------------------------------

// The measured temperature t is the sensor's view of tau*eps of the object's
// radiance plus (1 - tau*eps) of the ambient's. Inputs already checked.
float object_temp(float ems, uint16_t tau, float ta, float t) {
    const double a = std::pow(static_cast<double>(static_cast<float>(t + kelvin_offset)), 4.0);
    const double b = std::pow(ta + kelvin_offset, 4.0);
    const double n = std::max(0.0, a - b * (1.0 - tau * static_cast<double>(ems) / 16384.0));
    const float d = static_cast<float>(tau) * ems * (1.0f / 16384.0f);
    const float root = static_cast<float>(std::sqrt(std::sqrt(n / d)));
    return static_cast<float>(root - kelvin_offset);
}

// The inverse: what the sensor reads for an object at temperature t.
float measured_temp(float ems, uint16_t tau, float ta, float t) {
    const double a = std::pow(static_cast<double>(static_cast<float>(t + kelvin_offset)), 4.0);
    const double b = std::pow(ta + kelvin_offset, 4.0);
    const double tau_f = tau / 16384.0;
    const double radiance = a * ems * tau_f + b * (1.0 - tau_f * ems);
    const float root = static_cast<float>(std::sqrt(std::sqrt(radiance)));
    return static_cast<float>(root - kelvin_offset);
}

bool temp_inputs_valid(const float *out, float ems, uint16_t tau) {
    return out != nullptr && ems >= 0.001f && tau != 0;
}

// Water vapour in Pa (Magnus formula), rounded to float and kept to
// 800..3000. A NaN (no vapour at an impossible ambient) counts as dry.
int32_t calculate_vapor_pressure(float hum, float ta, float *pressure) {
    if (!(hum >= 0.0f && hum <= 1.0f)) {
        IRTEMP_ERROR("x is invalid\n");
        return -1;
    }
    float p = static_cast<float>(611.2 * std::exp(17.67 * ta / (ta + 243.5)) * hum);
    if (!(p >= 800.0f)) p = 800.0f;
    if (p > 3000.0f) p = 3000.0f;
    *pressure = p;
    return 0;
}

// How strongly water vapour bends tau at the first-pass temperature; zero
// below 0 degrees C and from 1000 degrees C on.
double vapor_coefficient(float first_temp) {
    const float k = static_cast<float>(first_temp + kelvin_offset);
    if (k < 273.15) return 0.0;
    if (k < 410.15) return (std::pow(410.15 / k, 4.0) - 1.0) * 0.01 - 0.04;
    if (k < 1273.15) return (std::pow(k / 410.15, 4.0) - 1.0) * -0.003 - 0.04;
    return 0.0;
}

// tau2 scaled by (p / 1425 Pa) to the power log2(distance) x coefficient.
// The product is kept to 16 bits by saturating, never by wrapping.
uint16_t recalc_tau(uint16_t tau2, float pressure, float dist, double coef) {
    // The logarithm in double: std::log of a float would round it to float.
    const double exponent = std::log(static_cast<double>(std::max(1.0f, dist))) * 1.4427 * coef;
    const double factor = std::pow(static_cast<int32_t>(pressure) / 1425.0, exponent);
    IRTEMP_DEBUG("coef=%f\n", factor);
    return to_tau(std::trunc(tau2 * factor));
}

}  // namespace
}  // namespace razuduzar

using namespace razuduzar;

extern "C" {

// ---- correction ------------------------------------------------------------

RADX_EXPORT int32_t temp_correct(float ems, uint16_t tau, float ta, float temp, float *out) {
    if (!temp_inputs_valid(out, ems, tau)) {
        IRTEMP_ERROR("ems=%f\n\n", ems);
        IRTEMP_ERROR("tau=%d\n\n", tau);
        IRTEMP_ERROR("data is invalid\n");
        return -1;
    }
    if (!finite(ems) || !finite(ta) || !finite(temp)) {
        IRTEMP_ERROR("data is invalid\n");
        return -1;
    }
    const float result = object_temp(ems, tau, ta, temp);
    if (!finite(result)) {
        IRTEMP_ERROR("data is invalid\n");
        return -1;
    }
    *out = result;
    return 0;
}

RADX_EXPORT int32_t reverse_temp_correct(float ems, uint16_t tau, float ta, float temp,
                                         float *out) {
    if (!temp_inputs_valid(out, ems, tau) || !finite(ems) || !finite(ta) || !finite(temp)) {
        IRTEMP_ERROR("data is invalid\n");
        return -1;
    }
    // An emissivity above 1 can make the radiance negative: no temperature.
    const float result = measured_temp(ems, tau, ta, temp);
    if (!finite(result)) {
        IRTEMP_ERROR("data is invalid\n");
        return -1;
    }
    *out = result;
    return 0;
}

RADX_EXPORT int32_t enhance_distance_temp_correct(const env_correct_param *param,
                                                  const void *correct_table, uint32_t table_size,
                                                  float temp, float *new_temp) {
    if (param == nullptr || correct_table == nullptr || new_temp == nullptr) {
        IRTEMP_ERROR("env_correct_param or correct_table or new_temp is invalid\n");
        return -1;
    }
    if (table_size < IRTEMP_CORRECT_TABLE_SIZE) {
        IRTEMP_ERROR("correct_table size %u is too small\n", table_size);
        return -1;
    }
    if (!finite(param->dist) || !finite(param->ems) || !finite(param->hum) || !finite(param->ta) ||
        !finite(temp)) {
        IRTEMP_ERROR("env_correct_param or temperature is not finite\n");
        return -1;
    }
    const float dist = param->dist, ems = param->ems, hum = param->hum, ta = param->ta;

    uint16_t tau1 = 0;
    int32_t rc = read_compatible_tau_with_target_temp_and_dist(correct_table, temp, dist, &tau1);
    if (rc != 0) {
        IRTEMP_ERROR("read_compatible_tau_with_target_temp_and_dist first failed\n");
        return rc;
    }
    IRTEMP_DEBUG("first read  tau=%d\n", tau1);

    float first = 0.0f;
    if (temp_correct(ems, tau1, ta, temp, &first) != 0) {
        IRTEMP_ERROR("temp_correct failed\n");
        return -1;
    }
    IRTEMP_DEBUG("first correct temp=%f\n", first);

    uint16_t tau2 = 0;
    rc = read_compatible_tau_with_target_temp_and_dist(correct_table, first, dist, &tau2);
    if (rc != 0) {
        IRTEMP_ERROR("read_compatible_tau_with_target_temp_and_dist second failed\n");
        return rc;
    }
    IRTEMP_DEBUG("second read  tau=%d\n", tau2);

    float pressure = 0.0f;
    if (calculate_vapor_pressure(hum, ta, &pressure) != 0) {
        IRTEMP_ERROR("calculate_vapor_pressure failed\n");
        return -1;
    }
    IRTEMP_DEBUG("calculate vapor pressure=%f\n", pressure);

    const double coef = vapor_coefficient(first);
    IRTEMP_DEBUG("calculate  coef=%f\n", coef);
    const uint16_t tau3 = recalc_tau(tau2, pressure, dist, coef);
    IRTEMP_DEBUG("calculate  tau3=%d\n", tau3);

    float result = 0.0f;
    rc = temp_correct(ems, tau3, ta, temp, &result);
    if (rc != 0) {
        IRTEMP_ERROR("second temp correct failed\n");
        return rc;
    }
    IRTEMP_DEBUG("second correct temp=%f\n", result);
    *new_temp = result;
    return 0;
}

}  // extern "C"
