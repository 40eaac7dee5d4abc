// The native plug-in's own logger instance. The plug-in entry owns it (its
// threshold follows slot 22 only and it never writes to a file); the
// pipeline only writes to it.
#pragma once

#include "logger.h"

namespace radx {

log::logger &plugin_logger();

}  // namespace radx

#define ISP_LOG(level_, function_, ...) RADX_LOG(::radx::plugin_logger(), level_, function_, __VA_ARGS__)
