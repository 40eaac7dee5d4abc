// Interface version: answers before any plug-in is loaded.
#include <cstring>

#include "radx.h"

namespace {
constexpr uint32_t interface_version = 19;
constexpr char revision_tag[] = "d4c7dea";
static_assert(sizeof(revision_tag) <= sizeof(RADX_API_VERSION_t::magic));
}  // namespace

extern "C" RADX_EXPORT RADX_STATUS_t radx_get_api_version(RADX_API_VERSION_t *version) {
    if (version == nullptr) return RADX_ERROR_NULL_POINTER;
    version->api = interface_version;
    std::memcpy(version->magic, revision_tag, sizeof(revision_tag));
    return RADX_SUCCESS;
}
