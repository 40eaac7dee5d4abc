// What a viewer request may ask for, read from its query parameters. Every
// value is checked here, before a file is touched: an unknown parameter, a
// repeated one, an overlong value or a number that is not finite is a 400
// with a message naming the parameter, never a crash or a silent default.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "options.h"

namespace radx::cli {

// An answer other than 200, with the message the client gets.
struct http_error : std::runtime_error {
    http_error(int status, const std::string &what) : std::runtime_error(what), status(status) {}
    int status;
};

using query_params = std::multimap<std::string, std::string>;

// Longest value any parameter may have, and most points or rectangles one
// readings request may ask for.
constexpr size_t max_param_length = 64;
constexpr size_t max_areas = 256;

// The file's position in the list: decimal digits only (no sign, no path,
// no "..": 400), below `count` (else 404).
size_t parse_file_index(std::string_view text, size_t count);

// Which parameters a request takes besides the measurement ones.
enum class request_kind { info, temperatures, readings, render };

struct view_settings {
    measure_options measure;   // distance, humidity, emissivity, reflection
    render_options render;     // palette, range, isotherm, brightness, legend
};

// Throws http_error 400.
view_settings parse_settings(const query_params &q, request_kind kind);

struct pixel_area {
    uint32_t x = 0, y = 0, w = 1, h = 1;
};
// The `point` (X,Y) and `rect` (X,Y,W,H) values of a readings request.
std::vector<pixel_area> parse_areas(const query_params &q, const char *name);

}  // namespace radx::cli
