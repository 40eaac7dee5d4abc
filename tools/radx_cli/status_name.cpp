// Names of the library's statuses, so that a message says what went wrong
// without sending the user to the header.
#include <string>

#include "failure.h"
#include <radx/radx.h>

namespace radx::cli {

namespace {
const char *known_name(int32_t status) {
    switch (status) {
    case RADX_SUCCESS: return "RADX_SUCCESS";
    case RADX_ERROR_ALLOC: return "RADX_ERROR_ALLOC";
    case RADX_ERROR_NULL_POINTER: return "RADX_ERROR_NULL_POINTER";
    case RADX_ERROR_INVALID_PARAM: return "RADX_ERROR_INVALID_PARAM";
    case RADX_ERROR_SOURCE_IMAGE: return "RADX_ERROR_SOURCE_IMAGE";
    case RADX_ERROR_HEADER: return "RADX_ERROR_HEADER";
    case RADX_ERROR_CURVE: return "RADX_ERROR_CURVE";
    case RADX_ERROR_RJPEG_PARSE: return "RADX_ERROR_RJPEG_PARSE";
    case RADX_ERROR_SIZE: return "RADX_ERROR_SIZE";
    case RADX_ERROR_INVALID_HANDLE: return "RADX_ERROR_INVALID_HANDLE";
    case RADX_ERROR_FORMAT: return "RADX_ERROR_FORMAT";
    case RADX_ERROR_NOT_READY: return "RADX_ERROR_NOT_READY";
    case RADX_ERROR_PLUGIN_LIST: return "RADX_ERROR_PLUGIN_LIST";
    case RADX_ERROR_PLUGIN_LOAD: return "RADX_ERROR_PLUGIN_LOAD";
    default: break;
    }
    // The native plug-in reports an inner library's code e as -32 + e.
    if (status <= RADX_ERROR_INNER) return "RADX_ERROR_INNER";
    return nullptr;
}
}  // namespace

std::string status_name(int32_t status) {
    const char *name = known_name(status);
    return std::string(name != nullptr ? name : "unknown status") + " (" + std::to_string(status) + ")";
}

}  // namespace radx::cli
