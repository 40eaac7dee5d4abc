// The ten palettes under their color_mode codes, in RGB (exported as a
// table) and in YUV (seen through the lookups).
#include <algorithm>
#include <array>
#include <cmath>

#include "irproc_test.h"

using zv_test::logged;

namespace {

// A table is 256 entries of 3 bytes. A failed call is reported inside the helper, and it returns
// the zeroed table.
std::array<uint8_t, 768> rgb_table(uint32_t mode) {
    std::array<uint8_t, 768> t{};
    EXPECT_EQ(get_rgb_pseudocolor_maptable(mode, 768, t.data()), 0);
    return t;
}

// The YUV entry i of a mode, read back through the YUV lookup.
std::array<uint8_t, 3> yuv_entry(uint32_t mode, int i) {
    // The palette index is value / 64, so i x 64 selects entry i. Entry 255 becomes 16320, which
    // is still within 14 bits.
    const uint16_t value = static_cast<uint16_t>(i * 64);
    std::array<uint8_t, 3> out{};
    EXPECT_EQ(y14_map_to_yuv_pseudocolor(&value, 1, mode, out.data()), 0);
    return out;
}

std::array<uint8_t, 3> rgb_entry(uint32_t mode, int i) {
    // The whole table is fetched again for each entry read.
    const auto t = rgb_table(mode);
    return {t[3 * i], t[3 * i + 1], t[3 * i + 2]};
}

using triple = std::array<uint8_t, 3>;

}  // namespace

// Each case checks that one entry's RGB and its YUV agree with the hand values. White hot entry i
// is gray i, and black hot entry i is gray 255 - i.
TEST(Palettes, TellingRows) {
    const struct {
        const char *what;
        uint32_t mode;
        int entry;
        triple rgb, yuv;
    } cases[] = {
        // iron: Y = 0.299 x 255 + 0.587 x 66 = 114.99, U = 128 - 43.03 - 21.86,
        // V = 128 + 127.5 - 27.63
        {"iron 128", 3, 128, {255, 66, 0}, {115, 63, 228}},
        // iron 0 = 0,0,32: Y 3.65, U 128 + 16, V 128 - 2.60
        {"iron 0", 3, 0, {0, 0, 32}, {4, 144, 125}},
        {"white hot 200", 1, 200, {200, 200, 200}, {200, 128, 128}},
        {"black hot 200", 11, 200, {55, 55, 55}, {55, 128, 128}},
        {"white hot 255", 1, 255, {255, 255, 255}, {255, 128, 128}},
        {"black hot 0", 11, 0, {255, 255, 255}, {255, 128, 128}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rgb_entry(c.mode, c.entry), c.rgb);
        EXPECT_EQ(yuv_entry(c.mode, c.entry), c.yuv);
    }
}

// Spot checks of single entries for the remaining mode codes, one row for each mode, with iron
// checked again.
TEST(Palettes, ModesShowTheirPublicPalettes) {
    // Telling rows of the public palettes, under the library's codes.
    const struct {
        const char *what;
        uint32_t mode;
        int entry;
        triple rgb;
    } cases[] = {
        {"spectrum 128 (the exception entry)", 4, 128, {131, 255, 123}},
        {"ember 128", 10, 128, {255, 88, 0}},
        {"red tint 192", 7, 192, {255, 204, 204}},
        {"teal red knot 87", 8, 87, {32, 128, 128}},
        {"purple white knot 143", 5, 143, {0, 160, 0}},
        {"rainbow knot 126", 6, 126, {0, 255, 255}},
        {"green red white knot 95", 9, 95, {128, 255, 0}},
        {"iron knot 223", 3, 223, {255, 255, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rgb_entry(c.mode, c.entry), c.rgb);
    }
}

// Every entry of every accepted mode must equal the full-range BT.601 conversion of its RGB entry.
// Modes 0, 2 and 12 are left out because they are refused.
TEST(Palettes, YuvIsFullRangeBt601OfRgb) {
    for (const uint32_t mode : {1u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u}) {
        SCOPED_TRACE(mode);
        const auto rgb = rgb_table(mode);
        for (int i = 0; i < 256; ++i) {
            const double r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
            // near rounds halves upward and clamps the result to a byte.
            const auto near = [](double x) { return std::clamp(static_cast<int>(std::floor(x + 0.5)), 0, 255); };
            const auto yuv = yuv_entry(mode, i);
            EXPECT_EQ(yuv[0], near(0.299 * r + 0.587 * g + 0.114 * b)) << "entry " << i;
            EXPECT_EQ(yuv[1], near(128 - 0.168736 * r - 0.331264 * g + 0.5 * b)) << "entry " << i;
            EXPECT_EQ(yuv[2], near(128 + 0.5 * r - 0.418688 * g - 0.081312 * b)) << "entry " << i;
            // White hot and black hot are gray, so their chroma must sit exactly at 128.
            if (mode == 1 || mode == 11) {
                EXPECT_EQ(yuv[1], 128);
                EXPECT_EQ(yuv[2], 128);
            }
        }
    }
}

// The size must be exactly 768. It is checked before the mode, so a bad size with a bad mode
// reports only the size. Every refusal returns -1 and leaves the output untouched.
TEST(Palettes, TableRefusals) {
    const struct {
        const char *what;
        uint32_t mode;
        int32_t size;
        const char *message;
    } cases[] = {
        {"size 767", 3, 767, "error map_size!\n"},
        {"size 769", 3, 769, "error map_size!\n"},
        {"size negative", 3, -768, "error map_size!\n"},
        {"bad size and bad mode: only the size", 2, 767, "error map_size!\n"},
        {"mode 0", 0, 768, "color mode unsupported!\n"},
        {"mode 2", 2, 768, "color mode unsupported!\n"},
        {"mode 12", 12, 768, "color mode unsupported!\n"},
        {"mode 0xFFFFFFFF", 0xFFFFFFFFu, 768, "color mode unsupported!\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // 0x5A marks each byte, so any write made during a refusal would show.
        std::array<uint8_t, 768> out;
        out.fill(0x5A);
        int32_t status = 0;
        const std::string text = logged([&] { status = get_rgb_pseudocolor_maptable(c.mode, c.size, out.data()); });
        EXPECT_EQ(status, -1);
        EXPECT_THAT(text, testing::MatchesRegex(std::string("zevaroravira error \\[zevaroravira:[0-9]+/"
                                                            "get_rgb_pseudocolor_maptable\\] ") +
                                                c.message));
        for (const uint8_t b : out) ASSERT_EQ(b, 0x5A);
    }
    // A null output with a valid mode and size is refused on its own.
    const std::string text = logged([] { EXPECT_EQ(get_rgb_pseudocolor_maptable(3, 768, nullptr), -1); });
    EXPECT_THAT(text, testing::EndsWith("data is NULL\n"));
}
