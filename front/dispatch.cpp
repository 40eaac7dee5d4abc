// Create, destroy and the handle check of the forwarding family. A handle is
// read only after its pointer was found in the registry, and outputs are
// stored last so that a failed create leaves the caller's pointer alone.
#include "dispatch.h"

#include <new>

#include "camera_model_reader.h"
#include "vendor_tag.h"

namespace radx::front {

// Expects a state named s and a string named function in the enclosing scope.
#define FRONT_LOG(level, ...) RADX_LOG(s.logger, level, function, __VA_ARGS__)

// With nothrow new, a failed allocation yields null rather than throwing; create_from_rjpeg checks
// for that null.
RADX_CONTEXT_t *state::default_new_handle() { return new (std::nothrow) RADX_CONTEXT_t{}; }

namespace {

void log_entry(state &s, const char *function) { FRONT_LOG(log::I, "[FUNC][%s]", function); }

}  // namespace

RADX_STATUS_t create_from_rjpeg(state &s, const uint8_t *data, int32_t size, RADX_CONTEXT_t **handle) {
    static constexpr char function[] = "radx_create_from_rjpeg";
    log_entry(s, function);
    // A size of zero or less is not rejected here: read_camera_model then returns an empty model,
    // and the call ends with RADX_ERROR_RJPEG_PARSE.
    if (handle == nullptr || data == nullptr) {
        FRONT_LOG(log::E, "nullptr pointer");
        return RADX_ERROR_NULL_POINTER;
    }

    // Returns success at once when the list is already loaded; a failed load is passed through
    // unchanged and retried by the next create.
    const RADX_STATUS_t loaded = s.plugins.load();
    if (loaded != RADX_SUCCESS) {
        FRONT_LOG(log::E, "load dll failed");
        return loaded;
    }

    const camera_info info = read_camera_model(data, size);
    if (info.model.empty()) {
        FRONT_LOG(log::E, "load EXIF camera model information failed");
        return RADX_ERROR_RJPEG_PARSE;
    }
    FRONT_LOG(log::I, "CameraModel : %s-%s", info.make.c_str(), info.model.c_str());

    const std::string tag = vendor_tag_for_image(info);
    library_record *library = s.plugins.find(tag);
    if (library == nullptr) {
        FRONT_LOG(log::E, "there is no matched DLL for %s", tag.c_str());
        return RADX_ERROR_RJPEG_PARSE;
    }
    FRONT_LOG(log::I, "found matched libv, name : [%s] [%s]", library->key, library->file);

    void *vendor_ctx = nullptr;
    // vendor_ctx is used only when the plug-in reports success; on failure nothing needs
    // destroying.
    const RADX_STATUS_t parsed = library->api.create_from_rjpeg(data, size, &vendor_ctx);
    if (parsed != RADX_SUCCESS) {
        FRONT_LOG(log::E, "parse R-JPEG failed %d", parsed);
        // A positive status would read as success with no handle stored.
        return parsed < 0 ? parsed : RADX_ERROR_ALLOC;
    }

    // The front handle is made after the plug-in context, so each failure from here on must
    // destroy that context itself.
    RADX_CONTEXT_t *created = s.new_handle();
    if (created == nullptr) {
        FRONT_LOG(log::E, "malloc radx_context_new failed");
        // The plug-in context would otherwise be lost with no way to free it.
        library->api.destroy(vendor_ctx);
        return RADX_ERROR_ALLOC;
    }
    FRONT_LOG(log::D, "Create a new RADX handle : %p", static_cast<void *>(created));
    created->vendor_ctx = vendor_ctx;
    // The api pointer refers into the catalogue record, which stays put and is never freed while
    // the process runs.
    created->api = &library->api;

    {
        std::lock_guard<std::recursive_mutex> hold(s.lock);
        try {
            // Registration is the last step that can fail; the catch undoes both the plug-in
            // context and the handle.
            s.handles.append(created);
        } catch (const std::bad_alloc &) {
            FRONT_LOG(log::E, "malloc radx_context_new failed");
            library->api.destroy(vendor_ctx);
            delete created;
            return RADX_ERROR_ALLOC;
        }
        FRONT_LOG(log::D, "Append the RADX handle to context list. Current list size = [%d]",
                  static_cast<int>(s.handles.size()));
    }
    *handle = created;
    return RADX_SUCCESS;
}

RADX_STATUS_t destroy(state &s, RADX_CONTEXT_t *handle) {
    static constexpr char function[] = "radx_destroy";
    log_entry(s, function);
    if (handle == nullptr) {
        FRONT_LOG(log::E, "nullptr pointer");
        return RADX_ERROR_NULL_POINTER;
    }
    // Removal and the plug-in destroy happen under one lock, so a second destroy of the same
    // pointer finds it gone and gets RADX_ERROR_INVALID_HANDLE.
    std::lock_guard<std::recursive_mutex> hold(s.lock);
    if (!s.handles.contains(handle)) {
        FRONT_LOG(log::E, "Invalid RADX_CONTEXT_t");
        return RADX_ERROR_INVALID_HANDLE;
    }
    FRONT_LOG(log::D, "delete handle %p", static_cast<void *>(handle));
    s.handles.remove(handle);
    handle->api->destroy(handle->vendor_ctx);
    delete handle;
    FRONT_LOG(log::D,
              "Remove the RADX handle from context list and destroy it. Current list size = [%d]",
              static_cast<int>(s.handles.size()));
    return RADX_SUCCESS;
}

// The context and table are copied out while the lock is held; out is written only on success.
RADX_STATUS_t enter(state &s, const char *function, RADX_CONTEXT_t *handle, live_handle *out) {
    log_entry(s, function);
    if (handle == nullptr) {
        FRONT_LOG(log::E, "nullptr pointer");
        return RADX_ERROR_NULL_POINTER;
    }
    {
        std::lock_guard<std::recursive_mutex> hold(s.lock);
        if (s.handles.contains(handle)) {
            out->ctx = handle->vendor_ctx;
            out->api = handle->api;
            return RADX_SUCCESS;
        }
    }
    FRONT_LOG(log::E, "Invalid RADX_CONTEXT_t");
    return RADX_ERROR_INVALID_HANDLE;
}

// With enable = 1, high = 10 and low = 10 the call is refused; with enable = 0 any pair passes.
RADX_STATUS_t check_thresholds(state &s, const char *function, const char *what, uint8_t enable,
                               float high, float low) {
    // Written as low >= high rather than !(low < high): a NaN fails the
    // comparison and goes on to the plug-in, which checks its own ranges.
    if (enable != 0 && low >= high) {
        FRONT_LOG(log::E, "%s's upper threshold (%f) must be greater than the lower threshold (%f).", what,
                  static_cast<double>(high), static_cast<double>(low));
        return RADX_ERROR_INVALID_PARAM;
    }
    return RADX_SUCCESS;
}

void set_verbose_level(state &s, RADX_VERBOSE_LEVEL_t level) {
    std::lock_guard<std::recursive_mutex> hold(s.lock);
    // Plug-ins receive the level first, then the front logger's own threshold is derived from it.
    s.plugins.set_verbose_level(level);
    s.logger.set_threshold(log::threshold_for_verbose_level(level));
}

void set_logger_file(state &s, const char *path) { s.logger.set_file(path); }

}  // namespace radx::front
