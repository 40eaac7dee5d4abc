// The segment readers on every kind of sample file, and on files that are
// cut, lie about their lengths or lack a segment.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "adapter_log.h"
#include "sample_vexa.h"
#include "samples.h"
#include "vexa_context.h"

namespace {

using radx::samples::bytes;
using radx::samples::vexa_file_options;
using radx::samples::vexa_table;
using vexa::vexa_context;

// Exercises the plug-in's segment readers directly rather than through the public API. read_file
// replays the plug-in's create order into a fresh context and stops at the first nonzero status.
// The Segments fixture routes both log hooks into a shared line list before each test and silences
// them afterwards, so logged() can check messages. Valid sample kinds, files built with the
// samples writer, and cut or corrupted files are read this way. The frame buffer is prefilled so a
// test can see whether APP3 extraction wrote anything.
std::vector<std::string> &log_lines() {
    static std::vector<std::string> lines;
    return lines;
}

// Lines longer than 511 characters are truncated by vsnprintf.
void capture(const char *format, ...) {
    char buf[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    log_lines().push_back(buf);
}

// A substring match over every captured line, not just the last.
bool logged(const std::string &needle) {
    for (const auto &l : log_lines())
        if (l.find(needle) != std::string::npos) return true;
    return false;
}

class Segments : public testing::Test {
protected:
    // Clearing here keeps messages from earlier tests from satisfying logged().
    void SetUp() override {
        log_lines().clear();
        vexa::log_trace = capture;
        vexa::log_message = capture;
    }
    // Restores the silent hooks so later code does not append to a list no test reads.
    void TearDown() override {
        vexa::log_trace = vexa::log_silent;
        vexa::log_message = vexa::log_silent;
    }
};

struct read_result {
    int32_t status = 0;
    std::unique_ptr<vexa_context> ctx = std::make_unique<vexa_context>();
    std::vector<uint16_t> raw;
};

// The plug-in's create sequence over the readers: APP4, then the frame of
// the size APP4 gives, then APP5, each found by a fresh walk from SOI.
read_result read_file(const bytes &file) {
    read_result r;
    const auto size = static_cast<int32_t>(file.size());
    // at receives each walk's cursor; used is filled by the extractors but not checked.
    uint32_t at = 0, used = 0;
    if ((r.status = vexa::skip_unrelate_section(file.data(), size, r.ctx.get(), 0xE4, &at)) != 0) return r;
    if ((r.status = vexa::app4_data_extract(file.data() + at, file.size() - at, r.ctx.get(), &used)) != 0)
        return r;
    // The frame size comes from the APP4 header just read, as in the plug-in.
    const size_t pixels = size_t{vexa::header_width(*r.ctx)} * vexa::header_height(*r.ctx);
    // 0xBEEF marks pixels the APP3 reader did not write.
    r.raw.assign(pixels, 0xBEEF);
    if ((r.status = vexa::skip_unrelate_section(file.data(), size, r.ctx.get(), 0xE3, &at)) != 0) return r;
    // The capacity is passed in bytes, two per pixel.
    if ((r.status = vexa::app3_data_extract(file.data() + at, file.size() - at, r.raw.data(), pixels * 2,
                                            &used)) != 0)
        return r;
    if ((r.status = vexa::skip_unrelate_section(file.data(), size, r.ctx.get(), 0xE5, &at)) != 0) return r;
    r.status = vexa::app5_data_extract(file.data() + at, file.size() - at, r.ctx.get(), &used);
    return r;
}

// The u16 at byte 2 of the table head: 64 or more announces the 42 x 88 layout.
uint16_t head_layout(const vexa_context &c) { return vexa::le_u16(c.correct_table + 2); }

const radx::samples::sample_file &sample(const std::string &name) {
    static const auto all = radx::samples::vexa_samples();
    for (const auto &s : all)
        if (s.name == name) return s;
    throw std::runtime_error("no sample " + name);
}

TEST_F(Segments, EverySampleKindReads) {
    const struct {
        const char *name;
        uint16_t width, height;
        uint32_t version;
        float dist_max;
        vexa::grid_source grid;
        bool new_layout;
    } cases[] = {
        {"vexa_magic_gain1_640x512.jpg", 640, 512, 0x1, 25.0f, vexa::grid_source::builtin, false},
        {"vexa_magic_gain0_640x512.jpg", 640, 512, 0x1, 25.0f, vexa::grid_source::builtin, false},
        {"vexa_magic_old_table_640x512.jpg", 640, 512, 0x1, 25.0f, vexa::grid_source::file_full, false},
        {"vexa_magic_new_table_640x512.jpg", 640, 512, 0x1, 300.0f, vexa::grid_source::file_full, true},
        {"vexa_magic_gain1_256x192.jpg", 256, 192, 0x1, 25.0f, vexa::grid_source::builtin, false},
        {"vexa_plain_orlen2_640x512.jpg", 640, 512, 0x100, 25.0f, vexa::grid_source::file_old, false},
    };
    // Ties the case list to the sample set so a new sample kind cannot go unchecked.
    EXPECT_EQ(radx::samples::vexa_samples().size(), std::size(cases));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = read_file(sample(c.name).data);
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(vexa::header_width(*r.ctx), c.width);
        EXPECT_EQ(vexa::header_height(*r.ctx), c.height);
        EXPECT_EQ(vexa::header_version(*r.ctx), c.version);
        EXPECT_EQ(r.ctx->range.distance.min, 1.0f);
        EXPECT_EQ(r.ctx->range.distance.max, c.dist_max);
        EXPECT_EQ(r.ctx->grid, c.grid);
        EXPECT_EQ(head_layout(*r.ctx) >= 64, c.new_layout);
        // grid_area is expected to hold the same bytes as the table after its 256-byte head.
        EXPECT_EQ(0, std::memcmp(r.ctx->correct_table + 256, r.ctx->grid_area, vexa::grid_area_bytes));
    }
}

TEST_F(Segments, FrameIsReassembledInOrderAsLittleEndianCounts) {
    // 2 x 2 frame over segments of 3, 0 (length 2) and 5 bytes: samples
    // straddle the segment borders.
    vexa_file_options o;
    o.width = 2;
    o.height = 2;
    const bytes frame = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    const auto file = radx::samples::rjpeg_writer()
                          .exif("Vexa", "VX", 2, 2)
                          .app(4, radx::samples::vexa_app4_payload(o))
                          .app(3, bytes(frame.begin(), frame.begin() + 3))
                          .app(3, {})
                          .app(3, bytes(frame.begin() + 3, frame.end()))
                          .app(5, radx::samples::vexa_app5_payload(o))
                          .build();
    const auto r = read_file(file);
    ASSERT_EQ(r.status, 0);
    // Each pair of bytes is read little-endian: 01 02 gives 0x0201.
    EXPECT_EQ(r.raw, (std::vector<uint16_t>{0x0201, 0x0403, 0x0605, 0x0807}));
}

TEST_F(Segments, FrameHoldsTheSceneAsCountsOfOneSixtyFourthKelvin) {
    vexa_file_options o;
    o.width = 256;
    o.height = 192;
    const auto scene = radx::samples::vexa_scene(o);
    const auto r = read_file(sample("vexa_magic_gain1_256x192.jpg").data);
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.raw.size(), scene.size());
    // Every 97th pixel spreads the check across the frame.
    for (size_t i = 0; i < scene.size(); i += 97) {
        // read_file stops before the 16-to-14-bit step, so the frame still holds 1/64 K counts.
        // The 0.5 tolerance allows for rounding to whole counts.
        const double kelvin = (scene[i] + 273.15) * 64.0;
        EXPECT_NEAR(r.raw[i], kelvin, 0.5) << i;
    }
    // Hand check of one count: 25 degC is 298.15 K, x 64 = 19081.6 -> 19082.
    EXPECT_EQ(radx::samples::vexa_count64(25.0f), 19082);
}

