/*
 * Turns the unit flags into a temperature_form and writes a Celsius raster in that form.
 * parse_temperature_form validates the flags, and to_kelvin and to_centikelvin apply the scalar
 * conversions pixel by pixel. write_any picks the writer from the extension. write_temperatures
 * ties these together: it returns the facts of temperature_output_facts with size and measurement
 * parameters filled in, and adds a warning when centikelvin values saturated.
 */
#include "temperature_units.h"

#include <cmath>

#include "failure.h"
#include "image.h"
#include "writers.h"

namespace radx::cli {

temperature_form parse_temperature_form(const std::string &units, bool int16, bool centikelvin) {
    // Conflicting flags are rejected first, then an unknown unit, then a unit given beside an
    // integer form; empty `units` means Celsius.
    if (int16 && centikelvin) throw usage_error("--int16 and --uint16-centikelvin: choose one");
    if (!units.empty() && units != "celsius" && units != "kelvin")
        throw usage_error("--units: unknown unit '" + units + "' (celsius or kelvin)");
    if ((int16 || centikelvin) && !units.empty())
        throw usage_error(std::string("--units applies to float outputs; ") + (int16 ? "--int16" : "--uint16-centikelvin") +
                          " fixes its own unit");
    if (int16) return temperature_form::int16_tenths;
    if (centikelvin) return temperature_form::uint16_centikelvin;
    return units == "kelvin" ? temperature_form::kelvin : temperature_form::celsius;
}

float kelvin_from_celsius(float celsius) { return static_cast<float>(static_cast<double>(celsius) + 273.15); }

uint16_t centikelvin_from_celsius(float celsius) {
    // 25.0 degC gives 298.15 * 100 = 29815; -273.15 degC or below gives 0; 382.2 degC gives 65537,
    // clamped to 65535.
    const double hundredths = (static_cast<double>(celsius) + 273.15) * 100.0;
    // NaN fails every comparison, so it is caught explicitly and becomes the no-data value 0.
    if (std::isnan(hundredths) || hundredths <= 0.0) return 0;
    // Clamping before lround keeps the cast to uint16_t within range.
    if (hundredths >= 65535.0) return 65535;
    return static_cast<uint16_t>(std::lround(hundredths));
}

raster<float> to_kelvin(const raster<float> &celsius) {
    raster<float> k{celsius.width, celsius.height, std::vector<float>(celsius.pixels.size())};
    for (size_t i = 0; i < celsius.pixels.size(); ++i) k.pixels[i] = kelvin_from_celsius(celsius.pixels[i]);
    return k;
}

raster<uint16_t> to_centikelvin(const raster<float> &celsius, uint64_t &saturated) {
    raster<uint16_t> c{celsius.width, celsius.height, std::vector<uint16_t>(celsius.pixels.size())};
    saturated = 0;
    for (size_t i = 0; i < celsius.pixels.size(); ++i) {
        const float t = celsius.pixels[i];
        c.pixels[i] = centikelvin_from_celsius(t);
        // A NaN pixel also becomes 0 but is not counted, being no-data; any other pixel whose
        // result is 0 or 65535 counts, including one that rounds exactly onto an end.
        if (!std::isnan(t) && (c.pixels[i] == 0 || c.pixels[i] == 65535)) ++saturated;
    }
    return c;
}

namespace {
// .tiff and .npy take any sample type. uint16_t also allows .raw and rejects anything else, while
// other types write .csv and fall back to raw for every other extension. The if constexpr keeps
// write_csv from being instantiated for uint16_t.
template <class T>
void write_any(const std::filesystem::path &out, const raster<T> &r, tiff_compression compression) {
    const std::string ext = output_extension(out);
    if (ext == ".tiff") write_tiff(out, r, compression);
    else if (ext == ".npy") write_npy(out, r);
    else if constexpr (std::is_same_v<T, uint16_t>) {
        if (ext == ".raw") write_raw(out, r);
        else throw usage_error("--uint16-centikelvin: writes .tiff, .npy or .raw, not " + ext);
    } else if (ext == ".csv") write_csv(out, r);
    else write_raw(out, r);
}
}  // namespace

output_facts temperature_output_facts(temperature_form form) {
    output_facts f;
    f.content = "temperature";
    switch (form) {
    case temperature_form::celsius:
        f.unit = "degC";
        f.sample_type = "float32";
        f.description = "Temperature in degrees Celsius, 32-bit float";
        break;
    case temperature_form::kelvin:
        f.unit = "K";
        f.sample_type = "float32";
        f.description = "Temperature in kelvin, 32-bit float";
        break;
    case temperature_form::int16_tenths:
        f.unit = "0.1 degC";
        f.sample_type = "int16";
        f.scale = 0.1;
        f.offset = 0.0;
        f.value_unit = "degC";
        f.description = "Temperature in tenths of a degree Celsius, signed 16-bit";
        break;
    case temperature_form::uint16_centikelvin:
        f.unit = "0.01 K";
        f.sample_type = "uint16";
        f.scale = 0.01;
        f.offset = 0.0;
        f.value_unit = "K";
        f.nodata = 0.0;
        f.description = "Temperature in hundredths of a kelvin, unsigned 16-bit, 0 = no reading";
        break;
    }
    return f;
}

// 3 saturated pixels in a/out.tiff give "3 pixels outside 0 to 655.35 K saturated in out.tiff".
std::string saturation_warning(uint64_t saturated, const std::filesystem::path &out) {
    return std::to_string(saturated) + " pixel" + (saturated == 1 ? "" : "s") + " outside 0 to 655.35 K saturated in " +
           out.filename().string();
}

output_facts write_temperatures(const std::filesystem::path &out, image &img, const raster<float> &celsius,
                                temperature_form form, tiff_compression compression,
                                std::vector<std::string> &warnings) {
    // Size and measurement parameters are filled here, since temperature_output_facts leaves them
    // to the caller.
    output_facts f = temperature_output_facts(form);
    f.width = celsius.width;
    f.height = celsius.height;
    f.params = img.measurement_params();
    switch (form) {
    case temperature_form::celsius: write_any(out, celsius, compression); break;
    case temperature_form::kelvin: write_any(out, to_kelvin(celsius), compression); break;
    // This form ignores `celsius` and writes the image's own tenths.
    case temperature_form::int16_tenths: write_any(out, img.temperature_tenths(), compression); break;
    case temperature_form::uint16_centikelvin: {
        uint64_t saturated = 0;
        write_any(out, to_centikelvin(celsius, saturated), compression);
        // Warnings are only appended, never cleared.
        if (saturated != 0) warnings.push_back(saturation_warning(saturated, out));
        break;
    }
    }
    return f;
}

}  // namespace radx::cli
