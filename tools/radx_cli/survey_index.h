// The survey index of a batch run: one row per input in `index.csv`, one
// point per input with a GPS position in `index.geojson`, hottest images
// first, so that a survey's hot spots are one look away in a spreadsheet
// or a GIS. A shard of a cluster job writes `index-I-of-N.*`; `radx index`
// merges them into the files one unsharded run would have written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace radx::cli {

struct index_row {
    std::string file;     // the input as found
    std::string status;   // "ok" or "failed"
    std::optional<double> latitude, longitude, altitude;
    std::string capture_time;
    std::optional<float> min, max;   // degrees Celsius
    std::optional<double> mean;
    std::optional<uint32_t> max_x, max_y;   // the hottest pixel
    std::optional<bool> alarm;              // only with --alarm
    std::string png, tiff, json;            // below the output folder
    std::string error;                      // why a file failed
};

// "index" or, for shard I of N (N > 1), "index-I-of-N".
std::string index_base_name(size_t shard_index, size_t shard_count);

// Hottest maximum first; rows without a reading after them; ties by file.
void sort_hottest_first(std::vector<index_row> &rows);

std::string index_csv(const std::vector<index_row> &rows);
// Points in longitude, latitude order (WGS 84); rows without a position are
// left out.
std::string index_geojson(const std::vector<index_row> &rows);

// Reads back what index_csv wrote; throws failure naming `name`.
std::vector<index_row> parse_index_csv(const std::string &text, const std::string &name);

// Sorts and writes BASE.csv and BASE.geojson into `dir`.
void write_index(const std::filesystem::path &dir, const std::string &base, std::vector<index_row> rows);

}  // namespace radx::cli
