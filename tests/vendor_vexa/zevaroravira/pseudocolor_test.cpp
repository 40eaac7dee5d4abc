// Palette lookups, the YUYV packing and the color-bar path.
#include <array>

#include "irproc_test.h"

using zv_test::logged;
using zv_test::res_of;

namespace {
using lookup_fn = int32_t (*)(const uint16_t *, uint32_t, uint32_t, uint8_t *);
// Each entry pairs a lookup's name with the function itself. The refusal test runs every case once
// per lookup and uses the name both in its trace and in the log text it expects.
const struct {
    const char *name;
    lookup_fn fn;
} lookups[] = {
    {"y14_map_to_rgb_pseudocolor", y14_map_to_rgb_pseudocolor},
    {"y14_map_to_yuv_pseudocolor", y14_map_to_yuv_pseudocolor},
    {"y14_map_to_yuyv_pseudocolor", y14_map_to_yuyv_pseudocolor},
};
}  // namespace

// With mode 1 the palette index is the input shifted right by six, capped at 255. 63 and 64
// straddle the step from index 0 to 1, and 8192 >> 6 = 128. 16383 >> 6 = 255, while 16384 and
// 65535 stay at 255 instead of wrapping. Gray entries in YUV form carry neutral chroma 128.
TEST(Lookup, IndexBoundaries) {
    // White hot: entry i is i,i,i.
    const std::vector<uint16_t> src{0, 63, 64, 127, 128, 8192, 16383, 16384, 65535};
    const std::vector<uint8_t> want{0, 0, 1, 1, 2, 128, 255, 255, 255};
    // Three output bytes per pixel in both forms. The height is 1, so the pixel count is the
    // width.
    std::vector<uint8_t> rgb(3 * src.size()), yuv(3 * src.size());
    ASSERT_EQ(y14_map_to_rgb_pseudocolor(src.data(), static_cast<uint32_t>(src.size()), 1, rgb.data()), 0);
    ASSERT_EQ(y14_map_to_yuv_pseudocolor(src.data(), static_cast<uint32_t>(src.size()), 1, yuv.data()), 0);
    for (size_t i = 0; i < src.size(); ++i) {
        SCOPED_TRACE(src[i]);
        EXPECT_EQ(rgb[3 * i], want[i]);
        EXPECT_EQ(rgb[3 * i + 1], want[i]);
        EXPECT_EQ(rgb[3 * i + 2], want[i]);
        EXPECT_EQ(yuv[3 * i], want[i]);
        EXPECT_EQ(yuv[3 * i + 1], 128);
        EXPECT_EQ(yuv[3 * i + 2], 128);
    }
}

TEST(Lookup, IronInBothForms) {
    const std::vector<uint16_t> src{0, 8192 + 63};  // entries 0 and 128
    std::vector<uint8_t> rgb(6), yuv(6);
    // Mode 3, width 2 and height 1, pins entries 0 and 128 of that table in both the RGB and the
    // YUV form.
    ASSERT_EQ(y14_map_to_rgb_pseudocolor(src.data(), 2, 3, rgb.data()), 0);
    ASSERT_EQ(y14_map_to_yuv_pseudocolor(src.data(), 2, 3, yuv.data()), 0);
    EXPECT_EQ(rgb, (std::vector<uint8_t>{0, 0, 32, 255, 66, 0}));
    EXPECT_EQ(yuv, (std::vector<uint8_t>{4, 144, 125, 115, 63, 228}));
}

TEST(Yuyv, PairsShareTheFloorOfTheirChroma) {
    // Iron entries 0 (4,144,125) and 128 (115,63,228): U (144 + 63) / 2 =
    // 103.5 and V (125 + 228) / 2 = 176.5 both round down.
    const std::vector<uint16_t> src{0, 8192, 8192, 0};
    // Two bytes per pixel. The 0xAA fill makes any byte left unwritten show in the comparison.
    std::vector<uint8_t> out(8, 0xAA);
    ASSERT_EQ(y14_map_to_yuyv_pseudocolor(src.data(), 4, 3, out.data()), 0);
    // Each pair is laid out Y0 U Y1 V. The pair (0, 8192) gives 4,103,115,176, and the pair (8192,
    // 0) gives the same chroma with the two Y values swapped.
    EXPECT_EQ(out, (std::vector<uint8_t>{4, 103, 115, 176, 115, 103, 4, 176}));
}

