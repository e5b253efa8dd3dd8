// The message adapter layer: typed access to project data by object id and persistent property
// name, for the user interface, the simulator and the compilers. An adapter works on behalf of one
// message client (usually the project, or a data object on itself): reads find the object through
// that client's dispatcher and ask it directly; changes travel as typed messages from the client to
// the object, so that undo and notifications see them, and answers are read back from the message
// that asked.
//
//   MethodsFromInterfaceLayer ui(*project);
//   ui.setUInt32Property(trackID, "Repeat", 3);
//
// Every further adapter (disc, track, menu, ...) derives from this core and resolves its objects
// through the class-checking resolver `objectOfClass<T>`.
//
// Typed getters answer their default for an invalid id (0 or all ones) silently; an id that names
// no object, a missing property or one of another kind is a failed assertion and answers the
// default. Changes are made on the main thread; reads may come from build threads.
#pragma once

#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDObjectID.h"
#include "Runtime/NotificationCenter.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class DVDBitset;
class DVDChildProperty;
class DVDChoiceList;
class DVDMessage;
class DVDMessageClient;
class DVDProject;
class DVDProperty;
class Tarnelobject;

class MethodsFromInterfaceLayer {
public:
    explicit MethodsFromInterfaceLayer(DVDMessageClient& client) : m_client(client) {}
    virtual ~MethodsFromInterfaceLayer() = default;

    DVDMessageClient& client() const { return m_client; }

    // ---- Objects ----
    // None for 0, all ones and unknown ids.
    DVDMessageClient* getObjectPtr(DVDOID oid) const;
    Tarnelobject* getDataObject(DVDOID oid) const;
    int32_t getClassID(DVDOID oid) const;
    // The id under which notifications about oid are posted.
    DVDOID getInterfaceID(DVDOID oid) const;
    static QString buildNotificationString(int32_t classID, int32_t msgType);
    // The project object of the client's own project (group 1, serial 1); none when absent.
    DVDProject* getProjectObject() const;

    // The class-checking resolver behind every category's accessor (trackObj, menuObj ...): the
    // object under oid when it is a T; an object of another class is a failed assertion naming the
    // accessor and answers none, so the operation goes on as for a missing object.
    template <class T>
    T* objectOfClass(DVDOID oid, const char* accessor) const
    {
        DVDMessageClient* found = getObjectPtr(oid);
        if (!found)
            return nullptr;
        if (T* typed = dynamic_cast<T*>(found))
            return typed;
        reportWrongClass(accessor);
        return nullptr;
    }
    // The same for classes known only by class id (classes that have no C++ class of their own
    // yet): the data object when its class id is one of classIDs.
    Tarnelobject* objectOfClassID(DVDOID oid, std::initializer_list<int32_t> classIDs, const char* accessor) const;

    // ---- Typed getters (inspect list, by persistent name) ----
    // String, file name or child link (the string kind and its subclasses, not text).
    QString getNSStringProperty(DVDOID oid, const QString& pname) const;
    QVariant getNSAttributedStringProperty(DVDOID oid, const QString& pname) const; // a DVDStyledText
    QVariantMap getDefaultFormatOfAttribStringProperty(DVDOID oid, const QString& pname) const;
    QString getFilenameProperty(DVDOID oid, const QString& pname) const;
    int32_t getSInt32Property(DVDOID oid, const QString& pname) const;
    uint32_t getUInt32Property(DVDOID oid, const QString& pname) const;
    uint64_t getUInt64Property(DVDOID oid, const QString& pname) const; // not size, not duration
    uint64_t getDurationProperty(DVDOID oid, const QString& pname) const;
    float getFloatProperty(DVDOID oid, const QString& pname) const;
    QPointF getPointProperty(DVDOID oid, const QString& pname) const;
    QRectF getRectProperty(DVDOID oid, const QString& pname) const;
    uint64_t getSingleChoiceProperty(DVDOID oid, const QString& pname) const; // the selected value
    QString getSelectedStringOfSingleChoiceProperty(DVDOID oid, const QString& pname) const;
    std::shared_ptr<DVDChoiceList> getChoiceListOfSingleChoiceProperty(DVDOID oid, const QString& pname) const;
    std::shared_ptr<DVDBitset> getMultiChoiceProperty(DVDOID oid, const QString& pname) const; // a copy
    std::shared_ptr<DVDChoiceList> getChoiceListOfMultiChoiceProperty(DVDOID oid, const QString& pname) const;
    QVariantMap getDictionaryProperty(DVDOID oid, const QString& pname) const;

