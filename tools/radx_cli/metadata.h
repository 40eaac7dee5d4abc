// The metadata of a survey image beyond what the library reads: where and
// when it was taken (GPS, capture time) and how the camera pointed (gimbal
// and flight angles), read with exiv2; and the same metadata carried into
// the TIFF and PNG outputs with the facts of the output added (unit,
// measurement parameters, the thermal band's name), so that mapping tools
// can place and stitch them. Metadata never fails a file: what cannot be
// read or does not make sense becomes a warning and is left out.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <radx/radx.h>

namespace radx::cli {

struct camera_angles {
    std::optional<double> roll, pitch, yaw;   // degrees
    bool empty() const { return !roll && !pitch && !yaw; }
};

struct survey_facts {
    std::optional<double> latitude, longitude;   // decimal degrees, WGS 84, north and east positive
    std::optional<double> altitude;              // metres above sea level
    std::string capture_time;                    // ISO 8601; empty when the file has none
    camera_angles gimbal, flight;
};

// A source file's metadata: the facts above and the EXIF and XMP entries
// that still apply to an output made from it.
class source_metadata {
public:
    source_metadata();
    ~source_metadata();
    source_metadata(source_metadata &&) noexcept;
    source_metadata &operator=(source_metadata &&) noexcept;

    const survey_facts &facts() const { return facts_; }
    const std::vector<std::string> &warnings() const { return warnings_; }

    struct carried;   // exiv2's containers, kept out of this header
    const carried &entries() const { return *carried_; }

private:
    friend source_metadata read_metadata(const std::vector<uint8_t> &file);
    survey_facts facts_;
    std::vector<std::string> warnings_;
    std::unique_ptr<carried> carried_;
};

// Never throws for the file's sake: unreadable metadata, GPS values out of
// range or malformed, a capture time that is no date, angles that are no
// angles and oversized XMP packets become warnings and are left out.
source_metadata read_metadata(const std::vector<uint8_t> &file);

// The facts as JSON members ("gps", "capture_time", "angles") for `info`
// and the batch summaries; absent facts have no member. "metadata_warnings"
// lists the warnings when there are any.
void add_survey_json(nlohmann::ordered_json &j, const source_metadata &m);

// What an output file holds, written into its metadata.
struct output_facts {
    std::string content;       // "temperature" or "rendering"
    std::string unit;          // of the stored values: "degC", "K", "0.1 degC", "0.01 K"; empty for a rendering
    std::string sample_type;   // "float32", "int16", "uint16", "rgb8"
    std::string description;   // one line that readers show
    // stored value * scale + offset = the value in `value_unit`.
    std::optional<double> scale, offset;
    std::string value_unit;    // "degC" or "K"
    std::optional<double> nodata;   // integer forms: the value of a pixel without a reading
    std::optional<RADX_MEASUREMENT_PARAMS_t> params;
    std::string palette;       // renderings
    std::optional<float> range_low, range_high;   // renderings: the colour bar's range, degC
    uint32_t width = 0, height = 0;
};

// The facts for the JSON summary of the output named `file`.
nlohmann::ordered_json output_json(const output_facts &f, const std::string &file);

// Rewrites the TIFF or PNG file `file` in place with the carried entries of
// `source` (none when null: --strip-metadata) and the output's facts.
// Returns the warnings; on any trouble the file stays as it was.
std::vector<std::string> stamp_metadata(const std::filesystem::path &file, const source_metadata *source,
                                        const output_facts &facts);

}  // namespace radx::cli
