// Damaged copies of the sample files through libradx: cut at every place
// that matters and with single bytes flipped in the EXIF block and the
// paramline. Each either fails with a negative status and no handle, or
// opens, renders and measures like any other file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <radx/radx.h>
#include "sample_lumo.h"
#include "samples.h"

using radx::samples::bytes;

namespace {

#ifdef LUMO_REF_SPARSE
constexpr bool sparse = true;   // keeps the sanitizer run short
#else
constexpr bool sparse = false;
#endif

constexpr int32_t pixels = 640 * 512;

}  // namespace

TEST(LumoReferenceHostile, CutAndFlippedFilesFailCleanlyOrWork) {
    const auto files = radx::samples::lumo_samples();
    std::vector<uint8_t> rgb(pixels * 3);
    std::vector<float> temps(pixels);
    size_t opened_count = 0, tried = 0;
    auto try_open = [&](const bytes &data, bool exercise) {
        ++tried;
        RADX_CONTEXT_t *h = nullptr;
        const RADX_STATUS_t s = radx_create_from_rjpeg(data.data(), static_cast<int32_t>(data.size()), &h);
        if (s != 0) {
            EXPECT_LT(s, 0);
            EXPECT_EQ(h, nullptr);
            return;
        }
        ++opened_count;
        ASSERT_NE(h, nullptr);
        if (exercise) {
            const RADX_STATUS_t p = radx_process(h, rgb.data(), pixels * 3);
            EXPECT_TRUE(p == 0 || p == RADX_ERROR_RJPEG_PARSE) << p;
            const RADX_STATUS_t m = radx_measure_ex(h, temps.data(), pixels * 4);
            EXPECT_TRUE(m == 0 || m == RADX_ERROR_RJPEG_PARSE) << m;
        }
        radx_destroy(h);
    };
    for (size_t fi = 0; fi < files.size(); fi += sparse ? 2 : 1) {
        const bytes &f = files[fi].data;
        SCOPED_TRACE(files[fi].name);
        // Cuts: densely at the head, then spread over the file, and around every segment start.
        std::vector<size_t> cuts;
        for (size_t c = 0; c < 600; c += sparse ? 13 : 1) cuts.push_back(c);
        for (size_t c = 600; c < f.size(); c += sparse ? 40009 : 4099) cuts.push_back(c);
        size_t pos = 4 + (size_t{f[4]} << 8 | f[5]);
        while (pos + 4 <= f.size() && f[pos] == 0xFF && f[pos + 1] >= 0xE0) {
            for (size_t d = 0; d < 6; ++d) cuts.push_back(pos + d), cuts.push_back(pos - d);
            pos += 2 + (size_t{f[pos + 2]} << 8 | f[pos + 3]);
        }
        for (size_t c : cuts) {
            if (c >= f.size()) continue;
            // A fresh allocation of exactly c bytes, so that the sanitizer sees any read past it.
            bytes cut(f.begin(), f.begin() + static_cast<long>(c));
            try_open(cut, false);
        }
        // Flips in the EXIF block and in the APP4 lead-in and paramline.
        const size_t exif_end = 4 + (size_t{f[4]} << 8 | f[5]);
        std::vector<size_t> flips;
        for (size_t i = 0; i < exif_end; i += sparse ? 5 : 1) flips.push_back(i);
        size_t app4 = 0;
        pos = exif_end;
        while (pos + 4 <= f.size() && f[pos] == 0xFF && f[pos + 1] >= 0xE0) {
            if (f[pos + 1] == 0xE4) app4 = pos;
            pos += 2 + (size_t{f[pos + 2]} << 8 | f[pos + 3]);
        }
        ASSERT_NE(app4, 0u);
        for (size_t i = app4; i < app4 + 4 + 32 + 300; i += sparse ? 3 : 1) flips.push_back(i);
        for (size_t i : flips) {
            for (uint8_t mask : {uint8_t{0xFF}, uint8_t{0x80}, uint8_t{0x01}}) {
                bytes g = f;
                g[i] ^= mask;
                // Renderings for the paramline's own bytes (coefficients, checks, curve choice).
                try_open(g, i >= app4 + 4 + 32 && mask == 0xFF && (!sparse || i % 4 == 0));
            }
        }
    }
    EXPECT_GT(opened_count, 0u);
    RecordProperty("files_tried", std::to_string(tried));
}
