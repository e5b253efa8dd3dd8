// Media samples and the pooled allocator they are borrowed from. A producer gets an empty sample,
// fills it and sends it on; whoever is done with it releases it, from any thread, real-time
// callbacks included: the release path takes no lock and allocates nothing.
#pragma once

#include "MPLParams.h"
#include "MPLTimeValue.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

struct MPLMediaSampleProperties {
    MPLTimeValue timeStamp;
    uint32_t timeScale = 0;
    uint32_t duration = 0;
    uint32_t typeSpecificFlags = 0;
    uint64_t dts = 0;
    uint64_t cts = 0;
    double mediaCurrentTime = 0;
    bool discontinuity = false;
    bool incomplete = false;
};

class MPLiMediaSample {
public:
    virtual int lockData() const = 0;
    virtual unsigned char* getDataPtr() const = 0;
    virtual unsigned char* getBaseAddress() const = 0;
    virtual int unlockData() const = 0;
    virtual int copyDataOut(void* destination, uint32_t& length) const = 0;
    virtual uint32_t getLength() const = 0;
    virtual int setLength(uint32_t length) = 0;
    virtual uint32_t getCapacity() const = 0;
    virtual int getProperties(MPLMediaSampleProperties& out) const = 0;
    virtual int setProperties(const MPLMediaSampleProperties& in) = 0;
    virtual void setTimeStamp(const MPLTimeValue& t) = 0;
    virtual void getTimeStamp(MPLTimeValue& t) const = 0;
    virtual void setTimeScale(uint32_t v) = 0;
    virtual uint32_t getTimeScale() const = 0;
    virtual void setDts(uint64_t v) = 0;
    virtual uint64_t getDts() const = 0;
    virtual void setCts(uint64_t v) = 0;
    virtual uint64_t getCts() const = 0;
    virtual void setDuration(uint32_t v) = 0;
    virtual uint32_t getDuration() const = 0;
    virtual void setDiscontinuity(bool v) = 0;
    virtual bool isDiscontinuity() const = 0;
    virtual void setIncomplete(bool v) = 0;
    virtual bool isIncomplete() const = 0;
    virtual void setMediaCurrentTime(double v) = 0;
    virtual double getMediaCurrentTime() const = 0;
    virtual void setTypeSpecificFlags(uint32_t v) = 0;
    virtual uint32_t getTypeSpecificFlags() const = 0;
    virtual void setPictureStructure(uint32_t v) = 0;
    virtual uint32_t getPictureStructure() const = 0;
    virtual void setPictureCodingType(uint32_t v) = 0;
    virtual uint32_t getPictureCodingType() const = 0;
    virtual ~MPLiMediaSample() = default;
};

// Keeps every property; the storage is the sub-class's. The type-specific flags carry the picture
// structure in bits 0-1 and the picture coding type in bits 2-3.
class MPLBaseMediaSample : public MPLiMediaSample {
public:
    int lockData() const override { return 0; }
    unsigned char* getBaseAddress() const override { return getDataPtr(); }
    int unlockData() const override { return 0; }
    int copyDataOut(void* destination, uint32_t& length) const override;
    int getProperties(MPLMediaSampleProperties& out) const override;
    int setProperties(const MPLMediaSampleProperties& in) override;
    void setTimeStamp(const MPLTimeValue& t) override { m_props.timeStamp = t; }
    void getTimeStamp(MPLTimeValue& t) const override { t = m_props.timeStamp; }
    void setTimeScale(uint32_t v) override { m_props.timeScale = v; }
    uint32_t getTimeScale() const override { return m_props.timeScale; }
    void setDts(uint64_t v) override { m_props.dts = v; }
    uint64_t getDts() const override { return m_props.dts; }
    void setCts(uint64_t v) override { m_props.cts = v; }
    uint64_t getCts() const override { return m_props.cts; }
    void setDuration(uint32_t v) override { m_props.duration = v; }
    uint32_t getDuration() const override { return m_props.duration; }
    void setDiscontinuity(bool v) override { m_props.discontinuity = v; }
    bool isDiscontinuity() const override { return m_props.discontinuity; }
    void setIncomplete(bool v) override { m_props.incomplete = v; }
    bool isIncomplete() const override { return m_props.incomplete; }
    void setMediaCurrentTime(double v) override { m_props.mediaCurrentTime = v; }
    double getMediaCurrentTime() const override { return m_props.mediaCurrentTime; }
    void setTypeSpecificFlags(uint32_t v) override { m_props.typeSpecificFlags = v; }
    uint32_t getTypeSpecificFlags() const override { return m_props.typeSpecificFlags; }
    void setPictureStructure(uint32_t v) override { m_props.typeSpecificFlags = (m_props.typeSpecificFlags & ~3u) | (v & 3u); }
    uint32_t getPictureStructure() const override { return m_props.typeSpecificFlags & 3u; }
    void setPictureCodingType(uint32_t v) override
    {
        m_props.typeSpecificFlags = (m_props.typeSpecificFlags & ~12u) | ((v & 3u) << 2);
    }
    uint32_t getPictureCodingType() const override { return (m_props.typeSpecificFlags >> 2) & 3u; }

