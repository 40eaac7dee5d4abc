// The sample writer's files, every kind that has landed.
#include "corpus.h"
#include "samples.h"

namespace radx::test {

std::vector<std::string> corpus_kinds() { return radx::samples::sample_kinds(); }

std::vector<corpus_file> corpus(const std::string &kind) {
    std::vector<corpus_file> out;
    for (auto &s : radx::samples::all_samples(kind.empty() ? std::vector<std::string>{} : std::vector<std::string>{kind}))
        out.push_back({s.kind, s.name, std::move(s.data)});
    return out;
}

std::string cli_program() { return RADX_CLI_PROGRAM; }

}  // namespace radx::test
