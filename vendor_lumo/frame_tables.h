// Per-image tables of the paramline plug-in. The raw frame and the
// paramline never change once an image is open, and every temperature and
// every rendered byte depends only on a pixel's count and on settings fixed
// for the whole frame. So a frame goes through tables indexed by count:
// built on first use, rebuilt only when the measurement state they depend
// on changes. Each entry comes from the same per-count function the plain
// path (gray_temperature.h, render.h) applies to every pixel, so the results
// are the same bits; those plain functions stay as the reference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gray_temperature.h"
#include "render.h"

namespace lumo {

inline constexpr size_t count_table_size = 65536;

// Table slot of a signed count.
inline size_t count_slot(int16_t count) { return static_cast<size_t>(int32_t{count} + 32768); }

class frame_tables {
public:
    // Neither buffer is copied: both must outlive the tables and stay as
    // they are. Binding drops every table built so far.
    void bind(const int16_t *counts, size_t n, const uint8_t *paramline, size_t paramline_size);

    // What convertgray2temper gives for the bound frame: status, and on
    // success every pixel's temperature. `out` is written only on success.
    int32_t celsius(const lumo_measure_param &mp, float *out);

    // The measure slot's image: rounded_tenths of each temperature, a NaN
    // leaving its element as it was. `out` is written only on success.
    int32_t tenths(const lumo_measure_param &mp, int16_t *out);

    // What render() gives for the bound frame: status, bytes and range.
    // Nothing is written on failure.
    int32_t render(const lumo_measure_param &mp, const render_settings &settings, uint8_t *rgb,
                   reported_range &reported);

    // What stretch() gives for the bound frame.
    void stretch(float *out);

private:
    struct frame_ranges {
        count_range automatic;  // trimmed by n / 100
        count_range wide;       // trimmed by n * 0.2 / 100, for the reported range
        int32_t lowest = 0;     // smallest and largest count present
        int32_t highest = -1;
    };

    const frame_ranges &ranges();
    // The temperature of every count the frame holds (slot count_slot(c)),
    // or nullptr with the conversion's status.
    const float *celsius_by_count(const lumo_measure_param &mp, int32_t &status);
    const int16_t *tenths_by_count(const lumo_measure_param &mp, int32_t &status);

    const int16_t *counts_ = nullptr;
    size_t n_ = 0;
    const uint8_t *paramline_ = nullptr;
    size_t paramline_size_ = 0;

    // Temperatures, for the measurement state `key_`.
    bool celsius_ready_ = false;
    lumo_measure_param key_{};
    int32_t status_ = 0;
    std::vector<uint16_t> index_of_;  // curve index of each count held
    std::vector<float> by_index_;     // one per curve index reached
    std::vector<float> celsius_;   // one per count

    bool tenths_ready_ = false;
    bool tenths_complete_ = true;  // false: some temperature is NaN
    std::vector<int16_t> tenths_;

    // The frame's histogram and what is read off it; the frame is fixed.
    bool ranges_ready_ = false;
    frame_ranges ranges_{};

    // The colour of every count present, for the state and settings of
    // `render_key_`, with the status and range that rendering reported.
    bool render_ready_ = false;
    lumo_measure_param render_mp_{};
    render_settings render_key_{};
    int32_t render_status_ = 0;
    reported_range render_shown_{};
    std::vector<uint32_t> rgb_by_count_;

    int32_t prepare_render(const lumo_measure_param &mp, const render_settings &settings);
};

}  // namespace lumo
