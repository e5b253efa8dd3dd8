// DVDAssetArrayP: what assets and the asset choice lists need of the asset folder that holds them
// (the folder class implements it; test folders stand in for it). One declaration for both users:
// two classes of one name would share their run-time type name and cross their tables.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

class DVDAsset;
class DVDAssetHCL;
class DVDSingleAssetFolderHCL;

// An asset that may not be ready for use yet (being parsed, imported or encoded): every asset has
// this role; list entries without it are ready.
class DVDAssetReadinessP {
public:
    virtual ~DVDAssetReadinessP() = default;
    virtual bool isReadyForUse() = 0;
};

class DVDAssetArrayP {
public:
    enum FolderType : int32_t { kProjectAssets = 1, kCoreShapes = 2, kStockPatches = 5 };
    // Folder types whose assets are shown by their stock names.
    static constexpr int32_t kFolderTypeStockShapes = kCoreShapes;
    static constexpr int32_t kFolderTypeStockPatches = kStockPatches;

    virtual ~DVDAssetArrayP();
    // The folder type 0 to 7 (0 the super folder).
    virtual int32_t getFolderType() const { return 0; }
    int32_t getAssetFolderType() const { return getFolderType(); }
    // Moves the asset to the front of the folder's parse scheduler.
    virtual void updateSchedulerPriority(DVDAsset*) {}
    // Starts the background parse of the project's assets (the super folder's scheduler).
    virtual void startAssetProcessing() {}
    // The lists over this folder for the filters 0 to 5, made on first use; none for other filters.
    std::shared_ptr<DVDAssetHCL> getLocalAssetChoiceList(int32_t filter);
    std::shared_ptr<DVDSingleAssetFolderHCL> getLocalAssetChoiceListAnchor(int32_t filter);

private:
    std::array<std::shared_ptr<DVDAssetHCL>, 6> m_lists;
    std::array<std::shared_ptr<DVDSingleAssetFolderHCL>, 6> m_anchors;
};
