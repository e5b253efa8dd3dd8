#include "QAVVirtualVideoAssetHelper.h"

#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDVirtualVideoAsset.h"
#include "DataObjects/adapter/DVDAssetInterface.h"

namespace {

class ProjectSource : public QAVVirtualVideoAssetHelper::Source {
public:
    ProjectSource(DVDVirtualVideoAsset& target, uint64_t oid, DVDProject& project)
        : m_target(target), m_oid(oid), m_assets(project)
    {
    }
    uint64_t assetDuration() override { return m_assets.getAssetDuration(m_oid); }
    uint64_t gopAt(uint64_t time) override { return m_assets.getVideoAssetGopIDAt(m_oid, time); }
    int32_t append(uint64_t from, uint64_t to, uint64_t at) override
    {
        DVDVideoAsset* asset = m_assets.videoAssetObj(m_oid);
        if (!asset)
            return kVirtualVideoBadRequest;
        return m_target.appendDVDVideoAsset(asset, from, to, at, 0);
    }
    uint64_t filledDuration() override { return m_target.getDuration(); }

private:
    DVDVirtualVideoAsset& m_target;
    uint64_t m_oid;
    DVDAssetInterface m_assets;
};

} // namespace

bool QAVVirtualVideoAssetHelper::fillWithAsset(uint64_t assetOID, DVDProject* project, uint64_t start,
                                               uint64_t duration)
{
    if (!mAsset || !project)
        return false;
    ProjectSource source(*mAsset, assetOID, *project);
    return fill(source, start, duration);
}

bool QAVVirtualVideoAssetHelper::fill(Source& source, uint64_t start, uint64_t duration)
{
    if (duration == 0)
        return false;
    const uint64_t assetDuration = source.assetDuration();
    // Nothing to repeat from a start at or past the end: every append would add nothing.
    if (start >= assetDuration)
        return false;
    uint64_t filled = 0;
    for (;;) {
        const uint64_t remaining = duration - filled;
        const uint64_t first = source.gopAt(start);
        uint64_t end = assetDuration;
        if (assetDuration - start > remaining)
            end = start + remaining;
        const uint64_t last = source.gopAt(end - 1);
        if (source.append(first, last + 1, filled) != 0)
            return false;
        const uint64_t now = source.filledDuration();
        // An append that adds no time would repeat forever.
        if (now <= filled)
            return now >= duration;
        filled = now;
        if (filled >= duration)
            return true;
    }
}
