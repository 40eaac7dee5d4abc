// Every input a fuzzer ever found a fault with stays here and runs in every
// build, the sanitizer build among them; the seeds run too, and must open,
// or the fuzzers would start from files every parser refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <radx/radx.h>
#include "fuzz_targets.h"

namespace {

namespace fs = std::filesystem;
using radx::fuzz::target;

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector, which the
// target then runs as empty input.
std::vector<uint8_t> read_file(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One instance is made per entry of targets(), named after that target.
class FuzzTarget : public ::testing::TestWithParam<target> {};

// Kept findings live in a directory named after the target under RADX_FUZZ_REGRESSIONS, and the
// directory must exist even when empty. The test passes when run returns without a crash or
// sanitizer report, since no result is checked.
TEST_P(FuzzTarget, KeptFindingsRunCleanly) {
    const fs::path dir = fs::path(RADX_FUZZ_REGRESSIONS) / GetParam().name;
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    for (const auto &entry : fs::directory_iterator(dir)) {
        // Anything that is not a regular file, and any name starting with a dot, is skipped.
        if (!entry.is_regular_file() || entry.path().filename().string().front() == '.') continue;
        SCOPED_TRACE(entry.path().string());
        const auto input = read_file(entry.path());
        GetParam().run(input.data(), input.size());
    }
}

// Seeds come from code, so they run even where no findings are kept; an empty list fails, which is
// what seeds() gives for an unknown name.
TEST_P(FuzzTarget, SeedsRunCleanly) {
    const auto seeds = radx::fuzz::seeds(GetParam().name);
    ASSERT_FALSE(seeds.empty());
    for (const auto &seed : seeds) GetParam().run(seed.data(), seed.size());
}

INSTANTIATE_TEST_SUITE_P(All, FuzzTarget, ::testing::ValuesIn(radx::fuzz::targets()),
                         [](const auto &info) { return std::string(info.param.name); });

// Each public seed is a settings head followed by a file. With the head cut off, the file must
// open, report a resolution and measure a full frame with status 0.
TEST(FuzzSeeds, EveryFileSeedOpensThroughLibradx) {
    for (const auto &seed : radx::fuzz::seeds("public")) {
        ASSERT_GT(seed.size(), radx::fuzz::settings_size);
        const uint8_t *file = seed.data() + radx::fuzz::settings_size;
        RADX_CONTEXT_t *h = nullptr;
        ASSERT_EQ(radx_create_from_rjpeg(file, static_cast<int32_t>(seed.size() - radx::fuzz::settings_size), &h), 0);
        RADX_RESOLUTION_t res{};
        EXPECT_EQ(radx_get_rjpeg_resolution(h, &res), 0);
        // The buffer holds width x height floats and is passed as a byte count of four per pixel.
        std::vector<float> temp(size_t{res.width} * res.height);
        EXPECT_EQ(radx_measure_ex(h, temp.data(), static_cast<int32_t>(temp.size() * 4)), 0)
            << res.width << " x " << res.height;
        radx_destroy(h);
    }
}

}  // namespace
