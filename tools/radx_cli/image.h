// One R-JPEG file opened through libradx: a handle that is always
// destroyed, and each library call turned into a value or a failure that
// names the file, the call and the status.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "camera_facts.h"
#include <radx/radx.h>
#include "raster.h"

namespace radx::cli {

// Reads a whole file; refuses files larger than the library's 32-bit size.
std::vector<uint8_t> read_file(const std::filesystem::path &file);

class image {
public:
    // Reads and opens the file; throws failure.
    explicit image(const std::filesystem::path &file);
    // Opens bytes already read (batch reads them to choose a lock first).
    image(const std::filesystem::path &file, const std::vector<uint8_t> &bytes);
    ~image();
    image(const image &) = delete;
    image &operator=(const image &) = delete;

    const std::filesystem::path &file() const { return file_; }
    uint32_t width() const { return res_.width; }
    uint32_t height() const { return res_.height; }

    RADX_RJPEG_VERSION_t rjpeg_version() const;
    RADX_MEASUREMENT_PARAMS_t measurement_params() const;
    RADX_MEASUREMENT_PARAMS_RANGE_t measurement_params_range() const;
    RADX_PSEUDO_COLOR_t pseudo_color() const;
    RADX_COLOR_BAR_t color_bar() const;
    // The range automatic mode chooses; renders once first if the plug-in
    // has not computed it yet.
    RADX_COLOR_BAR_t color_bar_adaptive();
    RADX_ISOTHERM_t isotherm() const;
    RADX_ENHANCEMENT_PARAMS_t enhancement_params() const;
    RADX_PSEUDO_COLOR_LUT_t pseudo_color_lut() const;

    void set_measurement_params(const RADX_MEASUREMENT_PARAMS_t &p);
    void set_pseudo_color(RADX_PSEUDO_COLOR_t p);
    void set_color_bar(const RADX_COLOR_BAR_t &c);
    void set_isotherm(const RADX_ISOTHERM_t &i);
    void set_enhancement_params(const RADX_ENHANCEMENT_PARAMS_t &e);

    rgb_image render();
    raster<float> temperatures();          // degrees Celsius
    raster<int16_t> temperature_tenths();  // tenths of a degree
    raster<float> stretched();
    raster<uint16_t> raw();

private:
    void open(const std::vector<uint8_t> &bytes);
    void check(RADX_STATUS_t status, const char *call) const;
    size_t pixels() const { return size_t{res_.width} * res_.height; }
    int32_t byte_size(size_t bytes_per_pixel) const;

    std::filesystem::path file_;
    RADX_CONTEXT_t *handle_ = nullptr;
    RADX_RESOLUTION_t res_{};
};

}  // namespace radx::cli
