// The paramline plug-in's slots on a 640 x 512 sample file (emissivity
// 0.95, so the emissivity step runs), `fast` through the shared object and
// `reference` as the slots did it before the count tables: the plain
// per-pixel functions of gray_temperature.h and render.h, a temporary image
// and a copy, exactly what the tests compare the fast paths with. The
// table-gather floor they are read against is bench_floor's.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gray_temperature.h"
#include <radx/radx.h>
#include "render.h"
#include "rjpeg_reader.h"
#include "sample_lumo.h"

// The plug-in's one export, linked directly rather than looked up.
extern "C" RADX_STATUS_t radx_vendor_get_api(RADX_VENDOR_API_t *api);

namespace {

// Every buffer and byte count below comes from this one frame size: the int16 measurement is given
// pixels * 2 bytes, the float outputs pixels * 4 and the RGB rendering pixels * 3, and done()
// counts this many items per iteration.
constexpr int32_t pixels = lumo::frame_pixels;
// Appended to every benchmark name by add(), so a name reads like lumo/measure/fast/640x512.
const std::string size = "640x512";

// Built once, on first use, from the default sample options; every benchmark and every create call
// in the loops reads these same bytes.
const std::vector<uint8_t> &sample() {
    static const std::vector<uint8_t> file = radx::samples::lumo_file({});
    return file;
}

// The table is value-initialised, then filled by the export linked into this binary; the returned
// status is not looked at.
RADX_VENDOR_API_t api() {
    RADX_VENDOR_API_t a{};
    radx_vendor_get_api(&a);
    return a;
}

// The image state of the slots before the count tables.
struct reference_state {
    lumo::rjpeg_blocks blocks;
    std::vector<uint8_t> rgb;
    lumo::lumo_measure_param measure{};
    int32_t palette = 0;
};

// Does the reference half of opening a file: it reads the EXIF blocks, then takes the palette and
// the four measurement fields straight from the paramline in its own units. If the read fails, its
// status is returned at once and nothing after it is set.
RADX_STATUS_t reference_create(const std::vector<uint8_t> &file, reference_state &st) {
    const RADX_STATUS_t s = lumo::read_exif_data(file.data(), file.size(), st.blocks);
    if (s != RADX_SUCCESS) return s;
    const uint8_t *p = st.blocks.paramline.data();
    namespace at = lumo::paramline_at;
    // Stored palette numbers above 9 are capped, so a stored 12 becomes 9 while 4 stays 4.
    st.palette = std::min<int32_t>(lumo::paramline_u16(p, at::palette), 9);
    // Sized at three bytes a pixel and kept in the state, so reference_process renders into it and
    // then copies it out.
    st.rgb.assign(size_t{pixels} * 3, 0);
    st.measure.emissivity = lumo::paramline_u16(p, at::emissivity);
    st.measure.humidity = lumo::paramline_u16(p, at::humidity);
    st.measure.distance = lumo::paramline_u16(p, at::distance);
    st.measure.reflection = lumo::paramline_i16(p, at::reflection);
    return RADX_SUCCESS;
}

// Converts the whole frame to float Celsius in a temporary vector, allocated on every call and so
// part of the timed cost, then narrows it to int16 tenths of a degree.
int32_t reference_measure(const reference_state &st, int16_t *out) {
    std::vector<float> celsius(st.blocks.raw.size());
    const int32_t s = lumo::convertgray2temper(st.blocks.raw.data(), st.blocks.paramline.data(),
                                               st.blocks.paramline.size(), st.blocks.raw.size(), st.measure,
                                               celsius.data());
    if (s != 0) return s;
    // A pixel that converts to NaN leaves its out entry unchanged; every other pixel gets
    // lumo::rounded_tenths of its Celsius value.
    for (size_t i = 0; i < celsius.size(); ++i)
        if (!std::isnan(celsius[i])) out[i] = lumo::rounded_tenths(celsius[i]);
    return 0;
}

// Runs the same conversion as reference_measure, but copies every float out unchanged, NaN
// included, with one memcpy after the temporary is filled.
int32_t reference_measure_ex(const reference_state &st, float *out) {
    std::vector<float> celsius(st.blocks.raw.size());
    const int32_t s = lumo::convertgray2temper(st.blocks.raw.data(), st.blocks.paramline.data(),
                                               st.blocks.paramline.size(), st.blocks.raw.size(), st.measure,
                                               celsius.data());
    if (s != 0) return s;
    std::memcpy(out, celsius.data(), celsius.size() * sizeof(float));
    return 0;
}

// Renders into the state's own rgb buffer and then copies it, which is the temporary image and
// copy described above. The reported range is thrown away.
int32_t reference_process(reference_state &st, const lumo::render_settings &settings, uint8_t *out) {
    lumo::reported_range shown{};
    const int32_t s = lumo::render(st.blocks.raw.data(), st.blocks.raw.size(), st.blocks.paramline.data(),
                                   st.blocks.paramline.size(), st.measure, settings, st.rgb.data(), shown);
    if (s != 0) return s;
    std::memcpy(out, st.rgb.data(), st.rgb.size());
    return 0;
}

// Two measurement states the setter alternates between, so that every call
// changes what the temperature table depends on.
const RADX_MEASUREMENT_PARAMS_t alternate[2] = {{5.0f, 60.0f, 0.95f, 23.0f}, {7.0f, 55.0f, 0.9f, 30.0f}};

// Turns API-style parameters into the stored units, keeping every other field of before. For
// example, an emissivity of 0.9 is stored as 90, a distance of 7.5 is cut to 7 before scaling and
// becomes 70, a reflection of 23.0 becomes 230, and humidity is only truncated.
lumo::lumo_measure_param stored(const lumo::lumo_measure_param &before, const RADX_MEASUREMENT_PARAMS_t &in) {
    lumo::lumo_measure_param m = before;
    m.emissivity = static_cast<uint16_t>(in.emissivity * 100);
    m.distance = static_cast<uint16_t>(static_cast<int32_t>(in.distance) * 10);
    m.humidity = static_cast<uint16_t>(in.humidity);
    m.reflection = static_cast<int16_t>(in.reflection * 10);
    return m;
}

// Items are pixels, so every operation here reports pixels per second, whatever it does to them.
void done(benchmark::State &state) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * pixels);
}

