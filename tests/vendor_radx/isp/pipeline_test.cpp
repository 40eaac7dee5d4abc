// The whole node chain on frames built here: colors, brightness, isotherm,
// color-bar ranges, the stretched floats, refusals and diagnostics.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>

#include "isp_frame.h"
#include "isp_log.h"

namespace radx {
namespace {

using test::frame;
using test::identity_settings;
using test::render;

using rgb3 = std::array<uint8_t, 3>;

// Pixel i occupies bytes 3i to 3i + 2 of the packed RGB picture.
rgb3 pixel(const test::rendering &r, size_t i) { return {r.rgb[3 * i], r.rgb[3 * i + 1], r.rgb[3 * i + 2]}; }

// Turns the plug-in's logger up for one test and collects what it wrote.
class LogCapture {
public:
    // Threshold 6 makes the plug-in's logger print; the destructor drains an unread capture and
    // sets the threshold back to 0, which later tests such as SilentAtThresholdZero rely on.
    LogCapture() {
        plugin_logger().set_threshold(6);
        testing::internal::CaptureStdout();
    }
    ~LogCapture() {
        if (!taken_) testing::internal::GetCapturedStdout();
        plugin_logger().set_threshold(0);
    }
    // Ends the stdout capture, so it is meant to be called once per LogCapture.
    std::string text() {
        taken_ = true;
        return testing::internal::GetCapturedStdout();
    }

private:
    bool taken_ = false;
};

TEST(Pipeline, PaletteEntriesRenderFlooredNotRounded) {
    // Each pixel renders one palette entry exactly (identity stretch).
    // y2r floors where slot 21 adds a half: the bytes differ on purpose.
    const struct { uint8_t palette; uint16_t entry; rgb3 want; } cases[] = {
        {0, 0, {0, 0, 0}},
        {0, 128, {128, 128, 128}},      // Y 126: 110 x 1.1644 = 128.08
        {0, 255, {255, 255, 255}},      // Y 235: 255.0036
        {0, 1, {0, 0, 0}},              // Y 16.75: 0.87, slot 21 gives 1
        {9, 128, {126, 126, 126}},      // Y 125: 126.92, slot 21 gives 127
        {2, 128, {255, 65, 0}},         // Y 114.75 Cb 71 Cr 215.75: G 65.98, slot 21 gives 66
        {1, 64, {172, 0, 0}},           // Y 60.25 Cb 102.5 Cr 203.5: R 172.02
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "palette " << int{c.palette} << " entry " << c.entry);
        // entry x 256 counts is exactly entry units of the 8.8 domain at 16 bits a count, e.g. 128
        // x 256 = 32768.
        const frame f(1, 1, {static_cast<uint16_t>(c.entry * 256)});
        const auto r = render(f, identity_settings(c.palette));
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(pixel(r, 0), c.want);
    }
}

// Brightness sets a luma gain of brightness x 1.4 / 100 + 0.3: 50 gives 1.0, 0 gives 0.3 and 100
// gives 1.7. Cb and Cr keep the palette's values.
TEST(Pipeline, BrightnessScalesLumaOnly) {
    const struct { uint8_t palette, brightness; rgb3 want; } cases[] = {
        {0, 50, {128, 128, 128}},    // gain 1: Y 126 unchanged
        {0, 0, {25, 25, 25}},        // Y 37.8: 21.8 x 1.1644 = 25.38
        {0, 100, {230, 230, 230}},   // Y 214.2: 198.2 x 1.1644 = 230.78
        {2, 0, {161, 0, 0}},         // Y 34.425 with palette 2's chroma: R 161.50
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "palette " << int{c.palette} << " brightness " << int{c.brightness});
        const frame f(1, 1, {128 * 256});
        auto s = identity_settings(c.palette);
        s.brightness = c.brightness;
        const auto r = render(f, s);
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(pixel(r, 0), c.want);
    }
}

TEST(Pipeline, BrightnessClampsTheBrightestLuma) {
    const frame f(1, 1, {255 * 256});
    auto s = identity_settings(0);
    s.brightness = 100;   // Y 235 x 1.7 leaves the domain: clamped, then white
    EXPECT_EQ(pixel(render(f, s), 0), (rgb3{255, 255, 255}));
}

// Pixels: entries 100, just below 128, 128, 150, just above 150, 200.
// Isotherm 128 .. 150: the third and fourth are inside, bounds included.
const std::vector<uint16_t> isotherm_counts = {100 * 256, 128 * 256 - 1, 128 * 256, 150 * 256, 150 * 256 + 1, 200 * 256};
// Inside means between the low and high counts, both included: pixels 2 and 3.
const bool inside_band[] = {false, false, true, true, false, false};

