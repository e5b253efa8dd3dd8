// The formatter over the image builder: it owns the settings record and the image builder (the
// ring buffer and thread manager come with CDVDFormatter); prepares the image, makes the output job
// for the chosen destination, runs the formatter thread, reports progress, performs the media change
// between the layers of a two-layer master, and carries cancel and the run's first error.
#pragma once

#include "UDFBuilder/Formatter/CDVDFormatter.h"
#include "UDFBuilder/Formatter/CFormatterRecord.h"
#include "UDFBuilder/Utilities/CAttachable.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class CDVDLogging;
class CFormatterDevice;
class COutputJob;
class CVOBLayout;
class CRingBufferSink;
class CUDFDVDFormatterThread;
class CWritingActions;
class LException;

class CUDFDVDFormatter : public CDVDFormatter,
                         public CAttached,
                         public CThreadManagerNotificationMixin,
                         public CUDFBuilderHost {
public:
    explicit CUDFDVDFormatter(CWritingActions* actions);
    ~CUDFDVDFormatter() override;

    // Tree building.
    void ClearDirectoryStructure() override;
    void AddFSRef(const std::string& path, bool dvdFolders, bool otherItems) override;
    void AddContentOfFSRef(const std::string& folder, bool dvdFolderContent, bool dvdROMContent,
                           bool logWarnings) override;
    void AddArray(const std::vector<DVDFilePointer>& files) override;
    void AddNode(const std::u16string& path, const std::string& file);
    void Prepare() override;

    // Settings (forwarded to the record).
    CFormatterRecord* GetRecord() const { return mRecord.get(); }
    void SetDiscSize(uint32_t size) override;
    void SetDiscSide(uint32_t count, uint32_t number) override;
    void SetDiscDirection(uint32_t code) override;
    void SetRMA(uint32_t mask) override;
    void SetCSS(uint32_t code) override;
    void SetCopyrightedMaterial(bool on) override;
    void SetCGMS(uint32_t code) override;
    void SetDiscName(const std::string& name) override;
    void SetTapeFormat(uint32_t code) override;
    uint32_t GetTapeFormat() override;
    void SetSimulationMode(uint32_t code) override;
    void SetBufferUnderrunFree(bool on) override;
    void SetDoJoliet(bool on) override;
    void SetDiscMedia(uint32_t code) override;
    void SetVolumeInUse(int16_t volume) override;
    void SetDiscSizePhase1(uint32_t size);
    void SetDiscSizePhase2();
    void SetCSSPhase1(uint32_t code);
    void SetCSSPhase2();
    void SetDVDStandard(uint32_t code);
    void SetUDF250Flag(bool on);
    bool GetUDF250Flag() const;
    void SetHasHDDVDContentFlag(bool on);
    bool GetHasHDDVDContentFlag() const;
    void ClearStatus();
    void SetProgressCallback(CProgressIdler* progress) override;
    void CancelCurrentOperation() override;
    void SetLogging(CDVDLogging* logger);
    void SetInputRingBuffer(CBlockSource* input);
    // The smallest image the builder makes, in bytes (0 unless the embedding code sets it).
    void SetMinImageSize(uint64_t bytes) { mMinImageSize = bytes; }
    void SetAdd100MBToGeneralDiscs(bool on) { mAdd100MB = on; }

    // The two application identifiers written into the volume descriptors.
    static std::string LongApplicationIdentifier();
    static std::string ShortApplicationIdentifier();

    // The run.
    bool SetDevice(CFormatterDevice* device) override;
    CFormatterDevice* GetDevice() override { return mDevice; }
    bool InsertMedia(int nth) override;
    bool Start() override;
    void Abort() override;
    void ShutDown();
    void abortAfterError();
    bool writingIsFinished() override;
    using CDVDFormatter::GetStatus;
    int32_t GetStatus(int& part, int& total, std::string& text, int* state, uint16_t* copy) override;
    // Waits for the run to end and gives its status (0, or negative: the first error) and a message,
    // which names what failed.
    int32_t FinishAndCopyMessage(std::string& message) override;
    void DeleteOutput();

    // Layers.
    bool GetLayerSwitchRange(uint32_t& first, uint32_t& last) override;
    void SetLayerSwitch(uint32_t sector, const std::vector<uint32_t>* switchBitSectors,
                        const std::vector<uint32_t>* switchBitOffsets) override;
    uint32_t GetLayerBreakForNimbrel(uint32_t videoTSSector);
    std::vector<CUDFBuilder::TLayerbreakEntry>* Get_DVDROM_LayerBreak_Array();
    // The VOB table and array of the volume this formatter laid out last (none before a layout and
    // after the end of a run). Its output job reads the same layout.
    std::shared_ptr<CVOBLayout> GetVOBLayout() const;

    // Queries.
    int GetCurrentDeviceType();
    std::vector<CUDFBuilder::TFormatterFile> GetFileList() override;
    uint32_t GetMaxSectorSizeForLayer0() override;
    uint32_t GetFreeSectors() override;
    uint32_t GetDiscBlockCount() override;
    uint32_t GetVideoTSBlockCount() override;
    uint32_t GetEstimatedTimeInSeconds(unsigned long bytes) override;
    int32_t BrennGetBSDName(unsigned long size, char* name) override;
    bool IsDiscInserted() override;
    bool ShouldMediaBeLocked() override;
    CUDFBuilder* GetBuilder() const { return mBuilder.get(); }
    COutputJob* GetOutputJob() const { return mJob; }

    // Logging: the key localised from the "formatting" table, %@ filled with the arguments.
    void DoLogging(const char* key, std::initializer_list<std::string> arguments);
    std::string Localized(const char* key) const;

    // Called on the formatter thread as it ends (after its status is set), so that whoever waits on the
    // main thread need not wait for its next poll; empty: nothing is called. Set and cleared by the waiter.
    void SetFinishedNotice(std::function<void()> notice);

    // CThreadManagerNotificationMixin: the formatter thread's start and end.
    void ThreadStarted() override {}
    void ThreadFinished(long result) override;
    // CAttached: the device or the job going away.
    void NotifyOfDeath(CAttachable* dying) override;
    // CUDFBuilderHost.
    bool DoLayerswitch() override;
    bool ShouldAddExtraSectors() override;
    uint32_t GetLayer0Capacity() override;
    void LayoutFinished(CDirNode* udfRoot) override;

private:
    // Creates the builder with the volume parameters every image carries, when there is none.
    CUDFBuilder& Builder();
    void EndJob();
    // Records a failure of preparation or set-up (the abort code excepted) and fails the record.
    void RecordFailure(const LException& e);
    // Records a tree-building failure without changing the status.
    void RecordTreeError(const LException& e);
    bool Failed() const;
    // Stops the formatter thread, the job and the builder, leaving status behind.
    void StopWorkers(CFormatterRecord::EStatus status, bool userAbort);
    bool FormatterThreadExists();

    std::unique_ptr<CRingBufferSink> mSink;
    std::unique_ptr<CFormatterRecord> mRecord;
    std::unique_ptr<CUDFBuilder> mBuilder;
    CWritingActions* mWritingActions;
    CFormatterDevice* mDevice = nullptr;
    COutputJob* mJob = nullptr;
    CUDFDVDFormatterThread* mThread = nullptr; // guarded by mMutex
    std::function<void()> mFinishedNotice;     // guarded by mMutex
    CDVDLogging* mLogger = nullptr;
    CProgressIdler* mProgress = nullptr;
    CBlockSource* mInput = nullptr;
    uint64_t mMinImageSize = 0;
    std::mutex mMutex;
    // Replaced by a layout (the preparation's thread) while the document's window reads it.
    mutable std::mutex mVOBLayoutMutex;
    std::shared_ptr<CVOBLayout> mVOBLayout;
    std::atomic<bool> mAborting{false};
};
