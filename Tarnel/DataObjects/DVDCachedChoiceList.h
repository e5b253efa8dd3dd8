// Cached choice lists and two lists of the project's table that need run-time data.
//
// DVDCachedChoiceList wraps a list of project objects (menus, tracks, assets, shapes ...), whose
// answers cost a walk of the object tree, and remembers its item count, its value searches and an
// index of its persistent names. The project keeps a registry of cached lists by target-change type
// (0-15, DVDTargetChangeType); the object folders report a change of their children with
// DVDProject::triggerTargetChange and every list registered for that type forgets its answers. The
// caches stay off until the project switches them on (activateAllTargetChange) once a disc exists.
//
// Every cached answer equals the wrapped list's answer for the same question: searches that begin
// past the remembered index, and case-insensitive name searches, go to the wrapped list.
//
// DVDConstHChoiceList groups a constant table by the categories of its localised names
// ("Category:Name"); DVDTransitionCL lists the transitions of the disc's television standard.
#pragma once

#include "DataObjects/DVDChoiceList.h"

#include <QHash>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class DVDProject;

// What the object folders report to the project's cached lists.
enum DVDTargetChangeType : int32_t {
    kTargetChangeMenus = 0,
    kTargetChangeButtons = 1,
    kTargetChangeTracks = 2,
    kTargetChangeTrackMarkers = 3,
    kTargetChangeStories = 4,
    kTargetChangeStoryEntries = 5,
    kTargetChangeSlideshows = 6,
    kTargetChangeSlideshowMarkers = 7,
    kTargetChangeScripts = 8,
    kTargetChangeStillAssets = 9,
    kTargetChangeVideoAssets = 10,
    kTargetChangeAudioAssets = 11,
    kTargetChangeCoreShapes = 12,
    kTargetChangeUserShapes = 13,
    kTargetChangeProjectShapes = 14,
    kTargetChangePatches = 15,
    kTargetChangeTypeCount = 16,
};

// The types an asset folder reports for a child of asset type assetType (1 video, 2 audio,
// 3 still picture, 4 patch, other values none); a sub-folder, or no child (0 or 99), reports
// video, audio and still pictures in that order.
std::vector<int32_t> DVDTargetChangeTypesForAssetType(int32_t assetType);

class DVDCachedChoiceList : public DVDChoiceList {
public:
    static constexpr uint32_t kFindCacheSlots = 1000;

    explicit DVDCachedChoiceList(std::shared_ptr<DVDChoiceList> list);
    ~DVDCachedChoiceList() override;

    // A cached list over list, registered nowhere.
    static std::shared_ptr<DVDCachedChoiceList> createDVDCachedChoiceList(std::shared_ptr<DVDChoiceList> list);
    // The same, registered with the project for each type, in order.
    static std::shared_ptr<DVDCachedChoiceList> createDVDCachedChoiceList(std::shared_ptr<DVDChoiceList> list,
                                                                          DVDProject* project,
                                                                          std::initializer_list<int32_t> types);

    const std::shared_ptr<DVDChoiceList>& choiceList() const { return m_choicelist; }
    // The name index; none while name caching is off.
    const QHash<QString, uint32_t>* choiceDict() const { return m_choiceDict.get(); }

    void cacheNumItems(bool on);
    void cacheFindValue(bool on);
    void cachePName(bool on);
    bool isCachingNumItems() const { return m_cacheNumItems; }
    bool isCachingFindValue() const { return bool(m_findValueCache); }
    bool isCachingPName() const { return bool(m_choiceDict); }

    void resetNumItemsCache();
    void resetFindValueCache();
    void resetCache();
    void reloadDictFromList();

    // ---- Flat view: the counting and searching operations use the caches ----
    uint32_t getNumItems() const override;
    using DVDChoiceList::findPName;
    using DVDChoiceList::findValue;
    uint32_t findValue(uint64_t value, uint32_t start) const override;
    uint32_t findPName(const QString& name, uint32_t start, bool ignoringCase) const override;
    bool valueIsInList(uint64_t value) const override;

    // ---- Everything else goes to the wrapped list ----
    QString getItemName(uint32_t index) const override { return m_choicelist->getItemName(index); }
    QByteArray getItemNameC(uint32_t index) const override { return m_choicelist->getItemNameC(index); }
    QString getPName(uint32_t index) const override { return m_choicelist->getPName(index); }
    QByteArray getPNameC(uint32_t index) const override { return m_choicelist->getPNameC(index); }
    uint64_t getItemValue(uint32_t index) const override { return m_choicelist->getItemValue(index); }
    uint32_t getItemIcon(uint32_t index) const override { return m_choicelist->getItemIcon(index); }
    bool isValid(uint32_t index) const override { return m_choicelist->isValid(index); }
    bool isSeparator(uint32_t index) const override { return m_choicelist->isSeparator(index); }
    bool isJumpList() const override { return m_choicelist->isJumpList(); }
    bool isAssetList() const override { return m_choicelist->isAssetList(); }
    bool isLayerList() const override { return m_choicelist->isLayerList(); }
    bool isButtonList() const override { return m_choicelist->isButtonList(); }
    using DVDChoiceList::findItemName;
    uint32_t findItemName(const QString& name, uint32_t start, bool ignoringCase) const override
    {
        return m_choicelist->findItemName(name, start, ignoringCase);
    }
    void setDefaultListNr(uint32_t nr) override;
    uint32_t getDefaultListNr() const override { return m_choicelist->getDefaultListNr(); }

