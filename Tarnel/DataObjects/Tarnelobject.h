// Tarnelobject: the base of every project data object (the disc, its folders, tracks, menus,
// assets, ...). It is a message client registered at its project's data dispatcher under a 64-bit
// id and keeps three property lists (inspect, extended, child), an ordered child list, a parent
// link, the owning project and a flag word with its attachment status, validity, modified state
// and pending recalculations.
//
// Ownership: the object owns its lists, the properties in them and its children (shared_ptr). The
// links to the parent and to the project are non-owning and are cleared by unRegister. Objects are
// made with std::make_shared and then init(...); a failed registration makes init answer false.
//
// Attachment status: 0 deleted, 1 free, 2 detached (in a subtree whose root is not attached),
// 3 attached (part of the project's live tree). Only attached objects broadcast and become dirty,
// so building, loading, copying and deleting subtrees posts no notifications.
//
// Everything here belongs to the main thread.
#pragma once

#include "DataObjects/DVDMessageClient.h"
#include "DataObjects/Tools/DVDIDList.h"
#include "Runtime/SequentialArchive.h"

#include <QSet>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DVDBitset;
class DVDChildNames;
class DVDChildProperty;
class DVDChoiceList;
class DVDFileReferenceSet;
class DVDMessage;
class DVDProject;
class DVDProperty;
class DVDString;
class PMRInstrument;
class QFont;

class Tarnelobject : public DVDMessageClient, public Platform::SequentialCodable {
public:
    enum ObjectStatus : uint8_t {
        kStatusDeleted = 0,
        kStatusFree = 1,
        kStatusDetached = 2,
        kStatusAttached = 3,
    };
    enum PropertyListNumber : uint32_t {
        kInspectList = 0,
        kExtendedList = 1,
        kChildList = 2,
    };
    // "None" for indexes and positions.
    static constexpr uint32_t kNotFound = 0xFFFFFFFFu;
    // End-of-turn order of the deferred size and duration recalculations.
    static constexpr int kRecalcOrder = 2000;

    using PropertyList = DVDIDList<DVDProperty>;
    using ChildList = DVDIDList<Tarnelobject>;

    Tarnelobject();
    ~Tarnelobject() override;

