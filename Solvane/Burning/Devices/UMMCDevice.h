// The multimedia (MMC) commands a DVD recorder needs for writing a disc directly: the command
// blocks, laid out as the MMC standard lays them out (most significant byte first), sent through
// the SCSI access object. Results are the SCSI status (0 and 5 are success) or a negative error.
// Time-outs are in units of 16 ms.
#pragma once

#include "Burning/Devices/UAnyDevice.h"

#include <cstdint>

enum eDVDStructureFormatCode : uint8_t {
    kDVDStructurePhysical = 0x00,
    kDVDStructureCopyright = 0x05,
    kDVDStructureDiscControlBlocks = 0x09,
    kDVDStructurePreRecorded = 0x0E,
    kDVDStructureTimestamp = 0x0F,
    kDVDStructureWriteProtection = 0xC0,
};

enum eFeatureCode : uint16_t { kFeatureProfileList = 0x0000, kFeatureFormattable = 0x0023 };

enum EProfiles : uint16_t {
    kProfileDVDROM = 0x10,
    kProfileDVDRSequential = 0x11,
    kProfileDVDRAM = 0x12,
    kProfileDVDRWRestricted = 0x13,
    kProfileDVDRWSequential = 0x14,
};

enum EBlankOptions : uint8_t { kBlankDisc = 0, kBlankMinimal = 1, kBlankTrack = 2 };

class UMMCDevice : public UAnyDevice {
public:
    using UAnyDevice::UAnyDevice;

    int32_t PreventAllowMediumRemoval(bool prevent, bool persistent);
    int32_t StartStopUnit(bool loadEject, bool start);
    int32_t GetConfiguration(uint16_t feature, void* buffer, uint16_t length);
    int32_t GetCurrentConfiguration(void* buffer, uint16_t length);
    int32_t ReadDiscInformation(void* block34);
    int32_t ReadTrackRZone(uint8_t addressType, uint32_t number, void* descriptor36);
    int32_t ReadBufferCapacity(uint32_t* total, uint32_t* free);
    int32_t ReadDVDStructure(uint8_t format, uint8_t layer, uint32_t address, void* buffer, uint16_t length);
    // Sets the first two bytes of data to length − 2 before sending.
    int32_t SendDVDStructure(uint8_t format, void* data, uint16_t length);
    int32_t ReserveTrackRZone(uint32_t blocks);
    int32_t Blank(EBlankOptions type, uint32_t address, bool immediate);
    int32_t CloseSession(bool immediate);
    int32_t CloseTrack(uint16_t track, bool immediate);
    int32_t Read(uint32_t lba, uint32_t& length, void* buffer);
    int32_t Write(uint32_t lba, uint32_t length, const void* data);
    int32_t GetPerformance(uint8_t type, uint8_t dataType, uint32_t lba, uint16_t maxDescriptors, void* buffer,
                           uint32_t length);

    // Evaluations of GET CONFIGURATION data.
    static uint16_t GetCurrentProfile(const uint8_t* configuration);
    static bool IsInCurrentProfile(uint16_t profile, const uint8_t* configuration, uint32_t length);

    static constexpr uint32_t kLongTimeout = 0x0FFFFFFF;
    static constexpr uint32_t kBlankDiscTimeout = 432000;
    static constexpr uint32_t kShortTimeout = 32000;
};
