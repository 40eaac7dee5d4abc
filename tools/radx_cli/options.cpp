// Option values are checked here, before any file is opened: a NaN or an
// infinity never reaches a plug-in, and a bad value is a usage error that
// names its option.
#include "options.h"

#include <functional>
#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>

#include "failure.h"
#include "image.h"

namespace radx::cli {

// The position of each name is its RADX_PSEUDO_COLOR_t value, because parse_palette casts the
// index it finds, so reordering the list changes which palette every name selects.
const std::vector<std::string> &palette_names() {
    static const std::vector<std::string> names = {
        "white_hot", "ember",    "iron",     "teal_red", "purple_white",
        "green_red_white", "rainbow", "spectrum", "red_tint", "black_hot"};
    return names;
}

// Accepts either a name or its index as plain decimal. "3" matches names[3], teal_red. "03"
// matches nothing, because it is compared with std::to_string(i).
RADX_PSEUDO_COLOR_t parse_palette(const std::string &text) {
    const auto &names = palette_names();
    for (size_t i = 0; i < names.size(); ++i)
        if (text == names[i] || text == std::to_string(i)) return static_cast<RADX_PSEUDO_COLOR_t>(i);
    // Builds the comma-separated list of every name for the error message.
    std::string all;
    for (const auto &n : names) all += (all.empty() ? "" : ", ") + n;
    throw usage_error("--palette: unknown palette '" + text + "' (0..9 or one of " + all + ")");
}

// Rejects "1.5m" because from_chars must consume the whole text, and leading spaces or a '+'
// because from_chars does not skip them. It also rejects "nan" and "inf", which from_chars parses
// but isfinite refuses, and values beyond float range, which from_chars reports as
// result_out_of_range.
float parse_finite(const std::string &text, const std::string &option) {
    float v = 0.0f;
    const char *end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, v);
    if (text.empty() || r.ec != std::errc() || r.ptr != end || !std::isfinite(v))
        throw usage_error(option + ": '" + text + "' is not a finite number");
    return v;
}

// Splits at the first colon, so "-5:40" gives low -5 and high 40. In "1:2:3" the high part "2:3"
// fails parse_finite, and "40:40" fails the strict LOW < HIGH test.
float_pair parse_range(const std::string &text, const std::string &option) {
    const auto colon = text.find(':');
    if (colon == std::string::npos) throw usage_error(option + ": expected LOW:HIGH, got '" + text + "'");
    const float low = parse_finite(text.substr(0, colon), option);
    const float high = parse_finite(text.substr(colon + 1), option);
    if (!(low < high)) throw usage_error(option + ": LOW must be below HIGH in '" + text + "'");
    return {low, high};
}

// Parses exactly `count` comma-separated values; with count 2, "10,20" gives {10, 20}. A minus
// sign, an empty text, a trailing comma ("10,"), any other separator or a value above 0x7FFFFFFF
// all end the loop early and become the same usage error.
std::vector<uint32_t> parse_uints(const std::string &text, size_t count, const std::string &option) {
    std::vector<uint32_t> out;
    const char *p = text.data();
    const char *end = p + text.size();
    // Stays false after a comma until a number follows, so "10," is caught even though the loop
    // ends at the end of the text.
    bool complete = false;   // a comma must be followed by a number
    while (true) {
        uint32_t v = 0;
        const auto r = std::from_chars(p, end, v);
        if (r.ec != std::errc() || r.ptr == p || v > 0x7FFFFFFFu) break;
        out.push_back(v);
        p = r.ptr;
        complete = true;
        if (p == end || *p != ',') break;
        ++p;
        complete = false;
    }
    if (!complete || p != end || out.size() != count)
        throw usage_error(option + ": expected " + std::to_string(count) + " non-negative integers separated by commas, got '" +
                          text + "'");
    return out;
}

// The add_* functions only bind raw strings; values are checked later in the finish_* functions,
// so every message names its option. --brightness is the exception: CLI11 checks its range while
// parsing.
void add_measure_options(CLI::App &app, option_text &text) {
    app.add_option("--distance", text.distance, "distance to the target, m");
    app.add_option("--humidity", text.humidity, "relative humidity, %");
    app.add_option("--emissivity", text.emissivity, "emissivity of the target, 0..1");
    app.add_option("--reflection", text.reflection, "reflected temperature, degC");
}

void add_render_options(CLI::App &app, option_text &text) {
    app.add_option("--palette", text.palette, "palette name or 0..9");
    app.add_option("--range", text.range, "manual color bar LOW:HIGH in degC (default automatic)");
    app.add_option("--isotherm", text.isotherm, "isotherm band LOW:HIGH in degC");
    app.add_option("--brightness", text.brightness, "brightness 0..100")->check(CLI::Range(0, 100));
    app.add_flag("--colorbar", text.colorbar, "add a legend strip with the range's temperatures");
}

void add_png_options(CLI::App &app, option_text &text) {
    app.add_option("--png-level", text.png_level,
                   "zlib level of PNGs, 0..9: higher for smaller files at more CPU (default " +
                       std::to_string(png_settings::default_level) + ")");
}

void add_tiff_options(CLI::App &app, option_text &text) {
    app.add_option("--tiff-compression", text.tiff_compression,
                   "none (default, every reader takes it), deflate or lzw, with a predictor");
}

// Exactly one digit from '0' to '9', so "10", "" and " 5" are rejected.
png_settings parse_png_level(const std::string &text) {
    if (text.size() != 1 || text[0] < '0' || text[0] > '9')
        throw usage_error("--png-level: '" + text + "' is not a level from 0 (fastest) to 9 (smallest)");
    png_settings s;
    s.level = text[0] - '0';
    return s;
}

