#include "UDFBridge/ISO9660.h"

#include "Support/DiscFileNames.h"
#include "UDFBridge/ByteFields.h"
#include "UDFBridge/FileNode.h"
#include "UDFBridge/UDFBuilder.h"
#include "UDFBridge/UDFParameter.h"

#include <algorithm>
#include <cstring>

using namespace DiscBytes;

namespace {

std::string ISONameBytes(CFileNode* node) { return UTF16ToUTF8(node->GetISOName()); }


void PutRecordDate(uint8_t* p, const timestamp& date, uint8_t gmtOffset)
{
    if (CRecordingDate::IsDateNotSpecified(date)) {
        std::memset(p, 0, 7);
        return;
    }
    p[0] = uint8_t(date.year - 1900);
    p[1] = date.month;
    p[2] = date.day;
    p[3] = date.hour;
    p[4] = date.minute;
    p[5] = date.second;
    p[6] = gmtOffset;
}

void WidenInto(uint8_t* out, const char* text, size_t characters)
{
    for (size_t i = 0; i < characters; ++i) {
        out[2 * i] = 0;
        out[2 * i + 1] = uint8_t(text[i]);
    }
}


// Path tables and directories are kept as one byte run and travel as whole 2048-byte sectors.
int CopyRunToSectors(const std::vector<uint8_t>& run, uint32_t size, uint8_t** sectors)
{
    int count = int((size + 2047) / 2048);
    if (!sectors)
        return count;
    for (int i = 0; i < count; ++i) {
        uint32_t done = uint32_t(i) * 2048;
        uint32_t n = std::min<uint32_t>(2048, size - done);
        std::memcpy(sectors[i], run.data() + done, n);
        std::memset(sectors[i] + n, 0, 2048 - n);
    }
    return count;
}

bool CopySectorToRun(std::vector<uint8_t>& run, uint32_t size, const uint8_t* data)
{
    if (size > 2048)
        return false;
    std::memcpy(run.data(), data, size);
    return true;
}

void CopySectorsToRun(std::vector<uint8_t>& run, uint32_t size, uint8_t** sectors, uint32_t firstIndex)
{
    for (uint32_t done = 0, i = firstIndex; done < size; done += 2048, ++i)
        std::memcpy(run.data() + done, sectors[i], std::min<uint32_t>(2048, size - done));
}

} // namespace

std::string JolietNameBytes(const std::u16string& displayName)
{
    std::u16string clean;
    UUnicodeNormalizer::FixupJolietString(clean, displayName);
    char buffer[512];
    unsigned long length = 0;
    UUnicodeNormalizer::UnicodeNormalize(buffer, length, clean, 128);
    return std::string(buffer, length);
}

// ---- primary and supplementary volume descriptors ----

C9660PrimaryVolumeDescriptor::C9660PrimaryVolumeDescriptor() { std::memset(mDescriptor, 0, sizeof mDescriptor); }

