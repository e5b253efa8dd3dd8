// Test helper for the pipeline's threading tests.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

// Turns a hang into a clear failure: aborts when not dismissed within the bound.
class Watchdog {
public:
    Watchdog(const char* what, int seconds)
        : m_thread([this, what, seconds] {
              std::unique_lock lock(m_mutex);
              if (!m_done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_dismissed; })) {
                  std::fprintf(stderr, "%s did not finish within %d s\n", what, seconds);
                  std::abort();
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_dismissed = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_dismissed = false;
    std::thread m_thread;
};
