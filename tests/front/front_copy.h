// A private copy of libradx in a temporary directory, with plug-ins and a
// list file of the test's own. Each copy is a new file, so the dynamic
// loader gives it fresh process-wide state: its own registry, catalogue,
// loaded flag and logger.
#pragma once

#include <string>

#include <radx/radx.h>
#include "temp_dir.h"
#include "test_plugin.h"

namespace front_test {

// The 25 exports of one copy.
struct front_api {
#define FRONT_EXPORT(name) decltype(&::radx_##name) name = nullptr;
#include "front_exports.inc"
#undef FRONT_EXPORT
};

// The control functions of one test plug-in file.
struct plugin_control {
    test_plugin_reset_fn reset = nullptr;
    test_plugin_set_status_fn set_status = nullptr;
    test_plugin_calls_fn calls = nullptr;
    test_plugin_live_contexts_fn live_contexts = nullptr;
    test_plugin_set_recording_fn set_recording = nullptr;

    std::vector<test_plugin_call> all() const;
};

class front_copy {
public:
    front_copy();

    const temp_dir &dir() const { return dir_; }

    // Copies a built plug-in (one of the paths below) as `name`.
    void put_plugin(const std::string &built, const std::string &name) const;
    void write_list(const std::string &section_body) const;

    // The copy's exports; the library is loaded on first use.
    const front_api &api();

    // The plug-in file `name` of this directory, as the copy loads it.
    plugin_control plugin(const std::string &name) const;

    // Log file inside the directory, and its lines with the prefix stripped.
    std::string log_path() const { return dir_.file("radx.log"); }
    std::vector<std::string> log() const { return log_lines(read_text(log_path())); }

private:
    temp_dir dir_;
    front_api api_;
    bool loaded_ = false;
};

// Paths of the built libraries.
extern const char *const built_libradx;
extern const char *const built_test_plugin;
extern const char *const built_test_plugin_no_api;
extern const char *const built_test_plugin_api_fails;
extern const char *const built_test_plugin_null_slot;

}  // namespace front_test
