#include "Compiler/CTitleSearchTables.h"

#include "CoreUtils/ToolSupport/CStdFile.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <new>

// ---- TT_SRPT ----

uint32_t CTTSrpt::AllocSRPs()
{
    try {
        mEntries.assign(size_t(GetNumSRPs()) * mEntrySize, 0);
    } catch (const std::bad_alloc&) {
        mEntries.clear();
        return kOutOfMemory;
    }
    return 0;
}

void CTTSrpt::SetSRP(uint16_t srpNum, uint8_t vtsNum, uint8_t vtsTitleNum, uint32_t startSector, uint16_t chapters,
                     uint8_t angles, uint16_t ptlIdFld, bool multiPGC, uint32_t buttons, bool shortTitle,
                     bool noCellJumps)
{
    uint8_t* e = Entry(srpNum);
    TSAssert(e && "srpNum<GetNumSRPs()");
    if (!e)
        return;
    e[0] = TitleType(multiPGC, buttons != 0, shortTitle, noCellJumps);
    e[1] = angles;
    IfoBytes::Put16(e + 2, chapters);
    IfoBytes::Put16(e + 4, ptlIdFld);
    e[6] = vtsNum;
    e[7] = vtsTitleNum;
    IfoBytes::Put32(e + 8, startSector);
}

uint8_t CTTSrpt::TitleType(bool multiPGC, bool hasButtons, bool shortTitle, bool noCellJumps)
{
    return uint8_t((multiPGC ? 0x40 : 0) | (!noCellJumps || hasButtons ? 0x20 : 0) | 0x10 | (hasButtons ? 0x08 : 0) |
                   0x04 | (shortTitle ? 0x02 : 0) | (multiPGC || shortTitle ? 0x01 : 0));
}

uint32_t CTTSrpt::PreCompile()
{
    IfoBytes::Put32(mHeader + 4, uint16_t(kHeaderSize + mEntrySize * GetNumSRPs() - 1));
    return 0;
}

uint32_t CTTSrpt::Size()
{
    return RoundRlbn(kHeaderSize + mEntrySize * GetNumSRPs());
}

uint32_t CTTSrpt::WriteTo(CStdFile& file)
{
    if (const uint32_t result = WriteBytes(file, mHeader, kHeaderSize))
        return result;
    if (!mEntries.empty())
        if (const uint32_t result = WriteBytes(file, mEntries.data(), uint32_t(mEntries.size())))
            return result;
    return WriteFillRlbn(file);
}

uint32_t CTTSrpt::ReadFrom(CStdFile& file)
{
    if (const uint32_t result = ReadBytes(file, mHeader, kHeaderSize))
        return result;
    if (const uint32_t result = AllocSRPs())
        return result;
    return mEntries.empty() ? 0 : ReadBytes(file, mEntries.data(), uint32_t(mEntries.size()));
}

// ---- VTS_PTT_SRPT ----

uint32_t CPTTSrpt::SetTTuSRPs(uint16_t count)
{
    IfoBytes::Put16(mHeader, count);
    return AllocTTuSRPs();
}

uint32_t CPTTSrpt::AllocTTuSRPs()
{
    try {
        mTTUIntPointer.assign(GetNumTTUs(), 0);
        mUnits.assign(GetNumTTUs(), Unit{});
    } catch (const std::bad_alloc&) {
        FreeSpace();
        return kOutOfMemory;
    }
    return 0;
}

uint32_t CPTTSrpt::SetPttSRPs(uint16_t ttu, uint16_t pgc, uint16_t chapters)
{
    TSAssert(ttu < mUnits.size() && "ttu<GetNumTTUs()");
    if (ttu >= mUnits.size())
        return 0;
    mUnits[ttu].numPtts = chapters;
    if (const uint32_t result = AllocPttSRPs(ttu))
        return result;
    for (uint16_t k = 0; k < chapters; ++k)
        IfoBytes::Put16(&mUnits[ttu].entries[size_t(k) * 4], uint16_t(pgc + 1));
    return 0;
}

