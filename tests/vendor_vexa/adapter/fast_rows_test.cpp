// The image library's row-wise stages against its per-pixel ones, on
// random frames of many sizes and value ranges (beyond 14 and 15 bits
// too) and under enhancement records with unusual gains, thresholds and
// stretch limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "fast_stages.h"
#include "zevaroravira.h"

namespace {

// Packs height into the upper 16 bits and width into the lower 16; for example 640 x 16 gives (16
// << 16) | 640 = 1049216.
image_res res_of(uint32_t w, uint32_t h) { return (h << 16) | w; }

// Smooth areas with noise (what noise reduction works on), edges and
// isolated spikes, within 0..top.
std::vector<uint16_t> frame(uint32_t w, uint32_t h, uint32_t top, uint32_t seed) {
    // Seeded engine: each test seed yields the same frame on every run, so a failure reproduces
    // exactly.
    std::mt19937 rng(seed);
    std::vector<uint16_t> f(size_t{w} * h);
    std::uniform_int_distribution<int32_t> noise(-12, 12), any(0, static_cast<int32_t>(top));
    // A third of the top value. For top 16383 this is 5461, to which the ramp adds 0..199 and the
    // noise adds -12..12.
    const int32_t base = static_cast<int32_t>(top / 3);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            int32_t v = base + static_cast<int32_t>((x * 7 + y * 3) % 200) + noise(rng);
            // Raises the right half by a quarter of top, giving a sharp step in every row wider
            // than one pixel.
            if (x > w / 2) v += static_cast<int32_t>(top / 4);  // an edge
            // About one pixel in 97 takes a uniform value anywhere in 0..top.
            if (rng() % 97 == 0) v = any(rng);                  // a spike
            // Clamped to 0..top before narrowing, so the uint16_t cast never wraps even when top
            // is 65535.
            f[size_t{y} * w + x] = static_cast<uint16_t>(std::min<int32_t>(std::max(v, 0), static_cast<int32_t>(top)));
        }
    return f;
}

enhance_param plugin_param() {
    enhance_param p{};
    // The base record that every enhancement case below starts from, changing one field group at a
    // time.
    p.agc_param = {0.002f, 0.002f, 0.008f, 0.001f, 1000, 1.0f, 0.3f, {0, 0, 0}};
    p.dde_param = {{0.0f, 250.0f, 80.0f}, {0, 5, 40, 80}};
    return p;
}

struct size_case {
    uint32_t w, h;
};
// Widths from 1 to 640, most of them not multiples of 8, and heights as small as one row. Row
// starts, row ends and leftover tails of many lengths therefore all occur.
const size_case sizes[] = {{1, 1}, {3, 2}, {5, 5}, {8, 5}, {13, 9}, {20, 7}, {21, 6}, {29, 31}, {64, 48}, {157, 61}, {640, 16}};

TEST(ZevaroraviraRows, NoiseReductionMatchesPerPixelForm) {
    uint32_t seed = 1;
    for (const size_case s : sizes)
        for (const uint32_t top : {16383u, 32767u, 65535u}) {
            const auto src = frame(s.w, s.h, top, seed++);
            // The two outputs start with different fills (1 and 2), so a pixel left unwritten by
            // either stage shows up as a mismatch.
            std::vector<uint16_t> fast(src.size(), 1), plain(src.size(), 2);
            ASSERT_EQ(y14_image_spatial_noise_reduction(src.data(), res_of(s.w, s.h), plain.data()), IRPROC_OK);
            ASSERT_EQ(zevaroravira::y14_image_spatial_noise_reduction_rows(src.data(), res_of(s.w, s.h), fast.data()),
                      IRPROC_OK);
            EXPECT_EQ(fast, plain) << s.w << " x " << s.h << " up to " << top;
            using zevaroravira::row_width;
            // Each row width is forced in turn, and every one must give the per-pixel result.
            for (const row_width width : {row_width::pixels, row_width::sse2, row_width::avx2}) {
                // Refilled so that output left over from the previous width cannot pass unnoticed.
                std::fill(fast.begin(), fast.end(), 1);
                ASSERT_EQ(zevaroravira::y14_image_spatial_noise_reduction_rows_as(src.data(), res_of(s.w, s.h),
                                                                                 fast.data(), width),
                          IRPROC_OK);
                EXPECT_EQ(fast, plain) << s.w << " x " << s.h << " up to " << top << ", width "
                                       << static_cast<int>(width);
            }
        }
    // With null buffers only the return codes are compared, whatever their value.
    EXPECT_EQ(zevaroravira::y14_image_spatial_noise_reduction_rows(nullptr, res_of(4, 4), nullptr),
              y14_image_spatial_noise_reduction(nullptr, res_of(4, 4), nullptr));
}

