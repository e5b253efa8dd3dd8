// Masters the formatted image for replication: a DDP or CMF master on a DLT drive (device type 252)
// or, through the drive-less tape device, as tape-image files in a folder (253). The job brackets
// each tape with the format writer's volume header and footer; a writer thread of its own packs the
// image blocks into tape records, applies the sector fix-ups and, for masters with copyright data,
// puts the six CPR_MAI bytes before every block and marks the sectors the plant is to scramble.
#pragma once

#include "Burning/Devices/CHardOutputJob.h"
#include "Burning/Devices/CMediaActor.h"

#include <cstdint>
#include <memory>
#include <vector>

class CSequentialAccessDevice;
class CTapeFormatWriter;
class CTapeOutputJobThread;
class InsertMediaSheetBridge;

class CTapeOutputJob : public CHardOutputJob, public CMediaActor {
public:
    static constexpr uint32_t kDefaultTransferSize = 32768;

    CTapeOutputJob(CRingBufferTM* ringBuffer, CWritingActions* actions, CThreadManager* threadManager,
                   uint32_t transferSize = kDefaultTransferSize);
    ~CTapeOutputJob() override;

    void SetDevice(CFormatterDevice* device) override;
    // The tape device lives in the destination: it goes with it.
    void NotifyOfDeath(CAttachable* dying) override;
    void begin(int layer) override;
    bool askForMedia(int nth, int layer) override;
    void open() override;
    void close(int16_t code) override;
    void end() override;
    int32_t getStatus(int& total, int& part, bool& done) override;
    uint32_t GetFreeSectors() override;
    uint32_t GetEstimatedTimeInSeconds(unsigned long megabytes) override;
    int32_t BrennGetBSDName(unsigned long size, char* name) override;
    bool EjectTray(bool immediate) override;
    bool mediaInsertionActor() override;

    // Tests hand a tape device directly (the destination's device otherwise).
    void SetTapeDevice(CSequentialAccessDevice* device) { mTapeDevice = device; }
    CSequentialAccessDevice* GetTapeDevice() const { return mTapeDevice; }
    uint32_t GetBlockSize() const { return mBlockSize; }
    uint32_t GetBlocksPerRecord() const { return mBlocksPerRecord; }
    uint32_t GetRecordSize() const { return mRecordSize; }

    // The writer thread's side: one record of the current copy.
    std::vector<uint8_t>& RecordBuffer() { return mRecordBuffer; }
    // Writes the first `used` bytes of the record buffer as one tape record. A short last record is
    // zero-filled to the full record on a drive (fixed blocks); tape-image files take it as it is, so
    // the image file ends where the image does.
    void WriteRecord(uint32_t used);
    // The free blocks of a DLT tape of the given media type.
    static uint32_t FreeBlocksOfMediaType(uint8_t mediaType);

private:
    // Ejects a write-protected tape and waits, at most four seconds, for the drive to settle.
    bool RefuseWriteProtectedTape();
    bool IsFilesDestination() const;

    uint32_t mTransferSize;
    CSequentialAccessDevice* mTapeDevice = nullptr;
    std::unique_ptr<CTapeFormatWriter> mFormatWriter;
    CTapeOutputJobThread* mThread = nullptr;
    std::vector<uint8_t> mRecordBuffer;
    uint32_t mBlockSize = 2048;
    uint32_t mBlocksPerRecord = 16;
    uint32_t mRecordSize = 16 * 2048;
    int mRequestedLayer = 0;
    bool mLaterLayer = false;
    bool mWriteProtectedMark = false;
    bool mFirstRecordWritten = false;
    InsertMediaSheetBridge* mBridge = nullptr;
};

class CTapeOutputJobThread : public CHardOutputJobWriterThread {
public:
    explicit CTapeOutputJobThread(CTapeOutputJob* job);
    long Run() override;
    // The six CPR_MAI bytes of the block at sector; may mark the block's PES scrambling bits.
    virtual void FinalizeScramblingInformation(unsigned long sector, unsigned char* out, void* block);

private:
    CTapeOutputJob* mJob;
    int mScramblingCounter = 0;
};
