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
#include "MPLAssetSourceFilter.h"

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

extern template class MPLAssetSourceFilter<DVDVideoAssetSourceOutputPin, DVDVideoAsset>;

class DVDVideoAssetSourceFilter : public MPLAssetSourceFilter<DVDVideoAssetSourceOutputPin, DVDVideoAsset> {
public:
    DVDVideoAssetSourceFilter();
    ~DVDVideoAssetSourceFilter() override;
};
