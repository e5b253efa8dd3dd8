#include "UDFBridge/UDFFileEntry.h"

#include "Support/DiscFileNames.h"
#include "UDFBridge/ByteFields.h"
#include "UDFBridge/FileNode.h"
#include "UDFBridge/UDFBuilder.h"
#include "UDFBridge/UDFParameter.h"

#include <algorithm>
#include <cstring>

using namespace DiscBytes;

namespace {

// The identifiers OSTA UDF defines for the classic desktop platform's file information.
const char kMacVolumeInfo[] = "*UDF Mac VolumeInfo";
const char kMacFinderInfo[] = "*UDF Mac FinderInfo";
const char kMacResourceForkEA[] = "*UDF Mac ResourceFork";
const char16_t kMacResourceForkStream[] = u"*UDF Macintosh Resource Fork";

struct KindTraits {
    uint8_t dirType, fileType;
    uint16_t dirPermissions, filePermissions;
};

KindTraits TraitsOf(int32_t kind)
{
    switch (kind) {
    case kEntryResourceForkEA:
        return {8, 8, 4228, 4228};
    case kEntryMetadataFile:
        return {250, 250, 4228, 4228};
    case kEntryMetadataMirror:
        return {251, 251, 4228, 4228};
    case kEntryMetadataBitmap:
        return {252, 252, 4228, 4228};
    case kEntryStreamDirectory:
        return {13, 13, 5285, 5285};
    case kEntryResourceForkStream:
        return {5, 5, 5285, 5285};
    default:
        return {4, 5, 5285, 4228};
    }
}

// Header checksum of an implementation-use attribute: the 16-bit sum of its first 48 bytes.
uint16_t AttributeChecksum(const uint8_t* attribute)
{
    uint16_t sum = 0;
    for (int i = 0; i < 48; ++i)
        sum = uint16_t(sum + attribute[i]);
    return sum;
}

void PutAttributeHeader(CUDFDescriptor& owner, uint8_t* a, uint32_t length, uint32_t useLength, const char* identifier)
{
    std::memset(a, 0, length);
    PutLE32(a, 2048);
    a[4] = 1;
    PutLE32(a + 8, length);
    PutLE32(a + 12, useLength);
    owner.SetUDFIdentifier(a + 16, identifier);
    PutLE16(a + 48, AttributeChecksum(a));
}

bool IsFileOrDirectoryKind(int32_t kind)
{
    return kind == kEntryRoot || kind == kEntryDVDFolderItem || kind == kEntryDiskFolder || kind == kEntryOtherFile ||
           kind == kEntryOtherFolder;
}

uint32_t ExtendedAttributeLength(int32_t kind, bool isDirectory)
{
    switch (kind) {
    case kEntryRoot:
        return 240;
    case kEntryDVDFolderItem:
    case kEntryOtherFolder:
        return 132;
    case kEntryDiskFolder:
        return 220;
    case kEntryOtherFile:
        return 228;
    default:
        return 0;
    }
}

// Copies a 16-byte information record, dropping its position fields (2 × 16 bits at the given
// offset) for items at the top of the volume.
void PutInfoRecord(uint8_t* at, const FinderRecord& record, int positionOffset, bool topLevel)
{
    std::memcpy(at, record.bytes, 16);
    if (topLevel && positionOffset >= 0)
        std::memset(at + positionOffset, 0, 4);
}

} // namespace

uint32_t UDFIdentifierLength(const std::u16string& name)
{
    uint8_t buffer[256];
    unsigned long length = 256;
    UUnicodeNormalizer::UnicodeNormalizeAndCompressName(buffer, length, name);
    return uint32_t(length);
}

// ---- CUDFFileEntry ----

CUDFFileEntry::CUDFFileEntry(int32_t kind) : m_nEntryKind(kind) {}

