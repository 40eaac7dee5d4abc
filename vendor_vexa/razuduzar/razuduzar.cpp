// Readout of a frame of 16-bit temperature counts at a point, along a line or
// over a rectangle, plus the library's log sinks and version. Every sample is
// a trimmed mean of a small neighbourhood (the largest and smallest values
// dropped) so that a single dead or hot pixel cannot decide a reading; a
// neighbour outside the frame contributes the centre value instead, so no
// read ever leaves the frame.
#include "razuduzar.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "irtemp_log.h"

namespace razuduzar {

namespace {

using sink_fn = void (*)(const char *format, va_list args);

void silent_sink(const char *, va_list) {}

// Messages are cut at 199 characters; the caller's format never reaches a
// buffer of its choosing.
void print_sink(const char *format, va_list args) {
    char text[200];
    std::vsnprintf(text, sizeof text, format, args);
    std::fputs(text, stdout);
    std::fflush(stdout);
}

std::atomic<sink_fn> debug_sink{silent_sink};
std::atomic<sink_fn> error_sink{silent_sink};

}  // namespace

void log_error(const char *format, ...) {
    va_list args;
    va_start(args, format);
    error_sink.load(std::memory_order_relaxed)(format, args);
    va_end(args);
}

void log_debug(const char *format, ...) {
    va_list args;
    va_start(args, format);
    debug_sink.load(std::memory_order_relaxed)(format, args);
    va_end(args);
}

namespace {

struct frame {
    const uint16_t *data;
    int32_t width;
    int32_t height;

