// What one R-JPEG file gives through libradx's exports, call by call: the
// Linux build writes these results to files, the Windows build computes
// them again under Wine and compares byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <radx/radx.h>

namespace win_test {

// The 25 exports, bound from a linked libradx or from a loaded DLL.
struct front_api {
#define FRONT_EXPORT(name) decltype(&::radx_##name) name = nullptr;
#include "front_exports.inc"
#undef FRONT_EXPORT
};

// One call: its name (setting and function), its status and the bytes it
// left in the caller's buffer (for a failed call, the buffer as it was
// handed in, so that a write into it shows).
struct result {
    std::string name;
    int32_t status = 0;
    std::vector<uint8_t> bytes;

    bool operator==(const result &) const = default;
};

using bytes = std::vector<uint8_t>;

// Every call on one file, in a fixed order: open, sizes, raw frame, then
// each output under the default settings, a palette with a manual bar, an
// isotherm and a brightness, and changed measurement parameters, then
// undersized buffers. A file that does not open gives the one result
// "create".
std::vector<result> run_cases(const front_api &api, const bytes &file);

// Files that the plug-ins must refuse, made from a good sample: the same
// negative statuses on every platform.
struct hostile_file {
    std::string name;
    bytes data;
};
std::vector<hostile_file> hostile_variants(const std::string &stem, const bytes &good);

// A results file: records one after another, each the name's length
// (32-bit little-endian), the name, the status, the byte count, the bytes.
bytes encode(const std::vector<result> &results);
bool decode(const bytes &data, std::vector<result> &out);

bytes read_file(const std::string &path);
bool write_file(const std::string &path, const bytes &data);

}  // namespace win_test