void CUDFFileEntry::SetValuesFromFiles(uint32_t partitionStart, uint32_t block, uint32_t, CUDFParameter* parameter,
                                       bool isDirectory, bool withCopyright, uint16_t childDirectories,
                                       uint32_t firstDataBlock, uint64_t informationLength, const timestamp& time,
                                       CFileNode* node, uint32_t extraICBBlock, uint32_t uniqueIDBase)
{
    m_pParameter = parameter;
    m_nLocation = partitionStart + block;
    m_nPartitionBlock = block;
    m_bInPartition = true;
    uint8_t* d = m_pDescriptor;
    std::memset(d, 0, 2048);
    const bool udf250 = IsUDF250();
    const bool extended = IsExtended();
    const int32_t kind = m_nEntryKind;
    KindTraits traits = TraitsOf(kind);

    // Allocation descriptor form and ICB flags.
    enum { kShort, kLong, kEmbedded } form = kShort;
    if (kind == kEntryStreamDirectory)
        form = kEmbedded;
    else if (udf250 && (kind == kEntryResourceForkEA || kind == kEntryResourceForkStream ||
                        (IsFileOrDirectoryKind(kind) && !isDirectory)))
        form = kLong;
    uint16_t icbFlags = form == kShort ? 0 : form == kLong ? 1 : 3;
    if (kind == kEntryResourceForkStream)
        icbFlags = 0x2001;
    if (kind == kEntryStreamDirectory)
        informationLength = 108;

    uint16_t linkCount = uint16_t(childDirectories + 1);
    if (kind == kEntryResourceForkEA || kind == kEntryMetadataFile || kind == kEntryMetadataMirror ||
        kind == kEntryMetadataBitmap || kind == kEntryStreamDirectory)
        linkCount = 0;

    uint16_t permissions = isDirectory ? traits.dirPermissions : traits.filePermissions;
    if (!isDirectory && (kind == kEntryDiskFolder || kind == kEntryOtherFolder))
        permissions = 4228;
    if (kind == kEntryOtherFile && !isDirectory && node && node->IsLocked())
        permissions = 5285;

    uint64_t uniqueID;
    if (kind == kEntryRoot || kind == kEntryMetadataFile || kind == kEntryMetadataMirror ||
        kind == kEntryMetadataBitmap)
        uniqueID = 0;
    else if (uniqueIDBase)
        uniqueID = uint64_t(uniqueIDBase) + 16;
    else if (kind == kEntryStreamDirectory)
        uniqueID = uint64_t(block) + 15;
    else if (kind == kEntryResourceForkStream && !extended)
        uniqueID = uint64_t(block) + 14;
    else
        uniqueID = uint64_t(block) + 16;

    // ICB tag.
    PutLE32(d + 16, 0);
    PutLE16(d + 20, 4);
    PutLE16(d + 22, 0);
    PutLE16(d + 24, 1);
    d[27] = isDirectory ? traits.dirType : traits.fileType;
    PutLE16(d + 34, icbFlags);
    PutLE32(d + 36, 0xFFFFFFFF);
    PutLE32(d + 40, 0xFFFFFFFF);
    PutLE32(d + 44, permissions);
    PutLE16(d + 48, linkCount);
    PutLE64(d + 56, informationLength);

    const int eaStart = extended ? 216 : 176;
    int offLogicalBlocks = 64, offAccess = 72, offModification = 84, offAttribute = 96, offCheckpoint = 108,
        offEAICB = 112, offImpl = 128, offUnique = 160, offLEA = 168, offLAD = 172;
    if (extended) {
        PutLE64(d + 64, informationLength + (node ? node->GetResourceforkLength() : 0));
        offLogicalBlocks = 72;
        offAccess = 80;
        offModification = 92;
        time.Store(d + 104); // creation
        offAttribute = 116;
        offCheckpoint = 128;
        offEAICB = 136;
        offImpl = 168;
        offUnique = 200;
        offLEA = 208;
        offLAD = 212;
        if (kind != kEntryResourceForkEA && kind != kEntryMetadataFile && kind != kEntryMetadataMirror &&
            kind != kEntryMetadataBitmap)
            PutLE16(d + 48, uint16_t(childDirectories + 1));
        if (extraICBBlock) {
            PutLE32(d + 152, 2048);
            PutLE32(d + 156, extraICBBlock);
            PutLE16(d + 160, 1);
        }
    }
    uint64_t recorded = kind == kEntryStreamDirectory ? 0 : (informationLength + 2047) / 2048;
    PutLE64(d + offLogicalBlocks, uint32_t(recorded));
    time.Store(d + offAccess);
    time.Store(d + offModification);
    time.Store(d + offAttribute);
    PutLE32(d + offCheckpoint, 1);
    if (!extended && extraICBBlock) {
        PutLE32(d + offEAICB, 2048);
        PutLE32(d + offEAICB + 4, extraICBBlock);
        PutLE16(d + offEAICB + 8, udf250 ? 1 : 0);
    }
    if (kind == kEntryMetadataFile || kind == kEntryMetadataMirror || kind == kEntryMetadataBitmap) {
        d[offImpl] = 0;
        PutText(d + offImpl + 1, "*UDF Metadata Partition");
    } else {
        SetImplementationIdentifier(d + offImpl);
    }
    PutLE64(d + offUnique, uint32_t(uniqueID));

    // Extended attributes.
    uint32_t lengthEA = kind == kEntryStreamDirectory ? 0 : ExtendedAttributeLength(kind, isDirectory);
    uint8_t* ea = d + eaStart;
    if (lengthEA) {
        SetDescriptorTag(ea, 262, 8, block, GetTagVersion());
        PutLE32(ea + 16, 24);
        PutLE32(ea + 20, udf250 ? 0xFFFFFFFFu : lengthEA);
        SetDescriptorTag(ea, 262, 8, block, GetTagVersion());
        PutAttributeHeader(*this, ea + 24, 52, 4, "*UDF FreeEASpace");
        PutAttributeHeader(*this, ea + 76, 56, 8, "*UDF DVD CGMS Info");
        if (withCopyright && parameter) {
            CopyrightManagementInformation cmi;
            parameter->GetCopyrightManagementInformation(cmi);
            std::memcpy(ea + 76 + 50, cmi.bytes, 6);
        }
        bool topLevel = node && (!node->GetParent() || !node->GetParent()->GetParent());
        if (kind == kEntryRoot) {
            uint8_t* a = ea + 132;
            PutAttributeHeader(*this, a, 108, 60, kMacVolumeInfo);
            time.Store(a + 50);
        } else if (kind == kEntryDiskFolder) {
            uint8_t* a = ea + 132;
            PutAttributeHeader(*this, a, 88, 40, kMacFinderInfo);
            FinderRecord dinfo = node ? node->GetDInfo() : FinderRecord();
            FinderRecord dxinfo = node ? node->GetDXInfo() : FinderRecord();
            PutInfoRecord(a + 56, dinfo, 10, topLevel);  // rectangle, flags, position, view
            PutInfoRecord(a + 72, dxinfo, 0, topLevel);  // scroll position first
        } else if (kind == kEntryOtherFile) {
            uint8_t* a = ea + 132;
            PutAttributeHeader(*this, a, 96, 48, kMacFinderInfo);
            FinderRecord finfo = node ? node->GetFInfo() : FinderRecord();
            FinderRecord fxinfo = node ? node->GetFXInfo() : FinderRecord();
            PutInfoRecord(a + 56, finfo, 10, topLevel);
            std::memcpy(a + 72, fxinfo.bytes, 16);
            std::memset(a + 74, 0, 6);
            uint32_t fork = node ? uint32_t(node->GetResourceforkLength()) : 0;
            PutLE32(a + 88, fork);
            PutLE32(a + 92, fork);
        }
    }
    PutLE32(d + offLEA, lengthEA);

    // Allocation descriptors, or the embedded identifiers of a stream directory.
    uint8_t* ad = ea + lengthEA;
    uint32_t lengthAD = 0;
    if (form == kEmbedded) {
        CUDFFileIdentifierDescriptor ids(108);
        ids.SetValuesForStreamDirectory(m_nLocation, block, parameter, node);
        std::memcpy(ad, ids.GetFirstFileIdentifier(), 108);
        lengthAD = 108;
    } else {
        uint64_t remaining = informationLength;
        uint32_t position = firstDataBlock;
        uint32_t step = form == kShort ? 8 : 16;
        do {
            uint32_t extent = uint32_t(std::min(remaining, kMaxExtentLength));
            if (eaStart + lengthEA + lengthAD + step > 2048)
                break; // an entry holds at most one block of descriptors
            PutLE32(ad + lengthAD, extent);
            PutLE32(ad + lengthAD + 4, position);
            if (form == kLong)
                PutLE16(ad + lengthAD + 8, 0); // file data lies in the physical partition
            lengthAD += step;
            remaining -= extent;
            position += extent / 2048;
        } while (remaining > 0);
    }
    PutLE32(d + offLAD, lengthAD);
    m_nLength = int32_t(eaStart + lengthEA + lengthAD);
    SetDescriptorTag(extended ? 266 : 261, uint32_t(m_nLength - 16), block);
}

