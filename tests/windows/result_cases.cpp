/*
 * Runs a fixed series of libradx calls on one file through a table of function pointers and keeps
 * each call's name, status and output bytes, in call order. run_cases opens a handle and gives it
 * to a recorder, which fills every buffer and record with a marker byte before each call so that
 * writes show. It then closes the handle and takes the list. hostile_variants builds damaged
 * copies of a good file. encode and decode turn a result list into a length-prefixed byte stream
 * and back, and read_file and write_file move those bytes to and from disk.
 */
#include "result_cases.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

namespace win_test {

namespace {

// A buffer pattern no plug-in writes by chance.
constexpr uint8_t untouched = 0xA5;

// Copies the object's bytes as they are, padding included; run_cases uses it on records and on the
// handle pointer itself.
template <class T>
bytes record_bytes(const T &value) {
    bytes out(sizeof value);
    std::memcpy(out.data(), &value, sizeof value);
    return out;
}

// Holds the api table by reference, so that table must outlive the recorder; results pile up in
// out_ in the order the calls were made.
class recorder {
public:
    recorder(const front_api &api, RADX_CONTEXT_t *handle) : api_(api), h_(handle) {}

    // Moves the list out; called once, after the last call.
    std::vector<result> take() { return std::move(out_); }

    void add(const std::string &name, int32_t status, bytes data = {}) {
        out_.push_back(result{name, status, std::move(data)});
    }

    // A buffer call of `size` bytes; `Element` is the buffer's element type.
    template <class Element>
    void buffer(const std::string &name, RADX_STATUS_t (*call)(RADX_CONTEXT_t *, Element *, int32_t),
                size_t size) {
        // An extra Element of marker bytes lies past the size the call is told. For example,
        // measure on 4 pixels gets a 10-byte buffer but is told 8. On success all 10 bytes are
        // recorded, so a write past the end shows as a difference.
        bytes data(size + sizeof(Element), untouched);   // room to spot an overrun
        const int32_t status = call(h_, reinterpret_cast<Element *>(data.data()), static_cast<int32_t>(size));
        // A refused call must leave the buffer alone; one byte says whether
        // it did, rather than a copy of the pattern.
        if (status != RADX_SUCCESS) {
            // On refusal the whole buffer, tail included, shrinks to one byte: 1 if every byte
            // still holds the marker, else 0.
            bool left_alone = true;
            for (uint8_t b : data) left_alone = left_alone && b == untouched;
            data.assign(1, left_alone ? 1 : 0);
        }
        add(name, status, std::move(data));
    }

    template <class Record>
    void get(const std::string &name, RADX_STATUS_t (*call)(RADX_CONTEXT_t *, Record *)) {
        // Fields the call leaves unwritten keep the marker, and the record's bytes are kept
        // whatever the status.
        Record r;
        std::memset(&r, untouched, sizeof r);
        const int32_t status = call(h_, &r);
        add(name, status, record_bytes(r));
    }