TEST(ZevaroraviraRows, EnhancementMatchesPerPixelFormUnderUnusualRecords) {
    struct record_case {
        const char *name;
        enhance_param p;
    };
    std::vector<record_case> records;
    records.push_back({"plug-in", plugin_param()});
    enhance_param p = plugin_param();
    // Changes only the stretch settings; the next record sets both limits to one value.
    p.agc_param.stretch_param = {1, 4000, 9000};
    records.push_back({"stretched", p});
    p.agc_param.stretch_param = {1, 9000, 9000};
    records.push_back({"stretched to one value", p});
    p = plugin_param();
    // Gains far outside normal use, with a negative gain and thresholds both below 0 and far above
    // any pixel.
    p.dde_param = {{-3.0f, 1e30f, 0.5f}, {-5, 0, 3, 100000}};
    records.push_back({"huge gain, wide thresholds", p});
    p.dde_param = {{1.0f, 2.0f, 3.0f}, {10, 10, 10, 10}};
    records.push_back({"equal thresholds", p});
    p.dde_param = {{1.0f, 2.0f, 3.0f}, {std::numeric_limits<int32_t>::min(), -1, 0, std::numeric_limits<int32_t>::max()}};
    records.push_back({"extreme thresholds", p});
    p.dde_param = {{5.0f, -2.0f, 0.25f}, {4095, 3, 2, 1}};
    records.push_back({"unordered thresholds, the largest first", p});
    p.dde_param = {{5.0f, -2.0f, 0.25f}, {0, 3, 4096, 5000}};
    records.push_back({"thresholds past the gain table", p});
    p.dde_param = {{5.0f, -2.0f, 0.25f}, {-9, -8, -7, -6}};
    records.push_back({"negative thresholds", p});
    p = plugin_param();
    // A NaN in one detail gain; both forms must still agree pixel for pixel.
    p.dde_param.detail_gain[1] = std::nanf("");
    records.push_back({"NaN gain", p});
    p = plugin_param();
    p.agc_param.stretch_param = {1, 9000, 4000};
    records.push_back({"inverted stretch", p});
    p = plugin_param();
    p.agc_param.bin_limit_ratio = 1.5f;
    records.push_back({"ratio out of range", p});
    p = plugin_param();
    p.agc_param.stretch_param = {2, 100, 200};
    records.push_back({"stretch flag 2", p});
    p = plugin_param();
    p.agc_param.max_gain = 1;
    p.agc_param.output_offset_ratio = 1.0f;
    records.push_back({"gain 1, offset 1", p});

    // Starting at 100 keeps these frames apart from the noise-reduction ones.
    uint32_t seed = 100;
    for (const record_case &r : records)
        for (const size_case s : sizes)
            for (const uint32_t top : {16383u, 65535u}) {
                const auto src = frame(s.w, s.h, top, seed++);
                // Both outputs start with the same fill. If both forms refuse a record and write
                // nothing, the untouched buffers still compare equal.
                std::vector<uint16_t> fast(src.size(), 1), plain(src.size(), 1);
                // The per-pixel return code, success or error, is what the row form must return as
                // well.
                const int32_t rc = y14_image_enhance(src.data(), res_of(s.w, s.h), &r.p, plain.data());
                ASSERT_EQ(zevaroravira::y14_image_enhance_rows(src.data(), res_of(s.w, s.h), &r.p, fast.data()), rc)
                    << r.name;
                EXPECT_EQ(fast, plain) << r.name << ", " << s.w << " x " << s.h << " up to " << top;
                using zevaroravira::row_width;
                // Enhancement is checked with the default width and with these two forced widths.
                for (const row_width width : {row_width::pixels, row_width::avx2}) {
                    std::fill(fast.begin(), fast.end(), 1);
                    ASSERT_EQ(zevaroravira::y14_image_enhance_rows_as(src.data(), res_of(s.w, s.h), &r.p, fast.data(),
                                                                      width),
                              rc);
                    EXPECT_EQ(fast, plain) << r.name << ", " << s.w << " x " << s.h << " up to " << top
                                           << ", width " << static_cast<int>(width);
                }
            }
}

TEST(ZevaroraviraRows, ColorBarRampsAreThePerPixelLookups) {
    const auto src = frame(157, 61, 16383, 7);
    enhance_param p = plugin_param();
    p.agc_param.stretch_param = {1, 5000, 7000};
    for (const uint32_t mode : {1u, 3u, 11u, 2u}) {
        std::vector<uint8_t> index(src.size()), yuv(3 * src.size());
        const int32_t rc = y14_image_colorbar(src.data(), res_of(157, 61), &p, mode, index.data(), yuv.data());
        std::vector<uint16_t> enhanced(src.size());
        // One ramp entry for each 14-bit value (0..16383), indexed by a pixel's enhanced value.
        std::vector<uint8_t> ramp_index(16384), ramp_yuv(3 * 16384);
        ASSERT_EQ(zevaroravira::y14_image_colorbar_rows(src.data(), res_of(157, 61), &p, mode, enhanced.data(),
                                                        ramp_index.data(), ramp_yuv.data()),
                  rc);
        // When both forms refuse the mode, no pixels are compared.
        if (rc != IRPROC_OK) continue;
        for (size_t i = 0; i < src.size(); ++i) {
            // Each pixel's palette index must equal the ramp entry at its enhanced value. This
            // relies on every enhanced value being below 16384.
            ASSERT_EQ(index[i], ramp_index[enhanced[i]]);
            // Three YUV bytes per pixel, compared against the three-byte ramp entry at the same
            // enhanced value.
            ASSERT_EQ(0, std::memcmp(&yuv[3 * i], &ramp_yuv[3 * size_t{enhanced[i]}], 3));
        }
    }
}

}  // namespace
