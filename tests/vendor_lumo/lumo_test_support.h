// What several paramline tests share beyond the hand-built files of
// lumo_fixture.h: the sample writer's paramline for one curve choice, and
// the plug-in's slot table from the shared object under test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <radx/radx.h>

#include "sample_lumo.h"
#include "samples.h"

namespace lumo_test {

inline radx::samples::bytes paramline_of(uint8_t set, int16_t flag, int16_t offset = 0) {
    radx::samples::lumo_sample_options o;
    o.curve_set = set;
    o.range_flag = flag;
    o.temperature_offset = offset;
    return radx::samples::lumo_paramline(o);
}

}  // namespace lumo_test

#if defined(LUMO_PLUGIN_PATH)
#include "platform.h"

namespace lumo_test {

// Fills `api` from the plug-in's entry point; a failure names the step.
inline testing::AssertionResult bind_plugin(RADX_VENDOR_API_t &api) {
    const platform::load_result lib = platform::load_library(LUMO_PLUGIN_PATH);
    if (lib.module == nullptr) return testing::AssertionFailure() << "cannot load the plug-in: " << lib.text;
    auto get = reinterpret_cast<RADX_VENDOR_GET_API_FN>(platform::symbol(lib.module, "radx_vendor_get_api"));
    if (get == nullptr) return testing::AssertionFailure() << "no radx_vendor_get_api";
    if (const int32_t s = get(&api); s != 0) return testing::AssertionFailure() << "radx_vendor_get_api: " << s;
    return testing::AssertionSuccess();
}

}  // namespace lumo_test
#endif
