// The second-family plug-in's slots on sample files of 640 x 512 and
// 1280 x 1024: `fast` is what the slot does, `reference` the per-pixel
// form it replaced. Items are pixels.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sample_vexa.h"
#include "slots.h"

namespace {

using radx::samples::vexa_file_options;

// pixels is width times height; it sizes the outputs and counts the items.
struct file {
    std::vector<uint8_t> bytes;
    int64_t pixels;
};

// Builds the file with the new table layout and copies its bytes into a vector owned by the
// returned file.
file sample(uint16_t width, uint16_t height) {
    vexa_file_options o;
    o.width = width;
    o.height = height;
    o.table = radx::samples::vexa_table::new_layout;
    o.dist_table_version = 0x00400001u;  // gain 1, table version 64: the 42 x 88 grid
    const auto bytes = radx::samples::vexa_file(o);
    return {std::vector<uint8_t>(bytes.begin(), bytes.end()), int64_t{width} * height};
}

// ctx stays null when create_from_rjpeg fails, so destroy runs only on a context that opened.
struct handle {
    void *ctx = nullptr;
    explicit handle(const file &f) {
        if (vexa::create_from_rjpeg(f.bytes.data(), static_cast<int32_t>(f.bytes.size()), &ctx) != 0) ctx = nullptr;
    }
    ~handle() {
        if (ctx != nullptr) vexa::destroy(ctx);
    }
};

// A failed create returns at once without setting an item count. Otherwise every iteration both
// creates and destroys a context.
void create(benchmark::State &state, const file &f) {
    for (auto _ : state) {
        void *ctx = nullptr;
        if (vexa::create_from_rjpeg(f.bytes.data(), static_cast<int32_t>(f.bytes.size()), &ctx) != 0) {
            state.SkipWithError("create failed");
            return;
        }
        vexa::destroy(ctx);
    }
    state.SetItemsProcessed(state.iterations() * f.pixels);
}

// per_pixel is bytes per pixel, and op is the slot to time. It is called once untimed, then once
// per iteration on the same context and buffer.
template <typename T, RADX_STATUS_t (*op)(void *, T *, int32_t)>
void frame_op(benchmark::State &state, const file &f, int32_t per_pixel) {
    handle h(f);
    if (h.ctx == nullptr) {
        state.SkipWithError("create failed");
        return;
    }
    // The element count is bytes divided by sizeof(T): an int16 with 2 bytes gives pixels
    // elements, a uint8 with 3 gives 3 * pixels, and a float with 4 gives pixels.
    std::vector<T> out(static_cast<size_t>(f.pixels * per_pixel / static_cast<int32_t>(sizeof(T))));
    const auto size = static_cast<int32_t>(f.pixels * per_pixel);
    if (op(h.ctx, out.data(), size) != 0) {  // a first call builds what later ones reuse
        state.SkipWithError("operation failed");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(op(h.ctx, out.data(), size));
    state.SetItemsProcessed(state.iterations() * f.pixels);
}

// A new parameter set and the measurement that follows it: the setter
// itself only stores the set, the next measurement pays for it.
template <RADX_STATUS_t (*op)(void *, float *, int32_t)>
void set_params(benchmark::State &state, const file &f) {
    handle h(f);
    if (h.ctx == nullptr) {
        state.SkipWithError("create failed");
        return;
    }
    std::vector<float> out(static_cast<size_t>(f.pixels));
    const RADX_MEASUREMENT_PARAMS_t sets[2] = {{5.0f, 50.0f, 0.95f, 25.0f}, {12.0f, 70.0f, 0.9f, 20.0f}};
    size_t k = 0;
    for (auto _ : state) {
        // k ^= 1 makes k 1, 0, 1, …, so the second set is applied first and every call changes the
        // parameters.
        vexa::set_measurement_params(h.ctx, &sets[k ^= 1]);
        // The measurement gets four bytes per pixel because out holds one float per pixel.
        benchmark::DoNotOptimize(op(h.ctx, out.data(), static_cast<int32_t>(f.pixels * 4)));
    }
    state.SetItemsProcessed(state.iterations() * f.pixels);
}

void register_all() {
    // Static, because the lambdas below keep references to these files after register_all returns.
    static const file files[2] = {sample(640, 512), sample(1280, 1024)};
    const char *sizes[2] = {"640x512", "1280x1024"};
    for (int s = 0; s < 2; ++s) {
        const file &f = files[s];
        const std::string z = sizes[s];
        // The prefix and size are put into the name as it is registered, as in
        // vexa/measure/fast/640x512.
        const auto add = [&](const std::string &name, auto fn) {
            benchmark::RegisterBenchmark(("vexa/" + name + "/" + z).c_str(), fn)->Unit(benchmark::kMillisecond);
        };
        // create has only a fast form; every other operation is registered as fast and as
        // reference, eleven benchmarks for each size.
        add("create/fast", [&f](benchmark::State &st) { create(st, f); });
        add("measure/fast", [&f](benchmark::State &st) { frame_op<int16_t, vexa::measure>(st, f, 2); });
        add("measure/reference",
            [&f](benchmark::State &st) { frame_op<int16_t, vexa::measure_reference>(st, f, 2); });
        add("measure_ex/fast", [&f](benchmark::State &st) { frame_op<float, vexa::measure_ex>(st, f, 4); });
        add("measure_ex/reference",
            [&f](benchmark::State &st) { frame_op<float, vexa::measure_ex_reference>(st, f, 4); });
        add("process/fast", [&f](benchmark::State &st) { frame_op<uint8_t, vexa::process>(st, f, 3); });
        add("process/reference",
            [&f](benchmark::State &st) { frame_op<uint8_t, vexa::process_reference>(st, f, 3); });
        add("process_strech/fast",
            [&f](benchmark::State &st) { frame_op<float, vexa::process_strech>(st, f, 4); });
        add("process_strech/reference",
            [&f](benchmark::State &st) { frame_op<float, vexa::process_strech_reference>(st, f, 4); });
        add("set_measurement_params/fast", [&f](benchmark::State &st) { set_params<vexa::measure_ex>(st, f); });
        add("set_measurement_params/reference",
            [&f](benchmark::State &st) { set_params<vexa::measure_ex_reference>(st, f); });
    }
}

// The comma expression runs register_all during static initialisation and stores 0.
const int registered = (register_all(), 0);

}  // namespace
