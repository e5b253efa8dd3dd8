#include "CoreUtils/VEZIColorInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(VEZIColorInfo, BytesArraysAndWords)
{
    VEZIColorInfo info;
    const uint8_t bytes[4] = {0x12, 0x34, 0x56, 0x78};
    info.setColorInfo(bytes);
    const QVariantList array = info.colorInfoArray();
    ASSERT_EQ(array.size(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(array[i].toInt(), i + 1);
    EXPECT_EQ(info.patternColorCode(), 1);
    EXPECT_EQ(info.emphasis1ColorCode(), 2);
    EXPECT_EQ(info.emphasis2ColorCode(), 3);
    EXPECT_EQ(info.backgroundColorCode(), 4);
    EXPECT_EQ(info.backgroundContrastCode(), 8);

    VEZIColorInfo other;
    other.setColorInfoByArray(array);
    uint32_t word = 0;
    other.getColorInfo(&word);
    const auto* memory = reinterpret_cast<const uint8_t*>(&word);
    EXPECT_EQ(memory[0], 0x12) << "byte 0 first in memory";
    EXPECT_EQ(memory[3], 0x78);

    other.setColorInfoByArray({17, -1, 0, 15, 16, 2, 3, 4});
    EXPECT_EQ(other.m_ColorInfo[0], 0x1F) << "elements are taken modulo 16";
    EXPECT_EQ(other.m_ColorInfo[1], 0x0F);
    EXPECT_EQ(other.m_ColorInfo[2], 0x02);

    other.setColorInfoByArray({1, 2, 3});
    EXPECT_EQ(other.m_ColorInfo[0], 0x1F) << "a short array changes nothing";
    other.setColorInfo(nullptr);
    other.getColorInfo(nullptr);
    EXPECT_EQ(other.m_ColorInfo[3], 0x34);
}

} // namespace
