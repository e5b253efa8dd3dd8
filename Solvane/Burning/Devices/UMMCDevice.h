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

    int32_t ReadCapacity(void* block8);
    // The disc's OPC table entries (8 bytes each): at most count are copied; count becomes the number copied.
    int32_t ReadOPCTable(void* entries, int& count);
    int32_t ReadTrackInformation(void* block28, uint32_t track);
    int32_t ReadTrackInformationLBA(void* block28, uint32_t lba);
    int32_t ReadTOC(uint8_t format, uint8_t track, uint16_t length, void* buffer);
    int32_t SendCUESheet(const void* sheet, uint32_t length);
    // FORMAT UNIT with one format descriptor (FOV and Immed set).
    int32_t Format(uint8_t formatType, uint32_t blocks, uint32_t parameter, bool withData);
    int32_t ReadFormatCapacities(uint16_t length, void* buffer);
    int32_t Verify(uint32_t lba, bool immediate);
    // count blocks from lba; flags 0 chooses the flags by the block size (2048, 2056, 2352; else -50).
    // A recovered error counts as success; another check condition answers its ASC (2 without one).
    int32_t ReadCD(void* buffer, int32_t lba, int32_t count, uint32_t blockSize, uint8_t flags, uint8_t subchannel,
                   int retries);
    int32_t GetWriteParametersPage(void* page56);
    int32_t GetCapabilitiesAndStatusPage(void* page22);
    // What kind of device answers: a CD-ROM class device, one that reads a DVD kind, a CD recorder.
    bool IsCDROM();
    bool IsDVDDevice();
    bool IsMMCCDRecorder();

    // Evaluations of GET CONFIGURATION data.
    static uint16_t GetCurrentProfile(const uint8_t* configuration);
    static bool IsInCurrentProfile(uint16_t profile, const uint8_t* configuration, uint32_t length);
    // The number of feature descriptors in the data, and the one at index (null past the end); length
    // is what the buffer holds.
    static uint32_t GetNumberOfConfigurations(const uint8_t* configuration, uint32_t length);
    static const uint8_t* ExtractFeature(const uint8_t* configuration, uint32_t length, uint32_t index);

    static constexpr uint32_t kLongTimeout = 0x0FFFFFFF;
    static constexpr uint32_t kBlankDiscTimeout = 432000;
    static constexpr uint32_t kShortTimeout = 32000;

private:
    int32_t ReadTrackInformationBy(uint8_t addressType, uint32_t number, void* block28);
};