// An open context of the shared object, destroyed at the end of a run.
struct open_image {
    // The function table is fetched when the object is built. ctx stays null if create_from_rjpeg
    // fails, so the destructor calls destroy only on a context that opened.
    RADX_VENDOR_API_t a = api();
    void *ctx = nullptr;
    open_image() {
        if (a.create_from_rjpeg(sample().data(), static_cast<int32_t>(sample().size()), &ctx) != 0) ctx = nullptr;
    }
    ~open_image() {
        if (ctx != nullptr) a.destroy(ctx);
    }
};

// Benchmarks return at once when this is false; the skip message is already set.
bool usable(benchmark::State &state, const open_image &img) {
    if (img.ctx != nullptr) return true;
    state.SkipWithError("the sample file did not open");
    return false;
}

// Each iteration both creates and destroys a context, so the teardown is part of the time. A
// failed create ends the loop with an error.
void create_fast(benchmark::State &state) {
    const RADX_VENDOR_API_t a = api();
    for (auto _ : state) {
        void *ctx = nullptr;
        if (a.create_from_rjpeg(sample().data(), static_cast<int32_t>(sample().size()), &ctx) != 0) {
            state.SkipWithError("create failed");
            break;
        }
        benchmark::DoNotOptimize(ctx);
        a.destroy(ctx);
    }
    done(state);
}

// The state is built and destroyed inside the loop, so freeing its vectors counts in the time,
// just as destroy does on the fast side.
void create_reference(benchmark::State &state) {
    for (auto _ : state) {
        reference_state st;
        if (reference_create(sample(), st) != 0) {
            state.SkipWithError("create failed");
            break;
        }
        benchmark::DoNotOptimize(st.blocks.raw.data());
    }
    done(state);
}

void measure_fast(benchmark::State &state) {
    // The context is opened once, outside the loop, so only the measurement itself is timed.
    open_image img;
    if (!usable(state, img)) return;
    std::vector<int16_t> out(pixels);
    for (auto _ : state) {
        // The size passed is in bytes: two per int16 pixel.
        img.a.measure(img.ctx, out.data(), pixels * 2);
        benchmark::DoNotOptimize(out.data());
    }
    done(state);
}

