// Temporary names are unique per process and per call, so parallel batch
// workers writing into one folder never share one.
#include "staged_file.h"

#include <atomic>
#include <chrono>
#include <string>
#include <system_error>

#include "failure.h"

namespace radx::cli {

namespace {
constexpr const char staging_marker[] = ".radx-partial-";

std::string unique_suffix() {
    static std::atomic<unsigned long> counter{0};
    static const auto start = std::chrono::steady_clock::now().time_since_epoch().count();
    return std::to_string(static_cast<unsigned long long>(start) % 1000000007ull) + "-" +
           std::to_string(counter.fetch_add(1));
}
}  // namespace

staged_file::staged_file(std::filesystem::path final_path) : final_(std::move(final_path)) {
    // Hidden name in the same folder: a rename within one file system is
    // atomic, and a leftover after a crash is easy to recognise.
    const auto name = "." + final_.filename().string() + staging_marker + unique_suffix();
    temp_ = final_.parent_path() / name;
}

staged_file::~staged_file() {
    if (!committed_) {
        std::error_code ec;
        std::filesystem::remove(temp_, ec);
    }
}

void staged_file::commit() {
    std::error_code ec;
    std::filesystem::rename(temp_, final_, ec);
    if (ec) throw failure("cannot write " + final_.string() + ": " + ec.message());
    committed_ = true;
}

bool is_staging_name(const std::filesystem::path &p) {
    return p.filename().string().find(staging_marker) != std::string::npos;
}

}  // namespace radx::cli
