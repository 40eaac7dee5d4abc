/*
 * Builds what each output of a run carries about itself and its source. rendering_facts gathers
 * the facts of a rendered picture from the image's current palette and colour range, and
 * attach_metadata stamps such facts into TIFF and PNG outputs, adding the source's survey metadata
 * unless stripping. Any warnings stamping produces are collected for print_warnings. file_summary
 * folds the same facts into the JSON describing the input, in the order the outputs were made.
 */
#include "survey_outputs.h"

#include <cstdio>
#include <iostream>

#include "image.h"
#include "info.h"
#include "options.h"
#include "writers.h"

namespace radx::cli {

output_facts rendering_facts(image &img, const rgb_image &picture) {
    output_facts f;
    f.content = "rendering";
    f.sample_type = "rgb8";
    f.width = picture.width;
    f.height = picture.height;
    f.params = img.measurement_params();
    const RADX_PSEUDO_COLOR_t p = img.pseudo_color();
    // The palette index is checked against RADX_PSEUDO_COLOR_NUM before palette_names() is
    // indexed; an index outside leaves the palette empty, which the description shows as
    // "unknown".
    if (p >= 0 && p < RADX_PSEUDO_COLOR_NUM) f.palette = palette_names()[p];
    const RADX_COLOR_BAR_t bar = img.color_bar();
    // With a manual range on, the manual low and high are reported, otherwise the adaptive range,
    // so the facts match the colours actually drawn.
    const RADX_COLOR_BAR_t range = bar.manual_enable != 0 ? bar : img.color_bar_adaptive();
    // The record is packed: its members are copied out, never bound to a reference.
    const float low = range.low, high = range.high;
    f.range_low = low;
    f.range_high = high;
    char text[160];
    // snprintf truncates to the 160 bytes rather than overflowing; a range of 20 to 35.5 reads
    // "20.0 to 35.5 degC".
    std::snprintf(text, sizeof text, "Pseudo-colour rendering of temperatures, palette %s, %.1f to %.1f degC",
                  f.palette.empty() ? "unknown" : f.palette.c_str(), static_cast<double>(low),
                  static_cast<double>(high));
    f.description = text;
    return f;
}

void attach_metadata(const std::filesystem::path &out, const output_facts &facts, const source_metadata &source,
                     bool strip, std::vector<std::string> &warnings) {
    const std::string ext = output_extension(out);
    // Any other extension returns without touching `warnings`.
    if (ext != ".tiff" && ext != ".png") return;
    for (auto &w : stamp_metadata(out, strip ? nullptr : &source, facts)) warnings.push_back(std::move(w));
}

nlohmann::ordered_json file_summary(image &img, const std::vector<uint8_t> &bytes, const raster<float> &temps,
                                    const source_metadata &source, bool strip,
                                    const std::vector<std::pair<std::string, output_facts>> &outputs) {
    nlohmann::ordered_json j = describe(img, bytes, temps);
    // With strip the survey fields stay out, but the source's warnings still appear as
    // "metadata_warnings" when there are any.
    if (!strip) {
        add_survey_json(j, source);
    } else if (!source.warnings().empty()) {
        j["metadata_warnings"] = source.warnings();
    }
    // The "outputs" key appears only when at least one output was written.
    if (!outputs.empty()) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const auto &[file, facts] : outputs) list.push_back(output_json(facts, file));
        j["outputs"] = list;
    }
    return j;
}

void print_warnings(const std::string &file, const std::vector<std::string> &warnings) {
    for (const auto &w : warnings) std::cerr << "radx: " << file << ": warning: " << w << "\n";
}

}  // namespace radx::cli
