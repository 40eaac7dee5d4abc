// Class-D camera: a fixed 640 x 512 16-bit sensor measured by its own model
// from a private copy of the 2560-byte calibration header, into which the
// user's measurement parameters are written.
#pragma once

#include <array>

#include "ir_camera.h"
#include "measure_qv40r.h"

namespace radx {

class ir_camera_qv40r final : public ir_camera {
public:
    explicit ir_camera_qv40r(ir_rjpeg_info &&info) : ir_camera(std::move(info)) {}

    int32_t measure(int16_t *out, int32_t size) override;
    int32_t measure_ex(float *out, int32_t size) override;
    int32_t discrete_lut_refresh() override;
    int32_t apply_measurement_params() override;
    void init_common_child() override;

    const uint8_t *header_copy() const { return header_.data(); }

private:
    // Per-count results under one set of coefficients; entries only for
    // the counts the frame holds.
    struct count_table {
        bool valid = false;
        qv40r::coefficients key;
        std::vector<float> celsius;
        std::vector<int16_t> tenths;
    };

    // 0, or the status of the frame's coefficients (-7, -4).
    int32_t refresh_count_table(const char *fn, const char *failure);

    std::array<uint8_t, class_d_header_bytes> header_{};
    count_table table_;
};

}  // namespace radx
