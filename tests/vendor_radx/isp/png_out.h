// Writes an RGB picture (3 bytes a pixel) as PNG, for looking at renderings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace radx::test {

bool write_png(const std::string &path, uint32_t width, uint32_t height, const std::vector<uint8_t> &rgb);

}  // namespace radx::test
