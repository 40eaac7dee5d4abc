// The native plug-in's own instance of the diagnostic logger. Its threshold
// is set only by the verbose-level slot (silent until the front library
// binds the plug-in) and its lines always go to standard output.
#pragma once

#include "logger.h"

namespace radx {

radx::log::logger &plugin_logger();

}  // namespace radx

#define VLOG(level_, function_, ...) RADX_LOG(::radx::plugin_logger(), level_, function_, __VA_ARGS__)
