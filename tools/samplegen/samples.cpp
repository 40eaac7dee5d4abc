// The catalogue of sample kinds behind `radx sample`.
#include "samples.h"

#include <algorithm>

#include "flight_line.h"

namespace radx::samples {

std::vector<std::string> sample_kinds() { return {"class-d", "class-g", "vexa", "lumo"}; }

std::vector<sample_file> all_samples(const std::vector<std::string> &kinds) {
    std::vector<sample_file> out;
    // Each file keeps its place on the flight line whichever kinds are asked for.
    size_t frame = 0;
    for (auto *family : {native_samples, vexa_samples, lumo_samples}) {
        for (auto &s : family()) {
            const flight_point p = flight_line_point(frame++);
            if (kinds.empty() || std::find(kinds.begin(), kinds.end(), s.kind) != kinds.end()) {
                s.data = with_flight_metadata(s.data, p);
                out.push_back(std::move(s));
            }
        }
    }
    return out;
}

}  // namespace radx::samples