TEST(Yuyv, OddCountStaysInsideTheBuffer) {
    // The last pixel pairs with itself; of its pair only Y and U fit.
    const std::vector<uint16_t> src{0, 8192, 8192};
    // Three pixels fill six bytes, so bytes 6 and 7 must keep 0xAA. That proves nothing is written
    // past width times height times two.
    std::vector<uint8_t> out(8, 0xAA);
    ASSERT_EQ(y14_map_to_yuyv_pseudocolor(src.data(), 3, 3, out.data()), 0);
    // The lone pixel's U is (63 + 63) / 2 = 63, its own value.
    EXPECT_EQ(out, (std::vector<uint8_t>{4, 103, 115, 176, 115, 63, 0xAA, 0xAA}));
}

TEST(Lookup, Refusals) {
    const std::vector<uint16_t> src{0, 100};
    const struct {
        const char *what;
        bool null_src, null_out;
        uint32_t mode;
        const char *message;
    } cases[] = {
        {"mode 0", false, false, 0, "color mode unsupported!\n"},
        {"mode 2", false, false, 2, "color mode unsupported!\n"},
        {"mode 12", false, false, 12, "color mode unsupported!\n"},
        {"null image", true, false, 3, "data is NULL\n"},
        {"null output", false, true, 3, "data is NULL\n"},
    };
    // In the null cases the mode is 3, which the tests above accept, so only the missing pointer
    // is at fault.
    for (const auto &l : lookups)
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(l.name) + ": " + c.what);
            // Sentinel-filled so that any write made before the refusal shows.
            std::vector<uint8_t> out(6, 0xAA);
            int32_t status = 0;
            // logged runs the call and returns the text it logged, so the refusal message can be
            // checked.
            const std::string text = logged([&] {
                status = l.fn(c.null_src ? nullptr : src.data(), 2, c.mode, c.null_out ? nullptr : out.data());
            });
            EXPECT_EQ(status, -1);
            // The log line ends with a slash, the function's name, a closing bracket and then the
            // message. The check therefore also confirms which function refused.
            EXPECT_THAT(text, testing::EndsWith(std::string("/") + l.name + "] " + c.message));
            // A refused call leaves the output buffer exactly as it was.
            EXPECT_EQ(out, std::vector<uint8_t>(6, 0xAA));
        }
}

TEST(ColorBar, IndexAndColorOfTheEnhancedScene) {
    // Enhanced values 156, 5721, 11286, 16383 have palette indices 2, 89,
    // 176, 255; white hot gives Y = index.
    const std::vector<uint16_t> src = zv_test::scene();
    const enhance_param p = zv_test::agc_only_params();
    // index holds one byte per pixel and yuv three. Both start at 0xAA, so a pixel the call skips
    // fails the check.
    std::vector<uint8_t> index(src.size(), 0xAA), yuv(3 * src.size(), 0xAA);
    ASSERT_EQ(y14_image_colorbar(src.data(), res_of(zv_test::scene_width, zv_test::scene_height), &p, 1,
                                 index.data(), yuv.data()),
              0);
    for (size_t i = 0; i < src.size(); ++i) {
        // scene_map gives the enhanced value expected for each source value. Shifting it by six
        // gives the palette index, as in the lookup tests.
        const uint8_t want = static_cast<uint8_t>(zv_test::scene_map(src[i]) >> 6);
        ASSERT_EQ(index[i], want) << "pixel " << i;
        ASSERT_EQ(yuv[3 * i], want) << "pixel " << i;
        ASSERT_EQ(yuv[3 * i + 1], 128) << "pixel " << i;
        ASSERT_EQ(yuv[3 * i + 2], 128) << "pixel " << i;
    }
}

