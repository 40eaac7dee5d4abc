/*
 * Validates the query parts of viewer requests and turns them into typed values, reporting bad
 * input as an http_error. Most cases get status 400, and a file position past the list gets 404.
 * parse_file_index reads a file's position, and parse_settings checks every parameter name against
 * the request kind before parsing measurement and rendering settings. parse_areas collects
 * repeated point or rect parameters. The shared parsers throw usage_error, which as_bad_request
 * rewraps as 400 with the same message.
 */
#include "view_request.h"

#include <charconv>

#include "failure.h"

namespace radx::cli {

size_t parse_file_index(std::string_view text, size_t count) {
    size_t index = 0;
    const char *end = text.data() + text.size();
    // from_chars takes no sign and no blanks; the length cap keeps a long
    // run of digits from being read at all.
    const auto r = std::from_chars(text.data(), end, index);
    // At most nine digits, so the value always fits size_t. "12a" stops parsing at 'a' and fails
    // the ptr check; the echoed text is cut to max_param_length.
    if (text.empty() || text.size() > 9 || r.ec != std::errc() || r.ptr != end)
        throw http_error(400, "a file is named by its position in the list (0, 1, ...), not by '" +
                                  std::string(text.substr(0, max_param_length)) + "'");
    // With a list of 3, "3" is a 404 while "2" is accepted.
    if (index >= count)
        throw http_error(404, "no file at position " + std::to_string(index) + " (the list has " +
                                  std::to_string(count) + ")");
    return index;
}

namespace {

bool is_measure_name(const std::string &n) {
    return n == "distance" || n == "humidity" || n == "emissivity" || n == "reflection";
}
bool is_render_name(const std::string &n) {
    return n == "palette" || n == "range" || n == "isotherm" || n == "brightness" || n == "legend";
}

// Our own messages name the parameter as the client wrote it.
template <class F>
auto as_bad_request(F f) {
    // Only usage_error is turned into 400; any other exception passes through.
    try {
        return f();
    } catch (const usage_error &e) {
        throw http_error(400, e.what());
    }
}

}  // namespace

view_settings parse_settings(const query_params &q, request_kind kind) {
    for (const auto &[name, value] : q) {
        // point and rect are known only for readings requests and may repeat. Render names count
        // only for render requests, and every other parameter may appear at most once.
        const bool area = kind == request_kind::readings && (name == "point" || name == "rect");
        const bool known = is_measure_name(name) || (kind == request_kind::render && is_render_name(name)) || area;
        if (!known) throw http_error(400, "unknown parameter '" + name.substr(0, max_param_length) + "'");
        if (value.size() > max_param_length)
            throw http_error(400, name + ": value longer than " + std::to_string(max_param_length) + " characters");
        if (!area && q.count(name) > 1) throw http_error(400, name + ": given more than once");
    }
    const auto get = [&](const char *name) -> const std::string * {
        const auto it = q.find(name);
        return it == q.end() ? nullptr : &it->second;
    };
    view_settings s;
    // The lambda returns 0 only because as_bad_request returns whatever f() returns.
    as_bad_request([&] {
        if (auto v = get("distance")) s.measure.distance = parse_finite(*v, "distance");
        if (auto v = get("humidity")) s.measure.humidity = parse_finite(*v, "humidity");
        if (auto v = get("emissivity")) s.measure.emissivity = parse_finite(*v, "emissivity");
        if (auto v = get("reflection")) s.measure.reflection = parse_finite(*v, "reflection");
        if (auto v = get("range")) s.render.range = parse_range(*v, "range");
        if (auto v = get("isotherm")) s.render.isotherm = parse_range(*v, "isotherm");
        return 0;
    });
    if (auto v = get("palette")) {
        const auto &names = palette_names();
        bool found = false;
        // A palette matches by name or by its decimal position, so "3" selects palette 3.
        for (size_t i = 0; i < names.size(); ++i)
            if (*v == names[i] || *v == std::to_string(i)) s.render.palette = static_cast<RADX_PSEUDO_COLOR_t>(i), found = true;
        if (!found) throw http_error(400, "palette: unknown palette '" + *v + "' (0..9 or a name from the list)");
    }
    if (auto v = get("brightness")) {
        int32_t b = -1;
        const char *end = v->data() + v->size();
        // from_chars accepts a leading minus, so "-5" parses and is then rejected by the range
        // check. A plus sign fails parsing.
        const auto r = std::from_chars(v->data(), end, b);
        if (v->empty() || r.ec != std::errc() || r.ptr != end || b < 0 || b > 100)
            throw http_error(400, "brightness: '" + *v + "' is not a whole number from 0 to 100");
        s.render.brightness = b;
    }
    if (auto v = get("legend")) {
        if (*v != "0" && *v != "1") throw http_error(400, "legend: expected 0 or 1, got '" + *v + "'");
        s.render.colorbar = *v == "1";
    }
    return s;
}

std::vector<pixel_area> parse_areas(const query_params &q, const char *name) {
    const bool point = std::string_view(name) == "point";
    std::vector<pixel_area> out;
    const auto [first, last] = q.equal_range(name);
    for (auto it = first; it != last; ++it) {
        // Checked before adding, so exactly max_areas are accepted and one more throws.
        if (out.size() == max_areas)
            throw http_error(400, std::string(name) + ": more than " + std::to_string(max_areas) + " in one request");
        const auto v = as_bad_request([&] { return parse_uints(it->second, point ? 2 : 4, name); });
        // A point becomes a 1x1 area at its two numbers; a rect takes its four numbers in order.
        out.push_back(point ? pixel_area{v[0], v[1], 1, 1} : pixel_area{v[0], v[1], v[2], v[3]});
    }
    return out;
}

}  // namespace radx::cli
