// Class-D ("QV40R") and class-G ("VQ L") sample files of the native
// plug-in, and the payload builders behind them, which tests use to vary
// one calibration field at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "rjpeg_writer.h"
#include "scene.h"

namespace radx::samples {

// The curve both classes share in the samples: 16384 entries in tenths,
// entry i = i / 8 - 500, so -50.0 .. 154.7 degC with each tenth held by
// eight neighbouring entries.
std::vector<int16_t> native_curve();
bytes curve_payload(const std::vector<int16_t> &curve);
bytes counts_payload(const std::vector<uint16_t> &counts);

// Class-D calibration header fields (the header is 2560 bytes).
struct class_d_calibration {
    float k1 = 2.0f, k2 = 0.5f, k3 = 12.0f, k4 = 0.0f, kf = 79.0f, b1 = 0.0f, b2 = 0.0f;
    uint16_t distance = 5, humidity = 70, emiss = 100;
    int16_t reflection = 230;
    uint32_t d1 = 1, d2 = 10;
    uint16_t kj = 100;
    int16_t db = 0, kk = 250;
    // Temperature sensor table, degC: shutter at power-on, now and at the
    // last FFC; sensor now and at the last FFC. The rest reads 30.0.
    float shutter_power_on = 24.0f, shutter_now = 25.4f, shutter_ffc = 25.0f;
    float sensor_now = 31.2f, sensor_ffc = 31.0f;
    uint16_t count_offset = 24000;
    uint32_t header_version = 0x0102;
    uint8_t metering_flags = 1, metering_count = 0;
    uint8_t pseudo_color = 2;
};

bytes class_d_header(const class_d_calibration &c);

// Counts that read back as `celsius` under the default measurement
// parameters (5 m, 70 %, 1.00, 23.0 degC).
std::vector<uint16_t> class_d_counts(const std::vector<float> &celsius, const class_d_calibration &c);

// Class-G parameter block fields (the block is 1260 bytes).
struct class_g_calibration {
    uint8_t pseudo_color = 2;
    uint16_t rel_hum_default = 70, distance_default = 5, emiss_default = 95;
    int16_t reflected_default = 230;
    int16_t count_gain = 100, drift_offset = 0, drift_slope = 3, body_quad = 0, body_lin = 0, curve_offset = 0;
    int32_t dist_a = 2, dist_b = -30;
    int16_t temp_offset = 0;
    uint16_t count_offset = 100;
    int16_t temp_1 = 2500, temp_1_ref = 2500;
    uint16_t raw_offset = 5000;
    int16_t k_const = 350, k_lin = 0;
    int32_t k_quad = 0;
    int16_t temp_2 = 2500, k_scale = 1, index_offset = 0, temp_2_ref = 2500;
};

bytes class_g_block(const class_g_calibration &c, uint32_t width, uint32_t height);

// 14-bit counts that read back as `celsius` under the default parameters.
std::vector<uint16_t> class_g_counts(const std::vector<float> &celsius, const class_g_calibration &c);

// Whole files around given payloads.
bytes class_d_file(const bytes &header, const bytes &raw, const bytes &curve);
bytes class_g_file(uint32_t width, uint32_t height, const bytes &block, const bytes &raw, const bytes &curve);

}  // namespace radx::samples
