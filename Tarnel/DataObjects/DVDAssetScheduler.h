// DVDAssetScheduler: the project's list of assets waiting for their background parse, owned by the
// super asset folder. Folders put every asset of a project-asset folder on the list and take it off
// when it leaves; the list is kept in parse-priority order (most urgent first, stable among equals).
// The parse thread that works through the list is started and stopped here but not yet run: until
// it exists no asset is being parsed by the scheduler.
#pragma once

#include <memory>
#include <vector>

class DVDAsset;
class Tarnelobject;

class DVDAssetScheduler {
public:
    // The scheduler of a super folder (not retained: the folder owns the scheduler).
    static std::shared_ptr<DVDAssetScheduler> createWithAssetArray(Tarnelobject* superFolder);

    // Each asset is listed once; adding a listed asset changes nothing.
    void addToList(DVDAsset* asset);
    void removeFromList(DVDAsset* asset);
    bool isListed(const DVDAsset* asset) const;
    // The listed assets still alive, in list order.
    std::vector<DVDAsset*> list() const;
    // Re-sorts the list by the assets' parse priorities.
    void updateAssetPriority();
    void startAssetProcessing() { m_processing = true; }
    void stopAssetProcessing() { m_processing = false; }
    bool isProcessing() const { return m_processing; }
    // The asset being parsed now; none while no parse thread runs.
    DVDAsset* getCurrentAsset() const { return nullptr; }

private:
    Tarnelobject* m_superFolder = nullptr;
    std::vector<std::weak_ptr<DVDAsset>> m_list;
    bool m_processing = false;
};
