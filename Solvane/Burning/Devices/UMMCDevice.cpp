#include "Burning/Devices/UMMCDevice.h"

#include <algorithm>
#include <cstring>

namespace {

void Put16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

void Put32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

uint32_t GetUMMC32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

} // namespace

int32_t UMMCDevice::PreventAllowMediumRemoval(bool prevent, bool persistent)
{
    uint8_t cdb[6] = {0x1E, 0, 0, 0, uint8_t((persistent ? 2 : 0) | (prevent ? 1 : 0)), 0};
    return SendCmd(cdb, 6, kLongTimeout);
}

int32_t UMMCDevice::StartStopUnit(bool loadEject, bool start)
{
    uint8_t cdb[6] = {0x1B, 0, 0, 0, uint8_t((loadEject ? 2 : 0) | (start ? 1 : 0)), 0};
    return SendCmd(cdb, 6, kShortTimeout);
}

int32_t UMMCDevice::GetConfiguration(uint16_t feature, void* buffer, uint16_t length)
{
    uint8_t cdb[10] = {0x46, 2};
    Put16(cdb + 2, feature);
    Put16(cdb + 7, length);
    uint32_t n = length;
    return GetData(n, buffer, cdb, 10, 0, 0);
}

int32_t UMMCDevice::GetCurrentConfiguration(void* buffer, uint16_t length)
{
    uint8_t cdb[10] = {0x46, 1};
    Put16(cdb + 7, length);
    uint32_t n = length;
    return GetData(n, buffer, cdb, 10, 0, 0);
}

int32_t UMMCDevice::ReadDiscInformation(void* block34)
{
    uint8_t cdb[10] = {0x51};
    Put16(cdb + 7, 34);
    uint32_t n = 34;
    return GetData(n, block34, cdb, 10, 0, 0);
}

int32_t UMMCDevice::ReadTrackRZone(uint8_t addressType, uint32_t number, void* descriptor36)
{
    std::memset(descriptor36, 0, 36);
    uint8_t cdb[10] = {0x52, uint8_t(addressType & 3)};
    Put32(cdb + 2, number);
    Put16(cdb + 7, 36);
    uint32_t n = 36;
    return GetData(n, descriptor36, cdb, 10, 0, 0);
}

int32_t UMMCDevice::ReadBufferCapacity(uint32_t* total, uint32_t* free)
{
    uint8_t cdb[10] = {0x5C};
    Put16(cdb + 7, 12);
    uint8_t data[12] = {};
    uint32_t n = 12;
    int32_t result = GetData(n, data, cdb, 10, 0, 0);
    if (result == 0 || result == kStatusSuccess) {
        if (total)
            *total = GetUMMC32(data + 4);
        if (free)
            *free = GetUMMC32(data + 8);
    }
    return result;
}

int32_t UMMCDevice::ReadDVDStructure(uint8_t format, uint8_t layer, uint32_t address, void* buffer, uint16_t length)
{
    uint8_t cdb[12] = {0xAD};
    Put32(cdb + 2, address);
    cdb[6] = layer;
    cdb[7] = format;
    Put16(cdb + 8, length);
    uint32_t n = length;
    return GetData(n, buffer, cdb, 12, 0, 0);
}

int32_t UMMCDevice::SendDVDStructure(uint8_t format, void* data, uint16_t length)
{
    uint8_t cdb[12] = {0xBF};
    cdb[7] = format;
    Put16(cdb + 8, length);
    if (length >= 2)
        Put16(static_cast<uint8_t*>(data), uint32_t(length - 2));
    return SendData(length, data, cdb, 12, kLongTimeout);
}

int32_t UMMCDevice::ReserveTrackRZone(uint32_t blocks)
{
    uint8_t cdb[10] = {0x53};
    Put32(cdb + 5, blocks);
    return SendCmd(cdb, 10, kLongTimeout);
}

int32_t UMMCDevice::Blank(EBlankOptions type, uint32_t address, bool immediate)
{
    uint8_t cdb[12] = {0xA1, uint8_t((immediate ? 0x10 : 0) | (type & 7))};
    Put32(cdb + 2, address);
    return SendCmd(cdb, 12, type == kBlankDisc ? kBlankDiscTimeout : kShortTimeout);
}

int32_t UMMCDevice::CloseSession(bool immediate)
{
    uint8_t cdb[10] = {0x5B, uint8_t(immediate ? 1 : 0), 2};
    return SendCmd(cdb, 10, kShortTimeout);
}

int32_t UMMCDevice::CloseTrack(uint16_t track, bool immediate)
{
    uint8_t cdb[10] = {0x5B, uint8_t(immediate ? 1 : 0), 1};
    Put16(cdb + 4, track);
    return SendCmd(cdb, 10, kShortTimeout);
}

