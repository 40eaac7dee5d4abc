// The command line. Usage errors (CLI11's and ours) exit with 2 and a
// message naming the option; failures exit with 1 and name the file and
// the status; nothing escapes as an uncaught exception.
#include <CLI/CLI.hpp>
#include <tiffio.h>

#include <cstdio>
#include <iostream>

#include "commands.h"
#include "failure.h"
#include "tool_stdout.h"
#include "view.h"
#include <radx/radx.h>

#ifndef RADX_VERSION
// Used when the build defines no RADX_VERSION.
#define RADX_VERSION "unknown"
#endif

namespace radx::cli {

namespace {
// Builds the --version line from the tool's version and, only when the library answers with
// success, its interface number and magic text.
std::string version_text() {
    RADX_API_VERSION_t v{};
    std::string text = std::string("radx ") + RADX_VERSION;
    if (radx_get_api_version(&v) == RADX_SUCCESS) {
        // Writes a terminator into the last byte of magic so it can be appended as a C string even
        // when the library filled the array to the end.
        v.magic[sizeof v.magic - 1] = '\0';
        text += " (interface " + std::to_string(v.api) + ", " + v.magic + ")";
    }
    return text;
}
}  // namespace

// Registers the global flags and every subcommand with CLI11, parses, then runs the first parsed
// subcommand in a fixed order. The option strings become typed settings only after parsing,
// through the finish_* functions, so that their usage errors are caught below and exit with 2.
int run(int argc, char **argv) {
    divert_library_output();
    // libtiff's own messages would repeat ours on standard error.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);

    CLI::App app{"Read radiometric JPEG files from thermal cameras: temperatures and pictures.", "radx"};
    // With fallthrough, options a subcommand does not know are passed up to the main app, so
    // global flags such as -v are accepted after the subcommand name.
    app.fallthrough();
    int verbose = 0;
    std::string log_file;
    bool version = false;
    // The flag counts its repetitions: -v gives 1, -vv gives 2.
    app.add_flag("-v,--verbose", verbose, "library log lines: once for level 1, twice for 2");
    app.add_option("--log", log_file, "write the library's log lines to this file");
    app.add_flag("--version", version, "print the tool's and the interface's version");

    // Each subcommand gets its own option_text, because the add_*_options functions bind their
    // options to that object.
    info_args info;
    option_text info_opts;
    auto *c_info = app.add_subcommand("info", "describe files as JSON, one object per file");
    c_info->add_option("FILE", info.files, "R-JPEG files")->required();
    add_measure_options(*c_info, info_opts);

    measure_args measure;
    option_text measure_opts;
    auto *c_measure = app.add_subcommand("measure", "temperature of every pixel, or of points and areas");
    c_measure->add_option("FILE", measure.file, "R-JPEG file")->required();
    c_measure->add_option("-o,--output", measure.output, "output: .tiff, .npy, .csv or .raw");
    c_measure->add_flag("--int16", measure.int16, "signed 16-bit tenths of a degree instead of float degrees");
    c_measure->add_flag("--uint16-centikelvin", measure.centikelvin, "unsigned 16-bit hundredths of a kelvin");
    c_measure->add_option("--units", measure.units, "unit of float outputs: celsius (default) or kelvin");
    c_measure->add_flag("--strip-metadata", measure.strip_metadata, "leave the source's EXIF and XMP out of the output");
    // Limits each --point to one value, so the next argument is not taken as a second point; the
    // option is repeated to give several points.
    c_measure->add_option("--point", measure.points, "print the temperature at X,Y")->allow_extra_args(false);
    c_measure->add_option("--rect", measure.rects, "print min, max and mean of the area X,Y,W,H")->allow_extra_args(false);
    add_measure_options(*c_measure, measure_opts);
    add_tiff_options(*c_measure, measure_opts);

    render_args render;
    option_text render_opts;
    auto *c_render = app.add_subcommand("render", "pseudo-colored picture as PNG");
    c_render->add_option("FILE", render.file, "R-JPEG file")->required();
    c_render->add_option("-o,--output", render.output, "output .png")->required();
    c_render->add_flag("--strip-metadata", render.strip_metadata, "leave the source's EXIF and XMP out of the output");
    add_measure_options(*c_render, render_opts);
    add_render_options(*c_render, render_opts);
    add_png_options(*c_render, render_opts);

    image_args stretch, raw;
    option_text stretch_opts, raw_opts;
    auto *c_stretch = app.add_subcommand("stretch", "contrast-stretched image as floats");
    c_stretch->add_option("FILE", stretch.file, "R-JPEG file")->required();
    c_stretch->add_option("-o,--output", stretch.output, "output: .tiff or .npy")->required();
    add_tiff_options(*c_stretch, stretch_opts);
    auto *c_raw = app.add_subcommand("raw", "raw sensor frame, 16-bit counts");
    c_raw->add_option("FILE", raw.file, "R-JPEG file")->required();
    c_raw->add_option("-o,--output", raw.output, "output: .tiff, .npy or .raw")->required();
    add_tiff_options(*c_raw, raw_opts);

    batch_args batch;
    option_text batch_opts;
    auto *c_batch = app.add_subcommand("batch", "PNG, float TIFF and JSON summary for many files");
    c_batch->add_option("INPUT", batch.inputs, "files and folders (searched for *.jpg, *.jpeg)")->required();
    c_batch->add_option("-o,--output", batch.output, "output folder")->required();
    // A value outside 1..1024 is a CLI11 parse error and therefore exits with 2.
    c_batch->add_option("-j,--jobs", batch.jobs, "files processed at once (default: one per core)")
        ->check(CLI::Range(1u, 1024u));
    c_batch->add_option("--shard", batch.shard, "I/N: only the files at positions I modulo N of the sorted list");
    c_batch->add_flag("--skip-existing", batch.skip_existing,
                      "leave out files whose three outputs exist and are newer than the file");
    // The empty group hides this option from the help text while still accepting it.
    c_batch->add_option("--serialize", batch.serialize, "vendor tags whose files run one at a time, or all")
        ->group("");
    c_batch->add_flag("--int16", batch.int16, "TIFFs in signed 16-bit tenths of a degree");
    c_batch->add_flag("--uint16-centikelvin", batch.centikelvin, "TIFFs in unsigned 16-bit hundredths of a kelvin");
    c_batch->add_option("--units", batch.units, "unit of float TIFFs: celsius (default) or kelvin");
    c_batch->add_flag("--strip-metadata", batch.strip_metadata, "leave the sources' EXIF and XMP out of the outputs");
    c_batch->add_option("--alarm", batch.alarm, "flag images with a pixel at or above this temperature, degC");
    add_measure_options(*c_batch, batch_opts);
    add_render_options(*c_batch, batch_opts);
    add_png_options(*c_batch, batch_opts);
    add_tiff_options(*c_batch, batch_opts);

    sample_args sample;
    auto *c_sample = app.add_subcommand("sample", "write synthetic sample files of every kind");
    c_sample->add_option("-o,--output", sample.output, "output folder")->required();
    c_sample->add_option("--kind", sample.kinds, "only these kinds (class-d, class-g, vexa, lumo)");

    index_args index;
    auto *c_index = app.add_subcommand("index", "merge the survey index files of batch shards in a folder");
    c_index->add_option("DIR", index.dir, "batch output folder")->required();

    view_args view;
    auto *c_view = add_view_command(app, view);

    try {
        // All CLI11 checks run here, including required options and ranges.
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        // app.exit prints the help or the error message and returns CLI11's code. A help request
        // gives 0; every other parse error is mapped to 2, whatever code CLI11 itself uses.
        const int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }
    // --version is checked before any subcommand runs, so it wins even when a subcommand is also
    // given.
    if (version) {
        std::cout << version_text() << std::endl;
        return 0;
    }
    try {
        // The logger is set up inside the try and before dispatch, so the library logs from its
        // first call.
        if (!log_file.empty()) radx_set_logger_file(log_file.c_str());
        // A count of 1 maps to the DEBUG level; 2 or more maps to DETAIL.
        if (verbose > 0) radx_set_verbose_level(verbose >= 2 ? RADX_VERBOSE_LEVEL_DETAIL : RADX_VERBOSE_LEVEL_DEBUG);
        // Subcommands are tested in this order, and only the first parsed one runs.
        if (c_info->parsed()) {
            info.measure = finish_measure(info_opts);
            return cmd_info(info);
        }
        if (c_measure->parsed()) {
            measure.measure = finish_measure(measure_opts);
            measure.tiff = finish_tiff(measure_opts);
            return cmd_measure(measure);
        }
        if (c_render->parsed()) {
            render.measure = finish_measure(render_opts);
            render.render = finish_render(render_opts);
            render.png = finish_png(render_opts);
            return cmd_render(render);
        }
        if (c_stretch->parsed()) {
            stretch.tiff = finish_tiff(stretch_opts);
            return cmd_stretch(stretch);
        }
        if (c_raw->parsed()) {
            raw.tiff = finish_tiff(raw_opts);
            return cmd_raw(raw);
        }
        if (c_batch->parsed()) {
            batch.measure = finish_measure(batch_opts);
            batch.render = finish_render(batch_opts);
            batch.png = finish_png(batch_opts);
            batch.tiff = finish_tiff(batch_opts);
            return cmd_batch(batch);
        }
        if (c_sample->parsed()) return cmd_sample(sample);
        if (c_index->parsed()) return cmd_index(index);
        if (c_view->parsed()) return cmd_view(view);
        // Reached when no subcommand was given: the help and a message are printed, and the tool
        // exits with 2.
        std::cerr << app.help() << "radx: a subcommand is required\n";
        return 2;
    } catch (const usage_error &e) {
        std::cerr << "radx: " << e.what() << "\n";
        return 2;
    } catch (const failure &e) {
        std::cerr << "radx: " << e.what() << "\n";
        return 1;
    } catch (const std::bad_alloc &) {
        std::cerr << "radx: out of memory\n";
        return 1;
    } catch (const std::exception &e) {
        std::cerr << "radx: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace radx::cli
