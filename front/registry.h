// The registry of live handles. A handle is valid exactly while its pointer
// is listed here; lookup compares pointer values only, so a stale or forged
// handle is refused without ever being read. The caller holds the front
// library's lock around every call.
#pragma once

#include <cstddef>
#include <list>

#include <radx/radx.h>

namespace radx::front {

class registry {
public:
    void append(RADX_CONTEXT_t *handle) { handles_.push_back(handle); }

    // Walks from the oldest entry; never dereferences `handle`.
    bool contains(const RADX_CONTEXT_t *handle) const;

    // Removes every entry equal to `handle`; returns how many went.
    size_t remove(const RADX_CONTEXT_t *handle);

    size_t size() const { return handles_.size(); }

private:
    std::list<RADX_CONTEXT_t *> handles_;   // creation order
};

}  // namespace radx::front