    // ---- Fixed-name shortcuts (no assertion) ----
    QString getPropertyName(DVDOID oid) const;           // "Name"
    QString getPropertyObjectTypeName(DVDOID oid) const; // "ObjectType"
    uint64_t getPropertySize(DVDOID oid) const;          // "Size"; 0 when there is none
    uint64_t getPropertyDuration(DVDOID oid) const;      // "Duration"; 0 when there is none
    bool setPropertyName(DVDOID oid, const QString& name);
    bool setSelected(DVDOID oid, bool selected); // "SelectedState"
    bool isSelected(DVDOID oid) const;

    // ---- Typed setters (message type 3 from the client to the object) ----
    // The dispatcher's answer: false when the message could not be delivered. A name that names no
    // property changes nothing.
    bool setNSStringProperty(DVDOID oid, const QString& pname, const QString& value);
    bool setNSAttributedStringProperty(DVDOID oid, const QString& pname, const QVariant& styledText);
    // A new default format.
    bool setNSAttributedStringPropertyFormat(DVDOID oid, const QString& pname, const QVariantMap& format);
    bool setSInt16PropertyByPersname(DVDOID oid, const QString& pname, int16_t value);
    bool setSInt32Property(DVDOID oid, const QString& pname, int32_t value);
    bool setUInt32Property(DVDOID oid, const QString& pname, uint32_t value);
    bool setUInt64Property(DVDOID oid, const QString& pname, uint64_t value);
    bool setDurationProperty(DVDOID oid, const QString& pname, uint64_t value);
    // A 64-bit value selects the item of that value, a 32-bit one the item at that position.
    bool setSingleChoiceProperty(DVDOID oid, const QString& pname, uint64_t value);
    bool setSingleChoicePropertyByPosition(DVDOID oid, const QString& pname, uint32_t position);
    bool setMultiChoiceProperty(DVDOID oid, const QString& pname, const std::shared_ptr<DVDBitset>& bitset);
    bool setFloatProperty(DVDOID oid, const QString& pname, float value);
    bool setRectProperty(DVDOID oid, const QString& pname, const QRectF& value);
    // Carried as a point property (type 15, owner 0, no names).
    bool setPointProperty(DVDOID oid, const QString& pname, const QPointF& value);
    bool setDictionaryProperty(DVDOID oid, const QString& pname, const QVariantMap& value);

    // ---- Extended properties (list 1) ----
    // The dictionary of that extended property; defaultValue when there is none or it is no
    // dictionary property.
    QVariantMap getExtendedProperty(DVDOID oid, const QString& name, const QVariantMap& defaultValue) const;
    // Message 300: name, dictionary, undoable, persistent. The receiver changes the property or
    // creates it with these flags.
    bool setExtendedProperty(DVDOID oid, const QString& name, const QVariantMap& value, bool persistent,
                             bool undoable);

    // ---- Properties and children by position or name ----
    DVDProperty* getPropertyByPersname(DVDOID oid, const QString& pname) const;
    DVDProperty* getNthProperty(DVDOID oid, uint32_t n) const;
    uint32_t getNumProperties(DVDOID oid) const;
    uint32_t getNumChildren(DVDOID oid) const;
    DVDChildProperty* getNthChild(DVDOID oid, uint32_t n) const; // the child link, not the child
    DVDOID getNthChildID(DVDOID oid, uint32_t n) const;          // 0 when none
    DVDChildProperty* getChildByPersname(DVDOID oid, const QString& name) const;
    DVDOID getChildIDByPersname(DVDOID oid, const QString& name) const;
    // By message 205: the child's position, all ones when the parent does not answer.
    uint32_t getChildIndexByID(DVDOID parent, DVDOID child) const;
    // By message 210: the number of siblings, and the object's position through position.
    uint32_t getNumAndPosOfSiblings(DVDOID oid, uint32_t* position) const;

