// Writes the formatted image into a disc-image file: the blocks leave the ring buffer in order, get
// the sector fix-ups and are appended to the file by a writer thread of the job's own.
//
// The image goes into a temporary file beside the destination and replaces the destination only
// when the copy is closed without error; a cancelled or failed run removes the partial file, so a
// file at the chosen location is always a whole image.
#pragma once

#include "Burning/Devices/CHardOutputJob.h"

#include <string>

class CFileOutputJobThread;

class CFileOutputJob : public CHardOutputJob {
public:
    CFileOutputJob(CRingBufferTM* ringBuffer, CWritingActions* actions, CThreadManager* threadManager);
    ~CFileOutputJob() override;

    void open() override;
    void close(int16_t code) override;
    int32_t getStatus(int& total, int& part, bool& done) override;
    uint32_t GetFreeSectors() override;
    uint32_t GetEstimatedTimeInSeconds(unsigned long megabytes) override { return uint32_t(megabytes / 2); }
    int32_t BrennGetBSDName(unsigned long size, char* name) override;
    bool mediaInsertionActor() override { return false; }

    static void GetDevices(std::vector<COutputDevice*>& list);

    // The destination of the image (the device's location), empty without a file device.
    std::string GetDestinationPath() const;
    // Set by the writer thread.
    void WriterFinished(bool reachedEnd, bool failed, const std::string& tempPath);
    // What the last close did: true when the image was put in place.
    bool LastCopyCommitted() const { return mCommitted; }

private:
    void DiscardTemporaryFile();

    CFileOutputJobThread* mThread = nullptr;
    std::string mTempPath;   // the partial image of the running copy
    bool mReachedEnd = false;
    bool mWriterFailed = false;
    bool mCommitted = false;
};

class CFileOutputJobThread : public CHardOutputJobWriterThread {
public:
    explicit CFileOutputJobThread(CFileOutputJob* job);
    long Run() override;

private:
    CFileOutputJob* mJob;
};
