#include "HDDVDMuxer/HDVobuTable.h"

#include "Compiler/VobuTableChunk.h"
#include "CoreUtils/ToolSupport/CArchiver.h"
#include "HDDVDMuxer/HDMuxAlloc.h"
#include "HDDVDMuxer/HDMuxerDefs.h"

#include <algorithm>
#include <cstdlib>

namespace {

ETimeCodeFormat WithoutDropFrame(ETimeCodeFormat format)
{
    switch (format) {
    case kTimeCode2997Drop: return kTimeCode2997;
    case kTimeCode30Drop: return kTimeCode30;
    case kTimeCode5994Drop: return kTimeCode5994;
    case kTimeCode60Drop: return kTimeCode60;
    default: return format;
    }
}

// The exact rate of a format as the table computes it (30 / 1.001, not 30000 / 1001).
double ExactRate(ETimeCodeFormat format)
{
    switch (format) {
    case kTimeCode30:
    case kTimeCode30Drop: return 30.0;
    case kTimeCode25: return 25.0;
    case kTimeCode24: return 24.0;
    case kTimeCode5994:
    case kTimeCode5994Drop: return 60.0 / 1.001;
    case kTimeCode60:
    case kTimeCode60Drop: return 60.0;
    case kTimeCode50: return 50.0;
    default: return 30.0 / 1.001;
    }
}

// A frame count through a time code of the format and back (drop-frame formats lose their dropped
// labels on the way).
int64_t ThroughTimeCode(int64_t frames, ETimeCodeFormat format)
{
    if (format < kTimeCode2997 || format > kTimeCode50)
        return frames < 0 ? 0 : frames;
    CTimeCode code(format);
    code.SetFromTotalFrames(frames);
    return code.GetTotalFrames();
}

// Room for n entries; null when it cannot be had.
HD_VOBU_INFO_STRUCT* Reallocate(HD_VOBU_INFO_STRUCT* old, uint64_t n)
{
    if (n > UINT32_MAX || n > SIZE_MAX / sizeof(HD_VOBU_INFO_STRUCT) || HDMuxAlloc::TakeFailure())
        return nullptr;
    return static_cast<HD_VOBU_INFO_STRUCT*>(std::realloc(old, size_t(n) * sizeof(HD_VOBU_INFO_STRUCT)));
}

} // namespace

CHDVobuTable::CHDVobuTable(ETimeCodeFormat format) : mTCFormat(WithoutDropFrame(format)) {}

CHDVobuTable::~CHDVobuTable()
{
    std::free(mVobuInfo);
}

void CHDVobuTable::SetTCFormat(ETimeCodeFormat format)
{
    mTCFormat = WithoutDropFrame(format);
}

uint64_t CHDVobuTable::FramesToSCR(uint32_t frames) const
{
    const int64_t count = ThroughTimeCode(frames, mTCFormat);
    return uint64_t(double(count) / ExactRate(mTCFormat) * 27000000.0 + 0.5);
}

uint32_t CHDVobuTable::SCRToFrames(uint64_t scr) const
{
    // 0.49: a fraction of exactly one half goes down; a negative time is no frames.
    const double count = ExactRate(mTCFormat) * double(int64_t(scr)) / 27000000.0 + 0.49;
    const int64_t whole = count >= double(INT32_MAX) ? INT32_MAX : count <= double(INT32_MIN) ? INT32_MIN : int64_t(count);
    return uint32_t(ThroughTimeCode(int32_t(whole), mTCFormat));
}

// ---- Entries ----

uint32_t CHDVobuTable::ReallocSpace()
{
    if (mNumVobus > mAllocVobus) {
        HDMuxAssertText("mNumVobus<=mAllocVobus");
        return kFailedCheck;
    }
    if (mNumVobus < mAllocVobus)
        return 0;
    const uint64_t capacity = mVobuInfo ? uint64_t(mAllocVobus) * 2 : std::max<uint64_t>(mNumVobus, 128);
    HD_VOBU_INFO_STRUCT* grown = Reallocate(mVobuInfo, capacity);
    if (!grown)
        return kOutOfMemory;
    mVobuInfo = grown;
    mAllocVobus = uint32_t(capacity);
    return 0;
}

uint32_t CHDVobuTable::AppendVobu(uint32_t startBlock, uint64_t startSCR, uint16_t vobID, uint16_t cellID,
                                  uint16_t program)
{
    if (const uint32_t result = ReallocSpace())
        return result;
    mVobuInfo[mNumVobus++] = HD_VOBU_INFO_STRUCT{startBlock, startSCR, vobID, cellID, program};
    return 0;
}

