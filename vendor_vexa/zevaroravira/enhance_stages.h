// Stages of the contrast enhancement shared between its source files.
#pragma once

#include <cstdint>

#include "zevaroravira.h"

namespace zevaroravira {

// Plateau-limited histogram equalization of n pixels, with the stretch of
// p->stretch_param; p's limits are rewritten to their mapped values.
// `localized` stretches only the pixels whose mapped value lies between
// the mapped limits.
int32_t y14_image_auto_gain_control(const uint16_t *src, uint64_t n, agc_param *p, uint16_t *dst);
int32_t y14_image_auto_gain_control_localized_stretch(const uint16_t *src, uint64_t n, agc_param *p,
                                                      uint16_t *dst);

// The same equalization as a table: lut[v] is what a pixel of value v
// (0..16383; larger values take 16383's entry) becomes, non-localized.
// Checks, statuses and lines are those of the per-pixel form, `function`
// naming the caller; lut holds 16384 entries.
int32_t y14_image_auto_gain_control_table(const char *function, const uint16_t *src, uint64_t n, agc_param *p,
                                          uint16_t *lut);

int32_t check_stretch_param(stretch_param sp);
uint16_t stretch_frame(uint16_t v, stretch_param sp);

// n x n blur; n = 3 uses the fixed integer kernel and ignores sigma.
int32_t gaussian_filter(const uint16_t *src, image_res res, int32_t n, float sigma, uint16_t *dst);

}  // namespace zevaroravira
