// The camera object that each opened image becomes: it owns the blocks cut
// out of the file, keeps the user's settings in stored units (tenths of a
// degree, hundredths, whole metres), keeps the discrete table that maps
// temperatures to counts and back, and drives the rendering pipeline. The
// variants supply the size, the table build and the per-pixel measurement.
#pragma once

#include <cstdint>
#include <vector>

#include "fast_render.h"
#include "isp_types.h"
#include <radx/radx.h>
#include "rjpeg_parser.h"

namespace radx {

// The user's measurement parameters in stored units.
struct measure_params_t {
    uint16_t distance = 5;      // metres
    uint16_t humidity = 70;     // percent
    uint16_t emissivity = 100;  // hundredths
    int16_t reflection = 230;   // tenths of a degree
    int16_t ambient = 230;      // tenths of a degree, not settable
};

class ir_camera {
public:
    explicit ir_camera(ir_rjpeg_info &&info);
    virtual ~ir_camera() = default;
    ir_camera(const ir_camera &) = delete;
    ir_camera &operator=(const ir_camera &) = delete;

    virtual int32_t measure(int16_t *out, int32_t size) = 0;
    virtual int32_t measure_ex(float *out, int32_t size) = 0;
    virtual int32_t discrete_lut_refresh() = 0;
    virtual int32_t apply_measurement_params() = 0;

    // The variant's initialisation; counts its failures in init_error_count.
    virtual void init_common_child() = 0;

    int32_t adjust_original_image_size(uint32_t width, uint32_t height);

    // Discrete-table conversions; both need a table (callers check).
    uint16_t convert_temp_to_ad(float celsius) const;
    float convert_ad_to_temp(uint16_t count) const;

    int32_t process(uint8_t *rgb, int32_t size);
    int32_t process_strech(float *image, int32_t size);
    int32_t set_isotherm(const RADX_ISOTHERM_t &record);
    int32_t set_color_bar(const RADX_COLOR_BAR_t &record);
    int32_t set_enhancement_params(const RADX_ENHANCEMENT_PARAMS_t &record);
    int32_t set_measurement_params(const RADX_MEASUREMENT_PARAMS_t &record);
    int32_t set_pseudo_color(int32_t index);
    int32_t get_color_bar_adaptive_params(RADX_COLOR_BAR_t &out) const;
    int32_t get_original_raw(uint16_t *out, int32_t size) const;

    void get_isotherm(RADX_ISOTHERM_t &out) const;
    void get_color_bar(RADX_COLOR_BAR_t &out) const;
    void get_measurement_params(RADX_MEASUREMENT_PARAMS_t &out) const;

    uint32_t pixels() const { return resolution.width * resolution.height; }

    // Measures and renders through the plain per-pixel code (the node chain,
    // the model per pixel, the table build as first written) instead of the
    // per-count tables: the form tests and benchmarks hold the tables to.
    // Takes effect from the next call, the discrete table from its next
    // rebuild. Both give the same bytes, statuses and diagnostics.
    void use_reference_paths(bool on) { reference_paths_ = on; }
    bool reference_paths() const { return reference_paths_; }

    // The counts of this image's frame (built on first use).
    const isp::frame_counts &frame_counts() { return render_cache_.counts_of(input.raw, input.width, input.height); }
    const uint16_t *raw_frame() const { return raw_counts; }
    const int16_t *curve() const { return curve_tenths.data(); }
    bool has_table() const { return lut_length > 0; }

    uint32_t init_error_count = 0;
    uint8_t class_id = 0;
    uint8_t class_version = 0;
    int32_t raw_size = 0;
    // Buffer sizes follow the image (width x height), not the raw block,
    // whose byte count may be larger than the frame it carries.
    uint32_t rgb_size = 0;
    uint32_t strech_size = 0;
    uint32_t measure_size = 0;
    uint32_t measure_ex_size = 0;
    ir_rjpeg_info info;
    RADX_RJPEG_VERSION_t version{0, 0, 0};
    RADX_RESOLUTION_t resolution{640, 512};
    isp_input input;
    image_processing settings;
    measure_params_t measure_params;
    uint8_t adaptive_valid = 0;
    RADX_COLOR_BAR_t adaptive{0, 0.0f, 0.0f};
    std::vector<int16_t> temp_lut;
    std::vector<uint16_t> ad_lut;
    uint32_t lut_length = 0;

protected:
    // The frame's counts for the models: the raw block itself on a
    // little-endian host, a decoded copy (decoded_counts_) elsewhere.
    const uint16_t *raw_counts = nullptr;
    std::vector<int16_t> curve_tenths;
    bool reference_paths_ = false;

    // Refuses a null or too small output buffer with the logged message of
    // every output entry; 0 when the caller's buffer can take `minimum` bytes.
    int32_t check_output(const char *fn, const void *out, int32_t size, uint32_t minimum) const;

    // The last step of a fast measurement: each pixel's entry in a table of
    // one entry per 16-bit count.
    void gather_by_count(const int16_t *tenths_by_count, int16_t *out) const;
    void gather_by_count(const float *celsius_by_count, float *out) const;

    // Stores a table built by a variant after its monotonic check.
    int32_t store_table(int16_t min_tenths, std::vector<uint16_t> &&counts);
    void release_table();

private:
    std::vector<uint16_t> decoded_counts_;
    isp::render_cache render_cache_;

    int32_t render(void *out, int32_t size, bool strech);
    void refresh_isotherm_pre();
    void refresh_colorbar_pre();
    void refresh_colorbar_post();
};

// Negative statuses of an inner library come back as status - 32.
inline int32_t inner_status(int32_t e) { return e + RADX_ERROR_INNER; }

}  // namespace radx
