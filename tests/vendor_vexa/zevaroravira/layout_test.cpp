// The records of zevaroravira.h are shared with callers built elsewhere:
// their sizes and offsets are part of the interface.
#include <cstddef>

#include "irproc_test.h"

// stretch_param's first field takes 2 bytes, and the two limits follow at 2 and 4 for 6 bytes in
// all.
static_assert(sizeof(stretch_param) == 6);
static_assert(offsetof(stretch_param, lower_limit) == 2);
static_assert(offsetof(stretch_param, upper_limit) == 4);

static_assert(offsetof(agc_param, lower_discard_ratio) == 4);
static_assert(offsetof(agc_param, max_gain) == 16);
static_assert(offsetof(agc_param, output_offset_ratio) == 24);
// The stretch record starts at 28 and ends at 34, so two bytes remain before the size of 36.
static_assert(offsetof(agc_param, stretch_param) == 28);
static_assert(sizeof(agc_param) == 36);

static_assert(offsetof(dde_param, detail_threshold) == 12);
static_assert(sizeof(dde_param) == 28);

// The dde record follows the 36-byte agc record directly, and 36 + 28 fills exactly 64.
static_assert(offsetof(enhance_param, dde_param) == 36);
static_assert(sizeof(enhance_param) == 64);

static_assert(offsetof(gain_switch_param, high_threshold) == 4);
static_assert(offsetof(gain_switch_param, low_pixel_prop) == 8);
static_assert(offsetof(gain_switch_param, low_threshold) == 12);
static_assert(sizeof(gain_switch_param) == 16);

static_assert(offsetof(isotherm_param, upper_bound) == 4);
static_assert(offsetof(isotherm_param, lower_bound) == 8);
static_assert(sizeof(isotherm_param) == 12);

// The width sits in the low 16 bits and the height in the high 16 bits: 640 = 0x280 and 512 =
// 0x200.
TEST(Layout, ImageResPacksWidthLow) { EXPECT_EQ(zv_test::res_of(640, 512), 0x02000280u); }
