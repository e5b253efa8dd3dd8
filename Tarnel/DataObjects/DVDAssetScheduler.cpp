#include "DataObjects/DVDAssetScheduler.h"

#include "DataObjects/DVDAsset.h"

#include <algorithm>

std::shared_ptr<DVDAssetScheduler> DVDAssetScheduler::createWithAssetArray(Tarnelobject* superFolder)
{
    auto scheduler = std::make_shared<DVDAssetScheduler>();
    scheduler->m_superFolder = superFolder;
    return scheduler;
}

namespace {
std::shared_ptr<DVDAsset> strongAsset(DVDAsset* asset)
{
    return asset ? std::dynamic_pointer_cast<DVDAsset>(asset->shared_from_this()) : nullptr;
}
} // namespace

void DVDAssetScheduler::addToList(DVDAsset* asset)
{
    if (!asset || isListed(asset))
        return;
    m_list.push_back(strongAsset(asset));
    updateAssetPriority();
}

void DVDAssetScheduler::removeFromList(DVDAsset* asset)
{
    // Assets that went away meanwhile leave the list as well.
    std::erase_if(m_list, [asset](const std::weak_ptr<DVDAsset>& entry) {
        const auto listed = entry.lock();
        return !listed || listed.get() == asset;
    });
}

bool DVDAssetScheduler::isListed(const DVDAsset* asset) const
{
    return std::any_of(m_list.begin(), m_list.end(),
                       [asset](const std::weak_ptr<DVDAsset>& entry) { return entry.lock().get() == asset; });
}

std::vector<DVDAsset*> DVDAssetScheduler::list() const
{
    std::vector<DVDAsset*> assets;
    for (const auto& entry : m_list)
        if (const auto asset = entry.lock())
            assets.push_back(asset.get());
    return assets;
}

void DVDAssetScheduler::updateAssetPriority()
{
    std::erase_if(m_list, [](const std::weak_ptr<DVDAsset>& entry) { return entry.expired(); });
    std::stable_sort(m_list.begin(), m_list.end(), [](const std::weak_ptr<DVDAsset>& a, const std::weak_ptr<DVDAsset>& b) {
        return a.lock()->compareParsingPriority(*b.lock()) < 0;
    });
}
