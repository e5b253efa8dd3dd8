#include "Compiler/CAddressTables.h"

#include "CoreUtils/ToolSupport/CStdFile.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

// ---- Cell address tables ----

void CCAdtBase::SetNumCellsImpl(uint16_t n)
{
    mNumEntries = n;
    AllocSpace();
}

uint32_t CCAdtBase::AllocSpace()
{
    try {
        mEntries.assign(size_t(mNumEntries) * kEntrySize, 0);
    } catch (const std::bad_alloc&) {
        mEntries.clear();
        mNumEntries = 0;
        return kOutOfMemory;
    }
    return 0;
}

void CCAdtBase::FreeSpace()
{
    mEntries.clear();
    mEntries.shrink_to_fit();
    mNumEntries = 0;
}

void CCAdtBase::SetCellDataImpl(uint32_t index, uint16_t vobID, uint8_t cellID, uint32_t startSector,
                                uint32_t lastSector)
{
    TSAssert(index < mNumEntries && "index<numCells");
    if (index >= mNumEntries)
        return;
    uint8_t* e = mEntries.data() + size_t(index) * kEntrySize;
    IfoBytes::Put16(e, vobID);
    IfoBytes::Put16(e + 2, mWideCellIds ? cellID : uint16_t(cellID << 8));
    IfoBytes::Put32(e + 4, startSector);
    IfoBytes::Put32(e + 8, lastSector);
}

uint32_t CCAdtBase::SetCellMap(const suint32* starts, const suint32* lasts, const suint32* vobIDs, uint16_t n)
{
    SetNumCellsImpl(n);
    if (mNumEntries != n)
        return 0;
    uint32_t previousID = 0;
    uint8_t cell = 0;
    for (uint16_t i = 0; i < n; ++i) {
        uint32_t vob = 0;
        if (!vobIDs) {
            vob = mCellsPerVob ? i + 1u : 1u;
            cell = mCellsPerVob ? 1 : uint8_t(i + 1);
        } else {
            vob = vobIDs[i].Value();
            if (mCellsPerVob)
                cell = vob != previousID ? 1 : uint8_t(cell + 1);
            else
                cell = uint8_t(i + 1);
            previousID = vob;
        }
        SetCellDataImpl(i, uint16_t(vob), cell, starts[i].Value(), lasts[i].Value());
    }
    return 0;
}

uint32_t CVtsmCAdt::SetCellMap(const uint32_t* starts, const uint32_t* lasts, const uint32_t* vobIDs, uint16_t n)
{
    std::vector<suint32> s(n), l(n), v(vobIDs ? n : 0);
    for (uint16_t i = 0; i < n; ++i) {
        s[i] = suint32::From(starts[i]);
        l[i] = suint32::From(lasts[i]);
        if (vobIDs)
            v[i] = suint32::From(vobIDs[i]);
    }
    return CCAdtBase::SetCellMap(s.data(), l.data(), vobIDs ? v.data() : nullptr, n);
}

uint32_t CCAdtBase::PreCompile()
{
    IfoBytes::Put32(mHeader + 4, kEntrySize * mNumEntries + kHeaderSize - 1);
    return 0;
}

uint32_t CCAdtBase::Size()
{
    return mNumEntries ? RoundRlbn(kHeaderSize + kEntrySize * mNumEntries) : 0;
}

uint32_t CCAdtBase::WriteTo(CStdFile& file)
{
    if (const uint32_t result = WriteBytes(file, mHeader, kHeaderSize))
        return result;
    if (mNumEntries)
        if (const uint32_t result = WriteBytes(file, mEntries.data(), kEntrySize * mNumEntries))
            return result;
    return WriteFillRlbn(file);
}

