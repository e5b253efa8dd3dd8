#include "Compiler/CVobuTable.h"

#include "Compiler/VobuTableChunk.h"
#include "CoreUtils/ToolSupport/CArchiver.h"
#include "CoreUtils/ToolSupport/CTimeCode.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <algorithm>
#include <cstdlib>

namespace {

using VobuTableChunk::ThroughTimeCode;

VobuEntry* GrowEntries(VobuEntry* old, size_t count)
{
    return static_cast<VobuEntry*>(std::realloc(old, count * sizeof(VobuEntry)));
}

// Frame counts of the table are unsigned; a time code counts them signed.
int64_t SignedFrames(uint64_t frames)
{
    return int64_t(std::min<uint64_t>(frames, uint64_t(INT64_MAX)));
}

} // namespace

CVobuTable::CVobuTable(ETimeCodeFormat format)
    : mEntries(&GrowEntries, kMaxVobus), mFormat(VobuTableChunk::WithoutDropFrame(format))
{
}

CVobuTable::~CVobuTable() = default;

double CVobuTable::FrameRate(ETimeCodeFormat format)
{
    TSAssert(format <= 11 && "timeCodeFormat<=11");
    switch (format) {
    case kTimeCode30:
    case kTimeCode30Drop: return 30.0;
    case kTimeCode25: return 25.0;
    case kTimeCode24: return 24.0;
    case kTimeCode5994:
    case kTimeCode5994Drop: return 60000.0 / 1001.0;
    case kTimeCode60:
    case kTimeCode60Drop: return 60.0;
    case kTimeCode50: return 50.0;
    default: return 30000.0 / 1001.0; // 0, 1 and 11
    }
}

uint64_t CVobuTable::FramesToSCR(uint64_t frames, ETimeCodeFormat format)
{
    const uint64_t count = ThroughTimeCode(SignedFrames(frames), format);
    return uint64_t(double(count) / FrameRate(format) * 27000000.0 + 0.5);
}

uint64_t CVobuTable::SCRToFrames(uint64_t scr, ETimeCodeFormat format)
{
    const uint64_t n = uint64_t(FrameRate(format) * double(scr) / 27000000.0 + 0.49);
    return ThroughTimeCode(SignedFrames(n), format);
}

int64_t CVobuTable::WholeSeconds(uint64_t scr, ETimeCodeFormat format)
{
    CTimeCode time{format};
    time.SetFromTotalFrames(int64_t(FrameRate(format) * double(scr) / 27000000.0 + 0.49));
    return time.GetTotalSeconds();
}

uint32_t CVobuTable::AppendVobu(uint32_t startBlock, uint64_t startSCR, uint16_t vobID, uint16_t cellID,
                                uint16_t program)
{
    return mEntries.Append(Entry{startBlock, startSCR, vobID, cellID, program}) ? 0 : kOutOfMemory;
}

uint32_t CVobuTable::AppendVobuAtFrame(uint32_t startBlock, uint32_t startFrame, uint16_t vobID, uint16_t cellID,
                                       uint16_t program)
{
    return AppendVobu(startBlock, FramesToSCR(startFrame, mFormat), vobID, cellID, program);
}

void CVobuTable::SetTotalFrames(uint32_t frames)
{
    mEntries.SetEndSCR(FramesToSCR(frames, mFormat));
}

bool CVobuTable::checked(uint32_t i) const
{
    TSAssert(i < mEntries.Count() && "vobuNum<mNumVobus");
    return i < mEntries.Count();
}

const CVobuTable::Entry& CVobuTable::entry(uint32_t i) const
{
    static const Entry none;
    return checked(i) ? mEntries[i] : none;
}

uint32_t CVobuTable::GetVobuEndBlock(uint32_t i) const
{
    return mEntries.EndBlock(i);
}

uint64_t CVobuTable::GetVobuEndSCR(uint32_t i) const
{
    return checked(i) ? mEntries.RangeEnd(i) : mEntries.EndSCR();
}

uint32_t CVobuTable::GetVobuStartFrame(uint32_t i) const
{
    return uint32_t(SCRToFrames(entry(i).nStartSCR, mFormat));
}

uint32_t CVobuTable::GetTotalFrames() const
{
    return uint32_t(SCRToFrames(mEntries.EndSCR(), mFormat));
}

uint32_t CVobuTable::GetIndexAtSCR(uint64_t scr) const
{
    const uint32_t i = mEntries.IndexAtSCR(scr);
    TSAssert(i < GetNumVobus() && "curIndex<GetNumVobus()");
    return i;
}

uint32_t CVobuTable::GetStopIndexAtSCR(uint64_t scr) const
{
    if (scr >= mEntries.EndSCR())
        return mEntries.Count() ? mEntries.Count() - 1 : 0;
    const uint32_t i = GetIndexAtSCR(scr);
    return i == 0 ? 0 : i - 1;
}

uint32_t CVobuTable::AppendVobuTable(const CVobuTable& other)
{
    return mEntries.AppendShifted(other.mEntries) ? 0 : kOutOfMemory;
}

uint32_t CVobuTable::CopyFrom(const CVobuTable& other)
{
    if (&other == this)
        return 0;
    mFormat = other.mFormat;
    return mEntries.CopyFrom(other.mEntries) ? 0 : kOutOfMemory;
}

uint32_t CVobuTable::Save(CArchiver& archiver) const
{
    mEntries.Save(archiver, uint16_t(mFormat));
    return 0;
}

uint32_t CVobuTable::Load(CArchiver& archiver)
{
    const VobuEntries::Loaded loaded = mEntries.Load(archiver);
    if (loaded.result != 0)
        return loaded.result == VobuTableChunk::kOutOfMemory ? kOutOfMemory : kArchiveError;
    mFormat = ETimeCodeFormat(loaded.format);
    return 0;
}
