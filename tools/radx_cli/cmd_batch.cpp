// `radx batch`: every file on its own handle, files spread over worker
// threads. A plug-in that turns out not to be safe with two of its
// handles in use at once can be made to take its files one at a time
// (`--serialize TAGS` or RADX_SERIALIZE; "all" for every plug-in) without
// slowing the others down.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <atomic>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform.h"
#include "batch_inputs.h"
#include "byte_file.h"
#include "camera_facts.h"
#include "commands.h"
#include "failure.h"
#include "image.h"
#include "info.h"
#include "metadata.h"
#include "progress.h"
#include "summary.h"
#include "survey_index.h"
#include "survey_outputs.h"
#include "temperature_units.h"
#include "writers.h"

namespace radx::cli {

namespace fs = std::filesystem;

namespace {

// Keeps one mutex per vendor tag named in the serialize list, each created on first use; tags
// outside the list get none, so their files run side by side.
class plugin_locks {
public:
    // Splits on commas and drops empty items: "a,,b," yields a and b, and an empty string
    // serializes nothing.
    explicit plugin_locks(const std::string &tags) {
        std::stringstream ss(tags);
        for (std::string t; std::getline(ss, t, ',');)
            if (!t.empty()) tags_.push_back(t);
    }
    // Null when files of this tag may run side by side.
    std::mutex *lock_for(const std::string &tag) {
        // With "all" every tag gets its own mutex, not one shared mutex, so files of different
        // plug-ins still run in parallel.
        const bool all = std::find(tags_.begin(), tags_.end(), "all") != tags_.end();
        if (!all && std::find(tags_.begin(), tags_.end(), tag) == tags_.end()) return nullptr;
        // guard_ is needed because workers call this concurrently; the returned pointer stays
        // valid as the map grows, since each unique_ptr keeps its mutex at a fixed address.
        std::lock_guard<std::mutex> g(guard_);
        auto &m = locks_[tag];
        if (!m) m = std::make_unique<std::mutex>();
        return m.get();
    }

private:
    std::vector<std::string> tags_;
    std::mutex guard_;
    std::map<std::string, std::unique_ptr<std::mutex>> locks_;
};

struct output_paths {
    fs::path png, tiff, json;
};

// Outputs mirror the input's relative path: "a/b.v2" under "out" gives out/a/b.v2.png and so on;
// concat keeps the ".v2" that replace_extension would drop.
output_paths outputs_of(const batch_input &in, const fs::path &out_dir) {
    const fs::path base = out_dir / in.relative;
    return {fs::path(base).concat(".png"), fs::path(base).concat(".tiff"), fs::path(base).concat(".json")};
}

// A rerun of a preempted job leaves alone what the last run finished. Only
// outputs strictly newer than the input count: an input replaced within
// the file system's time resolution is done again rather than missed.
bool outputs_current(const batch_input &in, const fs::path &out_dir) {
    // Any error reading a time or a missing output counts as not current, so the file is processed
    // again.
    std::error_code ec;
    const auto source_time = fs::last_write_time(in.source, ec);
    if (ec) return false;
    const output_paths out = outputs_of(in, out_dir);
    for (const fs::path &p : {out.png, out.tiff, out.json}) {
        if (!fs::is_regular_file(p, ec)) return false;
        const auto t = fs::last_write_time(p, ec);
        if (ec || !(t > source_time)) return false;
    }
    return true;
}

// The TIFF of one file in the chosen unit.
output_facts write_batch_tiff(const fs::path &tiff, const raster<float> &temps, const raster<int16_t> &tenths,
                              const RADX_MEASUREMENT_PARAMS_t &params, temperature_form form,
                              tiff_compression compression, std::vector<std::string> &warnings) {
    // Starts from the facts the unit implies, then adds the raster size and measurement parameters
    // that go into the file's metadata.
    output_facts f = temperature_output_facts(form);
    f.width = temps.width;
    f.height = temps.height;
    f.params = params;
    switch (form) {
    case temperature_form::celsius: write_tiff(tiff, temps, compression); break;
    case temperature_form::kelvin: write_tiff(tiff, to_kelvin(temps), compression); break;
    case temperature_form::int16_tenths: write_tiff(tiff, tenths, compression); break;
    case temperature_form::uint16_centikelvin: {
        uint64_t saturated = 0;
        // saturated receives the number of values that did not fit; any nonzero count adds one
        // warning naming the TIFF.
        write_tiff(tiff, to_centikelvin(temps, saturated), compression);
        if (saturated != 0) warnings.push_back(saturation_warning(saturated, tiff));
        break;
    }
    }
    return f;
}

// What batch decided once for all files.
struct batch_plan {
    temperature_form form = temperature_form::celsius;
    // Unset without --alarm; then neither rows nor summaries get an alarm field.
    std::optional<float> alarm;
};

// The index entry of a file a previous run finished, from the summary that
// run wrote, so a rerun's index still lists every file.
void row_from_summary(const batch_input &in, const fs::path &out_dir, const batch_plan &plan, index_row &row) {
    // The paths are filled before the summary is parsed, so they stand even when the summary
    // cannot be read.
    row.status = "ok";
    row.png = (fs::path(in.relative).concat(".png")).generic_string();
    row.tiff = (fs::path(in.relative).concat(".tiff")).generic_string();
    row.json = (fs::path(in.relative).concat(".json")).generic_string();
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(read_file(outputs_of(in, out_dir).json));
    } catch (const std::exception &) {
        return;   // an unreadable summary leaves the entry without readings
    }
    const auto number = [](const nlohmann::json &o, const char *k) -> std::optional<double> {
        if (o.is_object() && o.contains(k) && o[k].is_number()) return o[k].get<double>();
        return std::nullopt;
    };
    if (const auto it = j.find("temperature"); it != j.end()) {
        if (auto v = number(*it, "min")) row.min = static_cast<float>(*v);
        if (auto v = number(*it, "max")) row.max = static_cast<float>(*v);
        // Rounded to four decimals as process_one does, so a rerun's index matches: 21.123456
        // gives 21.1235.
        if (auto v = number(*it, "mean")) row.mean = std::round(*v * 1e4) / 1e4;
        if (const auto pt = it->find("max_point"); pt != it->end()) {
            if (auto x = number(*pt, "x")) row.max_x = static_cast<uint32_t>(*x);
            if (auto y = number(*pt, "y")) row.max_y = static_cast<uint32_t>(*y);
        }
    }
    if (const auto g = j.find("gps"); g != j.end()) {
        row.latitude = number(*g, "latitude");
        row.longitude = number(*g, "longitude");
        row.altitude = number(*g, "altitude");
    }
    if (const auto t = j.find("capture_time"); t != j.end() && t->is_string()) row.capture_time = t->get<std::string>();
    // Judged against this run's threshold, not the old summary's, so a changed --alarm also
    // applies to skipped files.
    if (plan.alarm && row.max) row.alarm = *row.max >= *plan.alarm;
}

// The outputs of one input: all three or none. `row` gets the file's index
// entry as far as it got; `warnings` what its metadata was missing.
void process_one(const batch_input &in, const fs::path &out_dir, const batch_args &a, const batch_plan &plan,
                 plugin_locks &locks, index_row &row, std::vector<std::string> &warnings) {
    const auto bytes = read_file(in.source);
    const source_metadata meta = read_metadata(bytes);
    warnings = meta.warnings();
    // Position and time go into the row before the library runs, so a later failure still leaves
    // them in the index.
    row.latitude = meta.facts().latitude;
    row.longitude = meta.facts().longitude;
    row.altitude = meta.facts().altitude;
    row.capture_time = meta.facts().capture_time;
    std::unique_lock<std::mutex> serial;
    // serial stays empty unless the file's vendor tag is in the serialize list; the tag is chosen
    // from the file's bytes as libradx would choose it.
    if (std::mutex *m = locks.lock_for(vendor_tag(read_camera_facts(bytes)))) serial = std::unique_lock<std::mutex>(*m);

    // Every call into the library for this file, from opening through describe, happens while
    // serial may hold the lock.
    image img(in.source, bytes);
    apply(img, a.measure);
    apply(img, a.render);
    // Measured first: the picture then shows the corrected frame, as render does.
    const raster<float> temps = img.temperatures();
    const rgb_image picture = render_picture(img, a.render);
    const output_facts png_facts = rendering_facts(img, picture);
    // The integer forms come from the library: read them under the lock too.
    raster<int16_t> tenths;
    if (plan.form == temperature_form::int16_tenths) tenths = img.temperature_tenths();
    const RADX_MEASUREMENT_PARAMS_t params = img.measurement_params();
    const area_reading all = read_all(temps);
    nlohmann::ordered_json summary = describe(img, bytes, all);
    // Unlocking before the writes lets the next file of a serialized plug-in start while this
    // one's outputs go to disk.
    if (serial) serial.unlock();

    const auto [png, tiff, js] = outputs_of(in, out_dir);
    std::error_code ec;
    fs::create_directories(png.parent_path(), ec);
    if (ec) throw failure("cannot create the folder " + png.parent_path().string() + ": " + ec.message());
    // written lists the files to remove if a later step throws, so a failed file leaves no PNG or
    // TIFF behind; the JSON is written last.
    std::vector<fs::path> written;
    try {
        write_png(png, picture, a.png);
        written.push_back(png);
        attach_metadata(png, png_facts, meta, a.strip_metadata, warnings);
        const output_facts tiff_facts = write_batch_tiff(tiff, temps, tenths, params, plan.form, a.tiff, warnings);
        written.push_back(tiff);
        attach_metadata(tiff, tiff_facts, meta, a.strip_metadata, warnings);

        if (a.strip_metadata) {
            // Stripping also removes the location, time and angle fields that describe put into
            // the summary.
            for (const char *k : {"gps", "capture_time", "angles"}) summary.erase(k);
        } else {
            add_survey_json(summary, meta);
        }
        summary["outputs"] = {output_json(png_facts, png.filename().string()),
                              output_json(tiff_facts, tiff.filename().string())};
        // Only with at least one valid reading: a frame without one gets no alarm entry and no
        // readings in its row.
        if (plan.alarm && all.count != 0) summary["alarm"] = {{"threshold", json_float(*plan.alarm)}, {"raised", all.max >= *plan.alarm}};
        write_bytes(js, summary.dump(2) + "\n");

        if (all.count != 0) {
            row.min = all.min;
            row.max = all.max;
            row.mean = std::round(all.mean * 1e4) / 1e4;
            row.max_x = all.max_at.x;
            row.max_y = all.max_at.y;
            if (plan.alarm) row.alarm = all.max >= *plan.alarm;
        }
        row.png = (fs::path(in.relative).concat(".png")).generic_string();
        row.tiff = (fs::path(in.relative).concat(".tiff")).generic_string();
        row.json = (fs::path(in.relative).concat(".json")).generic_string();
        // Set last, so a row says ok only after all three outputs were written.
        row.status = "ok";
    } catch (...) {
        // Removal errors go into ec and are ignored; rethrowing keeps the original error for
        // cmd_batch to report.
        for (const auto &w : written) fs::remove(w, ec);
        throw;
    }
}

// The survey index, and what the summary says about it.
void report_survey(const fs::path &out_dir, const cli::shard &slice, const std::vector<batch_input> &files,
                   const std::vector<index_row> &rows, const std::vector<std::vector<std::string>> &warnings,
                   const batch_plan &plan) {
    // warnings is parallel to files; printing after the run keeps these lines out of the progress
    // bar.
    for (size_t i = 0; i < files.size(); ++i)
        for (const auto &w : warnings[i]) std::cerr << "  warning: " << files[i].source.string() << ": " << w << "\n";
    // The base name is derived from the shard's index and count.
    const std::string base = index_base_name(slice.index, slice.count);
    write_index(out_dir, base, rows);
    // Rows lacking either coordinate are counted for the note that they appear only in the CSV.
    const auto unplaced = std::count_if(rows.begin(), rows.end(), [](const index_row &r) { return !r.latitude || !r.longitude; });
    std::cerr << "  index: " << (out_dir / (base + ".csv")).string() << " and " << (out_dir / (base + ".geojson")).string();
    if (unplaced != 0)
        std::cerr << " (" << unplaced << " file" << (unplaced == 1 ? "" : "s") << " without a GPS position: in the CSV only)";
    std::cerr << "\n";
    if (plan.alarm) {
        std::vector<const index_row *> hot;
        for (const auto &r : rows)
            if (r.alarm && *r.alarm) hot.push_back(&r);
        // Each row in hot has a max, since alarm is set only together with max; hottest first.
        std::sort(hot.begin(), hot.end(), [](const index_row *x, const index_row *y) { return *x->max > *y->max; });
        char t[32];
        std::snprintf(t, sizeof t, "%.1f", static_cast<double>(*plan.alarm));
        std::cerr << "  alarm: " << hot.size() << " file" << (hot.size() == 1 ? "" : "s") << " at or above " << t
                  << " \xC2\xB0""C\n";
        for (const auto *r : hot) {
            std::snprintf(t, sizeof t, "%.1f", static_cast<double>(*r->max));
            std::cerr << "    " << r->file << ": max " << t << " \xC2\xB0""C at " << *r->max_x << "," << *r->max_y << "\n";
        }
    }
}

}  // namespace

