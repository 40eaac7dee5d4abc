// Option values, status names, shards and the batch input list.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "batch_inputs.h"
#include "failure.h"
#include "options.h"
#include "test_support.h"

namespace radx::cli {
namespace {

// status_name maps each status code to its constant's name followed by the code in parentheses;
// -32 and -35 (an inner library's -3 added to -32) both print as the inner-error name with the raw
// code kept, and unassigned or positive codes print as "unknown status".
TEST(StatusName, NamesAndCodes) {
    const struct {
        int32_t status;
        const char *want;
    } cases[] = {
        {0, "RADX_SUCCESS (0)"},
        {-1, "RADX_ERROR_ALLOC (-1)"},
        {-3, "RADX_ERROR_INVALID_PARAM (-3)"},
        {-7, "RADX_ERROR_RJPEG_PARSE (-7)"},
        {-9, "RADX_ERROR_INVALID_HANDLE (-9)"},
        {-13, "RADX_ERROR_NOT_READY (-13)"},
        {-16, "RADX_ERROR_PLUGIN_LOAD (-16)"},
        {-32, "RADX_ERROR_INNER (-32)"},
        {-35, "RADX_ERROR_INNER (-35)"},   // -32 plus an inner library's -3
        {-11, "unknown status (-11)"},     // unassigned
        {-17, "unknown status (-17)"},
        {5, "unknown status (5)"},
    };
    for (const auto &c : cases) EXPECT_EQ(status_name(c.status), c.want);
}

// Palettes are accepted by lowercase name or by a plain decimal index from 0 to 9; a leading zero,
// a sign, a different letter case or an unknown name is refused with a usage_error whose message
// names --palette.
TEST(ParsePalette, NamesAndNumbers) {
    EXPECT_EQ(parse_palette("white_hot"), 0);
    EXPECT_EQ(parse_palette("iron"), 2);
    EXPECT_EQ(parse_palette("7"), 7);
    EXPECT_EQ(parse_palette("black_hot"), 9);
    // Each rejected spelling must throw usage_error; ADD_FAILURE catches the case where
    // parse_palette returns normally, and the catch block then checks the message, which
    // EXPECT_THROW alone would not do.
    for (const char *bad : {"10", "-1", "Iron", "", "02", "hot"}) {
        SCOPED_TRACE(bad);
        try {
            parse_palette(bad);
            ADD_FAILURE() << "accepted";
        } catch (const usage_error &e) {
            EXPECT_NE(std::string(e.what()).find("--palette"), std::string::npos);
        }
    }
}

// parse_range reads "low:high" and requires both ends to be finite and low to be strictly below
// high; the option name passed in is the one its error carries, which is why the bad cases pass
// --isotherm and expect it back.
TEST(ParseRange, LowBelowHighBothFinite) {
    const auto r = parse_range("-10.5:40", "--range");
    EXPECT_EQ(r.low, -10.5f);
    EXPECT_EQ(r.high, 40.0f);
    // "25:25" shows that equal ends are refused, and "1 :2" shows that no space is allowed around
    // the colon.
    for (const char *bad : {"40:10", "25:25", "nan:40", "0:inf", "10", ":", "1:2:3", "a:b", "1 :2", ""}) {
        SCOPED_TRACE(bad);
        try {
            parse_range(bad, "--isotherm");
            ADD_FAILURE() << "accepted";
        } catch (const usage_error &e) {
            EXPECT_NE(std::string(e.what()).find("--isotherm"), std::string::npos);
        }
    }
}

// parse_finite refuses any text that does not give a finite float: "1e39" is beyond float's
// maximum of about 3.4e38 and fails like inf, and trailing units ("3m") or hex ("0x10") fail as
// junk.
TEST(ParseFinite, RefusesNanInfinityAndJunk) {
    EXPECT_EQ(parse_finite("0.95", "--emissivity"), 0.95f);
    EXPECT_EQ(parse_finite("-40", "--reflection"), -40.0f);
    for (const char *bad : {"nan", "NaN", "inf", "-inf", "1e39", "", "3m", "0x10"})
        EXPECT_THROW(parse_finite(bad, "--distance"), usage_error) << bad;
}

// parse_uints needs exactly the requested count of comma-separated unsigned numbers, with no empty
// fields, signs or spaces; 2147483648, which is 2^31, is refused even though it fits a uint32_t.
TEST(ParseUints, CountsAndBounds) {
    EXPECT_EQ(parse_uints("10,20", 2, "--point"), (std::vector<uint32_t>{10, 20}));
    EXPECT_EQ(parse_uints("0,0,640,512", 4, "--rect"), (std::vector<uint32_t>{0, 0, 640, 512}));
    for (const char *bad : {"10", "10,20,30", "-1,2", "1,,2", "1,2,", "a,b", "2147483648,0", " 1,2"})
        EXPECT_THROW(parse_uints(bad, 2, "--point"), usage_error) << bad;
}

// parse_shard reads "index/count" and requires a count of at least 1 and an index below it, so
// "5/5", "1/0" and "0/0" fail; every error names --shard.
TEST(ParseShard, IndexBelowCount) {
    const auto s = parse_shard("2/5");
    EXPECT_EQ(s.index, 2u);
    EXPECT_EQ(s.count, 5u);
    EXPECT_EQ(parse_shard("0/1").count, 1u);
    for (const char *bad : {"5/5", "1/0", "0/0", "-1/3", "1", "/3", "1/", "a/b", "1/3/4", ""}) {
        SCOPED_TRACE(bad);
        try {
            parse_shard(bad);
            ADD_FAILURE() << "accepted";
        } catch (const usage_error &e) {
            EXPECT_NE(std::string(e.what()).find("--shard"), std::string::npos);
        }
    }
}

// Every slice for each shard count is gathered into a multiset, and each file appearing exactly
// once shows that the slices are disjoint and cover the list, even with 20 shards over 11 files,
// where some slices are empty.
TEST(SelectShard, SlicesAreDisjointAndCoverTheList) {
    std::vector<batch_input> all;
    for (int i = 0; i < 11; ++i) all.push_back({"f" + std::to_string(i), "f" + std::to_string(i)});
    for (size_t n : {1u, 2u, 3u, 11u, 20u}) {
        std::multiset<std::string> seen;
        for (size_t i = 0; i < n; ++i)
            for (const auto &f : select_shard(all, {i, n})) seen.insert(f.source.string());
        EXPECT_EQ(seen.size(), all.size()) << n;
        for (const auto &f : all) EXPECT_EQ(seen.count(f.source.string()), 1u) << n;
    }
    // Position in the sorted list decides: slice 1 of 3 is positions 1, 4, 7, 10.
    const auto s = select_shard(all, {1, 3});
    // With 11 files and slice 1 of 3, positions 1, 4, 7 and 10 give four entries: the first is
    // all[1] and the last is all[10].
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].source, all[1].source);
    EXPECT_EQ(s[3].source, all[10].source);
}

