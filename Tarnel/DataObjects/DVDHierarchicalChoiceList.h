// Hierarchical choice lists: one object serves the flat list that a property stores and searches
// and the nested pop-up menus the user picks from (Menus > a menu > its buttons; Tracks and
// Stories > a track > its chapter markers).
//
// DVDHierarchicalChoiceList is a node: its flat view is its sub-list's, its hierarchical view one
// entry (value HIERARCH_NODE_VAL) that opens the sub-list. The menu, track and story lists below
// build on it; DVDMenuHCL and DVDTrackAndStoryHCL list every menu, track and story of the disc,
// asking each for its current item count on every call.
#pragma once

#include "DataObjects/DVDChoiceList.h"

class DVDMenuP;
class DVDProject;
class DVDStoryP;
class DVDTrackP;
class Tarnelobject;

class DVDHierarchicalChoiceList : public DVDChoiceList {
public:
    DVDHierarchicalChoiceList(const QString& name, const QString& pname, std::shared_ptr<DVDChoiceList> subChoiceList);
    static std::shared_ptr<DVDHierarchicalChoiceList> create(const QString& name, const QString& pname,
                                                             std::shared_ptr<DVDChoiceList> subChoiceList)
    {
        return std::make_shared<DVDHierarchicalChoiceList>(name, pname, std::move(subChoiceList));
    }

    const std::shared_ptr<DVDChoiceList>& subChoiceList() const { return mSubChoiceList; }

    // Flat view: the sub-list's (validity and display-name searches keep the base behaviour).
    uint32_t getNumItems() const override;
    bool hasMoreItemsThan(uint32_t count) const override;
    QString getItemName(uint32_t index) const override;
    QByteArray getItemNameC(uint32_t index) const override;
    QString getPName(uint32_t index) const override;
    QByteArray getPNameC(uint32_t index) const override;
    uint64_t getItemValue(uint32_t index) const override;
    uint32_t getItemIcon(uint32_t index) const override;
    bool isSeparator(uint32_t index) const override;
    bool isJumpList() const override;
    bool isAssetList() const override;
    bool isLayerList() const override;
    bool isButtonList() const override;
    using DVDChoiceList::findPName;
    using DVDChoiceList::findValue;
    uint32_t findValue(uint64_t value, uint32_t start) const override;
    uint32_t findPName(const QString& name, uint32_t start, bool ignoringCase) const override;
    bool valueIsInList(uint64_t value) const override;
    void setDefaultListNr(uint32_t nr) override;
    uint32_t getDefaultListNr() const override;

    // Hierarchical view: one node, whatever index is asked.
    uint32_t getNumItemsH() const override { return 1; }
    bool isHierarchItem(uint32_t) const override { return true; }
    std::shared_ptr<DVDChoiceList> getSubChoiceList(uint32_t) const override { return mSubChoiceList; }
    std::shared_ptr<DVDChoiceList> getAnchorList(uint32_t) const override;
    QString getItemNameH(uint32_t) const override { return mSubChoiceListName; }
    QString getPNameH(uint32_t) const override { return mSubChoiceListPName; }
    uint64_t getItemValueH(uint32_t) const override { return HIERARCH_NODE_VAL; }
    uint32_t getItemIconH(uint32_t) const override { return 0; }
    bool isValidH(uint32_t) const override { return true; }
    bool isSeparatorH(uint32_t) const override { return false; }
    // The node's name, then the sub-list's path.
    QStringList getPathAtPosH(uint32_t index) const override;

private:
    QString mSubChoiceListName;
    QString mSubChoiceListPName;
    std::shared_ptr<DVDChoiceList> mSubChoiceList;
};

// A menu as the one target of a list.
class DVDMenuMainHCL : public DVDChoiceList {
public:
    explicit DVDMenuMainHCL(DVDMenuP* menu) : mMenu(menu) {}

    uint32_t getNumItems() const override;
    QString getItemName(uint32_t index) const override;
    QString getPName(uint32_t index) const override;
    uint64_t getItemValue(uint32_t index) const override;
    uint32_t getItemIcon(uint32_t index) const override;
    bool isJumpList() const override { return true; }
    // Inside its menu's submenu the menu itself is shown as "[Menu]".
    QString getItemNameH(uint32_t index) const override;
    QString getPNameH(uint32_t index) const override { return getPName(index); }
    uint64_t getItemValueH(uint32_t index) const override { return getItemValue(index); }

private:
    const Tarnelobject* menuObject(uint32_t index) const;

    DVDMenuP* mMenu;
};