TEST_F(Segments, MeasurementBlockAndImageBlockOfTheMagicLayout) {
    const auto r = read_file(sample("vexa_magic_new_table_640x512.jpg").data);
    ASSERT_EQ(r.status, 0);
    const uint8_t *h = r.ctx->rjpeg_header;
    EXPECT_EQ(vexa::le_u32(h), vexa::app4_magic);
    // Eight bytes of name follow the 4-byte magic in the preamble.
    EXPECT_EQ(0, std::memcmp(h + 4, "vexa\0\0\0\0", 8));
    EXPECT_EQ(vexa::le_f32(h + vexa::env_temp_offset), 25.0f);
    EXPECT_EQ(vexa::le_f32(h + vexa::dist_offset), 120.0f);
    EXPECT_EQ(vexa::le_f32(h + vexa::ems_offset), 0.95f);
    EXPECT_EQ(vexa::le_f32(h + vexa::hum_offset), 0.5f);
    EXPECT_EQ(vexa::le_f32(h + vexa::ref_temp_offset), 25.0f);
    EXPECT_EQ(vexa::header_gain(*r.ctx), 1);
    EXPECT_EQ(vexa::header_color_mode(*r.ctx), 10);
    // Byte 2 of this version is 64, which gives the new layout and 300 m.
    EXPECT_EQ(r.ctx->dist_table_version, 0x00400001u);
    EXPECT_TRUE(logged("dist_table_version:64,(gain:1)"));
    EXPECT_TRUE(logged("magic number:FFD1D2FF"));
    EXPECT_TRUE(logged("RJPEG version:1.0.0.0"));
}

