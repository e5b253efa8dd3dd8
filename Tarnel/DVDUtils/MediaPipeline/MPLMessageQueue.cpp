#include "MPLMessageQueue.h"

MPLMessageBlock::MPLMessageBlock(unsigned long size)
    : m_data(new char[size ? size : 1]()), m_capacity(uint32_t(size)), m_ownsData(true)
{
}

MPLMessageBlock::MPLMessageBlock(const char* data, unsigned long size)
    : m_data(const_cast<char*>(data)), m_capacity(uint32_t(size)), m_ownsData(false)
{
}

MPLMessageBlock::~MPLMessageBlock()
{
    if (m_ownsData)
        delete[] m_data;
}

MPLMessageQueue::MPLMessageQueue()
    : m_notEmpty(MPLThreadSignal::CreateThreadSignal()), m_notFull(MPLThreadSignal::CreateThreadSignal()),
      m_lock(MPLMutex::CreateMutex("MPLMessageQueue"))
{
    m_notEmpty->init(true, false);
    m_notFull->init(false, false);
}

MPLMessageQueue::~MPLMessageQueue()
{
    for (MPLMessageBlock* block : m_blocks)
        delete block;
    delete m_notEmpty;
    delete m_notFull;
    delete m_lock;
}

int MPLMessageQueue::enqueue_prio(MPLMessageBlock* block, MPLTimeValue*)
{
    m_lock->wait(kMPLInfinite);
    while (m_blocks.size() >= m_highWaterMark) {
        m_lock->release();
        m_notFull->wait(kMPLInfinite);
        m_lock->wait(kMPLInfinite);
    }
    m_blocks.push_back(block);
    m_notEmpty->setSignal();
    m_lock->release();
    return 0;
}

int MPLMessageQueue::dequeue_head(MPLMessageBlock** block, MPLTimeValue* deadline)
{
    m_lock->wait(kMPLInfinite);
    if (m_blocks.empty()) {
        m_lock->release();
        unsigned long wait = kMPLInfinite;
        if (deadline) {
            const int64_t rest = deadline->value - mplMonotonicMicroseconds();
            wait = rest <= 0 ? 0 : (unsigned long)((rest + 500) / 1000);
        }
        m_notEmpty->wait(wait);
        m_lock->wait(kMPLInfinite);
    }
    if (m_blocks.empty()) {
        m_notEmpty->resetSignal();
        m_lock->release();
        return -1;
    }
    *block = m_blocks.front();
    m_blocks.pop_front();
    if (m_blocks.empty())
        m_notEmpty->resetSignal();
    if (m_blocks.size() < m_lowWaterMark)
        m_notFull->setSignal();
    m_lock->release();
    return 0;
}

void MPLMessageQueue::high_water_mark(unsigned long n)
{
    MPLMutexLocker locker(*m_lock);
    m_highWaterMark = uint32_t(n);
}

void MPLMessageQueue::low_water_mark(unsigned long n)
{
    MPLMutexLocker locker(*m_lock);
    m_lowWaterMark = uint32_t(n);
}

bool MPLMessageQueue::isEmpty() const
{
    MPLMutexLocker locker(*m_lock);
    return m_blocks.empty();
}

size_t MPLMessageQueue::getNumElements() const
{
    MPLMutexLocker locker(*m_lock);
    return m_blocks.size();
}