uint32_t CHDVobuTable::AppendVobu(uint32_t startBlock, uint32_t startFrame, uint16_t vobID, uint16_t cellID,
                                  uint16_t program)
{
    return AppendVobu(startBlock, FramesToSCR(startFrame), vobID, cellID, program);
}

uint32_t CHDVobuTable::SetVobu(uint32_t n, uint32_t startBlock, uint64_t startSCR, uint16_t vobID, uint16_t cellID,
                               uint16_t program)
{
    if (!CheckIndex(n))
        return kFailedCheck;
    mVobuInfo[n] = HD_VOBU_INFO_STRUCT{startBlock, startSCR, vobID, cellID, program};
    return 0;
}

uint32_t CHDVobuTable::SetVobu(uint32_t n, uint32_t startBlock, uint32_t startFrame, uint16_t vobID, uint16_t cellID,
                               uint16_t program)
{
    return SetVobu(n, startBlock, FramesToSCR(startFrame), vobID, cellID, program);
}

const HD_VOBU_INFO_STRUCT* CHDVobuTable::GetVobuInfo(uint32_t n) const
{
    return CheckIndex(n) ? &mVobuInfo[n] : nullptr;
}

uint32_t CHDVobuTable::Clear()
{
    std::free(mVobuInfo);
    mVobuInfo = nullptr;
    mNumVobus = mAllocVobus = 0;
    return 0;
}

bool CHDVobuTable::CheckIndex(uint32_t n) const
{
    if (n < mNumVobus)
        return true;
    HDMuxAssertText("vobuNum<mNumVobus");
    return false;
}

const HD_VOBU_INFO_STRUCT& CHDVobuTable::Entry(uint32_t n) const
{
    static const HD_VOBU_INFO_STRUCT kNone;
    return CheckIndex(n) ? mVobuInfo[n] : kNone;
}

uint32_t CHDVobuTable::GetVobuEndBlock(uint32_t n) const
{
    if (!CheckIndex(n))
        return 0;
    return n + 1 < mNumVobus ? mVobuInfo[n + 1].nStartBlock - 1 : mTotalBlocks - 1;
}

uint32_t CHDVobuTable::GetNumVobuBlocks(uint32_t n) const
{
    if (!CheckIndex(n))
        return 0;
    const uint32_t end = n + 1 < mNumVobus ? mVobuInfo[n + 1].nStartBlock : mTotalBlocks;
    return end - mVobuInfo[n].nStartBlock;
}

uint64_t CHDVobuTable::GetNumVobuSCRs(uint32_t n) const
{
    if (!CheckIndex(n))
        return 0;
    const uint64_t end = n + 1 < mNumVobus ? mVobuInfo[n + 1].nStartSCR : mEndSCR;
    return end - mVobuInfo[n].nStartSCR;
}

uint64_t CHDVobuTable::RangeEnd(uint32_t n) const
{
    const uint64_t start = mVobuInfo[n].nStartSCR;
    for (uint32_t k = n + 1; k < mNumVobus; ++k)
        if (mVobuInfo[k].nStartSCR > start)
            return mVobuInfo[k].nStartSCR;
    return mEndSCR;
}

uint64_t CHDVobuTable::GetVobuSCRLength(uint32_t n) const
{
    if (!CheckIndex(n))
        return 0;
    return RangeEnd(n) - mVobuInfo[n].nStartSCR;
}

uint64_t CHDVobuTable::GetVobuEndSCR(uint32_t n) const
{
    if (!CheckIndex(n))
        return 0;
    const uint64_t next = n + 1 < mNumVobus ? mVobuInfo[n + 1].nStartSCR : mEndSCR;
    return next - FramesToSCR(1);
}

// ---- Lookups ----

uint32_t CHDVobuTable::GetIndexAtBlock(uint32_t block) const
{
    if (mNumVobus == 0 || block < mVobuInfo[0].nStartBlock)
        return 0;
    // The start blocks rise: the last entry that starts at or before the block.
    uint32_t low = 0, high = mNumVobus; // entry low starts at or before the block, high is past it
    while (high - low > 1) {
        const uint32_t mid = low + (high - low) / 2;
        if (mVobuInfo[mid].nStartBlock == block)
            return mid;
        if (mVobuInfo[mid].nStartBlock < block)
            low = mid;
        else
            high = mid;
    }
    return low;
}

