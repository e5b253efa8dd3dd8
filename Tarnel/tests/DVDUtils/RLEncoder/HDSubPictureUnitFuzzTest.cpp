// Runs the HD subpicture unit fuzzer (built with clang) for a fixed number of inputs from seeds that
// are real units: a bounded amount of work, not a time limit.
#include "DVDUtils/RLEncoder/CHDSPUnit.h"
#include "../../../../Platform/tests/Support/FuzzRun.h"

#include <vector>

#include <gtest/gtest.h>

TEST(HDSubPictureUnitFuzz, RunsBrieflyWithoutFindings)
{
    const auto fuzzer = FuzzRun::find("HDSubPictureUnitFuzzer");
    if (!fuzzer)
        GTEST_SKIP() << FuzzRun::kNotBuilt;
    // Seeds: a menu overlay's unit (everything at frame 0) and a subtitle's with a fade and a
    // colour-change command.
    const uint8_t pixels[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    CHDSPUnit overlay(1);
    overlay.SetPixelData(pixels, 7);
    overlay.AddForcedStartCmd(0);
    overlay.AddColorContrastCmd(0, 0xFFFF1032u);
    overlay.AddSetAreaCmd(0, _RECT{0, 0, 1279, 719});
    overlay.AddDisplayAddressCmd(0, 0, 3);
    CHDSPUnit subtitle(0);
    subtitle.SetPixelData(pixels, 6);
    subtitle.AddStartCmd(0);
    for (uint32_t frame = 0; frame < 4; ++frame)
        subtitle.AddColorContrastCmd(frame, 0x44441032u * (frame + 1));
    CHDChangeColorContrastCommand change;
    change.AddLineControlInformation(2, 9);
    change.AddPixelControlInformation(0, 4, 0x12345678u);
    subtitle.AddChangeColorContrastCmd(10, change);
    subtitle.AddStopCmd(100);
    const std::vector<uint8_t> seeds[] = {overlay.Bytes(), subtitle.Bytes()};
    for (const std::vector<uint8_t>& seed : seeds)
        ASSERT_FALSE(seed.empty());
    FuzzRun::run(*fuzzer, seeds, 20000, 1024);
}