uint64_t CUDFFileEntry::GetFileExtent() const
{
    const uint8_t* d = m_pDescriptor;
    bool extended = GetLE16(d) == 266;
    uint32_t lengthEA = GetLE32(d + (extended ? 208 : 168));
    return GetLE64(d + (extended ? 216 : 176) + lengthEA);
}

int CUDFFileEntry::GetValuesIntoBuffer0(uint8_t** sectors)
{
    std::memset(sectors[0], 0, 2048);
    std::memcpy(sectors[0], m_pDescriptor, size_t(m_nLength));
    return 1;
}

// ---- CUDFFileIdentifierDescriptor ----

CUDFFileIdentifierDescriptor::CUDFFileIdentifierDescriptor(uint32_t areaLength)
    : CUDFDescriptor(areaLength), m_nAreaLength(areaLength)
{
}

uint32_t CUDFFileIdentifierDescriptor::calcFileIdentifierSize(CDirNode* dir)
{
    uint32_t size = 40;
    for (CFileNode* child = dir->GetFirstChild(); child; child = child->GetNext())
        size += (UDFIdentifierLength(child->GetFileName()) + 41) & ~3u;
    return size;
}

void CUDFFileIdentifierDescriptor::SetFileIdentifierDescriptor(uint32_t& cursor, uint8_t characteristics,
                                                               const std::u16string& name, uint32_t icbBlock,
                                                               uint32_t uniqueIDBase)
{
    uint8_t compressed[256];
    unsigned long lengthFI = 256;
    UUnicodeNormalizer::UnicodeNormalizeAndCompressName(compressed, lengthFI, name);
    uint32_t size = (uint32_t(lengthFI) + 41) & ~3u;
    if (cursor + size > m_nAreaLength)
        return; // the area was sized for another tree
    uint8_t* f = m_pDescriptor + cursor;
    std::memset(f, 0, size);
    PutLE16(f + 16, 1);
    f[18] = characteristics;
    f[19] = uint8_t(lengthFI);
    PutLE32(f + 20, 2048);
    PutLE32(f + 24, icbBlock);
    PutLE16(f + 28, IsUDF250() ? 1 : 0);
    if (IsUDF250())
        PutLE32(f + 32, uniqueIDBase ? uniqueIDBase + 16 : icbBlock + 16);
    PutLE16(f + 36, 0);
    std::memcpy(f + 38, compressed, lengthFI);
    SetDescriptorTag(f, 257, size - 16, m_nPartitionBlock + cursor / 2048, GetTagVersion());
    cursor += size;
}

