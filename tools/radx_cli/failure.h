// The two ways a command can fail, and how each reaches the exit status:
// a usage error (bad option or argument, exit 2) and a failure while doing
// the work (a library status, an unreadable input, an unwritable output;
// exit 1). Both carry a message ready to print; neither carries a trace.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace radx::cli {

struct usage_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct failure : std::runtime_error {
    // status: the library's status when one caused the failure, else 0.
    failure(const std::string &what, int32_t status = 0) : std::runtime_error(what), status(status) {}
    int32_t status;
};

// "RADX_ERROR_RJPEG_PARSE (-7)"; values below -32 are inner-library
// failures, "RADX_ERROR_INNER (-35)"; unassigned ones "unknown status (-11)".
std::string status_name(int32_t status);

}  // namespace radx::cli
