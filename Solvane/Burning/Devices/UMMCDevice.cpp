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

uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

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
            *total = Get32(data + 4);
        if (free)
            *free = Get32(data + 8);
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
    uint32_t dataLength = Get32(configuration) + 4;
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
