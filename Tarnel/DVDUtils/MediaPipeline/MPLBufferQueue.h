// A bounded queue of pointers between one producer and one consumer thread (samples into a
// transform filter or renderer, frames to the canvas). A null element is a valid one: the
// pipeline sends it as the end-of-stream marker. The queue never owns what it carries.
// A closed queue (its consumer is stopping) refuses both ends at once, also a producer or consumer
// that is already waiting; elements still in it stay until drained.
#pragma once

#include "MPLThread.h"

#include <cstddef>
#include <vector>

template <typename T>
class MPLBufferQueueTemplate {
public:
    explicit MPLBufferQueueTemplate(size_t capacity)
        : m_slots(capacity ? capacity : 1, nullptr), m_capacity(capacity ? capacity : 1),
          m_lock(MPLMutex::CreateMutex("MPLBufferQueue")), m_dataAvailable(MPLThreadSignal::CreateThreadSignal()),
          m_spaceAvailable(MPLThreadSignal::CreateThreadSignal())
    {
        m_dataAvailable->init(true, false);
        m_spaceAvailable->init(true, true);
    }
    ~MPLBufferQueueTemplate()
    {
        delete m_spaceAvailable;
        delete m_dataAvailable;
        delete m_lock;
    }
    MPLBufferQueueTemplate(const MPLBufferQueueTemplate&) = delete;
    MPLBufferQueueTemplate& operator=(const MPLBufferQueueTemplate&) = delete;

    // Waits (outside the lock) until there is room, then appends. False, with the element not
    // queued, when the queue is or becomes closed.
    bool push(T* element)
    {
        for (;;) {
            m_spaceAvailable->wait(kMPLInfinite);
            MPLMutexLocker locker(*m_lock);
            if (m_closed)
                return false;
            if (m_count < m_capacity) {
                m_slots[m_write] = element;
                m_write = (m_write + 1) % m_capacity;
                if (++m_count == m_capacity)
                    m_spaceAvailable->resetSignal();
                m_dataAvailable->setSignal();
                return true;
            }
            // Filled by another producer meanwhile: the element waits for room rather than being lost.
            m_spaceAvailable->resetSignal();
        }
    }

    // Waits (outside the lock) until an element is there, then removes it into `element`. False
    // when the queue is or becomes closed.
    bool take(T*& element)
    {
        for (;;) {
            m_dataAvailable->wait(kMPLInfinite);
            MPLMutexLocker locker(*m_lock);
            if (m_closed)
                return false;
            if (m_count > 0) {
                element = removeFirst();
                return true;
            }
            m_dataAvailable->resetSignal();
        }
    }

    T* take()
    {
        T* element = nullptr;
        take(element);
        return element;
    }

    // Hands every element still queued to `release`, closed or not, without waiting.
    template <typename Release>
    void drain(Release release)
    {
        MPLMutexLocker locker(*m_lock);
        while (m_count > 0)
            release(removeFirst());
    }

    // Wakes every waiter; from now on push and take refuse until the queue is opened again.
    void close()
    {
        MPLMutexLocker locker(*m_lock);
        m_closed = true;
        m_dataAvailable->setSignal();
        m_spaceAvailable->setSignal();
    }

    void open()
    {
        MPLMutexLocker locker(*m_lock);
        m_closed = false;
        if (m_count > 0)
            m_dataAvailable->setSignal();
        else
            m_dataAvailable->resetSignal();
        if (m_count < m_capacity)
            m_spaceAvailable->setSignal();
        else
            m_spaceAvailable->resetSignal();
    }

    bool isClosed() const
    {
        MPLMutexLocker locker(*m_lock);
        return m_closed;
    }

    size_t count() const
    {
        MPLMutexLocker locker(*m_lock);
        return m_count;
    }
    size_t capacity() const { return m_capacity; }

    // Held (it is recursive) across a loop of count() and take() to empty the queue.
    MPLMutex& lock() const { return *m_lock; }

private:
    // With the lock held and at least one element queued.
    T* removeFirst()
    {
        T* element = m_slots[m_read];
        m_slots[m_read] = nullptr;
        m_read = (m_read + 1) % m_capacity;
        // A closed queue keeps its signals set so that no waiter sleeps again.
        if (--m_count == 0 && !m_closed)
            m_dataAvailable->resetSignal();
        m_spaceAvailable->setSignal();
        return element;
    }

    std::vector<T*> m_slots;
    size_t m_read = 0;
    size_t m_write = 0;
    size_t m_count = 0;
    size_t m_capacity;
    bool m_closed = false;
    MPLMutex* m_lock;
    MPLThreadSignal* m_dataAvailable;
    MPLThreadSignal* m_spaceAvailable;
};
