// A loader that never touches the operating system: module path, library
// loading and symbol lookup come from this process-wide fake, so tests can
// make any step fail. Each "library" is bound to the same in-process vendor
// table of stubs that count their calls.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "catalogue.h"
#include <radx/radx.h>

namespace front_test {

struct fake_os {
    bool module_fails = false;       // the module lookup fails with error 5
    bool name_fails = false;         // the file-name lookup fails with error 6
    std::string module_name;         // full path of "libradx.so"

    std::vector<std::string> loaded_paths;   // every load attempt, in order
    std::set<std::string> failing_files;     // these do not load (error 126)
    std::set<std::string> no_export;         // these lack radx_vendor_get_api
    RADX_STATUS_t get_api_status = 0;
    bool null_slot = false;

    std::vector<int32_t> verbose_calls;      // slot 22
    RADX_STATUS_t create_status = 0;        // slot 0
    std::vector<void *> destroyed;           // slot 1, contexts
    int created = 0;
};

// Reset at the start of each test.
fake_os &fake();
void reset_fake(const std::string &module_name);

radx::front::loader_os fake_loader_os();

}  // namespace front_test
