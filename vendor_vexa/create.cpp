// Opening a second-family file: the APP4 header, the APP3 frame (the
// sensor's 16-bit counts, kept as 14-bit) and the APP5 distance table, in
// that order, each read only from the bytes the file really has; and the
// slots that read back what was opened.
#include <cstring>
#include <memory>
#include <new>

#include "adapter_log.h"
#include "duzevivize.h"
#include "razuduzar.h"
#include "slots.h"
#include "zevaroravira.h"

namespace vexa {

RADX_STATUS_t create_from_rjpeg(const uint8_t *data, int32_t size, void **out) {
    VEXA_TRACE("[%s][%d] start\n");
    if (data == nullptr || out == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    // Owned here until it is handed out; every failure path, an
    // exception included, frees it as destroy does.
    struct destroyer {
        void operator()(vexa_context *p) const { destroy(p); }
    };
    std::unique_ptr<vexa_context, destroyer> owner(new (std::nothrow) vexa_context{});
    vexa_context *c = owner.get();
    if (c == nullptr) {
        VEXA_MSG("[%s][%d] malloc context failed\n");
        return RADX_ERROR_NULL_POINTER;
    }
    VEXA_MSG("[%s][%d] create handle:%p\n", static_cast<void *>(c));
    VEXA_MSG("[%s][%d] irtemp_version:%s\n", irtemp_version());
    VEXA_MSG("[%s][%d] irproc_version:%s\n", irproc_version());
    VEXA_MSG("[%s][%d] irparse_version:%s\n", irparse_version());
    const size_t file_size = size > 0 ? static_cast<size_t>(size) : 0;
    uint32_t at = 0, used = 0;
    int32_t rc = skip_unrelate_section(data, size, c, 0xE4, &at);
    if (rc != 0) return rc;
    if ((rc = app4_data_extract(data + at, file_size - at, c, &used)) != 0) return rc;

    // The frame must lie inside the file; refusing a larger one here
    // also keeps a forged header from asking for gigabytes.
    const int64_t pixels = pixels_of(*c);
    if (pixels * 2 > int64_t{size}) {
        VEXA_MSG("[%s][%d] frame of %ux%u cannot fit in a file of %d bytes\n", width_of(*c), height_of(*c),
                 size);
        return RADX_ERROR_SOURCE_IMAGE;
    }
    try {
        c->raw_frame.resize(static_cast<size_t>(pixels));  // written in full below, or create fails
        c->work_frame.resize(static_cast<size_t>(pixels));  // a copy of the raw frame below
    } catch (const std::bad_alloc &) {
        VEXA_MSG("[%s][%d] malloc frame failed\n");
        return RADX_ERROR_NULL_POINTER;
    }
    VEXA_MSG("[%s][%d] malloc addr:%p\n", static_cast<void *>(c->raw_frame.data()));
    VEXA_MSG("[%s][%d] malloc addr:%p\n", static_cast<void *>(c->work_frame.data()));

    if ((rc = skip_unrelate_section(data, size, c, 0xE3, &at)) != 0) return rc;
    if ((rc = app3_data_extract(data + at, file_size - at, c->raw_frame.data(),
                                c->raw_frame.size() * 2, &used)) != 0)
        return rc;
    rc = y16_to_y14(c->raw_frame.data(), static_cast<int32_t>(pixels), c->raw_frame.data());
    if (rc != 0) {
        VEXA_MSG("[%s][%d] err:%d\n", rc);
        return RADX_ERROR_INVALID_PARAM;
    }
    std::memcpy(c->work_frame.data(), c->raw_frame.data(), c->raw_frame.size() * sizeof(uint16_t));

    if ((rc = skip_unrelate_section(data, size, c, 0xE5, &at)) != 0) return rc;
    if ((rc = app5_data_extract(data + at, file_size - at, c, &used)) != 0) return rc;

    c->isotherm = {0, 30.0f, 25.0f};
    c->color_bar = {0, 30.0f, 25.0f};
    c->brightness = 50;
    c->range.humidity = {20.0f, 100.0f};
    c->range.emissivity = {0.1f, 1.0f};
    c->range.reflection = {-40.0f, 500.0f};
    *out = owner.release();
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

RADX_STATUS_t destroy(void *ctx) {
    VEXA_TRACE("[%s][%d] start\n");
    vexa_context *c = as_context(ctx);
    if (c == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    VEXA_MSG("[%s][%d] delete addr:%p\n", static_cast<void *>(c->raw_frame.data()));
    VEXA_MSG("[%s][%d] delete addr:%p\n", static_cast<void *>(c->work_frame.data()));
    VEXA_MSG("[%s][%d] delete handle:%p\n", static_cast<void *>(c));
    delete c;
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

RADX_STATUS_t get_rjpeg_version(void *ctx, RADX_RJPEG_VERSION_t *version) {
    VEXA_TRACE("[%s][%d] start\n");
    vexa_context *c = as_context(ctx);
    if (c == nullptr || version == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    *version = {header_version(*c), 1, 1};
    VEXA_MSG("[%s][%d] rjpeg:0x%x,header:0x%x,curve:0x%x\n", version->rjpeg, version->header, version->curve);
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

RADX_STATUS_t get_rjpeg_resolution(void *ctx, RADX_RESOLUTION_t *resolution) {
    VEXA_TRACE("[%s][%d] start\n");
    vexa_context *c = as_context(ctx);
    if (c == nullptr || resolution == nullptr) {
        VEXA_MSG("[%s][%d] nullptr pointer\n");
        return RADX_ERROR_NULL_POINTER;
    }
    *resolution = {width_of(*c), height_of(*c)};
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

RADX_STATUS_t get_original_raw(void *ctx, uint16_t *raw, int32_t size) {
    VEXA_TRACE("[%s][%d] start\n");
    // Exactly the frame, like every other buffer of this plug-in.
    int32_t status = RADX_SUCCESS;
    vexa_context *c = checked_output(ctx, raw, size, 2, &status, __func__);
    if (c == nullptr) return status;
    std::memcpy(raw, c->raw_frame.data(), c->raw_frame.size() * 2);
    VEXA_TRACE("[%s][%d] end\n");
    return RADX_SUCCESS;
}

}  // namespace vexa
