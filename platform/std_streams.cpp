// Standard streams of a program that loads libraries which write to
// standard output themselves.
#include "platform.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace platform {

int divert_stdout_to_stderr() {
    std::fflush(stdout);
#ifdef _WIN32
    const int kept = _dup(1);
    if (kept < 0) return -1;
    if (_dup2(2, 1) != 0) {
        _close(kept);
        return -1;
    }
#else
    // Not inherited by the programs this one might start.
    const int kept = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (kept < 0) return -1;
    if (dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        close(kept);
        return -1;
    }
#endif
    return kept;
}

}  // namespace platform
