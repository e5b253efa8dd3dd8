#include "DataObjects/Tools/FileReadStream.h"
#include "Runtime/FileAccess.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>

FileReadStream::~FileReadStream() { closeFile(); }

std::shared_ptr<FileReadStream> FileReadStream::fileReadStreamWithFilePath(const char* path, int mode)
{
    auto stream = std::make_shared<FileReadStream>();
    stream->openFile(path, mode);
    return stream;
}

int FileReadStream::openFile(const char* path, int mode)
{
    closeFile();
    const int flags[] = {O_RDONLY, O_RDWR, O_RDWR | O_APPEND};
    if (!path || mode < 0 || mode > 2)
        return EINVAL;
    errno = 0;
    mFD = Platform::openRegularFile(path, flags[mode]);
    if (mFD < 0)
        return errno ? errno : EINVAL;
    mFilePath = path;
    mByteSize = std::max<int64_t>(::lseek(mFD, 0, SEEK_END), 0);
    mBytePosition = mode == 2 ? mByteSize : int64_t(::lseek(mFD, 0, SEEK_SET));
    return -1;
}

void FileReadStream::closeFile()
{
    mMap.reset();
    mMapByteSize = 0;
    mMapStart = 0;
    mMapEnd = -1;
    if (mFD >= 0)
        ::close(mFD);
    mFD = -1;
    mByteSize = mBytePosition = 0;
    mFilePath.clear();
}

void FileReadStream::checkMMap(int64_t offset, int64_t count)
{
    if (mFD < 0 || windowHolds(offset, count))
        return;
    if (!mMap) {
        mMap.reset(new (std::nothrow) uint8_t[kWindowSize]);
        if (!mMap)
            return;
    }
    ssize_t got;
    do {
        got = ::pread(mFD, mMap.get(), kWindowSize, off_t(offset));
    } while (got < 0 && errno == EINTR);
    if (got < 1) {
        mMap.reset(); // no window: reads go to the descriptor
        mMapByteSize = 0;
        mMapStart = 0;
        mMapEnd = -1;
        return;
    }
    mMapByteSize = uint32_t(got);
    mMapStart = offset;
    mMapEnd = offset + got - 1;
}

void FileReadStream::setBytePosition(int64_t position)
{
    if (position == mBytePosition)
        return;
    checkMMap(position, 1);
    mBytePosition = position;
}

int64_t FileReadStream::read(void* destination, int64_t count)
{
    if (count <= 0 || mFD < 0 || mBytePosition < 0)
        return 0;
    auto* out = static_cast<uint8_t*>(destination);
    int64_t total = 0;
    // Large reads bypass the window; small ones are served from it, a window at a time.
    if (count >= int64_t(kWindowSize) && !windowHolds(mBytePosition, count)) {
        while (total < count) {
            ssize_t n = ::pread(mFD, out + total, size_t(count - total), off_t(mBytePosition));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            total += n;
            mBytePosition += n;
        }
        return total;
    }
    while (total < count && mBytePosition < mByteSize) {
        checkMMap(mBytePosition, std::min<int64_t>(count - total, kWindowSize));
        if (!windowHolds(mBytePosition, 1)) {
            ssize_t n = ::pread(mFD, out + total, size_t(count - total), off_t(mBytePosition));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            total += n;
            mBytePosition += n;
            continue;
        }
        const int64_t n = std::min({count - total, mMapEnd - mBytePosition + 1, mByteSize - mBytePosition});
        std::memcpy(out + total, mMap.get() + (mBytePosition - mMapStart), size_t(n));
        total += n;
        mBytePosition += n;
    }
    return total;
}

int64_t FileReadStream::write(const void* data, int64_t count)
{
    if (count <= 0 || mFD < 0)
        return 0;
    ssize_t n;
    do {
        n = ::pwrite(mFD, data, size_t(count), off_t(mBytePosition));
    } while (n < 0 && errno == EINTR);
    if (n > 0) {
        // The window is not refreshed: it forgets what the write replaced.
        if (mMap && mBytePosition <= mMapEnd && mBytePosition + n > mMapStart)
            mMapEnd = mMapStart - 1;
        mBytePosition += n;
        mByteSize = std::max(mByteSize, mBytePosition);
    }
    return n > 0 ? n : 0;
}

