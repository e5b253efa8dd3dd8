#include "Compiler/CVtsTmapt.h"

#include "CoreUtils/ToolSupport/CStdFile.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <algorithm>
#include <new>

// ---- One map ----

CVtsTmap::CVtsTmap()
{
    mVtsTmapi[0] = 1;
}

uint32_t CVtsTmap::SetNumMapEntries(uint16_t count)
{
    try {
        mEntries.assign(size_t(count) * 4, 0);
    } catch (const std::bad_alloc&) {
        mEntries.clear();
        IfoBytes::Put16(mVtsTmapi + 2, 0);
        return kOutOfMemory;
    }
    IfoBytes::Put16(mVtsTmapi + 2, count);
    return 0;
}

void CVtsTmap::SetMapEntry(uint16_t entry, uint32_t sector, uint8_t discontinuity)
{
    TSAssert(entry < GetNumMapEntries() && "entry<MAP_EN_Ns");
    if (entry >= GetNumMapEntries())
        return;
    IfoBytes::Put32(mEntries.data() + 4u * entry, (sector & ~kDiscontinuity) | (discontinuity ? kDiscontinuity : 0));
}

uint32_t CVtsTmap::GetRawMapEntry(uint16_t entry) const
{
    return entry < GetNumMapEntries() ? IfoBytes::Get32(mEntries.data() + 4u * entry) : 0;
}

uint32_t CVtsTmap::GetMapEntry(uint16_t entry) const
{
    return GetRawMapEntry(entry) & 0x07FFFFFFu;
}

uint32_t CVtsTmap::WriteTo(CStdFile& file)
{
    if (const uint32_t result = WriteBytes(file, mVtsTmapi, kHeaderSize))
        return result;
    return mEntries.empty() ? 0 : WriteBytes(file, mEntries.data(), uint32_t(mEntries.size()));
}

uint32_t CVtsTmap::ReadFrom(CStdFile& file)
{
    uint8_t header[kHeaderSize];
    if (const uint32_t result = ReadBytes(file, header, kHeaderSize))
        return result;
    if (const uint32_t result = SetNumMapEntries(IfoBytes::Get16(header + 2)))
        return result;
    mVtsTmapi[0] = header[0];
    mVtsTmapi[1] = header[1];
    return mEntries.empty() ? 0 : ReadBytes(file, mEntries.data(), uint32_t(mEntries.size()));
}

// ---- The table ----

uint32_t CVtsTmapt::SetNumMaps(uint16_t count)
{
    mMaps.clear();
    mStartAddresses.clear();
    try {
        mStartAddresses.assign(size_t(count) * 4, 0);
        mMaps.reserve(count);
        for (uint16_t i = 0; i < count; ++i)
            mMaps.push_back(std::make_unique<CVtsTmap>());
    } catch (const std::bad_alloc&) {
        mMaps.clear();
        mStartAddresses.clear();
        IfoBytes::Put16(mHeader, 0);
        return kOutOfMemory;
    }
    IfoBytes::Put16(mHeader, count);
    return 0;
}

void CVtsTmapt::SetTMU(uint16_t map, uint8_t seconds)
{
    if (CVtsTmap* m = GetMap(map))
        m->SetTMU(seconds);
}

uint32_t CVtsTmapt::SetNumMapEntries(uint16_t map, uint16_t count)
{
    CVtsTmap* m = GetMap(map);
    TSAssert(m && "map<numMaps");
    return m ? m->SetNumMapEntries(count) : 0;
}

uint16_t CVtsTmapt::GetNumMapEntries(uint16_t map) const
{
    return map < mMaps.size() ? mMaps[map]->GetNumMapEntries() : 0;
}

void CVtsTmapt::SetMapEntry(uint16_t map, uint16_t entry, uint32_t sector, uint8_t discontinuity)
{
    CVtsTmap* m = GetMap(map);
    TSAssert(m && "map<numMaps");
    if (m)
        m->SetMapEntry(entry, sector, discontinuity);
}

uint32_t CVtsTmapt::GetMapEntry(uint16_t map, uint16_t entry) const
{
    return map < mMaps.size() ? mMaps[map]->GetMapEntry(entry) : 0;
}

uint32_t CVtsTmapt::ContentSize() const
{
    uint32_t size = kHeaderSize + 4u * uint32_t(mMaps.size());
    for (const auto& map : mMaps)
        size += map->Size();
    return size;
}

uint32_t CVtsTmapt::Size()
{
    return mMaps.empty() ? 0 : RoundRlbn(ContentSize());
}

uint32_t CVtsTmapt::PreCompile()
{
    uint32_t offset = kHeaderSize + 4u * uint32_t(mMaps.size());
    for (size_t i = 0; i < mMaps.size(); ++i) {
        IfoBytes::Put32(mStartAddresses.data() + 4 * i, offset);
        offset += mMaps[i]->Size();
    }
    IfoBytes::Put32(mHeader + 4, offset - 1);
    return 0;
}

uint32_t CVtsTmapt::WriteTo(CStdFile& file)
{
    if (const uint32_t result = WriteBytes(file, mHeader, kHeaderSize))
        return result;
    if (!mMaps.empty()) {
        if (const uint32_t result = WriteBytes(file, mStartAddresses.data(), uint32_t(mStartAddresses.size())))
            return result;
        for (const auto& map : mMaps)
            if (const uint32_t result = map->WriteTo(file))
                return result;
    }
    return WriteFillRlbn(file);
}

uint32_t CVtsTmapt::ReadFrom(CStdFile& file)
{
    uint8_t header[kHeaderSize];
    if (const uint32_t result = ReadBytes(file, header, kHeaderSize))
        return result;
    if (const uint32_t result = SetNumMaps(IfoBytes::Get16(header)))
        return result;
    std::copy(header, header + kHeaderSize, mHeader);
    if (!mStartAddresses.empty())
        if (const uint32_t result = ReadBytes(file, mStartAddresses.data(), uint32_t(mStartAddresses.size())))
            return result;
    for (const auto& map : mMaps)
        if (const uint32_t result = map->ReadFrom(file))
            return result;
    return 0;
}

TmapGeometry TmapGeometryForSeconds(uint64_t seconds, bool hasTrack, bool partSecond)
{
    TmapGeometry g;
    if (!hasTrack || seconds <= 1)
        return g;
    const uint64_t unit = seconds / 2048 + 1;
    const uint64_t entries = (seconds - unit) / unit + (partSecond ? 1 : 0);
    // A unit past 255 s would need a playlist of more than 145 hours; the entry count stays below 2048.
    if (entries == 0 || unit > 0xFF)
        return g;
    g.timeUnit = uint8_t(unit);
    g.entries = uint16_t(entries);
    return g;
}
