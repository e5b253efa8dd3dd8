// The subpicture rate rule of the VOB writers: of any ten consecutive packs of one subpicture
// stream, the tenth may follow the first only after ten pack times at 3.36 Mbit/s (1,316,571 ticks
// of 27 MHz). Each writer keeps the SCRs of every stream's last ten packs.
#pragma once

#include "Muxer/MuxerAssert.h"

#include <cstdint>
#include <deque>

class CSubPicRateQueue {
public:
    static constexpr double kTenPacksTicks = 1316571.0;

    explicit CSubPicRateQueue(const char* sourceName) : m_pSourceName(sourceName) {}

    // Queues a pack's SCR; a stream number of 32 or more logs and throws MUXER_INTERNAL_ERROR.
    void Add(uint64_t scr, uint8_t streamID)
    {
        MuxerAssertOrThrow(streamID < 32, m_pSourceName);
        std::deque<uint64_t>& queue = m_Queues[streamID];
        queue.push_back(scr);
        if (queue.size() > 10)
            queue.pop_front();
    }
    // True while fewer than 10 packs are queued, else when scr is at least ten pack times after the
    // oldest; streams out of range are not limited.
    bool IsSatisfied(double scr, uint8_t streamID) const
    {
        if (streamID >= 32)
            return true;
        const std::deque<uint64_t>& queue = m_Queues[streamID];
        return !(queue.size() > 9 && scr - double(queue.front()) < kTenPacksTicks);
    }
    const std::deque<uint64_t>& Queue(uint8_t streamID) const { return m_Queues[streamID & 31]; }

private:
    const char* m_pSourceName;
    std::deque<uint64_t> m_Queues[32];
};
