// Hierarchical choice lists over assets (by folder), over tracks or slideshows (each with its
// markers) and over the buttons of a menu. The flat view holds every choosable item in order; the
// hierarchical view the top-level entries, folders and tracks as nodes that open a sub-list. The
// hierarchy never adds choosable items. Like the other object lists they read the folders on every
// call.
#pragma once

#include "DataObjects/DVDAssetArrayP.h"
#include "DataObjects/DVDHierarchicalChoiceList.h"
#include "DataObjects/DVDObjectChoiceLists.h"

#include <array>

class DVDAssetHCL;
class DVDProject;
class DVDSingleAssetFolderHCL;
class Tarnelobject;

// Asset filters of DVDAssetHCL: which asset types a list accepts.
enum DVDAssetFilter : int32_t {
    kAssetFilterVideo = 0,
    kAssetFilterAudio = 1,
    kAssetFilterStill = 2,
    kAssetFilterPatch = 3,
    kAssetFilterVideoAndStill = 4,
    kAssetFilterAll = 5,
    kAssetFilterSubtitle = 6,
    kAssetFilterCount = 7,
};
// Whether filter accepts an asset of asset type type (1-5; folders and other types never).
bool DVDAssetFilterAccepts(int32_t filter, int32_t type);

// The top asset folder's shape and patch folders: 0 core, 1 user, 2 project shapes, 3 core,
// 4 user, 5 project patches.
class DVDShapeFoldersP {
public:
    virtual ~DVDShapeFoldersP() = default;
    virtual Tarnelobject* getShapeAssetArray(int32_t shapeType) const = 0;
};

// The buttons of a menu: displayed as "<menu>::<button>", with their own names in the hierarchy.
class DVDButtonHCL : public DVDButtonCL {
public:
    explicit DVDButtonHCL(Tarnelobject* buttonArray) : DVDButtonCL(buttonArray) {}
    QString getItemName(uint32_t index) const override;
    QString getItemNameH(uint32_t index) const override;
    QString getPNameH(uint32_t index) const override { return getPName(index); }
    uint64_t getItemValueH(uint32_t index) const override { return getItemValue(index); }
};

// The tracks (or slideshows), each a node over its marker list: the track and its chapter markers,
// or all its markers.
class DVDTrackHCL : public DVDListOfListsCL {
public:
    DVDTrackHCL(DVDProject* project, bool slideShows, bool chapterMarker = true)
        : m_Project(project), m_SlideShows(slideShows), m_Chaptermarker(chapterMarker)
    {
    }

    // The marker list that holds flat item index, the index within it and its track.
    std::shared_ptr<DVDChoiceList> findChoiceList(uint32_t index, uint32_t* subIndex) const override
    {
        return findTrackList(index, subIndex, nullptr);
    }
    std::shared_ptr<DVDChoiceList> findTrackList(uint32_t index, uint32_t* subIndex, Tarnelobject** track) const;
    Tarnelobject* findItemObjectH(uint32_t index) const;

    uint32_t getNumItems() const override;
    bool isJumpList() const override { return true; }

    uint32_t getNumItemsH() const override;
    bool isHierarchItem(uint32_t) const override { return true; }
    std::shared_ptr<DVDChoiceList> getSubChoiceList(uint32_t index) const override;
    std::shared_ptr<DVDChoiceList> getAnchorList(uint32_t index) const override;
    QString getItemNameH(uint32_t index) const override;
    QString getPNameH(uint32_t index) const override;
    uint64_t getItemValueH(uint32_t index) const override;
    uint32_t getItemIconH(uint32_t) const override { return m_SlideShows ? 12 : 9; }
    bool isValidH(uint32_t index) const override { return findItemObjectH(index) != nullptr; }
    bool isSeparatorH(uint32_t) const override { return false; }
    QStringList getPathAtPosH(uint32_t index) const override;

private:
    Tarnelobject* getArray() const;

    DVDProject* m_Project;
    bool m_SlideShows;
    bool m_Chaptermarker;
};

