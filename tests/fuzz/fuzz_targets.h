// The bodies of the fuzz targets. Each takes one input and drives a parser
// with it; none may crash, read or write outside a buffer or hit undefined
// behaviour, whatever the bytes. libFuzzer calls them through fuzz_main.cpp;
// the regression test calls them over the inputs kept under regressions/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace radx::fuzz {

// The camera-model reader and the plug-in choice made from what it reads.
void camera_model_one(const uint8_t *data, size_t size);

// One plug-in's own create (slot 0), then a short use of the context it gives.
void plugin_one(const std::string &key, const uint8_t *data, size_t size);

// The whole public path. The first settings_size bytes choose the settings
// (see public_fuzz.cpp); the rest is the file.
inline constexpr size_t settings_size = 40;
void public_one(const uint8_t *data, size_t size);

// Loads the plug-ins before the first input, so that their code is known to
// the fuzzer from the start. Returns false when one cannot be loaded.
bool load_plugins();

// The targets by name, as the fuzzer binaries, the seed folders and the
// regression folders are named.
struct target {
    const char *name;
    void (*run)(const uint8_t *data, size_t size);
};
const std::vector<target> &targets();

// Seed inputs of a target: every sample kind, both byte orders, several
// sizes, small frames where the kind allows them.
std::vector<std::vector<uint8_t>> seeds(const std::string &target_name);

}  // namespace radx::fuzz
