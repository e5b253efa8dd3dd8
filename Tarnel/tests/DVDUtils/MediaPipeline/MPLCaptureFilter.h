// A render filter for pipeline tests that keeps what reaches it: each sample's payload and
// properties, the segment starts, and whether the stream has ended.
#pragma once

#include "DVDUtils/MediaPipeline/MPLFilter.h"
#include "DVDUtils/MediaPipeline/MPLThread.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

struct Received {
    std::vector<uint8_t> bytes;
    MPLMediaSampleProperties properties;
};

class CapturePin : public MPLInputPin {
public:
    explicit CapturePin(MPLiFilter* owner) : MPLInputPin(owner) {}
    int doReceive(MPLiMediaSample* sample) override
    {
        if (!sample)
            return endOfStream();
        if (delayMs)
            MPLThread::sleep(delayMs);
        Received r;
        sample->lockData();
        r.bytes.assign(sample->getBaseAddress(), sample->getBaseAddress() + sample->getLength());
        sample->unlockData();
        sample->getProperties(r.properties);
        {
            std::lock_guard lock(mutex);
            received.push_back(std::move(r));
        }
        getAllocator()->releaseMediaSample(sample);
        return 0;
    }
    int endOfStream() override
    {
        {
            std::lock_guard lock(mutex);
            ended = true;
        }
        done.notify_all();
        return 0;
    }
    int newSegment(uint64_t start, uint64_t stop, double rate) override
    {
        segments.push_back(start);
        return MPLInputPin::newSegment(start, stop, rate);
    }
    bool waitForEnd()
    {
        std::unique_lock lock(mutex);
        return done.wait_for(lock, std::chrono::seconds(60), [this] { return ended; });
    }
    size_t count()
    {
        std::lock_guard lock(mutex);
        return received.size();
    }
    std::mutex mutex;
    std::condition_variable done;
    bool ended = false;
    std::vector<Received> received;
    std::vector<uint64_t> segments;
    int delayMs = 0; // a slow consumer fills the queues in front of it
};

class CaptureFilter : public MPLFilter {
public:
    CaptureFilter() : pin(new CapturePin(this)) { addInputPin(pin, "Input"); }
    ~CaptureFilter() override
    {
        removeInputPin("Input");
        delete pin;
    }
    CapturePin* pin;
};
