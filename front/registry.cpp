// Pointer-value lookup over the live handles, oldest first.
#include "registry.h"

#include <algorithm>

namespace radx::front {

bool registry::contains(const RADX_CONTEXT_t *handle) const {
    return std::find(handles_.begin(), handles_.end(), handle) != handles_.end();
}

size_t registry::remove(const RADX_CONTEXT_t *handle) {
    const size_t before = handles_.size();
    handles_.remove_if([handle](const RADX_CONTEXT_t *h) { return h == handle; });
    return before - handles_.size();
}

}  // namespace radx::front
