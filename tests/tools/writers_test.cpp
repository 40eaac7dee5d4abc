// The output writers, read back through libpng, libtiff and a plain .npy
// reader; expected bytes are written out by hand.
#include <gtest/gtest.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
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

// Row-major: the first row holds -18.5, 0 and 140.25, the second 0.1, -273.15 and 1e-07.
raster<float> float_sample() {
    // 3 x 2, with a negative value, a tiny one and a fraction that is not a
    // short decimal in binary.
    return {3, 2, {-18.5f, 0.0f, 140.25f, 0.1f, -273.15f, 1e-07f}};
}

TEST(PngWriter, ReadsBackSizeAndEveryByte) {
    scratch_dir dir;
    rgb_image img{3, 2, {}};
    // Bytes i * 14 + 1 for i from 0 to 17 run 1, 15, ..., 239, all distinct, so a swapped channel
    // or shifted row shows.
    for (int i = 0; i < 18; ++i) img.rgb.push_back(static_cast<uint8_t>(i * 14 + 1));
    write_png(dir / "p.png", img);
    const auto back = radx::test::read_png(dir / "p.png");
    EXPECT_EQ(back.width, 3u);
    EXPECT_EQ(back.height, 2u);
    EXPECT_EQ(back.rgb, img.rgb);
    // Only p.png remains, so the writer leaves no staging file behind.
    EXPECT_EQ(list_files(dir.path()), std::vector<std::string>{"p.png"});
}

// The row filter bytes of a PNG's image data, inflated with zlib.
std::vector<uint8_t> png_row_filters(const std::string &png, uint32_t width, uint32_t height) {
    std::string idat;
    // Walks the chunks after the 8-byte signature: each has a 4-byte big-endian length, a 4-byte
    // type, its data and a 4-byte CRC, hence the step of 12 + length; the data of all IDAT chunks
    // are joined.
    for (size_t at = 8; at + 12 <= png.size();) {
        const auto *b = reinterpret_cast<const uint8_t *>(png.data() + at);
        const size_t length = size_t{b[0]} << 24 | size_t{b[1]} << 16 | size_t{b[2]} << 8 | b[3];
        if (png.compare(at + 4, 4, "IDAT") == 0) idat += png.substr(at + 8, length);
        at += 12 + length;
    }
    // Each row inflates to one filter byte plus 3 bytes per pixel, 304 bytes for width 101.
    const size_t stride = 1 + size_t{width} * 3;
    std::vector<uint8_t> raw(stride * height);
    uLongf size = raw.size();
    EXPECT_EQ(uncompress(raw.data(), &size, reinterpret_cast<const Bytef *>(idat.data()), idat.size()), Z_OK);
    // An exact size shows the inflated data hold precisely height rows of this stride.
    EXPECT_EQ(size, raw.size());
    std::vector<uint8_t> filters;
    // The first byte of each row is its filter type.
    for (uint32_t y = 0; y < height; ++y) filters.push_back(raw[y * stride]);
    return filters;
}

// Smooth bands with a few hundred colors, as a pseudo-colored rendering,
// and some noise so that the levels differ.
rgb_image rendering_like(uint32_t w, uint32_t h) {
    rgb_image img{w, h, std::vector<uint8_t>(size_t{w} * h * 3)};
    uint32_t noise = 12345;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // A linear congruential step; noise >> 30 adds 0 to 3 to the band value, and the
            // channels are v, its complement and v squared scaled back to a byte.
            noise = noise * 1664525u + 1013904223u;
            const uint32_t v = (x * 7 + y * 3 + (noise >> 30)) % 256;
            uint8_t *p = &img.rgb[(size_t{y} * w + x) * 3];
            p[0] = static_cast<uint8_t>(v);
            p[1] = static_cast<uint8_t>(255 - v);
            p[2] = static_cast<uint8_t>((v * v) >> 8);
        }
    return img;
}

