// The abstract device that output jobs write to: a recorder or tape drive reached through one SCSI
// access object (UAnyDevice), or a device without SCSI access that writes tape images to files.
// It fixes the operations every device offers, with neutral defaults, and turns every failing SCSI
// result into a device error thrown as CDeviceException.
#pragma once

#include <cstdint>

class UAnyDevice;
class COutputDevice;

// Class ids: which kind of output a device is (the output-job factory switches on them).
enum EFormatterDeviceType : int32_t {
    kDeviceTypeNone = 0,
    kDeviceTypeDVDRecorder = 4,
    kDeviceTypeDVDRAMRecorder = 6,
    kDeviceTypeAuthoringRecorder = 251,
    kDeviceTypeTapeDrive = 252,
    kDeviceTypeTapeFiles = 253,
    kDeviceTypeImageFile = 254,
    kDeviceTypeNonDVDRecorder = 255,
};

// Medium types of GetCurrentMediumType.
enum : int32_t {
    kMediumNone = 0,
    kMediumDVDROM = 1,
    kMediumDVDR = 2,
    kMediumDVDRModel = 3,
    kMediumDVDRAM = 4,
    kMediumDVDRW = 5,
    kMediumTape = 6,
};

constexpr int32_t kDeviceAccessErr = -9077;
constexpr uint32_t kNoMinimumCapacity = 0x7FFFFFFF;

class CDevice {
public:
    explicit CDevice(int16_t errorTableId) : CDevice(nullptr, errorTableId) {}
    CDevice(UAnyDevice* access, int16_t errorTableId);
    CDevice(UAnyDevice* access, EFormatterDeviceType classId, int16_t errorTableId);
    virtual ~CDevice();
    CDevice(const CDevice&) = delete;
    CDevice& operator=(const CDevice&) = delete;

    virtual void InitCurrentMediumType() {}
    virtual int32_t GetCurrentMediumType() const { return mCurrentMediumType; }
    virtual bool EjectMediumBeforeUse() { return true; }
    virtual int32_t SelectDestination() { return 0; }
    virtual int32_t GetInternalBufferSizeInKBytes() { return 0; }
    virtual uint32_t GetEstimatedTimeInSeconds(unsigned long) { return 0; }
    virtual void StartDeviceAccess(int16_t = 0, int = 0);
    virtual void InitialDeviceAccess(int) {}
    virtual void StopDeviceAccess();
    virtual bool CheckIfMediumValid() { return true; }
    virtual bool CheckIfSizeValid() { return true; }
    virtual void Eject(bool) {}
    virtual void SetMinimumCapacity(unsigned long capacity) { mMinimumCapacity = uint32_t(capacity); }
    // name: a counted string.
    virtual void StartFileAccess(const unsigned char*, int16_t) {}
    virtual void StopFileAccess() {}
    virtual void GetDescriptor(unsigned char* out);
    virtual void GetBusDescriptor(unsigned char* out) { out[0] = 0; }
    virtual void GetStatusDescriptor(unsigned char* out);
    virtual EFormatterDeviceType GetClassID() const { return mClassID; }
    virtual bool IsReady();
    // Throws the device error of a SCSI result (5 and 0 are success).
    virtual void ThrowIfErr(long result, int16_t key = 0, int16_t asc = 0, int16_t ascq = 0);
    virtual bool SupportsCSS() const { return false; }
    virtual bool SupportsMacrovision() const { return false; }
    virtual bool SupportsCGMS() const { return false; }
    virtual bool Supports2054ByteBlocks() const { return false; }
    virtual bool SupportsDualLayer() const { return false; }
    virtual bool IsNewTovarinDrive() const { return false; }
    virtual bool CanDoSimulationMode() const { return false; }
    virtual bool CanDoLosslessLinking() const { return false; }
    virtual void SetDebugging(bool on) { sDebugging = on; }
    virtual void FinishCreate() {}

    void XDevice(int16_t errorTableId);
    void IDevice() {}
    void IDevice(EFormatterDeviceType classId) { mClassID = classId; }
    void SetOutputDevice(COutputDevice* device) { mOutputDevice = device; }
    COutputDevice* GetOutputDevice() const { return mOutputDevice; }
    UAnyDevice* GetAccessObject() const { return mAccess; }
    int32_t CheckForDiskProxy() { return 0; }
    static bool AllowSpecialStuff() { return false; }
    uint32_t GetMinimumCapacity() const { return mMinimumCapacity; }

    // Empty for anything but a sense code (low byte 0xEE), which is described with this device's texts.
    void GetErrorDescriptor(unsigned char* out, long code);
    // The device-error text, with sense-key texts for keys 2 to 9 and this device's ASC/ASCQ table.
    void AddError(unsigned char* out, int16_t key, int16_t asc, int16_t ascq);
    int16_t GetErrorTableID() const { return mErrorTableID; }

    // The device error of a SCSI result: 0xEE | key << 8 | asc << 16 | ascq << 24.
    static int32_t ComposeSenseError(int16_t key, int16_t asc, int16_t ascq);

protected:
    UAnyDevice* mAccess = nullptr;
    COutputDevice* mOutputDevice = nullptr;
    int32_t mCurrentMediumType = kMediumNone;
    EFormatterDeviceType mClassID = kDeviceTypeNone;
    int16_t mErrorTableID;
    uint32_t mMinimumCapacity = kNoMinimumCapacity;

    static bool sDebugging;
};
