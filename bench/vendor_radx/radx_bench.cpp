// The native plug-in, slot by slot: opening an image, both measurements,
// both renderings and the setters that rebuild tables, each through the
// camera's fast path and through the per-pixel reference code
// (use_reference_paths), on class-D and class-G frames. Names are
// <kind>/<operation>/<impl>/<size>; items are pixels. The gather floor they
// are read against is bench/floor's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ir_camera_qv40r.h"
#include "ir_camera_vql.h"
#include "rjpeg_parser.h"
#include "sample_native.h"
#include "samples.h"
#include "scene.h"

namespace {

using radx::ir_camera;

// Width and height are used for the benchmark name and the item count of create; they are not read
// back from data.
struct image_file {
    std::string kind;   // "class-d" or "class-g"
    uint32_t width, height;
    radx::samples::bytes data;
    std::string size() const { return std::to_string(width) + "x" + std::to_string(height); }
};

// Takes the 640x512 native samples, recognised by name with their size fixed at 640 x 512, then
// adds one class-G file built from the synthetic scene, calibration, counts and curve at 1280 x
// 1024.
std::vector<image_file> files() {
    std::vector<image_file> out;
    for (const auto &f : radx::samples::native_samples()) {
        if (f.name.find("640x512") == std::string::npos) continue;
        out.push_back({f.kind, 640, 512, f.data});
    }
    // Class G takes any size: the same scene at 1280 x 1024.
    namespace s = radx::samples;
    const s::class_g_calibration cal;
    const auto scene = s::scene_celsius(1280, 1024);
    out.push_back({"class-g", 1280, 1024,
                   s::class_g_file(1280, 1024, s::class_g_block(cal, 1280, 1024),
                                   s::counts_payload(s::class_g_counts(scene, cal)),
                                   s::curve_payload(s::native_curve()))});
    return out;
}

// Slot 0 without its trace line: parse, construct, initialise.
std::unique_ptr<ir_camera> open(const image_file &f, bool reference) {
    radx::ir_rjpeg_info info;
    if (radx::ir_parse_rjpeg_from_data(f.data.data(), static_cast<int32_t>(f.data.size()), info) != 0)
        return nullptr;
    std::unique_ptr<ir_camera> cam;
    if (info.class_id == radx::class_d_id)
        cam = std::make_unique<radx::ir_camera_qv40r>(std::move(info));
    else
        cam = std::make_unique<radx::ir_camera_vql>(std::move(info));
    // The fast or reference choice is made before init_common_child runs.
    cam->use_reference_paths(reference);
    cam->init_common_child();
    if (cam->init_error_count != 0) return nullptr;
    return cam;
}

// The product is formed in uint64_t and only then cast for the library.
void items(benchmark::State &state, uint64_t pixels) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pixels));
}

// A nonzero status skips the run and reports it as "status N".
void check(benchmark::State &state, int32_t status) {
    if (status != 0) state.SkipWithError(("status " + std::to_string(status)).c_str());
}

// Two different parameter sets; the benchmarks alternate between them so that every set call
// changes the parameters.
const RADX_MEASUREMENT_PARAMS_t params_a{5.0f, 70.0f, 1.0f, 23.0f};
const RADX_MEASUREMENT_PARAMS_t params_b{12.0f, 45.0f, 0.95f, 30.0f};

using op = void (*)(benchmark::State &, ir_camera &, const image_file &, bool);

// Ignores the camera it is handed and opens, then frees, a new one on each iteration, so parsing,
// construction and initialisation are all timed together.
void op_create(benchmark::State &state, ir_camera &, const image_file &f, bool reference) {
    for (auto _ : state) {
        auto cam = open(f, reference);
        if (!cam) return state.SkipWithError("create failed");
        benchmark::DoNotOptimize(cam.get());
    }
    items(state, uint64_t{f.width} * f.height);
}

void op_measure(benchmark::State &state, ir_camera &cam, const image_file &, bool) {
    std::vector<int16_t> out(cam.pixels());
    for (auto _ : state) {
        check(state, cam.measure(out.data(), static_cast<int32_t>(out.size() * 2)));
        benchmark::ClobberMemory();
    }
    items(state, cam.pixels());
}

void op_measure_ex(benchmark::State &state, ir_camera &cam, const image_file &, bool) {
    std::vector<float> out(cam.pixels());
    for (auto _ : state) {
        check(state, cam.measure_ex(out.data(), static_cast<int32_t>(out.size() * 4)));
        benchmark::ClobberMemory();
    }
    items(state, cam.pixels());
}

