// The records that cross the interface have fixed sizes and offsets.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include <radx/radx.h>

// The records are packed: a one-byte flag at offset 0, then two 4-byte floats, which gives 1 + 4 +
// 4 = 9 bytes with no padding. With 4-byte alignment, high would have sat at 4 and the record
// would have been 12 bytes.
TEST(PublicLayout, PackedRecordsPutHighAtOneAndLowAtFive) {
    EXPECT_EQ(sizeof(RADX_ISOTHERM_t), 9u);
    EXPECT_EQ(offsetof(RADX_ISOTHERM_t, high), 1u);
    EXPECT_EQ(offsetof(RADX_ISOTHERM_t, low), 5u);
    EXPECT_EQ(sizeof(RADX_COLOR_BAR_t), 9u);
    EXPECT_EQ(offsetof(RADX_COLOR_BAR_t, high), 1u);
    EXPECT_EQ(offsetof(RADX_COLOR_BAR_t, low), 5u);
}

// Builds the 9 bytes the way a caller would write them: byte 0 = 1 turns the manual range on,
// bytes 1..4 hold 30.0 and bytes 5..8 hold 25.0. memcpy keeps the reads clear of alignment and
// aliasing rules for the packed fields.
TEST(PublicLayout, CallerWrittenBytesMakeAManualRange) {
    unsigned char raw[9] = {1};
    const float high = 30.0f, low = 25.0f;
    std::memcpy(raw + 1, &high, 4);
    std::memcpy(raw + 5, &low, 4);
    RADX_COLOR_BAR_t bar;
    std::memcpy(&bar, raw, sizeof bar);
    EXPECT_EQ(bar.manual_enable, 1);
    EXPECT_FLOAT_EQ(bar.high, 30.0f);
    EXPECT_FLOAT_EQ(bar.low, 25.0f);
}

// 7680 = 3 × 2560, so the table is three equal channel arrays placed back to back: green starts at
// 2560 and blue at 5120. The vendor table is 23 pointers for slots 0..22, with set_verbose_level
// in the last one.
TEST(PublicLayout, TablesAndRecordSizes) {
    EXPECT_EQ(sizeof(RADX_PSEUDO_COLOR_LUT_t), 7680u);
    EXPECT_EQ(offsetof(RADX_PSEUDO_COLOR_LUT_t, green), 2560u);
    EXPECT_EQ(offsetof(RADX_PSEUDO_COLOR_LUT_t, blue), 5120u);
    EXPECT_EQ(sizeof(RADX_VENDOR_API_t), 23 * sizeof(void *));
    EXPECT_EQ(offsetof(RADX_VENDOR_API_t, set_verbose_level), 22 * sizeof(void *));
    EXPECT_EQ(sizeof(RADX_CONTEXT_t), 2 * sizeof(void *));
    EXPECT_EQ(sizeof(RADX_MEASUREMENT_PARAMS_t), 16u);
    EXPECT_EQ(offsetof(RADX_MEASUREMENT_PARAMS_RANGE_t, reflection), 24u);
    EXPECT_EQ(sizeof(RADX_RJPEG_VERSION_t), 12u);
    EXPECT_EQ(offsetof(RADX_API_VERSION_t, magic), 4u);
}

// The version query goes through no plug-in, so it answers before any list is read, and it refuses
// a null out-pointer.
TEST(ApiVersion, WorksWithoutAnyPlugin) {
    RADX_API_VERSION_t v{};
    ASSERT_EQ(radx_get_api_version(&v), RADX_SUCCESS);
    EXPECT_EQ(v.api, 19u);
    EXPECT_STREQ(v.magic, "d4c7dea");
    EXPECT_EQ(radx_get_api_version(nullptr), RADX_ERROR_NULL_POINTER);
}
