// The oracle's steps follow the design one for one, in its order and with
// its parameters; where the design leaves a choice, the plug-in's documented
// choice is taken (named at each place), so that any other difference is a
// slip on one side.
#include "reference_vexa.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <queue>

#include "duzevivize.h"
#include "razuduzar.h"
#include "vexa_context.h"   // only for the plug-in's G0, whose values beyond the telling rows are its own
#include "zevaroravira.h"

namespace vexa_ref {

namespace {

// Re-creates, for the reference tests, what the second-family plug-in does with a file, using the
// same inner-library calls but none of its code. open walks from SOI to APP4, APP3 and APP5 in
// turn and fills an image. The image holds a 256-byte header, the raw frame reduced to 14 bits, a
// work copy that rendering reads, and the distance-correction table. The accessors decode the
// header on each call, so the setters, which rewrite header bytes, take effect on the next
// operation. process and process_strech render from the work frame and map inner-library statuses
// to public codes. measure and measure_ex correct every raw pixel and then overwrite the work
// frame, so rendering after a measurement sees corrected counts.
uint16_t le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t *p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
// JPEG segment lengths are big-endian, unlike the little-endian payload fields.
uint16_t be16(const uint8_t *p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
// memcpy reinterprets the bits without aliasing the buffer as float.
float lef(const uint8_t *p) {
    const uint32_t bits = le32(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
// Writes byte by byte, so the stored order is little-endian whatever the host order.
void put_lef(uint8_t *p, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(bits >> (8 * i));
}

// G1, written out from its five distinct rows (columns 0..39; the rest
// repeat column 39).
const uint16_t g1_rows[5][40] = {
    {16384, 16224, 16069, 15923, 15792, 15679, 15590, 15520, 15466, 15422, 15385, 15350, 15316, 15281,
     15244, 15204, 15160, 15112, 15062, 15010, 14908, 14816, 14746, 14703, 14677, 14648, 14601, 14516,
     14247, 14079, 13958, 13898, 13943, 13831, 13724, 13676, 13638, 13599, 13517, 13517},
    {16384, 16215, 16051, 15895, 15754, 15630, 15528, 15445, 15377, 15320, 15270, 15224, 15180, 15137,
     15094, 15049, 15001, 14952, 14901, 14851, 14757, 14674, 14606, 14556, 14517, 14483, 14442, 14377,
     14176, 14048, 13962, 13892, 13861, 13764, 13677, 13622, 13567, 13509, 13418, 13353},
    {16384, 16206, 16033, 15868, 15716, 15581, 15466, 15370, 15288, 15218, 15155, 15098, 15044, 14993,
     14943, 14893, 14842, 14791, 14741, 14693, 14606, 14532, 14467, 14408, 14357, 14318, 14283, 14238,
     14104, 14017, 13965, 13886, 13779, 13698, 13631, 13568, 13497, 13418, 13320, 13189},
    {16384, 16198, 16016, 15843, 15683, 15540, 15418, 15314, 15225, 15148, 15081, 15021, 14965, 14913,
     14862, 14811, 14760, 14708, 14658, 14610, 14525, 14456, 14393, 14331, 14273, 14222, 14177, 14131,
     14025, 13939, 13862, 13771, 13672, 13593, 13515, 13440, 13366, 13287, 13156, 13001},
    {16384, 16190, 16000, 15818, 15650, 15499, 15369, 15257, 15162, 15079, 15008, 14944, 14886, 14832,
     14780, 14729, 14677, 14625, 14575, 14527, 14445, 14380, 14320, 14254, 14188, 14126, 14071, 14025,
     13946, 13861, 13759, 13656, 13566, 13488, 13399, 13312, 13235, 13156, 12993, 12812},
};

// Expands the five stored rows to any row index. Rows 0..3 use row 0, rows 4..6 use rows 1..3, and
// row 7 and beyond use row 4. Columns past 39 repeat column 39. For example (5, 50) reads
// g1_rows[2][39].
uint16_t g1_entry(size_t row, size_t col) {
    const size_t distinct = row <= 3 ? 0 : row <= 6 ? row - 3 : 4;
    return g1_rows[distinct][col < 40 ? col : 39];
}

// Header offsets: the measurement block starts at 32, after the 32-byte preamble slot. The image
// block starts at 128, after three 32-byte blocks.
constexpr size_t header_measurement = 32;
constexpr size_t header_image = 128;

// Walk from SOI to the wanted marker code; -5 without SOI. The design
// walks without a length; the oracle stops where the file ends.
int32_t walk(const uint8_t *data, size_t size, uint8_t code, size_t *cursor) {
    // Without SOI the file is not JPEG, which is a header error rather than a parse error.
    if (size < 2 || data[0] != 0xFF || data[1] != 0xD8) return RADX_ERROR_HEADER;
    size_t c = 2;
    // The first segment's code and length, at bytes 3..5, must be present before the loop reads
    // them.
    if (size < 6) return RADX_ERROR_RJPEG_PARSE;
    uint8_t marker = data[3];
    uint16_t length = be16(data + 4);
    // Stops at the wanted code or at the first position that is not 0xFF. The second case still
    // returns 0, and the extractor then rejects the wrong marker with a header error, which is how
    // a missing segment is reported.
    while (data[c] == 0xFF && marker != code) {
        // The length field counts itself but not the two marker bytes, hence + 2.
        c += size_t{length} + 2;
        // The next segment's marker and length bytes must lie inside the file before they are
        // read.
        if (c + 4 > size) return RADX_ERROR_RJPEG_PARSE;
        marker = data[c + 1];
        length = be16(data + c + 2);
    }
    *cursor = c;
    return 0;
}

int32_t app4(const uint8_t *seg, size_t avail, image &im) {
    // avail is counted from the marker itself; the segment's length field is not consulted.
    if (avail < 4 || seg[0] != 0xFF || seg[1] != 0xE4) return RADX_ERROR_HEADER;
    if (avail < 4 + 32) return RADX_ERROR_RJPEG_PARSE;
    size_t c = 4;
    // Copied unconditionally. Without the magic these 32 bytes are the measurement block, which is
    // copied again at offset 32 below, so the slot and the block then match.
    std::memcpy(im.header, seg + c, 32);
    // With the magic, the first 32 bytes are the preamble and the blocks follow it; without it
    // they start right after the length field.
    const bool magic = le32(seg + c) == 0xFFD1D2FFu;
    if (magic) c += 32;
    // Three 32-byte blocks and the 128-byte image block must follow.
    if (c + 96 + 128 > avail) return RADX_ERROR_RJPEG_PARSE;
    for (int b = 0; b < 3; ++b, c += 32) std::memcpy(im.header + 32 + 32 * b, seg + c, 32);
    std::memcpy(im.header + header_image, seg + c, 128);
    // The plain layout ignores the block's own version and size. It forces version bytes 0,1,0,0
    // (0x00000100 read little-endian) and a 640 x 512 frame.
    if (!magic) {
        const uint8_t v[4] = {0, 1, 0, 0};
        std::memcpy(im.header + header_image + 25, v, 4);
        im.header[header_image + 29] = 640 & 0xFF;
        im.header[header_image + 30] = 640 >> 8;
        im.header[header_image + 31] = 512 & 0xFF;
        im.header[header_image + 32] = 512 >> 8;
    }
    // A zero dimension would make an empty frame, so it is refused here as an invalid parameter.
    if (im.width() == 0 || im.height() == 0) return RADX_ERROR_INVALID_PARAM;
    return 0;
}

// Concatenates the payloads of consecutive APP3 segments into the frame.
// A frame that the data do not fill is refused (-4), as the plug-in
// chose; data beyond the frame are dropped.
int32_t app3(const uint8_t *seg, size_t avail, std::vector<uint16_t> &raw) {
    std::vector<uint8_t> bytes;
    size_t c = 0;
    // Gathers consecutive APP3 segments for as long as a full marker and length fit; the first
    // non-APP3 marker ends the frame.
    while (c + 4 <= avail && seg[c] == 0xFF && seg[c + 1] == 0xE3) {
        const uint16_t n = static_cast<uint16_t>(be16(seg + c + 2) - 2);
        // A payload running past the available bytes is a parse error, not a short frame.
        if (c + 4 + n > avail) return RADX_ERROR_RJPEG_PARSE;
        bytes.insert(bytes.end(), seg + c + 4, seg + c + 4 + n);
        c += size_t{n} + 4;
    }
    // Two bytes per pixel; any surplus is ignored by the copy below.
    if (bytes.size() < raw.size() * 2) return RADX_ERROR_SOURCE_IMAGE;
    // Samples are decoded only after concatenation, so a sample split across two segments still
    // reads correctly.
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = le16(bytes.data() + 2 * i);
    return 0;
}

int32_t app5(const uint8_t *seg, size_t avail, image &im) {
    if (avail < 4 || seg[0] != 0xFF || seg[1] != 0xE5) return RADX_ERROR_HEADER;
    // Requires the head, the full new-layout grid, the 16384-byte block and the 10-byte tail, even
    // when less is copied.
    if (avail < 4 + 256 + 7936 + 16384 + 10) return RADX_ERROR_RJPEG_PARSE;
    const uint8_t *payload = seg + 4;
    im.dist_table_version = le32(payload);
    const uint8_t *grid = payload + 256;
    // The grid area of correct_table begins after its 256-byte head.
    uint8_t *area = im.correct_table + 256;
    // Zeroing first leaves every uncopied byte of the grid area at 0.
    std::memset(im.correct_table, 0, sizeof im.correct_table);
    bool old_layout = true;
    // Every file starts at 1..25 m; only the new table raises the maximum.
    im.range.distance = {1.0f, 25.0f};
    // An all-ones table version means the file carries no table. The built-in grid is chosen by
    // the gain byte.
    if (im.dist_table_version == 0xFFFFFFFFu) {
        if (im.gain() == 1 || im.gain() == 0) {
            im.grid = im.gain() == 1 ? grid_kind::builtin_g1 : grid_kind::builtin_g0;
            // Stored with the old 64-column row stride, so the 56 x 64 grid fills 7168 bytes in
            // little-endian u16s.
            for (size_t r = 0; r < 56; ++r) {
                for (size_t k = 0; k < 64; ++k) {
                    const uint16_t tau = im.gain() == 1 ? g1_entry(r, k) : vexa::builtin_grid_g0[r][k];
                    area[2 * (r * 64 + k)] = static_cast<uint8_t>(tau);
                    area[2 * (r * 64 + k) + 1] = static_cast<uint8_t>(tau >> 8);
                }
            }
        } else {
            // measure later refuses this image with RADX_ERROR_CURVE.
            im.grid = grid_kind::none;
        }
    } else if (im.version() == 0x00000100u || im.version() == 0x00000200u) {
        // RJPEG versions 0x100 and 0x200 hold the old 7168-byte grid whatever their table version,
        // and the range stays 1..25 m.
        std::memcpy(area, grid, 7168);
        im.grid = grid_kind::file_first_7168;
    } else {
        // Byte 2 of the table version decides the range. 0x00400001 has byte 2 = 64 and gets 300
        // m; 0x003F0001 has 63 and keeps 25 m.
        const uint8_t table_version = static_cast<uint8_t>(im.dist_table_version >> 16);
        if (table_version >= 64) im.range.distance.max = 300.0f;
        std::memcpy(area, grid, 7936);
        im.grid = grid_kind::file_whole;
        old_layout = false;
    }
    // The head starts with the table version, little-endian. For 0xFFFFFFFF this puts 0xFFFF at
    // byte 2, which the step below clears.
    for (int i = 0; i < 4; ++i) im.correct_table[i] = static_cast<uint8_t>(im.dist_table_version >> (8 * i));
    // The 56 x 64 grids must be read as such: the head would otherwise
    // announce the 42 x 88 layout whenever its u16 at byte 2 is 64 or more
    // (always so for 0xFFFFFFFF). The plug-in's choice.
    if (old_layout && le16(im.correct_table + 2) >= 64) {
        im.correct_table[2] = 0;
        im.correct_table[3] = 0;
    }
    return 0;
}

// Fixed enhancement settings shared by both rendering paths. stretch_param stays {0,0,0} unless a
// manual color bar swaps in fixed limits through bar_stretch.
enhance_param rendering_param() {
    enhance_param p{};
    p.agc_param.upper_discard_ratio = 0.002f;
    p.agc_param.lower_discard_ratio = 0.002f;
    p.agc_param.bin_limit_ratio = 0.008f;
    p.agc_param.bin_floor_ratio = 0.001f;
    p.agc_param.max_gain = 1000;
    p.agc_param.output_range_ratio = 1.0f;
    p.agc_param.output_offset_ratio = 0.3f;
    p.agc_param.stretch_param = {0, 0, 0};
    p.dde_param.detail_gain[0] = 0.0f;
    p.dde_param.detail_gain[1] = 250.0f;
    p.dde_param.detail_gain[2] = 80.0f;
    p.dde_param.detail_threshold[0] = 0;
    p.dde_param.detail_threshold[1] = 5;
    p.dde_param.detail_threshold[2] = 40;
    p.dde_param.detail_threshold[3] = 80;
    return p;
}

// Reads the float at byte offset 1, where adaptive_range also writes it. Reading raw bytes keeps
// the oracle on the struct's byte layout: byte 0 is the flag, high is at 1, low is at 5.
float bar_high(const RADX_COLOR_BAR_t &b) {
    float f;
    std::memcpy(&f, reinterpret_cast<const uint8_t *>(&b) + 1, 4);
    return f;
}
float bar_low(const RADX_COLOR_BAR_t &b) {
    float f;
    std::memcpy(&f, reinterpret_cast<const uint8_t *>(&b) + 5, 4);
    return f;
}
// The same byte layout as the color bar: flag at 0, high at 1, low at 5.
float iso_high(const RADX_ISOTHERM_t &b) {
    float f;
    std::memcpy(&f, reinterpret_cast<const uint8_t *>(&b) + 1, 4);
    return f;
}
float iso_low(const RADX_ISOTHERM_t &b) {
    float f;
    std::memcpy(&f, reinterpret_cast<const uint8_t *>(&b) + 5, 4);
    return f;
}

// A fixed color-bar range in counts: the enhancement indexes a 16384-entry
// map with its limits, so they stop at 16383 (the plug-in's choice).
stretch_param bar_stretch(const RADX_COLOR_BAR_t &bar) {
    // Converts to counts and clamps to 0..16383. 25.0 degC gives 4770.
    const auto limit = [](float t) {
        const double c = celsius_to_counts(t);
        return static_cast<uint16_t>(c < 0 ? 0 : c > 16383 ? 16383 : c);
    };
    // The leading 1 switches the enhancement from automatic to these fixed limits.
    return {1, limit(bar_low(bar)), limit(bar_high(bar))};
}

// Isotherm bounds are compared with 16-bit counts: any bound beyond
// -1 .. 65536 acts as that end (the plug-in clamps there).
int32_t iso_bound(float t) {
    // 30.0 degC gives 303.15 K x 16 = 4850.4, truncated to 4850. The range check happens in
    // double, before the narrowing.
    const double c = celsius_to_counts(t);
    return static_cast<int32_t>(c < -1 ? -1 : c > 65536 ? 65536 : c);
}

int32_t irproc_code(int32_t rc) {
    // Inner-library processing codes to public ones. -1 becomes -3, -2 becomes -10, -3 becomes -1,
    // -4 is kept, and anything else becomes -32.
    switch (rc) {
    case 0: return 0;
    case -1: return -3;
    case -2: return -10;
    case -3: return -1;
    case -4: return -4;
    default: return -32;
    }
}
// Only -1 has its own public code; other failures become -32.
int32_t irparse_code(int32_t rc) { return rc == 0 ? 0 : rc == -1 ? -3 : -32; }
// Only called with a negative code, which is why 0 has no case here.
int32_t irtemp_code(int32_t rc) { return rc == -1 ? -3 : -32; }

// Height in the upper 16 bits, width in the lower: 640 x 512 gives 512 * 65536 + 640 = 33555072.
image_res res_of(const image &im) { return im.height() * 65536u + im.width(); }

// The corrected temperature of every pixel; the work frame takes the
// counts of each only once all succeeded (the plug-in's choice), clamped
// to the 14-bit range that rendering reads.
int32_t correct_all(image &im, std::vector<float> &out) {
    if (im.grid == grid_kind::none) return RADX_ERROR_CURVE;
    // Taken from the header at call time, so values from set_measurement_params apply to the next
    // measurement.
    const env_correct_param env{im.dist(), im.ems(), im.hum(), im.env_temp(), im.ref_temp()};
    out.assign(im.raw.size(), 0.0f);
    // Reads the raw frame, not the work frame, so repeating a measurement does not correct already
    // corrected values.
    for (size_t i = 0; i < im.raw.size(); ++i) {
        const float t = counts_to_celsius(im.raw[i]);
        float t_new = 0.0f;
        const int32_t rc = enhance_distance_temp_correct(&env, im.correct_table, 8192, t, &t_new);
        // Only negative codes fail; a positive return is accepted with its result.
        if (rc < 0) return irtemp_code(rc);
        if (!std::isfinite(t_new)) return RADX_ERROR_INNER;   // the plug-in's choice: no NaN reaches a caller
        out[i] = t_new;
    }
    // The work frame is written only after every pixel converted, so a failure part-way leaves it
    // unchanged.
    for (size_t i = 0; i < out.size(); ++i) {
        const double c = celsius_to_counts(out[i]);
        im.work[i] = static_cast<uint16_t>(c < 0 ? 0 : c > 16383 ? 16383 : c);
    }
    return 0;
}

}  // namespace

float counts_to_celsius(uint16_t v) {
    // 4770 counts gives 4770 * 0.0625 = 298.125 K, then 24.975 degC.
    const float kelvin = static_cast<float>(v * 0.0625);
    return static_cast<float>(kelvin - 273.15);
}

double celsius_to_counts(float t) {
    // 25.0 degC gives 298.15 K x 16 = 4770.4, truncated to 4770.
    const float kelvin = static_cast<float>(t + 273.15);
    return std::trunc(kelvin * 16.0);
}

float brightness_factor(int32_t b) {
    // Two linear pieces meeting at 50. 25 gives 25 / 100 + 0.5 = 0.75, and 80 gives 1.6.
    if (b >= 50) return static_cast<float>(b / 50.0);
    return static_cast<float>(b / 100.0 + 0.5);
}

int64_t adaptive_count(uint32_t width, uint32_t height) {
    // 640 x 512 = 327680 pixels gives 655.36, truncated to 655. 256 x 192 gives 98. Under 500
    // pixels the result is 0, which adaptive_range raises to 1.
    const float pixels = static_cast<float>(width) * static_cast<float>(height);
    return static_cast<int64_t>(pixels * 0.002);
}

uint32_t color_mode_of(RADX_PSEUDO_COLOR_t p) {
    // Indexed by public palette value 0..9. Out-of-range values map to 0, which set_pseudo_color
    // rejects.
    static const uint32_t modes[10] = {1, 10, 3, 8, 5, 9, 6, 4, 7, 11};
    return p >= 0 && p < 10 ? modes[p] : 0;
}

// All accessors decode the header on each call, so writes from the setters and the plain-layout
// defaults are seen at once.
uint32_t image::width() const { return le16(header + header_image + 29); }
uint32_t image::height() const { return le16(header + header_image + 31); }
uint32_t image::version() const { return le32(header + header_image + 25); }
uint8_t image::gain() const { return header[header_image]; }
uint8_t image::color_mode() const { return header[header_image + 1]; }
// Measurement-block floats at offsets 0, 4, 8, 12 and 16. Humidity is stored as a fraction.
float image::env_temp() const { return lef(header + header_measurement); }
float image::dist() const { return lef(header + header_measurement + 4); }
float image::ems() const { return lef(header + header_measurement + 8); }
float image::hum() const { return lef(header + header_measurement + 12); }
float image::ref_temp() const { return lef(header + header_measurement + 16); }

int32_t open(const uint8_t *data, size_t size, image &im) {
    // Resets everything, so a failed open leaves no values from an earlier file.
    im = image{};
    size_t at = 0;
    // Each walk restarts at SOI, so APP4, APP3 and APP5 are located independently of one another.
    int32_t rc = walk(data, size, 0xE4, &at);
    if (rc != 0) return rc;
    if ((rc = app4(data + at, size - at, im)) != 0) return rc;
    // The frame needs two bytes per pixel, so a file shorter than that cannot hold it. 640 x 512
    // needs at least 655360 bytes.
    if (size_t{im.width()} * im.height() * 2 > size) return RADX_ERROR_SOURCE_IMAGE;   // the plug-in's choice
    if ((rc = walk(data, size, 0xE3, &at)) != 0) return rc;
    // The frame is sized by APP4's width and height, which is why APP4 is read first.
    im.raw.assign(size_t{im.width()} * im.height(), 0);
    if ((rc = app3(data + at, size - at, im.raw)) != 0) return rc;
    // Reduced in place to the 14-bit counts that the rest of the oracle reads.
    if (y16_to_y14(im.raw.data(), static_cast<int32_t>(im.raw.size()), im.raw.data()) != 0) return -3;
    // Rendering reads the work copy from the start, and measure later overwrites it.
    im.work = im.raw;
    if ((rc = walk(data, size, 0xE5, &at)) != 0) return rc;
    // APP5 reads gain() and version() from the header that APP4 filled.
    if ((rc = app5(data + at, size - at, im)) != 0) return rc;
    // Isotherm and color bar start disabled, brightness at 50 (factor 1.0). Only the distance
    // range was set by APP5.
    im.isotherm = {0, 30.0f, 25.0f};
    im.color_bar = {0, 30.0f, 25.0f};
    im.brightness = 50;
    im.range.humidity = {20.0f, 100.0f};
    im.range.emissivity = {0.1f, 1.0f};
    im.range.reflection = {-40.0f, 500.0f};
    return 0;
}

int32_t process(image &im, uint8_t *rgb, size_t size) {
    const uint32_t n = im.width() * im.height();
    // The buffer must be exactly three bytes per pixel, larger or smaller.
    if (size != size_t{n} * 3) return RADX_ERROR_SIZE;
    enhance_param param = rendering_param();
    const image_res res = res_of(im);
    const uint32_t mode = im.color_mode();
    std::vector<uint16_t> denoised(n), enhanced(n);
    std::vector<uint8_t> index(n);
    // Both branches below start from the denoised copy of the work frame.
    int32_t rc = y14_image_spatial_noise_reduction(im.work.data(), res, denoised.data());
    if (rc != 0) return irproc_code(rc);
    // With a manual bar, one call stretches to fixed limits and fills both the palette index and
    // the colors. Otherwise enhancement, coloring and the 8-bit index are separate steps.
    if (im.color_bar.manual_enable != 0) {
        param.agc_param.stretch_param = bar_stretch(im.color_bar);
        rc = y14_image_colorbar(denoised.data(), res, &param, mode, index.data(), rgb);
        if (rc != 0) return irproc_code(rc);
    } else {
        rc = y14_image_enhance(denoised.data(), res, &param, enhanced.data());
        if (rc != 0) return irproc_code(rc);
        // The buffer holds YUV until the final conversion; brightness is applied in that space.
        rc = y14_map_to_yuv_pseudocolor(enhanced.data(), n, mode, rgb);
        if (rc != 0) return irproc_code(rc);
        // The index frame is needed only by the isotherm step.
        rc = y14_to_y8(enhanced.data(), static_cast<int32_t>(n), index.data());
        if (rc != 0) return irparse_code(rc);
    }
    if (im.isotherm.enable != 0) {
        // Palette modes 1 and 11 draw the isotherm band in mode 3; other modes use their own.
        const int32_t band_mode = mode == 1 || mode == 11 ? 3 : static_cast<int32_t>(mode);
        const isotherm_param ip{band_mode, iso_bound(iso_high(im.isotherm)), iso_bound(iso_low(im.isotherm))};
        // Thresholds are compared with the work frame's counts, not the denoised or enhanced ones.
        rc = image_isotherm(im.work.data(), index.data(), res, &ip, rgb);
        if (rc != 0) return irproc_code(rc);
    }
    rc = yuv_brightness_adjust(rgb, n, brightness_factor(im.brightness), rgb);
    if (rc != 0) return irproc_code(rc);
    // Converts in place to RGB. Its status is the result of the whole call.
    rc = yuv444_to_rgb(rgb, static_cast<int32_t>(n), rgb);
    return irparse_code(rc);
}

int32_t process_strech(image &im, float *out, size_t size) {
    const uint32_t n = im.width() * im.height();
    // One float per pixel.
    if (size != size_t{n} * 4) return RADX_ERROR_SIZE;
    enhance_param param = rendering_param();
    std::vector<uint16_t> denoised(n), enhanced(n);
    int32_t rc = y14_image_spatial_noise_reduction(im.work.data(), res_of(im), denoised.data());
    if (rc != 0) return irproc_code(rc);
    // A manual color bar changes only the stretch limits; no color is applied.
    if (im.color_bar.manual_enable != 0)
        param.agc_param.stretch_param = bar_stretch(im.color_bar);
    rc = y14_image_enhance(denoised.data(), res_of(im), &param, enhanced.data());
    if (rc != 0) return irproc_code(rc);
    // Enhanced counts are returned as floats without scaling.
    for (uint32_t i = 0; i < n; ++i) out[i] = static_cast<float>(enhanced[i]);
    return 0;
}

int32_t measure(image &im, int16_t *tenths, size_t size) {
    // Size is in bytes, two per pixel.
    if (size != im.raw.size() * 2) return RADX_ERROR_SIZE;
    std::vector<float> t;
    if (const int32_t rc = correct_all(im, t); rc != 0) return rc;
    // Truncates toward zero. 24.975 degC gives 249, and -0.05 degC gives 0.
    for (size_t i = 0; i < t.size(); ++i) tenths[i] = static_cast<int16_t>(std::trunc(t[i] * 10.0));
    return 0;
}

int32_t measure_ex(image &im, float *celsius, size_t size) {
    // Size is in bytes, four per pixel.
    if (size != im.raw.size() * 4) return RADX_ERROR_SIZE;
    std::vector<float> t;
    if (const int32_t rc = correct_all(im, t); rc != 0) return rc;
    for (size_t i = 0; i < t.size(); ++i) celsius[i] = t[i];
    return 0;
}

int32_t set_measurement_params(image &im, const RADX_MEASUREMENT_PARAMS_t &p) {
    // Non-finite values are refused first (the plug-in's choice); a NaN
    // would pass every range comparison.
    if (!std::isfinite(p.distance) || !std::isfinite(p.humidity) || !std::isfinite(p.emissivity) ||
        !std::isfinite(p.reflection))
        return RADX_ERROR_INVALID_PARAM;
    // Range-checked in this order, and the first value out of range refuses the whole set.
    const RADX_FLOAT_RANGE_t *ranges[4] = {&im.range.distance, &im.range.humidity, &im.range.emissivity,
                                           &im.range.reflection};
    const float values[4] = {p.distance, p.humidity, p.emissivity, p.reflection};
    for (int i = 0; i < 4; ++i) {
        // Both ends are inclusive.
        if (values[i] > ranges[i]->max || values[i] < ranges[i]->min) return RADX_ERROR_INVALID_PARAM;
    }
    // Values accepted by the range check are narrowed further for storage: 100 passes the -40..500
    // check but is stored as 60.
    float reflection = p.reflection;
    if (reflection > 60) reflection = 60;
    if (reflection < -20) reflection = -20;
    // The clamped reflection temperature is written both as reflection and, at offset 0, as
    // environment temperature.
    put_lef(im.header + header_measurement + 16, reflection);
    put_lef(im.header + header_measurement + 4, p.distance);
    // Stored as a fraction: 50 becomes 0.5. get_measurement_params scales it back.
    put_lef(im.header + header_measurement + 12, p.humidity / 100);
    put_lef(im.header + header_measurement + 8, p.emissivity);
    put_lef(im.header + header_measurement + 0, reflection);
    return 0;
}

RADX_MEASUREMENT_PARAMS_t get_measurement_params(const image &im) {
    // Reflection reads back as the clamped value, so a set of 100 gets 60.
    return {im.dist(), im.hum() * 100, im.ems(), im.ref_temp()};
}

int32_t set_pseudo_color(image &im, RADX_PSEUDO_COLOR_t p) {
    const uint32_t mode = color_mode_of(p);
    if (mode == 0) return RADX_ERROR_INVALID_PARAM;
    // Byte 1 of the image block, which color_mode() reads.
    im.header[header_image + 1] = static_cast<uint8_t>(mode);
    return 0;
}

int32_t get_pseudo_color(const image &im, RADX_PSEUDO_COLOR_t *p) {
    // Reverse lookup through color_mode_of. A mode from the file that no public palette maps to is
    // refused.
    for (RADX_PSEUDO_COLOR_t q = 0; q < 10; ++q) {
        if (color_mode_of(q) == im.color_mode()) {
            *p = q;
            return 0;
        }
    }
    return RADX_ERROR_INVALID_PARAM;
}

int32_t adaptive_range(const image &im, RADX_COLOR_BAR_t *bar) {
    // n is the rank taken from each end of the work frame.
    int64_t n = adaptive_count(im.width(), im.height());
    if (n < 1) n = 1;   // the plug-in's choice under 500 pixels
    std::priority_queue<uint16_t, std::vector<uint16_t>, std::greater<uint16_t>> top;   // min-heap
    std::priority_queue<uint16_t> bottom;                                                // max-heap
    for (size_t i = 0; i < im.work.size(); ++i) {
        const uint16_t v = im.work[i];
        // The first n pixels seed both heaps unconditionally.
        if (static_cast<int64_t>(i) < n) {
            top.push(v);
            bottom.push(v);
            continue;
        }
        // top keeps the n largest values seen, so its minimum is the n-th largest. bottom mirrors
        // this for the n-th smallest.
        if (v > top.top()) {
            top.pop();
            top.push(v);
        }
        if (v < bottom.top()) {
            bottom.pop();
            bottom.push(v);
        }
    }
    // Both ends are in the work frame's 14-bit counts at 1/16 K. For 640 x 512 they are the 655th
    // largest and smallest.
    const float high = counts_to_celsius(top.top());
    const float low = counts_to_celsius(bottom.top());
    // Writes only the two floats at bytes 1..8, leaving the caller's flag at byte 0 untouched.
    std::memcpy(reinterpret_cast<uint8_t *>(bar) + 1, &high, 4);
    std::memcpy(reinterpret_cast<uint8_t *>(bar) + 5, &low, 4);
    return 0;
}

int32_t pseudo_color_lut(RADX_PSEUDO_COLOR_LUT_t *lut) {
    std::vector<uint8_t> map(768);
    for (RADX_PSEUDO_COLOR_t p = 0; p < 10; ++p) {
        // Each palette's map is 256 interleaved RGB triples (768 bytes), split below into the
        // three planes of the LUT.
        const int32_t rc = get_rgb_pseudocolor_maptable(color_mode_of(p), 768, map.data());
        if (rc != 0) return irproc_code(rc);
        for (size_t j = 0; j < 256; ++j) {
            lut->red[p][j] = map[3 * j];
            lut->green[p][j] = map[3 * j + 1];
            lut->blue[p][j] = map[3 * j + 2];
        }
    }
    return 0;
}

}  // namespace vexa_ref
