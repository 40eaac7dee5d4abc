// Buffers are sized from the resolution the plug-in reports; a resolution
// whose buffers would not fit the interface's signed 32-bit byte counts is
// refused before anything is allocated.
#include "image.h"

#include <cstdint>
#include <fstream>
#include <limits>

#include "failure.h"

namespace radx::cli {

// Measures the file by seeking to its end and checks that size before allocating, so an oversized
// file is refused without costing memory. A folder gets its own message instead of a generic read
// error.
std::vector<uint8_t> read_file(const std::filesystem::path &file) {
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) throw failure(file.string() + ": is a folder, not a file");
    std::ifstream f(file, std::ios::binary);
    if (!f) throw failure(file.string() + ": cannot open");
    f.seekg(0, std::ios::end);
    const std::streamoff size = f.tellg();
    // tellg gives -1 when the stream cannot report a position, which would otherwise turn into a
    // huge size_t below.
    if (size < 0) throw failure(file.string() + ": cannot read");
    // The cap is the signed 32-bit length that radx_create_from_rjpeg takes in open().
    if (size > std::numeric_limits<int32_t>::max())
        throw failure(file.string() + ": too large for an R-JPEG (" + std::to_string(size) + " bytes)");
    f.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // A short read sets the stream's failbit, so a file that shrank after it was measured is
    // caught by the next check.
    f.read(reinterpret_cast<char *>(bytes.data()), size);
    if (!f) throw failure(file.string() + ": cannot read");
    return bytes;
}

// Both constructors end in open(), so the size cap and the resolution checks apply whichever way
// the bytes arrive.
image::image(const std::filesystem::path &file) : file_(file) { open(read_file(file)); }

image::image(const std::filesystem::path &file, const std::vector<uint8_t> &bytes) : file_(file) { open(bytes); }

// Creates the library context and then asks for the resolution. A resolution that is zero, or
// whose float buffers would overflow int32, is refused here, and byte_size depends on that bound.
void image::open(const std::vector<uint8_t> &bytes) {
    // read_file caps the size; bytes handed in directly are checked here.
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw failure(file_.string() + ": too large for an R-JPEG");
    RADX_CONTEXT_t *h = nullptr;
    const RADX_STATUS_t s = radx_create_from_rjpeg(bytes.data(), static_cast<int32_t>(bytes.size()), &h);
    check(s, "radx_create_from_rjpeg");
    // A success status with no handle would send every later call a null context, so it is turned
    // into a failure here.
    if (h == nullptr) throw failure(file_.string() + ": radx_create_from_rjpeg returned no handle");
    handle_ = h;
    const RADX_STATUS_t r = radx_get_rjpeg_resolution(handle_, &res_);
    if (r != RADX_SUCCESS || res_.width == 0 || res_.height == 0 ||
        pixels() > static_cast<size_t>(std::numeric_limits<int32_t>::max()) / 4) {
        // An exception thrown from a constructor skips ~image, so the handle must be destroyed
        // here; nulling it keeps the object's state consistent.
        radx_destroy(handle_);
        handle_ = nullptr;
        // A failed query is reported with the library's own status. Only a successful query with
        // an unusable size falls through to the RADX_ERROR_SIZE failure.
        check(r, "radx_get_rjpeg_resolution");
        throw failure(file_.string() + ": unusable resolution " + std::to_string(res_.width) + "x" +
                          std::to_string(res_.height),
                      RADX_ERROR_SIZE);
    }
}

image::~image() {
    if (handle_ != nullptr) radx_destroy(handle_);
}

void image::check(RADX_STATUS_t status, const char *call) const {
    if (status == RADX_SUCCESS) return;
    // A positive non-success status is recorded as -1, so a library-caused failure never carries
    // 0, which means "no library status".
    throw failure(file_.string() + ": " + call + " failed: " + status_name(status), status < 0 ? status : -1);
}

// Every call here passes 2, 3 or 4 bytes per pixel, and open() kept pixels() at most a quarter of
// INT32_MAX, so the cast cannot overflow.
int32_t image::byte_size(size_t bytes_per_pixel) const {
    return static_cast<int32_t>(pixels() * bytes_per_pixel);   // bounded in open()
}

RADX_RJPEG_VERSION_t image::rjpeg_version() const {
    RADX_RJPEG_VERSION_t v{};
    check(radx_get_rjpeg_version(handle_, &v), "radx_get_rjpeg_version");
    return v;
}

RADX_MEASUREMENT_PARAMS_t image::measurement_params() const {
    RADX_MEASUREMENT_PARAMS_t p{};
    check(radx_get_measurement_params(handle_, &p), "radx_get_measurement_params");
    return p;
}

