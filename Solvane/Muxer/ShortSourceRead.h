// What the DVD-Video multiplexer keeps of a source that gave fewer bytes than its parse promised (cut
// short or replaced under the build, or unreadable there): the file and the time of the unit the read was
// for, for the build's error line. The first record of a session stays; the session's thread writes it
// and the build reads it once the session has ended.
#pragma once

#include "DataObjects/DVDAsset.h"

#include <QString>

#include <cstdint>
#include <mutex>
#include <optional>

struct ShortSourceRead {
    QString file;
    uint64_t time = 0; // 27 MHz ticks from the VOB's start
};

class ShortSourceReadRecord {
public:
    // The read of asset at filePos for the unit at pts27, in a VOB that starts at start27.
    void Record(const DVDAsset* asset, uint64_t filePos, uint64_t pts27, uint64_t start27)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_Read)
            m_Read = ShortSourceRead{asset ? asset->sourceFileAt(filePos) : QString(),
                                     pts27 > start27 ? pts27 - start27 : 0};
    }
    std::optional<ShortSourceRead> Get() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Read;
    }
    void Reset()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Read.reset();
    }

private:
    mutable std::mutex m_Mutex;
    std::optional<ShortSourceRead> m_Read;
};
