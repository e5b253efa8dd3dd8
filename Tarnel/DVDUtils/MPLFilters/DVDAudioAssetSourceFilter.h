// Plays a project's audio asset: the asset's access units (AC-3, DTS, PCM or MPEG audio frames) are
// read in order through the asset's own reads, one sample each, stamped in the disc's 27 MHz time,
// on the pin "Output". The configuration's pointer "DVDAudioAsset" is the asset (a `Tarnelobject*`
// that must be a `DVDAudioAsset` owned by a shared pointer, which the pin holds while it plays).
#pragma once

#include "DataObjects/AccessUnit.h"
#include "DVDStandard/DVDStreamAttributes.h"
#include "DVDUtils/MediaPipeline/MPLFilter.h"
#include "DVDUtils/MediaPipeline/MPLMediaSample.h"
#include "MPLAssetSourceFilter.h"

#include <memory>

class DVDAudioAsset;

class DVDAudioAssetSourceOutputPin : public MPLOutputPin, public MPLWorkerThread {
public:
    enum : unsigned long { kRequestStop = 0, kRequestStream = 1, kRequestExit = 2 };

    explicit DVDAudioAssetSourceOutputPin(MPLiFilter* owner);
    ~DVDAudioAssetSourceOutputPin() override;

    // -1 for none; otherwise takes the asset's attributes and plays it from its start.
    int setAsset(const std::shared_ptr<DVDAudioAsset>& asset);
    uint64_t getDuration(EMPLTimeFormat format) const;
    // Only 27 MHz ticks; -1 (nothing changed) for another format or a time the asset has no access
    // unit for.
    int setPositions(int64_t position, EMPLTimeFormat format);

    int connect(MPLiInputPin* input) override;
    int activate() override;
    int deactivate() override;
    int run(const MPLTimeValue&) override { return 0; }

    const _AudioAttributes& attributes() const { return m_attributes; }
    uint64_t position() const { return m_position; }
    // The pool geometry for the attributes: buffer count and size; false when the asset cannot be
    // played (no samples or bytes per frame).
    static bool poolGeometry(const _AudioAttributes& attributes, uint32_t& totalBuffers, uint32_t& bufferSize);
    // The format name for an asset format code.
    static const char* formatName(int32_t type);

protected:
    int threadProc() override;

private:
    void process();
    void endStream(bool sequentialReadOpen);

    std::shared_ptr<DVDAudioAsset> m_asset;
    MPLMediaSampleAllocator* m_allocator = nullptr;
    _AudioAttributes m_attributes {};
    uint64_t m_position = 0;
    MPLThreadSignal* m_startSignal;
    MPLMutexObj m_seekLock; // one seek at a time, and none against activation
    bool m_active = false;
};

extern template class MPLAssetSourceFilter<DVDAudioAssetSourceOutputPin, DVDAudioAsset>;

class DVDAudioAssetSourceFilter : public MPLAssetSourceFilter<DVDAudioAssetSourceOutputPin, DVDAudioAsset> {
public:
    DVDAudioAssetSourceFilter();
    ~DVDAudioAssetSourceFilter() override;
};
