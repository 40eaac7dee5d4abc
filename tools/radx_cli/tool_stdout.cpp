#include "tool_stdout.h"

#include <ext/stdio_filebuf.h>

#include <iostream>

#include "platform.h"

namespace radx::cli {

void divert_library_output() {
    const int kept = platform::divert_stdout_to_stderr();
    if (kept < 0) return;   // everything keeps going to standard output
    // Never freed: std::cout is flushed through it when the process ends.
    static auto *const tool_stdout = new __gnu_cxx::stdio_filebuf<char>(kept, std::ios::out);
    std::cout.rdbuf(tool_stdout);
}

}  // namespace radx::cli
