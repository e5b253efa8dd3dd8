#include "Compiler/CPGCITables.h"

#include "CoreUtils/ToolSupport/CStdFile.h"
#include "HDCompiler/CHDPGCITables.h"

#include <cstring>

using namespace IfoBytes;

namespace {

// The 8-byte header of a table and its search pointers, one per entry the header counts.
uint32_t ReadHeadAndPointers(CStdFile& file, uint8_t* header, std::vector<uint8_t>& pointers, uint32_t pointerSize)
{
    if (const uint32_t r = CDVDClass::ReadBytes(file, header, 8))
        return r;
    pointers.assign(size_t(pointerSize) * Get16(header), 0);
    return pointers.empty() ? 0 : CDVDClass::ReadBytes(file, pointers.data(), uint32_t(pointers.size()));
}

// The header, then (when there are entries) the pointers and every entry, then the padding.
template <class Entries>
uint32_t WriteHeadAndEntries(CStdFile& file, const uint8_t* header, const std::vector<uint8_t>& pointers,
                             const Entries& entries, bool padded)
{
    if (const uint32_t r = CDVDClass::WriteBytes(file, header, 8))
        return r;
    if (!entries.empty()) {
        if (const uint32_t r = CDVDClass::WriteBytes(file, pointers.data(), uint32_t(pointers.size())))
            return r;
        for (const auto& entry : entries)
            if (const uint32_t r = entry->WriteTo(file))
                return r;
    }
    return padded ? CDVDClass::WriteFillRlbn(file) : 0;
}

std::unique_ptr<CDVDClass> NewDVDVideoPGC() { return std::make_unique<CPGCI>(); }

} // namespace

// ---- One PGCIT ----

CPgcitBase::CPgcitBase(uint8_t entryCategory, uint8_t otherCategory, bool padded)
    : mLayout{uint8_t(kSrpSize), {entryCategory, 0}, {otherCategory, 0}, padded, NewDVDVideoPGC}
{
}

bool CPgcitBase::SetNumPGCs(uint16_t count, uint16_t entryPGC, uint16_t parentalMask)
{
    if (count > 0 && entryPGC >= count)
        return false;
    Put16(mHeader, count);
    mSrp.assign(size_t(mLayout.srpSize) * count, 0);
    mPGCs.clear();
    for (uint16_t i = 0; i < count; ++i) {
        mPGCs.push_back(mLayout.newPGC());
        uint8_t* srp = mSrp.data() + size_t(mLayout.srpSize) * i;
        const uint8_t* category = i == entryPGC ? mLayout.entryCategory : mLayout.otherCategory;
        srp[0] = category[0];
        srp[1] = category[1];
        Put16(srp + 2, parentalMask);
    }
    return true;
}

uint32_t CPgcitBase::ContentSize()
{
    uint32_t size = kHeaderSize + mLayout.srpSize * uint32_t(mPGCs.size());
    for (const auto& pgc : mPGCs)
        size += pgc->Size();
    return size;
}

uint32_t CPgcitBase::PreCompile()
{
    uint32_t offset = kHeaderSize + mLayout.srpSize * uint32_t(mPGCs.size());
    for (size_t i = 0; i < mPGCs.size(); ++i) {
        mPGCs[i]->PreCompile();
        Put32(mSrp.data() + size_t(mLayout.srpSize) * (i + 1) - 4, offset);
        offset += mPGCs[i]->Size();
    }
    Put32(mHeader + 4, offset - 1);
    return 0;
}

uint32_t CPgcitBase::Size()
{
    const uint32_t size = ContentSize();
    return mLayout.padded ? RoundRlbn(size) : size;
}

uint32_t CPgcitBase::WriteTo(CStdFile& file)
{
    return WriteHeadAndEntries(file, mHeader, mSrp, mPGCs, mLayout.padded);
}