void C9660PrimaryVolumeDescriptor::SetValuesFromFiles(uint32_t sector, CUDFParameter& parameter,
                                                      uint32_t volumeSpaceSize, uint32_t pathTableSize,
                                                      uint32_t typeLSector, uint32_t typeMSector, uint32_t rootSector,
                                                      uint32_t rootSize)
{
    uint8_t* d = mDescriptor;
    std::memset(d, 0, 2048);
    m_nLength = 2048;
    m_nLocation = sector;
    m_pParameter = &parameter;
    d[0] = 1;
    PutText(d + 1, "CD001");
    d[6] = 1;
    std::memset(d + 8, ' ', 32);
    parameter.GetVolumeIdentifierISO_char(reinterpret_cast<char*>(d + 40), 32);
    PutBoth32(d + 80, volumeSpaceSize);
    PutBoth16(d + 120, 1);
    PutBoth16(d + 124, 1);
    PutBoth16(d + 128, 2048);
    PutBoth32(d + 132, pathTableSize);
    PutLE32(d + 140, typeLSector);
    PutBE32(d + 148, typeMSector);
    // Root directory record.
    uint8_t* r = d + 156;
    r[0] = 34;
    PutBoth32(r + 2, rootSector);
    PutBoth32(r + 10, rootSize);
    SDateTimeISO9660 date;
    CRecordingDate::GetRecordingDateAndTime(date);
    r[18] = date.years;
    r[19] = date.month;
    r[20] = date.day;
    r[21] = date.hour;
    r[22] = date.minute;
    r[23] = date.second;
    r[24] = uint8_t(date.offset);
    r[25] = 2;
    PutBoth16(r + 28, 1);
    r[32] = 1;
    r[33] = 0;
    parameter.GetVolumeIdentifier_char(reinterpret_cast<char*>(d + 190), 128);
    parameter.GetPublisherIdentifier(reinterpret_cast<char*>(d + 318), 128);
    parameter.GetDataPreparerIdentifier(reinterpret_cast<char*>(d + 446), 128);
    parameter.GetApplicationIdentifier(reinterpret_cast<char*>(d + 574), 128);
    parameter.GetCopyrightFileIdentifier(reinterpret_cast<char*>(d + 702), 37);
    parameter.GetAbstractFileIdentifier(reinterpret_cast<char*>(d + 739), 37);
    parameter.GetBibliographicFileIdentfier(reinterpret_cast<char*>(d + 776), 37);
    parameter.GetVolumeCreationDateAndTime(reinterpret_cast<char*>(d + 813), 17);
    parameter.GetVolumeModificationDateAndTime(reinterpret_cast<char*>(d + 830), 17);
    parameter.GetVolumeExpirationDateAndTime(reinterpret_cast<char*>(d + 847), 17);
    parameter.GetVolumeEffectiveDateAndTime(reinterpret_cast<char*>(d + 864), 17);
    d[881] = 1;
}

void C9660PrimaryVolumeDescriptor::GetValuesIntoBuffer(uint8_t** sectors)
{
    std::memcpy(sectors[m_nLocation], mDescriptor, 2048);
}

void C9660PrimaryVolumeDescriptor::WriteValues(CUDFBuilder* builder)
{
    builder->WriteMulti2048BlocksAtPos(mDescriptor, 2048, m_nLocation);
}

bool C9660PrimaryVolumeDescriptor::SetValuesFromData(const uint8_t* data)
{
    std::memcpy(mDescriptor, data, 2048);
    return true;
}

void C9660PrimaryVolumeDescriptorJoliet::SetValuesFromFiles(uint32_t sector, CUDFParameter& parameter,
                                                            uint32_t volumeSpaceSize, uint32_t pathTableSize,
                                                            uint32_t typeLSector, uint32_t typeMSector,
                                                            uint32_t rootSector, uint32_t rootSize)
{
    C9660PrimaryVolumeDescriptor::SetValuesFromFiles(sector, parameter, volumeSpaceSize, pathTableSize, typeLSector,
                                                     typeMSector, rootSector, rootSize);
    uint8_t* d = mDescriptor;
    d[0] = 2;
    WidenInto(d + 8, "                ", 16);
    char text[128];
    parameter.GetVolumeIdentifier_char(text, 32);
    WidenInto(d + 40, text, 16);
    d[88] = 0x25;
    d[89] = 0x2F;
    d[90] = 0x45;
    parameter.GetVolumeIdentifier_char(text, 128);
    WidenInto(d + 190, text, 64);
    parameter.GetPublisherIdentifier(text, 128);
    WidenInto(d + 318, text, 64);
    parameter.GetDataPreparerIdentifier(text, 128);
    WidenInto(d + 446, text, 64);
    parameter.GetApplicationIdentifier(text, 128);
    WidenInto(d + 574, text, 64);
    parameter.GetCopyrightFileIdentifier(text, 37);
    WidenInto(d + 702, text, 18);
    d[738] = 0;
    parameter.GetAbstractFileIdentifier(text, 37);
    WidenInto(d + 739, text, 18);
    d[775] = 0;
    parameter.GetBibliographicFileIdentfier(text, 37);
    WidenInto(d + 776, text, 18);
    d[812] = 0;
}

