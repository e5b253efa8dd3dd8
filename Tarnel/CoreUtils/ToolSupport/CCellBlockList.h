// The cell blocks of a mastering layout: per VTS and cell a value, a list of 64-bit values and a name.
// Saved as one chunk 'SLBC' (0x534C4243) of a typed archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CArchiver;

class CCellBlockEntry {
public:
    static constexpr size_t kMaxNameLength = 31;

    CCellBlockEntry() = default;
    CCellBlockEntry(uint8_t vts, uint8_t cell, uint32_t value, const char* name);
    virtual ~CCellBlockEntry() = default;

    void SetName(const char* name); // cut to 31 characters; null gives the empty name
    const char* GetName() const { return m_Name; }
    uint64_t GetSize() const { return 6; }
    int32_t Save(CArchiver& archiver) const;
    // endPosition bounds the counts read from damaged files.
    int32_t Load(CArchiver& archiver, uint64_t endPosition);

    bool operator==(const CCellBlockEntry& other) const;

    uint8_t m_VTS = 0;
    uint8_t m_Cell = 0;
    uint32_t m_Value = 0;
    std::vector<uint64_t> m_Values;

private:
    char m_Name[kMaxNameLength + 1] = {};
};

class CCellBlockList {
public:
    static constexpr uint32_t kChunkID = 0x534C4243; // 'SLBC'

    CCellBlockList() = default;
    CCellBlockList(const CCellBlockList& other) { CopyFrom(other); }
    CCellBlockList& operator=(const CCellBlockList& other);

    virtual uint64_t GetSize() const;
    virtual int32_t EraseContents();
    virtual ~CCellBlockList();
    virtual uint32_t GetNumVTSs() const;
    virtual uint8_t GetNumCellsInVTS(uint8_t vts) const;
    virtual CCellBlockEntry* GetCellBlockEntry(uint8_t vts, uint8_t cell) const;
    virtual void CopyFrom(const CCellBlockList& other);
    virtual CCellBlockEntry* AddCellEntry(uint8_t vts, uint8_t cell, uint32_t value, const char* name);

    int32_t Save(CArchiver& archiver) const;
    int32_t Load(CArchiver& archiver); // 0, or ARCHIVE_ERROR when the next chunk is not a cell-block chunk

    size_t size() const { return m_Entries.size(); }
    CCellBlockEntry* operator[](size_t index) const { return m_Entries[index].get(); }
    bool operator==(const CCellBlockList& other) const;

private:
    std::vector<std::unique_ptr<CCellBlockEntry>> m_Entries;
};
