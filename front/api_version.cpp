// Interface version: answers before any plug-in is loaded.
#include <cstring>

#include "front_state.h"
#include <radx/radx.h>

namespace {
constexpr uint32_t interface_version = 19;
constexpr char revision_tag[] = "d4c7dea";
// sizeof counts the terminating NUL, so this guarantees the copy below, terminator included, fits
// the magic field.
static_assert(sizeof(revision_tag) <= sizeof(RADX_API_VERSION_t::magic));
}  // namespace

extern "C" RADX_EXPORT RADX_STATUS_t radx_get_api_version(RADX_API_VERSION_t *version) {
    radx::front::state &s = radx::front::process_state();
    RADX_LOG(s.logger, radx::log::I, __func__, "[FUNC][%s]", __func__);
    // The call is logged first, so a null argument still leaves an entry in the log.
    if (version == nullptr) {
        RADX_LOG(s.logger, radx::log::E, __func__, "nullptr pointer");
        return RADX_ERROR_NULL_POINTER;
    }
    version->api = interface_version;
    // Bytes of the magic field past the copied tag are left as the caller had them.
    std::memcpy(version->magic, revision_tag, sizeof(revision_tag));
    return RADX_SUCCESS;
}
