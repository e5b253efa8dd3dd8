#include "UDFBridge/UDFDescriptor.h"

#include "Support/RecordingDate.h"
#include "UDFBridge/ByteFields.h"
#include "UDFBridge/UDFBuilder.h"
#include "UDFBridge/UDFParameter.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace DiscBytes;

namespace {

// CCITT polynomial x^16 + x^12 + x^5 + 1, most significant bit first.
constexpr std::array<uint16_t, 256> MakeCRCTable()
{
    std::array<uint16_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        uint16_t crc = uint16_t(i << 8);
        for (int b = 0; b < 8; ++b)
            crc = uint16_t((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        table[size_t(i)] = crc;
    }
    return table;
}
constexpr std::array<uint16_t, 256> kCRCTable = MakeCRCTable();

void PutExtent(uint8_t* p, uint32_t length, uint32_t location)
{
    PutLE32(p, length);
    PutLE32(p + 4, location);
}

// long_ad: length, block, partition reference, six bytes of implementation use.
void PutLongAD(uint8_t* p, uint32_t length, uint32_t block, uint16_t partition)
{
    PutLE32(p, length);
    PutLE32(p + 4, block);
    PutLE16(p + 8, partition);
    std::memset(p + 10, 0, 6);
}

} // namespace

// ---- CUDFObject ----

bool CUDFObject::IsUDF250() const { return m_pParameter && m_pParameter->GetUDF250Flag(); }
uint16_t CUDFObject::GetTagVersion() const { return IsUDF250() ? 3 : 2; }
uint16_t CUDFObject::GetRevision() const { return IsUDF250() ? 0x0250 : 0x0102; }

// ---- CExtendedAreaDescriptor ----

CExtendedAreaDescriptor::CExtendedAreaDescriptor() { std::memset(m_buffer, 0, sizeof m_buffer); }

void CExtendedAreaDescriptor::SetValuesFromFiles(uint32_t location, const char* identifier)
{
    std::memset(m_buffer, 0, sizeof m_buffer);
    m_nLength = 2048;
    m_nLocation = location;
    m_buffer[0] = 0;
    std::memcpy(m_buffer + 1, identifier, 5);
    m_buffer[6] = 1;
}

bool CExtendedAreaDescriptor::SetValuesFromData(const uint8_t* data)
{
    std::memcpy(m_buffer, data, 2048);
    return true;
}

void CExtendedAreaDescriptor::GetValuesIntoBuffer(uint8_t** sectors)
{
    std::memcpy(sectors[m_nLocation], m_buffer, 2048);
}

void CExtendedAreaDescriptor::WriteValues(CUDFBuilder* builder)
{
    builder->WriteMulti2048BlocksAtPos(m_buffer, 2048, m_nLocation);
}

// ---- CUDFDescriptor ----

CUDFDescriptor::CUDFDescriptor() : m_bytes(2048, 0) { m_pDescriptor = m_bytes.data(); }

CUDFDescriptor::CUDFDescriptor(size_t inlineBytes) : m_bytes(inlineBytes, 0)
{
    m_pDescriptor = inlineBytes ? m_bytes.data() : nullptr;
}

void CUDFDescriptor::AllocateHeap(size_t bytes)
{
    m_bytes.assign(bytes, 0);
    m_pDescriptor = m_bytes.data();
}

uint16_t CUDFDescriptor::cksum(const uint8_t* bytes, size_t count)
{
    uint16_t crc = 0;
    for (size_t i = 0; i < count; ++i)
        crc = uint16_t((crc << 8) ^ kCRCTable[((crc >> 8) ^ bytes[i]) & 0xFF]);
    return crc;
}

void CUDFDescriptor::SetDescriptorTag(uint8_t* tag, uint16_t identifier, uint32_t crcLength, uint32_t location,
                                      uint16_t version)
{
    uint16_t length = uint16_t(crcLength);
    PutLE16(tag, identifier);
    PutLE16(tag + 10, length);
    PutLE32(tag + 12, location);
    PutLE16(tag + 2, version);
    tag[5] = 0;
    PutLE16(tag + 6, 0);
    PutLE16(tag + 8, cksum(tag + 16, length));
    uint8_t sum = 0;
    for (int i = 0; i < 16; ++i)
        if (i != 4)
            sum = uint8_t(sum + tag[i]);
    tag[4] = sum;
}

void CUDFDescriptor::SetDescriptorTag(uint16_t identifier, uint32_t crcLength, uint32_t location)
{
    SetDescriptorTag(m_pDescriptor, identifier, crcLength, location, GetTagVersion());
}

bool CUDFDescriptor::CheckCRC() const
{
    if (!m_pDescriptor)
        return false;
    uint16_t length = GetLE16(m_pDescriptor + 10);
    if (size_t(length) + 16 > m_bytes.size())
        return false;
    return cksum(m_pDescriptor + 16, length) == GetLE16(m_pDescriptor + 8);
}

uint32_t CUDFDescriptor::GetLSN() const { return m_pDescriptor ? GetLE32(m_pDescriptor + 12) : 0; }

bool CUDFDescriptor::SetValuesFromData(const uint8_t* data)
{
    size_t n = BytesToRead(data);
    if (m_bytes.size() < n)
        AllocateHeap(n);
    std::memcpy(m_pDescriptor, data, n);
    m_bCRCValid = CheckCRC();
    return m_bCRCValid;
}

bool CUDFDescriptor::SetValuesFromData(const uint8_t* data, size_t available)
{
    if (!data || available < 16 || BytesToRead(data) > available) {
        m_bCRCValid = false;
        return false;
    }
    return SetValuesFromData(data);
}

void CUDFDescriptor::GetValuesIntoBuffer(uint8_t** sectors)
{
    if (m_pDescriptor)
        std::memcpy(sectors[m_nLocation], m_pDescriptor, size_t(m_nLength));
}

void CUDFDescriptor::WriteValues(CUDFBuilder* builder)
{
    if (m_pDescriptor)
        builder->WriteMulti2048BlocksAtPos(m_pDescriptor, uint32_t(m_nLength), m_nLocation);
}

void CUDFDescriptor::SetCharspec(uint8_t* at)
{
    std::memset(at, 0, 64);
    at[0] = 0;
    PutText(at + 1, "OSTA Compressed Unicode");
}

void CUDFDescriptor::SetDomainIdentifier(uint8_t* at) const
{
    std::memset(at, 0, 32);
    PutText(at + 1, "*OSTA UDF Compliant");
    PutLE16(at + 24, GetRevision());
    at[26] = 3; // hard and soft write-protect
}

void CUDFDescriptor::SetUDFIdentifier(uint8_t* at, const char* identifier) const
{
    std::memset(at, 0, 32);
    PutText(at + 1, identifier);
    PutLE16(at + 24, GetRevision());
}

void CUDFDescriptor::SetImplementationIdentifier(uint8_t* at) const
{
    EntityID id;
    if (m_pParameter)
        m_pParameter->GetImplementationIdentifier(id);
    id.Store(at);
}

// ---- anchor ----

void CUDFAnchorVolumeDescriptor::SetValuesFromFiles(uint32_t location, uint32_t mainSequence, uint32_t reserveSequence)
{
    std::memset(m_pDescriptor, 0, 512);
    m_nLength = 512;
    m_nLocation = location;
    PutExtent(m_pDescriptor + 16, 32768, mainSequence);
    PutExtent(m_pDescriptor + 24, 32768, reserveSequence);
    SetDescriptorTag(2, 496, location);
}

void CUDFAnchorVolumeDescriptor::GetValuesIntoSingleBuffer(uint8_t* out) { std::memcpy(out, m_pDescriptor, 512); }

// ---- primary volume descriptor ----

void CUDFPrimaryVolumeDescriptor::SetValuesFromFiles(uint32_t location, CUDFParameter* parameter,
                                                     uint32_t sequenceNumber)
{
    m_pParameter = parameter;
    uint8_t* d = m_pDescriptor;
    std::memset(d, 0, 512);
    m_nLength = 512;
    m_nLocation = location;
    PutLE32(d + 16, sequenceNumber);
    PutLE32(d + 20, 0);
    parameter->GetVolumeIdentifierUDF_dstring(reinterpret_cast<char*>(d + 24), 32);
    PutLE16(d + 56, 1);
    PutLE16(d + 58, 1);
    PutLE16(d + 60, 2);
    PutLE16(d + 62, 2);
    PutLE32(d + 64, 1);
    PutLE32(d + 68, 1);
    // Volume set identifier: the unique time value, a fixed tag and the volume name.
    d[72] = 8;
    CRecordingDate::GetRecordingTimeValue(reinterpret_cast<char*>(d + 73), 8);
    std::memcpy(d + 81, "TOVARQAV", 8);
    parameter->GetVolumeIdentifier_char(reinterpret_cast<char*>(d + 89), 110);
    d[199] = 127;
    for (int i = 198, steps = 0; steps < 110 && d[i] == ' '; --i, ++steps) {
        d[i] = 0;
        --d[199];
    }
    SetCharspec(d + 200);
    SetCharspec(d + 264);
    if (IsUDF250()) {
        d[344] = 0;
        parameter->GetApplicationIdentifier_shortRef(reinterpret_cast<char*>(d + 345), 31);
    }
    CRecordingDate::GetRecordingDateAndTime().Store(d + 376);
    SetImplementationIdentifier(d + 388);
    SetDescriptorTag(1, 496, location);
}

void CUDFPrimaryVolumeDescriptor::TimeStr2LTime(const char* text, LTime& out)
{
    char digits[9] = {};
    std::memcpy(digits, text, 8);
    unsigned long v = std::strtoul(digits, nullptr, 16);
    out.year = uint16_t((v & 0x7F) + 1980);
    out.month = uint8_t((v >> 7) & 0xF);
    out.day = uint8_t((v >> 11) & 0x1F);
    out.hour = uint8_t((v >> 16) & 0x1F);
    out.minute = uint8_t((v >> 21) & 0x3F);
    out.second = uint8_t(((v >> 27) & 0x1F) * 2);
}

void CUDFPrimaryVolumeDescriptor::LTime2TimeStr(const LTime& in, char* text)
{
    unsigned long year;
    if (in.year <= 79)
        year = in.year + 20u;
    else if (in.year <= 99)
        year = in.year - 80u;
    else if (in.year >= 1980)
        year = (in.year - 1980u) % 128;
    else
        year = 0;
    unsigned long v = (unsigned long)(in.second / 2 & 0x1F) << 27 | (unsigned long)(in.minute & 0x3F) << 21 |
                      (unsigned long)(in.hour & 0x1F) << 16 | (unsigned long)(in.day & 0x1F) << 11 |
                      (unsigned long)(in.month & 0xF) << 7 | (year & 0x7F);
    char digits[20];
    std::snprintf(digits, sizeof digits, "%08lx", v & 0xFFFFFFFFUL);
    std::memcpy(text, digits, 8);
}

void CUDFPrimaryVolumeDescriptor::Get_VolumeSetIdentifier_Time(LTime& out) const
{
    char digits[9] = {};
    std::memcpy(digits, m_pDescriptor + 73, 8);
    unsigned long v = std::strtoul(digits, nullptr, 16);
    out.year = uint16_t(v & 0x7F);
    out.month = uint8_t((v >> 7) & 0xF);
    out.day = uint8_t((v >> 11) & 0x1F);
    out.hour = uint8_t((v >> 16) & 0x1F);
    out.minute = uint8_t((v >> 21) & 0x3F);
    out.second = uint8_t(((v >> 27) & 0x1F) * 2);
}

void CUDFPrimaryVolumeDescriptor::Set_VolumeSetIdentifier_Time(const LTime& in)
{
    unsigned long v = (unsigned long)(in.second / 2 & 0x1F) << 27 | (unsigned long)(in.minute & 0x3F) << 21 |
                      (unsigned long)(in.hour & 0x1F) << 16 | (unsigned long)(in.day & 0x1F) << 11 |
                      (unsigned long)(in.month & 0xF) << 7 | (unsigned long)(in.year & 0x7F);
    char digits[20];
    std::snprintf(digits, sizeof digits, "%08lx", v);
    std::memcpy(m_pDescriptor + 73, digits, 8);
}

// ---- implementation use volume descriptor ----

void CUDFImpUseVolumeDescriptor::SetValuesFromFiles(uint32_t location, CUDFParameter* parameter,
                                                    uint32_t sequenceNumber)
{
    m_pParameter = parameter;
    uint8_t* d = m_pDescriptor;
    std::memset(d, 0, 512);
    m_nLength = 512;
    m_nLocation = location;
    PutLE32(d + 16, sequenceNumber);
    SetUDFIdentifier(d + 20, "*UDF LV Info");
    SetCharspec(d + 52);
    parameter->GetVolumeIdentifier_dstring(reinterpret_cast<char*>(d + 116), 128);
    parameter->GetLVInfo1_dstring(reinterpret_cast<char*>(d + 244), 36);
    parameter->GetLVInfo2_dstring(reinterpret_cast<char*>(d + 280), 36);
    parameter->GetLVInfo3_dstring(reinterpret_cast<char*>(d + 316), 36);
    SetImplementationIdentifier(d + 352);
    SetDescriptorTag(4, 496, location);
}

// ---- partition descriptor ----

void CUDFPartitionDescriptor::SetValuesFromFiles(uint32_t location, CUDFParameter* parameter, uint32_t sequenceNumber,
                                                 uint32_t partitionStart, uint32_t partitionLength)
{
    m_pParameter = parameter;
    uint8_t* d = m_pDescriptor;
    std::memset(d, 0, 512);
    m_nLength = 512;
    m_nLocation = location;
    PutLE32(d + 16, sequenceNumber);
    PutLE16(d + 20, 1); // allocated
    PutLE16(d + 22, 0);
    d[24] = IsUDF250() ? 0 : 2;
    PutText(d + 25, IsUDF250() ? "+NSR03" : "+NSR02");
    PutLE32(d + 184, 1); // read-only
    PutLE32(d + 188, partitionStart);
    PutLE32(d + 192, partitionLength);
    SetImplementationIdentifier(d + 196);
    SetDescriptorTag(5, 496, location);
}

// ---- logical volume descriptors ----

namespace {

void FillLogicalVolumeCommon(CUDFDescriptor& lvd, CUDFParameter* parameter, uint32_t sequenceNumber,
                             uint32_t integritySequence, uint16_t fsdPartition, uint32_t mapTableLength, uint32_t maps)
{
    uint8_t* d = lvd.m_pDescriptor;
    PutLE32(d + 16, sequenceNumber);
    CUDFDescriptor::SetCharspec(d + 20);
    parameter->GetVolumeIdentifier_dstring(reinterpret_cast<char*>(d + 84), 128);
    PutLE32(d + 212, 2048);
    lvd.SetDomainIdentifier(d + 216);
    PutLongAD(d + 248, 4096, 0, fsdPartition);
    PutLE32(d + 264, mapTableLength);
    PutLE32(d + 268, maps);
    lvd.SetImplementationIdentifier(d + 272);
    PutExtent(d + 432, 4096, integritySequence);
    // Type 1 partition map: volume sequence number 1, partition 0.
    d[440] = 1;
    d[441] = 6;
    PutLE16(d + 442, 1);
    PutLE16(d + 444, 0);
}

} // namespace

void CUDFLogicalVolumeDescriptor::SetValuesFromFiles(uint32_t location, CUDFParameter* parameter,
                                                     uint32_t sequenceNumber, uint32_t integritySequence)
{
    m_pParameter = parameter;
    std::memset(m_pDescriptor, 0, 512);
    m_nLength = 446;
    m_nLocation = location;
    FillLogicalVolumeCommon(*this, parameter, sequenceNumber, integritySequence, 0, 6, 1);
    SetDescriptorTag(6, 430, location);
}

void CUDFLogicalVolumeDescriptor_250::SetValuesFromFiles(uint32_t location, CUDFParameter* parameter,
                                                         uint32_t sequenceNumber, uint32_t integritySequence,
                                                         uint32_t metadataFile, uint32_t metadataMirrorFile, uint32_t,
                                                         uint32_t metadataBitmapFile)
{
    m_pParameter = parameter;
    uint8_t* d = m_pDescriptor;
    std::memset(d, 0, 512);
    m_nLength = 510;
    m_nLocation = location;
    FillLogicalVolumeCommon(*this, parameter, sequenceNumber, integritySequence, 1, 70, 2);
    // Type 2 metadata partition map.
    uint8_t* m = d + 446;
    m[0] = 2;
    m[1] = 64;
    SetUDFIdentifier(m + 4, "*UDF Metadata Partition");
    PutLE16(m + 36, 1);
    PutLE16(m + 38, 0);
    PutLE32(m + 40, metadataFile);
    PutLE32(m + 44, metadataMirrorFile);
    PutLE32(m + 48, metadataBitmapFile);
    PutLE32(m + 52, 32);
    PutLE16(m + 56, 32);
    m[58] = 1; // duplicate metadata
    SetDescriptorTag(6, 494, location);
}

// ---- unallocated space and terminating descriptors ----

void CUDFUnallocatedSpaceDescriptor::SetValuesFromFiles(uint32_t location, uint32_t sequenceNumber)
{
    std::memset(m_pDescriptor, 0, 512);
    m_nLength = 24;
    m_nLocation = location;
    PutLE32(m_pDescriptor + 16, sequenceNumber);
    PutLE32(m_pDescriptor + 20, 0);
    SetDescriptorTag(7, 8, location);
}

void CUDFTerminatingDescriptor::SetValuesFromFiles(uint32_t location)
{
    std::memset(m_pDescriptor, 0, 512);
    m_nLength = 512;
    m_nLocation = location;
    m_nPartitionBlock = 0;
    m_bInPartition = false;
    SetDescriptorTag(8, 496, location);
}

void CUDFTerminatingDescriptor::SetValuesFromFiles(uint32_t sector, uint32_t partitionBlock)
{
    std::memset(m_pDescriptor, 0, 512);
    m_nLength = 512;
    m_nLocation = sector;
    m_nPartitionBlock = partitionBlock;
    m_bInPartition = true;
    SetDescriptorTag(8, 496, partitionBlock);
}

int CUDFTerminatingDescriptor::GetValuesIntoBuffer0(uint8_t** sectors)
{
    std::memset(sectors[0], 0, 2048);
    std::memcpy(sectors[0], m_pDescriptor, size_t(m_nLength));
    return 1;
}

// ---- integrity descriptors ----

namespace {

size_t HeapBytesFromTag(const uint8_t* data) { return size_t(GetLE16(data + 10)) + 16; }

} // namespace

void CUDFLVIntegrityDescriptor::SetValuesFromFiles(uint32_t location, CUDFParameter* parameter, uint64_t nextUniqueID,
                                                   uint32_t partitionSize, uint32_t numberOfFiles,
                                                   uint32_t numberOfDirectories)
{
    m_pParameter = parameter;
    AllocateHeap(134);
    uint8_t* d = m_pDescriptor;
    m_nLength = 134;
    m_nLocation = location;
    CRecordingDate::GetRecordingDateAndTime().Store(d + 16);
    PutLE32(d + 28, 1); // close
    PutLE64(d + 40, uint32_t(nextUniqueID));
    PutLE32(d + 72, 1);
    PutLE32(d + 76, 46);
    PutLE32(d + 80, 0);
    PutLE32(d + 84, partitionSize);
    SetImplementationIdentifier(d + 88);
    PutLE32(d + 120, numberOfFiles);
    PutLE32(d + 124, numberOfDirectories);
    PutLE16(d + 128, 0x0102);
    PutLE16(d + 130, 0x0102);
    PutLE16(d + 132, 0x0102);
    SetDescriptorTag(9, 118, location);
}

size_t CUDFLVIntegrityDescriptor::BytesToRead(const uint8_t* data) const { return HeapBytesFromTag(data); }

void CUDFLVIntegrityDescriptor_250::SetValuesFromFiles(uint32_t location, CUDFParameter* parameter,
                                                       uint64_t nextUniqueID, uint32_t partition0Size,
                                                       uint32_t partition1Size, uint32_t numberOfFiles,
                                                       uint32_t numberOfDirectories)
{
    m_pParameter = parameter;
    AllocateHeap(142);
    uint8_t* d = m_pDescriptor;
    m_nLength = 142;
    m_nLocation = location;
    CRecordingDate::GetRecordingDateAndTime().Store(d + 16);
    PutLE32(d + 28, 1);
    PutLE64(d + 40, uint32_t(nextUniqueID));
    PutLE32(d + 72, 2);
    PutLE32(d + 76, 46);
    PutLE32(d + 80, 0);
    PutLE32(d + 84, 0);
    PutLE32(d + 88, partition0Size);
    PutLE32(d + 92, partition1Size);
    SetImplementationIdentifier(d + 96);
    PutLE32(d + 128, numberOfFiles);
    PutLE32(d + 132, numberOfDirectories);
    PutLE16(d + 136, 0x0250);
    PutLE16(d + 138, 0x0250);
    PutLE16(d + 140, 0x0250);
    SetDescriptorTag(9, 126, location);
}

size_t CUDFLVIntegrityDescriptor_250::BytesToRead(const uint8_t* data) const { return HeapBytesFromTag(data); }

void CUDFSpaceBitmapDescriptor_250::SetValuesFromFiles(uint32_t sector, uint32_t partitionBlock,
                                                       CUDFParameter* parameter, uint32_t blocks)
{
    m_pParameter = parameter;
    uint32_t bytes = (blocks + 7) / 8;
    AllocateHeap(24 + size_t(bytes));
    m_nLength = int32_t(24 + bytes);
    m_nLocation = sector;
    m_nPartitionBlock = partitionBlock;
    m_bInPartition = true;
    PutLE32(m_pDescriptor + 16, blocks);
    PutLE32(m_pDescriptor + 20, bytes);
    SetDescriptorTag(264, bytes + 8, partitionBlock);
}

size_t CUDFSpaceBitmapDescriptor_250::BytesToRead(const uint8_t* data) const { return HeapBytesFromTag(data); }

// ---- file set descriptor ----

void CUDFFileSetDescriptor::SetValuesFromFiles(uint32_t sector, uint32_t partitionBlock, CUDFParameter* parameter,
                                               uint32_t rootBlock)
{
    m_pParameter = parameter;
    uint8_t* d = m_pDescriptor;
    std::memset(d, 0, 512);
    m_nLength = 512;
    m_nLocation = sector;
    m_nPartitionBlock = partitionBlock;
    m_bInPartition = true;
    CRecordingDate::GetRecordingDateAndTime().Store(d + 16);
    PutLE16(d + 28, 3);
    PutLE16(d + 30, 3);
    PutLE32(d + 32, 1);
    PutLE32(d + 36, 1);
    PutLE32(d + 40, 0);
    PutLE32(d + 44, 0);
    SetCharspec(d + 48);
    parameter->GetVolumeIdentifier_dstring(reinterpret_cast<char*>(d + 112), 128);
    SetCharspec(d + 240);
    parameter->GetVolumeIdentifier_dstring(reinterpret_cast<char*>(d + 304), 32);
    PutLongAD(d + 400, 2048, rootBlock, IsUDF250() ? 1 : 0);
    SetDomainIdentifier(d + 416);
    SetDescriptorTag(256, 496, partitionBlock);
}

int CUDFFileSetDescriptor::GetValuesIntoBuffer0(uint8_t** sectors)
{
    std::memset(sectors[0], 0, 2048);
    std::memcpy(sectors[0], m_pDescriptor, size_t(m_nLength));
    return 1;
}
