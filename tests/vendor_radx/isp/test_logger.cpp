// The plug-in's logger instance for tests that link the pipeline alone.
#include <mutex>

#include "isp_log.h"

namespace radx {

log::logger &plugin_logger() {
    static std::recursive_mutex lock;
    static log::logger instance(lock);
    return instance;
}

}  // namespace radx
