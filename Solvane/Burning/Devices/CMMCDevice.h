// Recorders driven directly with MMC commands: recognising the medium, checking that it is
// writable and large enough, preparing a disc-at-once recording, writing with the retry rule for
// drives busy with a long write, and finishing. No output job creates them: burning goes through
// the disc-recording service; this is the direct-drive path beside it.
#pragma once

#include "Burning/Devices/CDevice.h"
#include "Burning/Devices/UMMCDevice.h"

#include <memory>

class CMMCDevice : public CDevice {
public:
    CMMCDevice(UMMCDevice* access, EFormatterDeviceType classId);

    virtual void EngageDevice();
    // 0 ready, 1 becoming ready, 2 not ready, 3 error, 4 incompatible medium.
    virtual int TestUnitReady();
    // 0 done, 1 still writing, 2 error.
    virtual int TestWritingState();
    // Waits while the drive is still writing; true once it is done or reports an error.
    virtual bool IsWritingFinished();
    // The drive's readiness, waited for while it is becoming ready; a medium counts as present then.
    bool IsReady() override;
    virtual bool IsMediumPresent() { return IsReady(); }
    virtual bool IsDiscEmpty();
    // Whether the disc takes data; a drive that cannot say is taken as "not writable".
    virtual bool IsDiscWritable();
    virtual bool StartsWithLeadin() const { return true; }
    virtual void PreventAllowMediumRemoval(bool prevent);
    // Loads the tray; a drive that refuses gets its medium locked in instead.
    virtual void Close();
    virtual void Blank(EBlankOptions type);
    virtual uint32_t GetFreeSectors() = 0;
    virtual uint32_t GetPerformanceInkBs();
    virtual uint16_t GetCurrentProfile();
    virtual bool IsInCurrentProfile(EProfiles profile);
    // Reads the pre-recorded information of a DVD-R; the medium type it answers is always 0.
    virtual uint8_t GetRealDVD_RMediaType();
    virtual void Reserve(long blocks);
    virtual void SendTimestamp();
    virtual void SendWriteProtection();
    virtual int32_t SendCopyrightProtection(unsigned char cpr);
    // length: bytes asked for, then bytes read; throws CDeviceException on failure.
    virtual void Read(unsigned long lba, long& length, void* data);
    // Returns the ticks (1/60 s) the write took; throws CDeviceException on failure.
    virtual uint32_t Write(unsigned long lba, long length, void* data);
    // Prepares a recording of sectors; throws CDeviceException when the disc cannot take it.
    virtual void BeginWriting(long sectors, bool testWrite, bool bufe, unsigned char cpr) = 0;
    virtual void EndWriting() = 0;

    // Records and throws -2206 with a message giving the free and needed sectors.
    [[noreturn]] static void ThrowTooLittleSpace(uint32_t freeSectors, uint32_t neededSectors);

    // The drive's buffer from the capabilities page plus a fifth; 0 when the page cannot be read.
    int32_t GetInternalBufferSizeInKBytes() override;
    void InitCurrentMediumType() override;
    bool CheckIfMediumValid() override;
    bool CheckIfSizeValid() override;
    void Eject(bool immediate) override;

    uint32_t GetWriteTimeout() const { return mWriteTimeout; }
    UMMCDevice* MMC() const { return static_cast<UMMCDevice*>(mAccess); }
    // A DVD-R for general (type 2) as the model DVD-R (type 3); other types unchanged.
    static int32_t ModelMediumType(int32_t type) { return type == kMediumDVDR ? kMediumDVDRModel : type; }
    bool OnATAPIBus() const;

    static constexpr uint32_t kDefaultWriteTimeout = 420000;
    static constexpr int32_t kWriteTimedOutErr = -1712;
    static constexpr int32_t kNotDVDRAMErr = -2114;

protected:
    // The clock of the write retry: ticks of 1/60 s, and a pause in milliseconds.
    virtual uint32_t Ticks();
    virtual void Pause(uint32_t ms);

    uint32_t mWriteTimeout = kDefaultWriteTimeout;
};

