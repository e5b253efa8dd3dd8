// The two ends the image builder streams through: the sink that receives the image's sectors and
// the source of streamed (in-memory) files. The formatter's ring buffer implements both; a plain
// file sink serves image files and tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CBlockSink {
public:
    virtual ~CBlockSink() = default;
    // Waits until `requested` bytes are free and returns a pointer to that many contiguous bytes.
    // Throws (code 1) once the sink was told to give up.
    virtual void getAndWaitForSpace(void*& pointer, unsigned long& granted, unsigned long requested) = 0;
    // Hands `bytes` bytes of the last granted space over to the reader.
    virtual void forwardWritePtr(unsigned long bytes) = 0;
};

class CBlockSource {
public:
    virtual ~CBlockSource() = default;
    // Waits for `requested` bytes of data; 0, or -39 once the end was marked and nothing is left.
    virtual int getAndWaitForData(unsigned char*& pointer, unsigned long& granted, unsigned long requested) = 0;
    virtual void forwardReadPtr(unsigned long bytes) = 0;
    virtual void DieYoung() {}
};

// Writes the image into a file through a buffer of its own. Write errors are raised as LException
// (-34 when the disk is full, -36 otherwise); Finish flushes and closes the file.
class CFileBlockSink : public CBlockSink {
public:
    explicit CFileBlockSink(const std::string& path, unsigned long bufferSize = 4u << 20);
    ~CFileBlockSink() override;

    void getAndWaitForSpace(void*& pointer, unsigned long& granted, unsigned long requested) override;
    void forwardWritePtr(unsigned long bytes) override;
    void Finish();
    uint64_t BytesWritten() const { return mWritten; }

private:
    void Flush();

    int mFD = -1;
    std::unique_ptr<uint8_t[]> mBuffer;
    unsigned long mCapacity;
    unsigned long mFill = 0;
    uint64_t mWritten = 0;
};
