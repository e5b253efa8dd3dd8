#include "Burning/Devices/UAnyDevice.h"

#include "Devices/ScsiTransport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

UAnyDevice::UAnyDevice(std::string guid, std::string vendor, std::string product, std::string revision,
                       std::string interconnect, int16_t peripheralDeviceType)
    : mPeripheralDeviceType(peripheralDeviceType), mGUID(std::move(guid)), mVendor(std::move(vendor)),
      mProduct(std::move(product)), mRevision(std::move(revision)), mInterconnect(std::move(interconnect))
{
    std::memset(mSense, 0, sizeof mSense);
}

UAnyDevice::~UAnyDevice()
{
    if (mTransport)
        mTransport->close();
}

int32_t UAnyDevice::StartDeviceAccess()
{
    mAccess = true;
    if (!mTransport)
        mTransport = Platform::makeScsiTransport(mGUID);
    // A device that has gone is an error of this access, never the end of the process.
    int32_t err = mTransport ? mTransport->open() : Platform::kScsiNoDeviceErr;
    if (err != 0)
        std::fprintf(stderr, "Opening %s for exclusive access failed: %d\n", mGUID.c_str(), int(err));
    return err;
}

int32_t UAnyDevice::StopDeviceAccess()
{
    if (mTransport)
        mTransport->close();
    mTransport.reset();
    mAccess = false;
    return 0;
}

int32_t UAnyDevice::Run(const uint8_t* cdb, uint8_t cdbLength, int direction, void* data, uint32_t& length,
                        uint32_t timeoutMs)
{
    std::memset(mSense, 0, sizeof mSense);
    if (!mTransport || !mTransport->isOpen())
        return -36; // no task without an open device
    Platform::ScsiCommand command;
    command.cdb = cdb;
    command.cdbLength = cdbLength;
    command.direction = direction == 1   ? Platform::ScsiDirection::ToDevice
                        : direction == 2 ? Platform::ScsiDirection::FromDevice
                                         : Platform::ScsiDirection::None;
    command.data = data;
    command.length = direction == 0 ? 0 : length;
    command.timeoutMs = timeoutMs;
    Platform::ScsiResult result = mTransport->execute(command);
    std::memcpy(mSense, result.sense, sizeof mSense);
    if (result.error != 0)
        return result.error;
    if (direction == 2)
        length = result.transferred;
    return result.status;
}

int32_t UAnyDevice::SendCmd(const uint8_t* cdb, uint8_t cdbLength, uint32_t timeout, tDeviceSyncMode)
{
    uint32_t length = 0;
    return Run(cdb, cdbLength, 0, nullptr, length, timeout << 4);
}

int32_t UAnyDevice::SendData(uint32_t length, const void* data, const uint8_t* cdb, uint8_t cdbLength,
                             uint32_t timeout, tDeviceSyncMode)
{
    return Run(cdb, cdbLength, 1, const_cast<void*>(data), length, timeout << 4);
}

int32_t UAnyDevice::GetData(uint32_t& length, void* data, const uint8_t* cdb, uint8_t cdbLength, tDeviceSyncMode,
                            uint16_t timeout)
{
    return Run(cdb, cdbLength, 2, data, length, uint32_t(timeout) << 4);
}

int32_t UAnyDevice::TestUnitReady()
{
    const uint8_t cdb[6] = {0, 0, 0, 0, 0, 0};
    uint32_t length = 0;
    return Run(cdb, 6, 0, nullptr, length, 5000);
}

void UAnyDevice::GetSenseQ(int16_t* key, int16_t* asc, int16_t* ascq) const
{
    if (key)
        *key = mSense[2];
    if (asc)
        *asc = mSense[12];
    if (ascq)
        *ascq = mSense[13];
}

void UAnyDevice::GetDeviceIdentString(unsigned char* out) const
{
    // Vendor, one blank, product; each part at most 127 characters of 8-bit text.
    std::string text = mVendor.substr(0, 127) + " " + mProduct.substr(0, 127);
    size_t n = std::min<size_t>(text.size(), 255);
    out[0] = uint8_t(n);
    std::memcpy(out + 1, text.data(), n);
}

void UAnyDevice::MakeIDString(unsigned char* out, long) { out[0] = 0; }

int16_t UAnyDevice::GetDeviceBusType() const
{
    if (mInterconnect == "Calbrant")
        return 4;
    if (mInterconnect == "ATAPI")
        return 2;
    return 1;
}

int32_t UAnyDevice::Inquiry(void* buffer, uint8_t allocationLength, bool)
{
    const uint8_t cdb[6] = {0x12, 0, 0, 0, allocationLength, 0};
    uint32_t length = allocationLength;
    return GetData(length, buffer, cdb, 6, 0, 50);
}

int32_t UAnyDevice::GetModePage(void* destination, uint8_t page, uint32_t length)
{
    const uint8_t cdb[10] = {0x5A, 0x04, page, 0, 0, 0, 0, 0, 0xFE, 0};
    uint8_t buffer[254] = {};
    uint32_t got = sizeof buffer;
    int32_t status = GetData(got, buffer, cdb, 10, 0, 0);
    if (status == kStatusSuccess)
        status = 0;
    if (status != 0)
        return status;
    // Skip the 8-byte header and the block descriptors; never copy beyond what the buffer holds.
    uint32_t offset = 8u + ((uint32_t(buffer[6]) << 8) | buffer[7]);
    if (offset < sizeof buffer)
        std::memcpy(destination, buffer + offset, std::min<uint32_t>(length, uint32_t(sizeof buffer) - offset));
    return 0;
}

int32_t UAnyDevice::SetModePage(const uint8_t* page)
{
    uint32_t pageLength = uint32_t(page[1]) + 2;
    uint32_t total = 8 + pageLength;
    std::vector<uint8_t> list(total, 0);
    std::memcpy(list.data() + 8, page, pageLength);
    const uint8_t cdb[10] = {0x55, 0x10, 0, 0, 0, 0, 0, uint8_t(total >> 8), uint8_t(total), 0};
    int32_t status = SendData(total, list.data(), cdb, 10, 0x0FFFFFFF);
    return status == kStatusSuccess ? 0 : status;
}

int32_t UAnyDevice::WriteBuffer(uint8_t mode, uint8_t bufferId, uint32_t offset, uint32_t length, const void* data)
{
    const uint8_t cdb[10] = {0x3B, uint8_t(mode & 7), bufferId, uint8_t(offset >> 16), uint8_t(offset >> 8),
                             uint8_t(offset), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length), 0};
    int32_t status = SendData(length, data, cdb, 10, 32000);
    return status == kStatusSuccess ? 0 : status;
}

int32_t UAnyDevice::ReadBuffer(uint8_t mode, uint8_t bufferId, uint32_t offset, uint32_t& length, void* data)
{
    const uint8_t cdb[10] = {0x3C, uint8_t(mode & 7), bufferId, uint8_t(offset >> 16), uint8_t(offset >> 8),
                             uint8_t(offset), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length), 0};
    int32_t status = GetData(length, data, cdb, 10, 0, 0);
    return status == kStatusSuccess ? 0 : status;
}
