// Every sample kind through the real libradx.dll and its plug-ins under
// Wine, against what the Linux build gave for the same files: statuses and
// every byte of every buffer.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "platform.h"
#include "result_cases.h"
#include "win_paths.h"

using namespace win_test;

namespace {

// One line of index.txt, read as two whitespace-separated words, so file names cannot contain
// spaces.
struct entry {
    std::string kind;
    std::string file;
};

// Reads pairs until extraction fails. A missing index gives an empty list, which leaves the
// parameterized suite with no cases; the index test reports that.
std::vector<entry> read_index() {
    std::vector<entry> out;
    std::ifstream in(reference_dir() + "/index.txt");
    entry e;
    while (in >> e.kind >> e.file) out.push_back(e);
    return out;
}

const front_api &dll() {
    // Function-local static: the DLL is loaded and bound once, on first use, and every test shares
    // it. If loading fails, one failure is recorded and all entries stay null, and each test then
    // stops at the create_from_rjpeg check.
    static const front_api api = [] {
        front_api a;
        const std::string path = library_dir() + "\\libradx.dll";
        const platform::load_result loaded = platform::load_library(path);
        if (loaded.module == nullptr) {
            ADD_FAILURE() << "cannot load " << path << ": error " << loaded.error << " " << loaded.text;
            return a;
        }
#define FRONT_EXPORT(name) \
    a.name = reinterpret_cast<decltype(a.name)>(platform::symbol(loaded.module, "radx_" #name));
#include "front_exports.inc"
#undef FRONT_EXPORT
        return a;
    }();
    return api;
}

// Where two buffers part, in a few words: enough to find the pixel.
std::string first_difference(const bytes &want, const bytes &got) {
    std::ostringstream s;
    if (want.size() != got.size()) s << want.size() << " bytes expected, " << got.size() << " given; ";
    // Only the common prefix is compared. For example, with 10 bytes expected and 8 given, where
    // offsets 3 and 5 differ, the report reads "10 bytes expected, 8 given; 2 bytes differ, the
    // first at offset 3 (...)".
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < std::min(want.size(), got.size()); ++i) {
        if (want[i] != got[i] && differing++ == 0) first = i;
    }
    if (differing > 0)
        s << differing << " bytes differ, the first at offset " << first << " (" << int(want[first]) << " expected, "
          << int(got[first]) << " given)";
    return s.str();
}

// The file name says it all in failure reports.
[[maybe_unused]] void PrintTo(const entry &e, std::ostream *out) { *out << e.kind << " " << e.file; }

class LinuxResults : public ::testing::TestWithParam<entry> {};

TEST_P(LinuxResults, SameStatusesAndBytes) {
    const entry &e = GetParam();
    const bytes file = read_file(reference_dir() + "/samples/" + e.file);
    ASSERT_FALSE(file.empty()) << e.file;
    std::vector<result> want;
    ASSERT_TRUE(decode(read_file(reference_dir() + "/results/" + e.file + ".bin"), want)) << e.file;
    ASSERT_FALSE(want.empty());
    ASSERT_NE(dll().create_from_rjpeg, nullptr);

    const std::vector<result> got = run_cases(dll(), file);
    // got is never empty, since run_cases always returns at least "create"; a lone failed open is
    // the usual cause of a count mismatch.
    ASSERT_EQ(got.size(), want.size()) << "first call: " << got.front().name << " status " << got.front().status;
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(e.file + ": " + want[i].name);
        EXPECT_EQ(got[i].name, want[i].name);
        EXPECT_EQ(got[i].status, want[i].status);
        // EXPECT_TRUE rather than EXPECT_EQ, so that a megabyte buffer is not printed whole on
        // failure.
        EXPECT_TRUE(got[i].bytes == want[i].bytes) << first_difference(want[i].bytes, got[i].bytes);
    }
}

std::string test_name(const ::testing::TestParamInfo<entry> &info) {
    // Test names may hold only letters, digits and underscores, so "lumo_a.jpg" becomes
    // "lumo_a_jpg".
    std::string name = info.param.file;
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Samples, LinuxResults, ::testing::ValuesIn(read_index()), test_name);

// The folder must really hold every kind, each opened by its plug-in, and
// for each kind a file that its plug-in refuses.
TEST(LinuxResultsIndex, EveryKindOpensAndHasARefusedVariant) {
    const std::vector<entry> index = read_index();
    ASSERT_FALSE(index.empty()) << "no " << reference_dir() << "/index.txt: run the Linux reference writer first";
    std::map<std::string, int> opened;
    std::map<std::string, int> refused;
    for (const entry &e : index) {
        std::vector<result> want;
        ASSERT_TRUE(decode(read_file(reference_dir() + "/results/" + e.file + ".bin"), want)) << e.file;
        ASSERT_FALSE(want.empty());
        // A hostile file counts as refused only if its first and only meaningful result is a
        // "create" with a negative status.
        if (e.kind.rfind("hostile-", 0) == 0) {
            if (want.front().name == "create" && want.front().status < 0) ++refused[e.kind];
        } else {
            EXPECT_EQ(want.front().status, 0) << e.file << " does not open on Linux";
            ++opened[e.kind];
        }
    }
    for (const char *kind : {"class-d", "class-g", "vexa", "lumo"}) {
        EXPECT_GT(opened[kind], 0) << kind;
        EXPECT_GT(refused[std::string("hostile-") + kind], 0) << kind;
    }
}

}  // namespace