RADX_MEASUREMENT_PARAMS_RANGE_t image::measurement_params_range() const {
    RADX_MEASUREMENT_PARAMS_RANGE_t r{};
    check(radx_get_measurement_params_range(handle_, &r), "radx_get_measurement_params_range");
    return r;
}

RADX_PSEUDO_COLOR_t image::pseudo_color() const {
    RADX_PSEUDO_COLOR_t p = 0;
    check(radx_get_pseudo_color(handle_, &p), "radx_get_pseudo_color");
    return p;
}

RADX_COLOR_BAR_t image::color_bar() const {
    RADX_COLOR_BAR_t c{};
    check(radx_get_color_bar(handle_, &c), "radx_get_color_bar");
    return c;
}

// Not const, because it may render. The rendered picture is thrown away; only the plug-in's side
// effect of computing the range matters. A second NOT_READY is reported as a failure by check.
RADX_COLOR_BAR_t image::color_bar_adaptive() {
    RADX_COLOR_BAR_t c{};
    RADX_STATUS_t s = radx_get_color_bar_adaptive_params(handle_, &c);
    if (s == RADX_ERROR_NOT_READY) {
        // Some plug-ins compute the automatic range while rendering.
        render();
        s = radx_get_color_bar_adaptive_params(handle_, &c);
    }
    check(s, "radx_get_color_bar_adaptive_params");
    return c;
}

RADX_ISOTHERM_t image::isotherm() const {
    RADX_ISOTHERM_t i{};
    check(radx_get_isotherm(handle_, &i), "radx_get_isotherm");
    return i;
}

RADX_ENHANCEMENT_PARAMS_t image::enhancement_params() const {
    RADX_ENHANCEMENT_PARAMS_t e{};
    check(radx_get_enhancement_params(handle_, &e), "radx_get_enhancement_params");
    return e;
}

RADX_PSEUDO_COLOR_LUT_t image::pseudo_color_lut() const {
    RADX_PSEUDO_COLOR_LUT_t lut{};
    check(radx_get_pseudo_color_lut(handle_, &lut), "radx_get_pseudo_color_lut");
    return lut;
}

void image::set_measurement_params(const RADX_MEASUREMENT_PARAMS_t &p) {
    check(radx_set_measurement_params(handle_, &p), "radx_set_measurement_params");
}
void image::set_pseudo_color(RADX_PSEUDO_COLOR_t p) { check(radx_set_pseudo_color(handle_, p), "radx_set_pseudo_color"); }
void image::set_color_bar(const RADX_COLOR_BAR_t &c) { check(radx_set_color_bar(handle_, &c), "radx_set_color_bar"); }
void image::set_isotherm(const RADX_ISOTHERM_t &i) { check(radx_set_isotherm(handle_, &i), "radx_set_isotherm"); }
void image::set_enhancement_params(const RADX_ENHANCEMENT_PARAMS_t &e) {
    check(radx_set_enhancement_params(handle_, &e), "radx_set_enhancement_params");
}

rgb_image image::render() {
    // Three bytes per pixel, row by row. byte_size(3) tells the library the exact length of the
    // buffer it fills.
    rgb_image out{res_.width, res_.height, std::vector<uint8_t>(pixels() * 3)};
    check(radx_process(handle_, out.rgb.data(), byte_size(3)), "radx_process");
    return out;
}

// One float per pixel, so the library is given byte_size(4) for a buffer of pixels() floats.
raster<float> image::temperatures() {
    raster<float> out{res_.width, res_.height, std::vector<float>(pixels())};
    check(radx_measure_ex(handle_, out.pixels.data(), byte_size(4)), "radx_measure_ex");
    return out;
}

// Two bytes per pixel; the buffer and the length passed both come from the resolution stored in
// open().
raster<int16_t> image::temperature_tenths() {
    raster<int16_t> out{res_.width, res_.height, std::vector<int16_t>(pixels())};
    check(radx_measure(handle_, out.pixels.data(), byte_size(2)), "radx_measure");
    return out;
}

raster<float> image::stretched() {
    raster<float> out{res_.width, res_.height, std::vector<float>(pixels())};
    check(radx_process_strech(handle_, out.pixels.data(), byte_size(4)), "radx_process_strech");
    return out;
}

// Two bytes per pixel, the same sizing rule as the other readers.
raster<uint16_t> image::raw() {
    raster<uint16_t> out{res_.width, res_.height, std::vector<uint16_t>(pixels())};
    check(radx_get_original_raw(handle_, out.pixels.data(), byte_size(2)), "radx_get_original_raw");
    return out;
}

}  // namespace radx::cli
