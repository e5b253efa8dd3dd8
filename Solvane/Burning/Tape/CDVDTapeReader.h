// Reading a master back from tape into one disc-image file. CDVDTapeReader runs a thread of its own
// that asks for each tape, reads its labelled volume file by file (CTapeFormatReader with one
// CFileReader per kind of file), learns the number of tapes and each layer's length from the
// identification file, and writes 2048 bytes of every image record into the destination, layer
// after layer. A tape-image folder (the drive-less tape device) is read the same way, its layer
// folders standing for the tapes and its files for the tape files, without labels.
#pragma once

#include "Burning/Devices/CMediaActor.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CANSITape;
class CFormatterDevice;
class CSequentialAccessDevice;
class CWritingActions;
class InsertMediaSheetBridge;
class LRealFile;

enum TReadingState : int32_t {
    kReadingNone = 0,
    kReadingPreparing = 1,
    kReadingReading = 2,
    kReadingRewinding = 3,
    kReadingCleaningUp = 4,
    kReadingFinished = 5,
};

class CDVDReader {
public:
    CDVDReader(CFormatterDevice* source, std::string destination, CWritingActions* actions);
    virtual ~CDVDReader();
    CDVDReader(const CDVDReader&) = delete;
    CDVDReader& operator=(const CDVDReader&) = delete;

    virtual CFormatterDevice* GetInDevice() { return mInDevice; }
    virtual std::string GetOutURL() { return mOutURL; }
    virtual bool writingIsFinished() = 0;
    virtual int32_t GetStatus(long& done, long& total, std::string& text, TReadingState* state) = 0;
    virtual bool Setup(int layers, int layer, unsigned long length) = 0;
    virtual bool ProcessBlock(const void* record, unsigned long length) = 0;
    virtual void Abort() { mAborted = true; }
    virtual int32_t DoReading() = 0;
    virtual bool mediaInsertionActor() = 0;
    virtual bool EjectTray(bool immediate) = 0;
    virtual void begin() = 0;
    virtual bool askForMedia(int nthTime, int layer) = 0;
    virtual void open() = 0;
    virtual void close(int16_t code) = 0;
    virtual void end() = 0;

    // The text of a reading state, from the "formatting" table.
    static std::string GetReadingStatusText(TReadingState state);

protected:
    CFormatterDevice* mInDevice;
    std::string mOutURL;
    CWritingActions* mWritingActions;
    std::atomic<bool> mAborted{false};
};

class CDVDTapeReader : public CDVDReader, public CMediaActor {
public:
    CDVDTapeReader(CFormatterDevice* source, std::string destination, CWritingActions* actions);
    ~CDVDTapeReader() override;

    int32_t DoReading() override;
    int32_t GetStatus(long& done, long& total, std::string& text, TReadingState* state) override;
    bool writingIsFinished() override { return mState == kReadingFinished; }
    void begin() override;
    void end() override;
    bool askForMedia(int nthTime, int layer) override;
    bool mediaInsertionActor() override;
    bool EjectTray(bool immediate) override;
    void open() override;
    void close(int16_t code) override;
    bool Setup(int layers, int layer, unsigned long length) override;
    bool ProcessBlock(const void* record, unsigned long length) override;
    void threadFinished(long error);

    // Tests hand a tape device directly (the source's device otherwise).
    void SetTapeDevice(CSequentialAccessDevice* device) { mTapeDevice = device; }
    CSequentialAccessDevice* GetTapeDevice() const { return mTapeDevice; }
    int GetNumberOfTapes() const { return mNumberOfTapes; }
    // The first error of the read (0 when none), as the thread finished it.
    long GetError() const { return mError; }

    // The whole read, as the reading thread runs it.
    void DoRealReading();

private:
    int mNumberOfTapes = 1;
    CSequentialAccessDevice* mTapeDevice = nullptr;
    std::unique_ptr<LRealFile> mOutFile;
    InsertMediaSheetBridge* mBridge = nullptr;
    bool mSuppressWaitMessage = false;
    int mLayer = 0;
    int mInsertionStage = 0;
    std::atomic<TReadingState> mState{kReadingNone};
    std::atomic<long> mRecordsDone{0};
    std::atomic<long> mRecordsTotal{100};
    std::thread mThread;
    std::mutex mMutex;
    long mError = 0;
};

