// A synthetic video source for checking a graph without media files: frames at the NTSC frame
// period from the current position up to a configured duration, each an opaque grey ARGB picture
// with five coloured squares and its presentation time drawn as a number. Frames are made as fast
// as the downstream pin takes them; pacing is the renderer's.
#pragma once

#include "MPLFilter.h"
#include "MPLMediaSample.h"

#include <atomic>

class VideoTestSourceOutputPin : public MPLOutputPin, public MPLWorkerThread {
public:
    static constexpr uint64_t kFramePeriod = 900900;
    static constexpr uint32_t kFormatARGB = 32;
    static constexpr uint32_t kFormat2vuy = 0x32767579;

    explicit VideoTestSourceOutputPin(MPLiFilter* owner) : MPLOutputPin(owner) {}
    ~VideoTestSourceOutputPin() override;

    int connect(MPLiInputPin* input) override;
    int activate() override;
    int run(const MPLTimeValue&) override { return 0; }
    int deactivate() override;

    // Moves to the frame nearest `position` (27 MHz ticks only); -1 for any other format.
    int setPositions(int64_t position, EMPLTimeFormat format);
    uint64_t getDuration(EMPLTimeFormat) const { return m_duration; }
    uint64_t position() const { return m_position; }

    // Drawing into an ARGB sample; everything is clipped to the picture.
    void fillMediaSample(MPLiMediaSample* sample);
    void drawNumberAt(uint64_t value, uint32_t x, uint32_t y, uint32_t colour, MPLiMediaSample* sample);
    void drawDigitAt(uint32_t digit, uint32_t x, uint32_t y, uint32_t colour, MPLiMediaSample* sample);
    void fillRect(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t colour, MPLiMediaSample* sample);
    uint32_t getPixelOffset(uint32_t x, uint32_t y) const { return y * m_rowBytes + x * 4; }

protected:
    int threadProc() override;

private:
    void process();

    MPLMediaSampleAllocator* m_allocator = nullptr;
    uint32_t m_pixelFormat = kFormatARGB;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_rowBytes = 0;
    uint32_t m_bufferSize = 0;
    // Written by a seek on the caller's thread while the worker may run (a seek stops the loop only
    // when paused).
    std::atomic<uint64_t> m_position { 0 };
    uint64_t m_duration = 1800ull * 27000000;
};

class VideoTestSourceFilter : public MPLFilter, public MPLiMediaSeeking {
public:
    VideoTestSourceFilter() = default;
    ~VideoTestSourceFilter() override;

    int onConfigure(const MPLParams& params) override;

    int setTimeFormat(EMPLTimeFormat format) override;
    EMPLTimeFormat getTimeFormat() const override { return m_timeFormat; }
    uint64_t getDuration() const override;
    int setPositions(int64_t current, uint32_t currentFlags, int64_t stop, uint32_t stopFlags) override;
    void getPositions(uint64_t& current, uint64_t& stop) const override;
    int setPlaybackRate(double rate) override { return rate == 1.0 ? 0 : -1; }
    double getPlaybackRate() const override { return 1.0; }

    VideoTestSourceOutputPin* outputPin() const { return m_outputPin; }

private:
    VideoTestSourceOutputPin* m_outputPin = nullptr;
    EMPLTimeFormat m_timeFormat = kMPLTimeFormat27MHz;
};
