#include "Compiler/VobuTableChunk.h"

#include "CoreUtils/ToolSupport/CArchiver.h"

#include <algorithm>
#include <cstdlib>

namespace VobuTableChunk {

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

uint64_t ThroughTimeCode(int64_t frames, ETimeCodeFormat format)
{
    if (format < kTimeCode2997 || format > kTimeCode50)
        return frames < 0 ? 0 : uint64_t(frames);
    CTimeCode code(format);
    code.SetFromTotalFrames(frames);
    const int64_t back = code.GetTotalFrames();
    return back < 0 ? 0 : uint64_t(back);
}

namespace {

auto Fields(VobuEntry& e)
{
    return std::tie(e.nStartBlock, e.nStartSCR, e.nVobID, e.nCellID, e.nProgramNum);
}

auto Fields(const VobuEntry& e)
{
    return std::tie(e.nStartBlock, e.nStartSCR, e.nVobID, e.nCellID, e.nProgramNum);
}

struct Header {
    uint32_t count = 0;
    uint64_t endSCR = 0;
    uint32_t totalBlocks = 0;
    uint16_t format = 0;
};

// The header of a chunk already opened: 0, or kArchiveError when it is cut short, names more entries
// than the chunk (or the file) still holds, or a format past the last one.
uint32_t ReadHeader(CArchiver& archiver, const CArchiveChunk& chunk, Header& header)
{
    archiver >> header.count >> header.endSCR >> header.totalBlocks >> header.format;
    // The count must fit the chunk: a damaged file must not make us allocate or read past it.
    if (archiver.GetLastError() != 0 ||
        archiver.BytesLeftBefore(chunk.EndPosition()) < uint64_t(header.count) * kEntryBytes ||
        header.format > kLastFormat)
        return kArchiveError;
    return 0;
}

} // namespace

} // namespace VobuTableChunk

VobuEntries::VobuEntries(Reallocate reallocate, uint32_t maxCount) : mReallocate(reallocate), mMaxCount(maxCount) {}

VobuEntries::~VobuEntries()
{
    std::free(mEntries);
}

bool VobuEntries::Reserve(uint64_t count)
{
    if (count <= mCapacity)
        return true;
    if (count > mMaxCount)
        return false;
    uint64_t capacity = mEntries ? uint64_t(mCapacity) * 2 : std::max<uint64_t>(count, VobuTableChunk::kInitialCapacity);
    capacity = std::min<uint64_t>(std::max(capacity, count), mMaxCount);
    if (capacity > SIZE_MAX / sizeof(VobuEntry))
        return false;
    VobuEntry* grown = mReallocate(mEntries, size_t(capacity));
    if (!grown)
        return false;
    mEntries = grown;
    mCapacity = uint32_t(capacity);
    return true;
}

bool VobuEntries::Append(const VobuEntry& entry)
{
    if (!Reserve(uint64_t(mCount) + 1))
        return false;
    mEntries[mCount++] = entry;
    return true;
}

void VobuEntries::Free()
{
    std::free(mEntries);
    mEntries = nullptr;
    mCount = mCapacity = 0;
}

uint32_t VobuEntries::EndBlock(uint32_t i) const
{
    return i + 1 < mCount ? mEntries[i + 1].nStartBlock - 1 : mTotalBlocks - 1;
}

uint64_t VobuEntries::RangeEnd(uint32_t i) const
{
    const uint64_t start = mEntries[i].nStartSCR;
    for (uint32_t k = i + 1; k < mCount; ++k)
        if (mEntries[k].nStartSCR > start)
            return mEntries[k].nStartSCR;
    return mEndSCR;
}

uint32_t VobuEntries::IndexAtSCR(uint64_t scr) const
{
    uint32_t i = 0;
    for (; i < mCount; ++i)
        if (mEntries[i].nStartSCR <= scr && scr < RangeEnd(i))
            break;
    // A VOB whose last VOBUs carry audio after its video has them start where its time line ends; the
    // VOB appended after it starts at that time too, and its first VOBU is the one that plays then.
    const auto startsVob = [this](uint32_t k) { return k == 0 || mEntries[k - 1].nVobID != mEntries[k].nVobID; };
    if (i < mCount && mEntries[i].nStartSCR == scr && !startsVob(i))
        for (uint32_t k = i + 1; k < mCount && mEntries[k].nStartSCR == scr; ++k)
            if (startsVob(k))
                return k;
    return i;
}

bool VobuEntries::AppendShifted(const VobuEntries& other)
{
    // Counted before the room is made: appending a table to itself copies its entries as they were.
    const uint32_t count = other.mCount;
    if (!Reserve(uint64_t(mCount) + count))
        return false;
    const uint32_t blocks = mTotalBlocks;
    const uint64_t scr = mEndSCR;
    const uint32_t otherBlocks = other.mTotalBlocks;
    const uint64_t otherSCR = other.mEndSCR;
    for (uint32_t i = 0; i < count; ++i) {
        VobuEntry e = other.mEntries[i];
        e.nStartBlock += blocks;
        e.nStartSCR += scr;
        mEntries[mCount++] = e;
    }
    mTotalBlocks = blocks + otherBlocks;
    mEndSCR = scr + otherSCR;
    return true;
}

bool VobuEntries::CopyFrom(const VobuEntries& other)
{
    if (&other == this)
        return true;
    Free();
    mTotalBlocks = 0;
    mEndSCR = 0;
    return AppendShifted(other);
}

void VobuEntries::Save(CArchiver& archiver, uint16_t format) const
{
    CArchiveChunk chunk(&archiver, VobuTableChunk::kChunkID);
    archiver << mCount << mEndSCR << mTotalBlocks << format;
    for (uint32_t i = 0; i < mCount; ++i)
        std::apply([&archiver](const auto&... field) { (archiver << ... << field); }, VobuTableChunk::Fields(mEntries[i]));
}

VobuEntries::Loaded VobuEntries::Load(CArchiver& archiver)
{
    Loaded loaded;
    CArchiveChunk chunk(&archiver, 0);
    if (!chunk.IsValid() || chunk.m_Identifier != VobuTableChunk::kChunkID)
        return loaded;
    loaded.ownChunk = true;
    VobuTableChunk::Header header;
    if ((loaded.result = VobuTableChunk::ReadHeader(archiver, chunk, header)) != 0)
        return loaded;
    const uint32_t capacity = std::max(header.count, VobuTableChunk::kInitialCapacity);
    VobuEntry* entries = mReallocate(nullptr, capacity);
    if (!entries) {
        loaded.result = VobuTableChunk::kOutOfMemory;
        return loaded;
    }
    for (uint32_t i = 0; i < header.count; ++i)
        std::apply([&archiver](auto&... field) { (archiver >> ... >> field); }, VobuTableChunk::Fields(entries[i]));
    if (archiver.GetLastError() != 0) {
        std::free(entries);
        loaded.result = VobuTableChunk::kArchiveError;
        return loaded;
    }
    std::free(mEntries);
    mEntries = entries;
    mCount = header.count;
    mCapacity = capacity;
    mEndSCR = header.endSCR;
    mTotalBlocks = header.totalBlocks;
    loaded.format = header.format;
    loaded.result = 0;
    return loaded;
}
