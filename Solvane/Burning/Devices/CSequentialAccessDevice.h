// Tape devices: the SSC command set on the SCSI access object (USequentialAccessDevice), the tape
// device of the device family that raises every failure as a device error (CSequentialAccessDevice,
// with the model class CQuantumDLT), and the drive-less device that writes each tape file into a
// folder on disk (CSADDummy, "Tape Output to Files"), one sub-folder per layer.
#pragma once

#include "Burning/Devices/CDevice.h"
#include "Burning/Devices/UAnyDevice.h"

#include <cstdint>
#include <string>

class LRealFile;

// The tape condition a command ended in.
enum eConditionFlags : int32_t {
    kCondNone = 0,
    kCondIncorrectLength = 1,
    kCondFilemark = 2,
    kCondSetmark = 3,
    kCondEndOfData = 4,
    kCondBeginningOfMedium = 5,
    kCondEndOfMedium = 6,
};

enum eSpaceCode : uint8_t { kSpaceBlocks = 0, kSpaceFilemarks = 1, kSpaceSequentialFilemarks = 2, kSpaceEndOfData = 3 };

// As MODE SENSE(6) returns it: header and one block descriptor.
struct tMode_6_Header {
    uint8_t modeDataLength = 0;
    uint8_t mediumType = 0;
    uint8_t deviceSpecific = 0; // bit 7 write protected, bits 6-4 buffered mode
    uint8_t blockDescriptorLength = 0;
    uint8_t densityCode = 0;
    uint8_t numberOfBlocks[3] = {};
    uint8_t reserved = 0;
    uint8_t blockLength[3] = {};

    void ToBytes(uint8_t out[12]) const;
    void FromBytes(const uint8_t in[12]);
};

// The data compression mode page (0x0F).
struct tDataCompressionPage {
    uint8_t bytes[16] = {};
    bool DCE() const { return bytes[2] & 0x80; }
    bool DCC() const { return bytes[2] & 0x40; }
    void SetDCE(bool on) { bytes[2] = uint8_t(on ? bytes[2] | 0x80 : bytes[2] & ~0x80); }
};

class USequentialAccessDevice : public UAnyDevice {
public:
    using UAnyDevice::UAnyDevice;

    int32_t Rewind(bool immediate);
    int32_t Load(bool load, bool immediate);
    int32_t WriteFilemarks(uint32_t count, bool immediate);
    int32_t ReadBlock(eConditionFlags& condition, long& length, void* data);
    int32_t ReadRecord(eConditionFlags& condition, long& length, void* data);
    int32_t WriteRecord(eConditionFlags& condition, long& length, void* data);
    int32_t WriteBlocks(eConditionFlags& condition, long& length, void* data, uint32_t count);
    int32_t Space(eConditionFlags& condition, eSpaceCode code, long count);
    int32_t Erase(bool longErase, bool immediate);
    int32_t AllowMediumRemoval(bool allow);
    int32_t Locate(uint32_t block, bool);
    int32_t Verify(uint32_t count, bool immediate);
    int32_t SendDiagnostic(uint8_t byte1, void* data, long length);
    int32_t ReceiveDiagnosticResults(void* data, long& length);
    int32_t GetModePage(tMode_6_Header& header, uint8_t page, long* length, void* out);
    int32_t SetModePage(const tMode_6_Header& header, long headerLength, uint8_t page, long* length,
                        const void* pageData);
    int32_t GetWriteProtectionInfo(tMode_6_Header& header);
    int32_t GetDataCompressionPage(tMode_6_Header& header, tDataCompressionPage& page);
    int32_t SetDataCompressionPage(const tMode_6_Header& header, const tDataCompressionPage& page);
    // Applies the condition rule to the last sense data; returns sense byte 2.
    int32_t CheckCondition(eConditionFlags& condition);

private:
    int32_t ConditionRule(int32_t status, eConditionFlags& condition);
};

class CSequentialAccessDevice : public CDevice {
public:
    CSequentialAccessDevice(USequentialAccessDevice* access, EFormatterDeviceType classId);
    ~CSequentialAccessDevice() override;

    static CSequentialAccessDevice* CreateSequentialAccessDevice(const std::string& guid, const std::string& vendor,
                                                                 const std::string& product,
                                                                 const std::string& revision,
                                                                 const std::string& interconnect,
                                                                 int16_t peripheralDeviceType);
    static void DeleteSequentialAccessDevice(CSequentialAccessDevice* device);