    uint32_t getNumItemsH() const override { return m_choicelist->getNumItemsH(); }
    bool isHierarchItem(uint32_t index) const override { return m_choicelist->isHierarchItem(index); }
    std::shared_ptr<DVDChoiceList> getSubChoiceList(uint32_t index) const override
    {
        return m_choicelist->getSubChoiceList(index);
    }
    std::shared_ptr<DVDChoiceList> getAnchorList(uint32_t index) const override
    {
        return m_choicelist->getAnchorList(index);
    }
    QString getItemNameH(uint32_t index) const override { return m_choicelist->getItemNameH(index); }
    QString getPNameH(uint32_t index) const override { return m_choicelist->getPNameH(index); }
    uint64_t getItemValueH(uint32_t index) const override { return m_choicelist->getItemValueH(index); }
    uint32_t getItemIconH(uint32_t index) const override { return m_choicelist->getItemIconH(index); }
    bool isValidH(uint32_t index) const override { return m_choicelist->isValidH(index); }
    bool isSeparatorH(uint32_t index) const override { return m_choicelist->isSeparatorH(index); }
    QStringList getPathAtPosH(uint32_t index) const override { return m_choicelist->getPathAtPosH(index); }

    // Counts of the current event-loop turn (reset when a turn begins; misses and rebuilt names
    // are logged to the performance instrument "DVDCachedChoiceLists" when it ends).
    struct TurnCounters {
        uint64_t findHits = 0;
        uint64_t findMisses = 0;
        uint64_t countHits = 0;
        uint64_t countMisses = 0;
        uint64_t namesRebuilt = 0;
    };
    static TurnCounters turnCounters();

private:
    // Slot s remembers, for the last value v with v mod 1000 == s, the first index of v in the
    // wrapped list (POS_NOTFOUND when it has none).
    struct FindSlot {
        bool used = false;
        uint64_t key = 0;
        uint32_t first = POS_NOTFOUND;
    };
    // The first index of value, from the find cache.
    uint32_t firstIndexOf(uint64_t value) const;

    std::shared_ptr<DVDChoiceList> m_choicelist;
    bool m_cacheNumItems = false;
    mutable bool m_numItemsCached = false;
    mutable uint32_t numItems_cache = 0;
    mutable std::unique_ptr<FindSlot[]> m_findValueCache;
    // Persistent name -> first index with that name; empty until the first name search.
    mutable std::unique_ptr<QHash<QString, uint32_t>> m_choiceDict;
};

// The project's registry of cached lists, one list of cached lists per target-change type.
class DVDCachedChoiceListRegistry {
public:
    void registerForTargetChange(const std::shared_ptr<DVDCachedChoiceList>& list, int32_t type);
    void triggerTargetChange(int32_t type);
    void activateAll();
    void reloadAllPNameCaches();
    const std::vector<std::shared_ptr<DVDCachedChoiceList>>& listsForType(int32_t type) const;

private:
    std::vector<std::shared_ptr<DVDCachedChoiceList>> m_lists[kTargetChangeTypeCount];
};

// A constant table grouped into one node per category of its localised names. The names come from
// "ConstCLData": a text "Category:Name" puts the entry under Category, shown as Name; any other text
// (also one with two colons) is the entry's name and the entry goes into a flat group after the
// categories. Categories and the entries of each group are sorted case-insensitively (equal names
// keep table order).
class DVDConstHChoiceList : public DVDCompChoiceList {
public:
    explicit DVDConstHChoiceList(const SChoiceList* table);
    // The same with the localised text of each key given by lookup.
    DVDConstHChoiceList(const SChoiceList* table, const std::function<QString(const QString&)>& lookup);
    static std::shared_ptr<DVDConstHChoiceList> create(const SChoiceList* table)
    {
        return std::make_shared<DVDConstHChoiceList>(table);
    }

private:
    static std::vector<DVDChoiceListPtr> buildParts(const SChoiceList* table,
                                                    const std::function<QString(const QString&)>& lookup);
};

// Where transitions come from: the keys of a television standard and their localised names.
class DVDTransitionSource {
public:
    virtual ~DVDTransitionSource() = default;
    virtual QStringList arrayOfTransitionKeys(bool ntsc) const = 0;
    // The "LocalizedName" of the key's description; empty when it has none.
    virtual QString localizedNameForKey(const QString& key) const = 0;

    // The shared source (none until the transition manager installs one; then no transitions).
    static DVDTransitionSource* sharedSource();
    static void setSharedSource(DVDTransitionSource* source);
};

// Whether a disc shows NTSC: the object that is the disc takes on this role.
class DVDVideoStandardP {
public:
    virtual ~DVDVideoStandardP() = default;
    virtual bool isNTSC() const = 0;
};

// The transitions of the disc's television standard, values from kFirstTransitionValue on. The
// list is built again whenever it is asked after the disc's standard changed.
class DVDTransitionCL : public DVDChoiceList {
public:
    static constexpr uint64_t kFirstTransitionValue = 0xFFFFF000ull;

    explicit DVDTransitionCL(DVDProject* project) : m_Project(project) {}

    void buildChoiceList() const;
    void releaseArray() const;

    uint32_t getNumItems() const override;
    QString getItemName(uint32_t index) const override;
    QString getPName(uint32_t index) const override;
    uint64_t getItemValue(uint32_t index) const override;

private:
    struct Entry {
        uint64_t value;
        QString name;
        QString pname;
    };
    bool discIsNTSC() const;

    DVDProject* m_Project;
    mutable std::vector<Entry> _constChoiceList;
    mutable bool _built = false;
    mutable bool _isNTSC = false;
};
