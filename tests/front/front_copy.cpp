// Loading private copies of libradx and of the test plug-ins.
#include "front_copy.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform.h"

namespace front_test {

// Build paths supplied as compile definitions.
const char *const built_libradx = RADX_LIBRARY_FILE;
const char *const built_test_plugin = TEST_PLUGIN_FILE;
const char *const built_test_plugin_no_api = TEST_PLUGIN_NO_API_FILE;
const char *const built_test_plugin_api_fails = TEST_PLUGIN_API_FAILS_FILE;
const char *const built_test_plugin_null_slot = TEST_PLUGIN_NULL_SLOT_FILE;

namespace {

// A failed load is a non-fatal test failure; the caller gets null and skips binding.
void *must_load(const std::string &path) {
    const platform::load_result r = platform::load_library(path);
    if (r.module == nullptr) ADD_FAILURE() << "cannot load " << path << ": " << r.text;
    return r.module;
}

template <class Fn>
void bind(void *module, const char *name, Fn &fn) {
    // The symbol is cast to the member's own function-pointer type; a missing export stays null
    // and is reported.
    fn = reinterpret_cast<Fn>(platform::symbol(module, name));
    if (fn == nullptr) ADD_FAILURE() << "missing export " << name;
}

}  // namespace

std::vector<test_plugin_call> plugin_control::all() const {
    // Two calls: with no buffer the first returns the count, and the second fills a vector of
    // exactly that size.
    const int32_t n = calls(nullptr, 0);
    std::vector<test_plugin_call> out(static_cast<size_t>(n));
    calls(out.data(), n);
    return out;
}

front_copy::front_copy() {
    // The copy, not the built file, is what gets loaded, so each front_copy has its own library
    // instance.
    std::filesystem::copy_file(built_libradx, dir_.file("libradx.so"));
}

void front_copy::put_plugin(const std::string &built, const std::string &name) const {
    // Overwriting lets a test replace a plug-in already put under the same name.
    std::filesystem::copy_file(built, dir_.file(name), std::filesystem::copy_options::overwrite_existing);
}

void front_copy::write_list(const std::string &section_body) const {
    // Only the section body comes from the test; the section header is always this one.
    dir_.write("libv_list.ini", "[windows_release_dll_list]\n" + section_body);
}

const front_api &front_copy::api() {
    if (!loaded_) {
        // Set before loading, so a failed load is reported once and later calls return the unbound
        // table without retrying.
        loaded_ = true;
        void *module = must_load(dir_.file("libradx.so"));
        if (module != nullptr) {
// Binds each listed export into the front_api member of the same name.
#define FRONT_EXPORT(name) bind(module, "radx_" #name, api_.name);
#include "front_exports.inc"
#undef FRONT_EXPORT
        }
    }
    return api_;
}

plugin_control front_copy::plugin(const std::string &name) const {
    plugin_control c;
    // The path inside the copy's directory, which is where the library loads the file named in its
    // list.
    void *module = must_load(dir_.file(name));
    if (module == nullptr) return c;
    bind(module, "test_plugin_reset", c.reset);
    bind(module, "test_plugin_set_status", c.set_status);
    bind(module, "test_plugin_calls", c.calls);
    bind(module, "test_plugin_live_contexts", c.live_contexts);
    bind(module, "test_plugin_set_recording", c.set_recording);
    return c;
}

}  // namespace front_test