uint8_t FileReadStream::getOneByte()
{
    if (windowHolds(mBytePosition, 1) && mBytePosition < mByteSize)
        return mMap[size_t(mBytePosition++ - mMapStart)];
    return Stream::getOneByte();
}

const uint8_t* FileReadStream::directBytes(int64_t& count)
{
    count = 0;
    if (mBytePosition < 0 || mBytePosition >= mByteSize)
        return nullptr;
    if (!windowHolds(mBytePosition, 8))
        checkMMap(mBytePosition, std::min<int64_t>(8, mByteSize - mBytePosition));
    if (!windowHolds(mBytePosition, 1))
        return nullptr;
    count = std::min(mMapEnd, mByteSize - 1) - mBytePosition + 1;
    return mMap.get() + (mBytePosition - mMapStart);
}

uint32_t FileReadStream::quickReadAhead(int count)
{
    STREAM_ASSERT_COUNT(count);
    checkMMap(mBytePosition, count);
    uint8_t bytes[4] = {0, 0, 0, 0};
    if (windowHolds(mBytePosition, 1)) {
        const int64_t n = std::min<int64_t>({4, mMapEnd - mBytePosition + 1, mByteSize - mBytePosition});
        std::memcpy(bytes, mMap.get() + (mBytePosition - mMapStart), size_t(std::max<int64_t>(n, 0)));
    } else if (mFD >= 0 && mBytePosition >= 0) {
        ssize_t n = ::pread(mFD, bytes, 4, off_t(mBytePosition));
        (void)n;
    }
    return StreamBigEndian(bytes, count);
}

bool FileReadStream::findBytes(int count, uint32_t value)
{
    STREAM_ASSERT_COUNT(count);
    const uint32_t pattern = value & StreamPatternMask(count);
    bool found;
    // Only true start codes take the fast scan; 00 00 00 xx and the like are ordinary patterns.
    if (count >= 3 && (pattern >> (8 * (count - 3))) == 1)
        found = scanStartCode(count, uint8_t(pattern));
    else
        found = scanGeneral(count, pattern);
    if (!found)
        mBytePosition = mByteSize > 0 ? mByteSize - 1 : 0;
    return found;
}

bool FileReadStream::scanStartCode(int count, uint8_t lastByte)
{
    int64_t position = std::max<int64_t>(mBytePosition, 0);
    while (position + count <= mByteSize) {
        checkMMap(position, count);
        if (!windowHolds(position, count))
            return false;
        const uint8_t* base = mMap.get() + (position - mMapStart);
        const int64_t available = std::min(mMapEnd, mByteSize - 1) - position + 1;
        // Every 00 00 01 has its 01 two bytes in: memchr finds the candidates at memory speed.
        const uint8_t* end = base + available;
        const uint8_t* p = base + 2;
        while (p < end) {
            p = static_cast<const uint8_t*>(std::memchr(p, 0x01, size_t(end - p)));
            if (!p)
                break;
            if (p[-1] == 0 && p[-2] == 0) {
                if (count == 3 || (p + 1 < end && p[1] == lastByte)) {
                    mBytePosition = mMapStart + (p - 2 - mMap.get()) + count;
                    return true;
                }
            }
            ++p;
        }
        // The next window starts where a match could still straddle this one's end.
        position += available - (count - 1);
    }
    return false;
}

bool FileReadStream::scanGeneral(int count, uint32_t pattern)
{
    uint8_t bytes[4];
    for (int i = 0; i < count; ++i)
        bytes[i] = uint8_t(pattern >> (8 * (count - 1 - i)));
    int64_t position = std::max<int64_t>(mBytePosition, 0);
    while (position + count <= mByteSize) {
        checkMMap(position, count);
        if (!windowHolds(position, count))
            return false;
        const uint8_t* base = mMap.get() + (position - mMapStart);
        const int64_t available = std::min(mMapEnd, mByteSize - 1) - position + 1;
        const uint8_t* last = base + available - count; // the last place a whole match fits
        const uint8_t* p = base;
        while (p <= last) {
            p = static_cast<const uint8_t*>(std::memchr(p, bytes[0], size_t(last - p + 1)));
            if (!p)
                break;
            if (std::memcmp(p, bytes, size_t(count)) == 0) {
                mBytePosition = mMapStart + (p - mMap.get());
                return true;
            }
            ++p;
        }
        position += available - (count - 1);
    }
    return false;
}
