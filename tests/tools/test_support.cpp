/*
 * Implements the test helpers declared in test_support.h: unique scratch folders, a shell runner
 * and readers for the tool's output formats. run builds one shell command with every word
 * single-quoted, sends stdout, stderr and the exit status into files in its own scratch folder,
 * reads them back and lets that folder be removed when it returns. The PNG, TIFF and .npy readers
 * report a problem as a non-fatal gtest failure and return an empty or partly filled image instead
 * of throwing, so the calling test goes on and fails on its own comparisons.
 */
#include "test_support.h"

#include <png.h>
#include <tiffio.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

namespace radx::test {

scratch_dir::scratch_dir() {
    // A shared counter plus a random number keep folder names apart between scratch_dirs of one
    // run and between test processes.
    static std::atomic<int> counter{0};
    std::random_device rd;
    path_ = fs::temp_directory_path() /
            ("radx_cli_test_" + std::to_string(rd()) + "_" + std::to_string(counter++));
    fs::create_directories(path_);
}

scratch_dir::~scratch_dir() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

namespace {
// Wraps s in single quotes for a POSIX shell; each ' inside becomes '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s'.
std::string quote(const std::string &s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}
}  // namespace

run_result run(const std::string &program, const std::vector<std::string> &args) {
    scratch_dir io;
    std::string cmd = quote(program);
    for (const auto &a : args) cmd += " " + quote(a);
    const auto out = io / "out", err = io / "err", rc = io / "rc";
    // The shell reports the exit status; no wait-status decoding here.
    cmd += " >" + quote(out.string()) + " 2>" + quote(err.string()) + " </dev/null; echo $? >" + quote(rc.string());
    run_result r;
    // If the shell cannot be started, the result keeps status -1 and empty outputs.
    if (std::system(cmd.c_str()) == -1) return r;
    r.out = read_text(out);
    r.err = read_text(err);
    // rc holds the decimal status echoed by the shell and a newline, where atoi stops.
    r.status = std::atoi(read_text(rc).c_str());
    return r;
}

std::string read_text(const fs::path &p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::vector<uint8_t> read_bytes(const fs::path &p) {
    const std::string s = read_text(p);
    return {s.begin(), s.end()};
}

void write_bytes(const fs::path &p, const std::vector<uint8_t> &data) {
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
}

png_picture read_png(const fs::path &p) {
    png_picture img;
    ::png_image ctl;
    // The simplified libpng API needs a zeroed control struct with its version set before
    // begin_read.
    std::memset(&ctl, 0, sizeof ctl);
    ctl.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&ctl, p.c_str())) {
        ADD_FAILURE() << "not a PNG: " << p;
        return img;
    }
    // A format other than plain RGB is flagged, yet decoding still converts to RGB, so the buffer
    // sized by PNG_IMAGE_SIZE after the format is set matches what finish_read writes.
    EXPECT_EQ(ctl.format, PNG_FORMAT_RGB) << p;
    ctl.format = PNG_FORMAT_RGB;
    img.width = ctl.width;
    img.height = ctl.height;
    img.rgb.resize(PNG_IMAGE_SIZE(ctl));
    // Row stride 0 asks for tightly packed rows; no background or colormap is passed.
    if (!png_image_finish_read(&ctl, nullptr, img.rgb.data(), 0, nullptr)) {
        ADD_FAILURE() << "cannot decode " << p;
        return {};
    }
    return img;
}

tiff_image read_tiff(const fs::path &p) {
    tiff_image img;
    TIFF *t = TIFFOpen(p.c_str(), "r");
    if (t == nullptr) {
        ADD_FAILURE() << "not a TIFF: " << p;
        return img;
    }
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &img.width);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &img.height);
    // The defaulted reads fill in the TIFF default when a file omits the tag.
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &img.bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &img.sample_format);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &img.samples);
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &img.compression);
    // Only codecs that take a predictor know the tag.
    img.predictor = PREDICTOR_NONE;
    if (img.compression != COMPRESSION_NONE) TIFFGetFieldDefaulted(t, TIFFTAG_PREDICTOR, &img.predictor);
    const tmsize_t line = TIFFScanlineSize(t);
    // Rows lie back to back at TIFFScanlineSize bytes each; a failed read stops the loop and
    // leaves later rows zero.
    img.data.resize(static_cast<size_t>(line) * img.height);
    for (uint32_t y = 0; y < img.height; ++y)
        if (TIFFReadScanline(t, img.data.data() + static_cast<size_t>(line) * y, y, 0) != 1) {
            ADD_FAILURE() << "cannot read row " << y << " of " << p;
            break;
        }
    TIFFClose(t);
    return img;
}

npy_image read_npy(const fs::path &p) {
    npy_image img;
    const auto b = read_bytes(p);
    if (b.size() < 10 || std::memcmp(b.data(), "\x93NUMPY\x01\x00", 8) != 0) {
        ADD_FAILURE() << "not a version 1.0 .npy: " << p;
        return img;
    }
    // The header length is a little-endian 16-bit value at bytes 8 and 9; the 10-byte preamble
    // plus header must fill a multiple of 64 bytes.
    const size_t header = b[8] | size_t{b[9]} << 8;
    EXPECT_EQ((10 + header) % 64, 0u) << "header padding";
    // min clips the dictionary and the data start to the file size, so a header length past the
    // end reads no further than the bytes present.
    const std::string dict(b.begin() + 10, b.begin() + static_cast<long>(std::min(b.size(), 10 + header)));
    EXPECT_EQ(dict.back(), '\n');
    std::smatch m;
    if (std::regex_search(dict, m, std::regex("'descr': '([^']*)'"))) img.descr = m[1];
    EXPECT_NE(dict.find("'fortran_order': False"), std::string::npos);
    // Only two-dimensional shapes match; otherwise shape stays empty.
    if (std::regex_search(dict, m, std::regex("'shape': \\((\\d+), (\\d+)\\)")))
        img.shape = {std::stoul(m[1]), std::stoul(m[2])};
    img.data.assign(b.begin() + static_cast<long>(std::min(b.size(), 10 + header)), b.end());
    return img;
}

std::vector<std::string> list_files(const fs::path &dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file()) out.push_back(fs::relative(it->path(), dir).generic_string());
    // generic_string gives / separators and sorting makes the list independent of directory order.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace radx::test