TEST_F(Segments, PlainLayoutIsReadAs640x512Version0100WhateverTheBlockSays) {
    vexa_file_options o;
    o.magic = false;
    o.width = 320;   // the block's fields are not part of this layout
    o.height = 240;
    o.version = {9, 9, 9, 9};
    // The APP3 payload is split into 4096-byte segments.
    o.app3_chunk = 4096;
    auto file_opts = o;
    file_opts.width = 640;   // but the frame is 640 x 512
    file_opts.height = 512;
    // The frame is built at 640 x 512, since the reader sizes it from the forced dimensions, not
    // from the block.
    const auto file = radx::samples::rjpeg_writer()
                          .exif("Vexa", "ORLEN2-FIELD-PLUS", 640, 512)
                          .app(4, radx::samples::vexa_app4_payload(o))
                          .app_split(3, radx::samples::vexa_app3_payload(radx::samples::vexa_scene(file_opts)),
                                     4096)
                          .app(5, radx::samples::vexa_app5_payload(o))
                          .build();
    const auto r = read_file(file);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(vexa::header_width(*r.ctx), 640);
    EXPECT_EQ(vexa::header_height(*r.ctx), 512);
    EXPECT_EQ(vexa::header_version(*r.ctx), 0x100u);
    // Without the preamble, the slot holds the measurement block's bytes.
    EXPECT_EQ(0, std::memcmp(r.ctx->rjpeg_header, r.ctx->rjpeg_header + vexa::measurement_offset, 32));
    EXPECT_TRUE(logged("RJPEG version:0.1.0.0"));
}

