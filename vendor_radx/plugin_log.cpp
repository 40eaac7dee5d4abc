// One logger for the whole plug-in, with a lock of its own: it serialises
// only the plug-in's output and never waits on the front library.
#include "plugin_log.h"

#include <mutex>

namespace radx {

radx::log::logger &plugin_logger() {
    static std::recursive_mutex output_lock;
    static radx::log::logger instance(output_lock);
    return instance;
}

}  // namespace radx