    // Every output of the current settings.
    void outputs(const std::string &setting, size_t pixels) {
        // Bytes per pixel are 2, 4, 3 and 4; a 640x512 frame of 327680 pixels gives 655360,
        // 1310720, 983040 and 1310720.
        buffer(setting + ".measure", api_.measure, pixels * sizeof(int16_t));
        buffer(setting + ".measure_ex", api_.measure_ex, pixels * sizeof(float));
        buffer(setting + ".process", api_.process, pixels * 3);
        buffer(setting + ".process_strech", api_.process_strech, pixels * sizeof(float));
        get(setting + ".adaptive_range", api_.get_color_bar_adaptive_params);
        get(setting + ".color_bar", api_.get_color_bar);
        get(setting + ".isotherm", api_.get_isotherm);
        get(setting + ".pseudo_color", api_.get_pseudo_color);
        get(setting + ".enhancement", api_.get_enhancement_params);
        get(setting + ".measurement_params", api_.get_measurement_params);
    }

private:
    const front_api &api_;
    RADX_CONTEXT_t *h_;
    std::vector<result> out_;
};

// A setting in the middle of each range: every parameter really changes.
float middle(RADX_FLOAT_RANGE_t r) { return r.min + (r.max - r.min) * 0.5f; }

}  // namespace

std::vector<result> run_cases(const front_api &api, const bytes &file) {
    RADX_CONTEXT_t *h = nullptr;
    // If the open fails, the bytes of h are kept, so a handle written despite the failure shows.
    const int32_t opened = api.create_from_rjpeg(file.data(), static_cast<int32_t>(file.size()), &h);
    if (opened != RADX_SUCCESS) return {result{"create", opened, record_bytes(h)}};

    recorder r(api, h);
    r.add("create", opened);

    // Zeroed first, so a resolution call that writes nothing gives 0 pixels and buffers of one
    // marker Element only.
    RADX_RESOLUTION_t size{};
    r.add("resolution", api.get_rjpeg_resolution(h, &size), record_bytes(size));
    r.get("rjpeg_version", api.get_rjpeg_version);
    r.get("measurement_params_range", api.get_measurement_params_range);
    // Computed in size_t, so the product of width and height does not overflow int32.
    const size_t pixels = static_cast<size_t>(size.width) * size.height;

    r.buffer("raw", api.get_original_raw, pixels * sizeof(uint16_t));
    r.outputs("default", pixels);

    // The palette, manual bar, isotherm and brightness are all set before the styled outputs, so
    // those outputs reflect all four at once.
    r.add("styled.set_pseudo_color", api.set_pseudo_color(h, RADX_PSEUDO_COLOR_IRON));
    RADX_COLOR_BAR_t bar{};
    bar.manual_enable = 1;
    bar.high = 40.0f;
    bar.low = 10.0f;
    r.add("styled.set_color_bar", api.set_color_bar(h, &bar));
    RADX_ISOTHERM_t band{};
    band.enable = 1;
    band.high = 35.0f;
    band.low = 25.0f;
    r.add("styled.set_isotherm", api.set_isotherm(h, &band));
    const RADX_ENHANCEMENT_PARAMS_t brightness{70};
    r.add("styled.set_enhancement_params", api.set_enhancement_params(h, &brightness));
    r.outputs("styled", pixels);
    r.get("styled.lut", api.get_pseudo_color_lut);

    // Back to the automatic bar, with the measurement parameters moved.
    bar.manual_enable = 0;
    r.add("measured.set_color_bar", api.set_color_bar(h, &bar));
    // The status of this call is not kept; the range starts zeroed, so if nothing is written every
    // middle value is 0.
    RADX_MEASUREMENT_PARAMS_RANGE_t range{};
    api.get_measurement_params_range(h, &range);
    // For example, an emissivity range of 0.1 to 1.0 gives 0.55.
    const RADX_MEASUREMENT_PARAMS_t params{middle(range.distance), middle(range.humidity),
                                           middle(range.emissivity), middle(range.reflection)};
    r.add("measured.set_measurement_params", api.set_measurement_params(h, &params));
    r.outputs("measured", pixels);

    // One byte short: refused, and the buffer left as it was.
    if (pixels > 0) {
        r.buffer("short.raw", api.get_original_raw, pixels * sizeof(uint16_t) - 1);
        r.buffer("short.measure", api.measure, pixels * sizeof(int16_t) - 1);
        r.buffer("short.measure_ex", api.measure_ex, pixels * sizeof(float) - 1);
        r.buffer("short.process", api.process, pixels * 3 - 1);
        r.buffer("short.process_strech", api.process_strech, pixels * sizeof(float) - 1);
    }
    // No buffer, or a negative size.
    const int32_t frame = static_cast<int32_t>(pixels * sizeof(float));
    r.add("null.raw", api.get_original_raw(h, nullptr, frame));
    r.add("null.measure", api.measure(h, nullptr, frame));
    r.add("null.measure_ex", api.measure_ex(h, nullptr, frame));
    r.add("null.process", api.process(h, nullptr, frame));
    r.add("null.process_strech", api.process_strech(h, nullptr, frame));
    r.add("null.measurement_params", api.set_measurement_params(h, nullptr));
    r.add("null.color_bar", api.get_color_bar(h, nullptr));
    {
        bytes data(16, untouched);
        // 16 marker bytes and a size of -4. Unlike buffer, the left-alone byte is kept even if the
        // call succeeds.
        const int32_t status = api.measure_ex(h, reinterpret_cast<float *>(data.data()), -4);
        bool left_alone = true;
        for (uint8_t b : data) left_alone = left_alone && b == untouched;
        r.add("negative.measure_ex", status, bytes{static_cast<uint8_t>(left_alone)});
    }
    // Only emissivity is NaN; the other three are the accepted middle values set above.
    const RADX_MEASUREMENT_PARAMS_t nan_params{params.distance, params.humidity,
                                               std::numeric_limits<float>::quiet_NaN(), params.reflection};
    r.add("bad.set_measurement_params_nan", api.set_measurement_params(h, &nan_params));
    r.add("bad.set_pseudo_color", api.set_pseudo_color(h, RADX_PSEUDO_COLOR_NUM));

    r.add("destroy", api.destroy(h));
    // The address is only compared, never followed.
    r.add("destroyed.get_rjpeg_resolution", api.get_rjpeg_resolution(h, &size));
    return r.take();
}

std::vector<hostile_file> hostile_variants(const std::string &stem, const bytes &good) {
    std::vector<hostile_file> out;
    // The tail variant drops the last 64 bytes, so the sample must hold at least 64 bytes.
    out.push_back({stem + "_truncated_half.jpg", bytes(good.begin(), good.begin() + good.size() / 2)});
    out.push_back({stem + "_truncated_tail.jpg", bytes(good.begin(), good.end() - 64)});
    // Every APP segment's length doubled in turn would be many files; one
    // file with the lengths of all segments after the first set to their
    // largest value reaches past the end everywhere.
    bytes lengths = good;
    // Starts at offset 4, past the two start-of-image bytes and the first marker. Every FF
    // followed by E2 to EF gets its two length bytes set to 0xFFFF (65535). The search steps byte
    // by byte, so a matching pair inside a payload is changed too. It stops at FF DA, where the
    // scan data begins.
    for (size_t i = 4; i + 3 < lengths.size(); ++i) {
        if (lengths[i] == 0xFF && lengths[i + 1] >= 0xE2 && lengths[i + 1] <= 0xEF) {
            lengths[i + 2] = 0xFF;
            lengths[i + 3] = 0xFF;
        }
        if (lengths[i] == 0xFF && lengths[i + 1] == 0xDA) break;
    }
    out.push_back({stem + "_segment_lengths.jpg", lengths});
    return out;
}

bytes encode(const std::vector<result> &results) {
    bytes out;
    // Little-endian; a status of -77 is cast to 0xFFFFFFB3 and written as B3 FF FF FF.
    auto put32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    for (const result &r : results) {
        // For example, "create" with status 0 and no bytes takes 4+6+4+4 = 18 bytes.
        put32(static_cast<uint32_t>(r.name.size()));
        out.insert(out.end(), r.name.begin(), r.name.end());
        put32(static_cast<uint32_t>(r.status));
        put32(static_cast<uint32_t>(r.bytes.size()));
        out.insert(out.end(), r.bytes.begin(), r.bytes.end());
    }
    return out;
}

bool decode(const bytes &data, std::vector<result> &out) {
    size_t at = 0;
    auto get32 = [&](uint32_t &v) {
        // The test is written as size minus at, which cannot wrap because at never passes size; a
        // truncated record makes decode return false.
        if (data.size() - at < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(data[at + i]) << (8 * i);
        at += 4;
        return true;
    };
    // Generic over its target, so the same lambda fills both the name string and the byte vector.
    auto take = [&](uint32_t n, auto &into) {
        if (data.size() - at < n) return false;
        into.assign(data.begin() + at, data.begin() + at + n);
        at += n;
        return true;
    };
    out.clear();
    // Empty input gives true and an empty list. On failure, out keeps the records read so far.
    while (at < data.size()) {
        result r;
        uint32_t n = 0, status = 0;
        if (!get32(n) || !take(n, r.name) || !get32(status) || !get32(n) || !take(n, r.bytes)) return false;
        r.status = static_cast<int32_t>(status);
        out.push_back(std::move(r));
    }
    return true;
}

bytes read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    // A file that will not open gives an empty vector, which callers check as a missing file.
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool write_file(const std::string &path, const bytes &data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
    // False if the file could not be opened or the write failed.
    return static_cast<bool>(out);
}

}  // namespace win_test