C9660VDSTerminator::C9660VDSTerminator() { std::memset(mDescriptor, 0, sizeof mDescriptor); }

void C9660VDSTerminator::SetValuesFromFiles(uint32_t sector)
{
    std::memset(mDescriptor, 0, 2048);
    m_nLength = 2048;
    m_nLocation = sector;
    m_pParameter = nullptr;
    mDescriptor[0] = 255;
    PutText(mDescriptor + 1, "CD001");
    mDescriptor[6] = 1;
}

void C9660VDSTerminator::GetValuesIntoBuffer(uint8_t** sectors) { std::memcpy(sectors[m_nLocation], mDescriptor, 2048); }

void C9660VDSTerminator::WriteValues(CUDFBuilder* builder)
{
    builder->WriteMulti2048BlocksAtPos(mDescriptor, 2048, m_nLocation);
}

// ---- path tables ----

C9660PathTable::C9660PathTable(uint32_t size, uint8_t bigEndian) : mBigEndian(bigEndian), mTable(size, 0), mTableSize(size)
{
}

uint32_t C9660PathTable::CalcPathTableSize(CDirNode* root)
{
    uint32_t size = 10;
    for (CDirNode* dir = root->GetNextDirRecursive(); dir; dir = dir->GetNextDirRecursive())
        size += 8 + ((uint32_t(ISONameBytes(dir).size()) + 1) & ~1u);
    return size;
}

uint32_t C9660JolietPathTable::CalcPathTableSize(CDirNode* root)
{
    uint32_t size = 10;
    for (CDirNode* dir = root->GetNextDirRecursive(); dir; dir = dir->GetNextDirRecursive())
        size += 8 + ((uint32_t(JolietNameBytes(dir->GetFileName()).size()) + 1) & ~1u);
    return size;
}

void C9660PathTable::SetPathTableRecord(uint32_t& cursor, uint8_t nameLength, uint32_t extent, uint16_t parentNumber,
                                        const uint8_t* name)
{
    uint8_t lenDI = nameLength ? nameLength : 1;
    uint32_t size = 8 + ((uint32_t(lenDI) + 1) & ~1u);
    if (cursor + size > mTableSize)
        return;
    uint8_t* r = mTable.data() + cursor;
    r[0] = lenDI;
    r[1] = 0;
    if (mBigEndian) {
        PutBE32(r + 2, extent);
        PutBE16(r + 6, parentNumber);
    } else {
        PutLE32(r + 2, extent);
        PutLE16(r + 6, parentNumber);
    }
    if (nameLength)
        std::memcpy(r + 8, name, nameLength);
    else
        r[8] = 0;
    cursor += size;
}

bool C9660PathTable::SetValuesForNode(CFileNode* node, void* context, int32_t parentNumber, int32_t)
{
    if (!node->IsDir())
        return true;
    auto* table = static_cast<C9660PathTable*>(context);
    std::string name = ISONameBytes(node);
    TFileLayoutRecord* record = CUDFBuilder::Record(node);
    table->SetPathTableRecord(table->mCursor, uint8_t(std::min<size_t>(name.size(), 255)),
                              record ? record->isoDirectorySector : 0, uint16_t(parentNumber),
                              reinterpret_cast<const uint8_t*>(name.data()));
    return true;
}

bool C9660JolietPathTable::SetJolietValuesForNode(CFileNode* node, void* context, int32_t parentNumber, int32_t)
{
    if (!node->IsDir())
        return true;
    auto* table = static_cast<C9660JolietPathTable*>(context);
    std::string name = node->GetParent() ? JolietNameBytes(node->GetFileName()) : std::string();
    TFileLayoutRecord* record = CUDFBuilder::Record(node);
    table->SetPathTableRecord(table->mCursor, uint8_t(name.size()), record ? record->jolietDirectorySector : 0,
                              uint16_t(parentNumber), reinterpret_cast<const uint8_t*>(name.data()));
    return true;
}