class CDVDRDevice : public CMMCDevice {
public:
    explicit CDVDRDevice(UMMCDevice* access) : CMMCDevice(access, kDeviceTypeDVDRecorder) {}
    bool CanDoSimulationMode() const override { return true; }
    uint32_t GetFreeSectors() override;
    uint32_t GetEstimatedTimeInSeconds(unsigned long sectors) override;
    // Write type, test write and buffer-underrun protection into the write parameters page.
    virtual void SelectDiscWriteMode(unsigned char writeType, bool testWrite, bool bufe);
    // Disc at once on an empty disc with room: write mode, time stamp, copyright byte, reservation.
    void BeginWriting(long sectors, bool testWrite, bool bufe, unsigned char cpr) override;
    void EndWriting() override;
    // Seconds for sectors at performance kB/s.
    static uint32_t EstimateSeconds(unsigned long sectors, uint32_t performance);
};

class CDVDRAMDevice : public CMMCDevice {
public:
    explicit CDVDRAMDevice(UMMCDevice* access) : CMMCDevice(access, kDeviceTypeDVDRAMRecorder) {}
    uint32_t GetFreeSectors() override;
    void BeginWriting(long sectors, bool testWrite, bool bufe, unsigned char cpr) override;
    void EndWriting() override;
    // FORMAT UNIT of the whole free space (format type 4); the command's result.
    virtual int32_t Format();
    // Seconds at the drive's current write speed (1200 kB/s when the drive does not say).
    uint32_t GetEstimatedTimeInSeconds(unsigned long sectors) override;
};

// Drives with their own answers. The authoring recorder writes CGMS and two layers and sends no
// copyright byte of its own.
class CDVDRAuthoringDevice : public CDVDRDevice {
public:
    using CDVDRDevice::CDVDRDevice;
    bool SupportsCGMS() const override { return true; }
    bool SupportsDualLayer() const override { return true; }
    void BeginWriting(long sectors, bool testWrite, bool bufe, unsigned char cpr) override;
};

class CDVDRMatsuDevice : public CDVDRDevice {
public:
    using CDVDRDevice::CDVDRDevice;
    bool StartsWithLeadin() const override { return false; }
    bool CanDoSimulationMode() const override { return false; }
};

// These drives report a DVD-R for general as the model DVD-R it is written like, and their ATAPI
// variants are the newer drives.
class CDVDRMatsuLFD233Device : public CDVDRDevice {
public:
    using CDVDRDevice::CDVDRDevice;
    bool StartsWithLeadin() const override { return false; }
    int32_t GetCurrentMediumType() const override { return ModelMediumType(CDVDRDevice::GetCurrentMediumType()); }
    bool IsNewTovarinDrive() const override { return OnATAPIBus(); }
};

class CDVDRPio103Device : public CDVDRDevice {
public:
    using CDVDRDevice::CDVDRDevice;
    int32_t GetCurrentMediumType() const override { return ModelMediumType(CDVDRDevice::GetCurrentMediumType()); }
    bool IsNewTovarinDrive() const override { return OnATAPIBus(); }
};

// A recorder of unknown make that is used only with DVD-RAM: once engaged on such a disc it hands
// the writing to a DVD-RAM recorder on the same access object.
class CGenericMMCBridgeDevice : public CMMCDevice {
public:
    CGenericMMCBridgeDevice(UMMCDevice* access, EFormatterDeviceType classId) : CMMCDevice(access, classId) {}
    ~CGenericMMCBridgeDevice() override;

    // Throws -2114 unless the disc is a DVD-RAM.
    void EngageDevice() override;
    EFormatterDeviceType GetClassID() const override;
    bool StartsWithLeadin() const override;
    bool CanDoSimulationMode() const override;
    bool SupportsCSS() const override;
    bool SupportsMacrovision() const override;
    bool SupportsCGMS() const override;
    bool IsNewTovarinDrive() const override;
    // Without a delegate (not engaged on a DVD-RAM) these throw -2114.
    uint32_t GetFreeSectors() override;
    void BeginWriting(long sectors, bool testWrite, bool bufe, unsigned char cpr) override;
    void EndWriting() override;
    uint32_t GetEstimatedTimeInSeconds(unsigned long sectors) override;

    CMMCDevice* Delegate() const { return mDelegate.get(); }

private:
    CMMCDevice& EngagedDelegate();

    std::unique_ptr<CMMCDevice> mDelegate;
};
