// The two ends the image builder streams through: the sink that receives the image's sectors and
// the source of streamed (in-memory) files. The formatter's ring buffer implements both.
#pragma once

class CBlockSink {
public:
    virtual ~CBlockSink() = default;
    // Waits until `requested` bytes are free and returns a pointer to that many contiguous bytes.
    // Throws (code 1) once the sink was told to give up.
    virtual void getAndWaitForSpace(void*& pointer, unsigned long& granted, unsigned long requested) = 0;
    // Hands `bytes` bytes of the last granted space over to the reader.
    virtual void forwardWritePtr(unsigned long bytes) = 0;
    // The largest request the sink can always grant; files copied from disk go in pieces up to this
    // size (whole sectors, at least one).
    virtual unsigned long largestPiece() const { return 16384; }
};

class CBlockSource {
public:
    virtual ~CBlockSource() = default;
    // Waits for `requested` bytes of data; 0, or -39 once the end was marked and nothing is left.
    virtual int getAndWaitForData(unsigned char*& pointer, unsigned long& granted, unsigned long requested) = 0;
    virtual void forwardReadPtr(unsigned long bytes) = 0;
    virtual void DieYoung() {}
};