TEST(PngWriter, EveryLevelWithAndWithoutRowFiltersReadsBackEqual) {
    scratch_dir dir;
    const rgb_image img = rendering_like(101, 37);
    // Ten levels each with and without filters, plus the former and the default settings:
    // twenty-two in all.
    std::vector<png_settings> all;
    for (int level = 0; level <= 9; ++level)
        for (bool filter : {false, true}) all.push_back({level, filter});
    all.push_back(former_png_settings);
    all.push_back(png_settings{});
    for (const auto &s : all) {
        SCOPED_TRACE("level " + std::to_string(s.level) + (s.filter_rows ? " filtered" : " unfiltered"));
        const std::string bytes = encode_png(img, s);
        // The name depends only on level and filter, so a later setting may reuse a file; each
        // file is checked before it is replaced.
        const auto name = "p" + std::to_string(s.level) + (s.filter_rows ? "f" : "") + ".png";
        write_png(dir / name, img, s);
        // write_png must store exactly the bytes encode_png returns for the same settings.
        EXPECT_EQ(read_bytes(dir / name), std::vector<uint8_t>(bytes.begin(), bytes.end()));
        const auto back = radx::test::read_png(dir / name);
        EXPECT_EQ(back.width, img.width);
        EXPECT_EQ(back.height, img.height);
        EXPECT_EQ(back.rgb, img.rgb);
        // Unfiltered means every row's filter byte is 0; libpng's adaptive
        // choice picks other filters for this picture.
        const auto filters = png_row_filters(bytes, img.width, img.height);
        const bool any_filter = std::any_of(filters.begin(), filters.end(), [](uint8_t f) { return f != 0; });
        EXPECT_EQ(any_filter, s.filter_rows);
    }
    // The default settings are default_level without row filters.
    EXPECT_EQ(png_settings{}.level, png_settings::default_level);
    EXPECT_FALSE(png_settings{}.filter_rows);
}

TEST(PngWriter, LevelAboveNineIsRefused) {
    scratch_dir dir;
    // Levels run 0 to 9; 10 makes both the encoder and the file writer throw.
    EXPECT_THROW(encode_png(rendering_like(4, 4), png_settings{10, false}), failure);
    EXPECT_THROW(write_png(dir / "p.png", rendering_like(4, 4), png_settings{10, false}), failure);
    // Neither refused call leaves a target or a staging file.
    EXPECT_EQ(list_files(dir.path()), std::vector<std::string>{});
}

