// Quellor <task> [/kp <folder>] [<exe>]
#include <string>
#include <vector>

#include "quellor.h"
#include "quellor_os.h"

#ifdef _WIN32
// The wide-character entry point: task names, folders and file names arrive
// as the system holds them, whatever the console's code page.
int wmain(int argc, wchar_t **argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(platform::quellor_os::from_wide(argv[i]));
    return quellor::run(args);
}
#else
int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return quellor::run(args);
}
#endif
