#include "MPLMediaSample.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

int MPLBaseMediaSample::copyDataOut(void* destination, uint32_t& length) const
{
    if (lockData() != 0)
        return -1;
    const uint32_t held = getLength();
    const uint32_t n = length < held ? length : held;
    if (n)
        std::memcpy(destination, getDataPtr(), n);
    if (held < length)
        length = held;
    unlockData();
    return 0;
}

int MPLBaseMediaSample::getProperties(MPLMediaSampleProperties& out) const
{
    out = m_props;
    return 0;
}

int MPLBaseMediaSample::setProperties(const MPLMediaSampleProperties& in)
{
    m_props = in;
    return 0;
}

MPLMediaSample::MPLMediaSample(unsigned char* data, unsigned long length, unsigned long capacity)
    : m_data(data), m_length(uint32_t(length)), m_capacity(uint32_t(capacity))
{
}

int MPLMediaSample::setLength(uint32_t length)
{
    if (length > m_capacity)
        return -1;
    m_length = length;
    return 0;
}

MPLMediaSampleAllocator::~MPLMediaSampleAllocator()
{
    std::unique_lock lock(m_lock);
    if (m_samplesMade > 0 || m_ready || m_released.load())
        decommitLocked();
    deallocatePool();
}

int MPLMediaSampleAllocator::setProperties(const MPLParams& params)
{
    std::lock_guard lock(m_lock);
    m_propertiesChanged = true;
    if (!params.getUInt32("totalBuffers", m_totalBuffers) || !params.getUInt32("bufferSize", m_bufferSize) ||
        !params.getUInt32("prefixSize", m_prefixSize) || !params.getUInt32("align", m_align))
        return -1;
    m_properties = params;
    return checkProperties() ? 0 : -1;
}

int MPLMediaSampleAllocator::getProperties(MPLParams& out)
{
    std::lock_guard lock(m_lock);
    out = m_properties;
    return 0;
}

bool MPLMediaSampleAllocator::checkProperties() const
{
    const bool alignOk = m_align == 1 || m_align == 2 || m_align == 4 || m_align == 8 || m_align == 16;
    return m_totalBuffers >= 1 && m_bufferSize >= 1 && m_prefixSize <= m_bufferSize && alignOk &&
           uint64_t(m_totalBuffers) * m_bufferSize <= 2147483647u;
}

unsigned long MPLMediaSampleAllocator::stride() const
{
    const unsigned long bytes = (unsigned long)m_prefixSize + m_bufferSize;
    const unsigned long align = m_align ? m_align : 1;
    return (bytes + align - 1) / align * align;
}

int MPLMediaSampleAllocator::commit()
{
    std::lock_guard lock(m_lock);
    if (!checkProperties())
        return -1;
    m_decommitting = false;
    moveReleasedSamples();
    if (!m_propertiesChanged && m_samplesMade > 0)
        return 0;
    // Samples still out belong to the old pool: rebuilding under them would free their memory.
    if (m_samplesMade > m_readyCount)
        return -1;
    freePool();
    const int rc = allocatePool();
    if (rc != 0)
        return -1;
    for (unsigned long i = 0; i < m_totalBuffers; ++i) {
        MPLBaseMediaSample* sample = nullptr;
        try {
            sample = newMediaSample(getMediaSampleRawPtr(i), 0, (unsigned long)m_prefixSize + m_bufferSize);
        } catch (const std::bad_alloc&) {
        }
        if (!sample) {
            // A pool short of samples would leave a getter waiting for one that never exists:
            // the commit fails whole, and the next one starts again from nothing.
            freePool();
            return -1;
        }
        sample->next = m_ready;
        m_ready = sample;
        ++m_readyCount;
        ++m_samplesMade;
    }
    m_propertiesChanged = false;
    return rc;
}

void MPLMediaSampleAllocator::moveReleasedSamples()
{
    MPLBaseMediaSample* list = m_released.exchange(nullptr, std::memory_order_acquire);
    while (list) {
        MPLBaseMediaSample* sample = list;
        list = sample->next;
        sample->next = m_ready;
        m_ready = sample;
        ++m_readyCount;
    }
}

