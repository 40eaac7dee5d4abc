// The fake operating system behind the loader tests.
#include "fake_loader.h"

#include <cstring>

namespace front_test {

namespace {

// Process-wide, so every loader_os function below reads switches from, and records into, the one
// fake_os that fake() returns.
fake_os state;
// Only the addresses matter: module lookup returns the array's start, and loaded libraries get
// later elements.
char modules[64];           // a distinct address per loaded "library"
std::vector<std::string> module_files;
// Contexts given out by the fake create: elements 0 to 14 in rotation, and element 15 only on a
// failing create.
int contexts[16];

std::string base_name(const std::string &path) {
    // Cuts after the last slash or backslash, so both path styles reduce to the file name.
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

void *module_from_address(const void *, int *error) {
    if (state.module_fails) {
        *error = 5;
        return nullptr;
    }
    *error = 0;
    return modules;
}

std::string module_file_name(void *module, int *error) {
    if (module == nullptr || state.name_fails) {
        *error = 6;
        return {};
    }
    *error = 0;
    return state.module_name;
}

platform::load_result load_library(const std::string &path) {
    state.loaded_paths.push_back(path);
    platform::load_result r;
    const std::string file = base_name(path);
    // Failing files match by base name, whatever directory the loader tried.
    if (state.failing_files.count(file) != 0) {
        r.error = 126;
        r.text = file + ": cannot open shared object file";
        return r;
    }
    module_files.push_back(file);
    // The Nth successful load gets modules[N % 64]. For example, the first gets modules[1], which
    // differs from the address module_from_address returns.
    r.module = &modules[module_files.size() % sizeof modules];
    return r;
}

RADX_STATUS_t s_create(const uint8_t *, int32_t, void **ctx) {
    if (state.create_status != 0) {
        *ctx = &contexts[15];
        return state.create_status;
    }
    *ctx = &contexts[state.created++ % 15];
    return 0;
}
RADX_STATUS_t s_destroy(void *ctx) {
    state.destroyed.push_back(ctx);
    return 0;
}
RADX_STATUS_t s_ctx(void *, void *) { return 0; }
RADX_STATUS_t s_buf(void *, void *, int32_t) { return 0; }
RADX_STATUS_t s_value(void *, int32_t) { return 0; }
RADX_STATUS_t s_lut(RADX_PSEUDO_COLOR_LUT_t *) { return 0; }
void s_verbose(RADX_VERBOSE_LEVEL_t level) { state.verbose_calls.push_back(level); }

RADX_STATUS_t fake_get_api(RADX_VENDOR_API_t *api) {
    if (state.get_api_status != 0) return state.get_api_status;
    using ctx_fn = RADX_STATUS_t (*)(void *, void *);
    using buf_fn = RADX_STATUS_t (*)(void *, void *, int32_t);
    void *slots[23];
    // Every slot starts as the context-and-pointer stub; slots with other signatures are replaced
    // below.
    for (void *&s : slots) s = reinterpret_cast<void *>(static_cast<ctx_fn>(s_ctx));
    slots[0] = reinterpret_cast<void *>(s_create);
    slots[1] = reinterpret_cast<void *>(s_destroy);
    for (int i = 4; i <= 8; ++i) slots[i] = reinterpret_cast<void *>(static_cast<buf_fn>(s_buf));
    slots[14] = reinterpret_cast<void *>(s_value);
    slots[21] = reinterpret_cast<void *>(s_lut);
    slots[22] = reinterpret_cast<void *>(s_verbose);
    // With null_slot, slot 13 is left empty, so the front sees a table with one function missing.
    if (state.null_slot) slots[13] = nullptr;
    std::memcpy(api, slots, sizeof slots);
    return 0;
}

void *symbol(void *module, const char *name) {
    const size_t index = static_cast<size_t>(static_cast<char *>(module) - modules);
    // Reverses load_library's mapping, where modules[N % 64] belongs to module_files[N-1]; for
    // example, modules[1] gives entry 0.
    const std::string &file = module_files.at((index + sizeof modules - 1) % sizeof modules);
    // Only the vendor entry point is found, and only in files not listed in no_export.
    if (state.no_export.count(file) != 0 || std::strcmp(name, "radx_vendor_get_api") != 0) return nullptr;
    return reinterpret_cast<void *>(fake_get_api);
}

}  // namespace

fake_os &fake() { return state; }

void reset_fake(const std::string &module_name) {
    // Clears every switch and record, and module_files too, so module addresses restart with the
    // next load.
    state = fake_os{};
    state.module_name = module_name;
    module_files.clear();
}

radx::front::loader_os fake_loader_os() {
    return radx::front::loader_os{module_from_address, module_file_name, load_library, symbol};
}

}  // namespace front_test
