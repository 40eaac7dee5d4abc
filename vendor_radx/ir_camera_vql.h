// Class-G camera: a 14-bit sensor of any size, measured by the curve
// engine from an 88-byte parameter line built out of the file's block.
#pragma once

#include <array>

#include "guide_engine.h"
#include "ir_camera.h"
#include "libv_radx.h"

namespace radx {

class ir_camera_vql final : public ir_camera {
public:
    explicit ir_camera_vql(ir_rjpeg_info &&info) : ir_camera(std::move(info)) {}

    int32_t measure(int16_t *out, int32_t size) override;
    int32_t measure_ex(float *out, int32_t size) override;
    int32_t discrete_lut_refresh() override;
    int32_t apply_measurement_params() override;
    void init_common_child() override;

    const uint8_t *param_line() const { return line_.data(); }
    const RADX_GUIDE_CONTEXT_t &context() const { return context_; }

private:
    RADX_GUIDE_PARAMS_t words() const;

    // Per-count results under one set of measurement words (the record, the
    // curve and the frame are fixed from initialisation on); entries only
    // for the counts the frame holds.
    struct count_table {
        bool valid = false;
        guide::words key;
        std::vector<int16_t> tenths;
        std::vector<float> celsius;
    };

    // The engine's frame call up to its first pixel, then the table: 0 or
    // the camera status of the engine's refusal.
    int32_t refresh_count_table(const char *fn, const char *failure, const void *out);

    count_table table_;

    std::array<uint8_t, guide::param_line_bytes> line_{};
    RADX_GUIDE_CONTEXT_t context_{};
};

// Packs the block's ranges 1172..1179, 1186..1197 and 1200..1259 into the
// 80-byte record behind the 0xAA 0x55 0x38 0x00 signature.
std::array<uint8_t, guide::param_line_bytes> class_g_param_line(const uint8_t *block);

}  // namespace radx