uint32_t CCAdtBase::ReadFrom(CStdFile& file)
{
    if (ReadBytes(file, mHeader, kHeaderSize) != 0)
        return RefuseRead("cell address table: header: the file ends within its 8 bytes");
    const uint32_t end = IfoBytes::Get32(mHeader + 4);
    // A table that cannot be a C_ADT reads as an error rather than as a huge or negative count.
    if (end < kHeaderSize - 1 || (end - (kHeaderSize - 1)) / kEntrySize > 0xFFFF) {
        FreeSpace();
        return RefuseRead("cell address table: end address " + std::to_string(end) + " is outside 7 to " +
                          std::to_string(kHeaderSize - 1 + kEntrySize * 0xFFFFu));
    }
    SetNumCellsImpl(uint16_t((end - (kHeaderSize - 1)) / kEntrySize));
    if (mNumEntries && ReadBytes(file, mEntries.data(), kEntrySize * mNumEntries) != 0) {
        const uint16_t count = mNumEntries;
        FreeSpace();
        return RefuseRead("cell address table: entries: " + std::to_string(count) +
                          " entries (end address " + std::to_string(end) + ") run past the end of the file");
    }
    return 0;
}

// ---- VOBU address maps ----

uint32_t CVobuAdmapBase::AllocSpace()
{
    mSectors.clear();
    if (mNumVobus == 0)
        return kOutOfMemory;
    try {
        mSectors.assign(size_t(mNumVobus) * 4, 0);
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    return 0;
}

void CVobuAdmapBase::FreeSpace()
{
    mSectors.clear();
    mSectors.shrink_to_fit();
}

void CVobuAdmapBase::SetVobuSA(uint32_t index, uint32_t sector)
{
    TSAssert(index < mSectors.size() / 4 && "index<numVobus");
    if (index < mSectors.size() / 4)
        IfoBytes::Put32(mSectors.data() + size_t(index) * 4, sector);
}

uint32_t CVobuAdmapBase::SetVobuMap(const suint32* sectors, uint32_t count)
{
    mNumVobus = count;
    if (const uint32_t result = AllocSpace())
        return result;
    std::memcpy(mSectors.data(), sectors, size_t(count) * 4);
    return 0;
}

uint32_t CVtsmVobuAdmap::SetVobuMap(const uint32_t* sectors, uint32_t count)
{
    mNumVobus = count;
    if (count == 0) {
        mSectors.clear();
        return 0;
    }
    if (const uint32_t result = AllocSpace())
        return result;
    for (uint32_t i = 0; i < count; ++i)
        SetVobuSA(i, sectors[i]);
    return 0;
}

uint32_t CVobuAdmapBase::PreCompile()
{
    IfoBytes::Put32(mHeader, uint32_t(4 * (mSectors.size() / 4) + 3));
    return 0;
}

uint32_t CVobuAdmapBase::Size()
{
    return mSectors.empty() ? 0 : RoundRlbn(uint32_t(4 + mSectors.size()));
}

uint32_t CVobuAdmapBase::WriteTo(CStdFile& file)
{
    if (const uint32_t result = WriteBytes(file, mHeader, 4))
        return result;
    if (!mSectors.empty())
        if (const uint32_t result = WriteBytes(file, mSectors.data(), uint32_t(mSectors.size())))
            return result;
    return WriteFillRlbn(file);
}

uint32_t CVobuAdmapBase::ReadFrom(CStdFile& file)
{
    if (ReadBytes(file, mHeader, 4) != 0)
        return RefuseRead("VOBU address map: end address: the file ends within its 4 bytes");
    const uint32_t end = IfoBytes::Get32(mHeader);
    if (end < 3) {
        mNumVobus = 0;
        mSectors.clear();
        return RefuseRead("VOBU address map: end address " + std::to_string(end) + " is below the bound 3");
    }
    mNumVobus = (end - 3) / 4;
    if (mNumVobus == 0) {
        mSectors.clear();
        return 0;
    }
    // The map cannot be larger than the file that holds it.
    uint64_t position = 0, size = 0;
    if (file.GetPos(&position) != 0 || file.Size(&size) != 0 || uint64_t(mNumVobus) * 4 > size - std::min(size, position)) {
        const uint32_t count = mNumVobus;
        mNumVobus = 0;
        mSectors.clear();
        return RefuseRead("VOBU address map: entries: " + std::to_string(count) + " start sectors (end address " +
                          std::to_string(end) + ") exceed the " + std::to_string((size - std::min(size, position)) / 4) +
                          " the file holds");
    }
    if (const uint32_t result = AllocSpace())
        return result;
    return ReadBytes(file, mSectors.data(), uint32_t(mSectors.size()));
}
