#include "HDDVDMuxer/HDVobuTable.h"

#include "Compiler/VobuTableChunk.h"
#include "CoreUtils/ToolSupport/CArchiver.h"
#include "HDDVDMuxer/HDMuxAlloc.h"
#include "HDDVDMuxer/HDMuxerDefs.h"

#include <cstdlib>

namespace {

using VobuTableChunk::ThroughTimeCode;
using VobuTableChunk::WithoutDropFrame;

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

// Room for n entries from the engine's allocation (which tests can make fail).
VobuEntry* GrowEngineEntries(VobuEntry* old, size_t n)
{
    if (HDMuxAlloc::TakeFailure())
        return nullptr;
    return static_cast<VobuEntry*>(std::realloc(old, n * sizeof(VobuEntry)));
}

} // namespace

CHDVobuTable::CHDVobuTable(ETimeCodeFormat format, uint32_t maxVobus)
    : mVobuInfo(&GrowEngineEntries, maxVobus), mTCFormat(WithoutDropFrame(format))
{
}

CHDVobuTable::~CHDVobuTable() = default;

void CHDVobuTable::SetTCFormat(ETimeCodeFormat format)
{
    mTCFormat = WithoutDropFrame(format);
}

uint64_t CHDVobuTable::FramesToSCR(uint32_t frames) const
{
    const uint64_t count = ThroughTimeCode(frames, mTCFormat);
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
    return mVobuInfo.Reserve(uint64_t(mVobuInfo.Count()) + 1) ? 0 : kOutOfMemory;
}

uint32_t CHDVobuTable::AppendVobu(uint32_t startBlock, uint64_t startSCR, uint16_t vobID, uint16_t cellID,
                                  uint16_t program)
{
    return mVobuInfo.Append(HD_VOBU_INFO_STRUCT{startBlock, startSCR, vobID, cellID, program}) ? 0 : kOutOfMemory;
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
    mVobuInfo.Free();
    return 0;
}

bool CHDVobuTable::CheckIndex(uint32_t n) const
{
    if (n < mVobuInfo.Count())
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
    return CheckIndex(n) ? mVobuInfo.EndBlock(n) : 0;
}

uint32_t CHDVobuTable::GetNumVobuBlocks(uint32_t n) const
{
    return CheckIndex(n) ? mVobuInfo.EndBlock(n) + 1 - mVobuInfo[n].nStartBlock : 0;
}

uint64_t CHDVobuTable::GetNumVobuSCRs(uint32_t n) const
{
    if (!CheckIndex(n))
        return 0;
    const uint64_t end = n + 1 < mVobuInfo.Count() ? mVobuInfo[n + 1].nStartSCR : mVobuInfo.EndSCR();
    return end - mVobuInfo[n].nStartSCR;
}

uint64_t CHDVobuTable::GetVobuSCRLength(uint32_t n) const
{
    return CheckIndex(n) ? mVobuInfo.RangeEnd(n) - mVobuInfo[n].nStartSCR : 0;
}

uint64_t CHDVobuTable::GetVobuEndSCR(uint32_t n) const
{
    if (!CheckIndex(n))
        return 0;
    const uint64_t next = n + 1 < mVobuInfo.Count() ? mVobuInfo[n + 1].nStartSCR : mVobuInfo.EndSCR();
    return next - FramesToSCR(1);
}

// ---- Lookups ----

uint32_t CHDVobuTable::GetIndexAtBlock(uint32_t block) const
{
    const uint32_t count = mVobuInfo.Count();
    if (count == 0 || block < mVobuInfo[0].nStartBlock)
        return 0;
    // The start blocks rise: the last entry that starts at or before the block.
    uint32_t low = 0, high = count; // entry low starts at or before the block, high is past it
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
    const uint32_t i = mVobuInfo.IndexAtSCR(scr);
    if (i < mVobuInfo.Count())
        return i;
    HDMuxAssertText("curIndex<GetNumVobus()");
    return kNoIndex;
}

uint32_t CHDVobuTable::GetStopIndexAtSCR(uint64_t scr) const
{
    if (mVobuInfo.Count() == 0) {
        HDMuxAssertText("curIndex<GetNumVobus()");
        return kNoIndex;
    }
    if (scr >= mVobuInfo.EndSCR())
        return mVobuInfo.Count() - 1;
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
    return mVobuInfo.AppendShifted(other.mVobuInfo) ? 0 : kOutOfMemory;
}

uint32_t CHDVobuTable::CopyFrom(const CHDVobuTable& other)
{
    if (&other == this)
        return 0;
    mTCFormat = other.mTCFormat;
    return mVobuInfo.CopyFrom(other.mVobuInfo) ? 0 : kOutOfMemory;
}

uint32_t CHDVobuTable::CopyToSingleAngleVobuTable(CHDVobuTable& destination) const
{
    if (&destination == this) {
        HDMuxAssertText("&destination != this");
        return kFailedCheck;
    }
    destination.Clear();
    const uint32_t count = mVobuInfo.Count();
    if (count == 0)
        return 0;
    uint64_t last = mVobuInfo[0].nStartSCR;
    for (uint32_t i = 0; i < count; ++i) {
        const HD_VOBU_INFO_STRUCT& e = mVobuInfo[i];
        if (i != 0 && e.nStartSCR <= last)
            continue;
        if (!destination.mVobuInfo.Append(e))
            HDMuxAssertText("AppendVobu()==0");
        last = e.nStartSCR;
    }
    destination.SetTotalBlocks(GetTotalBlocks());
    destination.SetEndSCR(GetEndSCR());
    return 0;
}

uint32_t CHDVobuTable::Save(CArchiver& archiver) const
{
    mVobuInfo.Save(archiver, uint16_t(mTCFormat));
    return 0;
}

uint32_t CHDVobuTable::Load(CArchiver& archiver)
{
    const VobuEntries::Loaded loaded = mVobuInfo.Load(archiver);
    if (!loaded.ownChunk)
        return kArchiveError;
    if (loaded.result != 0) {
        // A chunk that cannot be read whole leaves no entries.
        Clear();
        return loaded.result;
    }
    mTCFormat = ETimeCodeFormat(loaded.format);
    return 0;
}