    // Link of the allocator's lists; not part of the sample interface.
    MPLBaseMediaSample* next = nullptr;

private:
    MPLMediaSampleProperties m_props;
};

// A sample over a block of memory it does not own.
class MPLMediaSample : public MPLBaseMediaSample {
public:
    MPLMediaSample(unsigned char* data, unsigned long length, unsigned long capacity);
    unsigned char* getDataPtr() const override { return m_data; }
    uint32_t getLength() const override { return m_length; }
    int setLength(uint32_t length) override;
    uint32_t getCapacity() const override { return m_capacity; }

private:
    unsigned char* m_data;
    uint32_t m_length;
    uint32_t m_capacity;
};

class MPLiMediaSampleAllocator {
public:
    virtual int setProperties(const MPLParams& params) = 0;
    virtual int getProperties(MPLParams& out) = 0;
    virtual int commit() = 0;
    virtual int decommit() = 0;
    virtual int getMediaSample(MPLiMediaSample*& out, unsigned long size) = 0;
    virtual int releaseMediaSample(MPLiMediaSample*& sample) = 0;
    virtual ~MPLiMediaSampleAllocator() = default;
};

// A pool of "totalBuffers" samples of "bufferSize" bytes plus "prefixSize", strided to a multiple
// of "align", in one zero-filled block made at commit. getMediaSample blocks until a sample is free.
class MPLMediaSampleAllocator : public MPLiMediaSampleAllocator {
public:
    MPLMediaSampleAllocator() = default;
    ~MPLMediaSampleAllocator() override;
    MPLMediaSampleAllocator(const MPLMediaSampleAllocator&) = delete;
    MPLMediaSampleAllocator& operator=(const MPLMediaSampleAllocator&) = delete;

    int setProperties(const MPLParams& params) override;
    int getProperties(MPLParams& out) override;
    int commit() override;
    // Refuses every get from now on and wakes the getters that wait for a sample (they return -1);
    // waits until every sample handed out is back, then frees the pool.
    int decommit() override;
    // The first half of decommit, for an owner that must wake its own producer (blocked in
    // getMediaSample) before it can wait for that producer's samples. commit() lifts it.
    void beginDecommit();
    int getMediaSample(MPLiMediaSample*& out, unsigned long size) override;
    int releaseMediaSample(MPLiMediaSample*& sample) override;

    bool checkProperties() const;
    unsigned long stride() const;

protected:
    virtual int allocatePool();
    virtual void deallocatePool();
    virtual void* getMediaSampleRawPtr(unsigned long index);
    virtual MPLBaseMediaSample* newMediaSample(void* data, unsigned long length, unsigned long capacity);
    virtual void deleteMediaSample(MPLBaseMediaSample*& sample);

private:
    void moveReleasedSamples();
    void decommitLocked();
    // Deletes the samples in the ready list and the pool (all samples are back).
    void freePool();
    void wakeGetters();

    std::atomic<MPLBaseMediaSample*> m_released { nullptr };
    // Bumped after every release: a getter that saw no free sample sleeps on it only while it is
    // unchanged, so a release between the look and the sleep cannot be missed.
    std::atomic<uint32_t> m_releaseCount { 0 };
    MPLParams m_properties;
    std::mutex m_lock;
    MPLBaseMediaSample* m_ready = nullptr;
    uint32_t m_totalBuffers = 0;
    uint32_t m_readyCount = 0;
    uint32_t m_bufferSize = 0;
    uint32_t m_prefixSize = 0;
    uint32_t m_align = 0;
    uint32_t m_samplesMade = 0;
    unsigned char* m_pool = nullptr;
    bool m_propertiesChanged = true;
    // Set from the start of a decommit to the next commit: getters are refused.
    bool m_decommitting = false;
};