void CUDFFileIdentifierDescriptor::SetValuesFromFiles(uint32_t sector, uint32_t block, CUDFParameter* parameter,
                                                      CDirNode* dir)
{
    m_nLength = int32_t(m_nAreaLength);
    m_nLocation = sector;
    m_nPartitionBlock = block;
    m_bInPartition = true;
    m_pParameter = parameter;
    std::memset(m_pDescriptor, 0, m_nAreaLength);
    auto entryBlock = [](CFileNode* node) {
        TFileLayoutRecord* record = CUDFBuilder::Record(node);
        return record ? record->fileEntryBlock : 0u;
    };
    uint32_t cursor = 0;
    CFileNode* parentEntry = dir->GetParent() ? static_cast<CFileNode*>(dir->GetParent()) : dir;
    SetFileIdentifierDescriptor(cursor, 10, std::u16string(), entryBlock(parentEntry), 0);
    for (CFileNode* child = dir->GetFirstChild(); child; child = child->GetNext())
        SetFileIdentifierDescriptor(cursor, child->IsDir() ? 2 : 0, child->GetFileName(), entryBlock(child), 0);
}

void CUDFFileIdentifierDescriptor::SetValuesForStreamDirectory(uint32_t sector, uint32_t block,
                                                               CUDFParameter* parameter, CFileNode* file)
{
    m_nLength = int32_t(m_nAreaLength);
    m_nLocation = sector;
    m_nPartitionBlock = block;
    m_bInPartition = true;
    m_pParameter = parameter;
    std::memset(m_pDescriptor, 0, m_nAreaLength);
    TFileLayoutRecord* record = file ? CUDFBuilder::Record(file) : nullptr;
    uint32_t fileBlock = record ? record->fileEntryBlock : 0;
    uint32_t cursor = 0;
    SetFileIdentifierDescriptor(cursor, 8, std::u16string(), fileBlock, 0);
    SetFileIdentifierDescriptor(cursor, 0, kMacResourceForkStream, block + 1, fileBlock);
}

