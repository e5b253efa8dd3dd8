// A bounded queue of pointers between one producer and one consumer thread (samples into a
// transform filter or renderer, frames to the canvas). A null element is a valid one: the
// pipeline sends it as the end-of-stream marker. The queue never owns what it carries.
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

    // Waits (outside the lock) until there is room, then appends.
    void push(T* element)
    {
        for (;;) {
            m_spaceAvailable->wait(kMPLInfinite);
            MPLMutexLocker locker(*m_lock);
            if (m_count < m_capacity) {
                m_slots[m_write] = element;
                m_write = (m_write + 1) % m_capacity;
                if (++m_count == m_capacity)
                    m_spaceAvailable->resetSignal();
                m_dataAvailable->setSignal();
                return;
            }
            // Filled by another producer meanwhile: the element waits for room rather than being lost.
            m_spaceAvailable->resetSignal();
        }
    }

    // Waits (outside the lock) until an element is there, then removes and returns it.
    T* take()
    {
        for (;;) {
            m_dataAvailable->wait(kMPLInfinite);
            MPLMutexLocker locker(*m_lock);
            if (m_count > 0) {
                T* element = m_slots[m_read];
                m_slots[m_read] = nullptr;
                m_read = (m_read + 1) % m_capacity;
                if (--m_count == 0)
                    m_dataAvailable->resetSignal();
                m_spaceAvailable->setSignal();
                return element;
            }
            m_dataAvailable->resetSignal();
        }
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
    std::vector<T*> m_slots;
    size_t m_read = 0;
    size_t m_write = 0;
    size_t m_count = 0;
    size_t m_capacity;
    MPLMutex* m_lock;
    MPLThreadSignal* m_dataAvailable;
    MPLThreadSignal* m_spaceAvailable;
};