int cmd_batch(const batch_args &a) {
    platform::reuse_freed_memory();
    batch_plan plan;
    plan.form = parse_temperature_form(a.units, a.int16, a.centikelvin);
    if (!a.alarm.empty()) plan.alarm = parse_finite(a.alarm, "--alarm");
    const cli::shard shard = a.shard.empty() ? cli::shard{} : parse_shard(a.shard);
    const auto all = collect_inputs(a.inputs);
    // Checked on the whole list before slicing, so a shard whose slice is empty still goes on and
    // writes its index.
    if (all.empty()) throw usage_error("no *.jpg or *.jpeg files in the inputs");
    const auto files = select_shard(all, shard);
    const fs::path out_dir(a.output);
    std::error_code ec;
    fs::create_directories(out_dir, ec);
    // is_directory also catches an existing non-folder at that path.
    if (ec || !fs::is_directory(out_dir, ec)) throw failure("cannot create the output folder " + a.output);

    std::string serialize = a.serialize;
    // --serialize wins; RADX_SERIALIZE is read only when the option is empty.
    if (serialize.empty())
        if (const char *env = std::getenv("RADX_SERIALIZE")) serialize = env;
    plugin_locks locks(serialize);

    // 0 means one job per hardware thread, at least one because hardware_concurrency may report 0;
    // then capped at the file count: 3 files on 8 threads give 3 jobs.
    unsigned jobs = a.jobs != 0 ? a.jobs : std::max(1u, std::thread::hardware_concurrency());
    jobs = static_cast<unsigned>(std::min<size_t>(jobs, std::max<size_t>(files.size(), 1)));

    progress bar(files.size(), stderr_is_terminal());
    std::atomic<size_t> next{0};
    std::mutex failed_mutex;
    std::vector<std::string> failed;
    // rows and file_warnings are sized up front and each worker writes only slot i, so they need
    // no lock; failed is shared and takes failed_mutex.
    std::vector<index_row> rows(files.size());
    std::vector<std::vector<std::string>> file_warnings(files.size());
    std::atomic<size_t> skipped{0};
    auto worker = [&] {
        // next++ hands each index to exactly one thread; a worker stops at its first index past
        // the end.
        for (size_t i = next++; i < files.size(); i = next++) {
            if (a.skip_existing && outputs_current(files[i], out_dir)) {
                ++skipped;
                rows[i].file = files[i].source.generic_string();
                row_from_summary(files[i], out_dir, plan, rows[i]);
                bar.skipped(files[i].source.string());
                continue;
            }
            std::string error;
            rows[i].file = files[i].source.generic_string();
            try {
                process_one(files[i], out_dir, a, plan, locks, rows[i], file_warnings[i]);
            } catch (const failure &e) {
                // Every line names its input, also for an output that could not be written.
                const std::string source = files[i].source.string();
                error = e.what();
                // The prefix is added only when the message does not already start with "source:
                // ", so it is never doubled.
                if (error.compare(0, source.size() + 2, source + ": ") != 0) error = source + ": " + error;
            } catch (const std::bad_alloc &) {
                error = files[i].source.string() + ": out of memory";
            } catch (const std::exception &e) {
                error = files[i].source.string() + ": " + e.what();
            }
            if (!error.empty()) {
                rows[i].status = "failed";
                rows[i].error = error;
                std::lock_guard<std::mutex> g(failed_mutex);
                failed.push_back(error);
            }
            bar.done(files[i].source.string(), error);
        }
    };
    std::vector<std::thread> pool;
    // The calling thread works too, so jobs threads run in total with jobs - 1 spawned.
    for (unsigned j = 1; j < jobs; ++j) pool.emplace_back(worker);
    worker();
    for (auto &t : pool) t.join();
    bar.finish();

    // Workers finish in any order; sorting makes the failure list the same from run to run.
    std::sort(failed.begin(), failed.end());
    std::cerr << "batch: " << files.size() << " file" << (files.size() == 1 ? "" : "s");
    if (shard.count > 1) std::cerr << " (shard " << shard.index << "/" << shard.count << " of " << all.size() << ")";
    // Written counts what neither failed nor was skipped.
    std::cerr << ", " << files.size() - failed.size() - skipped << " written, ";
    if (a.skip_existing) std::cerr << skipped << " skipped, ";
    std::cerr << failed.size() << " failed, in "
              << static_cast<long>(bar.elapsed_seconds() * 10) / 10.0 << " s; results in " << a.output << "\n";
    for (const auto &f : failed) std::cerr << "  failed: " << f << "\n";
    report_survey(out_dir, shard, files, rows, file_warnings, plan);
    // Any failed file makes the exit status 1, even when others were written.
    return failed.empty() ? 0 : 1;
}

}  // namespace radx::cli
