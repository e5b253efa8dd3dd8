// The cell address tables (C_ADT) and VOBU address maps (VOBU_ADMAP) of the three VOB sets of a disc:
// the video manager's menus (VMGM), a title set's menus (VTSM) and a title set's titles (VTS). The
// twins of each kind differ only in how a cell map numbers its cells and in which fill operations
// the compile steps use; the common code lives in the two bases.
//
// C_ADT: an 8-byte header (VOB count, set by the owner; end address) and 12-byte entries (VOB id,
// cell id, first and last sector of the cell piece). VOBU_ADMAP: the end address and the start
// sector of every VOBU. Sectors count from the start of the VOB set; ids are 1-based.
#pragma once

#include "Compiler/CDVDClass.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A 32-bit value kept in disc (big-endian) byte order.
struct suint32 {
    uint8_t bytes[4] = {};
    static suint32 From(uint32_t v)
    {
        suint32 s;
        IfoBytes::Put32(s.bytes, v);
        return s;
    }
    uint32_t Value() const { return IfoBytes::Get32(bytes); }
};

class CCAdtBase : public CDVDClass {
public:
    static constexpr uint32_t kHeaderSize = 8, kEntrySize = 12;

    uint32_t ReadFrom(CStdFile& file) override;
    uint32_t WriteTo(CStdFile& file) override;
    uint32_t PreCompile() override;
    uint32_t Size() override;

    // A zero-filled array for the current entry count.
    uint32_t AllocSpace();
    void FreeSpace();
    // Replaces the table by n entries; ids may be absent.
    uint32_t SetCellMap(const suint32* startSectors, const suint32* lastSectors, const suint32* vobIDs, uint16_t n);

    uint16_t GetNumVobIDs() const { return IfoBytes::Get16(mHeader); }
    void SetNumVobIDs(uint16_t n) { IfoBytes::Put16(mHeader, n); }
    uint16_t GetNumEntries() const { return mNumEntries; }
    // Fields of entry i (0 for an entry past the count).
    uint16_t EntryVobID(uint16_t i) const { return i < mNumEntries ? IfoBytes::Get16(entry(i)) : 0; }
    uint8_t EntryCellID(uint16_t i) const { return i < mNumEntries ? entry(i)[mWideCellIds ? 3 : 2] : 0; }
    uint32_t EntryStart(uint16_t i) const { return i < mNumEntries ? IfoBytes::Get32(entry(i) + 4) : 0; }
    uint32_t EntryLast(uint16_t i) const { return i < mNumEntries ? IfoBytes::Get32(entry(i) + 8) : 0; }

    uint8_t mHeader[kHeaderSize] = {};

protected:
    // Cells counted within each run of equal VOB ids (menus), or numbered over the whole table.
    explicit CCAdtBase(bool cellsPerVob) : mCellsPerVob(cellsPerVob) {}
    // The HD DVD entry holds the cell id as a 16-bit field (byte 2 zero, byte 3 the id); the
    // DVD-Video entry as a byte followed by a reserved zero byte.
    void UseWideCellIds() { mWideCellIds = true; }
    void SetNumCellsImpl(uint16_t n);
    void SetCellDataImpl(uint32_t index, uint16_t vobID, uint8_t cellID, uint32_t startSector, uint32_t lastSector);

private:
    const uint8_t* entry(uint16_t i) const { return mEntries.data() + size_t(i) * kEntrySize; }

    std::vector<uint8_t> mEntries;
    uint16_t mNumEntries = 0;
    bool mCellsPerVob;
    bool mWideCellIds = false;
};

class CVmgmCAdt : public CCAdtBase {
public:
    CVmgmCAdt() : CCAdtBase(true) {}
};

class CVtsmCAdt : public CCAdtBase {
public:
    CVtsmCAdt() : CCAdtBase(true) {}
    void SetNumCells(uint16_t n) { SetNumCellsImpl(n); }
    void SetCellData(uint32_t index, uint16_t vobID, uint8_t cellID, uint32_t startSector, uint32_t lastSector)
    {
        SetCellDataImpl(index, vobID, cellID, startSector, lastSector);
    }
    using CCAdtBase::SetCellMap;
    // The same from host-order numbers.
    uint32_t SetCellMap(const uint32_t* startSectors, const uint32_t* lastSectors, const uint32_t* vobIDs, uint16_t n);
};

class CVtsCAdt : public CCAdtBase {
public:
    CVtsCAdt() : CCAdtBase(false) {}
    void SetNumCells(uint16_t n) { SetNumCellsImpl(n); }
    void SetCellData(uint32_t index, uint16_t vobID, uint8_t cellID, uint32_t startSector, uint32_t lastSector)
    {
        SetCellDataImpl(index, vobID, cellID, startSector, lastSector);
    }
};

class CVobuAdmapBase : public CDVDClass {
public:
    uint32_t ReadFrom(CStdFile& file) override;
    uint32_t WriteTo(CStdFile& file) override;
    uint32_t PreCompile() override;
    uint32_t Size() override;

    // A zero-filled array for the current count; 8 for a count of 0 or when memory runs out (the
    // array is then absent).
    uint32_t AllocSpace();
    void FreeSpace();
    void SetVobuSA(uint32_t index, uint32_t sector);
    // Sets the count and copies the array; 8 for a count of 0 or when memory runs out.
    uint32_t SetVobuMap(const suint32* sectors, uint32_t count);

    uint32_t GetVobuSA(uint32_t index) const
    {
        return index < mSectors.size() / 4 ? IfoBytes::Get32(mSectors.data() + size_t(index) * 4) : 0;
    }

    uint8_t mHeader[4] = {};
    // Set by the owner before AllocSpace.
    uint32_t mNumVobus = 0;

protected:
    std::vector<uint8_t> mSectors;
};

class CVmgmVobuAdmap : public CVobuAdmapBase {};
class CVtsVobuAdmap : public CVobuAdmapBase {};
class CVtsmVobuAdmap : public CVobuAdmapBase {
public:
    using CVobuAdmapBase::SetVobuMap;
    // From host-order numbers; 8 only when memory runs out.
    uint32_t SetVobuMap(const uint32_t* sectors, uint32_t count);
};
