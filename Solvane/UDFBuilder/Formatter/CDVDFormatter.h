// The formatter as the formatter document sees it: every operation with its default behaviour, the
// ring buffer (16 MiB) and thread manager every formatter owns, and the run counters (copies,
// layer). CUDFDVDFormatter is the one implementation; the defaults let a document hold a
// formatter of another kind without caring which operations it implements.
#pragma once

#include "UDFBridge/UDFBuilder.h"
#include "UDFBuilder/Formatter/CThreadManager.h"

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class CFormatterDevice;
class CProgressIdler;
class CRingBufferTM;
struct FSRef;

class CDVDFormatter {
public:
    static constexpr uint32_t kRingBufferSize = 16777216;
    static constexpr uint32_t kDefaultMinCapacity = 2147483647;

    CDVDFormatter();
    virtual ~CDVDFormatter();
    CDVDFormatter(const CDVDFormatter&) = delete;
    CDVDFormatter& operator=(const CDVDFormatter&) = delete;

    virtual bool SetDevice(CFormatterDevice*) { return true; }
    virtual void ClearDirectoryStructure() {}
    virtual void AddFSRef(const std::string& /*path*/, bool /*dvdFolders*/, bool /*otherItems*/) {}
    virtual void AddContentOfFSRef(const std::string& /*folder*/, bool /*dvdFolderContent*/, bool /*dvdROMContent*/,
                                   bool /*logWarnings*/)
    {
    }
    virtual void AddArray(const std::vector<DVDFilePointer>& /*files*/) {}
    virtual void SetDiscSize(uint32_t) {}
    virtual void SetDiscSide(uint32_t /*count*/, uint32_t /*number*/) {}
    virtual void SetDiscDirection(uint32_t) {}
    virtual void SetRMA(uint32_t) {}
    virtual void SetCSS(uint32_t) {}
    virtual void SetCopyrightedMaterial(bool) {}
    virtual void SetCGMS(uint32_t) {}
    virtual void SetDiscName(const std::string&) {}
    virtual void SetTapeFormat(uint32_t) {}
    virtual uint32_t GetTapeFormat(); // four blanks: no tape format
    virtual void SetSimulationMode(uint32_t) {}
    virtual void SetBufferUnderrunFree(bool) {}
    virtual void SetDoJoliet(bool) {}
    virtual void SetDiscMedia(uint32_t) {}
    virtual void SetProgressCallback(CProgressIdler* progress) = 0;
    virtual void CancelCurrentOperation() = 0;
    virtual void SetVolumeInUse(int16_t) {}
    virtual void SetMinCapacity(uint32_t capacity) { mMinCapacity = capacity; }
    virtual uint32_t GetMinCapacity() { return mMinCapacity; }
    virtual void Prepare() {}
    virtual bool InsertMedia(int /*nth*/) { return true; }
    virtual std::vector<CUDFBuilder::TFormatterFile> GetFileList() { return {}; }
    virtual bool GetLayerSwitchRange(uint32_t& /*first*/, uint32_t& /*last*/) { return false; }
    virtual void SetLayerSwitch(uint32_t /*sector*/, const std::vector<uint32_t>* /*switchBitSectors*/,
                                const std::vector<uint32_t>* /*switchBitOffsets*/)
    {
    }
    virtual bool DoLayerswitch() { return false; }
    virtual uint32_t GetMaxSectorSizeForLayer0() = 0;
    virtual uint32_t GetFreeSectors() = 0;
    virtual uint32_t GetDiscBlockCount() = 0;
    virtual uint32_t GetVideoTSBlockCount() = 0;
    virtual bool GetAdd100MBToGeneralDiscs() { return mAdd100MB; }
    virtual CFormatterDevice* GetDevice() { return nullptr; }
    virtual bool Start();
    virtual void Abort();
    virtual void Stop();
    // message: what the run ended with; answers 0 or the run's error.
    virtual int32_t FinishAndCopyMessage(std::string& message)
    {
        message.clear();
        return 0;
    }
    virtual bool writingIsFinished() = 0;
    // part/total of the bar and the writing state's text; state and copy when given places.
    virtual int32_t GetStatus(int& part, int& total, std::string& text, int* state, uint16_t* copy);
    virtual uint32_t GetEstimatedTimeInSeconds(unsigned long) { return 0; }
    // The recorder's device node into name (size bytes, NUL-terminated); 0 or an error.
    virtual int32_t BrennGetBSDName(unsigned long size, char* name);
    virtual bool IsDiscInserted() { return true; }
    virtual bool ShouldMediaBeLocked() { return false; }

    // The old four-reference poll: state only.
    int32_t GetStatus(int& part, int& total, std::string& text, int& state)
    {
        return GetStatus(part, total, text, &state, nullptr);
    }

    bool GetMultiCopy() const { return mMultiCopy; }
    void SetMultiCopy(bool on) { mMultiCopy = on; }
    int GetNthTime() const { return mNthTime; }
    void SetNthTime(int n) { mNthTime = n; }
    int GetCopyCounter() const { return mCopyCounter; }
    void SetCopyCounter(int n) { mCopyCounter = n; }
    int GetLayerNumber() const { return mLayerNumber; }
    void SetLayerNumber(int layer) { mLayerNumber = layer; }
    CRingBufferTM* GetRingBuffer() const { return mRingBuffer.get(); }
    CThreadManager* GetThreadManager() { return &mThreadManager; }

    // Capacity of a disc medium in 2048-byte blocks; 0 for an unknown code.
    static uint32_t GetBlockSizeForMedia(uint32_t media);
    // The text for key in the framework's "formatting" table; "" when missing.
    static QString FormattingString(const char* key);
    // The text of a writing state, from the "formatting" table.
    static std::string GetWritingStatusText(int state);
    static bool ContainsVIDEO_TSFolder(const std::string& folder);
    static bool ContainsDVDFolderContent(const std::string& folder, bool& hasVideoTS, bool& hasHVDVD_TS);
    // Calls Abort on the formatter given (a CDVDFormatter*).
    static void DoAbort(void* formatter);

protected:
    std::unique_ptr<CRingBufferTM> mRingBuffer;
    CThreadManager mThreadManager;
    bool mMultiCopy = false;
    int mNthTime = 0;    // the copy the next media request is for (0 before the first)
    int mCopyCounter = 1; // the copy being written, counted from 1
    int mLayerNumber = 0;
    uint32_t mMinCapacity = kDefaultMinCapacity;
    bool mAdd100MB = false;
};
