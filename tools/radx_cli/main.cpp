// The `radx` program: everything is in run(), so tests can build the same
// tool against another implementation of the public interface.
#include "commands.h"

int main(int argc, char **argv) { return radx::cli::run(argc, argv); }
