// A second-family file opened both through libradx and through the plain
// oracle of reference_vexa, and the comparisons the reference tests make
// between the two.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <radx/radx.h>
#include "reference_vexa.h"
#include "sample_vexa.h"
#include "samples.h"

namespace vexa_compare {

using radx::samples::bytes;

// Sets up side-by-side checks of libradx against the vexa_ref oracle on the same second-family
// file. samples() builds the sample set once per process and sample() looks a file up by name.
// pair_of opens one file both ways and owns the libradx handle. Each expect_ helper runs one
// operation on both sides and checks that the statuses match. Only when libradx succeeded does it
// compare the outputs element by element through first_difference. Output buffers on both sides
// start with the same filler, so an element written by one side and not the other shows up as a
// difference.
inline const std::vector<radx::samples::sample_file> &samples() {
    static const auto all = radx::samples::vexa_samples();
    return all;
}

// Linear search by name. An unknown name throws instead of returning empty data, so a misspelt
// sample fails the test loudly.
inline const bytes &sample(const std::string &name) {
    for (const auto &s : samples())
        if (s.name == name) return s.data;
    throw std::runtime_error("no sample " + name);
}

// A libradx handle next to the oracle's image of the same file.
struct pair_of {
    // Stays null when creation fails, which is why the destructor checks it.
    RADX_CONTEXT_t *h = nullptr;
    // Neither status is asserted here: the pair is built even when one or both sides refuse the
    // file, and the test decides what to expect.
    int32_t status = 0;
    vexa_ref::image ref;
    int32_t ref_status = 0;
    explicit pair_of(const bytes &file) {
        // libradx takes the length as int32_t, the oracle as size_t.
        status = radx_create_from_rjpeg(file.data(), static_cast<int32_t>(file.size()), &h);
        ref_status = vexa_ref::open(file.data(), file.size(), ref);
    }
    ~pair_of() {
        if (h != nullptr) radx_destroy(h);
    }
    // The destructor owns the handle, so a copy would destroy it twice.
    pair_of(const pair_of &) = delete;
    pair_of &operator=(const pair_of &) = delete;
    // Sized from the oracle's header. Widening to size_t before the multiply keeps the byte counts
    // derived from it (n * 3, n * 4) in range.
    size_t pixels() const { return size_t{ref.width()} * ref.height(); }
};

// Returns the index of the first element whose bytes differ, or a.size() when none do. memcmp
// makes float comparison bitwise, so -0.0 and 0.0 differ. b must hold at least a.size() elements.
template <typename T>
size_t first_difference(const std::vector<T> &a, const std::vector<T> &b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(T)) != 0) return i;
    return a.size();
}

// Renders and stretches through both and compares.
inline void expect_same_rendering(pair_of &p) {
    const size_t n = p.pixels();
    std::vector<uint8_t> rgb(n * 3, 0xAB), ref_rgb(n * 3, 0xAB);
    // Both sides get the buffer size in bytes, n * 3 for RGB.
    const int32_t rc = radx_process(p.h, rgb.data(), static_cast<int32_t>(rgb.size()));
    EXPECT_EQ(rc, vexa_ref::process(p.ref, ref_rgb.data(), ref_rgb.size())) << "process status";
    // On failure the status comparison above has already reported any mismatch, and the buffer
    // content is not compared.
    if (rc == 0) {
        const size_t at = first_difference(rgb, ref_rgb);
        EXPECT_EQ(at, rgb.size()) << "process differs at byte " << at;
    }
    std::vector<float> f(n, -1.0f), ref_f(n, -1.0f);
    // Stretched output is one float per pixel, hence n * 4 bytes.
    const int32_t rs = radx_process_strech(p.h, f.data(), static_cast<int32_t>(n * 4));
    EXPECT_EQ(rs, vexa_ref::process_strech(p.ref, ref_f.data(), n * 4)) << "stretch status";
    if (rs == 0) {
        const size_t at = first_difference(f, ref_f);
        EXPECT_EQ(at, f.size()) << "stretch differs at pixel " << at;
    }
}

// Seeds manual_enable with 7 on both sides. The whole-struct memcmp then also checks that neither
// side overwrote the flag, since the oracle writes only the high and low floats.
inline void expect_same_adaptive_range(pair_of &p) {
    RADX_COLOR_BAR_t got{}, want{};
    got.manual_enable = 7;   // left as the caller gave it
    want.manual_enable = 7;
    // ASSERT returns from the helper, so the memcmp only runs when both sides produced a range.
    ASSERT_EQ(radx_get_color_bar_adaptive_params(p.h, &got), 0);
    ASSERT_EQ(vexa_ref::adaptive_range(p.ref, &want), 0);
    EXPECT_EQ(0, std::memcmp(&got, &want, sizeof got))
        << "adaptive [" << float{got.low} << ", " << float{got.high} << "] want [" << float{want.low} << ", "
        << float{want.high} << "]";
}

inline void expect_same_measurement(pair_of &p) {
    const size_t n = p.pixels();
    std::vector<int16_t> tenths(n, 0x5A5A), ref_tenths(n, 0x5A5A);
    const int32_t rc = radx_measure(p.h, tenths.data(), static_cast<int32_t>(n * 2));
    EXPECT_EQ(rc, vexa_ref::measure(p.ref, ref_tenths.data(), n * 2)) << "measure status";
    if (rc == 0) {
        const size_t at = first_difference(tenths, ref_tenths);
        // The comparison is against the element count n, not bytes, since first_difference counts
        // elements.
        EXPECT_EQ(at, n) << "measure differs at pixel " << at;
    }
    std::vector<float> c(n, -1.0f), ref_c(n, -1.0f);
    const int32_t re = radx_measure_ex(p.h, c.data(), static_cast<int32_t>(n * 4));
    EXPECT_EQ(re, vexa_ref::measure_ex(p.ref, ref_c.data(), n * 4)) << "measure_ex status";
    if (re == 0) {
        const size_t at = first_difference(c, ref_c);
        EXPECT_EQ(at, n) << "measure_ex differs at pixel " << at;
    }
}

}  // namespace vexa_compare