tiff_compression parse_tiff_compression(const std::string &text) {
    if (text == "none") return tiff_compression::none;
    if (text == "deflate") return tiff_compression::deflate;
    if (text == "lzw") return tiff_compression::lzw;
    throw usage_error("--tiff-compression: unknown compression '" + text + "' (none, deflate or lzw)");
}

// An absent option keeps png_settings' default level.
png_settings finish_png(const option_text &t) { return t.png_level ? parse_png_level(*t.png_level) : png_settings{}; }

tiff_compression finish_tiff(const option_text &t) {
    return t.tiff_compression ? parse_tiff_compression(*t.tiff_compression) : tiff_compression::none;
}

// An empty string means the option was not given, so its field stays unset and apply() leaves the
// file's own value in place.
measure_options finish_measure(const option_text &t) {
    measure_options m;
    if (!t.distance.empty()) m.distance = parse_finite(t.distance, "--distance");
    if (!t.humidity.empty()) m.humidity = parse_finite(t.humidity, "--humidity");
    if (!t.emissivity.empty()) m.emissivity = parse_finite(t.emissivity, "--emissivity");
    if (!t.reflection.empty()) m.reflection = parse_finite(t.reflection, "--reflection");
    return m;
}

render_options finish_render(const option_text &t) {
    render_options r;
    if (!t.palette.empty()) r.palette = parse_palette(t.palette);
    if (!t.range.empty()) r.range = parse_range(t.range, "--range");
    if (!t.isotherm.empty()) r.isotherm = parse_range(t.isotherm, "--isotherm");
    r.brightness = t.brightness;
    r.colorbar = t.colorbar;
    return r;
}

namespace {
// to_chars writes the shortest text that reads back as the same float, so 0.95f prints as "0.95"
// and messages echo what the user typed.
std::string number(float v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The bounds are inclusive. Callers pass only finite values, so a NaN cannot slip through both
// comparisons.
void within(const image &img, const char *option, float value, const RADX_FLOAT_RANGE_t &range) {
    if (value >= range.min && value <= range.max) return;
    throw failure(img.file().string() + ": " + option + " " + number(value) + " is outside the range " +
                      number(range.min) + " to " + number(range.max) + " of this file's plug-in",
                  RADX_ERROR_INVALID_PARAM);
}

std::string pair_text(const float_pair &r) { return number(r.low) + ":" + number(r.high); }
}  // namespace

// A plug-in may refuse a value inside the range it reports, and say so with
// a status that misleads (the class-G engine answers a distance below 5 m
// with an allocation failure): the message names what was asked for.
void set_or_name(const image &img, const std::string &asked, const std::function<void()> &set) {
    // Only failure is caught and rewrapped. The plug-in's status is kept, so callers that act on
    // it still see the same code.
    try {
        set();
    } catch (const failure &e) {
        throw failure(img.file().string() + ": this file's plug-in refused " + asked + " (status " +
                          std::to_string(e.status) + ")",
                      e.status);
    }
}

// When nothing was given, it returns before querying the plug-in. Otherwise it starts from the
// file's current parameters and overrides only the given fields. Every value is range-checked
// before the single set call, so one bad value leaves the image untouched.
void apply(image &img, const measure_options &m) {
    if (!m.distance && !m.humidity && !m.emissivity && !m.reflection) return;
    const RADX_MEASUREMENT_PARAMS_RANGE_t range = img.measurement_params_range();
    RADX_MEASUREMENT_PARAMS_t p = img.measurement_params();
    std::string asked;
    const auto take = [&](const char *option, const std::optional<float> &v, const RADX_FLOAT_RANGE_t &r, float &field) {
        if (!v) return;
        within(img, option, *v, r);
        field = *v;
        // Builds, for example, "--distance 3 --emissivity 0.95" for set_or_name's message.
        asked += (asked.empty() ? "" : " ") + std::string(option) + " " + number(*v);
    };
    take("--distance", m.distance, range.distance, p.distance);
    take("--humidity", m.humidity, range.humidity, p.humidity);
    take("--emissivity", m.emissivity, range.emissivity, p.emissivity);
    take("--reflection", m.reflection, range.reflection, p.reflection);
    set_or_name(img, asked, [&] { img.set_measurement_params(p); });
}

// Each setting is a separate plug-in call in the order palette, range, isotherm, brightness. A
// refusal throws, so settings already made stay applied and later ones are skipped.
void apply(image &img, const render_options &r) {
    if (r.palette) set_or_name(img, "--palette " + std::to_string(*r.palette), [&] { img.set_pseudo_color(*r.palette); });
    if (r.range) {
        // Value-initialised, so fields other than the manual range are zero.
        RADX_COLOR_BAR_t c{};
        c.manual_enable = 1;
        c.high = r.range->high;
        c.low = r.range->low;
        set_or_name(img, "--range " + pair_text(*r.range), [&] { img.set_color_bar(c); });
    }
    if (r.isotherm) {
        // Value-initialised like the colour bar; only enable and the band are set.
        RADX_ISOTHERM_t i{};
        i.enable = 1;
        i.high = r.isotherm->high;
        i.low = r.isotherm->low;
        set_or_name(img, "--isotherm " + pair_text(*r.isotherm), [&] { img.set_isotherm(i); });
    }
    if (r.brightness)
        set_or_name(img, "--brightness " + std::to_string(*r.brightness),
                    [&] { img.set_enhancement_params(RADX_ENHANCEMENT_PARAMS_t{*r.brightness}); });
}

}  // namespace radx::cli
