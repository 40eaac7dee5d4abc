// A stand-in for an installed program: sleeps until it is ended. With
// "ignore-term" it ignores the polite request to close. It creates the file
// named by its second argument once it is ready, so a test never signals it
// before the signal disposition is set. Gives up after a minute so that no
// copy outlives a failed test for long.
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <thread>

int main(int argc, char **argv) {
    if (argc > 1 && std::strcmp(argv[1], "ignore-term") == 0) std::signal(SIGTERM, SIG_IGN);
    if (argc > 2) std::ofstream(argv[2]) << "ready\n";
    for (int i = 0; i < 1200; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return 3;
}
