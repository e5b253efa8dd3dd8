// The decoder-buffer model of one elementary stream for one reader: how many bytes written packs
// have put into the decoder's input buffer, and when each access unit's bytes leave it. Before a
// pack of the stream is written, its input asks for the free space at the pack's time and holds the
// pack back when there is not enough. Over- and underflow of the count are logged and clamped; they
// are never errors.
//
// Also the buffer-fullness snapshot records and the statistics hook that would receive them.
// Used by the engine's worker thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>

struct GeneralCallStruct;

class CStdBuf {
public:
    CStdBuf() = default;
    CStdBuf(const CStdBuf&) = delete;
    // Takes over the source's size, fullness, video flag and both maps; the own last updated frame
    // time stays.
    CStdBuf& operator=(const CStdBuf& source);

    void SetMaxBufSize(uint32_t size) { m_nMaxBufSize = size; }
    uint32_t GetMaxBufSize() const { return m_nMaxBufSize; }
    uint32_t GetBufFullness() const { return m_nBufFullness; }
    void SetVideoFlag(uint8_t flag) { m_bVideo = flag; }
    uint8_t GetVideoFlag() const { return m_bVideo; }

    // Fullness += count, clamped at the buffer size.
    void Add(uint32_t count);
    // Fullness -= count, clamped at 0.
    void Subtract(uint32_t count);
    // An access unit of count bytes that leaves the buffer at time; a second unit with the same time
    // changes nothing.
    void AddFrameUnitInfo(uint32_t count, double removalTime);
    // Takes out every unit due by now and answers the free space.
    uint32_t UpdateFullness(double now);

    void SetLastUpdatedFrameTime(double time);
    // Forgets every recorded frame time not later than time.
    void RemoveOutdatedFrameTime(double time);
    // The earliest recorded frame time (which is kept as the last answer), or the last answer when
    // none is recorded.
    double GetLastUpdatedFrameTime();

    void CopyFrameOrderMap(std::map<double, uint32_t>* dest) const;
    void CopyLastUpdatedFrameOrderMap(std::map<double, uint32_t>* dest) const;
    const std::map<double, uint32_t>& FrameOrderMap() const { return m_rFrameOrderMap; }
    const std::map<double, uint32_t>& LastUpdatedFrameTimeMap() const { return m_rLastUpdatedFrameTimeMap; }

private:
    uint32_t m_nMaxBufSize = 0;
    uint32_t m_nBufFullness = 0;
    std::map<double, uint32_t> m_rLastUpdatedFrameTimeMap;
    double m_dLastUpdatedFrameTime = 0;
    std::map<double, uint32_t> m_rFrameOrderMap;
    uint8_t m_bVideo = 0;
};

// One angle's buffer fullness at one moment; entries without a stream are 0.
class CAngleBuffers {
public:
    virtual ~CAngleBuffers() = default;
    uint32_t video = 0;
    uint32_t audio[8] = {};
    uint32_t subPicture[32] = {};
};

class CBufferFullnessStates {
public:
    virtual ~CBufferFullnessStates() = default;
    double time = 0;     // the angle's SCR: bytes written × 27,000,000 / mux rate in bytes per second
    uint16_t number = 0; // given by the caller of the snapshot
    CAngleBuffers buffers;
};

// How often an angle would report its buffer fullness; the statistics hook sets 3 and nothing reads it.
enum EIntervalOfCallback : int32_t {
    eCallbackNever = 0,
    eCallbackEveryPack = 1,
    eCallbackEveryVOBU = 2,
    eCallbackEveryCell = 3,
};

// The statistics hook of an angle; it keeps nothing.
class CCompileStatistics {
public:
    CCompileStatistics();
    virtual ~CCompileStatistics() = default;
    static int32_t BufferFullnessUpdate(GeneralCallStruct* call);

    // Class-wide; every construction stores 3 again (engines on several threads may do so at once).
    static std::atomic<EIntervalOfCallback> mIntervalOfCallback;
};
