// Helpers of the tool's tests: a scratch folder, running a program through
// the shell with its outputs and exit status captured, and readers that
// take the tool's outputs back through libpng and libtiff.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace radx::test {

namespace fs = std::filesystem;

// A fresh folder below the system's temporary folder, removed afterwards.
class scratch_dir {
public:
    scratch_dir();
    ~scratch_dir();
    const fs::path &path() const { return path_; }
    fs::path operator/(const std::string &name) const { return path_ / name; }

private:
    fs::path path_;
};

struct run_result {
    int status = -1;   // the program's exit status
    std::string out, err;
};

// Runs `program` with `args` (each quoted for the shell).
run_result run(const std::string &program, const std::vector<std::string> &args);

std::string read_text(const fs::path &p);
std::vector<uint8_t> read_bytes(const fs::path &p);
void write_bytes(const fs::path &p, const std::vector<uint8_t> &data);

struct png_picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
};
// Fails the test (and returns an empty image) unless it is 8-bit RGB.
png_picture read_png(const fs::path &p);

struct tiff_image {
    uint32_t width = 0, height = 0;
    uint16_t bits = 0, sample_format = 0, samples = 0;
    uint16_t compression = 0, predictor = 0;
    std::vector<uint8_t> data;   // rows back to back
};
tiff_image read_tiff(const fs::path &p);

struct npy_image {
    std::string descr;
    std::vector<size_t> shape;
    std::vector<uint8_t> data;
};
npy_image read_npy(const fs::path &p);

template <class T>
std::vector<T> as_values(const std::vector<uint8_t> &bytes) {
    std::vector<T> v(bytes.size() / sizeof(T));
    std::memcpy(v.data(), bytes.data(), v.size() * sizeof(T));
    return v;
}

// Files below `dir`, relative and sorted.
std::vector<std::string> list_files(const fs::path &dir);

}  // namespace radx::test
