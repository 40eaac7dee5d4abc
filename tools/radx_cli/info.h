// The JSON description of one file: what `radx info` prints and what
// `radx batch` writes beside each rendering.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <vector>

#include "raster.h"
#include "summary.h"

namespace radx::cli {

class image;

// A float as JSON with the digits it was given ("0.95", not
// "0.949999988079071"); NaN and infinities become null.
nlohmann::ordered_json json_float(float v);
nlohmann::ordered_json json_number(double v);

// `facts_bytes` are the file's bytes for the EXIF facts; `temps` the
// temperatures already measured under the current parameters.
nlohmann::ordered_json describe(image &img, const std::vector<uint8_t> &facts_bytes, const raster<float> &temps);
// The same with the reading of all of `temps` already made (read_all), as
// batch needs it for its index too.
nlohmann::ordered_json describe(image &img, const std::vector<uint8_t> &facts_bytes, const area_reading &all);

}  // namespace radx::cli