uint32_t CPTTSrpt::AllocPttSRPs(uint16_t ttu)
{
    if (ttu >= mUnits.size())
        return 0;
    Unit& unit = mUnits[ttu];
    try {
        unit.entries.assign(size_t(unit.numPtts) * 4, 0);
    } catch (const std::bad_alloc&) {
        unit.entries.clear();
        unit.numPtts = 0;
        return kOutOfMemory;
    }
    for (uint16_t k = 0; k < unit.numPtts; ++k) {
        IfoBytes::Put16(&unit.entries[size_t(k) * 4], 1);
        unit.entries[size_t(k) * 4 + 3] = uint8_t(k + 1);
    }
    return 0;
}

void CPTTSrpt::FreePttSRPs(uint16_t ttu)
{
    if (ttu < mUnits.size())
        mUnits[ttu] = Unit{};
}

void CPTTSrpt::FreeSpace()
{
    mUnits.clear();
    mTTUIntPointer.clear();
}

uint16_t CPTTSrpt::GetPgcn(uint16_t ttu, uint16_t k) const
{
    return ttu < mUnits.size() && k < mUnits[ttu].numPtts ? IfoBytes::Get16(&mUnits[ttu].entries[size_t(k) * 4]) : 0;
}

uint8_t CPTTSrpt::GetPgn(uint16_t ttu, uint16_t k) const
{
    return ttu < mUnits.size() && k < mUnits[ttu].numPtts ? mUnits[ttu].entries[size_t(k) * 4 + 3] : 0;
}

uint32_t CPTTSrpt::PreCompile()
{
    uint32_t offset = 8 + 4 * uint32_t(mUnits.size());
    for (size_t u = 0; u < mUnits.size(); ++u) {
        mTTUIntPointer[u] = offset;
        offset += 4 * uint32_t(mUnits[u].numPtts);
    }
    IfoBytes::Put32(mHeader + 4, offset - 1);
    return 0;
}

uint32_t CPTTSrpt::Size()
{
    uint32_t size = 8 + 4 * uint32_t(mUnits.size());
    for (const Unit& unit : mUnits)
        size += 4 * uint32_t(unit.numPtts);
    return RoundRlbn(size);
}

uint32_t CPTTSrpt::WriteTo(CStdFile& file)
{
    if (const uint32_t result = WriteBytes(file, mHeader, 8))
        return result;
    for (uint32_t offset : mTTUIntPointer) {
        uint8_t bytes[4];
        IfoBytes::Put32(bytes, offset);
        if (const uint32_t result = WriteBytes(file, bytes, 4))
            return result;
    }
    for (const Unit& unit : mUnits)
        if (!unit.entries.empty())
            if (const uint32_t result = WriteBytes(file, unit.entries.data(), uint32_t(unit.entries.size())))
                return result;
    return WriteFillRlbn(file);
}

uint32_t CPTTSrpt::ReadFrom(CStdFile& file)
{
    if (const uint32_t result = ReadBytes(file, mHeader, 8))
        return result;
    if (const uint32_t result = AllocTTuSRPs())
        return result;
    for (uint32_t& offset : mTTUIntPointer) {
        uint8_t bytes[4];
        if (const uint32_t result = ReadBytes(file, bytes, 4))
            return result;
        offset = IfoBytes::Get32(bytes);
    }
    const uint64_t end = uint64_t(IfoBytes::Get32(mHeader + 4)) + 1;
    uint64_t position = 8 + 4 * uint64_t(mUnits.size());
    for (size_t u = 0; u < mUnits.size(); ++u) {
        const uint64_t next = u + 1 < mUnits.size() ? mTTUIntPointer[u + 1] : end;
        // Units must follow one another inside the table.
        if (mTTUIntPointer[u] != position || next < position || (next - position) / 4 > 0xFFFF)
            return kFileWriteError;
        mUnits[u].numPtts = uint16_t((next - position) / 4);
        if (const uint32_t result = AllocPttSRPs(uint16_t(u)))
            return result;
        if (!mUnits[u].entries.empty())
            if (const uint32_t result = ReadBytes(file, mUnits[u].entries.data(), uint32_t(mUnits[u].entries.size())))
                return result;
        position += mUnits[u].entries.size();
    }
    return 0;
}