void measure_reference(benchmark::State &state) {
    reference_state st;
    // The state is read once before the loop, so only the conversion and its per-call temporary
    // are timed.
    reference_create(sample(), st);
    std::vector<int16_t> out(pixels);
    for (auto _ : state) {
        reference_measure(st, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    done(state);
}

void measure_ex_fast(benchmark::State &state) {
    open_image img;
    if (!usable(state, img)) return;
    std::vector<float> out(pixels);
    for (auto _ : state) {
        // Four bytes per float pixel.
        img.a.measure_ex(img.ctx, out.data(), pixels * 4);
        benchmark::DoNotOptimize(out.data());
    }
    done(state);
}

void measure_ex_reference(benchmark::State &state) {
    reference_state st;
    reference_create(sample(), st);
    std::vector<float> out(pixels);
    for (auto _ : state) {
        reference_measure_ex(st, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    done(state);
}

// Iron with an isotherm band inside a manual bar: every branch of the
// per-pixel colouring and all four inverse conversions.
const RADX_ISOTHERM_t band{1, 40.0f, 25.0f};
// process_reference copies these same fields into render_settings, so both paths render the same
// picture.
const RADX_COLOR_BAR_t bar{1, 60.0f, 10.0f};

// Palette, isotherm and bar are set once before the loop, so each timed call renders under
// settings that are already in place.
void process_fast(benchmark::State &state) {
    open_image img;
    if (!usable(state, img)) return;
    img.a.set_pseudo_color(img.ctx, RADX_PSEUDO_COLOR_IRON);
    img.a.set_isotherm(img.ctx, &band);
    img.a.set_color_bar(img.ctx, &bar);
    std::vector<uint8_t> out(size_t{pixels} * 3);
    for (auto _ : state) {
        img.a.process(img.ctx, out.data(), pixels * 3);
        benchmark::DoNotOptimize(out.data());
    }
    done(state);
}

// Builds the render_settings by hand from the same band and bar that process_fast hands to the
// slot.
void process_reference(benchmark::State &state) {
    reference_state st;
    reference_create(sample(), st);
    lumo::render_settings s;
    s.palette = RADX_PSEUDO_COLOR_IRON;
    s.isotherm = band.enable != 0;
    s.isotherm_high = band.high;
    s.isotherm_low = band.low;
    s.manual_bar = bar.manual_enable != 0;
    s.bar_high = bar.high;
    s.bar_low = bar.low;
    std::vector<uint8_t> out(size_t{pixels} * 3);
    for (auto _ : state) {
        reference_process(st, s, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    done(state);
}

void process_strech_fast(benchmark::State &state) {
    open_image img;
    if (!usable(state, img)) return;
    std::vector<float> out(pixels);
    for (auto _ : state) {
        img.a.process_strech(img.ctx, out.data(), pixels * 4);
        benchmark::DoNotOptimize(out.data());
    }
    done(state);
}

// Calls lumo::stretch directly on the raw counts. The stored measurement parameters play no part,
// and nothing is copied afterwards.
void process_strech_reference(benchmark::State &state) {
    reference_state st;
    reference_create(sample(), st);
    std::vector<float> out(pixels);
    for (auto _ : state) {
        lumo::stretch(st.blocks.raw.data(), st.blocks.raw.size(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    done(state);
}

// The setter with the temperature image after it, since that is where the
// table it outdates is built again.
void set_measurement_params_fast(benchmark::State &state) {
    // Each iteration sets new parameters and then measures, so the time covers the setter plus the
    // measurement that follows it.
    open_image img;
    if (!usable(state, img)) return;
    std::vector<float> out(pixels);
    size_t k = 0;
    for (auto _ : state) {
        // k++ & 1 gives 0, 1, 0, 1, …, so every call differs from the parameters set just before
        // it.
        img.a.set_measurement_params(img.ctx, &alternate[k++ & 1]);
        img.a.measure_ex(img.ctx, out.data(), pixels * 4);
        benchmark::DoNotOptimize(out.data());
    }
    done(state);
}

void set_measurement_params_reference(benchmark::State &state) {
    reference_state st;
    reference_create(sample(), st);
    std::vector<float> out(pixels);
    size_t k = 0;
    for (auto _ : state) {
        // The new parameters go through the same unit conversion as stored() and replace the
        // state's measure, and the next reference_measure_ex then converts with them.
        st.measure = stored(st.measure, alternate[k++ & 1]);
        reference_measure_ex(st, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    done(state);
}

// Registers one function under lumo/<operation>/<impl>/640x512 with millisecond units.
void add(const std::string &operation, const std::string &impl, void (*fn)(benchmark::State &)) {
    benchmark::RegisterBenchmark(("lumo/" + operation + "/" + impl + "/" + size).c_str(), fn)
        ->Unit(benchmark::kMillisecond);
}

// Runs during static initialisation, before main, so all twelve benchmarks exist when the
// benchmark runner starts. The bool itself is never read.
const bool registered = [] {
    add("create", "fast", create_fast);
    add("create", "reference", create_reference);
    add("measure", "fast", measure_fast);
    add("measure", "reference", measure_reference);
    add("measure_ex", "fast", measure_ex_fast);
    add("measure_ex", "reference", measure_ex_reference);
    add("process", "fast", process_fast);
    add("process", "reference", process_reference);
    add("process_strech", "fast", process_strech_fast);
    add("process_strech", "reference", process_strech_reference);
    add("set_measurement_params", "fast", set_measurement_params_fast);
    add("set_measurement_params", "reference", set_measurement_params_reference);
    return true;
}();

}  // namespace
