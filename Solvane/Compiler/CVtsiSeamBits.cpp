#include "Compiler/CVtsi.h"

void CVtsi::FillSeamBits(uint8_t cellIndex, std::vector<unsigned long long>& bits, unsigned long long base)
{
    FillTitleSetSeamBits(mVtsPgcit, mVtsiMat.Field32(CVtsiMat::kPgcit), CPgcitBase::kSrpSize, PGC_GI::kCellPlayback,
                         CC_PBIT::kRecordSize, BupDistanceBits(), cellIndex, bits, base);
}

void CVtsi::GetSeamBit(uint8_t cellIndex, unsigned long long& ifoBit, unsigned long long& bupBit)
{
    TitleSetSeamBit(mVtsPgcit, mVtsiMat.Field32(CVtsiMat::kPgcit), CPgcitBase::kSrpSize, PGC_GI::kCellPlayback,
                    CC_PBIT::kRecordSize, BupDistanceBits(), cellIndex, ifoBit, bupBit);
}