uint32_t CHDVobuTable::GetIndexAtSCR(uint64_t scr) const
{
    // As the DVD-Video table: a VOB appended where the one before it ends with VOBUs of its audio after
    // its video starts with the VOBU that plays at that time.
    const auto startsVob = [this](uint32_t k) { return k == 0 || mVobuInfo[k - 1].nVobID != mVobuInfo[k].nVobID; };
    for (uint32_t i = 0; i < mNumVobus; ++i) {
        if (mVobuInfo[i].nStartSCR > scr || scr >= RangeEnd(i))
            continue;
        if (mVobuInfo[i].nStartSCR == scr && !startsVob(i))
            for (uint32_t k = i + 1; k < mNumVobus && mVobuInfo[k].nStartSCR == scr; ++k)
                if (startsVob(k))
                    return k;
        return i;
    }
    HDMuxAssertText("curIndex<GetNumVobus()");
    return kNoIndex;
}

uint32_t CHDVobuTable::GetStopIndexAtSCR(uint64_t scr) const
{
    if (mNumVobus == 0) {
        HDMuxAssertText("curIndex<GetNumVobus()");
        return kNoIndex;
    }
    if (scr >= mEndSCR)
        return mNumVobus - 1;
    const uint32_t i = GetIndexAtSCR(scr);
    if (i == kNoIndex)
        return kNoIndex;
    return i == 0 ? 0 : i - 1;
}

// ---- Whole tables ----

uint32_t CHDVobuTable::AppendVobuTable(const CHDVobuTable& other)
{
    if (&other == this) {
        HDMuxAssertText("&other != this");
        return kFailedCheck;
    }
    const uint32_t blocks = mTotalBlocks;
    const uint64_t scr = mEndSCR;
    for (uint32_t i = 0; i < other.mNumVobus; ++i) {
        const HD_VOBU_INFO_STRUCT& e = other.mVobuInfo[i];
        if (AppendVobu(blocks + e.nStartBlock, scr + e.nStartSCR, e.nVobID, e.nCellID, e.nProgramNum) != 0)
            HDMuxAssertText("AppendVobu()==0");
    }
    mTotalBlocks = blocks + other.mTotalBlocks;
    mEndSCR = scr + other.mEndSCR;
    return 0;
}

uint32_t CHDVobuTable::CopyFrom(const CHDVobuTable& other)
{
    if (&other == this)
        return 0;
    Clear();
    mEndSCR = 0;
    mTotalBlocks = 0;
    mTCFormat = other.mTCFormat;
    return AppendVobuTable(other);
}

uint32_t CHDVobuTable::CopyToSingleAngleVobuTable(CHDVobuTable& destination) const
{
    if (&destination == this) {
        HDMuxAssertText("&destination != this");
        return kFailedCheck;
    }
    destination.Clear();
    if (mNumVobus == 0)
        return 0;
    uint64_t last = mVobuInfo[0].nStartSCR;
    for (uint32_t i = 0; i < mNumVobus; ++i) {
        const HD_VOBU_INFO_STRUCT& e = mVobuInfo[i];
        if (i != 0 && e.nStartSCR <= last)
            continue;
        if (destination.AppendVobu(e.nStartBlock, e.nStartSCR, e.nVobID, e.nCellID, e.nProgramNum) != 0)
            HDMuxAssertText("AppendVobu()==0");
        last = e.nStartSCR;
    }
    destination.mTotalBlocks = mTotalBlocks;
    destination.mEndSCR = mEndSCR;
    return 0;
}

uint32_t CHDVobuTable::Save(CArchiver& archiver) const
{
    VobuTableChunk::Save(archiver, {mNumVobus, mEndSCR, mTotalBlocks, uint16_t(mTCFormat)}, mVobuInfo);
    return 0;
}

uint32_t CHDVobuTable::Load(CArchiver& archiver)
{
    auto loaded = VobuTableChunk::Load<HD_VOBU_INFO_STRUCT>(
        archiver, [](uint32_t n) { return Reallocate(nullptr, n); });
    if (!loaded.ownChunk)
        return kArchiveError;
    // The old entries go whatever the chunk holds; a chunk that cannot be read whole leaves none.
    Clear();
    if (loaded.result != 0)
        return loaded.result;
    mVobuInfo = loaded.entries;
    mNumVobus = loaded.header.count;
    mAllocVobus = loaded.capacity;
    mEndSCR = loaded.header.endSCR;
    mTotalBlocks = loaded.header.totalBlocks;
    mTCFormat = ETimeCodeFormat(loaded.header.format);
    return 0;
}
