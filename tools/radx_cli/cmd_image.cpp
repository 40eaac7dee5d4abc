// The commands that work on one file: info, measure, render, stretch, raw.
// Output formats are checked before the file is opened, so a typo in a
// name costs nothing.
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "commands.h"
#include "byte_file.h"
#include "failure.h"
#include "image.h"
#include "info.h"
#include "legend.h"
#include "metadata.h"
#include "summary.h"
#include "survey_outputs.h"
#include "temperature_units.h"
#include "writers.h"

namespace radx::cli {

namespace {
// Builds the list of accepted extensions while searching, so the error names them all, such as
// ".tiff, .npy, .csv, .raw".
void require_extension(const std::string &out, const std::vector<std::string> &allowed) {
    const std::string ext = output_extension(out);
    std::string list;
    for (const auto &a : allowed) {
        if (ext == a) return;
        list += (list.empty() ? "" : ", ") + a;
    }
    throw usage_error("--output: cannot tell the format of '" + out + "' (use " + list + ")");
}

// A compression asked for but not applicable would be silently dropped.
void require_tiff_for(tiff_compression c, const std::string &out) {
    // Also fires with no output at all; the message then names no file.
    if (c != tiff_compression::none && output_extension(out) != ".tiff")
        throw usage_error("--tiff-compression: applies to .tiff outputs" + (out.empty() ? "" : ", not '" + out + "'"));
}

// A --point is stored as a 1x1 rectangle, so one bounds check and one reading serve both options.
struct area {
    const char *option;   // "--point" or "--rect"
    std::string value;    // as the user wrote it
    uint32_t x, y, w, h;
};
}  // namespace

int cmd_info(const info_args &a) {
    // Only failure is caught here; status stays 1 once any file failed, while other exceptions end
    // the command.
    int status = 0;
    for (const auto &f : a.files) {
        try {
            const auto bytes = read_file(f);
            const source_metadata meta = read_metadata(bytes);
            image img(f, bytes);
            apply(img, a.measure);
            const auto temps = img.temperatures();
            nlohmann::ordered_json j = describe(img, bytes, temps);
            add_survey_json(j, meta);
            std::cout << j.dump(2) << std::endl;
            print_warnings(f, meta.warnings());
        } catch (const failure &e) {
            // One bad file does not hide the others.
            std::cerr << "radx info: " << e.what() << "\n";
            status = 1;
        }
    }
    return status;
}

int cmd_measure(const measure_args &a) {
    // Without an output, measure only prints readings for the given points and rectangles.
    if (a.output.empty() && a.points.empty() && a.rects.empty())
        throw usage_error("--output: required unless --point or --rect is given");
    if (!a.output.empty()) require_extension(a.output, {".tiff", ".npy", ".csv", ".raw"});
    require_tiff_for(a.tiff, a.output);
    const temperature_form form = parse_temperature_form(a.units, a.int16, a.centikelvin);
    // CSV is refused for the centikelvin form, which writes only .tiff, .npy or .raw.
    if (form == temperature_form::uint16_centikelvin && !a.output.empty() && output_extension(a.output) == ".csv")
        throw usage_error("--uint16-centikelvin: writes .tiff, .npy or .raw");
    std::vector<area> areas;
    for (const auto &p : a.points) {
        const auto v = parse_uints(p, 2, "--point");
        areas.push_back({"--point", p, v[0], v[1], 1, 1});
    }
    for (const auto &r : a.rects) {
        const auto v = parse_uints(r, 4, "--rect");
        areas.push_back({"--rect", r, v[0], v[1], v[2], v[3]});
    }

    // The areas were parsed before the file is read, but their bounds can be checked only once the
    // image size is known.
    const auto bytes = read_file(a.file);
    const source_metadata meta = read_metadata(bytes);
    image img(a.file, bytes);
    apply(img, a.measure);
    const auto temps = img.temperatures();
    for (const auto &ar : areas) {
        // Every area is checked before anything is written, so an out-of-range area leaves no
        // output file.
        if (!area_inside(temps, ar.x, ar.y, ar.w, ar.h))
            throw usage_error(std::string(ar.option) + ": " + ar.value + " is not inside the " +
                              std::to_string(temps.width) + "x" + std::to_string(temps.height) + " image");
    }
    if (!a.output.empty()) {
        std::vector<std::string> warnings = meta.warnings();
        const output_facts facts = write_temperatures(a.output, img, temps, form, a.tiff, warnings);
        attach_metadata(a.output, facts, meta, a.strip_metadata, warnings);
        // An array file holds no metadata: its summary goes beside it.
        if (output_extension(a.output) == ".npy") {
            const std::filesystem::path out(a.output);
            const auto j = file_summary(img, bytes, temps, meta, a.strip_metadata, {{out.filename().string(), facts}});
            // The summary takes the array's name with .json: "t.npy" gives "t.json".
            write_bytes(std::filesystem::path(out).replace_extension(".json"), j.dump(2) + "\n");
        }
        print_warnings(a.file, warnings);
    }
    for (const auto &ar : areas) {
        const area_reading r = read_area(temps, ar.x, ar.y, ar.w, ar.h);
        // Skips the leading "--" of the option.
        const char *name = ar.option + 2;   // "point", "rect"
        char line[160];
        // A count of zero means the area held no valid pixel.
        if (r.count == 0) {
            std::snprintf(line, sizeof line, "no valid reading");
        } else if (ar.option == std::string("--point")) {
            // A 1x1 area has one reading, so its min is that reading.
            std::snprintf(line, sizeof line, "%.2f \xC2\xB0""C", static_cast<double>(r.min));
        } else {
            std::snprintf(line, sizeof line, "min %.2f max %.2f mean %.2f \xC2\xB0""C", static_cast<double>(r.min),
                          static_cast<double>(r.max), r.mean);
        }
        std::cout << name << ' ' << ar.value << ": " << line << '\n';
    }
    return 0;
}

rgb_image render_picture(image &img, const render_options &r) {
    rgb_image picture = img.render();
    // Without a colour bar the picture is returned as rendered.
    if (!r.colorbar) return picture;
    // The legend shows the range this very rendering used.
    const RADX_COLOR_BAR_t bar = img.color_bar();
    // The manual range when enabled, otherwise the adaptive range the library reports.
    const RADX_COLOR_BAR_t range = bar.manual_enable != 0 ? bar : img.color_bar_adaptive();
    return with_legend(picture, img.pseudo_color_lut(), img.pseudo_color(), range.low, range.high);
}

int cmd_render(const render_args &a) {
    require_extension(a.output, {".png"});
    const auto bytes = read_file(a.file);
    const source_metadata meta = read_metadata(bytes);
    image img(a.file, bytes);
    apply(img, a.measure);
    apply(img, a.render);
    // Some plug-ins render from the frame their last measurement corrected;
    // measuring first puts the bands, the bar and the legend in the same
    // object temperatures that `measure` reports.
    img.temperatures();
    const rgb_image picture = render_picture(img, a.render);
    write_png(a.output, picture, a.png);
    std::vector<std::string> warnings = meta.warnings();
    attach_metadata(a.output, rendering_facts(img, picture), meta, a.strip_metadata, warnings);
    print_warnings(a.file, warnings);
    return 0;
}

int cmd_stretch(const image_args &a) {
    require_extension(a.output, {".tiff", ".npy"});
    require_tiff_for(a.tiff, a.output);
    // Opened from the path alone, with no metadata read; stretch and raw attach none.
    image img(a.file);
    // As for render: the stretched frame is the one the measurement corrected.
    img.temperatures();
    const auto s = img.stretched();
    if (output_extension(a.output) == ".tiff") write_tiff(a.output, s, a.tiff);
    else write_npy(a.output, s);
    return 0;
}

int cmd_raw(const image_args &a) {
    require_extension(a.output, {".tiff", ".npy", ".raw"});
    require_tiff_for(a.tiff, a.output);
    image img(a.file);
    const auto r = img.raw();
    const std::string ext = output_extension(a.output);
    if (ext == ".tiff") write_tiff(a.output, r, a.tiff);
    else if (ext == ".npy") write_npy(a.output, r);
    else write_raw(a.output, r);
    return 0;
}

}  // namespace radx::cli
