// Class-D camera: a fixed 640 x 512 16-bit sensor measured by its own model
// from a private copy of the 2560-byte calibration header, into which the
// user's measurement parameters are written.
#pragma once

#include <array>

#include "ir_camera.h"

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
    std::array<uint8_t, class_d_header_bytes> header_{};
};

}  // namespace radx
