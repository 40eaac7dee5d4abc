// Rotations, mirror and flip on a 3 x 2 image in each pixel format:
//   1 2 3
//   4 5 6
#include <array>
#include <cstring>

#include "irproc_test.h"

using zv_test::logged;
using zv_test::res_of;

namespace {

using transform_fn = int32_t (*)(const void *, image_res, uint32_t, void *);

// One transform under test and the destination it must produce. The destination is given as source
// pixel numbers, read row by row.
struct transform_case {
    const char *name;
    transform_fn fn;
    std::array<int, 6> order;  // source pixel number (1..6) of each destination pixel
};

// Worked out from the mappings: rotate left gives a 2 x 3 image whose first
// row is the source's last column top to bottom; rotate right its first
// column bottom to top.
const transform_case transforms[] = {
    {"rotate_left_90", rotate_left_90, {3, 6, 2, 5, 1, 4}},
    {"rotate_right_90", rotate_right_90, {4, 1, 5, 2, 6, 3}},
    {"rotate_180", rotate_180, {6, 5, 4, 3, 2, 1}},
    {"mirror", mirror, {3, 2, 1, 6, 5, 4}},
    {"flip", flip, {4, 5, 6, 1, 2, 3}},
};

// Distinct bytes in every position, so a swapped byte shows.
uint16_t y16_pixel(int p) { return static_cast<uint16_t>(p * 0x0102 + 0x1000); }
// Pixel p is 10p, 10p+1, 10p+2; pixel 3 is 30,31,32. Every byte of every pixel differs, so a byte
// moved within or between pixels shows.
std::array<uint8_t, 3> rgb_pixel(int p) {
    return {static_cast<uint8_t>(10 * p), static_cast<uint8_t>(10 * p + 1), static_cast<uint8_t>(10 * p + 2)};
}

}  // namespace

// Format 0 carries 16-bit pixels. Each transform must place whole values, both bytes intact; for
// example, pixel 1 is 0x1102 and pixel 6 is 0x160C.
TEST(Transforms, Y16On3x2) {
    std::array<uint16_t, 6> src{};
    for (int p = 1; p <= 6; ++p) src[p - 1] = y16_pixel(p);
    for (const auto &t : transforms) {
        SCOPED_TRACE(t.name);
        std::array<uint16_t, 6> dst{};
        // Width 3 and height 2. The rotations write a 2 x 3 image into the same six slots.
        ASSERT_EQ(t.fn(src.data(), res_of(3, 2), 0, dst.data()), 0);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(dst[i], y16_pixel(t.order[i])) << "pixel " << i;
    }
}

TEST(Transforms, ThreeBytePixelsKeepTheirByteOrder) {
    std::array<uint8_t, 18> src{};
    for (int p = 1; p <= 6; ++p) std::memcpy(&src[3 * (p - 1)], rgb_pixel(p).data(), 3);
    // Formats 3 and 4 both move three-byte pixels. Each pixel's bytes must arrive in source order,
    // so reversing bytes within a pixel fails.
    for (const uint32_t format : {3u, 4u})
        for (const auto &t : transforms) {
            SCOPED_TRACE(std::string(t.name) + " format " + std::to_string(format));
            std::array<uint8_t, 18> dst{};
            ASSERT_EQ(t.fn(src.data(), res_of(3, 2), format, dst.data()), 0);
            for (int i = 0; i < 6; ++i) {
                const auto want = rgb_pixel(t.order[i]);
                EXPECT_EQ(dst[3 * i], want[0]) << "pixel " << i;
                EXPECT_EQ(dst[3 * i + 1], want[1]) << "pixel " << i;
                EXPECT_EQ(dst[3 * i + 2], want[2]) << "pixel " << i;
            }
        }
}

TEST(Transforms, SingleRowAndColumn) {
    const std::array<uint16_t, 3> src{7, 8, 9};
    // dst is reused across the three calls, so each call must overwrite all three values.
    std::array<uint16_t, 3> dst{};
    // A 3-wide row rotated left becomes a column. Its top is the source's last column, so it reads
    // 9,8,7.
    ASSERT_EQ(rotate_left_90(src.data(), res_of(3, 1), 0, dst.data()), 0);  // 1 wide, 3 high
    EXPECT_EQ(dst, (std::array<uint16_t, 3>{9, 8, 7}));
    // A 1-wide, 3-high column rotated right becomes a row. Its first column is the source read
    // bottom to top, giving 9,8,7.
    ASSERT_EQ(rotate_right_90(src.data(), res_of(1, 3), 0, dst.data()), 0);  // 3 wide, 1 high
    EXPECT_EQ(dst, (std::array<uint16_t, 3>{9, 8, 7}));
    // Flipping a 1 x 3 column reverses its rows.
    ASSERT_EQ(flip(src.data(), res_of(1, 3), 0, dst.data()), 0);
    EXPECT_EQ(dst, (std::array<uint16_t, 3>{9, 8, 7}));
}

// Formats 1, 2 and 5 are refused with -2. A zero width or height is refused like a null pointer,
// with -1. The last case proves the pointer check runs before the format check.
TEST(Transforms, Refusals) {
    const std::array<uint16_t, 6> src{1, 2, 3, 4, 5, 6};
    const struct {
        const char *what;
        bool null_src, null_dst;
        image_res res;
        uint32_t format;
        int32_t status;
        const char *message;
    } cases[] = {
        {"format 1", false, false, res_of(3, 2), 1, -2, "input format not supported yet\n"},
        {"format 2", false, false, res_of(3, 2), 2, -2, "input format not supported yet\n"},
        {"format 5", false, false, res_of(3, 2), 5, -2, "input format not supported yet\n"},
        {"width 0", false, false, res_of(0, 2), 0, -1, "data is NULL\n"},
        {"height 0", false, false, res_of(3, 0), 0, -1, "data is NULL\n"},
        {"null source", true, false, res_of(3, 2), 0, -1, "data is NULL\n"},
        {"null destination", false, true, res_of(3, 2), 0, -1, "data is NULL\n"},
        {"null before format", true, false, res_of(3, 2), 1, -1, "data is NULL\n"},
    };
    for (const auto &t : transforms)
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(t.name) + ": " + c.what);
            std::array<uint16_t, 6> dst{};
            // The 0xBEEF fill shows any write made before the refusal.
            dst.fill(0xBEEF);
            int32_t status = 0;
            const std::string text = logged([&] {
                status = t.fn(c.null_src ? nullptr : src.data(), c.res, c.format, c.null_dst ? nullptr : dst.data());
            });
            EXPECT_EQ(status, c.status);
            // Same log convention as the lookups: a slash, the function's name and a bracket, then
            // the message.
            EXPECT_THAT(text, testing::EndsWith(std::string("/") + t.name + "] " + c.message));
            for (const uint16_t v : dst) EXPECT_EQ(v, 0xBEEF);
        }
}
