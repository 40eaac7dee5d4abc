// Loads the built plug-in the way libradx does and hands out its vendor
// table, plus small helpers to open files through slot 0.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "libv_radx.h"
#include "platform.h"
#include "rjpeg_writer.h"

namespace radx::test {

struct plugin {
    RADX_VENDOR_API_t api{};
    RADX_VENDOR_GET_API_FN get_api = nullptr;
    decltype(&ir_image_temp_measurement_guide) frame = nullptr;
    decltype(&ir_image_point_measurement_guide) point = nullptr;
    decltype(&ir_image_temp_convert_ad_guide) convert = nullptr;
    decltype(&ir_image_temp_info_get_guide) info_get = nullptr;
    void *module = nullptr;
};

// Loaded once per process, never unloaded (as libradx does).
inline const plugin &loaded_plugin() {
    static const plugin p = [] {
        plugin out;
        const platform::load_result r = platform::load_library(RADX_PLUGIN_PATH);
        out.module = r.module;
        if (r.module == nullptr) return out;
        out.get_api = reinterpret_cast<RADX_VENDOR_GET_API_FN>(platform::symbol(r.module, "radx_vendor_get_api"));
        out.frame = reinterpret_cast<decltype(out.frame)>(platform::symbol(r.module, "ir_image_temp_measurement_guide"));
        out.point = reinterpret_cast<decltype(out.point)>(platform::symbol(r.module, "ir_image_point_measurement_guide"));
        out.convert = reinterpret_cast<decltype(out.convert)>(platform::symbol(r.module, "ir_image_temp_convert_ad_guide"));
        out.info_get = reinterpret_cast<decltype(out.info_get)>(platform::symbol(r.module, "ir_image_temp_info_get_guide"));
        if (out.get_api != nullptr) out.get_api(&out.api);
        return out;
    }();
    return p;
}

// One opened image; destroyed with the fixture.
class opened {
public:
    opened() = default;
    explicit opened(const samples::bytes &file) { open(file); }
    ~opened() {
        if (ctx_ != nullptr) loaded_plugin().api.destroy(ctx_);
    }
    opened(const opened &) = delete;
    opened &operator=(const opened &) = delete;

    int32_t open(const samples::bytes &file) {
        status_ = loaded_plugin().api.create_from_rjpeg(file.data(), static_cast<int32_t>(file.size()), &ctx_);
        return status_;
    }
    void *ctx() const { return ctx_; }
    int32_t status() const { return status_; }
    const RADX_VENDOR_API_t &api() const { return loaded_plugin().api; }

private:
    void *ctx_ = nullptr;
    int32_t status_ = 0;
};

// Captures what the plug-in writes to standard output during a scope.
class stdout_capture {
public:
    stdout_capture() { testing::internal::CaptureStdout(); }
    std::string text() {
        if (!done_) {
            text_ = testing::internal::GetCapturedStdout();
            done_ = true;
        }
        return text_;
    }
    ~stdout_capture() { text(); }

private:
    bool done_ = false;
    std::string text_;
};

// Turns the plug-in's logger up for one scope (it starts silent).
class verbose_scope {
public:
    explicit verbose_scope(int32_t level = RADX_VERBOSE_LEVEL_DETAIL) { loaded_plugin().api.set_verbose_level(level); }
    ~verbose_scope() { loaded_plugin().api.set_verbose_level(RADX_VERBOSE_LEVEL_NONE); }
};

}  // namespace radx::test