uint32_t CPgcitBase::ReadFrom(CStdFile& file)
{
    uint64_t start = 0;
    if (file.GetPos(&start) != 0)
        return kFileWriteError;
    uint8_t header[kHeaderSize];
    std::vector<uint8_t> srp;
    if (const uint32_t r = ReadHeadAndPointers(file, header, srp, mLayout.srpSize))
        return r;
    const uint16_t count = Get16(header);
    std::vector<std::unique_ptr<CDVDClass>> pgcs;
    for (uint16_t i = 0; i < count; ++i) {
        auto pgc = mLayout.newPGC();
        if (file.Seek(start + Get32(srp.data() + size_t(mLayout.srpSize) * (i + 1) - 4)) != 0)
            return kFileWriteError;
        if (const uint32_t r = pgc->ReadFrom(file))
            return r;
        pgcs.push_back(std::move(pgc));
    }
    std::memcpy(mHeader, header, kHeaderSize);
    mSrp = std::move(srp);
    mPGCs = std::move(pgcs);
    return 0;
}

// ---- Menu PGCI unit tables ----

template <class LU>
void CPgciUnitTable<LU>::SetNumLUs(uint16_t count)
{
    Put16(mHeader, count);
    mSrp.assign(size_t(kLuSrpSize) * count, 0);
    mUnits.clear();
    for (uint16_t i = 0; i < count; ++i) {
        mUnits.push_back(std::make_unique<LU>());
        uint8_t* srp = mSrp.data() + kLuSrpSize * i;
        srp[0] = 'e';
        srp[1] = 'n';
        srp[3] = 0x80;
    }
}

template <class LU>
bool CPgciUnitTable<LU>::SetLUCode(uint16_t unit, uint8_t first, uint8_t second)
{
    uint8_t* srp = SearchPointer(unit);
    if (!srp)
        return false;
    srp[0] = first;
    srp[1] = second;
    return true;
}

template <class LU>
bool CPgciUnitTable<LU>::SetNumPGCs(uint16_t unit, uint16_t count, uint16_t entryPGC, uint16_t parentalMask)
{
    LU* lu = GetLU(unit);
    return lu && lu->CPgcitBase::SetNumPGCs(count, entryPGC, parentalMask);
}

template <class LU>
uint32_t CPgciUnitTable<LU>::ContentSize()
{
    uint32_t size = kHeaderSize + kLuSrpSize * uint32_t(mUnits.size());
    for (const auto& unit : mUnits)
        size += unit->Size();
    return size;
}

template <class LU>
uint32_t CPgciUnitTable<LU>::PreCompile()
{
    uint32_t offset = kHeaderSize + kLuSrpSize * uint32_t(mUnits.size());
    for (size_t i = 0; i < mUnits.size(); ++i) {
        mUnits[i]->PreCompile();
        Put32(mSrp.data() + kLuSrpSize * i + 4, offset);
        offset += mUnits[i]->Size();
    }
    Put32(mHeader + 4, offset - 1);
    return 0;
}

template <class LU>
uint32_t CPgciUnitTable<LU>::Size()
{
    return mUnits.empty() ? 0 : RoundRlbn(ContentSize());
}

template <class LU>
uint32_t CPgciUnitTable<LU>::WriteTo(CStdFile& file)
{
    return WriteHeadAndEntries(file, mHeader, mSrp, mUnits, true);
}

template <class LU>
uint32_t CPgciUnitTable<LU>::ReadFrom(CStdFile& file)
{
    uint8_t header[kHeaderSize];
    std::vector<uint8_t> srp;
    if (const uint32_t r = ReadHeadAndPointers(file, header, srp, kLuSrpSize))
        return r;
    const uint16_t count = Get16(header);
    // The units follow one another as WriteTo leaves them.
    std::vector<std::unique_ptr<LU>> units;
    for (uint16_t i = 0; i < count; ++i) {
        auto unit = std::make_unique<LU>();
        uint64_t unitStart = 0;
        if (file.GetPos(&unitStart) != 0)
            return kFileWriteError;
        if (const uint32_t r = unit->ReadFrom(file))
            return r;
        // A unit's PGCs are read by seeking; the next unit starts after the unit's last byte.
        if (file.Seek(unitStart + uint64_t(unit->EndAddress()) + 1) != 0)
            return kFileWriteError;
        units.push_back(std::move(unit));
    }
    std::memcpy(mHeader, header, kHeaderSize);
    mSrp = std::move(srp);
    mUnits = std::move(units);
    return 0;
}

template class CPgciUnitTable<CVtsmLu>;
template class CPgciUnitTable<CVmgmLu>;
template class CPgciUnitTable<CHDVtsmLu>;
template class CPgciUnitTable<CHDVmgmLu>;
