// Video title sets: every menu, track (or slideshow) and script of a project belongs to one title
// set. The disc's title-set folder (DVDVideoTitleSetArray, at most 99 sets) holds the sets; each set
// names its members through three reference folders (menus, tracks, scripts) of DVDOIDReference
// objects, keeps the attribute values its menus must share ("VTSSpecAttributes") and the sum of its
// menus' sizes ("VTSMenuDomainSize"), which must stay below the standard's menu-domain limit.
//
// Members stay in the disc's own folders; a set only refers to them. Which set holds an item is
// read from the references themselves, so undoing the reference messages restores membership.
// Membership changes are not applied while the project undoes or redoes (the recorded messages
// replay them); while it loads, insertions and moves do nothing but removals act.
#pragma once

#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/TarnelobjectArray.h"
#include "Runtime/NotificationCenter.h"

#include <QSet>
#include <memory>
#include <vector>

class DSLDisk;
class DVDVTSSpec;
class DVDVideoTitleSet;
class VideoTitleSetAttribute;

// Posted (no object) by a menu's title-set tracker and by a set whose member menu changed size;
// user info "VTSMenuObjectKey" (the menu as Tarnelobject*, a void*) and "VTSMenuPropertyNumberKey" (int).
extern const QString VTSMenuPropertyChangeNotification;
extern const QString VTSMenuObjectKey;
extern const QString VTSMenuPropertyNumberKey;

// The questions the title-set logic asks the author. The user interface installs its answers; the
// tests install theirs. Without one, a changed property is kept and a move that would break a
// locked set is cancelled.
class DVDVideoTitleSetQuestions {
public:
    enum Answer : int32_t {
        kUpdateTitleSet = 0, // reset the set's attributes from the menu
        kUnlockMenu = 1,
        kCancel = 2,
        kNoConflict = 3, // for a move: add the menu anyway
    };
    virtual ~DVDVideoTitleSetQuestions() = default;
    // A locked menu's change made it incompatible with its set.
    virtual int32_t evaluatePropertyChanged(Tarnelobject* menu) = 0;
    // Moving a menu into target would break target's locked menus.
    virtual int32_t evaluateItemMoved(Tarnelobject* menu, DVDVideoTitleSet* target) = 0;

    static DVDVideoTitleSetQuestions* shared();
    // Not owned; none restores the default answers.
    static void setShared(DVDVideoTitleSetQuestions* questions);
};

class DVDOIDReference : public Tarnelobject {
public:
    static constexpr int32_t kReferenceNr = 556;

    static std::shared_ptr<DVDOIDReference> createReference(DVDProject* project, const QString& name,
                                                            Tarnelobject* parent, int32_t referenceType, DVDOID oid);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent, int32_t referenceType, DVDOID oid);
    int32_t getClassID() const override { return eDVDOIDReference_CLASSID; }
    QString getBaseName() const override;
    QString archiveClassName() const override { return QStringLiteral("DVDOIDReference"); }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

    DVDOID referenceOID() const;
    bool setReferenceOID(DVDOID oid);
    // The referenced object; none when the id names nothing.
    Tarnelobject* baseobject() const;
    // 128 menus (type 1), 127 tracks and slideshows (2), 53 scripts (3), 1 otherwise.
    static int32_t _choiceListForReferenceType(int32_t type);

private:
    int32_t m_type = 0;
};

class DVDOIDReferenceArray : public TarnelobjectArray {
public:
    enum ReferenceType : int32_t { kMenus = 1, kTracks = 2, kScripts = 3 };

    static std::shared_ptr<DVDOIDReferenceArray> createReferenceFolder(DVDProject* project, const QString& name,
                                                                       Tarnelobject* parent, int32_t referenceType);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent, int32_t referenceType);
    int32_t getClassID() const override { return eDVDOIDReferenceFolder_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDOIDReferenceArray"); }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;
    // A reference to the message's first value (UINT64), typed by the referenced object's class.
    std::shared_ptr<Tarnelobject> createChild(DVDMessage* request) override;

    int32_t referenceType() const { return m_type; }
    // 36, 3, 5 or 0 by type; the disc folder's class: 31, 29, 32 or 27.
    int32_t referencedClassID() const;
    int32_t referencedArrayClassID() const;
    DVDOIDReference* referenceAt(uint32_t index) const;
    // Reuses an existing reference to the object; moves it to index when it stands elsewhere.
    DVDOIDReference* addOIDReferenceObject(const Tarnelobject* object, uint32_t index);
    // Deletes every reference to oid and every reference to 0.
    void removeOIDReferenceObject(DVDOID oid);
    DVDOIDReference* findOIDReferenceWithValue(DVDOID oid) const;
    // The last such reference; all ones when none.
    uint32_t indexOfOIDReferenceWithValue(DVDOID oid) const;

private:
    int32_t m_type = 0;
};