// Several strips of every sample type, with the values that a byte-wise
// predictor could get wrong: NaN with a payload, infinities, negative zero,
// subnormals and the integer extremes.
TEST(TiffWriter, EveryCompressionAndSampleTypeReadsBackEqual) {
    scratch_dir dir;
    const uint32_t w = 131, h = 70;
    raster<float> f{w, h, std::vector<float>(size_t{w} * h)};
    raster<int16_t> s{w, h, std::vector<int16_t>(size_t{w} * h)};
    raster<uint16_t> u{w, h, std::vector<uint16_t>(size_t{w} * h)};
    uint32_t noise = 99;
    // Floats rise along the row with 0 to 15 hundredths of noise, int16 values span negative and
    // positive with 0 to 7 of noise, and uint16 values rise by row with 0 to 3.
    for (size_t i = 0; i < f.pixels.size(); ++i) {
        noise = noise * 1664525u + 1013904223u;
        f.pixels[i] = 20.0f + static_cast<float>(i % w) * 0.37f + static_cast<float>(noise >> 28) * 0.01f;
        s.pixels[i] = static_cast<int16_t>(static_cast<int32_t>(i % w) * 5 - 300 + static_cast<int32_t>(noise >> 29));
        u.pixels[i] = static_cast<uint16_t>(29315 + (i / w) * 3 + (noise >> 30));
    }
    uint32_t nan_bits = 0x7FC01234u;
    float payload_nan;
    std::memcpy(&payload_nan, &nan_bits, sizeof payload_nan);
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), payload_nan,
                              std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                              -0.0f, std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(),
                              -std::numeric_limits<float>::max(), -273.15f};
    // 977 spreads the nine specials over distinct pixels: the largest index, 8 * 977 = 7816, is
    // below the 9170 pixels, so none wraps onto another.
    for (size_t i = 0; i < std::size(specials); ++i) f.pixels[i * 977 % f.pixels.size()] = specials[i];
    // The integer extremes sit at pixels 5 to 8, away from the float specials.
    s.pixels[5] = -32768;
    s.pixels[6] = 32767;
    u.pixels[7] = 0;
    u.pixels[8] = 65535;

    // Copies a raster's pixels as host-order bytes, the layout read_tiff hands back.
    const auto bytes_of = [](const auto &r) {
        const auto *p = reinterpret_cast<const uint8_t *>(r.pixels.data());
        return std::vector<uint8_t>(p, p + r.pixels.size() * sizeof(r.pixels[0]));
    };
    // none comes first, so none_f.tiff already exists when the compressed float files are compared
    // with it.
    const struct {
        tiff_compression c;
        const char *name;
        uint16_t tag;
    } compressions[] = {{tiff_compression::none, "none", COMPRESSION_NONE},
                        {tiff_compression::deflate, "deflate", COMPRESSION_ADOBE_DEFLATE},
                        {tiff_compression::lzw, "lzw", COMPRESSION_LZW}};
    for (const auto &c : compressions) {
        SCOPED_TRACE(c.name);
        const std::string base = c.name;
        write_tiff(dir / (base + "_f.tiff"), f, c.c);
        write_tiff(dir / (base + "_s.tiff"), s, c.c);
        write_tiff(dir / (base + "_u.tiff"), u, c.c);
        const struct {
            std::string name;
            uint16_t bits, format, predictor;
            std::vector<uint8_t> bytes;
        } cases[] = {
            {base + "_f.tiff", 32, SAMPLEFORMAT_IEEEFP, PREDICTOR_FLOATINGPOINT, bytes_of(f)},
            {base + "_s.tiff", 16, SAMPLEFORMAT_INT, PREDICTOR_HORIZONTAL, bytes_of(s)},
            {base + "_u.tiff", 16, SAMPLEFORMAT_UINT, PREDICTOR_HORIZONTAL, bytes_of(u)},
        };
        for (const auto &k : cases) {
            SCOPED_TRACE(k.name);
            const auto t = radx::test::read_tiff(dir / k.name);
            EXPECT_EQ(t.width, w);
            EXPECT_EQ(t.height, h);
            EXPECT_EQ(t.bits, k.bits);
            EXPECT_EQ(t.sample_format, k.format);
            EXPECT_EQ(t.compression, c.tag);
            // Uncompressed files carry no predictor, which read_tiff reports as PREDICTOR_NONE;
            // compressed ones use the floating-point predictor for floats and the horizontal one
            // for integers.
            EXPECT_EQ(t.predictor, c.c == tiff_compression::none ? PREDICTOR_NONE : k.predictor);
            // EXPECT_TRUE on == avoids printing thousands of bytes on a mismatch.
            EXPECT_TRUE(t.data == k.bytes);
        }
        if (c.c != tiff_compression::none) {
            // Compression must actually shrink the float data below the uncompressed file.
            EXPECT_LT(std::filesystem::file_size(dir / (base + "_f.tiff")), std::filesystem::file_size(dir / "none_f.tiff"));
        }
    }
}

TEST(TiffWriter, FloatSignedAndUnsignedSampleFormats) {
    scratch_dir dir;
    const auto f = float_sample();
    const raster<int16_t> s{2, 2, {-32768, -1, 0, 32767}};
    const raster<uint16_t> u{2, 1, {0, 65535}};
    write_tiff(dir / "f.tiff", f);
    // The .tif name checks that the short extension is accepted.
    write_tiff(dir / "s.tif", s);
    write_tiff(dir / "u.tiff", u);

    // Integer bytes are little-endian: -32768 is 00 80, -1 is FF FF, 32767 is FF 7F; the float
    // case takes the sample's six floats, 24 bytes, as they lie in memory.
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
        // Every output is a single channel.
        EXPECT_EQ(t.samples, 1);
        EXPECT_EQ(t.bits, c.bits);
        EXPECT_EQ(t.sample_format, c.format);
        EXPECT_EQ(t.data, c.bytes);   // libtiff hands back host order: little-endian here
    }
}

