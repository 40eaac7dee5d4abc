// The plug-in catalogue: the list file beside libradx names one library per
// vendor tag; every listed library is loaded once, its vendor table bound
// through radx_vendor_get_api, and kept until the process ends. A failed
// load leaves nothing behind but the libraries themselves, and the next
// create tries the whole list again.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "logger.h"
#include "platform.h"
#include <radx/radx.h>

namespace radx::front {

// Widths of the record's strings and of a library path, NUL included.
inline constexpr size_t name_capacity = 32;
inline constexpr size_t path_capacity = 260;

inline constexpr char list_file_name[] = "libv_list.ini";
inline constexpr char list_section[] = "windows_release_dll_list";
inline constexpr char get_api_export[] = "radx_vendor_get_api";

struct library_record {
    char key[name_capacity];    // vendor tag, spelled as in the list
    char file[name_capacity];   // library file name, as the list gives it
    RADX_VENDOR_API_t api;      // handles point here; never moves
    void *module;
};

// The operating-system calls of the loader, swappable so that tests reach
// the failure paths.
struct loader_os {
    void *(*module_from_address)(const void *address, int *error);
    std::string (*module_file_name)(void *module, int *error);
    platform::load_result (*load_library)(const std::string &path);
    void *(*symbol)(void *module, const char *name);
};

loader_os platform_loader_os();

class catalogue {
public:
    // `self_address` is an exported function of the front library: its
    // module's directory is where the list and the plug-ins lie.
    catalogue(std::recursive_mutex &lock, log::logger &logger, const void *self_address,
              loader_os os = platform_loader_os());

    // Loads the whole list once per process; 0 at once when loaded.
    RADX_STATUS_t load();

    // First record in load order whose key equals `tag` byte for byte.
    library_record *find(const std::string &tag);

    // Slot 22 of every loaded library, in load order.
    void set_verbose_level(RADX_VERBOSE_LEVEL_t level);

    bool loaded();
    size_t size();

    // Computed on first use and kept.
    std::string list_path();

private:
    RADX_STATUS_t load_locked();
    RADX_STATUS_t load_entry(const char *key, const char *value);
    RADX_STATUS_t fail(RADX_STATUS_t status);
    void compute_paths();

    std::recursive_mutex &lock_;
    log::logger &log_;
    const void *self_address_;
    loader_os os_;

    bool paths_computed_ = false;
    std::string directory_;   // ends with its separator, or empty
    std::string list_path_;

    bool loaded_ = false;
    std::list<std::unique_ptr<library_record>> records_;   // load order
};

}  // namespace radx::front
