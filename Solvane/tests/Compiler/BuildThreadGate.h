// Holds a build thread at its start (the controllers' BuildThreadStarted hook) until the test lets
// it go, so that a test can act between the start and the first step.
#pragma once

#include <condition_variable>
#include <mutex>

class BuildThreadGate {
public:
    void hold()
    {
        std::lock_guard lock(m_mutex);
        m_hold = true;
    }
    void waitUntilHeld()
    {
        std::unique_lock lock(m_mutex);
        m_cond.wait(lock, [&] { return m_held; });
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_hold = false;
        m_cond.notify_all();
    }
    // The build thread: waits here while the gate is held.
    void pass()
    {
        std::unique_lock lock(m_mutex);
        m_held = true;
        m_cond.notify_all();
        m_cond.wait(lock, [&] { return !m_hold; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_hold = false;
    bool m_held = false;
};
