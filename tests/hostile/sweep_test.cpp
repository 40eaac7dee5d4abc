// Every sample kind cut at every byte of its first 4 KiB and around every
// segment boundary, and changed one byte at a time in every segment head
// and every header field: each copy is refused with a negative status, or
// opens and answers every call with success or a negative status, leaving
// the caller's buffer alone when it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "hostile_files.h"

namespace {

using radx::hostile::bytes;
using radx::hostile::named_file;

// The sanitizer run takes a sample: every fifth place, and every 25th in
// files with full-size frames, each of whose copies costs a full rendering.
size_t stride_for(const bytes &file) {
#ifdef RADX_HOSTILE_SANITIZED
    return file.size() < 64 * 1024 ? 5 : 25;
#else
    (void)file;
    return 1;
#endif
}

// Payloads up to this size are headers; longer ones are frames and tables.
constexpr size_t header_payload_limit = 4096;

class Sweep : public ::testing::TestWithParam<named_file> {
protected:
    // Records what a damaged copy did; only the first few faults are kept.
    void check(const bytes &copy, const std::string &what) {
        const auto u = radx::hostile::open_and_use(copy);
        if (u.open < 0 && !u.handle_left_null) faults_.push_back(what + ": refused but handle written");
        for (const auto &f : u.faults) faults_.push_back(what + ": " + f);
        (u.open == 0 ? opened_ : refused_)++;
        if (u.open == 0 && !u.refused_steps.empty()) ++opened_then_refused_;
    }
    void TearDown() override {
        std::string all;
        for (const auto &f : faults_) all += "\n  " + f;
        EXPECT_TRUE(faults_.empty()) << faults_.size() << " faults:" << all;
        RecordProperty("opened", static_cast<int>(opened_));
        RecordProperty("refused", static_cast<int>(refused_));
        RecordProperty("opened_then_refused", static_cast<int>(opened_then_refused_));
    }
    std::vector<std::string> faults_;
    size_t opened_ = 0, refused_ = 0, opened_then_refused_ = 0;
};

TEST_P(Sweep, CutsAreRefusedOrUsable) {
    const bytes &file = GetParam().data;
    const size_t stride = stride_for(file);
    std::set<size_t> cuts;
    for (size_t c = 0; c < std::min<size_t>(file.size(), 4096); c += stride) cuts.insert(c);
    for (const auto &s : radx::hostile::segments_of(file)) {
        for (size_t c : {s.start, s.start + 1, s.start + 2, s.start + 3, s.payload, (s.payload + s.end) / 2,
                         s.end - 1, s.end}) {
            if (c <= file.size()) cuts.insert(c);
        }
    }
    for (size_t c : cuts) check(bytes(file.begin(), file.begin() + static_cast<long>(c)), "cut at " + std::to_string(c));
    EXPECT_EQ(refused_ + opened_, cuts.size());
    EXPECT_GT(refused_, 0u);
}

TEST_P(Sweep, ChangedHeaderBytesAreRefusedOrUsable) {
    const bytes &file = GetParam().data;
    // The fields of a header: every byte that holds a value or lies next
    // to one (a field may hold zero), and a probe every 64 bytes of the
    // reserved runs between them.
    auto near_a_value = [&file](size_t at, const radx::hostile::segment &s) {
        for (size_t i = at > s.payload + 4 ? at - 4 : s.payload; i < std::min(at + 5, s.end); ++i) {
            if (file[i] != 0) return true;
        }
        return false;
    };
    std::vector<size_t> places;
    for (const auto &s : radx::hostile::segments_of(file)) {
        for (size_t at = s.start; at < s.payload; ++at) places.push_back(at);
        if (s.end - s.payload > header_payload_limit) continue;
        for (size_t at = s.payload; at < s.end; ++at) {
            if (near_a_value(at, s) || (at - s.payload) % 64 == 0) places.push_back(at);
        }
    }
    ASSERT_FALSE(places.empty());
    const size_t stride = stride_for(file);
    for (size_t i = 0; i < places.size(); i += stride) {
        const size_t at = places[i];
        // All bits at once, and the smallest step a field can take.
        for (const uint8_t value : {static_cast<uint8_t>(file[at] ^ 0xFF), static_cast<uint8_t>(file[at] + 1)}) {
            if (value == static_cast<uint8_t>(file[at] + 1) && file[at] == 0) continue;   // padding, mostly
            bytes copy = file;
            copy[at] = value;
            check(copy, "byte " + std::to_string(at) + " set to " + std::to_string(value));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, Sweep, ::testing::ValuesIn(radx::hostile::files_of_every_kind()),
                         [](const auto &info) { return info.param.name; });

}  // namespace