    // 0 ready, 1 becoming ready, 2 not ready, 3 error.
    virtual int TestUnitReady();
    virtual bool CanCompress();
    virtual void DoCompress(bool enable);
    virtual bool IsMediaWriteProtected();
    virtual uint8_t GetMediaType();
    virtual bool SupportsVariableBlocksize() { return true; }
    virtual void SetBlockSize(long size, bool fixed);
    virtual void Rewind();
    virtual void ReadFilemark();
    virtual void WriteFilemark(bool immediate);
    virtual eConditionFlags ReadRecord(long& length, void* data);
    virtual eConditionFlags ReadBlock(long& length, void* data);
    virtual void WriteRecord(long length, void* data);
    virtual void WriteBlocks(long length, void* data, unsigned long count);
    virtual void WriteBlock(long length, void* data, long blockSize, bool fixed);

    bool EjectMediumBeforeUse() override { return false; }
    void Eject(bool immediate) override;
    // Ejects the tape; false when the drive would not.
    bool TryEject();
    bool IsReady() override;
    void ThrowIfErr(long result, int16_t key = 0, int16_t asc = 0, int16_t ascq = 0) override;
    bool SupportsCSS() const override { return true; }
    bool SupportsMacrovision() const override { return true; }
    bool SupportsCGMS() const override { return true; }
    bool Supports2054ByteBlocks() const override { return true; }
    bool SupportsDualLayer() const override { return true; }

protected:
    USequentialAccessDevice* Access() const { return static_cast<USequentialAccessDevice*>(mAccess); }
};

class CQuantumDLT : public CSequentialAccessDevice {
public:
    using CSequentialAccessDevice::CSequentialAccessDevice;
};

// A sequential-access device without a drive: it is never opened, the tape operations do nothing,
// and the labels (written with WriteBlock) are dropped; subclasses say where files and records go.
class CDrivelessSequentialDevice : public CSequentialAccessDevice {
public:
    explicit CDrivelessSequentialDevice(EFormatterDeviceType classId) : CSequentialAccessDevice(nullptr, classId) {}

    void StartDeviceAccess(int16_t = 0, int = 0) override {}
    void StopDeviceAccess() override {}
    void StopFileAccess() override {}
    void Eject(bool) override {}
    void Rewind() override {}
    void ReadFilemark() override {}
    void WriteFilemark(bool) override {}
    void SetBlockSize(long, bool) override {}
    void DoCompress(bool) override {}
    void WriteBlock(long, void*, long, bool) override {}
    bool IsReady() override { return true; }
    int TestUnitReady() override { return 0; }
    bool CanCompress() override { return false; }
    bool IsMediaWriteProtected() override { return false; }
    uint8_t GetMediaType() override { return 0; }
    eConditionFlags ReadRecord(long&, void*) override { return kCondNone; }
    eConditionFlags ReadBlock(long&, void*) override { return kCondNone; }
    void GetBusDescriptor(unsigned char* out) override { out[0] = 0; }
};

class CSADDummy : public CDrivelessSequentialDevice {
public:
    CSADDummy();
    ~CSADDummy() override;

    static CSADDummy* CreateDummySequentialAccessDevice();
    static void DeleteDummySequentialAccessDevice(CSADDummy* device);

    void InitialDeviceAccess(int layer) override;
    void StartFileAccess(const unsigned char* name, int16_t) override;
    void StopFileAccess() override;
    void WriteRecord(long length, void* data) override;
    void WriteBlocks(long length, void* data, unsigned long count) override;
    void GetDescriptor(unsigned char* out) override;

    // Reading a tape-image folder back: the layer's folder stands for a tape (it is never made here,
    // kFileNotFoundErr when it is missing) and each of its files for a tape file; records are read
    // from the open file, and its end reads as a tape mark.
    void SelectLayerForReading(int layer);
    // false when the layer has no file of that name (one path component only).
    bool OpenFileForReading(const std::string& name);
    eConditionFlags ReadRecord(long& length, void* data) override;
    eConditionFlags ReadBlock(long& length, void* data) override { return ReadRecord(length, data); }

    const std::string& GetLayerFolder() const { return mLayerFolder; }

private:
    LRealFile* mFile = nullptr;
    std::string mLayerFolder; // empty before the first layer
};