// Gray palettes (0, 9) paint the band with palette 2 and keep their own palette outside it; colour
// palettes keep their own inside and use palette 0 outside. Each isotherm pixel must equal the
// matching pixel of a plain rendering.
TEST(Pipeline, IsothermColorsTheBandByThePaletteKind) {
    const frame f(3, 2, isotherm_counts);
    for (uint8_t palette : {0, 1, 5, 9}) {
        SCOPED_TRACE(testing::Message() << "palette " << int{palette});
        const bool gray = palette == 0 || palette == 9;
        const uint8_t band_palette = gray ? 2 : palette;   // colors inside the band
        const uint8_t rest_palette = gray ? palette : 0;   // colors outside it
        auto s = identity_settings(palette);
        s.isotherm_enable = 1;
        s.isotherm_low_ad = 128 * 256;
        s.isotherm_high_ad = 150 * 256;
        const auto with = render(f, s);
        const auto band = render(f, identity_settings(band_palette));
        const auto rest = render(f, identity_settings(rest_palette));
        ASSERT_EQ(with.status, 0);
        for (size_t i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(pixel(with, i), pixel(inside_band[i] ? band : rest, i));
        }
    }
}

TEST(Pipeline, IsothermAnchors) {
    const frame f(3, 2, isotherm_counts);
    auto s = identity_settings(0);
    s.isotherm_enable = 1;
    s.isotherm_low_ad = 128 * 256;
    s.isotherm_high_ad = 150 * 256;
    const auto r = render(f, s);
    EXPECT_EQ(pixel(r, 0), (rgb3{100, 100, 100}));   // gray entry 100: Y 102
    EXPECT_EQ(pixel(r, 2), (rgb3{255, 65, 0}));      // palette 2 entry 128
    // With the flag cleared, pixel 2 renders as its own gray entry 128 even though the bounds are
    // still set.
    s.isotherm_enable = 0;                              // the map is then ignored
    EXPECT_EQ(pixel(render(f, s), 2), (rgb3{128, 128, 128}));
}

// The map feeds only the YCbCr stage, which the float pipe skips, so the floats must be identical.
TEST(Pipeline, IsothermOnlyTouchesTheRgbPicture) {
    const frame f(3, 2, isotherm_counts);
    auto s = identity_settings(1);
    int32_t st1 = 0, st2 = 0;
    uint16_t lo = 0, hi = 0;
    const auto plain = test::render_floats(f, s, st1, lo, hi);
    s.isotherm_enable = 1;
    s.isotherm_low_ad = 128 * 256;
    s.isotherm_high_ad = 150 * 256;
    const auto with = test::render_floats(f, s, st2, lo, hi);
    EXPECT_EQ(st1, 0);
    EXPECT_EQ(st2, 0);
    EXPECT_EQ(plain, with);
}

// A flat frame widens to plus or minus 0.25 unit and is not snapped, since render passes no AD
// table (the "lut_y16 error" path). At 14 bits one unit is 64 counts, so 8000 counts is 125.
TEST(Pipeline, FlatFrameRangeBeforeSnapping) {
    const struct { uint8_t bits; uint16_t count; uint16_t low, high; } cases[] = {
        {16, 10000, 9936, 10064},   // v 39.0625, +-0.25 is +-64 counts
        {14, 8000, 7984, 8016},     // v 125, +-0.25 is +-16 counts
        {16, 0, 0, 64},             // low stops at 0
        {16, 65535, 65471, 65535},  // high stops at the top of the domain
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        const frame f(4, 3, std::vector<uint16_t>(12, c.count), c.bits);
        image_processing s;   // automatic color bar
        const auto r = render(f, s);
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.low, c.low);
        EXPECT_EQ(r.high, c.high);
    }
}

TEST(Pipeline, AutomaticRangeSnapsManualRangeDoesNot) {
    const uint16_t lut[] = {1000, 1010, 1020, 1030, 1040};
    std::vector<uint16_t> counts(20, 1005);
    std::fill(counts.begin() + 10, counts.end(), 1033);
    const frame f(5, 4, counts);

    // Bins 15 and 16: [3.75, 4.0], raised to the minimum 1005/256; in counts
    // [1005, 1024], snapped to [1010, 1020].
    image_processing automatic;
    const auto a = render(f, automatic, lut, 5);
    ASSERT_EQ(a.status, 0);
    EXPECT_EQ(a.low, 1010);
    EXPECT_EQ(a.high, 1020);

    // Manual bounds pass through exactly, even though 1005 and 1033 are not in the table.
    image_processing manual;
    manual.colorbar_auto = 0;
    manual.colorbar_low_ad = 1005;
    manual.colorbar_high_ad = 1033;
    const auto m = render(f, manual, lut, 5);
    ASSERT_EQ(m.status, 0);
    EXPECT_EQ(m.low, 1005);
    EXPECT_EQ(m.high, 1033);
}

