// The 5 x 5 edge-preserving mean, on images small enough to weigh by hand.
#include <array>

#include "irproc_test.h"

using zv_test::logged;
using zv_test::res_of;

TEST(NoiseReduction, HandWorkedImages) {
    const struct {
        const char *what;
        uint32_t width, height;
        std::vector<uint16_t> src, want;
    } cases[] = {
        // Centre 100, edge neighbour 104 (d 4, weight 5): 100 - (-20 / 17) = 101;
        // and 104 - (20 / 17) = 103.
        {"two pixels differing by 4", 2, 1, {100, 104}, {101, 103}},
        // 120 differs from both by 16 or more: it takes no part and keeps its value.
        {"difference 16 ignored", 3, 1, {100, 104, 120}, {101, 103, 120}},
        // d 15 has weight 0 at every distance.
        {"difference 15 weighs nothing", 2, 1, {100, 115}, {100, 115}},
        // Edge neighbour d 3 weight 6, straight two steps d 3 weight 4:
        // 100 - (-30 / 22) = 101; the 103s move by 18 / 25 and 12 / 23, so not.
        {"two steps straight", 3, 1, {100, 103, 103}, {101, 103, 103}},
        // Centre 100 among eight 102s: edges 4 x 6, diagonals 4 x 5:
        // sum -88, total 56, 100 - (-88 / 56) = 101. A corner sees the 100
        // diagonally (10 / 52), an edge pixel as an edge neighbour (12 / 57).
        {"diagonals", 3, 3, {102, 102, 102, 102, 100, 102, 102, 102, 102},
         {102, 102, 102, 102, 101, 102, 102, 102, 102}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint16_t> dst(c.src.size(), 0xBEEF);
        ASSERT_EQ(y14_image_spatial_noise_reduction(c.src.data(), res_of(c.width, c.height), dst.data()), 0);
        EXPECT_EQ(dst, c.want);
    }
}

TEST(NoiseReduction, NeighboursDifferingBy12To15KeepTheCentre) {
    // Every one of the 24 neighbours differs by 12..15, above or below.
    std::array<uint16_t, 25> src{};
    const int32_t offsets[] = {12, -13, 14, -15};
    for (int i = 0; i < 25; ++i) src[i] = static_cast<uint16_t>(1000 + offsets[i % 4]);
    src[12] = 1000;
    std::array<uint16_t, 25> dst{};
    ASSERT_EQ(y14_image_spatial_noise_reduction(src.data(), res_of(5, 5), dst.data()), 0);
    EXPECT_EQ(dst[12], 1000);
}

TEST(NoiseReduction, NullRefused) {
    std::array<uint16_t, 4> img{1, 2, 3, 4};
    for (const bool null_src : {true, false}) {
        SCOPED_TRACE(null_src);
        std::array<uint16_t, 4> dst{9, 9, 9, 9};
        int32_t status = 0;
        const std::string text = logged([&] {
            status = y14_image_spatial_noise_reduction(null_src ? nullptr : img.data(), res_of(2, 2),
                                                       null_src ? dst.data() : nullptr);
        });
        EXPECT_EQ(status, -1);
        EXPECT_THAT(text, testing::EndsWith("/y14_image_spatial_noise_reduction] data is NULL\n"));
        EXPECT_EQ(dst, (std::array<uint16_t, 4>{9, 9, 9, 9}));
    }
}
