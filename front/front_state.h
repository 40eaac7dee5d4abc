// Everything libradx keeps for the life of the process: the re-entrant lock,
// the logger, the handle registry and the plug-in catalogue. The exports
// work on one instance; tests build their own with a fake loader.
#pragma once

#include <mutex>

#include "catalogue.h"
#include "logger.h"
#include <radx/radx.h>
#include "registry.h"

namespace radx::front {

struct state {
    explicit state(const void *self_address, loader_os os = platform_loader_os())
        : plugins(lock, logger, self_address, os) {}

    // Guards the registry, the catalogue and the writing of file lines;
    // re-entrant because the logger takes it again on the same thread.
    std::recursive_mutex lock;
    log::logger logger{lock};
    registry handles;
    catalogue plugins;

    // Where handle records come from; a test swaps in one that fails.
    RADX_CONTEXT_t *(*new_handle)() = default_new_handle;
    static RADX_CONTEXT_t *default_new_handle();
};

// The instance behind the exports.
state &process_state();

}  // namespace radx::front