// The first measurement under new parameters: the setter and the
// per-count table it makes stale.
void op_measure_ex_new_params(benchmark::State &state, ir_camera &cam, const image_file &, bool) {
    std::vector<float> out(cam.pixels());
    // flip starts false, so the first iteration sets params_b, the next params_a, and so on.
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        check(state, cam.set_measurement_params(flip ? params_b : params_a));
        check(state, cam.measure_ex(out.data(), static_cast<int32_t>(out.size() * 4)));
        benchmark::ClobberMemory();
    }
    items(state, cam.pixels());
}

// Times the setter alone. It still counts pixels as items, so its rate can be read next to the
// operations that convert the frame.
void op_set_measurement_params(benchmark::State &state, ir_camera &cam, const image_file &, bool) {
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        check(state, cam.set_measurement_params(flip ? params_b : params_a));
    }
    items(state, cam.pixels());
}

// Items are pixels here, unlike measure_bench, which counts table entries for the same call.
void op_table_rebuild(benchmark::State &state, ir_camera &cam, const image_file &, bool) {
    for (auto _ : state) check(state, cam.discrete_lut_refresh());
    items(state, cam.pixels());
}

void op_process(benchmark::State &state, ir_camera &cam, const image_file &, bool) {
    std::vector<uint8_t> out(size_t{cam.pixels()} * 3);
    for (auto _ : state) {
        check(state, cam.process(out.data(), static_cast<int32_t>(out.size())));
        benchmark::ClobberMemory();
    }
    items(state, cam.pixels());
}

// A rendering after a setting changed: the per-count table is made anew.
void op_process_new_settings(benchmark::State &state, ir_camera &cam, const image_file &, bool) {
    // The isotherm is set once, outside the timed loop; only the palette flips between 3 and 0 on
    // each iteration, so every process call follows a settings change.
    std::vector<uint8_t> out(size_t{cam.pixels()} * 3);
    bool flip = false;
    const RADX_ISOTHERM_t iso{1, 30.0f, 10.0f};
    check(state, cam.set_isotherm(iso));
    for (auto _ : state) {
        flip = !flip;
        check(state, cam.set_pseudo_color(flip ? 3 : 0));
        check(state, cam.process(out.data(), static_cast<int32_t>(out.size())));
        benchmark::ClobberMemory();
    }
    items(state, cam.pixels());
}

void op_process_strech(benchmark::State &state, ir_camera &cam, const image_file &, bool) {
    std::vector<float> out(cam.pixels());
    for (auto _ : state) {
        check(state, cam.process_strech(out.data(), static_cast<int32_t>(out.size() * 4)));
        benchmark::ClobberMemory();
    }
    items(state, cam.pixels());
}

// The file list is static because the registered lambdas hold references into it, and those must
// stay valid after this returns. Each file gets nine operations, each in fast and reference form.
void register_all() {
    static const std::vector<image_file> all = files();
    const std::pair<const char *, op> ops[] = {
        {"create", op_create},
        {"measure", op_measure},
        {"measure_ex", op_measure_ex},
        {"measure_ex_new_params", op_measure_ex_new_params},
        {"set_measurement_params", op_set_measurement_params},
        {"table_rebuild", op_table_rebuild},
        {"process", op_process},
        {"process_new_settings", op_process_new_settings},
        {"process_strech", op_process_strech},
    };
    for (const image_file &f : all) {
        for (const auto &[name, fn] : ops) {
            for (const bool reference : {false, true}) {
                // Gives names such as class-g/process/reference/1280x1024.
                const std::string id =
                    f.kind + "/" + name + "/" + (reference ? "reference" : "fast") + "/" + f.size();
                // The camera is opened each time the library calls this function, outside the
                // timed loop. op_create ignores that camera and opens its own.
                benchmark::RegisterBenchmark(id.c_str(), [&f, fn, reference](benchmark::State &state) {
                    auto cam = open(f, reference);
                    if (!cam) return state.SkipWithError("no camera");
                    fn(state, *cam, f, reference);
                })->Unit(benchmark::kMillisecond);
            }
        }
    }
}

}  // namespace

// The benchmarks are registered after the flags are parsed and before they run; an unrecognised
// argument ends the program with status 1.
int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    register_all();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
