#include "Graphics/TentBlur.h"

#include <gtest/gtest.h>

#include <vector>

TEST(TentBlur, SpreadsAPointWithTriangleWeightsAndKeepsUniformPlanes)
{
    // One bright sample in a 9 × 1 line, radius 2: weights 1 2 3 2 1 over 9.
    std::vector<uint8_t> line(16, 0);
    line[4] = 225;
    Platform::tentBlurPlanar8(line.data(), 9, 1, 16, 2);
    const int expected[9] = {0, 0, 25, 50, 75, 50, 25, 0, 0};
    for (int x = 0; x < 9; ++x)
        EXPECT_NEAR(line[size_t(x)], expected[x], 1) << x;
    EXPECT_EQ(line[9], 0); // padding beyond the width is left alone

    // A uniform plane stays uniform (edges repeat), radius 0 changes nothing.
    std::vector<uint8_t> plane(32 * 5, 77);
    Platform::tentBlurPlanar8(plane.data(), 20, 5, 32, 3);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(plane[size_t(y * 32 + x)], 77);
    std::vector<uint8_t> step = {0, 255, 0, 255};
    Platform::tentBlurPlanar8(step.data(), 4, 1, 4, 0);
    EXPECT_EQ(step, (std::vector<uint8_t>{0, 255, 0, 255}));
}

TEST(TentBlur, BlursInBothDirections)
{
    std::vector<uint8_t> plane(16 * 7, 0);
    plane[3 * 16 + 3] = 255;
    Platform::tentBlurPlanar8(plane.data(), 7, 7, 16, 1);
    // Weights 1 2 1 each way: centre 4/16, edge neighbours 2/16, corners 1/16.
    EXPECT_NEAR(plane[3 * 16 + 3], 64, 1);
    EXPECT_NEAR(plane[2 * 16 + 3], 32, 1);
    EXPECT_NEAR(plane[3 * 16 + 4], 32, 1);
    EXPECT_NEAR(plane[2 * 16 + 2], 16, 1);
    EXPECT_EQ(plane[0], 0);
}
