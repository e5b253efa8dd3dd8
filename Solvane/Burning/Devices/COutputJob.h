// An output job takes the formatted image out of the ring buffer and puts it on a destination.
// COutputJob fixes the calling protocol between the formatter, the formatter thread and the jobs,
// keeps the counters and flags the formatter polls, and carries the disc parameters as setters that
// the hardware job stores. CreateOutput picks the job class from the destination's device type.
//
// Protocol: CreateOutput; SetDevice; SetBlocksToWrite; begin(layer); askForMedia until ready;
// per copy: the setters, open, the writer drains the ring buffer, writingIsFinished, close(code);
// end; destruction.
#pragma once

#include "UDFBuilder/Formatter/CThreadManager.h"
#include "UDFBuilder/Utilities/CAttachable.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CFormatterDevice;
class CVOBLayout;
class CFormatterRecord;
class CRingBufferTM;
class CWritingActions;
class COutputDevice;

enum TWritingState : int32_t {
    kWritingWorking = 0,
    kWritingLeadIn = 1,
    kWritingData = 2,
    kWritingFinishing = 3,
    kWritingRewinding = 4,
    kWritingCleaningUp = 5,
    kWritingFinished = 6,
    kWritingFinishing2 = 7,
    kWritingErasing = 8,
    kWritingEraseComplete = 9,
};

enum EFormatState : int32_t {
    kFormatConstructed = 0,
    kFormatBegun = 1,
    kFormatOpened = 2,
    kFormatWriting = 3,
    kFormatClosed = 4,
    kFormatEnded = 5,
};

enum EFormatSpecification : int32_t {
    kFormatStandardImage = 0,
    kFormatDDP = 1,
    kFormatCMF = 2,
    kFormatDDP210 = 3,
    kFormatDDP300 = 4,
    kFormatCMF200 = 5,
};

// A four-character code: 'SD  ' or 'HD  '.
using EFormatterDVDStandard = uint32_t;
constexpr EFormatterDVDStandard kStandardSD = 0x53442020;
constexpr EFormatterDVDStandard kStandardHD = 0x48442020;

class COutputJob : public CAttachable, public CAttached, public CThreadManagerNotificationMixin {
public:
    COutputJob(CRingBufferTM* ringBuffer, CWritingActions* actions, CThreadManager* threadManager);
    ~COutputJob() override;

    // Makes the job for the device's type, or null for a type no job serves. Throws LException with
    // the code of a destination step that fails (a cancelled choice, for instance).
    static COutputJob* CreateOutput(CFormatterDevice* device, CRingBufferTM* ringBuffer, CWritingActions* actions,
                                    CThreadManager* threadManager, CFormatterRecord* record);
    // Replaces the job choice (tests script jobs for destinations this system has no job for);
    // a hook answering null falls back to the usual choice. Null removes the hook.
    using CreateOutputHook = COutputJob* (*)(CFormatterDevice* device, CRingBufferTM* ringBuffer,
                                             CWritingActions* actions, CThreadManager* threadManager,
                                             CFormatterRecord* record);
    static void SetCreateOutputHook(CreateOutputHook hook);

    void NotifyOfDeath(CAttachable* dying) override;
    virtual void SetDevice(CFormatterDevice* device);
    virtual int32_t BrennGetBSDName(unsigned long size, char* name) = 0;
    virtual bool IsDiscInserted() { return true; }
    virtual bool ShouldMediaBeLocked() { return false; }
    virtual bool Supports2054ByteBlocks();
    virtual void GetCurrentMediaInformation(unsigned char& type, bool& blank, bool& erasable, bool& twoLayer);
    virtual bool IsDVDDoubleLayerRecordableDevice() { return false; }
    virtual bool IsTovarinShippingDrive() { return false; }
    virtual uint32_t GetFreeSectors() { return 0; }
    virtual uint32_t GetEstimatedTimeInSeconds(unsigned long) { return 0; }
    virtual void begin(int layer);
    virtual bool askForMedia(int nth, int layer) { return true; }
    virtual void open() {}
    virtual void close(int16_t code) {}
    virtual int32_t getStatus(int& total, int& part, bool& done);
    virtual void end();
    virtual void abort();
    virtual bool isAborting() { return mAborting; }
    virtual bool writingIsFinished() { return !mThreadRunning; }
    void ThreadStarted() override { mThreadRunning = true; }
    void ThreadFinished(long) override { mThreadRunning = false; }
    virtual bool supportsVariableBlockSize() { return false; }

