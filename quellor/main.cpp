// Quellor <task> [/kp <folder>] [<exe>]
#include <string>
#include <vector>

#include "quellor.h"

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return quellor::run(args);
}
