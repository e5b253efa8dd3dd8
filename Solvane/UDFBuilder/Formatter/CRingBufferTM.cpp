#include "UDFBuilder/Formatter/CRingBufferTM.h"

#include "UDFBuilder/Utilities/NimbrelErrorHandler.h"

#include <algorithm>
#include <cstring>

CRingBufferTM::CRingBufferTM(uint32_t capacity, uint32_t /*tag*/)
    : mCapacity(capacity),
      mSpare(capacity / 8),
      mMemory(new uint8_t[size_t(capacity) + capacity / 8]),
      mStart(mMemory.get()),
      mEnd(mMemory.get() + capacity),
      mReadPos(mStart),
      mWritePos(mStart),
      mFree(int32_t(capacity)),
      mLowestFree(int32_t(capacity))
{
}

CRingBufferTM::~CRingBufferTM() = default;

void CRingBufferTM::throwAbort()
{
    throw CException(kAbortCode);
}

void CRingBufferTM::getAndWaitForSpace(uint8_t*& pointer, uint32_t& length, uint32_t wanted)
{
    std::unique_lock lock(mMutex);
    if (mAborted)
        throwAbort();
    if (mFree < int32_t(wanted)) {
        ++mWaitsForSpace;
        mSpaceRequest = wanted;
        mSpaceCondition.wait(lock, [&] { return mAborted || mFree >= int32_t(wanted); });
        if (mAborted)
            throwAbort();
    }
    pointer = mWritePos;
    length = wanted;
}

void CRingBufferTM::forwardWritePtr(uint32_t n)
{
    bool wakeReader = false;
    bool aborted;
    {
        std::lock_guard lock(mMutex);
        mFree -= int32_t(n);
        mFilled += int32_t(n);
        mLowestFree = std::min(mLowestFree, mFree);
        mBytesWritten += n;
        mWritePos += n;
        if (mWritePos > mEnd)
            std::memcpy(mStart, mEnd, size_t(mWritePos - mEnd)); // what ran into the spare area
        if (mWritePos >= mEnd)
            mWritePos -= mCapacity;
        if (mDataRequest != 0 && mFilled >= int32_t(mDataRequest)) {
            mDataRequest = 0;
            wakeReader = true;
        }
        aborted = mAborted;
    }
    if (wakeReader)
        mDataCondition.notify_all();
    if (aborted)
        throwAbort();
}

int32_t CRingBufferTM::getAndWaitForData(uint8_t*& pointer, uint32_t& length, uint32_t wanted)
{
    std::unique_lock lock(mMutex);
    if (mAborted)
        throwAbort();
    if (!mEndOfData && mFilled < int32_t(wanted)) {
        ++mWaitsForData;
        mDataRequest = wanted;
        mDataCondition.wait(lock, [&] { return mAborted || mEndOfData || mFilled >= int32_t(wanted); });
        if (mAborted)
            throwAbort();
    }
    if (mEndOfData && mFilled == 0) {
        length = 0;
        return kEndOfData;
    }
    length = std::min<uint32_t>(wanted, uint32_t(mFilled));
    if (mReadPos + length > mEnd)
        std::memcpy(mEnd, mStart, size_t(mReadPos + length - mEnd)); // make the block contiguous
    pointer = mReadPos;
    return 0;
}

void CRingBufferTM::forwardReadPtr(uint32_t n)
{
    bool wakeWriter = false;
    {
        std::lock_guard lock(mMutex);
        mBytesRead += n;
        mReadPos += n;
        if (mReadPos >= mEnd)
            mReadPos -= mCapacity;
        mFree += int32_t(n);
        mFilled -= int32_t(n);
        if (mSpaceRequest != 0 && mFree >= int32_t(mSpaceRequest)) {
            mSpaceRequest = 0;
            wakeWriter = true;
        }
    }
    if (wakeWriter)
        mSpaceCondition.notify_all();
}

void CRingBufferTM::EORB()
{
    std::lock_guard lock(mMutex);
    mEndOfData = true;
    if (mDataRequest != 0)
        mDataCondition.notify_all();
}

bool CRingBufferTM::isEORB()
{
    std::lock_guard lock(mMutex);
    return (mEndOfData || mAborted) && mFilled == 0;
}

void CRingBufferTM::DieYoung()
{
    std::lock_guard lock(mMutex);
    mAborted = true;
    if (mDataRequest != 0)
        mDataCondition.notify_all();
    if (mSpaceRequest != 0)
        mSpaceCondition.notify_all();
}

void CRingBufferTM::cancelWaits()
{
    cancelWaitForSpace();
    cancelWaitForData();
}

void CRingBufferTM::cancelWaitForSpace()
{
    std::lock_guard lock(mMutex);
    mSpaceCondition.notify_all();
}

void CRingBufferTM::cancelWaitForData()
{
    std::lock_guard lock(mMutex);
    mDataCondition.notify_all();
}

void CRingBufferTM::Reset()
{
    std::lock_guard lock(mMutex);
    mReadPos = mWritePos = mStart;
    mFree = int32_t(mCapacity);
    mFilled = 0;
    mSpaceRequest = mDataRequest = 0;
    mAborted = mEndOfData = false;
    mBytesRead = mBytesWritten = 0;
    mWaitsForSpace = mWaitsForData = 0;
    mLowestFree = int32_t(mCapacity);
}

uint64_t CRingBufferTM::getBytesRead()
{
    std::lock_guard lock(mMutex);
    return mBytesRead;
}

uint64_t CRingBufferTM::getBytesWritten()
{
    std::lock_guard lock(mMutex);
    return mBytesWritten;
}

uint32_t CRingBufferTM::getWaitsForSpace()
{
    std::lock_guard lock(mMutex);
    return mWaitsForSpace;
}

uint32_t CRingBufferTM::getWaitsForData()
{
    std::lock_guard lock(mMutex);
    return mWaitsForData;
}

int32_t CRingBufferTM::getMinFreeForWrite()
{
    std::lock_guard lock(mMutex);
    return mLowestFree;
}

void CRingBufferTM::getBufferAllocation(uint32_t& capacity, int32_t& filled)
{
    std::lock_guard lock(mMutex);
    capacity = mCapacity;
    filled = mFilled;
}
