// POSIX side of the platform layer. dlerror() has no number, so the error
// code of a failed load is errno when the loader set one, else 1.
#include "platform.h"

#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

std::string module_path(const void *address, int *error) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
        if (error != nullptr) *error = 1;
        return {};
    }
    if (error != nullptr) *error = 0;
    return info.dli_fname;
}

void *module_from_address(const void *address, int *error) {
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fbase == nullptr) {
        if (error != nullptr) *error = 1;
        return nullptr;
    }
    if (error != nullptr) *error = 0;
    return info.dli_fbase;
}

// The base address of a mapped object lies inside it, so dladdr on it names
// the object again.
std::string module_file_name(void *module, int *error) {
    Dl_info info{};
    if (module == nullptr || dladdr(module, &info) == 0 || info.dli_fname == nullptr ||
        info.dli_fname[0] == '\0') {
        if (error != nullptr) *error = 1;
        return {};
    }
    if (error != nullptr) *error = 0;
    return info.dli_fname;
}

load_result load_library(const std::string &path) {
    load_result r;
    errno = 0;
    r.module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (r.module == nullptr) {
        r.error = errno != 0 ? errno : 1;
        const char *text = dlerror();
        r.text = text != nullptr ? text : "";
    }
    return r;
}

void *symbol(void *module, const char *name) {
    if (module == nullptr || name == nullptr) return nullptr;
    return dlsym(module, name);
}

uint64_t thread_id() { return static_cast<uint64_t>(syscall(SYS_gettid)); }

uint32_t process_id() { return static_cast<uint32_t>(getpid()); }

bool stderr_is_terminal() { return isatty(STDERR_FILENO) == 1; }

std::tm local_time(std::time_t t) {
    std::tm out{};
    localtime_r(&t, &out);
    return out;
}

std::tm local_now() { return local_time(std::time(nullptr)); }

}  // namespace platform
