// The only door to the operating system for the libraries: dynamic loading,
// the module's own path, thread and process ids, the local clock and the
// standard streams. Callers speak in these words and never include an OS
// header themselves.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace platform {

// The full path of the shared object that contains `address` (an exported
// function of that object), or an empty string with `error` set.
std::string module_path(const void *address, int *error);

// The same in two steps, so that a caller can tell which one failed: the
// module that contains `address` (null with `error` set), then that
// module's full file name (empty with `error` set).
void *module_from_address(const void *address, int *error);
std::string module_file_name(void *module, int *error);

struct load_result {
    void *module = nullptr;   // null on failure
    int error = 0;            // numeric code, 0 on success
    std::string text;         // the loader's own explanation
};

// Loads a library by full path; its own dependencies are found beside it
// (through the run path the plug-ins are built with, or on Windows the
// altered search path). `error` is errno or GetLastError's code.
load_result load_library(const std::string &path);

// Address of an exported symbol, or null.
void *symbol(void *module, const char *name);

// The operating system's numeric id of the calling thread.
uint64_t thread_id();

// The id of this process.
uint32_t process_id();

// True when standard error is a terminal (progress bars draw there).
bool stderr_is_terminal();

// Points standard output (descriptor 1, where the libraries write their
// log lines) at standard error, and returns a new descriptor for the
// original standard output, or -1 (nothing changed) when that fails.
int divert_stdout_to_stderr();

// Lets the C library keep memory freed by one image for the next instead of
// handing it back to the system at once: for programs that go through many
// images one after another. Process-wide; call it before the work starts.
void reuse_freed_memory();

// Broken-down local time of `t`.
std::tm local_time(std::time_t t);

// The local time now, as log lines stamp it (to the second).
std::tm local_now();

}  // namespace platform