// The assets of one filter in a folder and its sub-folders: flat, every accepted asset in folder
// order (sub-folders' assets where the sub-folder stands); hierarchical, the folder's direct
// accepted assets and every sub-folder, a node over the sub-folder's own list.
class DVDAssetHCL : public DVDChoiceList {
public:
    // Over the project's main asset folder (looked up on every call).
    DVDAssetHCL(DVDProject* project, int32_t filter) : m_Project(project), m_AssetTypes(filter) {}
    // Over a sub-folder; the project is the folder's.
    DVDAssetHCL(Tarnelobject* folder, int32_t filter);

    bool checkType(int32_t type) const { return DVDAssetFilterAccepts(m_AssetTypes, type); }
    int32_t assetFilter() const { return m_AssetTypes; }
    virtual Tarnelobject* getAssetArray() const;
    // The accepted assets in folder and all its sub-folders.
    uint32_t recursiveCount(const Tarnelobject* folder) const;

    uint32_t getNumItems() const override;
    QString getItemName(uint32_t index) const override;
    QString getPName(uint32_t index) const override;
    uint64_t getItemValue(uint32_t index) const override;
    uint32_t getItemIcon(uint32_t index) const override;
    bool isValid(uint32_t index) const override;
    bool isAssetList() const override { return true; }

    uint32_t getNumItemsH() const override;
    bool isHierarchItem(uint32_t index) const override;
    std::shared_ptr<DVDChoiceList> getSubChoiceList(uint32_t index) const override;
    std::shared_ptr<DVDChoiceList> getAnchorList(uint32_t index) const override;
    QString getItemNameH(uint32_t index) const override;
    QString getPNameH(uint32_t index) const override;
    uint64_t getItemValueH(uint32_t index) const override;
    uint32_t getItemIconH(uint32_t index) const override;
    bool isValidH(uint32_t index) const override;
    bool isSeparatorH(uint32_t) const override { return false; }
    QStringList getPathAtPosH(uint32_t index) const override;

protected:
    DVDProject* m_Project;
    Tarnelobject* m_AssetArray = nullptr;
    int32_t m_AssetTypes;

private:
    struct Item {
        Tarnelobject* asset = nullptr;      // an asset directly in the folder
        Tarnelobject* subFolder = nullptr;  // or the sub-folder that holds the item
        uint32_t localIndex = 0;            // the item's index in the sub-folder's list
    };
    bool findSubItem(uint32_t index, Item* item) const;
    Tarnelobject* findSubItemH(uint32_t index) const;
    // The sub-folder's list for this filter; none for a folder without lists or filter 6.
    std::shared_ptr<DVDAssetHCL> subList(Tarnelobject* folder) const;
};

// One of the project's six shape and patch folders, chosen on every call.
class DVDShapeAssetHCL : public DVDAssetHCL {
public:
    DVDShapeAssetHCL(DVDProject* project, int32_t shapeType)
        : DVDAssetHCL(project, shapeType >= 3 && shapeType <= 5 ? kAssetFilterAll : kAssetFilterStill),
          mShapeType(shapeType)
    {
    }
    Tarnelobject* getAssetArray() const override;

private:
    int32_t mShapeType;
};

// A node standing for one asset folder, over the folder's list for a filter.
class DVDSingleAssetFolderHCL : public DVDHierarchicalChoiceList {
public:
    DVDSingleAssetFolderHCL(Tarnelobject* folder, int32_t filter);
    QString getItemNameH(uint32_t) const override;
    QString getPNameH(uint32_t) const override;
    bool isAssetList() const override { return true; }

private:
    Tarnelobject* m_AssetArray;
};

// The display name of an asset or asset folder: the stock name for the contents of the stock
// shape and patch folders ("StockShapeNames"), else its own name.
QString DVDAssetDisplayName(const Tarnelobject* object);
// The icon of an asset type: 17 video, 18 audio, 19 still picture and patch, 20 subtitle, 21 folder.
uint32_t DVDAssetIconForType(int32_t type);
