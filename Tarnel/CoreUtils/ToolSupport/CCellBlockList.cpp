#include "CoreUtils/ToolSupport/CCellBlockList.h"

#include "CoreUtils/ToolSupport/CArchiver.h"

#include <cstring>

namespace {

constexpr uint32_t kArchiveError = 0xC10C0007; // ARCHIVE_ERROR

// The fewest bytes one stored entry takes: VTS, cell, value, name length and value count.
constexpr uint64_t kMinimumEntryBytes = 1 + 1 + 4 + 4 + 4;

} // namespace

CCellBlockEntry::CCellBlockEntry(uint8_t vts, uint8_t cell, uint32_t value, const char* name)
    : m_VTS(vts), m_Cell(cell), m_Value(value)
{
    SetName(name);
}

void CCellBlockEntry::SetName(const char* name)
{
    std::memset(m_Name, 0, sizeof m_Name);
    if (name)
        std::memcpy(m_Name, name, strnlen(name, kMaxNameLength));
}

int32_t CCellBlockEntry::Save(CArchiver& archiver) const
{
    archiver << m_VTS << m_Cell << m_Value << m_Name << uint32_t(m_Values.size());
    for (uint64_t value : m_Values)
        archiver << value;
    return 0;
}

int32_t CCellBlockEntry::Load(CArchiver& archiver, uint64_t endPosition)
{
    uint32_t count = 0;
    archiver >> m_VTS >> m_Cell >> m_Value;
    archiver.ReadString(m_Name, sizeof m_Name);
    archiver >> count;
    m_Values.clear();
    uint64_t room = archiver.BytesLeftBefore(endPosition) / 8;
    if (count > room) {
        archiver.SetLastError(CStdFile::kReadError); // a count past the chunk's end: damaged
        count = uint32_t(room);
    }
    m_Values.resize(count);
    for (uint64_t& value : m_Values)
        archiver >> value;
    return 0;
}

bool CCellBlockEntry::operator==(const CCellBlockEntry& other) const
{
    return m_VTS == other.m_VTS && m_Cell == other.m_Cell && m_Value == other.m_Value &&
           m_Values == other.m_Values && std::strcmp(m_Name, other.m_Name) == 0;
}

CCellBlockList& CCellBlockList::operator=(const CCellBlockList& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

CCellBlockList::~CCellBlockList() { EraseContents(); }

uint64_t CCellBlockList::GetSize() const { return 6 * uint64_t(m_Entries.size()); }

int32_t CCellBlockList::EraseContents()
{
    m_Entries.clear();
    return 0;
}

uint32_t CCellBlockList::GetNumVTSs() const
{
    uint32_t runs = 0;
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (i == 0 || m_Entries[i]->m_VTS != m_Entries[i - 1]->m_VTS)
            ++runs;
    return runs;
}

uint8_t CCellBlockList::GetNumCellsInVTS(uint8_t vts) const
{
    size_t i = 0;
    while (i < m_Entries.size() && m_Entries[i]->m_VTS != vts)
        ++i;
    uint8_t count = 0;
    for (; i < m_Entries.size() && m_Entries[i]->m_VTS == vts; ++i)
        ++count;
    return count;
}

CCellBlockEntry* CCellBlockList::GetCellBlockEntry(uint8_t vts, uint8_t cell) const
{
    for (const auto& entry : m_Entries)
        if (entry->m_VTS == vts && entry->m_Cell == cell)
            return entry.get();
    return nullptr;
}

void CCellBlockList::CopyFrom(const CCellBlockList& other)
{
    if (this == &other)
        return;
    EraseContents();
    for (const auto& entry : other.m_Entries)
        m_Entries.push_back(std::make_unique<CCellBlockEntry>(*entry));
}

CCellBlockEntry* CCellBlockList::AddCellEntry(uint8_t vts, uint8_t cell, uint32_t value, const char* name)
{
    m_Entries.push_back(std::make_unique<CCellBlockEntry>(vts, cell, value, name));
    return m_Entries.back().get();
}

int32_t CCellBlockList::Save(CArchiver& archiver) const
{
    CArchiveChunk chunk(&archiver, kChunkID);
    archiver << uint32_t(m_Entries.size());
    for (const auto& entry : m_Entries)
        entry->Save(archiver);
    return 0;
}

int32_t CCellBlockList::Load(CArchiver& archiver)
{
    CArchiveChunk chunk(&archiver, 0);
    EraseContents();
    if (!chunk.IsValid() || chunk.m_Identifier != kChunkID)
        return int32_t(kArchiveError);
    uint32_t count = 0;
    archiver >> count;
    uint64_t room = archiver.BytesLeftBefore(chunk.EndPosition()) / kMinimumEntryBytes;
    if (count > room) {
        archiver.SetLastError(CStdFile::kReadError);
        count = uint32_t(room);
    }
    for (uint32_t i = 0; i < count; ++i) {
        auto entry = std::make_unique<CCellBlockEntry>();
        entry->Load(archiver, chunk.EndPosition());
        m_Entries.push_back(std::move(entry));
    }
    return 0;
}

bool CCellBlockList::operator==(const CCellBlockList& other) const
{
    if (m_Entries.size() != other.m_Entries.size())
        return false;
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (!(*m_Entries[i] == *other.m_Entries[i]))
            return false;
    return true;
}