    virtual void SetFormatSpecification(EFormatSpecification) {}
    virtual void SetSimulationMode(bool) {}
    virtual void SetBufferUnderrunFree(bool) {}
    virtual void ClearVIDEO_TSFiles() {}
    virtual void AddVIDEO_TSFile(uint32_t) {}
    virtual void SetFirstSectorOfCurrentLayer(uint32_t) {}
    virtual void SetNumberOfSectors(uint32_t) {}
    virtual void SetNumberOfSectorsInCurrentLayer(uint32_t) {}
    virtual void SetDualLayerSwitchSector(uint32_t) {}
    virtual void SetRMA(uint32_t) {}
    virtual void SetVolumeInUse(int16_t) {}
    virtual void SetDVDStandard(EFormatterDVDStandard) {}
    virtual void SetImageOutputPath(const std::string&) {}
    virtual void SetTapeReelID(std::string) {}
    virtual void SetOwnerID(std::string) {}
    virtual void SetFileSetID(std::string) {}
    virtual void SetNSide(int) {}
    virtual void SetSide(int) {}
    virtual void SetNLayer(int) {}
    virtual void SetLayer(int) {}
    virtual void SetLayer1Direction(char) {}
    virtual void SetDiscSize(char) {}
    virtual void SetMediaDiscLaserType(bool) {}
    virtual void SetHasHDDVDContent(bool) {}
    virtual void SetTXT(std::string) {}
    virtual void SetDSL(uint32_t) {}
    virtual void SetLeadinFilename(std::string) {}
    virtual void SetImageFilename(std::string) {}
    virtual void SetLeadinSSM(uint8_t) {}
    virtual void SetImageSSM(uint8_t) {}
    virtual void SetDSI(std::string) {}
    virtual void SetCopyrightMaterial(bool) {}
    virtual void SetHasCSS(bool) {}
    virtual void SetLeadinCPR_MAI(uint8_t, uint8_t) {}
    virtual void SetImageCPR_MAI(uint8_t, uint8_t, uint8_t, uint8_t) {}
    virtual void SetSwitchBitSectors(const std::vector<uint32_t>&) {}
    virtual void SetSwitchBitOffsets(const std::vector<uint32_t>&) {}
    virtual EFormatState GetState() { return mState; }
    virtual void SetState(EFormatState state) { mState = state; }

    uint32_t GetBlocksWritten() const { return mBlocksWritten; }
    void IncBlocksWritten(uint32_t n) { mBlocksWritten += n; }
    void SetBlocksToWrite(uint32_t n) { mBlocksToWrite = n; }
    uint32_t GetBlocksToWrite() const { return mBlocksToWrite; }
    void SetWriteState(TWritingState state) { mWriteState = state; }
    TWritingState GetWriteState() const { return mWriteState; }
    CFormatterDevice* GetDevice() const { return mDevice; }
    CRingBufferTM* GetRingBuffer() const { return mRingBuffer; }
    CThreadManager* GetThreadManager() const { return mThreadManager; }
    CWritingActions* GetWritingActions() const { return mWritingActions; }
    bool IsThreadRunning() const { return mThreadRunning; }
    bool HasBegun() const { return mBegun; }
    // The laid-out volume's VOB table and array (its formatter's), set before the job begins.
    void SetVOBLayout(std::shared_ptr<const CVOBLayout> layout) { mVOBLayout = std::move(layout); }
    const CVOBLayout* GetVOBLayout() const { return mVOBLayout.get(); }

    // Sleeps ticks of a sixtieth of a second (16,667 µs each; 1 µs for 0 ticks).
    static void IdleAndYield(uint32_t ticks);

    // Destination lists: append new devices the caller owns.
    static void GetAllDevices(std::vector<COutputDevice*>& list);
    static void GetHardwareDevices(std::vector<COutputDevice*>& list);
    static void MergeDeviceArrays(std::vector<COutputDevice*>& result, const std::vector<COutputDevice*>& first,
                                  const std::vector<COutputDevice*>& second);
    static void DeleteAllDevices(std::vector<COutputDevice*>&) {}
    // The tape destinations: every sequential-access device of the registry, then the folder that
    // stands in for tapes.
    static void GetTapeDevices(std::vector<COutputDevice*>& list);

    // Selects the older disc-recording interface's job for recorders (as does the user default
    // "UseLegacyBurningAPI").
    static bool mUseLegacyBurningAPI;

protected:
    CFormatterDevice* mDevice = nullptr;
    CRingBufferTM* mRingBuffer;
    std::shared_ptr<const CVOBLayout> mVOBLayout;
    std::atomic<uint32_t> mBlocksToWrite{0};
    std::atomic<uint32_t> mBlocksWritten{0};
    std::atomic<uint32_t> mCurrentSector{0};
    uint32_t mSpeed = 1200;
    std::atomic<TWritingState> mWriteState{kWritingWorking};
    std::atomic<EFormatState> mState{kFormatConstructed};
    CWritingActions* mWritingActions;
    CThreadManager* mThreadManager;
    std::atomic<bool> mThreadRunning{false};
    std::atomic<bool> mAborting{false};
    bool mBegun = false;
    bool mEnding = false;
};