TEST_F(Segments, BuiltInGridFollowsTheGainModeAndIsAnnouncedAsOldLayout) {
    const struct {
        uint8_t gain;
        const vexa::old_grid *grid;
    } cases[] = {{1, &vexa::builtin_grid_g1}, {0, &vexa::builtin_grid_g0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int{c.gain});
        vexa_file_options o;
        o.width = 16;
        o.height = 8;
        o.gain = c.gain;
        const auto r = read_file(radx::samples::vexa_file(o));
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.ctx->dist_table_version, 0xFFFFFFFFu);
        EXPECT_EQ(r.ctx->grid, vexa::grid_source::builtin);
        // The stored 0xFFFF would read as the 42 x 88 layout.
        EXPECT_LT(head_layout(*r.ctx), 64);
        // Only bytes 2 and 3 of the head are cleared; bytes 0 and 1 keep the all-ones version.
        EXPECT_EQ(vexa::le_u16(r.ctx->correct_table), 0xFFFF);
        for (size_t row = 0; row < vexa::old_grid_rows; ++row)
            for (size_t col = 0; col < vexa::old_grid_cols; ++col)
                ASSERT_EQ(vexa::le_u16(r.ctx->correct_table + 256 + 2 * (row * 64 + col)), (*c.grid)[row][col]);
        // The built-in grid fills only the first old_grid_bytes, and the rest of the area stays
        // zero.
        for (size_t i = vexa::old_grid_bytes; i < vexa::grid_area_bytes; ++i) ASSERT_EQ(r.ctx->grid_area[i], 0);
        EXPECT_EQ(r.ctx->range.distance.max, 25.0f);
    }
}

TEST_F(Segments, NoTableAndAnUnknownGainModeLeavesNoGrid) {
    vexa_file_options o;
    o.width = 16;
    o.height = 8;
    // Gain 2 has no built-in grid, yet reading still succeeds.
    o.gain = 2;
    const auto r = read_file(radx::samples::vexa_file(o));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.ctx->grid, vexa::grid_source::none);
    EXPECT_TRUE(logged("no built-in table for gain mode 2"));
}

TEST_F(Segments, TableVersionByte2DecidesRangeAndLayout) {
    const struct {
        uint32_t dist_table_version;
        std::array<uint8_t, 4> rjpeg_version;
        float dist_max;
        bool new_layout;
        vexa::grid_source grid;
    } cases[] = {
        {0x003F0001u, {1, 0, 0, 0}, 25.0f, false, vexa::grid_source::file_full},
        {0x00400001u, {1, 0, 0, 0}, 300.0f, true, vexa::grid_source::file_full},
        {0x00FF0000u, {1, 0, 0, 0}, 300.0f, true, vexa::grid_source::file_full},
        // Version 0x100 and 0x200 files hold the old table whatever the
        // table version: 7168 bytes, announced as old layout, 1..25 m.
        {0x00400001u, {0, 1, 0, 0}, 25.0f, false, vexa::grid_source::file_old},
        {0x00FF0001u, {0, 2, 0, 0}, 25.0f, false, vexa::grid_source::file_old},
        {0x00200001u, {0, 1, 0, 0}, 25.0f, false, vexa::grid_source::file_old},
        // Byte 3 set with byte 2 below 64: the range follows byte 2, the
        // head keeps the file's version, whose u16 at byte 2 reads as new.
        {0x013F0001u, {1, 0, 0, 0}, 25.0f, true, vexa::grid_source::file_full},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.dist_table_version << " v" << int{c.rjpeg_version[1]});
        vexa_file_options o;
        o.width = 16;
        o.height = 8;
        o.version = c.rjpeg_version;
        o.dist_table_version = c.dist_table_version;
        // The file carries a table of the layout the case expects, so the copied bytes can be
        // checked against the payload.
        o.table = c.new_layout ? vexa_table::new_layout : vexa_table::old_layout;
        const bytes app5 = radx::samples::vexa_app5_payload(o);
        const auto r = read_file(radx::samples::vexa_file(o));
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.ctx->range.distance.max, c.dist_max);
        EXPECT_EQ(head_layout(*r.ctx) >= 64, c.new_layout);
        EXPECT_EQ(r.ctx->grid, c.grid);
        EXPECT_EQ(r.ctx->dist_table_version, c.dist_table_version);
        // Old-table files copy only the first old_grid_bytes; the rest must stay zero.
        const size_t copied = c.grid == vexa::grid_source::file_old ? vexa::old_grid_bytes : vexa::grid_area_bytes;
        EXPECT_EQ(0, std::memcmp(r.ctx->grid_area, app5.data() + 256, copied));
        for (size_t i = copied; i < vexa::grid_area_bytes; ++i) ASSERT_EQ(r.ctx->grid_area[i], 0);
    }
}