void C9660PathTable::SetValuesFromFiles(uint32_t sector, uint8_t bigEndian, CDirNode* root)
{
    m_nLength = int32_t(mTableSize);
    m_nLocation = sector;
    m_pParameter = nullptr;
    std::fill(mTable.begin(), mTable.end(), 0);
    mBigEndian = bigEndian;
    mCursor = 0;
    root->WalkTreeInDirectoryOrder(&C9660PathTable::SetValuesForNode, this);
}

void C9660JolietPathTable::SetValuesFromFiles(uint32_t sector, uint8_t bigEndian, CDirNode* root)
{
    m_nLength = int32_t(mTableSize);
    m_nLocation = sector;
    m_pParameter = nullptr;
    std::fill(mTable.begin(), mTable.end(), 0);
    mBigEndian = bigEndian;
    mCursor = 0;
    root->WalkTreeInDirectoryOrder(&C9660JolietPathTable::SetJolietValuesForNode, this);
}

void C9660PathTable::GetValuesIntoBuffer(uint8_t** sectors) { GetValuesIntoBuffer0(sectors); }

int C9660PathTable::GetValuesIntoBuffer0(uint8_t** sectors) { return CopyRunToSectors(mTable, mTableSize, sectors); }

void C9660PathTable::WriteValues(CUDFBuilder* builder)
{
    builder->WriteMulti2048BlocksAtPos(mTable.data(), mTableSize, m_nLocation);
}

bool C9660PathTable::SetValuesFromData(const uint8_t* data) { return CopySectorToRun(mTable, mTableSize, data); }

bool C9660PathTable::SetValuesFromData(uint8_t** sectors, uint32_t firstIndex)
{
    CopySectorsToRun(mTable, mTableSize, sectors, firstIndex);
    return true;
}

const uint8_t* C9660PathTable::GetNextPathTableRecord(const uint8_t* record) const
{
    const uint8_t* base = mTable.data();
    if (record < base || record >= base + mTableSize)
        return nullptr;
    size_t next = size_t(record - base) + 8 + ((size_t(record[0]) + 1) & ~size_t(1));
    return next >= mTableSize ? nullptr : base + next;
}

// ---- directories ----

C9660Directory::C9660Directory(uint32_t size, uint32_t sector) : mSector(sector), mRecords(size, 0), mRecordsSize(size)
{
}

namespace {

// A file of more than 4 GiB - 1 bytes is recorded in file sections of 4 GiB - 2048 bytes, the last with
// the rest, one directory record each; all but the last record carry the multi-extent flag. The file's
// data lies in one run, so each section starts where the one before it ends.
constexpr uint64_t kLongestSingleExtent = 0xFFFFFFFFull;
constexpr uint32_t kSectionBytes = 0xFFFFF800u;
constexpr uint8_t kMultiExtentFlag = 0x80;

uint32_t FileSections(uint64_t length)
{
    if (length <= kLongestSingleExtent)
        return 1;
    return uint32_t((length + kSectionBytes - 1) / kSectionBytes);
}

uint32_t DirectorySectors(CDirNode* dir, bool joliet)
{
    if (!dir->GetFirstChild())
        return 1;
    uint32_t sectors = 0;
    // "." and ".." of 34 bytes each; a record is 33 bytes and its identifier padded to even length.
    uint32_t used = 68;
    for (CFileNode* child = dir->GetFirstChild(); child; child = child->GetNext()) {
        uint32_t size;
        if (joliet) {
            size = (uint32_t(JolietNameBytes(child->GetFileName()).size()) + 34) & ~1u;
        } else {
            uint32_t nameEven = uint32_t(ISONameBytes(child).size()) & ~1u;
            size = (child->IsDir() ? 34 : 36) + nameEven;
        }
        const uint32_t records = child->IsDir() ? 1 : FileSections(child->GetFileLength());
        for (uint32_t i = 0; i < records; ++i) {
            if (used + size > 2048) {
                ++sectors;
                used = size;
            } else {
                used += size;
            }
        }
    }
    return sectors + (used ? 1 : 0);
}

} // namespace

