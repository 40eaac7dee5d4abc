// The output writers, read back through libpng, libtiff and a plain .npy
// reader; expected bytes are written out by hand.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "failure.h"
#include "staged_file.h"
#include "test_support.h"
#include "writers.h"

namespace radx::cli {
namespace {

using radx::test::list_files;
using radx::test::read_bytes;
using radx::test::read_text;
using radx::test::scratch_dir;

raster<float> float_sample() {
    // 3 x 2, with a negative value, a tiny one and a fraction that is not a
    // short decimal in binary.
    return {3, 2, {-18.5f, 0.0f, 140.25f, 0.1f, -273.15f, 1e-07f}};
}

TEST(PngWriter, ReadsBackSizeAndEveryByte) {
    scratch_dir dir;
    rgb_image img{3, 2, {}};
    for (int i = 0; i < 18; ++i) img.rgb.push_back(static_cast<uint8_t>(i * 14 + 1));
    write_png(dir / "p.png", img);
    const auto back = radx::test::read_png(dir / "p.png");
    EXPECT_EQ(back.width, 3u);
    EXPECT_EQ(back.height, 2u);
    EXPECT_EQ(back.rgb, img.rgb);
    EXPECT_EQ(list_files(dir.path()), std::vector<std::string>{"p.png"});
}

TEST(TiffWriter, FloatSignedAndUnsignedSampleFormats) {
    scratch_dir dir;
    const auto f = float_sample();
    const raster<int16_t> s{2, 2, {-32768, -1, 0, 32767}};
    const raster<uint16_t> u{2, 1, {0, 65535}};
    write_tiff(dir / "f.tiff", f);
    write_tiff(dir / "s.tif", s);
    write_tiff(dir / "u.tiff", u);

    const struct {
        const char *name;
        uint32_t w, h;
        uint16_t bits, format;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"f.tiff", 3, 2, 32, SAMPLEFORMAT_IEEEFP,
         std::vector<uint8_t>(reinterpret_cast<const uint8_t *>(f.pixels.data()),
                              reinterpret_cast<const uint8_t *>(f.pixels.data()) + 24)},
        {"s.tif", 2, 2, 16, SAMPLEFORMAT_INT, {0x00, 0x80, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0x7F}},
        {"u.tiff", 2, 1, 16, SAMPLEFORMAT_UINT, {0x00, 0x00, 0xFF, 0xFF}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto t = radx::test::read_tiff(dir / c.name);
        EXPECT_EQ(t.width, c.w);
        EXPECT_EQ(t.height, c.h);
        EXPECT_EQ(t.samples, 1);
        EXPECT_EQ(t.bits, c.bits);
        EXPECT_EQ(t.sample_format, c.format);
        EXPECT_EQ(t.data, c.bytes);   // libtiff hands back host order: little-endian here
    }
}

TEST(NpyWriter, HeaderShapeAndLittleEndianData) {
    scratch_dir dir;
    write_npy(dir / "f.npy", raster<float>{1, 2, {1.0f, -2.0f}});
    write_npy(dir / "s.npy", raster<int16_t>{3, 1, {-2, 0, 258}});
    write_npy(dir / "u.npy", raster<uint16_t>{1, 1, {0x1234}});
    const struct {
        const char *name, *descr;
        std::vector<size_t> shape;
        std::vector<uint8_t> data;
    } cases[] = {
        {"f.npy", "<f4", {2, 1}, {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0}},
        {"s.npy", "<i2", {1, 3}, {0xFE, 0xFF, 0x00, 0x00, 0x02, 0x01}},
        {"u.npy", "<u2", {1, 1}, {0x34, 0x12}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto n = radx::test::read_npy(dir / c.name);
        EXPECT_EQ(n.descr, c.descr);
        EXPECT_EQ(n.shape, c.shape);   // (height, width)
        EXPECT_EQ(n.data, c.data);
    }
}

TEST(CsvWriter, RowsAndShortestRoundTripFloats) {
    scratch_dir dir;
    write_csv(dir / "f.csv", float_sample());
    write_csv(dir / "s.csv", raster<int16_t>{2, 2, {-32768, 5, 0, 1234}});
    EXPECT_EQ(read_text(dir / "f.csv"), "-18.5,0,140.25\n0.1,-273.15,1e-07\n");
    EXPECT_EQ(read_text(dir / "s.csv"), "-32768,5\n0,1234\n");
}

TEST(RawWriter, LittleEndianWithoutHeader) {
    scratch_dir dir;
    write_raw(dir / "f.raw", raster<float>{2, 1, {1.0f, -0.0f}});
    write_raw(dir / "s.raw", raster<int16_t>{1, 1, {-2}});
    write_raw(dir / "u.raw", raster<uint16_t>{2, 1, {0x1234, 0xFFFF}});
    EXPECT_EQ(read_bytes(dir / "f.raw"), (std::vector<uint8_t>{0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x80}));
    EXPECT_EQ(read_bytes(dir / "s.raw"), (std::vector<uint8_t>{0xFE, 0xFF}));
    EXPECT_EQ(read_bytes(dir / "u.raw"), (std::vector<uint8_t>{0x34, 0x12, 0xFF, 0xFF}));
}

TEST(Writers, FailureLeavesNoFileAndKeepsAnOlderOne) {
    scratch_dir dir;
    // An unwritable target: a folder that does not exist.
    EXPECT_THROW(write_tiff(dir / "missing" / "t.tiff", float_sample()), failure);
    EXPECT_THROW(write_png(dir / "missing" / "p.png", rgb_image{1, 1, {1, 2, 3}}), failure);
    EXPECT_THROW(write_npy(dir / "missing" / "n.npy", float_sample()), failure);
    // An inconsistent picture must not replace a good file of that name.
    radx::test::write_bytes(dir / "old.png", {'o', 'l', 'd'});
    EXPECT_THROW(write_png(dir / "old.png", rgb_image{2, 2, {1, 2, 3}}), failure);
    EXPECT_THROW(write_tiff(dir / "t.tiff", raster<float>{2, 2, {1.0f}}), failure);
    EXPECT_EQ(read_text(dir / "old.png"), "old");
    EXPECT_EQ(list_files(dir.path()), std::vector<std::string>{"old.png"});
}

TEST(StagedFile, TemporaryBesideTargetRemovedUnlessCommitted) {
    scratch_dir dir;
    std::filesystem::path temp;
    {
        staged_file s(dir / "a.txt");
        temp = s.temp_path();
        EXPECT_EQ(temp.parent_path(), dir.path());
        EXPECT_TRUE(is_staging_name(temp));
        radx::test::write_bytes(temp, {'x'});
    }
    EXPECT_FALSE(std::filesystem::exists(temp));
    {
        staged_file s(dir / "a.txt");
        radx::test::write_bytes(s.temp_path(), {'y'});
        s.commit();
    }
    EXPECT_EQ(list_files(dir.path()), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(read_text(dir / "a.txt"), "y");
}

TEST(OutputExtension, CaseAndTifAlias) {
    const struct {
        const char *name, *want;
    } cases[] = {{"a.TIFF", ".tiff"}, {"a.tif", ".tiff"}, {"b.Npy", ".npy"}, {"c", ""}, {"d.csv", ".csv"}, {"e.png.raw", ".raw"}};
    for (const auto &c : cases) EXPECT_EQ(output_extension(c.name), c.want) << c.name;
}

}  // namespace
}  // namespace radx::cli
