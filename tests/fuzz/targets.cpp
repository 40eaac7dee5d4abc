// The target table and the seed inputs, written by the sample writer.
#include <algorithm>
#include <cstring>

#include "fuzz_targets.h"
#include "sample_lumo.h"
#include "sample_native.h"
#include "sample_vexa.h"
#include "samples.h"

namespace radx::fuzz {
namespace {

using samples::bytes;

void plugin_radx(const uint8_t *d, size_t n) { plugin_one("radx", d, n); }
void plugin_vexa(const uint8_t *d, size_t n) { plugin_one("vexa", d, n); }
void plugin_lumo(const uint8_t *d, size_t n) { plugin_one("lumo", d, n); }

// Class-G frames can be any size: small ones keep executions fast.
bytes class_g_small(uint32_t w, uint32_t h, uint32_t seed) {
    const samples::class_g_calibration cal;
    samples::scene_options scene;
    scene.seed = seed;
    const bytes raw = samples::counts_payload(samples::class_g_counts(samples::scene_celsius(w, h, scene), cal));
    return samples::class_g_file(w, h, samples::class_g_block(cal, w, h), raw,
                                 samples::curve_payload(samples::native_curve()));
}

std::vector<bytes> native_seeds() {
    std::vector<bytes> out;
    for (const auto &s : samples::native_samples()) {
        if (s.kind == "class-d") out.push_back(s.data);   // the class has one size
    }
    out.push_back(class_g_small(32, 24, 2));
    out.push_back(class_g_small(16, 16, 3));
    out.push_back(class_g_small(64, 8, 4));
    return out;
}

std::vector<bytes> vexa_seeds() {
    std::vector<bytes> out;
    samples::vexa_file_options o;
    o.width = 32;
    o.height = 24;
    o.model = "VX32";
    out.push_back(samples::vexa_file(o));
    o.gain = 0;
    o.table = samples::vexa_table::old_layout;
    o.dist_table_version = 0x00200000u;
    o.app3_chunk = 700;   // the frame over several segments
    out.push_back(samples::vexa_file(o));
    o = {};
    o.width = 24;
    o.height = 32;
    o.table = samples::vexa_table::new_layout;
    o.dist_table_version = 0x00400001u;
    o.dist_m = 120.0f;
    out.push_back(samples::vexa_file(o));
    // The layout without the preamble has no size of its own: full frame.
    o = {};
    o.magic = false;
    o.model = "ORLEN2-FIELD-PLUS";
    o.table = samples::vexa_table::old_layout;
    o.dist_table_version = 0x00400001u;
    out.push_back(samples::vexa_file(o));
    return out;
}

std::vector<bytes> lumo_seeds() {
    // One size only; both EXIF byte orders, low and high range.
    std::vector<bytes> out;
    samples::lumo_sample_options o;
    out.push_back(samples::lumo_file(o));
    o.exif_order = samples::byte_order::big;
    o.curve_set = 2;
    o.range_flag = 1;
    out.push_back(samples::lumo_file(o));
    return out;
}

bytes settings_head(uint8_t flags, uint8_t order) {
    bytes head(settings_size, 0);
    auto put = [&head](size_t at, float v) { std::memcpy(head.data() + at, &v, sizeof v); };
    head[0] = 2;              // iron
    head[1] = flags;
    head[2] = 60;             // brightness
    head[3] = order;
    put(4, 80.0f);            // manual bar high / low
    put(8, -10.0f);
    put(12, 60.0f);           // isotherm high / low
    put(16, 40.0f);
    put(20, 5.0f);            // distance, humidity, emissivity, reflection
    put(24, 70.0f);
    put(28, 0.95f);
    put(32, 23.0f);
    head[36] = 1;
    return head;
}

}  // namespace

const std::vector<target> &targets() {
    static const std::vector<target> all = {
        {"camera_model", camera_model_one}, {"plugin_radx", plugin_radx}, {"plugin_vexa", plugin_vexa},
        {"plugin_lumo", plugin_lumo},       {"public", public_one},
    };
    return all;
}

std::vector<bytes> seeds(const std::string &name) {
    if (name == "plugin_radx") return native_seeds();
    if (name == "plugin_vexa") return vexa_seeds();
    if (name == "plugin_lumo") return lumo_seeds();
    std::vector<bytes> files = native_seeds();
    for (auto *more : {vexa_seeds, lumo_seeds}) {
        for (auto &f : more()) files.push_back(std::move(f));
    }
    if (name == "camera_model") {
        // The reader stops at the picture: the heads are enough, and the
        // camera-model overrides need their own models.
        std::vector<bytes> heads;
        for (const auto &f : files) heads.emplace_back(f.begin(), f.begin() + std::min<size_t>(f.size(), 4096));
        samples::exif_options big;
        big.order = samples::byte_order::big;
        big.dimensions = samples::dimension_type::short_type;
        heads.push_back(samples::rjpeg_writer().exif("Orlen", "ORLEN2-FIELD-PLUS", 640, 512, big).build());
        heads.push_back(samples::rjpeg_writer().jfif_first().exif("RADX", "QV40R", 640, 512).build());
        return heads;
    }
    if (name == "public") {
        // Every file under a few setting blocks: all settings, none, and
        // measuring before rendering.
        std::vector<bytes> out;
        size_t i = 0;
        for (const auto &f : files) {
            const uint8_t flags = (i % 3 == 0) ? 0x7F : (i % 3 == 1) ? 0x00 : 0x5B;
            bytes input = settings_head(flags, static_cast<uint8_t>(i & 1));
            input.insert(input.end(), f.begin(), f.end());
            out.push_back(std::move(input));
            ++i;
        }
        return out;
    }
    return {};
}

}  // namespace radx::fuzz