class DVDVideoTitleSet : public Tarnelobject {
public:
    static const QString kTrackFolderName;  // "VTSTrackFolder"
    static const QString kMenuFolderName;   // "VTSMenuFolder"
    static const QString kScriptFolderName; // "VTSScriptFolder"

    static std::shared_ptr<DVDVideoTitleSet> createVideoTitleSet(DVDProject* project, const QString& name,
                                                                 Tarnelobject* parent);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent);
    DVDVideoTitleSet();
    ~DVDVideoTitleSet() override;
    int32_t getClassID() const override { return eDVDVideoTitleSet_CLASSID; }
    QString getBaseName() const override;
    QString archiveClassName() const override { return QStringLiteral("DVDVideoTitleSet"); }
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;
    void unRegister() override;
    // Rebuilds the attributes' item sets from the stored values and the members; recounts the size.
    bool postProcess() override;

    // ---- Membership ----
    void addItem(Tarnelobject* item) { insertItem(item, ~0u); }
    void insertItem(Tarnelobject* item, uint32_t index);
    void removeItem(Tarnelobject* item);
    // Sent to the item's current set.
    void moveItem(Tarnelobject* item, DVDVideoTitleSet* target, uint32_t index);
    bool containsItem(const Tarnelobject* item) const;
    DVDOIDReference* oidReferenceForItem(const Tarnelobject* item) const;
    DVDOIDReferenceArray* oidReferenceArrayForClassID(int32_t classID) const;
    DVDOIDReferenceArray* menuOIDReferenceArray() const;
    DVDOIDReferenceArray* trackOIDReferenceArray() const;
    DVDOIDReferenceArray* scriptOIDReferenceArray() const;
    uint32_t numberOfMenus() const;
    uint32_t numberOfTracks() const;
    uint32_t numberOfScripts() const;
    bool isEmpty() const { return !numberOfMenus() && !numberOfTracks() && !numberOfScripts(); }
    Tarnelobject* getDVDMenuAtIndex(uint32_t index) const;
    Tarnelobject* getDVDTrackAtIndex(uint32_t index) const;
    Tarnelobject* getDVDScriptAtIndex(uint32_t index) const;
    QSet<Tarnelobject*> setOfAllItems() const;

    // ---- Stored values ----
    QVariantMap vtsDictionary() const;
    bool setVtsDictionary(const QVariantMap& dictionary);
    bool isVideoTitleSetAutoCreated() const;
    bool setVideoTitleSetAutoCreated(bool on);
    uint64_t menuDomainSize() const;
    void updateMenuDomainSize();
    void updateMenuDomainSizeWithDelta(int64_t delta);
    uint64_t titleDomainSize() const { return 0; }

    // ---- Attributes ----
    const std::vector<std::unique_ptr<VideoTitleSetAttribute>>& attributes() const { return _attributesArray; }
    VideoTitleSetAttribute* _attributeOfType(int32_t type) const;
    bool isCompatibleItem(const Tarnelobject* item) const;
    bool isCompatibleLockedItem(const Tarnelobject* item) const;
    uint16_t compatibilityLevel(const Tarnelobject* item) const;
    uint16_t equalityLevel(const Tarnelobject* item) const;
    bool addToAttributes(Tarnelobject* item);
    bool removeFromAttributes(Tarnelobject* item);
    void lockPropertyChangedForObject(Tarnelobject* item);
    bool evaluateVideoTitleSetAttributesWithObject(Tarnelobject* item);
    // The disc-structure layer's evaluation of an item the author moved into this set.
    void evaluateMovedItem(Tarnelobject* item);
    // The disc-structure layer's evaluation of this set with no particular item (after a removal).
    void evaluateVideoTitleSet();
    void resetAttributesWithObject(Tarnelobject* item);
    // Menus locked to the set (all, or only those compatible with it), in folder order.
    std::vector<Tarnelobject*> arrayOfLockedItems(bool all) const;
    std::vector<Tarnelobject*> arrayOfUnlockedItems() const;
    std::shared_ptr<DVDVTSSpec> videoTitleSetSpec() const;
    void handleVideoStandardChange();

    // ---- Interface layer ----
    void userMoveItem(Tarnelobject* item, DVDVideoTitleSet* target, uint32_t index);
    // True when it acted; false (nothing changed) for a missing item or target or a cancelled question.
    bool userMoveItemAndLock(Tarnelobject* item, DVDVideoTitleSet* target, uint32_t index);