TEST_F(Segments, Version0100LogsThatItUsesTheDefault) {
    // The plain sample goes through the version 0x100 path.
    const auto r = read_file(sample("vexa_plain_orlen2_640x512.jpg").data);
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(logged("no distance table version, use default"));
    EXPECT_EQ(head_layout(*r.ctx), 0);
}

TEST_F(Segments, TailOfApp5IsKept) {
    vexa_file_options o;
    o.width = 4;
    o.height = 4;
    bytes app5 = radx::samples::vexa_app5_payload(o);
    // Offsets in the payload: the 16384-byte block starts at 8192 (256 + 7936). The u16 is at
    // 24576, and the two u32s are at 24578 and 24582.
    app5[8192] = 0x5A;
    app5[8192 + 16383] = 0xA5;
    radx::samples::put_u16le(app5, 24576, 0x1234);
    radx::samples::put_u32le(app5, 24578, 0x89ABCDEFu);
    radx::samples::put_u32le(app5, 24582, 0x01020304u);
    const auto file = radx::samples::rjpeg_writer()
                          .exif("Vexa", "VX", 4, 4)
                          .app(4, radx::samples::vexa_app4_payload(o))
                          .app(3, bytes(32, 0x11))
                          .app(5, app5)
                          .build();
    const auto r = read_file(file);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.ctx->app5_block[0], 0x5A);
    EXPECT_EQ(r.ctx->app5_block[16383], 0xA5);
    EXPECT_EQ(r.ctx->app5_u16, 0x1234);
    EXPECT_EQ(r.ctx->app5_u32a, 0x89ABCDEFu);
    EXPECT_EQ(r.ctx->app5_u32b, 0x01020304u);
}

// ---- bad input ----------------------------------------------------------------

struct built {
    vexa_file_options o;
    bytes app4, app3, app5;
};

// A 4 x 4 frame needs 32 bytes of APP3, which b.app3 supplies exactly.
built small_parts() {
    built b;
    b.o.width = 4;
    b.o.height = 4;
    b.app4 = radx::samples::vexa_app4_payload(b.o);
    b.app3 = bytes(32, 0x22);
    b.app5 = radx::samples::vexa_app5_payload(b.o);
    return b;
}

