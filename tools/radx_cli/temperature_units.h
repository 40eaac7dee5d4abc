// The units the temperature outputs come in: float degrees Celsius (the
// library's own) or kelvin, signed 16-bit tenths of a degree Celsius (the
// library's integer form) or unsigned 16-bit hundredths of a kelvin, the
// integer form several mapping tools expect.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "metadata.h"
#include "raster.h"
#include "writers.h"

namespace radx::cli {

class image;

enum class temperature_form { celsius, kelvin, int16_tenths, uint16_centikelvin };

// --units celsius|kelvin, --int16, --uint16-centikelvin; throws usage_error
// for an unknown unit or a combination that says two things.
temperature_form parse_temperature_form(const std::string &units, bool int16, bool centikelvin);

// The per-pixel conversions. Kelvin is computed in double and rounded once
// to float. Hundredths of a kelvin round to nearest; values beyond the
// 16-bit range saturate at 0 or 65535, and a pixel without a reading (NaN)
// becomes 0, the no-data value.
float kelvin_from_celsius(float celsius);
uint16_t centikelvin_from_celsius(float celsius);

raster<float> to_kelvin(const raster<float> &celsius);
// `saturated` counts the pixels that did not fit.
raster<uint16_t> to_centikelvin(const raster<float> &celsius, uint64_t &saturated);

// The unit, sample type, scaling and description of a form (size and
// parameters left to the caller).
output_facts temperature_output_facts(temperature_form form);
std::string saturation_warning(uint64_t saturated, const std::filesystem::path &out);

// Writes the temperatures to `out` (.tiff, .npy, .csv or .raw) in `form` and
// returns what was written; `compression` applies to a TIFF. The integer
// tenths come from the library itself. A warning is added when values
// saturated.
output_facts write_temperatures(const std::filesystem::path &out, image &img, const raster<float> &celsius,
                                temperature_form form, tiff_compression compression,
                                std::vector<std::string> &warnings);

}  // namespace radx::cli