    // ---- Parents ----
    DVDOID getParentID(DVDOID oid) const; // 0 when none
    // The nearest ancestor of the first class id (in list order) that has one; all ones when none
    // or when there is no object.
    DVDOID getParentIDOfType(DVDOID oid, std::initializer_list<int32_t> classIDs) const;
    DVDOID getParentIDOfType(DVDOID oid, int32_t classID) const { return getParentIDOfType(oid, {classID}); }
    // The object itself when its class matches, else getParentIDOfType; all ones for id 0.
    DVDOID getParentOrClassIDOfType(DVDOID oid, int32_t classID) const;
    DVDOID getParentOrClassIDOfType(DVDOID oid, int32_t classID1, int32_t classID2) const;

    // ---- Folders of the disc (the id of the disc or of the project in; the folder's id out, 0 when none) ----
    DVDOID getLanguageFolder(DVDOID oid) const;
    DVDOID getScriptFolder(DVDOID oid) const;
    DVDOID getTrackFolder(DVDOID oid) const;
    DVDOID getSuperAssetFolder(DVDOID oid) const;
    DVDOID getGroupFolder(DVDOID oid) const;
    DVDOID getRegisterFolder(DVDOID oid) const;
    DVDOID getVideoTitleSetFolder(DVDOID oid) const;
    DVDOID getMenuFolder(DVDOID oid) const;
    DVDOID getSlideshowFolder(DVDOID oid) const; // the disc only

    // ---- Child changes, copies and state queries by message ----
    DVDOID sendAddChild(DVDOID folder);          // 201; the new child's id, 0 when none
    DVDOID sendAddSlideShowChild(DVDOID folder); // 218
    // 1400 with the path; both out-ids are cleared first, then take answers 1 and 2.
    void sendAddAsset(DVDOID folder, const QString& path, DVDOID* childID1, DVDOID* childID2);
    DVDOID sendCreateChild(DVDOID folder); // 219; all ones when none was made
    void sendAddCreatedChild(DVDOID child, DVDOID folder); // 220 to the folder
    // 203. A position or id that names no child of the folder answers false and sends nothing;
    // otherwise the folder's own answer (false when it refused).
    bool sendDeleteChild(DVDOID folder, uint32_t position);
    bool sendDeleteChildWithOID(DVDOID folder, DVDOID child);
    bool deleteSelectedChildren(DVDOID folder); // 213; false when the folder is missing
    // 204. A source position that names no child answers false and sends nothing; otherwise the
    // folder's answer.
    bool sendMoveChild(DVDOID folder, uint32_t oldPosition, uint32_t newPosition);
    bool sendMoveChild(DVDOID folder, uint32_t oldPosition, uint32_t newPosition, DVDOID targetFolder);
    // 206 to target (data objects announce a new child this way, to a broadcast target).
    void sendChildAdded(DVDOID target, uint32_t position, DVDOID childID, const std::shared_ptr<DVDProperty>& link);
    void sendDropObject(DVDOID target, DVDOID dropped); // 1500
    void copyProperties_ObjectOnly_From(DVDOID source, DVDOID destination); // 350 to the source
    void copyProperties_AllRecursiv_From(DVDOID source, DVDOID destination); // 351 to the source
    DVDOID duplicateObject(DVDOID oid);                   // 360; all ones when none
    DVDOID duplicateObject(DVDOID oid, DVDOID intoFolder); // 361; all ones when none
    bool isValid(DVDOID oid) const;   // 451
    bool isArray(DVDOID oid) const;   // 452
    bool isDirty(DVDOID oid) const;   // 600
    // Messages 650 and 651: the object's validity after the check; false without an answer.
    bool recheckValidity(DVDOID oid) const;
    bool recheckValidity_Rec(DVDOID oid, bool onlyIfInvalid) const;

