// The lookups copy table entries bit for bit whichever path runs, write
// exactly the n outputs asked for, and read nothing past the table: each
// case runs with the wide path allowed and forbidden and compares both with
// the plain loop, around guard bytes, at every alignment of the buffers.
#include "table_gather.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

namespace tg = radx::table_gather;

constexpr uint8_t guard = 0xA5;
constexpr size_t guard_bytes = 64;

// Entries whose bits catch any conversion on the way: NaN payloads, signed
// zeros, infinities, subnormals, and values that differ in every byte.
std::vector<float> float_table() {
    std::vector<float> t(65536);
    std::mt19937 rng(7);
    for (size_t i = 0; i < t.size(); ++i) t[i] = std::bit_cast<float>(static_cast<uint32_t>(rng()));
    t[0] = -0.0f;
    t[1] = std::numeric_limits<float>::infinity();
    t[2] = std::bit_cast<float>(uint32_t{0x7FC12345});  // quiet NaN with a payload
    t[3] = std::numeric_limits<float>::denorm_min();
    t[65535] = std::bit_cast<float>(uint32_t{0xFFFFFFFF});
    return t;
}

std::vector<int16_t> short_table(size_t size) {
    std::vector<int16_t> t(size);
    for (size_t i = 0; i < size; ++i) t[i] = static_cast<int16_t>((i * 40503u) ^ (i >> 3));
    if (size > 1) {
        t[0] = std::numeric_limits<int16_t>::min();
        t[size - 1] = -1;
    }
    return t;
}

std::vector<uint32_t> rgb_table() {
    std::vector<uint32_t> t(65536);
    std::mt19937 rng(11);
    for (auto &w : t) w = rng();  // the top byte must never reach the output
    return t;
}

// A buffer of `bytes` at byte offset `shift` inside guard bytes on both
// sides. Storage from operator new is aligned for every element type, so a
// shift of whole elements keeps the buffer aligned for its type while moving
// it against the 32-byte vectors.
struct guarded {
    std::vector<uint8_t> storage;
    size_t shift;
    guarded(size_t bytes, size_t shift_) : storage(bytes + 2 * guard_bytes + 32, guard), shift(shift_) {}
    uint8_t *data() { return storage.data() + guard_bytes + shift; }
    bool guards_intact(size_t bytes) const {
        for (size_t i = 0; i < storage.size(); ++i) {
            const bool inside = i >= guard_bytes + shift && i < guard_bytes + shift + bytes;
            if (!inside && storage[i] != guard) return false;
        }
        return true;
    }
};

class WidePath : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { tg::use_wide_paths(GetParam()); }
    void TearDown() override { tg::use_wide_paths(true); }
};

const std::vector<size_t> lengths = {0, 1, 2, 3, 7, 8, 9, 10, 11, 15, 16, 17, 18, 23, 24, 25, 31, 32, 33, 47, 100, 1001};

TEST_P(WidePath, FloatsAreCopiedBitForBitAtEveryLengthAndAlignment) {
    const std::vector<float> table = float_table();
    std::mt19937 rng(1);
    for (const size_t n : lengths) {
        for (size_t shift = 0; shift < 8; ++shift) {  // in elements
            std::vector<uint16_t> index(n + shift);
            for (auto &v : index) v = static_cast<uint16_t>(rng());
            const uint16_t *idx = index.data() + shift;
            guarded out(4 * n, 4 * shift);
            tg::gather(table.data(), idx, reinterpret_cast<float *>(out.data()), n);
            for (size_t i = 0; i < n; ++i)
                ASSERT_EQ(0, std::memcmp(out.data() + 4 * i, &table[idx[i]], 4)) << "n " << n << " at " << i;
            EXPECT_TRUE(out.guards_intact(4 * n)) << "n " << n << " shift " << shift;
        }
    }
}

TEST_P(WidePath, EveryCountReachesItsOwnEntry) {
    const std::vector<float> floats = float_table();
    const std::vector<int16_t> shorts = short_table(65536);
    const std::vector<uint32_t> words = rgb_table();
    std::vector<uint16_t> index(65536);
    std::vector<int16_t> signed_count(65536);
    for (size_t i = 0; i < index.size(); ++i) {
        index[i] = static_cast<uint16_t>(65535 - i);  // descending, so no entry sits at its own place
        signed_count[i] = static_cast<int16_t>(static_cast<int32_t>(i) - 32768);
    }
    std::vector<float> f(65536);
    std::vector<int16_t> s(65536);
    std::vector<uint8_t> rgb(3 * 65536);

    tg::gather(floats.data(), index.data(), f.data(), f.size());
    tg::gather(shorts.data(), shorts.size(), index.data(), s.data(), s.size());
    for (size_t i = 0; i < index.size(); ++i) {
        ASSERT_EQ(std::bit_cast<uint32_t>(floats[index[i]]), std::bit_cast<uint32_t>(f[i])) << i;
        ASSERT_EQ(shorts[index[i]], s[i]) << i;
    }

    tg::gather_signed(floats.data(), signed_count.data(), f.data(), f.size());
    tg::gather_signed(shorts.data(), signed_count.data(), s.data(), s.size());
    tg::gather_rgb_signed(words.data(), signed_count.data(), rgb.data(), signed_count.size());
    for (size_t i = 0; i < signed_count.size(); ++i) {
        const size_t slot = static_cast<size_t>(int32_t{signed_count[i]} + 32768);
        ASSERT_EQ(std::bit_cast<uint32_t>(floats[slot]), std::bit_cast<uint32_t>(f[i])) << i;
        ASSERT_EQ(shorts[slot], s[i]) << i;
        const uint8_t want[3] = {static_cast<uint8_t>(words[slot]), static_cast<uint8_t>(words[slot] >> 8),
                                 static_cast<uint8_t>(words[slot] >> 16)};
        ASSERT_EQ(0, std::memcmp(want, rgb.data() + 3 * i, 3)) << i;
    }
}