uint32_t C9660Directory::calcDirectoryRecordSize(CDirNode* dir) { return DirectorySectors(dir, false); }
uint32_t C9660Directory::calcJolietDirectoryRecordSize(CDirNode* dir) { return DirectorySectors(dir, true); }

void C9660Directory::PutRecord(uint32_t& cursor, uint32_t extent, uint32_t dataLength, const timestamp& date,
                               uint8_t gmtOffset, uint8_t nameLength, const uint8_t* name, bool isDirectory,
                               bool versionSuffix, uint8_t moreFlags)
{
    uint32_t lenFI = uint32_t(nameLength) + (versionSuffix ? 2 : 0);
    // No system use field: readers take one for extension entries (Rock Ridge and its kin), and
    // copyright bytes there read as damaged entries. The copyright management information a
    // player reads is the UDF side's, in the title-set files' extended attributes.
    uint32_t lenDR = 33 + lenFI + ((lenFI % 2 == 0) ? 1 : 0);
    // A record never crosses a sector boundary; the rest of the sector stays zero.
    if (cursor / 2048 != (cursor + lenDR - 1) / 2048)
        cursor = (cursor / 2048 + 1) * 2048;
    if (cursor + lenDR > mRecordsSize)
        return;
    uint8_t* r = mRecords.data() + cursor;
    r[0] = uint8_t(lenDR);
    r[1] = 0;
    PutBoth32(r + 2, extent);
    PutBoth32(r + 10, dataLength);
    PutRecordDate(r + 18, date, gmtOffset);
    r[25] = uint8_t((isDirectory ? 2 : 0) | moreFlags);
    r[26] = 0;
    r[27] = 0;
    PutBoth16(r + 28, 1);
    r[32] = uint8_t(lenFI);
    std::memcpy(r + 33, name, nameLength);
    if (versionSuffix) {
        r[33 + nameLength] = ';';
        r[34 + nameLength] = '1';
    }
    cursor += lenDR;
}

void C9660Directory::SetDirectoryRecord(uint32_t& cursor, uint32_t extent, uint32_t dataLength, const timestamp& date,
                                        uint8_t gmtOffset, uint8_t nameLength, const uint8_t* name, bool isDirectory,
                                        uint8_t moreFlags)
{
    PutRecord(cursor, extent, dataLength, date, gmtOffset, nameLength, name, isDirectory, !isDirectory, moreFlags);
}

void C9660JolietDirectory::SetDirectoryRecord(uint32_t& cursor, uint32_t extent, uint32_t dataLength,
                                              const timestamp& date, uint8_t gmtOffset, uint8_t nameLength,
                                              const uint8_t* name, bool isDirectory, uint8_t moreFlags)
{
    PutRecord(cursor, extent, dataLength, date, gmtOffset, nameLength, name, isDirectory, false, moreFlags);
}

