/*
 * Builds the inputs and the probe for the hostile-input tests. files_of_every_kind takes the
 * plug-in fuzz seeds as sample files. segments_of splits a file into its JPEG marker segments up
 * to the start of scan, so tests can cut or change them. open_and_use opens a file through the
 * public API and calls each output and getter once, writing into poisoned buffers. It then sorts
 * every status into refusals and faults, and a refused step counts as a fault only if its buffer
 * lost the poison.
 */
#include "hostile_files.h"

#include <cstring>

#include "fuzz_targets.h"

namespace radx::hostile {

std::vector<named_file> files_of_every_kind() {
    std::vector<named_file> out;
    for (const char *target : {"plugin_radx", "plugin_vexa", "plugin_lumo"}) {
        int n = 0;
        for (auto &seed : radx::fuzz::seeds(target)) {
            // Adding 7 skips the "plugin_" prefix, so the names come out as radx_0, vexa_1, lumo_0
            // and so on.
            out.push_back({std::string(target + 7) + "_" + std::to_string(n++), std::move(seed)});
        }
    }
    return out;
}

std::vector<segment> segments_of(const bytes &file) {
    std::vector<segment> out;
    // The walk starts after the two-byte SOI; each segment is 0xFF, a marker byte, then a
    // big-endian length that counts its own two bytes but not the marker.
    size_t pos = 2;
    while (pos + 4 <= file.size() && file[pos] == 0xFF) {
        const uint8_t marker = file[pos + 1];
        // For example, length bytes 0x00 0x10 give 16: two length bytes and 14 payload bytes, so
        // the payload runs from pos + 4 and the segment ends at pos + 18.
        const size_t length = size_t{file[pos + 2]} << 8 | file[pos + 3];
        // A length below 2, a segment running past the end, or a byte other than 0xFF stops the
        // walk and keeps the segments already found.
        if (length < 2 || pos + 2 + length > file.size()) break;
        out.push_back({pos, pos + 4, pos + 2 + length, marker});
        // The SOS length covers only its header, and the coded data after it is no segment, so SOS
        // is the last entry.
        if (marker == 0xDA) break;
        pos += 2 + length;
    }
    return out;
}

namespace {

// Fills a buffer with a pattern no step writes by chance, and tells whether
// it is still there.
template <typename T>
void poison(std::vector<T> &v) {
    std::memset(v.data(), 0xA5, v.size() * sizeof(T));
}
template <typename T>
bool poisoned(const std::vector<T> &v) {
    const auto *b = reinterpret_cast<const uint8_t *>(v.data());
    for (size_t i = 0; i < v.size() * sizeof(T); ++i) {
        if (b[i] != 0xA5) return false;
    }
    return true;
}

}  // namespace

usage open_and_use(const bytes &file) {
    usage u;
    RADX_CONTEXT_t *h = nullptr;
    u.open = radx_create_from_rjpeg(file.data(), static_cast<int32_t>(file.size()), &h);
    // A refused open records whether the out-pointer stayed null; a positive status is a fault,
    // since only 0 and negative values are allowed.
    if (u.open != 0) {
        u.handle_left_null = h == nullptr;
        if (u.open > 0) u.faults.push_back("open gave " + std::to_string(u.open));
        return u;
    }
    RADX_RESOLUTION_t res{};
    // A zero side or more than 1 << 24 pixels is a fault, and this bound keeps the buffers below
    // small; 640 x 512 = 327680 pixels lies well inside it.
    if (radx_get_rjpeg_resolution(h, &res) != 0 || res.width == 0 || res.height == 0 ||
        uint64_t{res.width} * res.height > (uint64_t{1} << 24)) {
        u.faults.push_back("resolution " + std::to_string(res.width) + "x" + std::to_string(res.height));
        radx_destroy(h);
        return u;
    }
    const size_t n = size_t{res.width} * res.height;
    const auto count = static_cast<int32_t>(n);
    // The untouched flag matters only for a refusal, since a step that succeeds may write; steps
    // without an output buffer pass true.
    auto step = [&u](const char *name, RADX_STATUS_t s, bool untouched) {
        if (s > 0) u.faults.push_back(std::string(name) + " gave " + std::to_string(s));
        if (s < 0) {
            u.refused_steps.push_back(std::string(name) + " " + std::to_string(s));
            if (!untouched) u.faults.push_back(std::string(name) + " refused but wrote the caller's buffer");
        }
    };
    std::vector<uint16_t> raw(n);
    std::vector<int16_t> tenths(n);
    std::vector<float> temp(n), stretch(n);
    std::vector<uint8_t> rgb(n * 3);
    for (auto *v : {&temp, &stretch}) poison(*v);
    poison(raw);
    poison(tenths);
    poison(rgb);
    RADX_RJPEG_VERSION_t version{};
    step("version", radx_get_rjpeg_version(h, &version), true);
    // Sizes are given in bytes: two per uint16 or int16, four per float and three per RGB pixel.
    RADX_STATUS_t s = radx_get_original_raw(h, raw.data(), count * 2);
    step("raw", s, poisoned(raw));
    s = radx_measure(h, tenths.data(), count * 2);
    step("measure", s, poisoned(tenths));
    s = radx_measure_ex(h, temp.data(), count * 4);
    step("measure_ex", s, poisoned(temp));
    s = radx_process(h, rgb.data(), count * 3);
    step("process", s, poisoned(rgb));
    s = radx_process_strech(h, stretch.data(), count * 4);
    step("process_strech", s, poisoned(stretch));
    RADX_COLOR_BAR_t bar{};
    step("adaptive range", radx_get_color_bar_adaptive_params(h, &bar), true);
    RADX_MEASUREMENT_PARAMS_t params{};
    step("measurement params", radx_get_measurement_params(h, &params), true);
    // Destroy is checked as well, so even it must not return a positive status.
    step("destroy", radx_destroy(h), true);
    return u;
}

}  // namespace radx::hostile
