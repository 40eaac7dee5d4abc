// Second-family sample files cut short and with flipped header bytes,
// through libradx and the oracle of reference_vexa: each open fails cleanly
// or succeeds, and what opens still agrees with the oracle.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <radx/radx.h>
#include "reference_pair.h"

namespace {

using namespace vexa_compare;
using radx::samples::vexa_file_options;

struct segment_at {
    size_t offset;   // of the 0xFF
    uint8_t code;
    size_t end;      // first byte after the segment
};

// The segments from SOI up to and including SOS, as our writer lays them.
std::vector<segment_at> segments_of(const bytes &f) {
    std::vector<segment_at> out;
    size_t c = 2;
    while (c + 4 <= f.size() && f[c] == 0xFF) {
        const size_t end = c + 2 + ((size_t{f[c + 2]} << 8) | f[c + 3]);
        out.push_back({c, f[c + 1], end});
        if (f[c + 1] == 0xDA) break;
        c = end;
    }
    return out;
}

int32_t open_and_close(const bytes &file) {
    RADX_CONTEXT_t *h = nullptr;
    const int32_t rc = radx_create_from_rjpeg(file.data(), static_cast<int32_t>(file.size()), &h);
    if (rc == 0) {
        EXPECT_NE(h, nullptr);
        radx_destroy(h);
    } else {
        EXPECT_EQ(h, nullptr);
    }
    return rc;
}

TEST(ReferenceBrokenFiles, CutsFailCleanlyUntilTheEndOfApp5) {
    for (const auto &s : samples()) {
        SCOPED_TRACE(s.name);
        const auto segs = segments_of(s.data);
        const auto app5 = std::find_if(segs.begin(), segs.end(), [](const segment_at &g) { return g.code == 0xE5; });
        ASSERT_NE(app5, segs.end());
        std::vector<size_t> cuts;
        for (const auto &g : segs) {
            for (size_t at : {g.offset, g.offset + 1, g.offset + 3, g.offset + 4, g.offset + 5, g.end - 1, g.end}) cuts.push_back(at);
        }
        for (size_t i = 0; i < 64; ++i) cuts.push_back(s.data.size() * i / 64);
        for (const size_t cut : cuts) {
            if (cut > s.data.size()) continue;
            SCOPED_TRACE(testing::Message() << "cut at " << cut << " of " << s.data.size());
            const bytes part(s.data.begin(), s.data.begin() + static_cast<std::ptrdiff_t>(cut));
            const int32_t rc = open_and_close(part);
            if (cut < app5->end) EXPECT_LT(rc, 0);
            else EXPECT_EQ(rc, 0);
        }
    }
}

// Flips header bytes of APP4 and APP5 (the markers and lengths too). What
// still opens must agree with the oracle wherever the fields it reads
// changed; nothing may crash or read outside the file.
TEST(ReferenceBrokenFiles, FlippedHeaderBytesFailCleanlyOrAgreeWithTheOracle) {
    vexa_file_options o;
    o.width = 40;
    o.height = 30;
    const bytes clean = radx::samples::vexa_file(o);
    o.table = radx::samples::vexa_table::new_layout;
    o.dist_table_version = 0x00400001u;
    const bytes with_table = radx::samples::vexa_file(o);
    for (const bytes *file : {&clean, &with_table}) {
        const auto segs = segments_of(*file);
        std::vector<size_t> offsets;
        for (const auto &g : segs) {
            if (g.code == 0xE4)
                for (size_t i = 0; i < 4 + 256; ++i) offsets.push_back(g.offset + i);
            if (g.code == 0xE5)
                for (size_t i = 0; i < 4 + 8; ++i) offsets.push_back(g.offset + i);
        }
        ASSERT_EQ(offsets.size(), 260u + 12u);
        const size_t app4 = offsets.front();
        for (const size_t at : offsets) {
            for (const uint8_t mask : {uint8_t{0xFF}, uint8_t{0x80}, uint8_t{0x08}, uint8_t{0x01}}) {
                SCOPED_TRACE(testing::Message() << "byte " << at << " ^ " << int{mask});
                bytes f = *file;
                f[at] ^= mask;
                pair_of p(f);
                // Payload bytes 4..11 are the vendor tag by which the front
                // library chooses the plug-in: a changed tag finds none.
                const size_t payload = at >= app4 + 4 ? at - app4 - 4 : 0;
                const bool vendor_tag = at >= app4 + 4 && payload >= 4 && payload < 12;
                if (!vendor_tag) {
                    EXPECT_EQ(p.status == 0, p.ref_status == 0) << p.status << " vs " << p.ref_status;
                }
                if (p.status != 0 || p.ref_status != 0) continue;
                // Fields read from the header: measurement block (payload
                // 32..51), gain, color mode, version, size (128..160), and
                // the APP5 version.
                const bool read_field = (at >= app4 + 4 && at < app4 + 4 + 256 &&
                                         ((payload >= 32 && payload < 52) || payload == 128 || payload == 129 ||
                                          (payload >= 153 && payload < 161))) ||
                                        at >= app4 + 4 + 256;
                if (!read_field) continue;
                const size_t n = p.pixels();
                std::vector<float> c(n), ref_c(n);
                const int32_t rc = radx_measure_ex(p.h, c.data(), static_cast<int32_t>(n * 4));
                const int32_t ref_rc = vexa_ref::measure_ex(p.ref, ref_c.data(), n * 4);
                EXPECT_EQ(rc, ref_rc);
                if (rc == 0 && ref_rc == 0) {
                    EXPECT_EQ(first_difference(c, ref_c), n);
                }
                expect_same_rendering(p);
            }
        }
    }
}

}  // namespace