int32_t UMMCDevice::Read(uint32_t lba, uint32_t& length, void* buffer)
{
    uint8_t cdb[10] = {0x28};
    Put32(cdb + 2, lba);
    Put16(cdb + 7, length / 2048);
    return GetData(length, buffer, cdb, 10, 0, 0xFFFF);
}

int32_t UMMCDevice::Write(uint32_t lba, uint32_t length, const void* data)
{
    uint8_t cdb[10] = {0x2A};
    Put32(cdb + 2, lba);
    Put16(cdb + 7, length / 2048);
    return SendData(length, data, cdb, 10, kShortTimeout);
}

int32_t UMMCDevice::GetPerformance(uint8_t type, uint8_t dataType, uint32_t lba, uint16_t maxDescriptors,
                                   void* buffer, uint32_t length)
{
    uint8_t cdb[12] = {0xAC, dataType};
    Put32(cdb + 2, lba);
    Put16(cdb + 8, maxDescriptors);
    cdb[10] = type;
    return GetData(length, buffer, cdb, 12, 0, 0);
}

uint16_t UMMCDevice::GetCurrentProfile(const uint8_t* configuration)
{
    return uint16_t(configuration[6] << 8 | configuration[7]);
}

bool UMMCDevice::IsInCurrentProfile(uint16_t profile, const uint8_t* configuration, uint32_t length)
{
    // The profile-list feature follows the 8-byte header: code 0, additional length at byte 3.
    if (length < 12)
        return false;
    uint32_t dataLength = GetUMMC32(configuration) + 4;
    const uint8_t* feature = configuration + 8;
    uint32_t additional = feature[3];
    uint32_t end = std::min(length, dataLength);
    if (end < 12)
        return false;
    for (uint32_t i = 0; i < additional / 4; ++i) {
        uint32_t at = 12 + i * 4;
        if (at + 4 > end)
            break;
        if (uint16_t(configuration[at] << 8 | configuration[at + 1]) == profile)
            return configuration[at + 2] & 1;
    }
    return false;
}

namespace {

void Put24(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 16);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v);
}

constexpr int32_t kBadArgument = -50;
constexpr uint8_t kUMMCDeviceCheckCondition = 2;
constexpr uint8_t kPeripheralCDROM = 5;
constexpr uint32_t kOPCTableStart = 34;
constexpr uint32_t kOPCEntrySize = 8;
constexpr uint32_t kDiscInformationForOPC = 0xFF;

} // namespace

int32_t UMMCDevice::ReadCapacity(void* block8)
{
    uint8_t cdb[10] = {0x25};
    uint32_t n = 8;
    return GetData(n, block8, cdb, 10, 0, 0);
}

int32_t UMMCDevice::ReadOPCTable(void* entries, int& count)
{
    uint8_t cdb[10] = {0x51};
    Put16(cdb + 7, kDiscInformationForOPC);
    uint8_t data[512] = {};
    uint32_t n = kDiscInformationForOPC;
    int32_t result = GetData(n, data, cdb, 10, 0, 0);
    if (result != 0 && result != kStatusSuccess) {
        count = 0;
        return result;
    }
    // Never more than the requested disc information can hold.
    const uint32_t room = (kDiscInformationForOPC - kOPCTableStart) / kOPCEntrySize;
    const uint32_t copied = std::min({uint32_t(std::max(count, 0)), uint32_t(data[33]), room});
    std::memcpy(entries, data + kOPCTableStart, copied * kOPCEntrySize);
    count = int(copied);
    return 0;
}

int32_t UMMCDevice::ReadTrackInformationBy(uint8_t addressType, uint32_t number, void* block28)
{
    uint8_t cdb[10] = {0x52, addressType};
    Put32(cdb + 2, number);
    Put16(cdb + 7, 28);
    uint32_t n = 28;
    return GetData(n, block28, cdb, 10, 0, 0);
}

int32_t UMMCDevice::ReadTrackInformation(void* block28, uint32_t track) { return ReadTrackInformationBy(1, track, block28); }

int32_t UMMCDevice::ReadTrackInformationLBA(void* block28, uint32_t lba) { return ReadTrackInformationBy(0, lba, block28); }

int32_t UMMCDevice::ReadTOC(uint8_t format, uint8_t track, uint16_t length, void* buffer)
{
    uint8_t cdb[10] = {0x43, 0, uint8_t(format & 0x0F), 0, 0, 0, track};
    Put16(cdb + 7, length);
    uint32_t n = length;
    return GetData(n, buffer, cdb, 10, 0, 0);
}

