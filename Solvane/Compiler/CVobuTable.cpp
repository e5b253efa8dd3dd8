#include "Compiler/CVobuTable.h"

#include "Compiler/VobuTableChunk.h"
#include "CoreUtils/ToolSupport/CArchiver.h"
#include "CoreUtils/ToolSupport/CTimeCode.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

ETimeCodeFormat withoutDropFrame(ETimeCodeFormat format)
{
    switch (format) {
    case kTimeCode2997Drop: return kTimeCode2997;
    case kTimeCode30Drop: return kTimeCode30;
    case kTimeCode5994Drop: return kTimeCode5994;
    case kTimeCode60Drop: return kTimeCode60;
    default: return format;
    }
}

// A frame count through a timecode of the format and back, as every frame count of the disc is.
uint64_t throughTimeCode(uint64_t frames, ETimeCodeFormat format)
{
    if (format < kTimeCode2997 || format > kTimeCode50)
        return frames;
    CTimeCode code(format);
    code.SetFromTotalFrames(int64_t(std::min<uint64_t>(frames, uint64_t(INT64_MAX))));
    const int64_t back = code.GetTotalFrames();
    return back < 0 ? 0 : uint64_t(back);
}

} // namespace

CVobuTable::CVobuTable(ETimeCodeFormat format) : mFormat(withoutDropFrame(format)) {}

CVobuTable::~CVobuTable()
{
    std::free(mEntries);
}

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
    const uint64_t count = throughTimeCode(frames, format);
    return uint64_t(double(count) / FrameRate(format) * 27000000.0 + 0.5);
}

uint64_t CVobuTable::SCRToFrames(uint64_t scr, ETimeCodeFormat format)
{
    const uint64_t n = uint64_t(FrameRate(format) * double(scr) / 27000000.0 + 0.49);
    return throughTimeCode(n, format);
}

int64_t CVobuTable::WholeSeconds(uint64_t scr, ETimeCodeFormat format)
{
    CTimeCode time{format};
    time.SetFromTotalFrames(int64_t(FrameRate(format) * double(scr) / 27000000.0 + 0.49));
    return time.GetTotalSeconds();
}

bool CVobuTable::Reserve(uint32_t count)
{
    if (count <= mCapacity)
        return true;
    uint64_t capacity = mEntries ? uint64_t(mCapacity) * 2 : std::max<uint64_t>(count, kInitialCapacity);
    capacity = std::max<uint64_t>(capacity, count);
    if (capacity > UINT32_MAX || capacity > SIZE_MAX / sizeof(Entry))
        return false;
    auto* grown = static_cast<Entry*>(std::realloc(mEntries, size_t(capacity) * sizeof(Entry)));
    if (!grown)
        return false;
    mEntries = grown;
    mCapacity = uint32_t(capacity);
    return true;
}

uint32_t CVobuTable::AppendVobu(uint32_t startBlock, uint64_t startSCR, uint16_t vobID, uint16_t cellID,
                                uint16_t program)
{
    if (mNumVobus == UINT32_MAX || !Reserve(mNumVobus + 1))
        return kOutOfMemory;
    mEntries[mNumVobus++] = Entry{startBlock, startSCR, vobID, cellID, program};
    return 0;
}

uint32_t CVobuTable::AppendVobuAtFrame(uint32_t startBlock, uint32_t startFrame, uint16_t vobID, uint16_t cellID,
                                       uint16_t program)
{
    return AppendVobu(startBlock, FramesToSCR(startFrame, mFormat), vobID, cellID, program);
}

void CVobuTable::SetTotalFrames(uint32_t frames)
{
    mEndSCR = FramesToSCR(frames, mFormat);
}

const CVobuTable::Entry& CVobuTable::entry(uint32_t i) const
{
    static const Entry none;
    if (i >= mNumVobus) {
        TSAssert(i < mNumVobus && "vobuNum<mNumVobus");
        return none;
    }
    return mEntries[i];
}

uint32_t CVobuTable::GetVobuEndBlock(uint32_t i) const
{
    if (i + 1 < mNumVobus)
        return mEntries[i + 1].startBlock - 1;
    return mTotalBlocks - 1;
}