    // The designated initialiser: registers at the project's data dispatcher, sets the flags,
    // names the object (a missing name becomes "1"; a name-editable one is made unique among the
    // parent folder's children) and creates "Name", "ObjectType" and, when asked, "Size" and
    // "Duration". False when registration failed.
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent, bool nameEditable, bool hasSize,
              bool hasDuration);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent, bool nameEditable, bool hasSize)
    {
        return init(project, name, parent, nameEditable, hasSize, hasSize);
    }
    // make_shared + init; none when registration fails.
    static std::shared_ptr<Tarnelobject> create(DVDProject* project, const QString& name, Tarnelobject* parent,
                                                bool nameEditable, bool hasSize, bool hasDuration);

    // ---- Life cycle ----
    // Sets status 0 on the subtree, deletes every child (hooks around it, then unRegister), cleans
    // and drops the property lists and the child list.
    virtual void deleteRecursive();
    // Drops parent and project, leaves the dispatcher, cancels deferred work for this object.
    virtual void unRegister();
    void unRegisterRecursive();
    virtual void removeReferencesExcept(DVDOID) {}

    // ---- Class identity ----
    bool isDataObject() const override { return true; }
    int32_t getClassID() const override { return 0; }
    DVDOID getParentID() const override { return getParentAsID(); }
    QString getClassName() const;
    QByteArray getClassNameC() const { return getClassName().toUtf8(); }
    QString getClassPersName() const;
    QByteArray getClassPersNameC() const { return getClassPersName().toUtf8(); }
    // The name from which default and unique names are formed.
    virtual QString getBaseName() const { return getClassName(); }
    // 1..70 for a persistent class name (exact); 0 for none.
    static int32_t getClassIDofClassWithName(const QString& name);
    static QString getClassNameOfClassWithID(int32_t classID);

    // ---- Names ----
    QString getName() const;
    QByteArray getNameC() const { return getName().toUtf8(); }
    virtual QString getPersName() const { return getName(); }
    void setName(const QString& name);
    void checkName() { setName(getName()); }
    QString getValidNameFromName(const QString& proposed) const { return uniqueNameInFolder(proposed, true); }
    // The same answer read from a fresh set of the folder's names, never from the folder's kept
    // set (the reference the kept set is checked against).
    QString getValidNameFromNameByReading(const QString& proposed) const { return uniqueNameInFolder(proposed, false); }
    QString getRefName() const;
    // The reference name that names the object within its context (markers and buttons add
    // their owner's).
    virtual QString getRelRefName() const { return getRefName(); }
    QString getShortRelRefName() const { return getShortRelRefName(99999); }
    virtual QString getShortRelRefName(uint32_t) const { return getName(); }
    bool isSelected() const;

    // ---- Tree and project ----
    Tarnelobject* getParent() const { return m_Parent; }
    void setParent(Tarnelobject* parent) { m_Parent = parent; }
    DVDProject* getProject() const { return m_Project; }
    DVDOID getParentAsID() const;
    virtual Tarnelobject* getDVDDisk() const;
    // The first ancestor id of one of the class ids, in list order; all ones when none.
    DVDOID getParentOfTypeAsID(const std::vector<int32_t>& classIDs) const;
    Tarnelobject* getParentOfType(int32_t classID) const; // the object itself or the nearest ancestor
    DVDOID getParentIDOfType(int32_t classID) const;      // all ones when none
    virtual void refresh();

    // ---- Children (the parts of the child list every object has) ----
    uint32_t getNumChildren() const { return m_realChildList ? m_realChildList->count() : 0; }
    Tarnelobject* getChildObj(uint32_t pos) const;
    uint32_t findChild(const Tarnelobject* child) const;
    uint32_t findChildByOID(DVDOID oid) const;
    uint32_t getNumSiblings() const { return m_Parent ? m_Parent->getNumChildren() : 0; }
    uint32_t getPosOfSiblings() const;
    // Inserts child at pos (all ones or past the end: appends): hooks, parent link, status 3
    // (attached under an attached parent, else detached), unique name, message 206. Answers the
    // position, all ones on failure.
    virtual uint32_t createAndAddChildPropertyAtPos(uint32_t pos, const std::shared_ptr<Tarnelobject>& child);
    uint32_t createAndAddChildProperty(const std::shared_ptr<Tarnelobject>& child)
    {
        return createAndAddChildPropertyAtPos(kNotFound, child);
    }
    // Copies the child's current name into its child property.
    virtual void nameOfChildChanged(DVDOID childOID);
    // For an object that is not a folder: a child whose name another child has already is renamed
    // "<name> 2" (or the next free number) before insertion.
    void keepFixedChildNameDistinct(Tarnelobject& child) const;
    // Whether name is free for child among this object's children (ignoring case).
    virtual bool validateName(const QString& name, const Tarnelobject* child) const;
    // The names of all children except child (exact); none when the object offers no such set.
    virtual std::optional<QSet<QString>> validationNamesAndOmitChild(const Tarnelobject* child) const;
    // The set of the children's names the object keeps from one check to the next, in place of
    // validationNamesAndOmitChild; none when it keeps none, or when it has not made it yet and
    // make is false.
    virtual DVDChildNames* keptChildNames(bool make) const
    {
        (void)make;
        return nullptr;
    }

    // Hooks around insertion and removal, called on the child with the parent.
    virtual void _preAttach(Tarnelobject*) {}
    virtual void _postAttach(Tarnelobject*) {}
    virtual void _preDetach(Tarnelobject*) {}
    virtual void _postDetach(Tarnelobject*) {}

    // ---- Child list: lookups, copies and duplicates (TarnelobjectChildren.cpp) ----
    // The child property at pos with its property id set to pos; none outside the list or when the
    // entry is no child property (a failed assertion).
    DVDChildProperty* getChildProperty(uint32_t pos) const;
    Tarnelobject* getChildObjByOID(DVDOID oid) const;
    // First position whose child name equals name ignoring case (after afterPos); all ones when absent.
    uint32_t findChildByName(const QString& name) const;
    uint32_t findChildByName(const QString& name, uint32_t afterPos) const;
    uint32_t findChildByNameC(const char* name) const;
    // From the root down to this object: each id (ids) and class id as UINT32 (types).
    void getAllParentIDsAndTypes(DVDMessage* message, bool ids, bool types) const;
    // The ids of all descendants (not this object) in pre-order, appended to list.
    void getAllChildrenRecursive(std::vector<DVDOID>* list) const;
    // Whether a link of the project's connection list targets this object.
    bool areYouReferenced() const;
    // The links that target this object's descendants from outside them.
    std::vector<std::shared_ptr<DVDProperty>> getAllYourAndChildsReferences() const;
    // One message 200 per child, each carrying that child property, back to the request's sender.
    void sendAllChildren(DVDMessage* request);

    // Gives target (same class) this object's inspect property values by change requests.
    // recursion 0: the object only; 1: also the fixed sub-objects of objects that are not
    // folders; 2: every child position by position. A class whose values name objects of its own
    // subtree gives them by place instead (the button folder's default button); the children are
    // reached through this call, so theirs is used at every depth.
    virtual void copyPropertyValuesToObject(Tarnelobject* target, int recursion);
    // The same copy into many targets made alike (objects of one class made the same way and not
    // changed since, such as the subtitles of one import): the first copy through a plan is the
    // plain one and notes which properties it changed; later copies through the plan set only
    // those, as the others would be set to the value they already hold. One list of property
    // indexes per object visited (this one, then its children in order, recursively).
    // The first copy's targets also lend their properties, as they were right after that copy, to
    // the later targets: a later target whose property holds the same as the first's after its own
    // copy holds the first's property object instead, shared until one of them changes it (see
    // DVDProperty::isShared).
    // A later target that is detached and unobserved, of a class whose changes are its properties'
    // values alone (changesByValueAlone), takes a lent property in place of a change the first
    // copy made, where its property held before the copy what the first target's held (the change
    // would give it what the lent one holds): no change request is made for it.
    struct CopyPlan {
        bool recorded = false;
        std::vector<std::vector<uint32_t>> changed;
        std::vector<std::vector<std::shared_ptr<DVDProperty>>> lent;
        // Parallel to changed: the first target's property before the copy changed it (null where
        // it cannot be shared).
        std::vector<std::vector<std::shared_ptr<DVDProperty>>> before;
    };
    // The plan copies values as the plain base copy does: it is for targets of classes without a
    // copy of their own.
    void copyPropertyValuesToObject(Tarnelobject* target, int recursion, CopyPlan& plan);
    // Whether a change of one of this object's inspect properties by request is that property's new
    // value and nothing more while the object is detached (no broadcast, no dirty mark) and has no
    // value observers: true only for classes that keep the plain changeProperty and react to no
    // change of their own. The subtitle's look and its colours do.
    virtual bool changesByValueAlone() const { return false; }
    void copyPropertyValuesToObjectWithOID(DVDOID oid, int recursion);
    virtual void copyPropertyValuesOfChildren(Tarnelobject* target, int recursion);
    // A copy of this object with its subtree (new ids) added at the end of folder; none when the
    // folder does not take this class.
    std::shared_ptr<Tarnelobject> duplicateToArray(Tarnelobject* folder);
    std::shared_ptr<Tarnelobject> duplicate() { return duplicateToArray(m_Parent); }
    virtual void duplicateChildrenToObject(Tarnelobject* copy);
    // Requests 350, 351 (copy values to [0] UINT64 object), 360 (duplicate beside itself) and 361
    // (duplicate into [0] UINT64 folder), the last two answered with the copy's id. False for
    // other types.
    bool handleCopyMessages(DVDMessage* message);

    // ---- Undo and clipboard archives (DataObjects/DVDObjectArchiver.h) ----
    static constexpr int32_t kArchiveVersion = 2;
    // Subclasses that archives may hold name their own class and register it
    // (DVDRegisterDataObjectArchiveClass).
    QString archiveClassName() const override { return QStringLiteral("Tarnelobject"); }
    int32_t archiveClassVersion() const override { return kArchiveVersion; }
    // Parent (not for the root of an undo or clipboard archive), id, property indexes, flags,
    // status, then the inspect, child and extended lists.
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    // Reads the record into a freshly made object and registers it (old id for undo, translated
    // id for the clipboard, a fresh one otherwise). The object is free (status 1).
    virtual void initWithCoder(Platform::SequentialUnarchiver& coder);

    // ---- Status and flags ----
    uint8_t getObjectStatus() const { return uint8_t((_dboflags >> 1) & 3u); }
    void updateObjectStatus(uint8_t status);
    bool isAttached() const { return getObjectStatus() == kStatusAttached; }
    bool isArray() const { return flag(kIsArray); }
    bool isNameEditable() const { return flag(kIsNameEditable); }
    bool hasSize() const { return flag(kHasSize); }
    bool hasDuration() const { return flag(kHasDuration); }
    bool getIsBroadcastDisabled() const { return flag(kBroadcastDisabled); }
    void disableBroadcastMessagesRecursive(bool recursive);
    void enableBroadcastMessagesRecursive(bool recursive);
    uint16_t getFlagWord() const { return _dboflags; }

    // ---- Messaging ----
    // Directed messages always go; broadcasts only from attached objects that may broadcast.
    bool sendMessage(DVDMessage* message);
    bool forwardMessage(DVDMessage* message, DVDOID target);
    bool handleDirectMessages(DVDMessage* message) override;
    void sendAllInspectProperties(DVDMessage* request);

    // ---- Subtree ids ----
    void collectOIDs(std::vector<DVDOID>* list) { collectOIDs(list, nullptr, false); }
    void collectOIDs(std::vector<DVDOID>* list, const std::vector<DVDOID>* exceptions)
    {
        collectOIDs(list, exceptions, false);
    }
    void collectOIDs(std::vector<DVDOID>* list, const std::vector<DVDOID>* exceptions, bool withRefs);

    // ---- Property lists ----
    const std::shared_ptr<PropertyList>& getInspectProperties() const { return m_inspectProperties; }
    const std::shared_ptr<PropertyList>& getExtendedProperties() const { return m_extendedProperties; }
    const std::shared_ptr<PropertyList>& getChildProperties() const { return m_childProperties; }
    const std::shared_ptr<ChildList>& getRealChildProperties() const { return m_realChildList; }
    void setInspectProperties(std::shared_ptr<PropertyList> list) { m_inspectProperties = std::move(list); }
    void setExtendedProperties(std::shared_ptr<PropertyList> list) { m_extendedProperties = std::move(list); }
    void setRealChildProperties(std::shared_ptr<ChildList> list) { m_realChildList = std::move(list); }
    // Gives back the unused storage of the four lists (of the subtree's objects too when recursive),
    // for an object that is complete, such as a subtitle once made: what the lists hold and the
    // capacities they report do not change.
    void fitListsToContents(bool recursive);

    uint32_t addProperty(uint32_t list, std::shared_ptr<DVDProperty> property);
    // The property at index for reading. A property shared with other objects must not be changed
    // through it: every change in place goes through propertyToChange (changeProperty does).
    DVDProperty* getProperty(uint32_t list, uint32_t index) const;
    // The property at index made this object's own before a change in place: a property still
    // shared with another object is replaced by a copy of it first (the other holders keep the
    // shared one). None outside the list.
    DVDProperty* propertyToChange(uint32_t list, uint32_t index);
    // Holds shared at index instead of the property there, when the two hold the same (kind, value,
    // bounds, names, status) and shared's kind can be shared; answers whether it does. The property
    // that was there leaves the list (a message that still holds it keeps it as it was).
    bool shareProperty(uint32_t list, uint32_t index, const std::shared_ptr<DVDProperty>& shared);
    DVDProperty* getNthProperty(uint32_t, uint32_t index) const { return getProperty(kInspectList, index); }
    DVDProperty* getPropertyByNameNS(uint32_t list, const QString& name) const;
    DVDProperty* getPropertyByNameC(uint32_t list, const char* name) const;
    DVDProperty* getPropertyByNameNr(uint32_t list, int32_t nameNr) const;
    DVDProperty* getPropertyByNameFromMessage(const DVDMessage* message) const;
    uint32_t findPropertyByNameNS(uint32_t list, const QString& name) const;
    uint32_t findPropertyByNameNr(uint32_t list, int32_t nameNr) const;
    uint64_t getChoicePropertyValue(uint32_t index) const;

    // A change request applied to an inspect property: answer 4 broadcast on a change (5 back to
    // the sender on a refusal), coalescing, dirty state and name handling. True when it changed.
    virtual bool changeProperty(DVDProperty* property, DVDMessage* message);
    // The same for an extended property, answer type 301, without the side effects.
    bool changeExtProperty(DVDProperty* property, DVDMessage* message);
    void nameHasChanged();
    // An extended dictionary property from a request: [0] the persistent name, [1] a dictionary,
    // optionally [2] undoable and [3] persistent (booleans, default true). Answers its index or
    // all ones; nothing is broadcast.
    uint32_t createExtendedProperty(DVDMessage* message);
    uint32_t addExtendedProperty(const QString& pname, const QVariantMap& value, bool undoable, bool persistent);

    // The "add" family: number forms look up the persistent and display names of a property-name
    // number; each answers the new inspect property's index, all ones when it was not added.
    uint32_t addStringInspPropertyNr(int32_t nr, bool userChange, const QString& str);
    uint32_t addStringInspProperty(const QString& name, const QString& pname, bool userChange, const QString& str);
    uint32_t addSIntegerInspPropertyNr(int32_t nr, int32_t val);
    uint32_t addSIntegerInspPropertyNr(int32_t nr, int32_t val, int32_t min, int32_t max);
    uint32_t addSIntegerInspProperty(const QString& name, const QString& pname, int32_t val, int32_t min, int32_t max);
    uint32_t addUIntegerInspPropertyNr(int32_t nr, uint32_t val);
    uint32_t addUIntegerInspPropertyNr(int32_t nr, uint32_t val, uint32_t min, uint32_t max);
    uint32_t addUIntegerInspProperty(const QString& name, const QString& pname, uint32_t val, uint32_t min,
                                     uint32_t max, bool userChange = true);
    uint32_t addConstantUIntegerInspPropertyNr(int32_t nr, uint32_t val);
    uint32_t addULIntegerInspPropertyNr(int32_t nr, uint64_t val);
    uint32_t addULIntegerInspPropertyNr(int32_t nr, uint64_t val, uint64_t min, uint64_t max);
    uint32_t addULIntegerInspProperty(const QString& name, const QString& pname, uint64_t val, uint64_t min,
                                      uint64_t max);
    uint32_t addSizeInspPropertyNr(int32_t nr, uint64_t val);
    uint32_t addDurationInspPropertyNr(int32_t nr, uint64_t val);
    uint32_t addEditableDurationInspPropertyNr(int32_t nr, uint64_t val);
    uint32_t addFloatInspPropertyNr(int32_t nr, float val);
    uint32_t addPointInspPropertyNr(int32_t nr, QPointF point);
    uint32_t addRectInspPropertyNr(int32_t nr, QRectF rect);

    // ---- Property lists: further lookups, interface names and add operations ----
    QByteArray getRefNameC() const { return getRefName().toUtf8(); }
    QByteArray getRelRefNameC() const { return getRelRefName().toUtf8(); }
    DVDProperty* getPropertyByName(uint32_t list, const DVDString* name) const;
    // The name read, and changed by a message of type 3 (so undo and notifications see it),
    // through the adapter layer.
    QString getNameForInterface() const;
    void setNameForInterface(const QString& name);

    uint32_t addSIntegerInspProperty(const QString& name, const QString& pname, int32_t val);
    uint32_t addUIntegerInspProperty(const QString& name, const QString& pname, uint32_t val);
    uint32_t addConstantUIntegerInspProperty(const QString& name, const QString& pname, uint32_t val);
    uint32_t addULIntegerInspProperty(const QString& name, const QString& pname, uint64_t val);
    uint32_t addSizeInspProperty(const QString& name, const QString& pname, uint64_t val);
    uint32_t addDurationInspProperty(const QString& name, const QString& pname, uint64_t val);
    uint32_t addEditableDurationInspProperty(const QString& name, const QString& pname, uint64_t val);
    uint32_t addFloatInspProperty(const QString& name, const QString& pname, float val);
    uint32_t addPointInspProperty(const QString& name, const QString& pname, QPointF point);
    uint32_t addRectInspProperty(const QString& name, const QString& pname, QRectF rect);
    uint32_t addDictionaryPropertyNr(int32_t nr, const QVariantMap& val);
    uint32_t addDictionaryPropertyNr(int32_t nr, const QVariantMap& val, bool undoable, bool persistent,
                                     bool extended);
    uint32_t addDictionaryProperty(const QString& name, const QString& pname, const QVariantMap& val,
                                   bool undoable = true, bool persistent = true, bool extended = false);

    // The text, choice, link and font kinds (DataObjects/DVDPropertyKindForms.cpp).
    uint32_t addAttributedStringInspPropertyNr(int32_t nr, bool userChange, const QString& str);
    uint32_t addAttributedStringInspProperty(const QString& name, const QString& pname, bool userChange,
                                             const QString& str);
    uint32_t addTextInspPropertyNr(int32_t nr, const QString& str);
    uint32_t addTextInspProperty(const QString& name, const QString& pname, const QString& str);
    uint32_t addFilenameInspPropertyNr(int32_t nr, const QString& str);
    uint32_t addFilenameInspProperty(const QString& name, const QString& pname, const QString& str);
    // By position in the list, or (WithValue) by the item's 64-bit value.
    uint32_t addSingleChoiceInspPropertyNr(int32_t nr, uint32_t set, const std::shared_ptr<DVDChoiceList>& list);
    uint32_t addSingleChoiceInspProperty(const QString& name, const QString& pname, uint32_t set,
                                         const std::shared_ptr<DVDChoiceList>& list);
    uint32_t addSingleChoiceInspPropertyNrWithValue(int32_t nr, uint64_t value,
                                                    const std::shared_ptr<DVDChoiceList>& list);
    uint32_t addSingleChoiceInspPropertyWithValue(const QString& name, const QString& pname, uint64_t value,
                                                  const std::shared_ptr<DVDChoiceList>& list);
    // Undoable, persistent, not extended; a jump, button or asset list makes a connection instead
    // (with the connection's own flags).
    uint32_t addDynSCInspPropertyNr(int32_t nr, uint64_t set, const std::shared_ptr<DVDChoiceList>& list);
    uint32_t addDynSCInspPropertyNr(int32_t nr, uint64_t set, const std::shared_ptr<DVDChoiceList>& list,
                                    bool undoable, bool persistent, bool extended);
    uint32_t addDynSCInspProperty(const QString& name, const QString& pname, uint64_t set,
                                  const std::shared_ptr<DVDChoiceList>& list, bool undoable = true,
                                  bool persistent = true, bool extended = false);
    uint32_t addMultiChoiceInspPropertyNr(int32_t nr, const std::shared_ptr<DVDBitset>& set,
                                          const std::shared_ptr<DVDChoiceList>& list);
    uint32_t addMultiChoiceInspProperty(const QString& name, const QString& pname,
                                        const std::shared_ptr<DVDBitset>& set,
                                        const std::shared_ptr<DVDChoiceList>& list);
    uint32_t addConnectionInspPropertyNr(int32_t nr, uint64_t set, const std::shared_ptr<DVDChoiceList>& list);
    uint32_t addConnectionInspPropertyNr(int32_t nr, uint64_t set, const std::shared_ptr<DVDChoiceList>& list,
                                         int32_t connectionType);
    uint32_t addConnectionInspProperty(const QString& name, const QString& pname, uint64_t set,
                                       const std::shared_ptr<DVDChoiceList>& list);
    uint32_t addConnectionInspProperty(const QString& name, const QString& pname, uint64_t set,
                                       const std::shared_ptr<DVDChoiceList>& list, int32_t connectionType);
    uint32_t addGroupInspPropertyNr(int32_t nr, uint64_t set, const std::shared_ptr<DVDChoiceList>& list);
    uint32_t addGroupInspProperty(const QString& name, const QString& pname, uint64_t set,
                                  const std::shared_ptr<DVDChoiceList>& list);
    uint32_t addFontPropertyNr(int32_t nr, const QString& fontName, float size);
    uint32_t addFontPropertyNr(int32_t nr, const QFont& font);
    uint32_t addFontProperty(const QString& name, const QString& pname, const QString& fontName, float size);
    // A dynamic single choice over the project's list 60 whose value is the id of that register
    // cell (0 when the register or the cell does not exist).
    uint32_t addRegisterCellRefPropertyNr(int32_t nr, uint32_t reg, uint32_t cell);
    uint32_t addOIDArrayPropertyNr(int32_t nr);
    uint32_t addOIDArrayPropertyNr(int32_t nr, bool undoable, bool persistent, bool extended);
    uint32_t addOIDArrayProperty(const QString& name, const QString& pname, bool undoable = true,
                                 bool persistent = true, bool extended = false);
    // A child property naming another object (display name also as child name, position 0).
    uint32_t addChildProperty(const QString& name, const QString& pname, DVDOID oid, int32_t classID);
    // The display-condition group of tracks, stories and menus (nineteen properties, all
    // user-changeable). 0, or all ones at the first property that could not be added.
    uint32_t addDisplayConditionProperties();

    // ---- Language runs (TarnelobjectLanguageRuns.cpp) ----
    // Per-language values kept as inspect properties of one kind at consecutive indexes, one slot
    // per disc language in the language folder's order. The operations take indexes (the run's
    // first index plus the language position); the count index is one past the last used slot.
    // Each slot set is its own change request (answered, broadcast, undoable); indexes in the
    // wrong order are a failed assertion and change nothing; a slot of another kind is skipped.
    uint64_t getChoicePropertyValueDebug(uint32_t index) const;
    void setChoicePropertyValueDebug(uint32_t index, uint64_t value);
    // Without the change path: broadcast (message 4) only with broadCast and a real change; the
    // object stays clean.
    void setChoicePropertyValueDirect(uint32_t index, uint64_t value, bool broadCast);
    void movePropertyUP(uint32_t from, uint32_t to);
    void movePropertyDOWN(uint32_t from, uint32_t to);
    void moveProperty(uint32_t from, uint32_t to);
    void insertProperty(uint32_t index, uint32_t oldCount, uint64_t value);
    void removeProperty(uint32_t index, uint32_t oldCount);
    // Styled-text runs: the property's value is copied into the slot; none stands for "".
    void setAttribStringPropertyValue(uint32_t index, const DVDProperty* value);
    void setAttribStringPropertyValueDirect(uint32_t index, const DVDProperty* value, bool broadCast);
    void moveASPropertyUP(uint32_t from, uint32_t to);
    void moveASPropertyDOWN(uint32_t from, uint32_t to);
    void moveASProperty(uint32_t from, uint32_t to);
    void insertASProperty(uint32_t index, uint32_t oldCount, const DVDProperty* value);
    void removeASProperty(uint32_t index, uint32_t oldCount);

    // ---- Key-value observation ----
    // Observers hear before (prior true) and after (prior false) a value under a key changes: every
    // change of an inspect property by message announces its persistent name. An empty key
    // observes every key. Handlers may add or remove observers while they run.
    using ValueObserver = std::function<void(Tarnelobject& object, const QString& key, bool prior)>;
    using ValueObserverToken = uint64_t;
    ValueObserverToken addValueObserver(const void* owner, const QString& key, ValueObserver handler);
    void removeValueObserver(ValueObserverToken token);
    // Every observer of owner (all keys).
    void removeValueObservers(const void* owner);
    void willChangeValueForKey(const QString& key);
    void didChangeValueForKey(const QString& key);

    // ---- Saving and loading ----
    // Whether saving leaves this inspect property out; the base saves every property.
    virtual bool skipProperty(const DVDProperty* property) const
    {
        (void)property;
        return false;
    }
    // A new child for an importer or a project reader (persistent class name, a sub-kind such as
    // an asset format, a name), made but not inserted. The base answers none; folders make it.
    virtual std::shared_ptr<Tarnelobject> createChildOfClass(const QString& className, const QString& flavour,
                                                             const QString& name);
    std::shared_ptr<Tarnelobject> createChildOfClass(const QString& className, const QString& name)
    {
        return createChildOfClass(className, QString(), name);
    }
    std::shared_ptr<Tarnelobject> createChildOfClass(const QString& className)
    {
        return createChildOfClass(className, QString(), QString());
    }

    // The object dictionary of this object and its subtree: "Class", "Name", "Properties", then
    // "Extended" when an extended property wrote an entry and the children's dictionaries. Saving
    // changes nothing. False when two children of an object that is not a folder share a name: the
    // error is logged naming both, the earlier child's entry stays and the caller must not write
    // the result as a complete file.
    bool saveToDictionary(QVariantMap& dict) const;
    QVariantMap saveToDictionary() const;
    // Keys a class saves beside "Class" and "Name" (an asset's "AssetFileType"); the base adds none.
    virtual void saveClassKeysToDictionary(QVariantMap& dict) const { (void)dict; }
    // Applies a stored object dictionary to this object and its subtree: "Properties" through each
    // property's saved form, "Extended" as extended dictionary properties, then the children
    // (TarnelobjectSaving.cpp). Damaged entries are logged (object and key) and leave the value
    // that was there; the answer is false when anything was skipped. Never throws.
    bool loadFromDictionary(const QVariantMap& dict) { return loadFromDictionaryAtDepth(dict, 0); }
    // depth: the stored tree levels above this object (deeper than kMaxStoredTreeDepth is refused).
    bool loadFromDictionaryAtDepth(const QVariantMap& dict, int depth);
    // Only the "Properties" part (a dictionary; anything else is logged and skipped).
    bool loadPropertiesFromDictionary(const QVariant& properties);
    // Only the "Extended" part: each entry applied to the extended property of that name, or made
    // a new extended dictionary property (persistent, not undoable).
    bool loadExtendedFromDictionary(const QVariant& extended);
    // Finishes the object and its subtree after they were built or read: children first (the
    // disc and its content folders report progress), then the inspect properties, then the
    // validity. False only when the user cancelled a content folder's progress.
    virtual bool postProcess();
    bool serializeChildren() const { return true; }
    // Item-description files: answer false (error filled) until their reader exists.
    bool saveItemDescriptionTo(const QString& path, QString* error = nullptr) const;

    // Deepest object tree and value nesting that a stored dictionary may hold.
    static constexpr int kMaxStoredTreeDepth = 200;
    static constexpr int kMaxStoredValueDepth = 64;

    // ---- Choice lists ----
    // The choice list numbered nr: the project's (an object may answer its own numbers from
    // 10000 on); none (and a failed assertion) without a project.
    virtual std::shared_ptr<DVDChoiceList> getChoiceList(int32_t nr) const;
    std::shared_ptr<DVDChoiceList> getLayerChoiceList(uint32_t number) const;
    uint32_t getSelectedId() const { return m_selectedId; }

    // ---- Asset use ----
    // With a set: adds a reference for every asset the subtree uses and answers whether the set
    // holds any; without one: whether the subtree uses any asset at all (stops at the first).
    virtual bool getUsedAssets(DVDFileReferenceSet* references) const;
    // The same for used assets whose files are missing.
    bool getUsedMissingAssets(DVDFileReferenceSet* references) const;

    // ---- Validity ----
    bool isValid() const { return flag(kIsLocalValid); }
    bool isLocalValid();
    void checkValidity();
    virtual void updateLocalValidity() {}
    void setLocalValid(bool valid);
    void checkValidityRec();
    void checkValidityRecIfInvalid();

    // ---- Modified state ----
    bool isLocalDirty() const { return flag(kIsLocalModified); }
    bool areChildrenDirty() const;
    bool isDirty() const { return isLocalDirty() || areChildrenDirty(); }
    virtual void setDirty();
    virtual void clearAllDirtyFlags();

    // ---- Size and duration ----
    uint64_t getSize() const;
    uint64_t getDuration() const;
    void setSize(uint64_t size);
    void setDuration(uint64_t duration);
    void setSize(uint64_t size, bool recalcParent);
    void setDuration(uint64_t duration, bool recalcParent);
    void recalcSize();
    void recalcDuration();
    // Hooks: compute and store with setSize/setDuration(value, recalcParent). The base does nothing.
    virtual void recalcSize_recalcParent(bool) {}
    virtual void recalcDuration_recalcParent(bool) {}
    void recalcSizeRec();
    // This object's duration and its descendants', each worked out once from its children.
    void recalcDurationRec();
    void recalcSize_recalcChildren(bool recalcParent);
    // One recalculation at the end of this event-loop turn, however often it is asked for.
    void recalcSizeAfterEventLoop();
    void recalcDurationAfterEventLoop();
    void _recalcSize();
    void _recalcDuration();
    void assetFinishedParsing() { recalcSize(); }
    void setHasSize(bool on) { setFlag(kHasSize, on); }
    void setHasDuration(bool on) { setFlag(kHasDuration, on); }
    bool isSizeRecalculationPending() const { return flag(kDelayedSize); }
    bool isDurationRecalculationPending() const { return flag(kDelayedDuration); }

    // ---- Debugging ----
    QString description() const;
    uint32_t degug_getNumOfObjectsRec() const;
    uint32_t degug_getNumOfPropertiesRec() const;
    uint32_t degug_sizeOfInstancesWOPropertiesRec() const { return 64 * degug_getNumOfObjectsRec(); }
    uint32_t degug_sizeOfInspectPropertiesRec() const { return listSizeRec(kInspectList); }
    uint32_t degug_sizeOfExtendedPropertiesRec() const { return listSizeRec(kExtendedList); }
    uint32_t degug_sizeOfChildPropertiesRec() const { return listSizeRec(kChildList); }
    uint32_t degug_sizeRec() const;
    uint32_t getMaxCountOfInspectProperties() const;
    uint32_t getCountOfVisibleProperties() const { return getMaxCountOfInspectProperties(); }

    // ---- Instantiation counts ----
    static void beginMeasureInstances();
    static void incrInstances();
    static void incrPropertyInstances();
    static uint64_t instanceCount();
    static uint64_t propertyInstanceCount();
    // Stops the measurement begun by beginMeasureInstances and writes the counts, the time, the
    // rate and the memory growth to the instrument "DataObjects".
    static void endMeasureInstances();
    // The same, written to the given instrument.
    static void endMeasureInstances(PMRInstrument* instrument);

    uint32_t getNameId() const { return m_nameId; }
    uint32_t getSizeId() const { return m_sizeId; }
    uint32_t getDurationId() const { return m_durationId; }

