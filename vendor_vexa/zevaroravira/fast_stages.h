// Row-wise forms of the heavy stages, for callers that render whole frames
// often. Each gives exactly the bytes of its per-pixel form (which stays the
// exported function and the reference the tests hold), with the same
// statuses and the same log lines, the caller's names included.
#pragma once

#include <cstdint>

#include "zevaroravira.h"

namespace zevaroravira {

// How many pixels a step takes: one (the per-pixel arithmetic on rows),
// eight (SSE2) or sixteen (AVX2, where the processor has it).
enum class row_width { pixels, sse2, avx2 };

// y14_image_spatial_noise_reduction without a window per pixel, as wide
// as the processor allows.
int32_t y14_image_spatial_noise_reduction_rows(const uint16_t *src, image_res res, uint16_t *dst);

// The same at a chosen width (a wider one than the processor has falls
// back to the next), so that every width can be checked on one machine.
int32_t y14_image_spatial_noise_reduction_rows_as(const uint16_t *src, image_res res, uint16_t *dst, row_width width);

// y14_image_enhance in one pass after the histogram: the blur, the detail,
// the equalization table and the detail gain per row.
int32_t y14_image_enhance_rows(const uint16_t *src, image_res res, const enhance_param *param, uint16_t *dst);
int32_t y14_image_enhance_rows_as(const uint16_t *src, image_res res, const enhance_param *param, uint16_t *dst,
                                  row_width width);

// y14_image_colorbar over y14_image_enhance_rows, its palette step done
// once per value: `enhanced` gets the frame (values 0..16383), ramp_index
// and ramp_yuv (16384 and 3 x 16384 bytes) what the palette step gives a
// pixel of each value. Statuses and lines are y14_image_colorbar's.
int32_t y14_image_colorbar_rows(const uint16_t *src, image_res res, const enhance_param *param, uint32_t color_mode,
                                uint16_t *enhanced, uint8_t *ramp_index, uint8_t *ramp_yuv);

}  // namespace zevaroravira
