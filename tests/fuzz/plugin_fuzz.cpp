// A plug-in's create on its own, without the front library's choice in
// front of it, so that files which would never reach this plug-in through
// libradx test its parser too.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include <radx/radx.h>
#include "fuzz_targets.h"
#include "platform.h"

namespace radx::fuzz {
namespace {

struct plugin {
    const char *key;
    const char *file;
};

constexpr plugin plugin_files[] = {
    {"radx", RADX_PLUGIN_RADX_FILE},
    {"vexa", RADX_PLUGIN_VEXA_FILE},
    {"lumo", RADX_PLUGIN_LUMO_FILE},
};

std::map<std::string, RADX_VENDOR_API_t> &apis() {
    static std::map<std::string, RADX_VENDOR_API_t> loaded;
    return loaded;
}

// Frames past this many pixels are not asked for: the buffers would be
// the fuzzer's memory, not the library's.
constexpr uint64_t max_pixels = uint64_t{1} << 24;

}  // namespace

bool load_plugins() {
    if (!apis().empty()) return true;
    for (const plugin &p : plugin_files) {
        const platform::load_result r = platform::load_library(p.file);
        if (r.module == nullptr) {
            std::fprintf(stderr, "cannot load %s: %s\n", p.file, r.text.c_str());
            return false;
        }
        auto get = reinterpret_cast<RADX_VENDOR_GET_API_FN>(platform::symbol(r.module, "radx_vendor_get_api"));
        RADX_VENDOR_API_t api{};
        if (get == nullptr || get(&api) != 0) return false;
        api.set_verbose_level(RADX_VERBOSE_LEVEL_NONE);
        apis()[p.key] = api;
    }
    return true;
}

void plugin_one(const std::string &key, const uint8_t *data, size_t size) {
    if (!load_plugins()) std::abort();
    const RADX_VENDOR_API_t &api = apis().at(key);
    if (size > 0x7FFFFFFF) return;
    void *ctx = nullptr;
    if (api.create_from_rjpeg(data, static_cast<int32_t>(size), &ctx) != 0) {
        if (ctx != nullptr) std::abort();   // a refused file leaves the caller's pointer alone
        return;
    }
    RADX_RESOLUTION_t res{};
    if (api.get_rjpeg_resolution(ctx, &res) == 0) {
        const uint64_t pixels = uint64_t{res.width} * res.height;
        if (pixels > 0 && pixels <= max_pixels) {
            const auto n = static_cast<int32_t>(pixels);
            std::vector<uint16_t> raw(pixels);
            api.get_original_raw(ctx, raw.data(), n * 2);
            std::vector<float> temp(pixels);
            api.measure_ex(ctx, temp.data(), n * 4);
            std::vector<uint8_t> rgb(pixels * 3);
            api.process(ctx, rgb.data(), n * 3);
        }
    }
    RADX_RJPEG_VERSION_t version{};
    api.get_rjpeg_version(ctx, &version);
    api.destroy(ctx);
}

}  // namespace radx::fuzz
