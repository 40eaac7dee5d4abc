/*
 * Builds the JSON description of one opened image. describe gathers camera facts from the file's
 * bytes, every parameter the library reports through image, and a temperature summary, in a fixed
 * key order. json_float and json_number turn numbers into short JSON values and map non-finite
 * ones to null. The raster overload only summarises the temperatures with read_all and forwards to
 * the area_reading overload. describe takes a non-const image because reading the adaptive color
 * bar may render once.
 */
#include "info.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "camera_facts.h"
#include "image.h"
#include "options.h"
#include "summary.h"

namespace radx::cli {

using json = nlohmann::ordered_json;

// to_chars gives the shortest text that reads back to the same float, such as "0.95". Parsing that
// text as a double yields 0.95 instead of the float widened to 0.949999988..., so the JSON prints
// the short form.
json json_float(float v) {
    if (!std::isfinite(v)) return nullptr;
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::strtod(std::string(buf, r.ptr).c_str(), nullptr);
}

json json_number(double v) {
    if (!std::isfinite(v)) return nullptr;
    // Four decimals are far below any sensor's resolution.
    return std::round(v * 1e4) / 1e4;
}

namespace {
json range_json(const RADX_FLOAT_RANGE_t &r) { return {{"min", json_float(r.min)}, {"max", json_float(r.max)}}; }
json point_json(const pixel_point &p) { return {{"x", p.x}, {"y", p.y}}; }
}  // namespace

json describe(image &img, const std::vector<uint8_t> &bytes, const raster<float> &temps) {
    return describe(img, bytes, read_all(temps));
}

json describe(image &img, const std::vector<uint8_t> &bytes, const area_reading &all) {
    const camera_facts facts = read_camera_facts(bytes);
    const std::string tag = vendor_tag(facts);
    const std::string plugin = plugin_file(tag);
    const auto version = img.rjpeg_version();
    const auto params = img.measurement_params();
    const auto range = img.measurement_params_range();
    const auto palette = img.pseudo_color();
    const auto bar = img.color_bar();
    // This call can render the whole image once when the plug-in computes the automatic range
    // lazily, so it is the costly one of these reads.
    const auto adaptive = img.color_bar_adaptive();
    const auto iso = img.isotherm();
    const auto enhancement = img.enhancement_params();

    json j;
    j["file"] = img.file().string();
    j["camera"] = {{"make", facts.make}, {"model", facts.model}};
    j["vendor_tag"] = tag;
    // An unknown plug-in is reported as null rather than as an empty string.
    j["plugin"] = plugin.empty() ? json(nullptr) : json(plugin);
    j["resolution"] = {{"width", img.width()}, {"height", img.height()}};
    j["rjpeg_version"] = {{"rjpeg", version.rjpeg}, {"header", version.header}, {"curve", version.curve}};
    j["measurement_params"] = {{"distance", json_float(params.distance)},
                               {"humidity", json_float(params.humidity)},
                               {"emissivity", json_float(params.emissivity)},
                               {"reflection", json_float(params.reflection)}};
    j["measurement_params_range"] = {{"distance", range_json(range.distance)},
                                     {"humidity", range_json(range.humidity)},
                                     {"emissivity", range_json(range.emissivity)},
                                     {"reflection", range_json(range.reflection)}};
    const auto &names = palette_names();
    j["palette"] = {{"value", palette},
                    {"name", palette >= 0 && palette < RADX_PSEUDO_COLOR_NUM ? json(names[palette]) : json(nullptr)}};
    j["color_bar"] = {{"manual", bar.manual_enable != 0}, {"high", json_float(bar.high)}, {"low", json_float(bar.low)}};
    j["color_bar_adaptive"] = {{"high", json_float(adaptive.high)}, {"low", json_float(adaptive.low)}};
    j["isotherm"] = {{"enable", iso.enable != 0}, {"high", json_float(iso.high)}, {"low", json_float(iso.low)}};
    j["brightness"] = enhancement.brightness;
    // A reading of zero pixels has no meaningful minimum or maximum, so the whole temperature
    // object becomes null instead of holding made-up values.
    if (all.count == 0) {
        j["temperature"] = nullptr;
    } else {
        j["temperature"] = {{"unit", "degC"},
                            {"min", json_float(all.min)},
                            {"max", json_float(all.max)},
                            {"mean", json_number(all.mean)},
                            {"min_point", point_json(all.min_at)},
                            {"max_point", point_json(all.max_at)}};
    }
    return j;
}

}  // namespace radx::cli
