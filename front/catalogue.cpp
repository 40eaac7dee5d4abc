// Loader of the plug-in list. The whole load runs under the front library's
// lock, the loaded-flag check included, so two first creates on two threads
// load once. Plug-in initialisers and slot 22 therefore run under the lock
// too and must not call back into libradx.
#include "catalogue.h"

// Narrow characters only: CSimpleIniA is the same class under every
// converter, and this one needs no Unicode library. The templates are
// instantiated here (hidden, like the rest of libradx) rather than taken
// from Debian's shared build, which drags ICU in for the wide classes.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

namespace radx::front {

namespace {

constexpr char loader_function[] = "__radx_load_dll";

#define LOADER_LOG(level, ...) RADX_LOG(log_, level, loader_function, __VA_ARGS__)

bool fits(const char *text, size_t capacity) { return std::strlen(text) < capacity; }

}  // namespace

loader_os platform_loader_os() {
    return loader_os{platform::module_from_address, platform::module_file_name, platform::load_library,
                     platform::symbol};
}

catalogue::catalogue(std::recursive_mutex &lock, log::logger &logger, const void *self_address,
                     loader_os os)
    : lock_(lock), log_(logger), self_address_(self_address), os_(os) {}

void catalogue::compute_paths() {
    if (paths_computed_) return;
    paths_computed_ = true;
    int error = 0;
    void *module = os_.module_from_address(self_address_, &error);
    if (module == nullptr) std::fprintf(stderr, "GetModuleHandle failed, error = %d\n", error);
    // Go on with what was obtained: an empty name leaves the bare list file
    // name, which resolves against the current directory.
    std::string name = os_.module_file_name(module, &error);
    if (name.empty()) std::fprintf(stderr, "GetModuleFileName failed, error = %d\n", error);
    const size_t cut = name.find_last_of("\\/");
    directory_ = cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
    list_path_ = directory_ + list_file_name;
}

std::string catalogue::list_path() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    compute_paths();
    return list_path_;
}

bool catalogue::loaded() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return loaded_;
}

size_t catalogue::size() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return records_.size();
}

RADX_STATUS_t catalogue::load() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (loaded_) return RADX_SUCCESS;
    try {
        return load_locked();
    } catch (const std::bad_alloc &) {
        LOADER_LOG(log::E, "malloc radx_hdll_new failed");
        return fail(RADX_ERROR_ALLOC);
    }
}

// Libraries already loaded stay loaded (they are never unloaded); only the
// records go, and the next create starts over.
RADX_STATUS_t catalogue::fail(RADX_STATUS_t status) {
    records_.clear();
    loaded_ = false;
    return status;
}

RADX_STATUS_t catalogue::load_locked() {
    compute_paths();
    LOADER_LOG(log::I, "ini file path : %s", list_path_.c_str());

    CSimpleIniA ini;
    SI_Error parsed = SI_FILE;
    if (list_path_.size() < path_capacity) {
        if (FILE *f = std::fopen(list_path_.c_str(), "rb")) {
            parsed = ini.LoadFile(f);
            std::fclose(f);
        }
    }
    if (parsed < 0) {
        LOADER_LOG(log::E, "load ini file failed");
        return fail(RADX_ERROR_PLUGIN_LIST);
    }

    CSimpleIniA::TNamesDepend keys;
    if (!ini.GetAllKeys(list_section, keys)) {
        LOADER_LOG(log::E, "load ini section(%s) keys failed", list_section);
        return fail(RADX_ERROR_PLUGIN_LIST);
    }
    // The library leaves the order open; the load order is its own key
    // comparison, alphabetical without regard to letter case.
    keys.sort([](const CSimpleIniA::Entry &a, const CSimpleIniA::Entry &b) {
        return SI_NoCase<char>()(a.pItem, b.pItem);
    });

    for (const CSimpleIniA::Entry &key : keys) {
        const char *value = ini.GetValue(list_section, key.pItem, "none");
        const RADX_STATUS_t status = load_entry(key.pItem, value);
        if (status != RADX_SUCCESS) return fail(status);
    }
    loaded_ = true;
    return RADX_SUCCESS;
}

