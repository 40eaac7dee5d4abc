// Creators of the pipeline's working images. Allocation never throws here:
// a failure is logged and reported as a null image, and the run stops.
#include "isp_image.h"

#include <algorithm>
#include <new>

#include "isp_log.h"

namespace radx::isp {

namespace {

// Every creator goes through here, and the creator's name only labels the log line. The bound is
// in doubles: 1 GiB allows 134217728 values, so a three-channel image may hold a third as many
// pixels. A zero value count, meaning an empty frame, is refused too.
image_ptr make_image(const char *creator, uint8_t format, uint16_t width, uint16_t height, size_t channels) {
    const size_t values = size_t{width} * height * channels;
    if (values == 0 || values > max_image_bytes / sizeof(double)) {
        ISP_LOG(log::V, creator, "malloc failed");
        return nullptr;
    }
    image_ptr img(new (std::nothrow) imgf);
    if (!img) {
        ISP_LOG(log::V, creator, "malloc failed");
        return nullptr;
    }
    // The trailing () zero-fills every value, which is what each creator promises.
    img->data.reset(new (std::nothrow) double[values]());
    if (!img->data) {
        ISP_LOG(log::V, creator, "malloc failed");
        return nullptr;
    }
    img->format = format;
    img->width = width;
    img->height = height;
    img->channels = channels;
    return img;
}

}  // namespace

image_ptr create_rawf(uint8_t format, uint16_t width, uint16_t height) {
    return make_image("create_rawf", format, width, height, 1);
}

image_ptr create_yccf(uint16_t width, uint16_t height) {
    return make_image("create_yccf", format_ycc, width, height, 3);
}

image_ptr create_rgbf(uint16_t width, uint16_t height) {
    return make_image("create_rgbf", format_rgb, width, height, 3);
}

image_ptr clone_imgf(const imgf &source) {
    image_ptr img = make_image("clone_imgf", source.format, source.width, source.height, source.channels);
    // The clone has the source's format, dimensions and channels, so source.values() is exactly
    // its length. A null clone skips the copy and is returned as null.
    if (img) std::copy_n(source.data.get(), source.values(), img->data.get());
    return img;
}

}  // namespace radx::isp