class CTapeFormatReader {
public:
    CTapeFormatReader(CDVDTapeReader* reader, CSequentialAccessDevice* device, int layer);
    ~CTapeFormatReader();
    CTapeFormatReader(const CTapeFormatReader&) = delete;
    CTapeFormatReader& operator=(const CTapeFormatReader&) = delete;

    void ReadVolume(std::string& volumeId, std::string& ownerId);

    CDVDTapeReader* GetReader() const { return mReader; }
    CSequentialAccessDevice* GetDevice() const { return mDevice; }
    CANSITape* GetLabels() const { return mLabels.get(); }
    bool IsFolder() const;
    int GetLayer() const { return mLayer; }
    // The image's sector mode as the identification file gives it (2048 or 2054 bytes per record).
    void SetImageRecordLength(long length) { mImageRecordLength = length; }
    long GetImageRecordLength() const { return mImageRecordLength; }

private:
    void ReadFolderVolume();

    CDVDTapeReader* mReader;
    CSequentialAccessDevice* mDevice;
    std::unique_ptr<CANSITape> mLabels;
    int mLayer;
    long mImageRecordLength = 2048;
};

class CFileReader {
public:
    CFileReader(CTapeFormatReader* format, long recordLength, long blockLength, bool fixed)
        : mFormat(format), mRecordLength(recordLength), mBlockLength(blockLength), mFixed(fixed)
    {
    }
    virtual ~CFileReader() = default;

    // The reader of the next file on the tape (its header labels and the tape mark read), or none.
    static std::unique_ptr<CFileReader> CreateFileReader(CTapeFormatReader* format);
    // The reader of a file by its name, or none for a name no reader takes.
    static std::unique_ptr<CFileReader> ReaderForName(CTapeFormatReader* format, const std::string& name,
                                                      long recordLength, long blockLength, bool fixed);

    virtual void ReadSelf(unsigned long recordLength, unsigned long blockLength, bool fixed, int) = 0;
    // The data, then (on a labelled tape) the trailer labels and the tape mark after them.
    virtual void ReadFile(int);
    virtual bool IsImage() const { return false; }

protected:
    // One record (or block) into buffer; false at the end of the file's data.
    bool Read(void* buffer, long& length);
    // Reads and drops records until the file's data ends.
    void SkipRecords();
    // The same for a whole file: the drive's block size set to the file's first.
    void SkipRecords(unsigned long blockLength, bool fixed);

    CTapeFormatReader* mFormat;
    long mRecordLength;
    long mBlockLength;
    bool mFixed;
};

// DDPID and DDVID: the number of layers, this tape's layer and the image length.
class CDDPID_DATReader : public CFileReader {
public:
    using CFileReader::CFileReader;
    void ReadSelf(unsigned long recordLength, unsigned long blockLength, bool fixed, int) override;
};
class CDDVID_DATReader : public CDDPID_DATReader {
public:
    using CDDPID_DATReader::CDDPID_DATReader;
};
class CVOBLocationTableReader : public CFileReader {
public:
    using CFileReader::CFileReader;
    void ReadSelf(unsigned long, unsigned long blockLength, bool fixed, int) override { SkipRecords(blockLength, fixed); }
};
class CT5TextFileReader : public CFileReader {
public:
    using CFileReader::CFileReader;
    void ReadSelf(unsigned long, unsigned long blockLength, bool fixed, int) override { SkipRecords(blockLength, fixed); }
};
class CControlDATReader : public CFileReader {
public:
    using CFileReader::CFileReader;
    void ReadSelf(unsigned long recordLength, unsigned long blockLength, bool fixed, int) override;
};
class CImageDATReader : public CFileReader {
public:
    using CFileReader::CFileReader;
    void ReadSelf(unsigned long recordLength, unsigned long blockLength, bool fixed, int) override;
    bool IsImage() const override { return true; }
    // Hands the records of one block to the tape reader; false when it refused one.
    bool ProcessBlock(unsigned long recordLength, unsigned long blockLength, const void* block);
};
