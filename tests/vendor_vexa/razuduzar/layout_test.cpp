// The records of the public header are an ABI: sizes and offsets pinned at
// compile time, so a reordered field fails the build of the tests.
#include <cstddef>

#include "razuduzar.h"

static_assert(sizeof(irtemp_point_t) == 8);
static_assert(sizeof(irtemp_line_t) == 16 && offsetof(irtemp_line_t, end) == 8);
static_assert(sizeof(irtemp_rect_t) == 16 && offsetof(irtemp_rect_t, h) == 12);
static_assert(offsetof(irtemp_reading_t, max) == 0 && offsetof(irtemp_reading_t, min) == 2 &&
              offsetof(irtemp_reading_t, avg) == 4 && offsetof(irtemp_reading_t, max_point) == 8 &&
              offsetof(irtemp_reading_t, min_point) == 16 && sizeof(irtemp_reading_t) == 24);
static_assert(sizeof(irtemp_threshold_t) == 8 && offsetof(irtemp_threshold_t, low) == 4);
static_assert(sizeof(env_correct_param) == 20 && offsetof(env_correct_param, ems) == 4 &&
              offsetof(env_correct_param, hum) == 8 && offsetof(env_correct_param, ta) == 12 &&
              offsetof(env_correct_param, tu) == 16);
static_assert(sizeof(env_param) == 16 && offsetof(env_param, tau) == 4 && offsetof(env_param, tu) == 12);
static_assert(sizeof(nuc_factor) == 12 && offsetof(nuc_factor, c2) == 8);
static_assert(sizeof(kb_pair) == 8 && sizeof(env_factor) == 8);
static_assert(sizeof(kn_bn_param) == 6 && offsetof(kn_bn_param, p2) == 4);
static_assert(sizeof(kt_info) == 4 && offsetof(kt_info, k1) == 2);
