// Writes a whole byte string to a staged file and commits it.
#pragma once

#include <filesystem>
#include <string>

namespace radx::cli {

void write_bytes(const std::filesystem::path &out, const std::string &bytes);

}  // namespace radx::cli
