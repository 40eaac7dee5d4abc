// What `radx batch` works on: the R-JPEG files named or found below the
// given folders, each with the path its outputs take below the output
// folder, in one sorted order that every shard of a cluster job agrees on.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace radx::cli {

struct batch_input {
    std::filesystem::path source;
    std::filesystem::path relative;   // below the output folder, extension dropped
};

// Files as given; folders searched recursively for *.jpg and *.jpeg in any
// case. Sorted by source path, duplicates dropped. Throws usage_error for a
// missing input or two inputs whose outputs would share a name.
std::vector<batch_input> collect_inputs(const std::vector<std::string> &inputs);

// The same files without the check of output names, for commands that
// write nothing per file.
std::vector<batch_input> find_inputs(const std::vector<std::string> &inputs);

// One slice of the sorted input list: the files at positions index modulo
// count. The default takes every file.
struct shard {
    size_t index = 0;
    size_t count = 1;
};

// "I/N" with 0 <= I < N; throws usage_error naming --shard.
shard parse_shard(const std::string &text);

// The inputs whose position in the sorted list is index modulo count.
std::vector<batch_input> select_shard(const std::vector<batch_input> &all, const shard &s);

// True for *.jpg and *.jpeg in any case.
bool is_rjpeg_name(const std::filesystem::path &p);

}  // namespace radx::cli
