// A blocking queue of message blocks: enqueue waits while the queue is at its high-water mark,
// dequeue waits for a block until a deadline on the system time line.
#pragma once

#include "MPLThread.h"
#include "MPLTimeValue.h"

#include <cstdint>
#include <list>

class MPLMessageBlock {
public:
    // A buffer of `size` bytes that the block owns.
    explicit MPLMessageBlock(unsigned long size);
    // The caller's buffer, not owned.
    MPLMessageBlock(const char* data, unsigned long size);
    virtual ~MPLMessageBlock();
    MPLMessageBlock(const MPLMessageBlock&) = delete;
    MPLMessageBlock& operator=(const MPLMessageBlock&) = delete;

    char* rd_ptr() const { return m_data + m_readOffset; }
    void rd_ptr(unsigned long n) { m_readOffset += uint32_t(n); }
    char* wr_ptr() const { return m_data + m_writeOffset; }
    void wr_ptr(unsigned long n) { m_writeOffset += uint32_t(n); }
    void msg_priority(unsigned long) {}
    uint32_t capacity() const { return m_capacity; }

private:
    char* m_data;
    uint32_t m_capacity;
    uint32_t m_readOffset = 0;
    uint32_t m_writeOffset = 0;
    bool m_ownsData;
};

class MPLMessageQueue {
public:
    MPLMessageQueue();
    virtual ~MPLMessageQueue();
    MPLMessageQueue(const MPLMessageQueue&) = delete;
    MPLMessageQueue& operator=(const MPLMessageQueue&) = delete;

    // Appends the block (the queue owns it while it is queued), waiting while the queue holds the
    // high-water mark or more. The time-out is not used.
    int enqueue_prio(MPLMessageBlock* block, MPLTimeValue* timeout = nullptr);
    // Hands the first block's ownership to the caller, waiting until `deadline` (an absolute system
    // time; none waits without limit); -1 when no block came.
    int dequeue_head(MPLMessageBlock** block, MPLTimeValue* deadline = nullptr);
    void high_water_mark(unsigned long n);
    void low_water_mark(unsigned long n);
    bool isEmpty() const;
    size_t getNumElements() const;
    int activate() { return 0; }

private:
    std::list<MPLMessageBlock*> m_blocks;
    MPLThreadSignal* m_notEmpty;
    MPLThreadSignal* m_notFull;
    MPLMutex* m_lock;
    uint32_t m_highWaterMark = 64;
    uint32_t m_lowWaterMark = 64;
};
