// Files from the sample writer, in every EXIF layout it offers, read back by
// the camera-model reader: the two sides must agree on what a camera wrote.
#include <gtest/gtest.h>

#include "camera_model_reader.h"
#include "jpeg_bytes.h"
#include "rjpeg_writer.h"
#include "vendor_tag.h"

namespace samples = radx::samples;
using radx::front::camera_info;
using radx::front::read_camera_model;

namespace {

// The reader takes an int32_t size, as the public interface does.
camera_info read(const samples::bytes &file) {
    return read_camera_model(file.data(), static_cast<int32_t>(file.size()));
}

}  // namespace

// 2 byte orders × 2 dimension types × with or without a closing NUL gives 8 files. Each must read
// back the same make, model and 160 × 120 size.
TEST(WriterFiles, EveryExifLayoutReadsBack) {
    for (const auto order : {samples::byte_order::little, samples::byte_order::big}) {
        for (const auto dims : {samples::dimension_type::long_type, samples::dimension_type::short_type}) {
            for (const bool nul : {true, false}) {
                SCOPED_TRACE(testing::Message() << "order " << int(order) << " dims " << int(dims) << " nul " << nul);
                samples::exif_options o;
                o.order = order;
                o.dimensions = dims;
                o.nul_terminate = nul;
                const samples::bytes file = samples::rjpeg_writer()
                                                .exif("Orlen", "VQ L", 160, 120, o)
                                                .app(4, front_test::vendor_payload("lumo"))
                                                .build();
                const camera_info info = read(file);
                EXPECT_EQ(info.make, "Orlen");
                EXPECT_EQ(info.model, "VQ L");
                EXPECT_EQ(info.image_width, 160u);
                EXPECT_EQ(info.image_height, 120u);
                // The plug-in choice is made from what the reader found, and gives "radx" for this
                // model and size in every layout.
                EXPECT_EQ(radx::front::vendor_tag_for_image(info), "radx");
                // vendor_tag is the raw 8-byte field: "lumo" followed by four NUL bytes. The
                // explicit length makes the NULs part of the comparison.
                EXPECT_EQ(info.vendor_tag, std::string("lumo\0\0\0\0", 8));
            }
        }
    }
}

// A non-EXIF APP1 comes before the EXIF one, and the EXIF has no sub-IFD. The reader must pass
// over the first APP1 to find the model, and it reports a width of 0.
TEST(WriterFiles, XmpFirstAndNoExifIfd) {
    const std::string xmp = "http://ns.adobe.com/xap/1.0/";
    samples::exif_options o;
    o.with_exif_ifd = false;
    const samples::bytes file = samples::rjpeg_writer()
                                    .app1_before_exif(samples::bytes(xmp.begin(), xmp.end()))
                                    .exif("Orlen", "ORLEN2-FIELD-PLUS", 160, 120, o)
                                    .app(4, front_test::vendor_payload("vexa"))
                                    .build();
    const camera_info info = read(file);
    EXPECT_EQ(info.model, "ORLEN2-FIELD-PLUS");
    EXPECT_EQ(info.image_width, 0u);
    EXPECT_EQ(radx::front::vendor_tag_for_image(info), "none");   // not 640 x 512
}
