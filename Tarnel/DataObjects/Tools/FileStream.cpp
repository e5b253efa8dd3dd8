#include "DataObjects/Tools/FileStream.h"
#include "Runtime/FileAccess.h"

#include <algorithm>
#include <cerrno>

FileStream::FileStream(int64_t bufferSize) : mMaxBufferSize(bufferSize > 0 ? bufferSize : kDefaultBufferSize)
{
    mWindow.resize(size_t(mMaxBufferSize));
    mBufferStream.setBuffer(mWindow.data(), 0);
}

FileStream::~FileStream() { closeFile(); }

std::shared_ptr<FileStream> FileStream::fileStreamWithFilePath(const char* path, int mode, int64_t bufferSize)
{
    auto stream = std::make_shared<FileStream>(bufferSize);
    stream->openFile(path, mode);
    return stream;
}

int FileStream::openFile(const char* path, int mode)
{
    closeFile();
    const char* modes[] = {"rb", "w+b", "a+b"};
    if (!path || mode < 0 || mode > 2)
        return EINVAL;
    errno = 0;
    mFD = Platform::openRegularFileStream(path, modes[mode]);
    if (!mFD)
        return errno ? errno : EINVAL;
    mFilePath = path;
    fseeko(mFD, 0, SEEK_END);
    mByteSize = std::max<int64_t>(int64_t(ftello(mFD)), 0);
    if (mode != 2)
        fseeko(mFD, 0, SEEK_SET);
    mBytePosition = mode == 2 ? mByteSize : 0;
    mBufferStream.setByteSize(0);
    return 0;
}

void FileStream::closeFile()
{
    if (mFD)
        std::fclose(mFD);
    mFD = nullptr;
    mByteSize = mBytePosition = 0;
    mFilePath.clear();
    mBufferStream.setByteSize(0);
}

int64_t FileStream::getBytePosition() const { return mBytePosition + mBufferStream.getBytePosition(); }

void FileStream::setBytePosition(int64_t position) { checkBuffer(position, 1); }

void FileStream::checkBuffer(int64_t offset, int64_t count)
{
    if (!mFD || offset < 0 || offset >= mByteSize)
        return;
    const int64_t windowSize = mBufferStream.getByteSize();
    if (mBytePosition <= offset && offset + count - 1 < mBytePosition + windowSize) {
        mBufferStream.setBytePosition(offset - mBytePosition);
        return;
    }
    const int64_t n = std::min(mByteSize - offset, int64_t(mWindow.size()));
    if (n <= 0)
        return;
    // Always seek: it also separates a preceding write from this read, as stdio requires.
    fseeko(mFD, off_t(offset), SEEK_SET);
    mBytePosition = int64_t(ftello(mFD));
    const size_t got = std::fread(mWindow.data(), 1, size_t(n), mFD);
    mBufferStream.setByteSize(int64_t(got)); // the window's position becomes 0
}

int64_t FileStream::read(void* destination, int64_t count)
{
    if (count <= 0 || !mFD)
        return 0;
    int64_t total = 0;
    auto* out = static_cast<uint8_t*>(destination);
    while (total < count) {
        const int64_t position = getBytePosition();
        if (position >= mByteSize)
            break;
        checkBuffer(position, 1);
        if (getBytePosition() != position)
            break; // the window could not be placed there (read error)
        const int64_t n = mBufferStream.read(out + total, count - total);
        if (n <= 0)
            break;
        total += n;
    }
    return total;
}

int64_t FileStream::write(const void* data, int64_t count)
{
    if (count <= 0 || !mFD)
        return 0;
    const int64_t position = getBytePosition();
    if (fseeko(mFD, off_t(position), SEEK_SET) != 0)
        return 0;
    const size_t written = std::fwrite(data, 1, size_t(count), mFD);
    mBytePosition = position + int64_t(written);
    mBufferStream.setByteSize(0);
    mByteSize = std::max(mByteSize, mBytePosition);
    return int64_t(written);
}

const uint8_t* FileStream::directBytes(int64_t& count)
{
    count = 0;
    const int64_t position = getBytePosition();
    if (!mFD || position >= mByteSize)
        return nullptr;
    if (mBufferStream.getBytesAvailable() < 8)
        checkBuffer(position, std::min<int64_t>(8, mByteSize - position));
    if (getBytePosition() != position)
        return nullptr;
    return mBufferStream.directBytes(count);
}

void FileStream::skipDirect(int64_t count)
{
    mBufferStream.skipDirect(count);
}
