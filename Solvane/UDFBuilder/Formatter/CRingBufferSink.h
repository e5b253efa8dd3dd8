// The formatter's ring buffer as the image builder's block sink (and source of streamed files).
#pragma once

#include "UDFBridge/BlockSink.h"
#include "UDFBuilder/Formatter/CRingBufferTM.h"

#include <algorithm>

class CRingBufferSink : public CBlockSink, public CBlockSource {
public:
    explicit CRingBufferSink(CRingBufferTM* ring) : mRing(ring) {}

    void getAndWaitForSpace(void*& pointer, unsigned long& granted, unsigned long requested) override
    {
        uint8_t* p = nullptr;
        uint32_t length = 0;
        mRing->getAndWaitForSpace(p, length, uint32_t(requested));
        pointer = p;
        granted = length;
    }
    void forwardWritePtr(unsigned long bytes) override { mRing->forwardWritePtr(uint32_t(bytes)); }
    // A request runs on into the spare area behind the ring's end, and the reader must still find
    // room for its own requests: a quarter of the spare area (1 MiB of the formatter's 16 MiB ring).
    unsigned long largestPiece() const override { return std::max<unsigned long>(2048, mRing->spareSize() / 4); }
    int getAndWaitForData(unsigned char*& pointer, unsigned long& granted, unsigned long requested) override
    {
        uint32_t length = 0;
        int result = mRing->getAndWaitForData(pointer, length, uint32_t(requested));
        granted = length;
        return result;
    }
    void forwardReadPtr(unsigned long bytes) override { mRing->forwardReadPtr(uint32_t(bytes)); }
    void DieYoung() override { mRing->DieYoung(); }

private:
    CRingBufferTM* mRing;
};