void C9660Directory::FillRecords(CDirNode* dir, bool joliet)
{
    std::fill(mRecords.begin(), mRecords.end(), 0);
    SDateTimeISO9660 recording;
    CRecordingDate::GetRecordingDateAndTime(recording);
    uint8_t offset = uint8_t(recording.offset);
    auto dirSector = [joliet](CFileNode* node) {
        TFileLayoutRecord* r = CUDFBuilder::Record(node);
        return r ? (joliet ? r->jolietDirectorySector : r->isoDirectorySector) : 0u;
    };
    auto dirBytes = [joliet](CFileNode* node) {
        TFileLayoutRecord* r = CUDFBuilder::Record(node);
        return r ? (joliet ? r->jolietDirectorySize : r->isoDirectorySize) * 2048 : 0u;
    };
    uint32_t cursor = 0;
    const uint8_t dot = 0, dotdot = 1;
    SetDirectoryRecord(cursor, dirSector(dir), dirBytes(dir), dir->GetCreationTime(), offset, 1, &dot, true);
    CFileNode* parent = dir->GetParent() ? static_cast<CFileNode*>(dir->GetParent()) : dir;
    SetDirectoryRecord(cursor, dirSector(parent), dirBytes(parent), parent->GetCreationTime(), offset, 1, &dotdot,
                       true);
    for (CFileNode* child = dir->GetFirstChild(); child; child = child->GetNext()) {
        std::string name = joliet ? JolietNameBytes(child->GetFileName()) : ISONameBytes(child);
        auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
        uint8_t length = uint8_t(std::min<size_t>(name.size(), 222));
        if (child->IsDir()) {
            SetDirectoryRecord(cursor, dirSector(child), dirBytes(child), child->GetCreationTime(), offset, length,
                               bytes, true);
        } else {
            TFileLayoutRecord* r = CUDFBuilder::Record(child);
            const uint64_t fileLength = child->GetFileLength();
            const uint32_t sections = FileSections(fileLength);
            const uint32_t first = r ? r->dataStartAbsolute : 0;
            const timestamp date = child->GetCreationTime();
            for (uint32_t i = 0; i < sections; ++i) {
                const bool last = i + 1 == sections;
                const uint64_t done = uint64_t(i) * kSectionBytes;
                const uint32_t bytes32 = last ? uint32_t(fileLength - done) : kSectionBytes;
                SetDirectoryRecord(cursor, first + uint32_t(done / 2048), bytes32, date, offset, length, bytes, false,
                                   last ? 0 : kMultiExtentFlag);
            }
        }
    }
}

void C9660Directory::SetValuesFromFiles(uint32_t sector, CUDFParameter& parameter, CDirNode* dir)
{
    m_nLength = int32_t(mRecordsSize);
    mSector = sector;
    m_nLocation = sector;
    m_pParameter = &parameter;
    FillRecords(dir, false);
}

void C9660JolietDirectory::SetValuesFromFiles(uint32_t sector, CUDFParameter& parameter, CDirNode* dir)
{
    m_nLength = int32_t(mRecordsSize);
    mSector = sector;
    m_nLocation = sector;
    m_pParameter = &parameter;
    FillRecords(dir, true);
}

void C9660Directory::GetValuesIntoBuffer(uint8_t** sectors) { GetValuesIntoBuffer0(sectors); }

int C9660Directory::GetValuesIntoBuffer0(uint8_t** sectors) { return CopyRunToSectors(mRecords, mRecordsSize, sectors); }

void C9660Directory::WriteValues(CUDFBuilder* builder)
{
    builder->WriteMulti2048BlocksAtPos(mRecords.data(), mRecordsSize, mSector);
}

bool C9660Directory::SetValuesFromData(const uint8_t* data) { return CopySectorToRun(mRecords, mRecordsSize, data); }

bool C9660Directory::SetValuesFromData(uint8_t** sectors, uint32_t firstIndex)
{
    CopySectorsToRun(mRecords, mRecordsSize, sectors, firstIndex);
    return true;
}

const uint8_t* C9660Directory::GetNextDirectoryRecord(const uint8_t* record) const
{
    const uint8_t* base = mRecords.data();
    if (record < base || record >= base + mRecordsSize)
        return nullptr;
    size_t pos = size_t(record - base) + record[0];
    if (pos >= mRecordsSize)
        return nullptr;
    if (base[pos] == 0 && pos % 2048 != 0) {
        pos = (pos / 2048 + 1) * 2048;
        if (pos >= mRecordsSize)
            return nullptr;
    }
    return base[pos] == 0 ? nullptr : base + pos;
}
