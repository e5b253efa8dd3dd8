// One SCSI device as the device layer sees it: found by its address, opened for exclusive use,
// commands sent with or without a data phase, the sense data of the last command kept.
// The command sets (MMC, SSC) derive from it and build their blocks on SendCmd, SendData, GetData.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Platform { class ScsiTransport; }

using tDeviceSyncMode = int;

class UAnyDevice {
public:
    // guid: the device's address in the registry (its pass-through node).
    UAnyDevice(std::string guid, std::string vendor, std::string product, std::string revision,
               std::string interconnect, int16_t peripheralDeviceType);
    virtual ~UAnyDevice();
    UAnyDevice(const UAnyDevice&) = delete;
    UAnyDevice& operator=(const UAnyDevice&) = delete;

    // 0, or a negative error (no such device, busy); the caller turns it into a device error.
    int32_t StartDeviceAccess();
    int32_t StopDeviceAccess();

    // Time-outs count units of 16 ms (0: none given). Results: SCSI status or a negative error.
    int32_t SendCmd(const uint8_t* cdb, uint8_t cdbLength, uint32_t timeout, tDeviceSyncMode = 0);
    int32_t SendData(uint32_t length, const void* data, const uint8_t* cdb, uint8_t cdbLength, uint32_t timeout,
                     tDeviceSyncMode = 0);
    int32_t GetData(uint32_t& length, void* data, const uint8_t* cdb, uint8_t cdbLength, tDeviceSyncMode,
                    uint16_t timeout);
    int32_t TestUnitReady();

    void GetSenseQ(int16_t* key, int16_t* asc, int16_t* ascq) const;
    const uint8_t* SenseData() const { return mSense; }
    void GetDeviceIdentString(unsigned char* out) const;
    static void MakeIDString(unsigned char* out, long identifier);
    int16_t GetDeviceBusType() const;

    int32_t Inquiry(void* buffer, uint8_t allocationLength, bool flag);
    int32_t GetModePage(void* destination, uint8_t page, uint32_t length);
    int32_t SetModePage(const uint8_t* page);
    int32_t WriteBuffer(uint8_t mode, uint8_t bufferId, uint32_t offset, uint32_t length, const void* data);
    int32_t ReadBuffer(uint8_t mode, uint8_t bufferId, uint32_t offset, uint32_t& length, void* data);

    const std::string& GetGUID() const { return mGUID; }
    const std::string& GetVendor() const { return mVendor; }
    const std::string& GetProduct() const { return mProduct; }
    int16_t GetPeripheralDeviceType() const { return mPeripheralDeviceType; }
    bool IsAccessing() const { return mAccess; }

    // The status code that the command builders read as success.
    static constexpr int32_t kStatusSuccess = 5;

private:
    int32_t Run(const uint8_t* cdb, uint8_t cdbLength, int direction, void* data, uint32_t& length,
                uint32_t timeoutMs);

    int16_t mPeripheralDeviceType;
    std::string mGUID;
    std::string mVendor;
    std::string mProduct;
    std::string mRevision;
    std::string mInterconnect;
    std::unique_ptr<Platform::ScsiTransport> mTransport;
    uint8_t mSense[18];
    bool mAccess = false;
};
