// The formatter over the image builder: it owns the ring buffer (16 MiB), the thread manager, the
// settings record and the image builder; prepares the image, makes the output job for the chosen
// destination, runs the formatter thread and reports progress, cancel and the run's first error.
// This is the part of the formatter that the output chain needs; the document drives it.
#pragma once

#include "UDFBridge/UDFBuilder.h"
#include "UDFBuilder/Formatter/CThreadManager.h"
#include "UDFBuilder/Utilities/CAttachable.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>

class CDVDLogging;
class CFormatterDevice;
class CFormatterRecord;
class COutputJob;
class CRingBufferSink;
class CRingBufferTM;
class CUDFDVDFormatterThread;
class CWritingActions;
class LException;

class CUDFDVDFormatter : public CThreadManagerNotificationMixin, public CAttached, public CUDFBuilderHost {
public:
    explicit CUDFDVDFormatter(CWritingActions* actions);
    ~CUDFDVDFormatter() override;
    CUDFDVDFormatter(const CUDFDVDFormatter&) = delete;
    CUDFDVDFormatter& operator=(const CUDFDVDFormatter&) = delete;

    // Preparation.
    void ClearDirectoryStructure();
    void AddContentOfFSRef(const std::string& folder, bool dvdFolderContent, bool dvdROMContent, bool logWarnings);
    void Prepare();
    static bool ContainsDVDFolderContent(const std::string& folder, bool& hasVideoTS, bool& hasHVDVD_TS);

    // The run.
    void SetDevice(CFormatterDevice* device);
    CFormatterDevice* GetDevice() const { return mDevice; }
    bool InsertMedia(int nth);
    bool Start();
    void Stop();
    void Abort();
    void ShutDown();
    bool writingIsFinished();
    // part/total of the bar, the writing state and its text; negative for a failure.
    int32_t GetStatus(int& part, int& total, std::string& text, int& writingState);
    // Waits for the run to end and gives its status (0, or negative: the first error) and a message,
    // which names what failed.
    int32_t FinishAndCopyMessage(std::string& message);

    // Settings (forwarded to the record).
    CFormatterRecord* GetRecord() const { return mRecord.get(); }
    void SetDiscName(const std::string& name);
    void SetDoJoliet(bool on);
    void SetUDF250Flag(bool on);
    bool GetUDF250Flag() const;
    void SetLogging(CDVDLogging* logger);

    // Queries of the thread and the record.
    int GetCurrentDeviceType();
    uint32_t GetFreeSectors();
    uint32_t GetDiscBlockCount();
    CRingBufferTM* GetRingBuffer() const { return mRingBuffer.get(); }
    CThreadManager* GetThreadManager() { return &mThreadManager; }
    CUDFBuilder* GetBuilder() const { return mBuilder.get(); }
    COutputJob* GetOutputJob() const { return mJob; }
    int GetLayerNumber() const { return mLayerNumber; }
    void SetLayerNumber(int layer) { mLayerNumber = layer; }
    bool GetMultiCopy() const { return mMultiCopy; }
    void SetMultiCopy(bool on) { mMultiCopy = on; }
    int GetNthTime() const { return mNthTime; }
    int GetCopyCounter() const { return mCopyCounter; }
    void SetCopyCounter(int n) { mCopyCounter = n; }

    // Logging: the key localised from the "formatting" table, %@ filled with the arguments.
    void DoLogging(const char* key, std::initializer_list<std::string> arguments);
    std::string Localized(const char* key) const;
    static std::string GetWritingStatusText(int state);
    static uint32_t GetBlockSizeForMedia(uint32_t media);

    // CThreadManagerNotificationMixin: the formatter thread's start and end.
    void ThreadStarted() override {}
    void ThreadFinished(long result) override;
    // CAttached: the device or the job going away.
    void NotifyOfDeath(CAttachable* dying) override;
    // CUDFBuilderHost.
    bool DoLayerswitch() override;
    uint32_t GetLayer0Capacity() override;
    void LayoutFinished(CDirNode* udfRoot) override;

private:
    void EndJob();
    // Records a failure of preparation or set-up (the abort code excepted) and fails the record.
    void RecordFailure(const LException& e);

    std::unique_ptr<CRingBufferTM> mRingBuffer;
    std::unique_ptr<CRingBufferSink> mSink;
    CThreadManager mThreadManager;
    std::unique_ptr<CFormatterRecord> mRecord;
    std::unique_ptr<CUDFBuilder> mBuilder;
    CWritingActions* mWritingActions;
    CFormatterDevice* mDevice = nullptr;
    COutputJob* mJob = nullptr;
    CUDFDVDFormatterThread* mThread = nullptr;
    CDVDLogging* mLogger = nullptr;
    std::mutex mMutex;
    std::atomic<bool> mAborting{false};
    bool mDoJoliet = false;
    int mLayerNumber = 0;
    bool mMultiCopy = false;
    int mNthTime = 1;
    int mCopyCounter = 1;
};
