// The files the end-to-end tests run the tool on: the stand-in's files for
// the tool built against the stand-in, the sample writer's files of every
// kind for the real tool.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace radx::test {

struct corpus_file {
    std::string kind;
    std::string name;   // ends in .jpg
    std::vector<uint8_t> data;
};

std::vector<std::string> corpus_kinds();
std::vector<corpus_file> corpus(const std::string &kind = {});

// The tool under test.
std::string cli_program();

}  // namespace radx::test