int MPLMediaSampleAllocator::getMediaSample(MPLiMediaSample*& out, unsigned long size)
{
    std::unique_lock lock(m_lock);
    if (size > m_bufferSize) {
        std::fprintf(stderr, "MPLMediaSampleAllocator::getMediaSample of size %lu is larger than %lu\n", size,
                     (unsigned long)m_bufferSize);
        return -1;
    }
    // Nothing to wait for without a pool, or once the pool is going: the call would never return.
    if (m_samplesMade == 0 || m_decommitting)
        return -1;
    for (;;) {
        const uint32_t seen = m_releaseCount.load(std::memory_order_acquire);
        if (!m_ready)
            moveReleasedSamples();
        if (m_ready) {
            MPLBaseMediaSample* sample = m_ready;
            m_ready = sample->next;
            sample->next = nullptr;
            --m_readyCount;
            out = sample;
            return 0;
        }
        lock.unlock();
        m_releaseCount.wait(seen, std::memory_order_acquire);
        lock.lock();
        if (m_samplesMade == 0 || m_decommitting)
            return -1; // decommitted meanwhile
    }
}

int MPLMediaSampleAllocator::releaseMediaSample(MPLiMediaSample*& sample)
{
    auto* base = dynamic_cast<MPLBaseMediaSample*>(sample);
    if (!base)
        return -1;
    MPLBaseMediaSample* head = m_released.load(std::memory_order_relaxed);
    do {
        base->next = head;
    } while (!m_released.compare_exchange_weak(head, base, std::memory_order_release, std::memory_order_relaxed));
    wakeGetters();
    sample = nullptr;
    return 0;
}

void MPLMediaSampleAllocator::decommitLocked()
{
    // m_lock is held; it is let go only while waiting for a release.
    for (;;) {
        const uint32_t seen = m_releaseCount.load(std::memory_order_acquire);
        moveReleasedSamples();
        if (m_readyCount >= m_samplesMade)
            break;
        m_lock.unlock();
        m_releaseCount.wait(seen, std::memory_order_acquire);
        m_lock.lock();
    }
    freePool();
}

void MPLMediaSampleAllocator::freePool()
{
    while (m_ready) {
        MPLBaseMediaSample* sample = m_ready;
        m_ready = sample->next;
        deleteMediaSample(sample);
    }
    m_readyCount = m_samplesMade = 0;
    deallocatePool();
}

void MPLMediaSampleAllocator::wakeGetters()
{
    m_releaseCount.fetch_add(1, std::memory_order_release);
    m_releaseCount.notify_all();
}

void MPLMediaSampleAllocator::beginDecommit()
{
    {
        std::lock_guard lock(m_lock);
        m_decommitting = true;
    }
    wakeGetters();
}

int MPLMediaSampleAllocator::decommit()
{
    beginDecommit();
    std::unique_lock lock(m_lock);
    decommitLocked();
    wakeGetters(); // so that they see the pool is gone
    return 0;
}

int MPLMediaSampleAllocator::allocatePool()
{
    const size_t bytes = size_t(m_totalBuffers) * stride();
    m_pool = static_cast<unsigned char*>(std::aligned_alloc(16, (bytes + 15) / 16 * 16));
    if (!m_pool)
        return -1;
    std::memset(m_pool, 0, bytes);
    return 0;
}

void MPLMediaSampleAllocator::deallocatePool()
{
    std::free(m_pool);
    m_pool = nullptr;
}

void* MPLMediaSampleAllocator::getMediaSampleRawPtr(unsigned long index) { return m_pool + index * stride(); }

MPLBaseMediaSample* MPLMediaSampleAllocator::newMediaSample(void* data, unsigned long length, unsigned long capacity)
{
    return new MPLMediaSample(static_cast<unsigned char*>(data), length, capacity);
}

void MPLMediaSampleAllocator::deleteMediaSample(MPLBaseMediaSample*& sample)
{
    delete sample;
    sample = nullptr;
}
