// `radx batch`: every file on its own handle, files spread over worker
// threads. A plug-in that turns out not to be safe with two of its
// handles in use at once can be made to take its files one at a time
// (`--serialize TAGS` or RADX_SERIALIZE; "all" for every plug-in) without
// slowing the others down.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "batch_inputs.h"
#include "byte_file.h"
#include "camera_facts.h"
#include "commands.h"
#include "failure.h"
#include "image.h"
#include "info.h"
#include "progress.h"
#include "writers.h"

namespace radx::cli {

namespace fs = std::filesystem;

namespace {

class plugin_locks {
public:
    explicit plugin_locks(const std::string &tags) {
        std::stringstream ss(tags);
        for (std::string t; std::getline(ss, t, ',');)
            if (!t.empty()) tags_.push_back(t);
    }
    // Null when files of this tag may run side by side.
    std::mutex *lock_for(const std::string &tag) {
        const bool all = std::find(tags_.begin(), tags_.end(), "all") != tags_.end();
        if (!all && std::find(tags_.begin(), tags_.end(), tag) == tags_.end()) return nullptr;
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

// The outputs of one input: all three or none.
void process_one(const batch_input &in, const fs::path &out_dir, const batch_args &a, plugin_locks &locks) {
    const auto bytes = read_file(in.source);
    std::unique_lock<std::mutex> serial;
    if (std::mutex *m = locks.lock_for(vendor_tag(read_camera_facts(bytes)))) serial = std::unique_lock<std::mutex>(*m);

    image img(in.source, bytes);
    apply(img, a.measure);
    apply(img, a.render);
    // Measured first: the picture then shows the corrected frame, as render does.
    const raster<float> temps = img.temperatures();
    const rgb_image picture = render_picture(img, a.render);
    const std::string json = describe(img, bytes, temps).dump(2) + "\n";
    if (serial) serial.unlock();

    const fs::path base = out_dir / in.relative;
    std::error_code ec;
    fs::create_directories(base.parent_path(), ec);
    if (ec) throw failure("cannot create the folder " + base.parent_path().string() + ": " + ec.message());
    const fs::path png = fs::path(base).concat(".png"), tiff = fs::path(base).concat(".tiff"),
                   js = fs::path(base).concat(".json");
    std::vector<fs::path> written;
    try {
        write_png(png, picture);
        written.push_back(png);
        write_tiff(tiff, temps);
        written.push_back(tiff);
        write_bytes(js, json);
    } catch (...) {
        for (const auto &w : written) fs::remove(w, ec);
        throw;
    }
}

}  // namespace

int cmd_batch(const batch_args &a) {
    const cli::shard shard = a.shard.empty() ? cli::shard{} : parse_shard(a.shard);
    const auto all = collect_inputs(a.inputs);
    if (all.empty()) throw usage_error("no *.jpg or *.jpeg files in the inputs");
    const auto files = select_shard(all, shard);
    const fs::path out_dir(a.output);
    std::error_code ec;
    fs::create_directories(out_dir, ec);
    if (ec || !fs::is_directory(out_dir, ec)) throw failure("cannot create the output folder " + a.output);

    std::string serialize = a.serialize;
    if (serialize.empty())
        if (const char *env = std::getenv("RADX_SERIALIZE")) serialize = env;
    plugin_locks locks(serialize);

    unsigned jobs = a.jobs != 0 ? a.jobs : std::max(1u, std::thread::hardware_concurrency());
    jobs = static_cast<unsigned>(std::min<size_t>(jobs, std::max<size_t>(files.size(), 1)));

    progress bar(files.size(), stderr_is_terminal());
    std::atomic<size_t> next{0};
    std::mutex failed_mutex;
    std::vector<std::string> failed;
    auto worker = [&] {
        for (size_t i = next++; i < files.size(); i = next++) {
            std::string error;
            try {
                process_one(files[i], out_dir, a, locks);
            } catch (const failure &e) {
                error = e.what();
            } catch (const std::bad_alloc &) {
                error = files[i].source.string() + ": out of memory";
            } catch (const std::exception &e) {
                error = files[i].source.string() + ": " + e.what();
            }
            if (!error.empty()) {
                std::lock_guard<std::mutex> g(failed_mutex);
                failed.push_back(error);
            }
            bar.done(files[i].source.string(), error);
        }
    };
    std::vector<std::thread> pool;
    for (unsigned j = 1; j < jobs; ++j) pool.emplace_back(worker);
    worker();
    for (auto &t : pool) t.join();
    bar.finish();

    std::sort(failed.begin(), failed.end());
    std::cerr << "batch: " << files.size() << " file" << (files.size() == 1 ? "" : "s");
    if (shard.count > 1) std::cerr << " (shard " << shard.index << "/" << shard.count << " of " << all.size() << ")";
    std::cerr << ", " << files.size() - failed.size() << " written, " << failed.size() << " failed, in "
              << static_cast<long>(bar.elapsed_seconds() * 10) / 10.0 << " s; results in " << a.output << "\n";
    for (const auto &f : failed) std::cerr << "  failed: " << f << "\n";
    return failed.empty() ? 0 : 1;
}

}  // namespace radx::cli