    // ---- Clipboard (data blocks; the caller moves them to and from the system clipboard) ----
    // 1550 to the child's parent: the archived child, empty when none.
    QByteArray copyChild(DVDOID child);
    QList<QByteArray> copyChildren(const std::vector<DVDOID>& children);
    // 1552 (the parent archives and removes the child) inside a complex change and an undo frame.
    QByteArray cutChild(DVDOID child);
    QList<QByteArray> cutChildren(const std::vector<DVDOID>& children);
    // 1555 to the folder inside a complex change and an undo frame: whether the folder pasted.
    bool pasteChildArray(const QList<QByteArray>& blocks, DVDOID folder, QPointF offset, uint32_t position);
    // Message 3400 from the project: begins a complex change (one undo step, one announcement).
    void sendComplexChangeNotification();

    // ---- References and connections ----
    bool objectIsReferenced(DVDOID oid) const;                                // 280 to the project
    std::vector<DVDOID> whichObjectsAreReferenced(const std::vector<DVDOID>& oids) const;
    // The owners of the links that point at the target(s).
    std::vector<DVDOID> getAllSourcesOfConnectionsWithTarget(DVDOID target) const;
    std::vector<DVDOID> getAllSourcesOfConnectionsWithTargets(const std::vector<DVDOID>& targets) const;

    // ---- Selection of a folder's children (0, false or none for anything but a folder) ----
    uint32_t numSelectedChildren(DVDOID folder) const;
    bool childIsSelected(DVDOID folder) const;
    bool multiChildrenAreSelected(DVDOID folder) const;
    std::vector<DVDOID> getOidListOfSelectedChildren(DVDOID folder) const;
    std::shared_ptr<DVDBitset> getBitsetOfSelectedChildren(DVDOID folder) const;

    // ---- Observing ----
    // The notification that the client's dispatcher posts for messages of msgType about sourceID,
    // observed on the object the dispatcher names as its sender; source id 0 observes the name of
    // class 0 from every sender. A source id that names no object registers nothing (false). The
    // registrations belong to observers and end with it; removal goes by message type and id, so it
    // works after the source has left its dispatcher.
    bool addDVDObserver(Platform::ObserverGroup& observers, Platform::NotificationHandler handler, int32_t msgType,
                        DVDOID sourceID) const;
    static void removeDVDObserver(Platform::ObserverGroup& observers, int32_t msgType, DVDOID sourceID);
    void addDVDClassObserver(Platform::ObserverGroup& observers, Platform::NotificationHandler handler, int32_t msgType,
                             int32_t classID) const;
    static void removeDVDClassObserver(Platform::ObserverGroup& observers, int32_t msgType, int32_t classID);
    static Platform::NotificationCenter& getProjectNotificationCenter();

    // ---- Item descriptions ----
    bool saveItemdescriptionToFile(DVDOID oid, const QString& path, QString* error = nullptr) const;
    // The new object's id, 0 when nothing was loaded or the id names no folder (an assertion).
    DVDOID loadItemdescriptionFromFile(DVDOID folder, const QString& path, QString* error = nullptr) const;

    // ---- Assets ----
    // Whether the object is an asset (a video, audio, picture, subtitle, shape or patch asset).
    bool isAsset(DVDOID oid) const;
    // The asset's source path ("File"); none when the id names no asset.
    QString getAssetFileName(DVDOID oid) const;

protected:
    // A message of type from the client to target, filled by append; delivered through the
    // client. The message is answered in place; none when the target is invalid.
    std::shared_ptr<DVDMessage> send(int32_t type, DVDOID target,
                                     const std::function<void(DVDMessage&)>& append = nullptr) const;
    static void reportWrongClass(const char* accessor);

private:
    bool sendChange(DVDOID oid, const QString& pname, const std::function<void(DVDMessage&)>& appendValue);
    // The inspect property under pname when its type is one of kinds; otherwise the failed
    // assertion (for a valid id) and none.
    DVDProperty* propertyOfKind(DVDOID oid, const QString& pname, std::initializer_list<int32_t> kinds) const;
    DVDProperty* propertyOfClass(DVDOID oid, const QString& pname,
                                 const std::function<bool(const DVDProperty&)>& accepts) const;
    DVDOID diskFolder(DVDOID oid, int32_t folderClassID) const;
    QByteArray archiveChild(int32_t type, DVDOID child);
    // The answer at index when it has that value type.
    static bool answerIs(const DVDMessage* m, uint16_t index, int32_t type);

    DVDMessageClient& m_client;
};
