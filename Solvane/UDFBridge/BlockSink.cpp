#include "UDFBridge/BlockSink.h"

#include "Support/LException.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

CFileBlockSink::CFileBlockSink(const std::string& path, unsigned long bufferSize)
    : mBuffer(new uint8_t[bufferSize]), mCapacity(bufferSize)
{
    mFD = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (mFD < 0)
        throw LException(errno == ENOENT ? kFileNotFoundErr : kIOErr);
}

CFileBlockSink::~CFileBlockSink()
{
    if (mFD >= 0)
        ::close(mFD);
}

void CFileBlockSink::Flush()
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

void CFileBlockSink::getAndWaitForSpace(void*& pointer, unsigned long& granted, unsigned long requested)
{
    if (mFD < 0 || requested > mCapacity)
        throw LException(kParamErr);
    if (mCapacity - mFill < requested)
        Flush();
    pointer = mBuffer.get() + mFill;
    granted = requested;
}

void CFileBlockSink::forwardWritePtr(unsigned long bytes)
{
    mFill += bytes;
    mWritten += bytes;
}

void CFileBlockSink::Finish()
{
    if (mFD < 0)
        return;
    Flush();
    int fd = mFD;
    mFD = -1;
    if (::close(fd) != 0)
        throw LException(kIOErr);
}