TEST(Pipeline, StretchedFloatsOnAManualRange) {
    // Range 10 .. 20 in the 8.8 domain.
    const frame f(3, 2, {0, 2560, 2816, 3840, 5120, 65535});
    auto s = identity_settings(2);
    s.colorbar_low_ad = 2560;
    s.colorbar_high_ad = 5120;
    int32_t status = 0;
    uint16_t low = 0, high = 0;
    const auto out = test::render_floats(f, s, status, low, high);
    ASSERT_EQ(status, 0);
    const std::vector<float> want = {0.0f, 0.0f, 25.599609375f, 127.998046875f, 255.99609375f, 255.99609375f};
    EXPECT_EQ(out, want);
    EXPECT_EQ(low, 2560);
    EXPECT_EQ(high, 5120);
}

TEST(Pipeline, StretchedFloatsStayInTheDomain) {
    // A 14-bit frame whose file holds counts far above 2^14, and a gradient.
    std::vector<uint16_t> counts;
    // i x 128 runs up to 65408; at 14 bits most of these counts exceed 16383 and are held at the
    // top of the domain.
    for (int i = 0; i < 64 * 8; ++i) counts.push_back(static_cast<uint16_t>(i * 128));
    for (uint8_t bits : {16, 14}) {
        SCOPED_TRACE(int{bits});
        const frame f(64, 8, counts, bits);
        int32_t status = 0;
        uint16_t low = 0, high = 0;
        const auto out = test::render_floats(f, image_processing{}, status, low, high);
        ASSERT_EQ(status, 0);
        for (float v : out) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, 255.99609375f);
        }
        // The range is taken from the frame itself, so its lowest pixel must land on 0 and its
        // highest on the top.
        EXPECT_EQ(out.front(), 0.0f);
        EXPECT_EQ(out.back(), 255.99609375f);
        EXPECT_LT(low, high);
    }
}

TEST(Pipeline, FlatFrameStretchesToTheMiddle) {
    const frame f(2, 2, std::vector<uint16_t>(4, 10000));
    int32_t status = 0;
    uint16_t low = 0, high = 0;
    // No AD table is passed, so the flat range of value plus or minus 0.25 is not snapped, and
    // every pixel falls in its middle.
    const auto out = test::render_floats(f, image_processing{}, status, low, high);
    ASSERT_EQ(status, 0);
    // 0.25 x 255.99609375 / 0.5
    for (float v : out) EXPECT_EQ(v, 127.998046875f);
}

TEST(Pipeline, WritesExactlyTheImageAndNothingBeyond) {
    const frame f(3, 2, isotherm_counts);
    // Six pixels take 18 bytes; the 16 extra 0xEE bytes detect any write past the image.
    std::vector<uint8_t> out(3 * 6 + 16, 0xEE);
    uint16_t low = 0, high = 0;
    ASSERT_EQ(ir_process_velto_generic::process(f.input, identity_settings(0), nullptr, 0, out.data(), &low, &high), 0);
    for (size_t i = 18; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE);
    EXPECT_EQ(out[0], 100);   // first pixel first: rows top to bottom
}