    bool contains(int32_t x, int32_t y) const { return x >= 0 && x < width && y >= 0 && y < height; }
    uint16_t at(int32_t x, int32_t y) const {
        return data[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

frame unpack(const uint16_t *src, uint32_t image_res) {
    return frame{src, static_cast<int32_t>(image_res & 0xFFFFu), static_cast<int32_t>(image_res >> 16)};
}

// Half up; std::lround differs on negative halves.
int32_t round_half_up(float e) {
    const float f = std::floor(e);
    return static_cast<int32_t>(f) + (e - f >= 0.5f ? 1 : 0);
}

// Trimmed mean of n values: (sum - max - min + (n - 2) / 2) / (n - 2), which
// is (sum - max - min + 3) / 7 for nine values, + 1) / 3 for five and
// + 11) / 23 for twenty-five. n is at most 25, so the u32 sum of 16-bit
// values cannot overflow.
int32_t get_array_average_value(const uint16_t *values, int32_t n, uint16_t *average) {
    if (n <= 2) {
        IRTEMP_ERROR("num is invalid\n");
        return -1;
    }
    uint32_t sum = 0;
    uint16_t max = values[0];
    uint16_t min = values[0];
    for (int32_t i = 0; i < n; ++i) {
        sum += values[i];
        if (values[i] > max) max = values[i];
        if (values[i] < min) min = values[i];
    }
    const uint32_t kept = static_cast<uint32_t>(n - 2);
    *average = static_cast<uint16_t>((sum - max - min + kept / 2u) / kept);
    return 0;
}

// n x n values around (x, y), row by row; n is 3 or 5.
void get_pixel_square_array(const frame &f, int32_t x, int32_t y, int32_t n, uint16_t *values) {
    const uint16_t centre = f.at(x, y);
    int32_t k = 0;
    for (int32_t row = y - n / 2; row <= y + n / 2; ++row)
        for (int32_t col = x - n / 2; col <= x + n / 2; ++col)
            values[k++] = f.contains(col, row) ? f.at(col, row) : centre;
}

// Columns x - 2 .. x + 2 of row y.
void get_pixel_horz_neighb_array(const frame &f, int32_t x, int32_t y, uint16_t values[5]) {
    const uint16_t centre = f.at(x, y);
    for (int32_t j = 0; j < 5; ++j) {
        const int32_t col = x - 2 + j;
        values[j] = (col >= 0 && col < f.width) ? f.at(col, y) : centre;
    }
}

// Rows y - 2 .. y + 2 of column x.
void get_pixel_vert_neighb_array(const frame &f, int32_t x, int32_t y, uint16_t values[5]) {
    const uint16_t centre = f.at(x, y);
    for (int32_t j = 0; j < 5; ++j) {
        const int32_t row = y - 2 + j;
        values[j] = (row >= 0 && row < f.height) ? f.at(x, row) : centre;
    }
}

// List positions i - 2 .. i + 2 of a sloped line. Only positions 2 .. n - 3
// lend their own value; the first two and last two are always replaced by the
// centre, as the reading has always been taken.
void get_pixel_slope_neighb_array(const frame &f, const std::vector<irtemp_point_t> &points, int32_t i,
                                  uint16_t values[5]) {
    const int32_t n = static_cast<int32_t>(points.size());
    const uint16_t centre = f.at(points[i].x, points[i].y);
    for (int32_t k = 0; k < 5; ++k) {
        const int32_t j = i - 2 + k;
        values[k] = (j >= 2 && j <= n - 3) ? f.at(points[j].x, points[j].y) : centre;
    }
}

// Max and min with their points (the last of equal samples wins) and the
// rounded mean. Up to 2^32 samples of 16 bits: the sum needs 64 bits.
struct reading_builder {
    irtemp_reading_t reading{};
    uint64_t sum = 0;
    uint64_t count = 0;

    void add(uint16_t sample, int32_t x, int32_t y) {
        if (count == 0 || sample >= reading.max) {
            reading.max = sample;
            reading.max_point = irtemp_point_t{x, y};
        }
        if (count == 0 || sample <= reading.min) {
            reading.min = sample;
            reading.min_point = irtemp_point_t{x, y};
        }
        sum += sample;
        ++count;
    }

    irtemp_reading_t finish() {
        reading.avg = static_cast<uint16_t>((sum + count / 2) / count);
        return reading;
    }
};

int32_t get_horz_line_temp(const frame &f, const irtemp_line_t &line, irtemp_reading_t *out) {
    if (line.start.y != line.end.y) {
        IRTEMP_ERROR("line parameter is invalid\n");
        return -1;
    }
    const int32_t y = line.start.y;
    const int32_t first = std::min(line.start.x, line.end.x);
    const int32_t length = std::abs(line.end.x - line.start.x);
    reading_builder builder;
    for (int32_t i = 0; i <= length; ++i) {
        uint16_t values[5];
        uint16_t sample = 0;
        get_pixel_horz_neighb_array(f, first + i, y, values);
        get_array_average_value(values, 5, &sample);
        builder.add(sample, first + i, y);
    }
    *out = builder.finish();
    return 0;
}

int32_t get_vert_line_temp(const frame &f, const irtemp_line_t &line, irtemp_reading_t *out) {
    if (line.start.x != line.end.x) {
        IRTEMP_ERROR("line parameter is invalid\n");
        return -1;
    }
    const int32_t x = line.start.x;
    const int32_t first = std::min(line.start.y, line.end.y);
    const int32_t length = std::abs(line.end.y - line.start.y);
    reading_builder builder;
    for (int32_t i = 0; i <= length; ++i) {
        uint16_t values[5];
        uint16_t sample = 0;
        get_pixel_vert_neighb_array(f, x, first + i, values);
        get_array_average_value(values, 5, &sample);
        builder.add(sample, x, first + i);
    }
    *out = builder.finish();
    return 0;
}

int32_t clamp_to(int32_t v, int32_t last) { return v < 0 ? 0 : (v > last ? last : v); }

int32_t get_slope_line_temp(const frame &f, const irtemp_line_t &line, irtemp_reading_t *out) {
    const int32_t x1 = line.start.x, y1 = line.start.y, x2 = line.end.x, y2 = line.end.y;
    if (x1 == x2 || y1 == y2) {
        IRTEMP_ERROR("line parameter is invalid\n");
        return -1;
    }
    const float s = static_cast<float>(y1 - y2) / static_cast<float>(x1 - x2);
    const int32_t n = std::max(std::abs(x2 - x1), std::abs(y2 - y1)) + 1;
    const int32_t xa = x1 < x2 ? x1 : x2;
    const int32_t ya = x1 < x2 ? y1 : y2;

    std::vector<irtemp_point_t> points;
    try {
        points.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc &) {
        IRTEMP_ERROR("alloc point set memory failed\n");
        return -2;
    }
    for (int32_t i = 0; i < n; ++i) {
        int32_t x = 0, y = 0;
        if (std::fabs(s) <= 1.0f) {
            x = xa + i;
            y = round_half_up(static_cast<float>(i) * s + static_cast<float>(ya));
        } else {
            y = s > 1.0f ? ya + i : ya - i;
            x = round_half_up(static_cast<float>(y - ya) / s + static_cast<float>(xa));
        }
        // Both ends lie in the frame and every point between them rounds to
        // within half a pixel of the true line; the clamp only guards reads.
        points[i] = irtemp_point_t{clamp_to(x, f.width - 1), clamp_to(y, f.height - 1)};
    }
    reading_builder builder;
    for (int32_t i = 0; i < n; ++i) {
        uint16_t values[5];
        uint16_t sample = 0;
        get_pixel_slope_neighb_array(f, points, i, values);
        get_array_average_value(values, 5, &sample);
        builder.add(sample, points[i].x, points[i].y);
    }
    *out = builder.finish();
    return 0;
}

int32_t log_level_set(int32_t level) {
    debug_sink.store(level == 0 ? print_sink : silent_sink, std::memory_order_relaxed);
    error_sink.store(level == 0 || level == 1 ? print_sink : silent_sink, std::memory_order_relaxed);
    return 0;
}

}  // namespace
}  // namespace razuduzar

using namespace razuduzar;

extern "C" {

RADX_EXPORT int32_t get_point_temp(const uint16_t *src, uint32_t image_res, irtemp_point_t point,
                                   uint16_t *temp) {
    if (src == nullptr || temp == nullptr) {
        IRTEMP_ERROR("data is NULL\n");
        return -1;
    }
    const frame f = unpack(src, image_res);
    if (!f.contains(point.x, point.y)) {
        IRTEMP_ERROR("the point is invalid\n");
        return -1;
    }
    uint16_t values[9];
    get_pixel_square_array(f, point.x, point.y, 3, values);
    return get_array_average_value(values, 9, temp);
}

RADX_EXPORT int32_t get_NUC_value(const uint16_t *src, uint32_t image_res, irtemp_point_t point,
                                  uint16_t *nuc) {
    if (src == nullptr) {
        IRTEMP_ERROR("src is NULL\n");
        return -1;
    }
    if (nuc == nullptr) {
        IRTEMP_ERROR("data is NULL\n");
        return -1;
    }
    const frame f = unpack(src, image_res);
    if (!f.contains(point.x, point.y)) {
        IRTEMP_ERROR("the point is invalid\n");
        return -1;
    }
    uint16_t values[25];
    get_pixel_square_array(f, point.x, point.y, 5, values);
    return get_array_average_value(values, 25, nuc);
}

RADX_EXPORT int32_t get_line_temp(const uint16_t *src, uint32_t image_res, irtemp_line_t line,
                                  irtemp_reading_t *reading) {
    if (src == nullptr || reading == nullptr) {
        IRTEMP_ERROR("data is NULL\n");
        return -1;
    }
    const frame f = unpack(src, image_res);
    if (!f.contains(line.start.x, line.start.y) || !f.contains(line.end.x, line.end.y)) {
        IRTEMP_ERROR("line parameter is not valid\n");
        return -1;
    }
    const bool same_row = line.start.y == line.end.y;
    const bool same_col = line.start.x == line.end.x;
    if (same_row && same_col) {
        IRTEMP_ERROR("this is point temperture\n");
        return -1;
    }
    if (same_row) {
        IRTEMP_DEBUG("this is horizontal line temperture\n");
        return get_horz_line_temp(f, line, reading);
    }
    if (same_col) {
        IRTEMP_DEBUG("this is vertical line temperture\n");
        return get_vert_line_temp(f, line, reading);
    }
    IRTEMP_DEBUG("this is slope line temperture\n");
    return get_slope_line_temp(f, line, reading);
}

RADX_EXPORT int32_t get_rect_temp(const uint16_t *src, uint32_t image_res, irtemp_rect_t rect,
                                  irtemp_reading_t *reading) {
    if (src == nullptr || reading == nullptr) {
        IRTEMP_ERROR("data is NULL\n");
        return -1;
    }
    const frame f = unpack(src, image_res);
    // The far edge must stay strictly inside the frame, as it always has; an
    // empty or negatively placed rectangle has no samples to average.
    if (rect.x < 0 || rect.y < 0 || rect.w <= 0 || rect.h <= 0 ||
        int64_t{rect.x} + rect.w >= f.width || int64_t{rect.y} + rect.h >= f.height) {
        IRTEMP_ERROR("the rect is invalid\n");
        return -1;
    }
    reading_builder builder;
    for (int32_t i = 0; i < rect.h; ++i) {
        for (int32_t j = 0; j < rect.w; ++j) {
            uint16_t values[9];
            uint16_t sample = 0;
            get_pixel_square_array(f, rect.x + j, rect.y + i, 3, values);
            get_array_average_value(values, 9, &sample);
            builder.add(sample, rect.x + j, rect.y + i);
        }
    }
    *reading = builder.finish();
    return 0;
}

RADX_EXPORT int32_t point_over_threshold_alarm(irtemp_threshold_t threshold, uint16_t value) {
    if (threshold.high < threshold.low) return IRTEMP_ALARM_INVALID;
    if (value > threshold.high) return IRTEMP_ALARM_HIGH;
    if (value < threshold.low) return IRTEMP_ALARM_LOW;
    return IRTEMP_ALARM_NONE;
}

RADX_EXPORT int32_t line_rect_over_threshold_alarm(irtemp_threshold_t threshold,
                                                   irtemp_reading_t reading) {
    if (threshold.high < threshold.low) return IRTEMP_ALARM_INVALID;
    if (reading.max > threshold.high || reading.avg > threshold.high) return IRTEMP_ALARM_HIGH;
    if (reading.min < threshold.low || reading.avg < threshold.low) return IRTEMP_ALARM_LOW;
    return IRTEMP_ALARM_NONE;
}

RADX_EXPORT int32_t irtemp_log_register(int32_t level) { return log_level_set(level); }

RADX_EXPORT const char *irtemp_version(void) { return "razuduzar 0.9.1"; }

}  // extern "C"