const uint8_t* CUDFFileIdentifierDescriptor::GetNextFileIdentifier(const uint8_t* identifier) const
{
    if (identifier < m_pDescriptor || identifier >= m_pDescriptor + m_nAreaLength)
        return nullptr;
    size_t offset = size_t(identifier - m_pDescriptor);
    if (offset + 38 > m_nAreaLength)
        return nullptr;
    size_t next = offset + ((size_t(identifier[19]) + GetLE16(identifier + 36) + 38 + 3) & ~size_t(3));
    return next >= m_nAreaLength ? nullptr : m_pDescriptor + next;
}

const uint8_t* CUDFFileIdentifierDescriptor::GetNameFromFileIdentifier(const uint8_t* identifier,
                                                                       uint8_t& compressionID, uint8_t& lengthFI)
{
    lengthFI = identifier[19];
    const uint8_t* name = identifier + 38 + GetLE16(identifier + 36);
    compressionID = lengthFI ? name[0] : 0;
    return name + 1;
}

bool CUDFFileIdentifierDescriptor::SetValuesFromData(const uint8_t* data)
{
    if (m_nAreaLength > 2048) {
        m_bCRCValid = false;
        return false;
    }
    std::memcpy(m_pDescriptor, data, m_nAreaLength);
    m_bCRCValid = CheckCRC();
    return m_bCRCValid;
}

bool CUDFFileIdentifierDescriptor::SetValuesFromData(uint8_t** sectors, uint32_t firstIndex)
{
    for (uint32_t done = 0, i = firstIndex; done < m_nAreaLength; done += 2048, ++i)
        std::memcpy(m_pDescriptor + done, sectors[i], std::min<uint32_t>(2048, m_nAreaLength - done));
    m_bCRCValid = CheckCRC();
    return m_bCRCValid;
}

int CUDFFileIdentifierDescriptor::GetValuesIntoBuffer0(uint8_t** sectors)
{
    int count = int((m_nAreaLength + 2047) / 2048);
    if (!sectors)
        return count;
    for (int i = 0; i < count; ++i) {
        uint32_t done = uint32_t(i) * 2048;
        uint32_t n = std::min<uint32_t>(2048, m_nAreaLength - done);
        std::memcpy(sectors[i], m_pDescriptor + done, n);
        std::memset(sectors[i] + n, 0, 2048 - n);
    }
    return count;
}

void CUDFFileIdentifierDescriptor::GetValuesIntoBuffer(uint8_t** sectors)
{
    for (uint32_t done = 0, i = m_nLocation; done < m_nAreaLength; done += 2048, ++i)
        std::memcpy(sectors[i], m_pDescriptor + done, std::min<uint32_t>(2048, m_nAreaLength - done));
}

void CUDFFileIdentifierDescriptor::WriteValues(CUDFBuilder* builder)
{
    builder->WriteMulti2048BlocksAtPos(m_pDescriptor, m_nAreaLength, m_nLocation);
}
