// An image sink that writes the image straight into a file through a buffer of its own, for tests
// and benchmarks that build an image without the formatter's ring buffer. Write errors are raised as
// LException (-34 when the disk is full, -36 otherwise); Finish flushes and closes the file.
#pragma once

#include "Support/LException.h"
#include "UDFBridge/BlockSink.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

class CFileBlockSink : public CBlockSink {
public:
    explicit CFileBlockSink(const std::string& path, unsigned long bufferSize = 4u << 20)
        : mBuffer(new uint8_t[bufferSize]), mCapacity(bufferSize)
    {
        mFD = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (mFD < 0)
            throw LException(errno == ENOENT ? kFileNotFoundErr : kIOErr);
    }
    ~CFileBlockSink() override
    {
        if (mFD >= 0)
            ::close(mFD);
    }

    void getAndWaitForSpace(void*& pointer, unsigned long& granted, unsigned long requested) override
    {
        if (mFD < 0 || requested > mCapacity)
            throw LException(kParamErr);
        if (mCapacity - mFill < requested)
            Flush();
        pointer = mBuffer.get() + mFill;
        granted = requested;
    }
    void forwardWritePtr(unsigned long bytes) override
    {
        mFill += bytes;
        mWritten += bytes;
    }
    void Finish()
    {
        if (mFD < 0)
            return;
        Flush();
        int fd = mFD;
        mFD = -1;
        if (::close(fd) != 0)
            throw LException(kIOErr);
    }
    uint64_t BytesWritten() const { return mWritten; }

private:
    void Flush()
    {
        unsigned long done = 0;
        while (done < mFill) {
            ssize_t n = ::write(mFD, mBuffer.get() + done, mFill - done);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throw LException(errno == ENOSPC || errno == EDQUOT ? kDiskFullErr : kIOErr);
            }
            done += static_cast<unsigned long>(n);
        }
        mFill = 0;
    }

    int mFD = -1;
    std::unique_ptr<uint8_t[]> mBuffer;
    unsigned long mCapacity;
    unsigned long mFill = 0;
    uint64_t mWritten = 0;
};