TEST(NpyWriter, HeaderShapeAndLittleEndianData) {
    scratch_dir dir;
    // raster{1, 2, ...} is width 1 and height 2, so its shape reads back as (2, 1).
    write_npy(dir / "f.npy", raster<float>{1, 2, {1.0f, -2.0f}});
    write_npy(dir / "s.npy", raster<int16_t>{3, 1, {-2, 0, 258}});
    write_npy(dir / "u.npy", raster<uint16_t>{1, 1, {0x1234}});
    // 1.0f is 0x3F800000 and -2.0f is 0xC0000000, stored low byte first; 258 is 0x0102, giving 02
    // 01, and -2 gives FE FF.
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
    // One line per raster row; floats print in the shortest form that reads back, so 0.1 stays
    // 0.1, zero prints as 0 and 1e-7 as 1e-07.
    EXPECT_EQ(read_text(dir / "f.csv"), "-18.5,0,140.25\n0.1,-273.15,1e-07\n");
    EXPECT_EQ(read_text(dir / "s.csv"), "-32768,5\n0,1234\n");
}

TEST(RawWriter, LittleEndianWithoutHeader) {
    scratch_dir dir;
    write_raw(dir / "f.raw", raster<float>{2, 1, {1.0f, -0.0f}});
    write_raw(dir / "s.raw", raster<int16_t>{1, 1, {-2}});
    write_raw(dir / "u.raw", raster<uint16_t>{2, 1, {0x1234, 0xFFFF}});
    // -0.0f keeps its sign bit, so its last byte is 0x80.
    EXPECT_EQ(read_bytes(dir / "f.raw"), (std::vector<uint8_t>{0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x80}));
    EXPECT_EQ(read_bytes(dir / "s.raw"), (std::vector<uint8_t>{0xFE, 0xFF}));
    EXPECT_EQ(read_bytes(dir / "u.raw"), (std::vector<uint8_t>{0x34, 0x12, 0xFF, 0xFF}));
}

TEST(Writers, FailureLeavesNoFileAndKeepsAnOlderOne) {
    scratch_dir dir;
    // An unwritable target: a folder that does not exist.
    EXPECT_THROW(write_tiff(dir / "missing" / "t.tiff", float_sample()), failure);
    EXPECT_THROW(write_png(dir / "missing" / "p.png", rgb_image{1, 1, {1, 2, 3}}), failure);
    // Each writer refuses a target whose folder is missing.
    EXPECT_THROW(write_npy(dir / "missing" / "n.npy", float_sample()), failure);
    // An inconsistent picture must not replace a good file of that name.
    radx::test::write_bytes(dir / "old.png", {'o', 'l', 'd'});
    // The picture claims 2 x 2, 12 bytes, but holds 3; the TIFF below claims 4 pixels but holds 1.
    EXPECT_THROW(write_png(dir / "old.png", rgb_image{2, 2, {1, 2, 3}}), failure);
    EXPECT_THROW(write_tiff(dir / "t.tiff", raster<float>{2, 2, {1.0f}}), failure);
    EXPECT_EQ(read_text(dir / "old.png"), "old");
    // No target and no staging file remain from any failed write.
    EXPECT_EQ(list_files(dir.path()), std::vector<std::string>{"old.png"});
}

TEST(StagedFile, TemporaryBesideTargetRemovedUnlessCommitted) {
    scratch_dir dir;
    std::filesystem::path temp;
    {
        // The scope ends without commit, so the destructor removes the staging file.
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
        // commit turns the staged content into a.txt; afterwards only a.txt remains, holding y.
        s.commit();
    }
    EXPECT_EQ(list_files(dir.path()), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(read_text(dir / "a.txt"), "y");
}

TEST(OutputExtension, CaseAndTifAlias) {
    // Extensions are lowercased, .tif maps to .tiff, only the last extension counts, and a name
    // without one gives an empty string.
    const struct {
        const char *name, *want;
    } cases[] = {{"a.TIFF", ".tiff"}, {"a.tif", ".tiff"}, {"b.Npy", ".npy"}, {"c", ""}, {"d.csv", ".csv"}, {"e.png.raw", ".raw"}};
    for (const auto &c : cases) EXPECT_EQ(output_extension(c.name), c.want) << c.name;
}

}  // namespace
}  // namespace radx::cli