private:
    void buildAttributes();
    void observeMenuChanges();
    void menuPropertyChanged(const Platform::Notification& notification);
    void _incrMenuDomainSizeBy(const Tarnelobject* menu) { updateMenuDomainSizeWithDelta(int64_t(sizeOf(menu))); }
    void _decrMenuDomainSizeBy(const Tarnelobject* menu) { updateMenuDomainSizeWithDelta(-int64_t(sizeOf(menu))); }
    static uint64_t sizeOf(const Tarnelobject* menu);
    DVDOIDReferenceArray* folderNamed(const QString& name) const;
    Tarnelobject* memberAt(const DVDOIDReferenceArray* folder, uint32_t index) const;
    bool isBusy() const;

    std::vector<std::unique_ptr<VideoTitleSetAttribute>> _attributesArray;
    Platform::ObserverToken m_menuChangeToken;
    Platform::ObserverGroup m_sizeObservers{this};
};

class DVDVideoTitleSetArray : public TarnelobjectArray, public DVDVideoStandardFollowerP {
public:
    static constexpr uint32_t kMaxVideoTitleSets = 99;

    static std::shared_ptr<DVDVideoTitleSetArray> createVideoTitleSetFolder(DVDProject* project, const QString& name,
                                                                            Tarnelobject* parent);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent);
    int32_t getClassID() const override { return eDVDVideoTitleSetFolder_CLASSID; }
    QString getBaseName() const override { return QStringLiteral("Video Title Sets"); }
    QString archiveClassName() const override { return QStringLiteral("DVDVideoTitleSetArray"); }
    // None (one error recorded) at 99 sets.
    std::shared_ptr<Tarnelobject> createChild(DVDMessage* request) override;
    using TarnelobjectArray::createAndAddChildPropertyAtPos;
    // All ones (one error recorded) for none or at 99 sets.
    uint32_t createAndAddChildPropertyAtPos(uint32_t pos, const std::shared_ptr<Tarnelobject>& child,
                                            QPointF offset) override;

    DVDVideoTitleSet* videoTitleSetAt(uint32_t index) const;
    DVDVideoTitleSet* videoTitleSetForObject(const Tarnelobject* item) const;
    // The set the item should join, made (automatically created) when none fits; none for an item
    // that joins no set or when the folder is full.
    DVDVideoTitleSet* getCompatibleVideoTitleSetForObject(Tarnelobject* item);
    void removeVideoTitleSetObject(DVDOID oid);
    void handleVideoStandardChange() override;

    // The disc's side: an item joins the set chosen for it (not while undoing, redoing or
    // loading), and leaves its set.
    static DVDVideoTitleSetArray* folderOf(const Tarnelobject* item);
    static void assignToVTS(Tarnelobject* item);
    static void dismissFromVTS(Tarnelobject* item);
    // The layer of the item's disc; none while the disc's tree is being taken down.
    static DSLDisk* structureLayerOf(const Tarnelobject* item);

private:
    DVDVideoTitleSet* _getCompatibleVideoTitleSetForMenu(Tarnelobject* menu);
    DVDVideoTitleSet* _getAvailableVTSForTrack(const Tarnelobject* track);
    DVDVideoTitleSet* _getAvailableVTSForScript();
    DVDVideoTitleSet* newVideoTitleSet();
    bool roomForSet() const;
};

void DVDRegisterTitleSetArchiveClasses();
