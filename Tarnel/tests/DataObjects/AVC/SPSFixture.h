// Sequence parameter sets written field by field for the rewrite tests.
#pragma once

#include "AVCTestSupport.h"

#include <cstdint>

namespace AVCTest {

struct SPSFields {
    uint8_t refIdc = 3;
    uint8_t profile = 77, level = 30;
    uint32_t spsID = 0;
    uint32_t chromaFormat = 1;
    bool scalingMatrix = false;
    uint32_t pocType = 0;
    uint32_t numRefFrames = 1;
    uint32_t widthMbsMinus1 = 119, heightMapUnitsMinus1 = 67;
    bool frameMbsOnly = true;
    bool cropping = true;
    uint32_t cropBottom = 4;
    bool vui = false;
    // VUI
    bool aspectInfo = false;
    uint8_t aspectIdc = 0;
    bool timing = false;
    uint32_t numUnitsInTick = 0, timeScale = 0;
    bool fixedFrameRate = false;
    bool nalHrd = false;
    uint32_t cpbCntMinus1 = 0;
    uint8_t hrdLengthsMinus1 = 23;
    bool vclHrd = false;
    bool lowDelay = false;
    bool picStruct = false;
    bool bitstreamRestriction = false;
    uint8_t stopByte = 0x80; // the rbsp_trailing_bits as written (wrong ones for refusal tests)
};

// The SPS NAL unit (header byte included, emulation prevention applied).
Bytes makeSPS(const SPSFields& f);

} // namespace AVCTest
