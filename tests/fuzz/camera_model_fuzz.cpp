// The reader that picks a plug-in sees every file first, before any
// plug-in's parser: it must take any bytes at all.
#include <cstdlib>

#include "camera_model_reader.h"
#include "fuzz_targets.h"
#include "vendor_tag.h"

namespace radx::fuzz {

void camera_model_one(const uint8_t *data, size_t size) {
    // The reader's count is an int32_t, as the public interface's is.
    const int32_t count = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(size);
    const front::camera_info info = front::read_camera_model(data, count);
    const std::string tag = front::vendor_tag_for_image(info);
    // Whatever was read is text of bounded length, never more than the input.
    if (info.make.size() > size || info.model.size() > size || info.vendor_tag.size() > 8 ||
        tag.size() > 64) {
        std::abort();
    }
}

}  // namespace radx::fuzz