protected:
    // The children's part of the object dictionary: "Sub" (a dictionary by name) for objects that
    // are not folders; folders write "Children". False on a name collision.
    virtual bool saveChildrenToDictionary(QVariantMap& dict) const;
    // Applies the children's part: "Sub" entries fill the children that the initialiser made (none
    // is made from the file). depth counts the stored tree levels above.
    virtual bool loadChildrenFromDictionary(const QVariantMap& dict, int depth);

    enum FlagBit : uint16_t {
        kBroadcastDisabled = 1u << 0,
        // bits 1-2: the status
        kIsArray = 1u << 3,
        kIsNameEditable = 1u << 4,
        kHasSize = 1u << 5,
        kHasDuration = 1u << 6,
        kIsLocalValid = 1u << 7,
        kValidityIsChecked = 1u << 8,
        kIsLocalModified = 1u << 9,
        kDelayedDuration = 1u << 10,
        kDelayedSize = 1u << 11,
    };
    bool flag(uint16_t bit) const { return (_dboflags & bit) != 0; }
    void setFlag(uint16_t bit, bool on) { _dboflags = on ? uint16_t(_dboflags | bit) : uint16_t(_dboflags & ~bit); }
    void setObjectStatusBits(uint8_t status) { _dboflags = uint16_t((_dboflags & ~0x6u) | ((status & 3u) << 1)); }
    void setFlagWord(uint16_t flags) { _dboflags = uint16_t(flags & 0x1FFFu); }
    void setIsArray(bool on) { setFlag(kIsArray, on); }

    // The broadcast address of the own project's model (group mask 3).
    static DVDOID modelBroadcastAddress();
    PropertyList* list(uint32_t number) const;
    // property made this object's own (propertyToChange at its place in the inspect or extended list);
    // a property of neither list is answered as it is.
    DVDProperty* ownedForChange(DVDProperty* property);
    void copyPropertyValuesByPlan(Tarnelobject* target, int recursion, CopyPlan& plan, size_t& visit);
    // Gives target's counterpart of inspect property i (the one at the same index, else the first
    // with its name number) this object's value by a change request through request: the index,
    // then the property, or, with bySelectionIndex and a choice property, the index of its
    // selection, so that the target selects the entry at that place of its own list. Answers whether
    // the target's property changed; request is left ready for the next property.
    bool copyInspectValueTo(Tarnelobject* target, DVDMessage& request, uint32_t i, bool bySelectionIndex = false) const;
    // copyInspectValueTo for every inspect property in index order, through one request; the
    // property of name number bySelectionNameNr (none when negative) by its selection index.
    void copyInspectValuesTo(Tarnelobject* target, int32_t bySelectionNameNr) const;
    // Whether a change by request to this object would reach no one but the property: detached,
    // without value observers, of a class that says so.
    bool changeReachesOnlyTheProperty() const;

private:
    // getValidNameFromName, from the folder's kept set of names when useKept and it keeps one.
    QString uniqueNameInFolder(const QString& proposed, bool useKept) const;
    void recalcChildrenDurations();
    uint32_t listSizeRec(uint32_t number) const;
    void setSizeOrDuration(uint32_t index, int32_t expectedType, uint64_t value, bool recalcParent, bool size);

    std::shared_ptr<PropertyList> m_inspectProperties;
    std::shared_ptr<PropertyList> m_extendedProperties;
    std::shared_ptr<PropertyList> m_childProperties;
    std::shared_ptr<ChildList> m_realChildList;
    Tarnelobject* m_Parent = nullptr;
    DVDProject* m_Project = nullptr;
    uint32_t m_nameId = kNotFound;
    uint32_t m_sizeId = kNotFound;
    uint32_t m_durationId = kNotFound;
    uint32_t m_selectedId = kNotFound;
    uint16_t _dboflags = 0;
    // The four lists of a new object, made in one allocation (each pointer shares the block).
    void makeEmptyLists();

    struct ValueObservers;
    std::unique_ptr<ValueObservers> m_valueObservers; // made on the first observer
};

using TarnelobjectPtr = std::shared_ptr<Tarnelobject>;
