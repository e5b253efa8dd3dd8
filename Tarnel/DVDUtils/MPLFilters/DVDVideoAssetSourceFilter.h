// Plays a project's MPEG-1 or MPEG-2 video asset: one access unit (a coded picture with the headers in
// front of it) per sample, read through the asset's descriptor table, on the pin "Output". A seek
// starts at the group that holds the wanted picture (one group earlier for a leading B picture of an
// open group), the first sample carries the sequence headers, and pictures that cannot be decoded
// completely are marked incomplete. The configuration's pointer "DVDVideoAsset" is the asset (a
// `Tarnelobject*` that must be a `DVDVideoAsset` owned by a shared pointer).
#pragma once

#include "DataObjects/AccessUnit.h"
#include "DVDStandard/DVDStreamAttributes.h"
#include "DVDUtils/MediaPipeline/MPLFilter.h"
#include "DVDUtils/MediaPipeline/MPLMediaSample.h"

#include <memory>

class DVDVideoAsset;

class DVDVideoAssetSourceOutputPin : public MPLOutputPin, public MPLWorkerThread {
public:
    enum : unsigned long { kRequestStop = 0, kRequestStream = 1, kRequestExit = 2 };
    static constexpr uint32_t kTotalBuffers = 5;

    explicit DVDVideoAssetSourceOutputPin(MPLiFilter* owner);
    ~DVDVideoAssetSourceOutputPin() override;

    int setAsset(const std::shared_ptr<DVDVideoAsset>& asset);
    uint64_t getDuration(EMPLTimeFormat format) const;
    // Only 27 MHz ticks (asset time); -1 for another format.
    int setPositions(int64_t position, EMPLTimeFormat format);
    // The access unit at an asset time, or 0.
    uint64_t getAUIDForSCR(uint64_t scr) const;
    // The unit to start reading at so that the picture `index` decodes: the first of its group, or of
    // the group before for a leading B picture of an open group.
    uint64_t gopStartFor(uint64_t index) const;
    // Moves `index` to the start of its group; the segment start becomes that picture's asset time.
    int calculateSegmentStart(uint64_t& index, uint64_t& segmentStart) const;

    int connect(MPLiInputPin* input) override;
    int activate() override;
    int deactivate() override;
    int run(const MPLTimeValue&) override { return 0; }

    uint64_t currentIndex() const { return m_index; }
    uint64_t segmentStart() const { return m_segmentStart; }

protected:
    int threadProc() override;

private:
    void process();

    std::shared_ptr<DVDVideoAsset> m_asset;
    MPLMediaSampleAllocator* m_allocator = nullptr;
    _VideoAttributes m_attributes {};
    uint64_t m_index = 0;
    uint64_t m_segmentStart = 0;
    bool m_positioned = false;
    bool m_active = false;
    MPLMutexObj m_seekLock; // one seek at a time, and none against activation
};

class DVDVideoAssetSourceFilter : public MPLFilter, public MPLiMediaSeeking {
public:
    ~DVDVideoAssetSourceFilter() override;

    int onConfigure(const MPLParams& params) override;

    int setTimeFormat(EMPLTimeFormat format) override;
    EMPLTimeFormat getTimeFormat() const override { return m_timeFormat; }
    uint64_t getDuration() const override;
    int setPositions(int64_t current, uint32_t currentFlags, int64_t stop, uint32_t stopFlags) override;
    void getPositions(uint64_t& current, uint64_t& stop) const override;
    int setPlaybackRate(double rate) override { return rate == 1.0 ? 0 : -1; }
    double getPlaybackRate() const override { return 1.0; }

    DVDVideoAssetSourceOutputPin* outputPin() const { return m_outputPin; }

private:
    DVDVideoAssetSourceOutputPin* m_outputPin = nullptr;
    EMPLTimeFormat m_timeFormat = kMPLTimeFormat27MHz;
};