TEST_P(WidePath, ShortsFromTablesOfEveryParityAndSize) {
    // The second family's tables hold 16384 entries; an odd size must not
    // be read past its last entry either.
    std::mt19937 rng(3);
    for (const size_t size : {size_t{1}, size_t{2}, size_t{3}, size_t{16383}, size_t{16384}, size_t{65536}}) {
        const std::vector<int16_t> table = short_table(size);
        for (const size_t n : lengths) {
            for (size_t shift = 0; shift < 3; ++shift) {  // in elements
                std::vector<uint16_t> index(n + shift);
                for (auto &v : index) v = static_cast<uint16_t>(rng() % size);
                if (n > 0) index[shift] = static_cast<uint16_t>(size - 1);  // the last entry, odd or even
                const uint16_t *idx = index.data() + shift;
                guarded out(2 * n, 2 * shift);
                tg::gather(table.data(), size, idx, reinterpret_cast<int16_t *>(out.data()), n);
                for (size_t i = 0; i < n; ++i)
                    ASSERT_EQ(0, std::memcmp(out.data() + 2 * i, &table[idx[i]], 2))
                        << "size " << size << " n " << n << " at " << i;
                EXPECT_TRUE(out.guards_intact(2 * n)) << "size " << size << " n " << n;
            }
        }
    }
}

TEST_P(WidePath, SignedLookupsWriteExactlyTheirOutputs) {
    const std::vector<float> floats = float_table();
    const std::vector<int16_t> shorts = short_table(65536);
    const std::vector<uint32_t> words = rgb_table();
    std::mt19937 rng(5);
    for (const size_t n : lengths) {
        for (size_t shift = 0; shift < 3; ++shift) {  // in elements
            std::vector<int16_t> count(n + shift);
            for (auto &v : count) v = static_cast<int16_t>(rng());
            const int16_t *c = count.data() + shift;
            auto slot = [&](size_t i) { return static_cast<size_t>(int32_t{c[i]} + 32768); };

            guarded f(4 * n, 4 * shift), s(2 * n, 2 * shift), rgb(3 * n, shift);
            tg::gather_signed(floats.data(), c, reinterpret_cast<float *>(f.data()), n);
            tg::gather_signed(shorts.data(), c, reinterpret_cast<int16_t *>(s.data()), n);
            tg::gather_rgb_signed(words.data(), c, rgb.data(), n);
            for (size_t i = 0; i < n; ++i) {
                ASSERT_EQ(0, std::memcmp(f.data() + 4 * i, &floats[slot(i)], 4)) << "n " << n << " at " << i;
                ASSERT_EQ(0, std::memcmp(s.data() + 2 * i, &shorts[slot(i)], 2)) << "n " << n << " at " << i;
                const uint32_t w = words[slot(i)];
                ASSERT_EQ(rgb.data()[3 * i], static_cast<uint8_t>(w)) << "n " << n << " at " << i;
                ASSERT_EQ(rgb.data()[3 * i + 1], static_cast<uint8_t>(w >> 8)) << "n " << n << " at " << i;
                ASSERT_EQ(rgb.data()[3 * i + 2], static_cast<uint8_t>(w >> 16)) << "n " << n << " at " << i;
            }
            EXPECT_TRUE(f.guards_intact(4 * n)) << "n " << n;
            EXPECT_TRUE(s.guards_intact(2 * n)) << "n " << n;
            EXPECT_TRUE(rgb.guards_intact(3 * n)) << "n " << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(TableGather, WidePath, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &p) { return p.param ? "Wide" : "OneAtATime"; });

TEST(TableGather, WidePathCanBeSwitchedOffAndOn) {
    const bool available = tg::wide_paths();
    tg::use_wide_paths(false);
    EXPECT_FALSE(tg::wide_paths());
    tg::use_wide_paths(true);
    EXPECT_EQ(available, tg::wide_paths());
}

}  // namespace
