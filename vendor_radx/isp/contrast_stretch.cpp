// Automatic color-bar range. The histogram has 1024 quarter-unit bins over
// the 8.8 domain whatever the sensor depth; the table snapping works in
// sensor counts so that the reported range lands on whole tenths of a degree.
#include "contrast_stretch.h"

#include "isp_log.h"

namespace radx::isp {

namespace {
// Running-sum thresholds of the normalised histogram: 0.5 of 256 at each end.
constexpr double clip_low_sum = 0.5;
constexpr double clip_high_sum = 255.49609375;
constexpr double flat_margin = 0.25;

int first_bin_reaching(const std::array<double, histogram_bins> &n, double threshold) {
    double sum = 0.0;
    for (int k = 0; k < histogram_bins; ++k) {
        sum += n[static_cast<size_t>(k)];
        if (sum >= threshold) return k;
    }
    return histogram_bins - 1;
}
}  // namespace

void build_histogram(const double *values, size_t count, histogram &bins, double &minimum, double &maximum) {
    bins.fill(0);
    minimum = domain_max;
    maximum = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double v = values[i];
        ++bins[static_cast<size_t>(histogram_bin(v))];
        if (v < minimum) minimum = v;
        if (v > maximum) maximum = v;
    }
}

std::array<double, histogram_bins> norm(const histogram &bins) {
    double total = 0.0;
    for (uint32_t b : bins) total += static_cast<double>(b);
    if (total == 0.0) {
        ISP_LOG(log::E, "norm", "norm div/0 error!!!");
        total = 1.0;
    }
    std::array<double, histogram_bins> out{};
    for (size_t k = 0; k < bins.size(); ++k) out[k] = static_cast<double>(bins[k]) * 256 / total;
    return out;
}

range automatic_range(const double *values, size_t count) {
    histogram bins;
    double minimum = 0.0, maximum = 0.0;
    build_histogram(values, count, bins, minimum, maximum);
    return range_of_histogram(bins, minimum, maximum);
}

range range_of_histogram(const histogram &bins, double minimum, double maximum) {
    const auto n = norm(bins);
    range r{first_bin_reaching(n, clip_low_sum) / 4.0, first_bin_reaching(n, clip_high_sum) / 4.0};

    if (minimum == maximum) {
        const double lo = minimum - flat_margin;
        const double hi = maximum + flat_margin;
        r.low = lo > 0.0 ? lo : 0.0;
        r.high = hi < domain_max ? hi : domain_max;
    } else if (r.low < r.high) {
        if (r.low < minimum) r.low = minimum;
        if (r.high > maximum) r.high = maximum;
    } else {
        r.low = minimum;
        r.high = maximum;
    }
    return r;
}

range find_final_thresh(range r, uint8_t bit_depth, const uint16_t *ad_lut, uint32_t lut_length) {
    const char *fn = "find_final_thresh";
    if (ad_lut == nullptr || lut_length == 0) {
        ISP_LOG(log::W, fn, "lut_y16 error");
        return r;
    }
    const uint32_t low_count = domain_to_count_floor(r.low, bit_depth);
    const uint32_t high_count = domain_to_count_floor(r.high, bit_depth);
    if (low_count >= high_count) {
        ISP_LOG(log::W, fn, "thresh error");
        return r;
    }
    if (low_count < ad_lut[0] || high_count > ad_lut[lut_length - 1]) {
        ISP_LOG(log::W, fn, "thresh overflow");
        return r;
    }

    // low_count >= ad_lut[0] and high_count <= the last count, so both scans
    // end inside the table, and the high scan stops at an index above 0.
    uint32_t i = 0;
    while (ad_lut[i] < low_count) ++i;
    uint32_t j = i;
    while (ad_lut[j] < high_count) ++j;
    const uint32_t snapped_low = ad_lut[i];
    const uint32_t snapped_high = ad_lut[j] == high_count ? ad_lut[j] : ad_lut[j - 1];

    // A table coarser than the range (one step wider than it) would turn
    // the range over and leave the image unstretched: keep the range.
    if (snapped_high <= snapped_low) {
        ISP_LOG(log::W, fn, "thresh error");
        return r;
    }
    const double scale = domain_scale(bit_depth);
    return {snapped_low / scale, snapped_high / scale};
}

}  // namespace radx::isp