// collect_inputs walks directories recursively, keeps .jpg and .jpeg in any letter case, and drops
// other endings such as .txt and .jpg.bak; each result is named by its path relative to the given
// directory with the extension removed, and a loose file by its stem.
TEST(CollectInputs, RecursiveCaseInsensitiveSortedWithRelativeNames) {
    radx::test::scratch_dir dir;
    const auto touch = [&](const std::string &rel) {
        std::filesystem::create_directories((dir / rel).parent_path());
        radx::test::write_bytes(dir / rel, {1});
    };
    for (const char *f : {"in/b.JPG", "in/a.jpeg", "in/sub/c.Jpg", "in/notes.txt", "in/d.jpg.bak", "loose.jpg"}) touch(f);
    // The "in" directory is given twice yet each file appears once; results follow the order of
    // the arguments, with each directory's files sorted, so "loose" comes after "sub/c".
    const auto got = collect_inputs({(dir / "in").string(), (dir / "loose.jpg").string(), (dir / "in").string()});
    std::vector<std::string> rel;
    for (const auto &g : got) rel.push_back(g.relative.generic_string());
    EXPECT_EQ(rel, (std::vector<std::string>{"a", "b", "sub/c", "loose"}));

    // An argument that does not exist is a usage error rather than an empty list.
    EXPECT_THROW(collect_inputs({(dir / "nothing_here").string()}), usage_error);
    // Two explicit files whose outputs would share a name.
    touch("x/same.jpg");
    touch("y/same.jpg");
    // Both files map to the relative name "same", so their outputs would collide, and
    // collect_inputs refuses the pair.
    EXPECT_THROW(collect_inputs({(dir / "x/same.jpg").string(), (dir / "y/same.jpg").string()}), usage_error);
}

}  // namespace
}  // namespace radx::cli
