// The libFuzzer entry of one target, chosen at build time.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_targets.h"

#ifndef RADX_FUZZ_TARGET
#error "RADX_FUZZ_TARGET names the target"
#endif

namespace {
// Set once in LLVMFuzzerInitialize and used for every input after that.
const radx::fuzz::target *chosen = nullptr;
}

// If several targets share the name, the last one wins. An unknown name or a plug-in that fails to
// load aborts before any input runs.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    for (const auto &t : radx::fuzz::targets()) {
        if (std::strcmp(t.name, RADX_FUZZ_TARGET) == 0) chosen = &t;
    }
    if (chosen == nullptr || !radx::fuzz::load_plugins()) {
        std::fprintf(stderr, "fuzz target %s cannot start\n", RADX_FUZZ_TARGET);
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // chosen is never null here, because initialization aborts otherwise.
    chosen->run(data, size);
    return 0;
}
