// The viewer's page, compiled into the program from tools/radx_cli/web so
// the tool needs no files beside it.
#pragma once

#include <string_view>

namespace radx::cli {

struct web_asset {
    std::string_view path;   // "/viewer.js"; the page itself is "/"
    std::string_view type;   // Content-Type
    std::string_view body;
};

// Null for any path that is not one of the page's own files.
const web_asset *find_web_asset(std::string_view path);

}  // namespace radx::cli
