#include "SPSFixture.h"

#include "DataObjects/AVC/NALUnit.h"
#include "DataObjects/Tools/BitStream.h"

namespace AVCTest {

Bytes makeSPS(const SPSFields& f)
{
    auto block = std::make_shared<GrowableBufferStream>(512);
    BitStream bs(block);
    auto ue = [&](uint32_t v) { NALUnit::put_uevValueInRBSP(v, bs); };
    bs.putBits(8, f.profile);
    bs.putBits(8, 0);
    bs.putBits(8, f.level);
    ue(f.spsID);
    if (f.profile == 100 || f.profile == 110 || f.profile == 122 || f.profile == 144) {
        ue(f.chromaFormat);
        if (f.chromaFormat == 3)
            bs.putBits(1, 0);
        ue(0);
        ue(0);
        bs.putBits(1, 0);
        bs.putBits(1, f.scalingMatrix);
        if (f.scalingMatrix)
            bs.putBits(8, 0); // eight seq_scaling_list_present_flag 0
    }
    ue(0); // log2_max_frame_num_minus4
    ue(f.pocType);
    if (f.pocType == 0) {
        ue(2);
    } else if (f.pocType == 1) {
        bs.putBits(1, 0);
        NALUnit::put_sevValueInRBSP(1, bs);
        NALUnit::put_sevValueInRBSP(-1, bs);
        ue(2);
        NALUnit::put_sevValueInRBSP(2, bs);
        NALUnit::put_sevValueInRBSP(-2, bs);
    }
    ue(f.numRefFrames);
    bs.putBits(1, 0);
    ue(f.widthMbsMinus1);
    ue(f.heightMapUnitsMinus1);
    bs.putBits(1, f.frameMbsOnly);
    if (!f.frameMbsOnly)
        bs.putBits(1, 0);
    bs.putBits(1, 1); // direct_8x8_inference_flag
    bs.putBits(1, f.cropping);
    if (f.cropping) {
        ue(0);
        ue(0);
        ue(0);
        ue(f.cropBottom);
    }
    bs.putBits(1, f.vui);
    if (f.vui) {
        bs.putBits(1, f.aspectInfo);
        if (f.aspectInfo)
            bs.putBits(8, f.aspectIdc);
        bs.putBits(1, 0); // overscan
        bs.putBits(1, 0); // video signal type
        bs.putBits(1, 0); // chroma location
        bs.putBits(1, f.timing);
        if (f.timing) {
            bs.putBits(32, f.numUnitsInTick);
            bs.putBits(32, f.timeScale);
            bs.putBits(1, f.fixedFrameRate);
        }
        bs.putBits(1, f.nalHrd);
        if (f.nalHrd) {
            ue(f.cpbCntMinus1);
            bs.putBits(4, 1);
            bs.putBits(4, 3);
            for (uint32_t i = 0; i <= f.cpbCntMinus1; ++i) {
                ue(78124 + i);
                ue(78124 + 2 * i);
                bs.putBits(1, 0);
            }
            for (int i = 0; i < 3; ++i)
                bs.putBits(5, f.hrdLengthsMinus1);
            bs.putBits(5, 0);
        }
        bs.putBits(1, f.vclHrd);
        if (f.vclHrd) {
            ue(0);
            bs.putBits(8, 0x13);
            ue(1000);
            ue(1000);
            bs.putBits(1, 0);
            bs.putBits(20, 0);
        }
        if (f.nalHrd || f.vclHrd)
            bs.putBits(1, f.lowDelay);
        bs.putBits(1, f.picStruct);
        bs.putBits(1, f.bitstreamRestriction);
        if (f.bitstreamRestriction) {
            bs.putBits(1, 1);
            ue(0);
            ue(0);
            ue(11);
            ue(11);
            ue(2);
            ue(4);
        }
    }
    // The trailing bits: the byte as given, shifted into the current byte's remaining bits.
    const int left = bs.getBitPos() + 1; // bits left in the current byte (8 when aligned)
    bs.putBits(left, uint32_t(f.stopByte) >> (8 - left));
    const int64_t rbspLength = bs.getBytePosition();

    block->setBytePosition(0);
    GrowableBufferStream payload;
    const int64_t n = NALUnit::packRBSPDataInBufferStream(*block, uint32_t(rbspLength), payload, nullptr, 0);
    Bytes unit{uint8_t(f.refIdc << 5 | 7)};
    unit.insert(unit.end(), payload.block().begin(), payload.block().begin() + n);
    return unit;
}

} // namespace AVCTest