uint64_t CVobuTable::GetVobuEndSCR(uint32_t i) const
{
    const uint64_t start = entry(i).startSCR;
    for (uint32_t k = i + 1; k < mNumVobus; ++k)
        if (mEntries[k].startSCR > start)
            return mEntries[k].startSCR;
    return mEndSCR;
}

uint32_t CVobuTable::GetVobuStartFrame(uint32_t i) const
{
    return uint32_t(SCRToFrames(entry(i).startSCR, mFormat));
}

uint32_t CVobuTable::GetTotalFrames() const
{
    return uint32_t(SCRToFrames(mEndSCR, mFormat));
}

uint32_t CVobuTable::GetIndexAtSCR(uint64_t scr) const
{
    uint32_t i = 0;
    for (; i < mNumVobus; ++i)
        if (mEntries[i].startSCR <= scr && scr < GetVobuEndSCR(i))
            break;
    TSAssert(i < GetNumVobus() && "curIndex<GetNumVobus()");
    // A VOB whose last VOBUs carry audio after its video has them start where its time line ends; the
    // VOB appended after it starts at that time too, and its first VOBU is the one that plays then.
    const auto startsVob = [this](uint32_t k) { return k == 0 || mEntries[k - 1].vobID != mEntries[k].vobID; };
    if (i < mNumVobus && mEntries[i].startSCR == scr && !startsVob(i))
        for (uint32_t k = i + 1; k < mNumVobus && mEntries[k].startSCR == scr; ++k)
            if (startsVob(k))
                return k;
    return i;
}

uint32_t CVobuTable::GetStopIndexAtSCR(uint64_t scr) const
{
    if (scr >= mEndSCR)
        return mNumVobus ? mNumVobus - 1 : 0;
    const uint32_t i = GetIndexAtSCR(scr);
    return i == 0 ? 0 : i - 1;
}

uint32_t CVobuTable::AppendVobuTable(const CVobuTable& other)
{
    if (&other == this) {
        CVobuTable copy(mFormat);
        if (const uint32_t result = copy.CopyFrom(other))
            return result;
        return AppendVobuTable(copy);
    }
    const uint64_t total = uint64_t(mNumVobus) + other.mNumVobus;
    if (total > UINT32_MAX || !Reserve(uint32_t(total)))
        return kOutOfMemory;
    const uint32_t blocks = mTotalBlocks;
    const uint64_t scr = mEndSCR;
    for (uint32_t i = 0; i < other.mNumVobus; ++i) {
        Entry e = other.mEntries[i];
        e.startBlock += blocks;
        e.startSCR += scr;
        mEntries[mNumVobus++] = e;
    }
    mTotalBlocks = blocks + other.mTotalBlocks;
    mEndSCR = scr + other.mEndSCR;
    return 0;
}

uint32_t CVobuTable::CopyFrom(const CVobuTable& other)
{
    if (&other == this)
        return 0;
    std::free(mEntries);
    mEntries = nullptr;
    mNumVobus = mCapacity = 0;
    mTotalBlocks = 0;
    mEndSCR = 0;
    mFormat = other.mFormat;
    return AppendVobuTable(other);
}

uint32_t CVobuTable::Save(CArchiver& archiver) const
{
    VobuTableChunk::Save(archiver, {mNumVobus, mEndSCR, mTotalBlocks, uint16_t(mFormat)}, mEntries);
    return 0;
}

uint32_t CVobuTable::Load(CArchiver& archiver)
{
    auto loaded = VobuTableChunk::Load<Entry>(
        archiver, [](uint32_t n) { return static_cast<Entry*>(std::malloc(size_t(n) * sizeof(Entry))); });
    if (loaded.result != 0)
        return loaded.result == VobuTableChunk::kOutOfMemory ? kOutOfMemory : kArchiveError;
    std::free(mEntries);
    mEntries = loaded.entries;
    mNumVobus = loaded.header.count;
    mCapacity = loaded.capacity;
    mEndSCR = loaded.header.endSCR;
    mTotalBlocks = loaded.header.totalBlocks;
    mFormat = ETimeCodeFormat(loaded.header.format);
    return 0;
}
