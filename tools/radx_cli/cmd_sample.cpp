// `radx sample`: the synthetic files of the sample writer, for demos.
#include <algorithm>
#include <iostream>
#include <system_error>

#include "byte_file.h"
#include "commands.h"
#include "failure.h"
#include "samples.h"

namespace radx::cli {

// Each requested kind is checked against the sample writer's list before anything touches the
// disk. A typo therefore fails with a usage error and writes nothing.
int cmd_sample(const sample_args &a) {
    const auto kinds = samples::sample_kinds();
    for (const auto &k : a.kinds) {
        if (std::find(kinds.begin(), kinds.end(), k) == kinds.end()) {
            std::string list;
            // Joins the known kinds with ", " for the message; the empty check keeps a separator
            // off the front of the list.
            for (const auto &n : kinds) list += (list.empty() ? "" : ", ") + n;
            throw usage_error("--kind: unknown kind '" + k + "' (one of " + list + ")");
        }
    }
    std::error_code ec;
    std::filesystem::create_directories(a.output, ec);
    if (ec) throw failure("cannot create the folder " + a.output + ": " + ec.message());
    const auto files = samples::all_samples(a.kinds);
    for (const auto &f : files) write_bytes(std::filesystem::path(a.output) / f.name, std::string(f.data.begin(), f.data.end()));
    // With no --kind given, every known kind is checked, so a kind with no samples yet is reported
    // even when nobody asked for it.
    for (const auto &k : a.kinds.empty() ? kinds : a.kinds) {
        const auto n = std::count_if(files.begin(), files.end(), [&](const auto &f) { return f.kind == k; });
        if (n == 0) std::cerr << "radx sample: no sample files of kind " << k << " yet\n";
    }
    std::cerr << "radx sample: wrote " << files.size() << " file" << (files.size() == 1 ? "" : "s") << " to " << a.output
              << "\n";
    return 0;
}

}  // namespace radx::cli
