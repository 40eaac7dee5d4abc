// Composes synthetic R-JPEG files for tests, demos and the `radx sample`
// command: SOI, an APP1 EXIF block, any sequence of APPn segments (payloads
// longer than one segment are split automatically) and a real baseline JPEG
// picture encoded from a caller-given preview. Files open in any JPEG reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace radx::samples {

using bytes = std::vector<uint8_t>;

enum class byte_order { little, big };

// How PixelXDimension / PixelYDimension are stored.
enum class dimension_type { long_type, short_type };

// ASCII values of 4 bytes or fewer (NUL included) sit in the entry's own
// value field, as TIFF requires; longer ones at an offset.
struct exif_options {
    byte_order order = byte_order::little;
    dimension_type dimensions = dimension_type::long_type;
    bool nul_terminate = true;    // count includes a trailing NUL
    bool with_exif_ifd = true;    // write the Exif IFD holding the dimensions
};

// Largest payload of one APPn segment: 65535 minus the 2 length bytes.
inline constexpr size_t max_segment_payload = 65533;

class rjpeg_writer {
public:
    // APP1 "Exif\0\0" block with IFD0 Make and Model and an Exif IFD with the
    // pixel dimensions. Written right after SOI.
    rjpeg_writer &exif(const std::string &make, const std::string &model, uint32_t width,
                       uint32_t height, const exif_options &options = {});

    // A raw APP1 payload (for example XMP) placed before the EXIF block.
    rjpeg_writer &app1_before_exif(const bytes &payload);

    // Puts a JFIF APP0 segment first, right after SOI (before any APP1).
    rjpeg_writer &jfif_first();

    // Appends APPn (n = 0..15) carrying `payload`; a payload longer than
    // max_segment_payload is split over consecutive segments of the same
    // marker. An empty payload writes one segment of length 2.
    rjpeg_writer &app(int n, const bytes &payload);

    // Appends APPn with the payload split at exactly the given chunk size.
    rjpeg_writer &app_split(int n, const bytes &payload, size_t chunk);

    // Appends a segment verbatim: marker byte, then the given length field
    // and payload with no checks, for hostile-input tests.
    rjpeg_writer &raw_segment(uint8_t marker, uint16_t length_field, const bytes &payload);

    // The picture after the segments: 8-bit gray (1 byte a pixel) or RGB
    // (3 bytes a pixel), encoded as baseline JPEG. Without a preview a small
    // mid-gray picture of the EXIF size is encoded.
    rjpeg_writer &preview_gray(uint32_t width, uint32_t height, const bytes &pixels);
    rjpeg_writer &preview_rgb(uint32_t width, uint32_t height, const bytes &pixels);

    // The whole file. Segment order: SOI, the JFIF APP0 when asked for, APP1
    // segments given with app1_before_exif, the EXIF APP1, the APPn segments in call order, then
    // the encoded picture without its own SOI and APP0.
    bytes build() const;

private:
    struct segment {
        uint8_t marker;
        bytes payload;
        bool verbatim = false;
        uint16_t length_field = 0;
    };
    bool jfif_first_ = false;
    std::vector<bytes> pre_exif_;
    bytes exif_payload_;
    bool has_exif_ = false;
    uint32_t exif_width_ = 0, exif_height_ = 0;
    std::vector<segment> segments_;
    uint32_t preview_width_ = 0, preview_height_ = 0;
    int preview_components_ = 0;
    bytes preview_;
};

// Builds only the APP1 payload ("Exif\0\0" + TIFF) of rjpeg_writer::exif,
// for tests that need to corrupt it.
bytes exif_payload(const std::string &make, const std::string &model, uint32_t width,
                   uint32_t height, const exif_options &options = {});

// Little-endian field writers for building vendor payloads.
void put_u16le(bytes &b, size_t offset, uint16_t v);
void put_u32le(bytes &b, size_t offset, uint32_t v);
void put_f32le(bytes &b, size_t offset, float v);

// Writes `data` to `path`; false on failure.
bool write_file(const std::string &path, const bytes &data);

}  // namespace radx::samples