// ---- PTL_MAIT ----

uint32_t CPtlMait::SetNumVTSTitles(uint8_t n)
{
    mNumVTSs = n;
    try {
        mLvli.assign(size_t(kLevels) * (n + 1u), 0);
    } catch (const std::bad_alloc&) {
        mLvli.clear();
        return kOutOfMemory;
    }
    return 0;
}

void CPtlMait::SetPTL(uint8_t level, bool temporaryCheck)
{
    mEnabled = level != 0 || temporaryCheck;
    if (!mEnabled)
        return;
    for (uint8_t l = 1; l <= kLevels; ++l)
        SetLevel(l, uint16_t(1u << (7 + l)));
}

void CPtlMait::SetLevel(uint8_t level, uint16_t mask)
{
    TSAssert(level >= 1 && level <= kLevels && "level");
    if (level < 1 || level > kLevels || mLvli.empty())
        return;
    const size_t row = kLevels - level;
    for (size_t c = 0; c <= mNumVTSs; ++c)
        mLvli[row * (mNumVTSs + 1u) + c] = mask;
}

uint16_t CPtlMait::GetMask(uint8_t level, uint8_t column) const
{
    if (level < 1 || level > kLevels || column > mNumVTSs || mLvli.empty())
        return 0;
    return mLvli[size_t(kLevels - level) * (mNumVTSs + 1u) + column];
}

uint16_t CPtlMait::GetIDFld(uint8_t level, bool temporaryCheck)
{
    if (temporaryCheck)
        return 0xFF00;
    if (level < 1 || level > kLevels)
        return 0;
    // The mask bits of the rows of this level and all above it.
    return uint16_t(0xFF00u << (level - 1));
}

uint32_t CPtlMait::PreCompile()
{
    if (!mEnabled)
        return 0;
    IfoBytes::Put16(mHeader, 1);
    IfoBytes::Put16(mHeader + 2, mNumVTSs);
    IfoBytes::Put32(mHeader + 4, 16u * mNumVTSs + 31);
    mHeader[8] = 'U';
    mHeader[9] = 'S';
    IfoBytes::Put16(mHeader + 12, 16);
    return 0;
}

uint32_t CPtlMait::Size()
{
    return mEnabled ? RoundRlbn(16u * mNumVTSs + 32) : 0;
}

uint32_t CPtlMait::WriteTo(CStdFile& file)
{
    if (!mEnabled)
        return 0;
    if (const uint32_t result = WriteBytes(file, mHeader, sizeof(mHeader)))
        return result;
    std::vector<uint8_t> masks(mLvli.size() * 2);
    for (size_t i = 0; i < mLvli.size(); ++i)
        IfoBytes::Put16(&masks[i * 2], mLvli[i]);
    if (!masks.empty())
        if (const uint32_t result = WriteBytes(file, masks.data(), uint32_t(masks.size())))
            return result;
    return WriteFillRlbn(file);
}

uint32_t CPtlMait::ReadFrom(CStdFile& file)
{
    // The compile itself never reads the table; reading it back serves checks of a written file.
    if (const uint32_t result = ReadBytes(file, mHeader, sizeof(mHeader)))
        return result;
    const uint16_t vtss = IfoBytes::Get16(mHeader + 2);
    if (IfoBytes::Get16(mHeader) != 1 || vtss > 99 || IfoBytes::Get16(mHeader + 12) != 16)
        return kFileWriteError;
    if (const uint32_t result = SetNumVTSTitles(uint8_t(vtss)))
        return result;
    std::vector<uint8_t> masks(mLvli.size() * 2);
    if (const uint32_t result = ReadBytes(file, masks.data(), uint32_t(masks.size())))
        return result;
    for (size_t i = 0; i < mLvli.size(); ++i)
        mLvli[i] = IfoBytes::Get16(&masks[i * 2]);
    mEnabled = true;
    return 0;
}
