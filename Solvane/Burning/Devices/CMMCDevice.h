// Recorders driven directly with MMC commands: recognising the medium, checking that it is
// writable and large enough, preparing a disc-at-once recording, writing with the retry rule for
// drives busy with a long write, and finishing. No output job creates them: burning goes through
// the disc-recording service; this is the direct-drive path beside it.
#pragma once

#include "Burning/Devices/CDevice.h"
#include "Burning/Devices/UMMCDevice.h"

class CMMCDevice : public CDevice {
public:
    CMMCDevice(UMMCDevice* access, EFormatterDeviceType classId);

    virtual void EngageDevice();
    // 0 ready, 1 becoming ready, 2 not ready, 3 error, 4 incompatible medium.
    virtual int TestUnitReady();
    virtual bool IsDiscEmpty();
    // Whether the disc takes data; a drive that cannot say is taken as "not writable".
    virtual bool IsDiscWritable();
    virtual bool StartsWithLeadin() const { return true; }
    virtual void PreventAllowMediumRemoval(bool prevent);
    virtual void Blank(EBlankOptions type);
    virtual uint32_t GetFreeSectors() = 0;
    virtual uint32_t GetPerformanceInkBs();
    virtual uint16_t GetCurrentProfile();
    virtual void Reserve(long blocks);
    virtual void SendTimestamp();
    virtual int32_t SendCopyrightProtection(unsigned char cpr);
    // Returns the ticks (1/60 s) the write took; throws CDeviceException on failure.
    virtual uint32_t Write(unsigned long lba, long length, void* data);

    void InitCurrentMediumType() override;
    bool CheckIfMediumValid() override;
    bool CheckIfSizeValid() override;
    void Eject(bool immediate) override;

    uint32_t GetWriteTimeout() const { return mWriteTimeout; }
    UMMCDevice* MMC() const { return static_cast<UMMCDevice*>(mAccess); }

    static constexpr uint32_t kDefaultWriteTimeout = 420000;
    static constexpr int32_t kWriteTimedOutErr = -1712;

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
    // Seconds for sectors at performance kB/s.
    static uint32_t EstimateSeconds(unsigned long sectors, uint32_t performance);
};

class CDVDRAMDevice : public CMMCDevice {
public:
    explicit CDVDRAMDevice(UMMCDevice* access) : CMMCDevice(access, kDeviceTypeDVDRAMRecorder) {}
    uint32_t GetFreeSectors() override;
};
