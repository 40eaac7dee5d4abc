// Thumbnails for the viewer's file list.
#include "view_png.h"

#include <algorithm>

namespace radx::cli {

// Shrinks a picture to fit the given size by averaging the source pixels under each output pixel.
rgb_image shrink_to_fit(const rgb_image &picture, uint32_t max_w, uint32_t max_h) {
    if (picture.width <= max_w && picture.height <= max_h) return picture;
    // 640x512 into 160x160: scale = min(0.25, 0.3125) = 0.25, giving 160x128.
    const double scale = std::min(double(max_w) / picture.width, double(max_h) / picture.height);
    rgb_image out;
    out.width = std::max(1u, static_cast<uint32_t>(picture.width * scale));
    out.height = std::max(1u, static_cast<uint32_t>(picture.height * scale));
    out.rgb.resize(size_t{out.width} * out.height * 3);
    for (uint32_t oy = 0; oy < out.height; ++oy) {
        const uint32_t y0 = static_cast<uint32_t>(uint64_t{oy} * picture.height / out.height);
        // Output row oy covers source rows [oy*H/h, (oy+1)*H/h); with 512 to 128, row 0 takes rows
        // 0 to 3. The max keeps at least one row per output row.
        const uint32_t y1 = std::max(y0 + 1, static_cast<uint32_t>(uint64_t{oy + 1} * picture.height / out.height));
        for (uint32_t ox = 0; ox < out.width; ++ox) {
            const uint32_t x0 = static_cast<uint32_t>(uint64_t{ox} * picture.width / out.width);
            const uint32_t x1 = std::max(x0 + 1, static_cast<uint32_t>(uint64_t{ox + 1} * picture.width / out.width));
            uint64_t sum[3] = {0, 0, 0};
            for (uint32_t y = y0; y < y1; ++y)
                for (uint32_t x = x0; x < x1; ++x)
                    for (int c = 0; c < 3; ++c) sum[c] += picture.rgb[(size_t{y} * picture.width + x) * 3 + c];
            const uint64_t n = uint64_t{y1 - y0} * (x1 - x0);
            for (int c = 0; c < 3; ++c)
                out.rgb[(size_t{oy} * out.width + ox) * 3 + c] = static_cast<uint8_t>((sum[c] + n / 2) / n);
        }
    }
    return out;
}

}  // namespace radx::cli
