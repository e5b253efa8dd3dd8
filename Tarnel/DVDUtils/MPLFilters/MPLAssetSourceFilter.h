// What the project-asset source filters share: one pin "Output" made from the asset found under a
// pointer key of the configuration (a `Tarnelobject*` of the asset's class, owned by a shared pointer,
// which the pin holds while it plays), and the seeking interface in the filter's time format: the
// pin answers duration and positions, the reported positions are always 0, and only rate 1 plays.
#pragma once

#include "DataObjects/Tarnelobject.h"
#include "DVDUtils/MediaPipeline/M2VFileSourceFilter.h"
#include "DVDUtils/MediaPipeline/MPLFilter.h"
#include "DVDUtils/MediaPipeline/MPLParams.h"

#include <memory>

template <class Pin, class Asset>
class MPLAssetSourceFilter : public MPLFilter, public MPLiMediaSeeking {
public:
    explicit MPLAssetSourceFilter(const char* assetKey) : m_assetKey(assetKey) {}
    ~MPLAssetSourceFilter() override
    {
        if (m_outputPin) {
            removeOutputPin("Output");
            delete m_outputPin;
        }
    }

    int onConfigure(const MPLParams& params) override
    {
        void* pointer = nullptr;
        if (m_outputPin || !params.getPointer(m_assetKey, pointer) || !pointer)
            return -1;
        auto* asset = dynamic_cast<Asset*>(static_cast<Tarnelobject*>(pointer));
        // Held while it plays: only an asset that a shared pointer owns can be kept alive.
        std::shared_ptr<Asset> held = asset ? std::dynamic_pointer_cast<Asset>(asset->weak_from_this().lock()) : nullptr;
        if (!held)
            return -1;
        auto* pin = new Pin(this);
        return MPLAdoptSourcePin(pin, pin->setAsset(held), [this](MPLiOutputPin* p) { return addOutputPin(p, "Output"); },
                                 m_outputPin);
    }

    int setTimeFormat(EMPLTimeFormat format) override
    {
        m_timeFormat = format;
        return 0;
    }
    EMPLTimeFormat getTimeFormat() const override { return m_timeFormat; }
    uint64_t getDuration() const override { return m_outputPin ? m_outputPin->getDuration(m_timeFormat) : 0; }
    int setPositions(int64_t current, uint32_t, int64_t, uint32_t) override
    {
        return m_outputPin ? m_outputPin->setPositions(current, m_timeFormat) : -1;
    }
    void getPositions(uint64_t& current, uint64_t& stop) const override
    {
        current = 0;
        stop = 0;
    }
    int setPlaybackRate(double rate) override { return rate == 1.0 ? 0 : -1; }
    double getPlaybackRate() const override { return 1.0; }

    Pin* outputPin() const { return m_outputPin; }

private:
    const char* m_assetKey;
    Pin* m_outputPin = nullptr;
    EMPLTimeFormat m_timeFormat = kMPLTimeFormat27MHz;
};