// Each case spoils one argument of a good 2 x 2 frame. Null pointers give -2, unsupported settings
// or geometry give -3 and a failed allocation gives -1, each with an [E] log line containing the
// listed text. The output buffer and both range outputs must stay unwritten.
TEST(Pipeline, RefusesWhatItCannotRender) {
    const frame good(2, 2, {1, 2, 3, 4});
    const struct {
        const char *what;
        std::function<void(isp_input &, image_processing &, void *&, uint16_t *&)> spoil;
        int32_t status;
        const char *log;
    } cases[] = {
        {"no output", [](isp_input &, image_processing &, void *&o, uint16_t *&) { o = nullptr; }, -2, "nullptr pointer"},
        {"no raw", [](isp_input &i, image_processing &, void *&, uint16_t *&) { i.raw = nullptr; }, -2, "nullptr pointer"},
        {"no count out", [](isp_input &, image_processing &, void *&, uint16_t *&c) { c = nullptr; }, -2, "nullptr pointer"},
        {"input format", [](isp_input &, image_processing &s, void *&, uint16_t *&) { s.format_input = 1; }, -3, "format_input"},
        {"output format", [](isp_input &, image_processing &s, void *&, uint16_t *&) { s.format_output = 5; }, -3, "format_output"},
        {"pipe type", [](isp_input &, image_processing &s, void *&, uint16_t *&) { s.pipe_type = 2; }, -3, "pipe_type"},
        {"floats from the RGB pipe", [](isp_input &, image_processing &s, void *&, uint16_t *&) { s.format_output = 4; }, -3, "pipe_type"},
        {"RGB from the stretch pipe", [](isp_input &, image_processing &s, void *&, uint16_t *&) { s.pipe_type = 1; }, -3, "pipe_type"},
        {"palette 10", [](isp_input &, image_processing &s, void *&, uint16_t *&) { s.pseudo_color = 10; }, -3, "input index [10]"},
        {"no width", [](isp_input &i, image_processing &, void *&, uint16_t *&) { i.width = 0; }, -3, "cannot be rendered"},
        {"no height", [](isp_input &i, image_processing &, void *&, uint16_t *&) { i.height = 0; }, -3, "cannot be rendered"},
        {"17 bits", [](isp_input &i, image_processing &, void *&, uint16_t *&) { i.bit_depth = 17; }, -3, "cannot be rendered"},
        {"7 bits", [](isp_input &i, image_processing &, void *&, uint16_t *&) { i.bit_depth = 7; }, -3, "cannot be rendered"},
        // 65535 x 65535 doubles: no working image is made, nothing is read
        {"oversized frame", [](isp_input &i, image_processing &, void *&, uint16_t *&) { i.width = i.height = 65535; }, -1,
         "malloc failed error"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        isp_input input = good.input;
        image_processing settings;
        // 64 bytes covers both the 12-byte RGB output and the 16-byte float output of a 2 x 2
        // frame.
        std::array<uint8_t, 64> buffer;
        buffer.fill(0xEE);
        void *out = buffer.data();
        uint16_t low = 7, high = 9;
        uint16_t *low_out = &low;
        c.spoil(input, settings, out, low_out);
        // Capture starts after spoiling, so only process's own output is searched.
        LogCapture log;
        EXPECT_EQ(ir_process_velto_generic::process(input, settings, nullptr, 0, out, low_out, &high), c.status);
        const std::string text = log.text();
        EXPECT_NE(text.find("[E]"), std::string::npos) << text;
        EXPECT_NE(text.find(c.log), std::string::npos) << text;
        for (uint8_t b : buffer) EXPECT_EQ(b, 0xEE);
        EXPECT_EQ(low, 7);
        EXPECT_EQ(high, 9);
    }
}

// Checks the settings dump and the node table: the RGB pipe enables sen and camera and leaves cfc
// off, while the float pipe leaves cm_yuv and y2r off. Automatic runs print no colour-bar
// thresholds and report "lut_y16 error", because render passes no table.
TEST(Pipeline, DiagnosticsOfARun) {
    const frame f(2, 2, {1000, 2000, 3000, 4000});
    {
        LogCapture log;
        ASSERT_EQ(render(f, identity_settings(2)).status, 0);
        const std::string text = log.text();
        for (const char *line : {"image_processing.format_input = 0", "image_processing.format_output = 3",
                                 "image_processing.pipe_type = 0", "isotherm threshold low_y16  : 0",
                                 "isotherm threshold high_y16 : 0", "colorbar threshold low_y16  : 0",
                                 "colorbar threshold high_y16 : 65535", "isp_ir_run",
                                 "            node         enabled          method",
                                 "             sen               1               1",
                                 "             cfc               0               1",
                                 "          camera               1               1"}) {
            EXPECT_NE(text.find(line), std::string::npos) << line;
        }
        EXPECT_EQ(text.find("[E]"), std::string::npos) << text;
    }
    {
        LogCapture log;
        ASSERT_EQ(render(f, image_processing{}).status, 0);   // automatic: no color-bar thresholds
        const std::string text = log.text();
        EXPECT_EQ(text.find("colorbar threshold"), std::string::npos);
        EXPECT_NE(text.find("lut_y16 error"), std::string::npos);
    }
    {
        LogCapture log;
        int32_t status = 0;
        uint16_t low = 0, high = 0;
        test::render_floats(f, image_processing{}, status, low, high);
        const std::string text = log.text();
        EXPECT_NE(text.find("          cm_yuv               0               1"), std::string::npos);
        EXPECT_NE(text.find("             y2r               0               1"), std::string::npos);
    }
}

// At threshold 0, the value every LogCapture restores, even a refused run prints nothing.
TEST(Pipeline, SilentAtThresholdZero) {
    testing::internal::CaptureStdout();
    const frame f(2, 2, {1, 2, 3, 4});
    image_processing s;
    s.pseudo_color = 12;
    EXPECT_LT(render(f, s).status, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace radx