int32_t UMMCDevice::SendCUESheet(const void* sheet, uint32_t length)
{
    uint8_t cdb[10] = {0x5D};
    Put24(cdb + 6, length);
    return SendData(length, sheet, cdb, 10, kLongTimeout);
}

int32_t UMMCDevice::Format(uint8_t formatType, uint32_t blocks, uint32_t parameter, bool withData)
{
    uint8_t cdb[6] = {0x04, uint8_t((withData ? 0x10 : 0) | 0x01), 0, 0, 0, 0};
    uint8_t list[12] = {0, 0x82, 0, 8};
    Put32(list + 4, blocks);
    list[8] = uint8_t(formatType << 2);
    Put24(list + 9, parameter);
    return SendData(sizeof list, list, cdb, 6, kShortTimeout);
}

int32_t UMMCDevice::ReadFormatCapacities(uint16_t length, void* buffer)
{
    uint8_t cdb[10] = {0x23};
    Put16(cdb + 7, length);
    uint32_t n = length;
    return GetData(n, buffer, cdb, 10, 0, 0);
}

int32_t UMMCDevice::Verify(uint32_t lba, bool immediate)
{
    uint8_t cdb[6] = {0x13, uint8_t(immediate ? 0x02 : 0)};
    Put24(cdb + 2, lba);
    return SendCmd(cdb, 6, kLongTimeout);
}

int32_t UMMCDevice::ReadCD(void* buffer, int32_t lba, int32_t count, uint32_t blockSize, uint8_t flags,
                           uint8_t subchannel, int retries)
{
    if (count == 0)
        return 0;
    if (count < 0)
        return kBadArgument;
    if (flags == 0) {
        switch (blockSize) {
        case 2048: flags = 0x10; break;
        case 2056: flags = 0x50; break;
        case 2352: flags = 0xF8; break;
        default: return kBadArgument;
        }
    }
    uint8_t cdb[12] = {0xBE};
    Put32(cdb + 2, uint32_t(lba));
    Put24(cdb + 6, uint32_t(count));
    cdb[9] = flags;
    cdb[10] = subchannel;
    int32_t result = 0;
    for (int attempt = 0; attempt <= std::max(retries, 0); ++attempt) {
        uint32_t n = uint32_t(count) * blockSize;
        result = GetData(n, buffer, cdb, 12, 0, 0xFFFF);
        if (result == 0 || result == kStatusSuccess)
            return 0;
        if (result == kUMMCDeviceCheckCondition) {
            const uint8_t* sense = SenseData();
            if ((sense[2] & 0x0F) == 1)
                return 0; // recovered
            result = sense[12] ? sense[12] : 2;
        }
    }
    return result;
}

int32_t UMMCDevice::GetWriteParametersPage(void* page56) { return GetModePage(page56, 0x05, 56); }

int32_t UMMCDevice::GetCapabilitiesAndStatusPage(void* page22) { return GetModePage(page22, 0x2A, 22); }

bool UMMCDevice::IsCDROM()
{
    uint8_t inquiry[36] = {};
    int32_t result = Inquiry(inquiry, sizeof inquiry, false);
    return (result == 0 || result == kStatusSuccess) && (inquiry[0] & 0x1F) == kPeripheralCDROM;
}

bool UMMCDevice::IsDVDDevice()
{
    uint8_t page[22] = {};
    // The read bits of DVD-ROM, DVD-R and DVD-RAM.
    return IsCDROM() && GetCapabilitiesAndStatusPage(page) == 0 && (page[2] & 0x38) != 0;
}

bool UMMCDevice::IsMMCCDRecorder()
{
    uint8_t capabilities[22] = {};
    uint8_t parameters[56] = {};
    return IsCDROM() && GetCapabilitiesAndStatusPage(capabilities) == 0 && (capabilities[3] & 0x01) != 0 &&
           GetWriteParametersPage(parameters) == 0;
}

uint32_t UMMCDevice::GetNumberOfConfigurations(const uint8_t* configuration, uint32_t length)
{
    uint32_t count = 0;
    while (ExtractFeature(configuration, length, count))
        ++count;
    return count;
}

const uint8_t* UMMCDevice::ExtractFeature(const uint8_t* configuration, uint32_t length, uint32_t index)
{
    if (!configuration || length < 8)
        return nullptr;
    // The data length counts from byte 4; never past what the buffer holds.
    const uint32_t end = std::min(length, GetUMMC32(configuration) + 4);
    uint32_t at = 8;
    for (uint32_t i = 0;; ++i) {
        if (at + 4 > end)
            return nullptr;
        const uint32_t size = 4u + configuration[at + 3];
        if (at + size > end)
            return nullptr;
        if (i == index)
            return configuration + at;
        at += size;
    }
}