TEST(ColorBar, StretchReachesTheColors) {
    // Limits 150..350 stretch the scene to 0, 4364, 12555, 16383:
    // indices 0, 68, 196, 255.
    const std::vector<uint16_t> src = zv_test::scene();
    enhance_param p = zv_test::agc_only_params();
    // This turns the stretch on with limits 150 and 350. 100 is below the lower limit and lands at
    // 0. 200 lands at 4364, and 4364 >> 6 = 68. 300 lands at 12555, and 12555 >> 6 = 196. 400
    // lands at 16383, which is index 255.
    p.agc_param.stretch_param = {1, 150, 350};
    std::vector<uint8_t> index(src.size()), yuv(3 * src.size());
    ASSERT_EQ(y14_image_colorbar(src.data(), res_of(zv_test::scene_width, zv_test::scene_height), &p, 1,
                                 index.data(), yuv.data()),
              0);
    // Offsets are row * 100 + column. The trailing comments give the source value at each
    // position.
    EXPECT_EQ(index[8 * 100 + 50], 0);    // 100
    EXPECT_EQ(index[0], 68);              // 200
    EXPECT_EQ(index[7 * 100 + 10], 196);  // 300
    EXPECT_EQ(index[6 * 100 + 50], 255);  // 400
    EXPECT_EQ(p.agc_param.stretch_param.lower_limit, 150);  // the caller's record is read only
}

TEST(ColorBar, Refusals) {
    // A 1000-pixel image of one value, which the gain control rejects with -4 instead of
    // stretching.
    const std::vector<uint16_t> uniform(1000, 5000);
    const std::vector<uint16_t> src = zv_test::scene();
    // 100 by 10 matches the 1000-value sizes of uniform, index and yuv.
    const image_res res = res_of(100, 10);
    const enhance_param p = zv_test::agc_only_params();
    const struct {
        const char *what;
        const uint16_t *src;
        const enhance_param *param;
        uint32_t mode;
        bool null_index, null_yuv;
        int32_t status;
        std::vector<std::string> messages;
    } cases[] = {
        {"uniform image", uniform.data(), &p, 3, false, false, -4,
         {"/y14_image_auto_gain_control] error source image\n", "/y14_image_colorbar] image enhance error:-4\n"}},
        {"mode 2", src.data(), &p, 2, false, false, -1, {"/y14_map_to_yuv_colorbar] color mode unsupported!\n"}},
        {"mode 12", src.data(), &p, 12, false, false, -1, {"/y14_map_to_yuv_colorbar] color mode unsupported!\n"}},
        {"null image", nullptr, &p, 3, false, false, -1, {"/y14_image_colorbar] data is NULL\n"}},
        {"null param", src.data(), nullptr, 3, false, false, -1, {"/y14_image_colorbar] data is NULL\n"}},
        {"null index", src.data(), &p, 3, true, false, -1, {"/y14_image_colorbar] data is NULL\n"}},
        {"null yuv", src.data(), &p, 3, false, true, -1, {"/y14_image_colorbar] data is NULL\n"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> index(1000, 0xAA), yuv(3000, 0xAA);
        int32_t status = 0;
        const std::string text = logged([&] {
            status = y14_image_colorbar(c.src, res, c.param, c.mode, c.null_index ? nullptr : index.data(),
                                        c.null_yuv ? nullptr : yuv.data());
        });
        EXPECT_EQ(status, c.status);
        // HasSubstr rather than EndsWith, because the uniform case logs two lines: the gain
        // control's error, then the colorbar's report of the status it got.
        for (const auto &m : c.messages) EXPECT_THAT(text, testing::HasSubstr(m));
        // In every case, the enhancement failure included, neither output buffer is touched.
        EXPECT_EQ(index, std::vector<uint8_t>(1000, 0xAA));
        EXPECT_EQ(yuv, std::vector<uint8_t>(3000, 0xAA));
    }
}
