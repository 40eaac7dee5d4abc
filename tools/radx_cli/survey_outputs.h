// How the survey metadata reaches each output of measure, render and
// batch: stamped into TIFF and PNG files, and written into the JSON
// summaries beside them.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "metadata.h"
#include "raster.h"

namespace radx::cli {

class image;

// The facts of a rendering made with the image's current settings.
output_facts rendering_facts(image &img, const rgb_image &picture);

// Stamps a .tiff or .png output (other formats hold no metadata); with
// `strip` only the output's own facts go in, nothing of the source's.
void attach_metadata(const std::filesystem::path &out, const output_facts &facts, const source_metadata &source,
                     bool strip, std::vector<std::string> &warnings);

// describe() of the file with its GPS, time and angles (unless `strip`) and
// an "outputs" list naming each output with its unit and sample type.
nlohmann::ordered_json file_summary(image &img, const std::vector<uint8_t> &bytes, const raster<float> &temps,
                                    const source_metadata &source, bool strip,
                                    const std::vector<std::pair<std::string, output_facts>> &outputs);

// "radx: FILE: warning: ..." on standard error, one line each.
void print_warnings(const std::string &file, const std::vector<std::string> &warnings);

}  // namespace radx::cli
