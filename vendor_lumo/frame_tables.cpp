// A table entry is always computed by the per-count function of the plain
// path for that very count, in the same float order, so a gather through the
// table gives the plain path's bits. Tables are marked ready only once
// complete: an allocation failure half-way leaves them to be built again.
#include "frame_tables.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lumo_tables.h"
#include "table_gather.h"

namespace lumo {

namespace {

bool same_state(const lumo_measure_param &a, const lumo_measure_param &b) {
    return a.emissivity == b.emissivity && a.humidity == b.humidity && a.distance == b.distance &&
           a.reflection == b.reflection && a.ambient == b.ambient && a.scale == b.scale && a.offset == b.offset;
}

// Settings compared by their bits: a rendering is rebuilt whenever any of
// them changes, whatever the change.
bool same_settings(const render_settings &a, const render_settings &b) {
    auto same_float = [](float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    return a.palette == b.palette && a.isotherm == b.isotherm && same_float(a.isotherm_high, b.isotherm_high) &&
           same_float(a.isotherm_low, b.isotherm_low) && a.manual_bar == b.manual_bar &&
           same_float(a.bar_high, b.bar_high) && same_float(a.bar_low, b.bar_low) && a.brightness == b.brightness;
}

// A palette entry as the word 0x00BBGGRR: red, green, blue are its output
// bytes in order of significance.
uint32_t packed_rgb(const uint8_t *entry) {
    return uint32_t{entry[2]} | uint32_t{entry[1]} << 8 | uint32_t{entry[0]} << 16;
}

}  // namespace

void frame_tables::bind(const int16_t *counts, size_t n, const uint8_t *paramline, size_t paramline_size) {
    counts_ = counts;
    n_ = n;
    paramline_ = paramline;
    paramline_size_ = paramline_size;
    celsius_ready_ = false;
    tenths_ready_ = false;
    ranges_ready_ = false;
    render_ready_ = false;
}

const float *frame_tables::celsius_by_count(const lumo_measure_param &mp, int32_t &status) {
    if (!celsius_ready_ || !same_state(key_, mp)) {
        celsius_ready_ = false;
        tenths_ready_ = false;
        conversion c;
        const int32_t s = prepare_conversion(paramline_, paramline_size_, mp, c);
        const frame_ranges &fr = ranges();
        if (s == 0 && fr.lowest <= fr.highest) {
            // Only the counts the frame holds, and only the curve indices
            // they reach.
            const size_t span = static_cast<size_t>(fr.highest - fr.lowest + 1);
            index_of_.resize(span);
            int32_t first = curve_index_max, last = 0;
            for (size_t k = 0; k < span; ++k) {
                const int32_t u = curve_index(static_cast<int16_t>(fr.lowest + static_cast<int32_t>(k)), c.coeff);
                index_of_[k] = static_cast<uint16_t>(u);
                first = std::min(first, u);
                last = std::max(last, u);
            }
            by_index_.resize(curve_size);
            // The reading depends on the index only through its table
            // value, and the curves are long runs of equal values: an index
            // whose value repeats the previous one repeats its reading.
            for (int32_t u = first; u <= last; ++u) {
                by_index_[static_cast<size_t>(u)] = (u > first && c.table[u] == c.table[u - 1])
                                                        ? by_index_[static_cast<size_t>(u - 1)]
                                                        : celsius_at_index(u, c);
            }
            celsius_.resize(count_table_size);
            float *by_count = celsius_.data() + (fr.lowest + 32768);
            for (size_t k = 0; k < span; ++k) by_count[k] = by_index_[index_of_[k]];
        }
        key_ = mp;
        status_ = s;
        celsius_ready_ = true;
    }
    status = status_;
    return status_ == 0 ? celsius_.data() : nullptr;
}

const int16_t *frame_tables::tenths_by_count(const lumo_measure_param &mp, int32_t &status) {
    const float *celsius = celsius_by_count(mp, status);
    if (celsius == nullptr) return nullptr;
    if (!tenths_ready_) {
        const frame_ranges &fr = ranges();
        tenths_.resize(count_table_size);
        bool complete = true;
        for (int32_t count = fr.lowest; count <= fr.highest; ++count) {
            const size_t k = static_cast<size_t>(count + 32768);
            if (std::isnan(celsius[k])) {
                tenths_[k] = 0;  // never used: such a pixel is left alone
                complete = false;
            } else {
                tenths_[k] = rounded_tenths(celsius[k]);
            }
        }
        tenths_complete_ = complete;
        tenths_ready_ = true;
    }
    return tenths_.data();
}

int32_t frame_tables::celsius(const lumo_measure_param &mp, float *out) {
    int32_t status = 0;
    const float *table = celsius_by_count(mp, status);
    if (table == nullptr) return status;
    radx::table_gather::gather_signed(table, counts_, out, n_);
    return 0;
}

int32_t frame_tables::tenths(const lumo_measure_param &mp, int16_t *out) {
    int32_t status = 0;
    const int16_t *table = tenths_by_count(mp, status);
    if (table == nullptr) return status;
    const int16_t *counts = counts_;
    const size_t n = n_;
    if (tenths_complete_) {
        radx::table_gather::gather_signed(table, counts, out, n);
    } else {
        for (size_t i = 0; i < n; ++i) {
            const size_t k = count_slot(counts[i]);
            if (!std::isnan(celsius_[k])) out[i] = table[k];
        }
    }
    return 0;
}

const frame_tables::frame_ranges &frame_tables::ranges() {
    if (!ranges_ready_) {
        const std::vector<uint32_t> histogram = count_histogram(counts_, n_);
        frame_ranges r;
        r.automatic = trimmed_range(histogram, static_cast<uint32_t>(n_ / 100));
        r.wide = trimmed_range(histogram, static_cast<uint32_t>(n_ * 0.2 / 100));
        const auto first = std::find_if(histogram.begin(), histogram.end(), [](uint32_t h) { return h != 0; });
        if (first != histogram.end()) {
            const auto last = std::find_if(histogram.rbegin(), histogram.rend(), [](uint32_t h) { return h != 0; });
            r.lowest = static_cast<int32_t>(first - histogram.begin()) - 32768;
            r.highest = static_cast<int32_t>(histogram.rend() - last) - 1 - 32768;
        }
        ranges_ = r;
        ranges_ready_ = true;
    }
    return ranges_;
}

int32_t frame_tables::prepare_render(const lumo_measure_param &mp, const render_settings &s) {
    // Thresholds that are not in use change nothing: a conversion's status
    // does not depend on the temperature converted, and an automatic bar
    // reports what it measures. Left out of the key, so that the range an
    // automatic rendering stores back into the bar does not outdate it.
    render_settings key = s;
    if (!key.manual_bar) key.bar_high = key.bar_low = 0.0f;
    if (!key.isotherm) key.isotherm_high = key.isotherm_low = 0.0f;
    if (render_ready_ && same_state(render_mp_, mp) && same_settings(render_key_, key)) return render_status_;
    render_ready_ = false;
    const frame_ranges &fr = ranges();
    // The few conversions of the plain path, in its order: the same statuses.
    int32_t status = 0;
    count_range range = fr.automatic;
    reported_range shown{s.bar_high, s.bar_low};
    int16_t iso_counts[2] = {0, 0};
    if (s.manual_bar) {
        const float bar[2] = {s.bar_high, s.bar_low};
        int16_t bar_counts[2];
        status = converttemper2gray(bar, paramline_, paramline_size_, 2, mp, bar_counts);
        if (status == 0) range = {bar_counts[1], bar_counts[0]};
    } else {
        const int16_t ends[2] = {static_cast<int16_t>(fr.wide.hi), static_cast<int16_t>(fr.wide.lo)};
        float ends_c[2];
        status = convertgray2temper(ends, paramline_, paramline_size_, 2, mp, ends_c);
        if (status == 0) shown = {ends_c[0], ends_c[1]};
    }
    if (status == 0) {
        const float iso[2] = {s.isotherm_high, s.isotherm_low};
        status = converttemper2gray(iso, paramline_, paramline_size_, 2, mp, iso_counts);
    }
    if (status == 0) {
        const linear_map m = map_for_range(range, s.brightness);
        const level_colouring colouring = colouring_for(s, m, range, iso_counts);
        // Past the 8-bit map a pixel's colour depends on its level alone.
        uint32_t by_level[256];
        for (int32_t v = 0; v < 256; ++v) by_level[v] = packed_rgb(colouring.entry(v));
        rgb_by_count_.resize(count_table_size);
        for (int32_t c = fr.lowest; c <= fr.highest; ++c)
            rgb_by_count_[static_cast<size_t>(c + 32768)] = by_level[map_to_8bit(c, m)];
    }
    render_mp_ = mp;
    render_key_ = key;
    render_status_ = status;
    render_shown_ = shown;
    render_ready_ = true;
    return status;
}

int32_t frame_tables::render(const lumo_measure_param &mp, const render_settings &s, uint8_t *rgb,
                             reported_range &reported) {
    const int32_t status = prepare_render(mp, s);
    if (status != 0) return status;
    radx::table_gather::gather_rgb_signed(rgb_by_count_.data(), counts_, rgb, n_);
    reported = render_shown_;
    return 0;
}

void frame_tables::stretch(float *out) {
    const linear_map m = map_for_range(ranges().automatic, 50);
    const int16_t *counts = counts_;
    const size_t n = n_;
    size_t i = 0;
#if defined(__SSE2__)
    // Four pixels a step, each step the single-precision operation of
    // map_to_float (a count is exact as a float, and nothing is contracted):
    // the same bits.
    const __m128 gain = _mm_set1_ps(m.gain), offset = _mm_set1_ps(m.offset);
    const __m128 top = _mm_set1_ps(255.0f), zero = _mm_setzero_ps();
    auto map4 = [&](__m128i widened) {
        const __m128 v = _mm_add_ps(_mm_mul_ps(gain, _mm_cvtepi32_ps(_mm_srai_epi32(widened, 16))), offset);
        const __m128 at_top = _mm_cmpge_ps(v, top);
        const __m128 inside = _mm_and_ps(_mm_cmpgt_ps(v, zero), v);  // v > 0 ? v : 0, NaN to 0
        return _mm_or_ps(_mm_and_ps(at_top, top), _mm_andnot_ps(at_top, inside));
    };
    for (; i + 8 <= n; i += 8) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(counts + i));
        // Each count into the high half of a 32-bit lane, then shifted down
        // with its sign.
        _mm_storeu_ps(out + i, map4(_mm_unpacklo_epi16(c, c)));
        _mm_storeu_ps(out + i + 4, map4(_mm_unpackhi_epi16(c, c)));
    }
#endif
    for (; i < n; ++i) out[i] = map_to_float(counts[i], m);
}

}  // namespace lumo
