// Renders second-family sample files through libradx to PNG, for a look
// with the eye: `vexa_render_png OUTDIR` writes one picture per sample.
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include <radx/radx.h>
#include "samples.h"

namespace {

// Renders each second-family sample through libradx into a PNG for visual inspection. For every
// sample, main creates a context and reads the resolution. It renders with radx_process into an
// RGB buffer of that size and writes it as an 8-bit RGB PNG named after the sample. Successes
// print the path, failures print the status to stderr, and the exit code is 1 if any sample
// failed.
bool write_png(const std::string &path, uint32_t width, uint32_t height, const std::vector<uint8_t> &rgb) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by longjmp back to this setjmp, which releases the structures and the
    // file and returns false.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // One row is width * 3 bytes of RGB.
    for (uint32_t y = 0; y < height; ++y) png_write_row(png, rgb.data() + size_t{y} * width * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    const std::string dir = argc > 1 ? argv[1] : ".";
    int failures = 0;
    for (const auto &s : radx::samples::vexa_samples()) {
        RADX_CONTEXT_t *h = nullptr;
        int32_t rc = radx_create_from_rjpeg(s.data.data(), static_cast<int32_t>(s.data.size()), &h);
        RADX_RESOLUTION_t r{};
        if (rc == 0) rc = radx_get_rjpeg_resolution(h, &r);
        // When create or the resolution query failed, r stays 0 x 0 and the buffer is empty; the
        // nonzero rc skips rendering.
        std::vector<uint8_t> rgb(size_t{r.width} * r.height * 3);
        if (rc == 0) rc = radx_process(h, rgb.data(), static_cast<int32_t>(rgb.size()));
        // Replaces the extension with .png. A name without a dot keeps its whole name, since
        // substr with npos takes everything.
        const std::string path = dir + "/" + s.name.substr(0, s.name.rfind('.')) + ".png";
        if (rc == 0 && write_png(path, r.width, r.height, rgb)) {
            std::printf("%s\n", path.c_str());
        } else {
            std::fprintf(stderr, "%s: status %d\n", s.name.c_str(), rc);
            ++failures;
        }
        // The handle is released on every path, including failed rendering.
        if (h != nullptr) radx_destroy(h);
    }
    return failures == 0 ? 0 : 1;
}
