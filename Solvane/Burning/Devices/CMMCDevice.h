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
    // 0 done, 1 still writing, 2 error.
    virtual int TestWritingState();
    // Waits while the drive is still writing; true once it is done or reports an error.
    virtual bool IsWritingFinished();
    virtual bool IsDiscEmpty();
    // Whether the disc takes data; a drive that cannot say is taken as "not writable".
    virtual bool IsDiscWritable();
    virtual bool StartsWithLeadin() const { return true; }
    virtual void PreventAllowMediumRemoval(bool prevent);
    virtual void Blank(EBlankOptions type);
    virtual uint32_t GetFreeSectors() = 0;
    virtual uint32_t GetPerformanceInkBs();
    virtual uint16_t GetCurrentProfile();
    // Reads the pre-recorded information of a DVD-R; the medium type it answers is always 0.
    virtual uint8_t GetRealDVD_RMediaType();
    virtual void Reserve(long blocks);
    virtual void SendTimestamp();
    virtual int32_t SendCopyrightProtection(unsigned char cpr);
    // Returns the ticks (1/60 s) the write took; throws CDeviceException on failure.
    virtual uint32_t Write(unsigned long lba, long length, void* data);
    // Prepares a recording of sectors; throws CDeviceException when the disc cannot take it.
    virtual void BeginWriting(long sectors, bool testWrite, bool bufe, unsigned char cpr) = 0;
    virtual void EndWriting() = 0;

    // Records and throws -2206 with a message giving the free and needed sectors.
    [[noreturn]] static void ThrowTooLittleSpace(uint32_t freeSectors, uint32_t neededSectors);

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
};