TEST_F(Segments, BrokenFilesAreRefusedWithTheirStatusAndALogLine) {
    const built b = small_parts();
    auto base = [&b] { return radx::samples::rjpeg_writer().exif("Vexa", "VX", 4, 4); };
    bytes zero_size_app4 = b.app4;
    // Width field of the image block: 32-byte preamble plus three 32-byte blocks plus offset 29.
    radx::samples::put_u16le(zero_size_app4, 32 + 96 + 29, 0);
    // The readers go by the layout, not by a segment's length field: only a
    // file that ends inside the layout is short.
    const bytes whole = base().app(4, b.app4).app(3, b.app3).app(5, b.app5).build();
    // Finds the segment with the given code by following length fields from offset 2. It then
    // keeps its 4 marker and length bytes plus keep payload bytes.
    const auto cut_inside = [&whole](uint8_t code, size_t keep) {
        size_t pos = 2;
        while (whole[pos + 1] != code) pos += 2 + ((whole[pos + 2] << 8) | whole[pos + 3]);
        return bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(pos + 4 + keep));
    };
    const struct {
        const char *what;
        bytes file;
        int32_t status;
        const char *message;
    } cases[] = {
        {"no APP4", base().app(3, b.app3).app(5, b.app5).build(), -5, "invalid header"},
        {"no APP5", base().app(4, b.app4).app(3, b.app3).build(), -5, "invalid header"},
        {"no APP3", base().app(4, b.app4).app(5, b.app5).build(), -4, "shorter than the frame"},
        {"short APP3", base().app(4, b.app4).app(3, bytes(31, 1)).app(5, b.app5).build(), -4,
         "shorter than the frame"},
        {"width 0", base().app(4, zero_size_app4).app(3, b.app3).app(5, b.app5).build(), -3,
         "width or height is 0"},
        {"APP4 cut inside its layout", cut_inside(0xE4, b.app4.size() - 1), -7, "shorter than its layout"},
        {"APP4 cut after 8 bytes", cut_inside(0xE4, 8), -7, "too short"},
        {"APP5 cut inside its layout", cut_inside(0xE5, b.app5.size() - 1), -7, "shorter than its layout"},
        {"APP3 of length 0", base().app(4, b.app4).raw_segment(0xE3, 0, b.app3).app(5, b.app5).build(), -7,
         "has length 0"},
        {"APP3 of length 1", base().app(4, b.app4).raw_segment(0xE3, 1, b.app3).app(5, b.app5).build(), -7,
         "has length 1"},
        {"segment running past the end", base().app(4, b.app4).raw_segment(0xE7, 0xFFFF, bytes(10, 0)).build(), -7,
         "past the end of the file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        log_lines().clear();
        const auto r = read_file(c.file);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(logged(c.message));
        // The frame is filled completely or not at all.
        if (std::string(c.what) != "no APP5" && std::string(c.what) != "APP5 cut inside its layout") {
            for (uint16_t v : r.raw) ASSERT_EQ(v, 0xBEEF);
        }
    }
}

TEST_F(Segments, MissingSoiIsAnInvalidHeader) {
    vexa_context ctx{};
    uint32_t cursor = 77;
    const struct {
        const char *what;
        bytes data;
    } cases[] = {{"empty", {}}, {"one byte", {0xFF}}, {"PNG", {0x89, 'P', 'N', 'G'}}, {"SOI reversed", {0xD8, 0xFF}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // An empty vector's data() may be null, so a non-null empty string is used. The case then
        // tests the size check, not the null check.
        const uint8_t *data = c.data.empty() ? reinterpret_cast<const uint8_t *>("") : c.data.data();
        EXPECT_EQ(vexa::skip_unrelate_section(data, static_cast<int32_t>(c.data.size()), &ctx, 0xE4, &cursor), -5);
        // On failure the cursor keeps the caller's value.
        EXPECT_EQ(cursor, 77u);
    }
    EXPECT_TRUE(logged("invalid header"));
}

TEST_F(Segments, NullPointersAreRefused) {
    vexa_context ctx{};
    uint32_t cursor = 0;
    uint16_t raw[1];
    const uint8_t data[8] = {0xFF, 0xD8, 0xFF, 0xE4, 0, 2, 0, 0};
    // Each null pointer argument is refused with -2 before any byte is read.
    EXPECT_EQ(vexa::skip_unrelate_section(nullptr, 8, &ctx, 0xE4, &cursor), -2);
    EXPECT_EQ(vexa::skip_unrelate_section(data, 8, &ctx, 0xE4, nullptr), -2);
    EXPECT_EQ(vexa::app4_data_extract(nullptr, 8, &ctx, &cursor), -2);
    EXPECT_EQ(vexa::app4_data_extract(data, 8, nullptr, &cursor), -2);
    EXPECT_EQ(vexa::app3_data_extract(data, 8, nullptr, 2, &cursor), -2);
    EXPECT_EQ(vexa::app3_data_extract(nullptr, 8, raw, 2, &cursor), -2);
    EXPECT_EQ(vexa::app5_data_extract(nullptr, 8, &ctx, &cursor), -2);
    EXPECT_EQ(vexa::app5_data_extract(data, 8, nullptr, &cursor), -2);
    EXPECT_EQ(vexa::print_app5_info(nullptr), -2);
}

TEST_F(Segments, WalkStopsOnTheWantedMarkerOrTheFirstNonMarkerByte) {
    // SOI, then APP1 at 2 with length 4, then APP4 at 8 with length 2, then the byte 0x12 at 12.
    const uint8_t data[] = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x04, 0xAA, 0xBB, 0xFF, 0xE4, 0x00, 0x02, 0x12, 0x34};
    vexa_context ctx{};
    uint32_t cursor = 0;
    ASSERT_EQ(vexa::skip_unrelate_section(data, sizeof data, &ctx, 0xE4, &cursor), 0);
    EXPECT_EQ(cursor, 8u);
    // Walking for APP5 passes APP4 (8 + 2 + 2 = 12) and stops at 0x12, returning success with the
    // cursor there.
    ASSERT_EQ(vexa::skip_unrelate_section(data, sizeof data, &ctx, 0xE5, &cursor), 0);
    EXPECT_EQ(cursor, 12u);   // 0x12 is not a marker
    // A marker whose length bytes are cut by the end of the file.
    ASSERT_EQ(vexa::skip_unrelate_section(data, 10, &ctx, 0xE5, &cursor), -7);
}

