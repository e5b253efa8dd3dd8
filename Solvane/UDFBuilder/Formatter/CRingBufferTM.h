// The ring buffer between the image builder's thread (the only writer) and the output job's
// thread (the only reader). Both sides get contiguous blocks even where the data wraps: the memory
// is one eighth larger than the ring, and the part of a block that runs past the end is mirrored in
// that spare area. A single request must therefore not exceed capacity / 8.
// The writer blocks while the ring is full, the reader while it is empty; EORB() ends the stream
// and DieYoung() aborts both sides, which then throw CException(1).
#pragma once

#include "UDFBuilder/Utilities/CAttachable.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

class CRingBufferTM : public CAttachable {
public:
    static constexpr int32_t kEndOfData = -39;
    static constexpr long kAbortCode = 1;

    CRingBufferTM(uint32_t capacity, uint32_t tag);
    ~CRingBufferTM() override;

    // Writer side.
    void getAndWaitForSpace(uint8_t*& pointer, uint32_t& length, uint32_t wanted);
    void forwardWritePtr(uint32_t n);

    // Reader side: 0, or kEndOfData when the stream has ended and nothing is left.
    int32_t getAndWaitForData(uint8_t*& pointer, uint32_t& length, uint32_t wanted);
    void forwardReadPtr(uint32_t n);

    void EORB();
    bool isEORB();
    void DieYoung();
    void cancelWaits();
    void cancelWaitForSpace();
    void cancelWaitForData();
    // Back to the constructed state; only while no thread uses the buffer.
    void Reset();

    uint64_t getBytesRead();
    uint64_t getBytesWritten();
    uint32_t getWaitsForSpace();
    uint32_t getWaitsForData();
    int32_t getMinFreeForWrite();
    void getBufferAllocation(uint32_t& capacity, int32_t& filled);
    void checkForEmptySectors(const void*, uint32_t, const char*) {}

    uint32_t capacity() const { return mCapacity; }
    uint32_t spareSize() const { return mSpare; }
    const uint8_t* start() const { return mStart; }

private:
    [[noreturn]] static void throwAbort();

    const uint32_t mCapacity;
    const uint32_t mSpare;
    std::unique_ptr<uint8_t[]> mMemory;
    uint8_t* mStart;
    uint8_t* mEnd;

    std::mutex mMutex;
    std::condition_variable mDataCondition;
    std::condition_variable mSpaceCondition;
    uint8_t* mReadPos;
    uint8_t* mWritePos;
    int32_t mFree;
    int32_t mFilled = 0;
    uint32_t mSpaceRequest = 0;
    uint32_t mDataRequest = 0;
    bool mAborted = false;
    bool mEndOfData = false;
    uint64_t mBytesRead = 0;
    uint64_t mBytesWritten = 0;
    uint32_t mWaitsForSpace = 0;
    uint32_t mWaitsForData = 0;
    int32_t mLowestFree; // smallest free count seen after a commit
};
