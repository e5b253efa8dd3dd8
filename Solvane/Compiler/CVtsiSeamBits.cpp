#include "Compiler/CVtsi.h"

namespace {

constexpr uint32_t kCVtsiSeamBitsCellRecordSize = 24;
constexpr uint32_t kFirstVobuOffset = 8;
// The seamless-playback flag: bit 3 of a cell playback record's first byte.
constexpr unsigned kSeamlessBit = 3;

const uint8_t* cellRecord(CPGCI& pgc, uint16_t cell)
{
    return pgc.mCPbit.Record(cell);
}

uint32_t firstVobuSector(const uint8_t* record)
{
    return IfoBytes::Get32(record + kFirstVobuOffset);
}

} // namespace

unsigned long long CVtsi::BupDistanceBits() const
{
    const uint32_t lastTitleSet = mVtsiMat.Field32(CVtsiMat::kLastSectorOfVTS);
    const uint32_t lastIfo = mVtsiMat.Field32(CVtsiMat::kLastSectorOfIFO);
    const uint32_t sectors = lastTitleSet > lastIfo ? lastTitleSet - lastIfo : 0;
    return static_cast<unsigned long long>(sectors) * CDVDClass::kSectorSize * 8;
}

void CVtsi::FillSeamBits(uint8_t cellIndex, std::vector<unsigned long long>& bits, unsigned long long base)
{
    if (cellIndex == 0)
        return;
    CPGCI* first = mVtsPgcit.GetPGCI(0);
    const uint8_t* breakRecord = first ? cellRecord(*first, cellIndex) : nullptr;
    if (!breakRecord)
        return;
    const uint32_t breakSector = firstVobuSector(breakRecord);
    const unsigned long long bupDistance = BupDistanceBits();

    for (uint16_t p = 0; p < mVtsPgcit.GetNumPGCs(); ++p) {
        CPGCI* pgc = mVtsPgcit.GetPGCI(p);
        const uint8_t* pointer = mVtsPgcit.SearchPointer(p);
        if (!pgc || !pointer)
            continue;
        const unsigned long long pgcStart = IfoBytes::Get32(pointer + 4);
        const unsigned long long cellTable = IfoBytes::Get16(pgc->mGI.bytes + PGC_GI::kCellPlayback);
        for (uint16_t i = 1; i < pgc->mCPbit.GetNumCells(); ++i) {
            const bool before = firstVobuSector(cellRecord(*pgc, uint16_t(i - 1))) >= breakSector;
            const bool here = firstVobuSector(cellRecord(*pgc, i)) >= breakSector;
            if (before == here)
                continue;
            const unsigned long long byte = static_cast<unsigned long long>(mVtsiMat.Field32(CVtsiMat::kPgcit)) * CDVDClass::kSectorSize +
                                            pgcStart + cellTable + kCVtsiSeamBitsCellRecordSize * i;
            const unsigned long long ifoBit = base + byte * 8 + kSeamlessBit;
            bits.push_back(ifoBit);
            bits.push_back(ifoBit + bupDistance);
        }
    }
}

void CVtsi::GetSeamBit(uint8_t cellIndex, unsigned long long& ifoBit, unsigned long long& bupBit)
{
    ifoBit = bupBit = 0;
    CPGCI* first = mVtsPgcit.GetPGCI(0);
    if (cellIndex == 0 || !first)
        return;
    const unsigned long long byte = static_cast<unsigned long long>(mVtsiMat.Field32(CVtsiMat::kPgcit)) * CDVDClass::kSectorSize +
                                    CPgcitBase::kHeaderSize + CPgcitBase::kSrpSize * mVtsPgcit.GetNumPGCs() +
                                    IfoBytes::Get16(first->mGI.bytes + PGC_GI::kCellPlayback) +
                                    kCVtsiSeamBitsCellRecordSize * cellIndex;
    ifoBit = byte * 8 + kSeamlessBit;
    bupBit = ifoBit + BupDistanceBits();
}
