// The tool's own standard output. The libraries write their log lines to
// the process's standard output; the tool gives them standard error there
// and keeps the original for std::cout, so that JSON and readings stay
// clean whatever the log level and wherever they are sent.
#pragma once

namespace radx::cli {

// Once, before anything is printed or a library is called.
void divert_library_output();

}  // namespace radx::cli