// Segment boundaries of a file, up to the start of the picture data.
std::vector<size_t> boundaries(const bytes &f) {
    std::vector<size_t> out;
    size_t pos = 2;
    while (pos + 4 <= f.size() && f[pos] == 0xFF && f[pos + 1] != 0xDA) {
        out.push_back(pos);
        pos += 2 + ((f[pos + 2] << 8) | f[pos + 3]);
    }
    out.push_back(pos);
    return out;
}

TEST_F(Segments, EveryCutBeforeTheEndOfApp5IsRefusedAndLaterCutsStillRead) {
    const bytes &full = sample("vexa_magic_gain1_256x192.jpg").data;
    const auto bounds = boundaries(full);
    // The end of APP5 is the start of the first segment after it.
    size_t app5_end = 0;
    // Only the last APP5 found sets app5_end.
    for (size_t i = 0; i + 1 < bounds.size(); ++i)
        if (full[bounds[i] + 1] == 0xE5) app5_end = bounds[i + 1];
    ASSERT_GT(app5_end, 0u);
    std::vector<size_t> cuts;
    for (size_t b : bounds)
        for (size_t d : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{5}}) cuts.push_back(b + d);
    // Cuts every 503 bytes reach into segment payloads, up to 600 bytes past APP5.
    for (size_t c = 0; c < app5_end + 600; c += 503) cuts.push_back(c);
    for (size_t cut : cuts) {
        if (cut > full.size()) continue;
        SCOPED_TRACE(cut);
        // A copy of exactly `cut` bytes, so that the sanitizer sees any read past it.
        const bytes part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
        const auto r = read_file(part);
        // Nothing after APP5 is read, so any cut from its end onward still reads fully.
        if (cut < app5_end) {
            EXPECT_LT(r.status, 0);
        } else {
            EXPECT_EQ(r.status, 0);
        }
    }
}

TEST_F(Segments, FlippedBytesNeverReadOutsideTheFile) {
    // Corrupt one byte at a time at the places that steer the readers:
    // marker codes and length fields of every segment before the picture.
    const bytes &full = sample("vexa_magic_gain1_256x192.jpg").data;
    for (size_t b : boundaries(full)) {
        for (size_t d : {size_t{1}, size_t{2}, size_t{3}}) {
            // 0x00, 0x01 and 0xFF cover a lost marker, tiny lengths and a marker-like byte.
            for (uint8_t v : {uint8_t{0x00}, uint8_t{0x01}, uint8_t{0xFF}}) {
                if (b + d >= full.size()) continue;
                bytes f = full;
                f[b + d] = v;
                const auto r = read_file(f);
                // Only the status sign is checked here; a read past the copy would show up through
                // the sanitizer.
                EXPECT_LE(r.status, 0);
            }
        }
    }
}

}  // namespace
