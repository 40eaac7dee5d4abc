// The catalogue of sample kinds behind `radx sample`.
#include "samples.h"

#include <algorithm>

namespace radx::samples {

std::vector<std::string> sample_kinds() { return {"class-d", "class-g", "vexa", "lumo"}; }

std::vector<sample_file> all_samples(const std::vector<std::string> &kinds) {
    std::vector<sample_file> out;
    for (auto *family : {native_samples, vexa_samples, lumo_samples}) {
        for (auto &s : family()) {
            if (kinds.empty() || std::find(kinds.begin(), kinds.end(), s.kind) != kinds.end())
                out.push_back(std::move(s));
        }
    }
    return out;
}

}  // namespace radx::samples