RADX_STATUS_t catalogue::load_entry(const char *key, const char *value) {
    LOADER_LOG(log::I, "libv name : [%s] [%s]", key, value);
    // An empty value names no library, and a name that does not fit the
    // record would be cut into another library's name.
    if (std::strcmp(value, "none") == 0 || value[0] == '\0' || !fits(key, name_capacity) ||
        !fits(value, name_capacity)) {
        LOADER_LOG(log::E, "libv name invalid");
        return RADX_ERROR_PLUGIN_LIST;
    }

    std::unique_ptr<library_record> record(new (std::nothrow) library_record{});
    if (!record) {
        LOADER_LOG(log::E, "malloc radx_hdll_new failed");
        return RADX_ERROR_ALLOC;
    }
    std::memcpy(record->key, key, std::strlen(key) + 1);
    std::memcpy(record->file, value, std::strlen(value) + 1);

    const std::string path = directory_ + value;
    if (path.size() >= path_capacity) {
        LOADER_LOG(log::E, "libv name invalid");
        return RADX_ERROR_PLUGIN_LIST;
    }
    const platform::load_result loaded = os_.load_library(path);
    LOADER_LOG(log::I, "libv file path : [%s]", path.c_str());
    if (loaded.module == nullptr) {
        LOADER_LOG(log::E, "load %s failed", record->file);
        LOADER_LOG(log::E, "error code %d", loaded.error);
        if (!loaded.text.empty()) LOADER_LOG(log::E, "%s", loaded.text.c_str());
        return RADX_ERROR_PLUGIN_LOAD;
    }
    record->module = loaded.module;
    LOADER_LOG(log::I, "create new DLL handle : %p ", loaded.module);

    void *address = os_.symbol(loaded.module, get_api_export);
    LOADER_LOG(log::I, "get DLL function API handle : %p ", address);
    if (address == nullptr) {
        LOADER_LOG(log::E, "get dll function %s address failed", get_api_export);
        return RADX_ERROR_ALLOC;
    }
    const auto get_api = reinterpret_cast<RADX_VENDOR_GET_API_FN>(address);
    RADX_STATUS_t status = get_api(&record->api);
    if (status != RADX_SUCCESS) {
        LOADER_LOG(log::E, "get api from %s failed", record->file);
        // A positive status would read as success to the caller.
        return status < 0 ? status : RADX_ERROR_ALLOC;
    }

    // Slots are called unchecked later, so an empty one is refused now.
    void *slots[sizeof(RADX_VENDOR_API_t) / sizeof(void *)];
    std::memcpy(slots, &record->api, sizeof slots);
    for (size_t i = 0; i < std::size(slots); ++i) {
        if (slots[i] == nullptr) {
            LOADER_LOG(log::E, "api slot %u of %s is empty", static_cast<unsigned>(i), record->file);
            return RADX_ERROR_ALLOC;
        }
    }

    record->api.set_verbose_level(log::verbose_level_for_threshold(log_.threshold()));
    records_.push_back(std::move(record));
    const library_record &added = *records_.back();
    LOADER_LOG(log::D, "Append the %s handle to dll list. Current list size = [%d]", added.file,
               static_cast<int>(records_.size()));
    LOADER_LOG(log::I, "load %s done", added.file);
    return RADX_SUCCESS;
}

library_record *catalogue::find(const std::string &tag) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    for (const auto &record : records_) {
        if (std::strcmp(record->key, tag.c_str()) == 0) return record.get();
    }
    return nullptr;
}

void catalogue::set_verbose_level(RADX_VERBOSE_LEVEL_t level) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    for (const auto &record : records_) record->api.set_verbose_level(level);
}

}  // namespace radx::front