// One menu and its buttons.
class DVDSingleMenuHCL : public DVDHierarchicalChoiceList {
public:
    explicit DVDSingleMenuHCL(DVDMenuP* menu);
    QString getItemNameH(uint32_t index) const override;
    QString getPNameH(uint32_t index) const override;
    bool isJumpList() const override { return true; }

private:
    DVDMenuP* mMenu;
};

// One track and its chapter markers (or all its markers).
class DVDSingleTrackHCL : public DVDHierarchicalChoiceList {
public:
    explicit DVDSingleTrackHCL(DVDTrackP* track) : DVDSingleTrackHCL(track, true) {}
    DVDSingleTrackHCL(DVDTrackP* track, bool chapterMarker);
    QString getItemNameH(uint32_t index) const override;
    QString getPNameH(uint32_t index) const override;
    bool isJumpList() const override { return true; }

private:
    DVDTrackP* mTrack;
};

// One story and its entries.
class DVDSingleStoryHCL : public DVDHierarchicalChoiceList {
public:
    explicit DVDSingleStoryHCL(DVDStoryP* story);
    QString getItemNameH(uint32_t index) const override;
    QString getPNameH(uint32_t index) const override;
    bool isJumpList() const override { return true; }

private:
    DVDStoryP* mStory;
};

// Every menu of the disc with its buttons: flat, all their targets; hierarchical, a node per menu.
class DVDMenuHCL : public DVDChoiceList {
public:
    explicit DVDMenuHCL(DVDProject* project) : m_Project(project) {}

    // The menu number and the index within that menu's list of a flat index.
    bool getIndices(uint32_t index, uint32_t* menu, uint32_t* subIndex) const;

    uint32_t getNumItems() const override;
    bool hasMoreItemsThan(uint32_t count) const override;
    QString getItemName(uint32_t index) const override;
    QByteArray getItemNameC(uint32_t index) const override;
    QString getPName(uint32_t index) const override;
    QByteArray getPNameC(uint32_t index) const override;
    uint64_t getItemValue(uint32_t index) const override;
    uint32_t getItemIcon(uint32_t index) const override;
    bool isJumpList() const override { return true; }

    uint32_t getNumItemsH() const override;
    bool isHierarchItem(uint32_t) const override { return true; }
    std::shared_ptr<DVDChoiceList> getSubChoiceList(uint32_t index) const override;
    std::shared_ptr<DVDChoiceList> getAnchorList(uint32_t index) const override;
    QString getItemNameH(uint32_t index) const override;
    QString getPNameH(uint32_t index) const override;
    uint64_t getItemValueH(uint32_t index) const override;
    uint32_t getItemIconH(uint32_t index) const override;
    bool isSeparatorH(uint32_t) const override { return false; }
    QStringList getPathAtPosH(uint32_t index) const override;

private:
    std::vector<DVDMenuP*> menus() const;
    std::shared_ptr<DVDChoiceList> menuList(uint32_t menu) const;

    DVDProject* m_Project;
};

// A list whose flat items are the items of other lists in turn: a subclass finds the list that
// holds a flat index, and the item's answers are that list's.
class DVDListOfListsCL : public DVDChoiceList {
public:
    // The list that holds a flat index and the index within it; none past the last item.
    virtual std::shared_ptr<DVDChoiceList> findChoiceList(uint32_t index, uint32_t* subIndex) const = 0;

    QString getItemName(uint32_t index) const override;
    QByteArray getItemNameC(uint32_t index) const override;
    QString getPName(uint32_t index) const override;
    uint64_t getItemValue(uint32_t index) const override;
    uint32_t getItemIcon(uint32_t index) const override;
};

// Every track with its chapter markers and every story with its entries: flat, all their targets
// (per track: its chapter-marker list, then each story's entry list); hierarchical, a node per
// track and per story (track 1, its stories, track 2, ...).
class DVDTrackAndStoryHCL : public DVDListOfListsCL {
public:
    explicit DVDTrackAndStoryHCL(DVDProject* project) : m_Project(project) {}

    // The chapter-marker or story-entry list that holds a flat index, and the index within it.
    std::shared_ptr<DVDChoiceList> findChoiceList(uint32_t index, uint32_t* subIndex) const override;
    // The track or story of a hierarchical index.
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
    uint32_t getItemIconH(uint32_t index) const override;
    bool isSeparatorH(uint32_t) const override { return false; }
    QStringList getPathAtPosH(uint32_t index) const override;

private:
    // Every list of the flat view in order (callback answers true to stop).
    template <typename Visit>
    bool forEachList(Visit visit) const;

    DVDProject* m_Project;
};
