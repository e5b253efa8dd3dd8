// A value one thread replaces while others read it: each read is a whole copy, each write a whole
// replacement, under the value's own mutex.
#pragma once

#include <mutex>

namespace Platform {

template <typename T>
class LockedValue {
public:
    T get() const
    {
        std::lock_guard lock(m_mutex);
        return m_value;
    }
    void set(const T& value)
    {
        std::lock_guard lock(m_mutex);
        m_value = value;
    }

private:
    mutable std::mutex m_mutex;
    T m_value{};
};

} // namespace Platform
