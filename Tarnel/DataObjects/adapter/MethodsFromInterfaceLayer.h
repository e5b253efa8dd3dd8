// The message adapter layer: typed access to project data by object id and persistent property
// name, for the user interface and the compilers. An adapter works on behalf of one message client
// (usually the project): reads find the object through that client's dispatcher, changes travel
// as messages of type 3 from the client to the object, so that undo and notifications see them.
//
//   MethodsFromInterfaceLayer ui(*project);
//   ui.setUInt32Property(trackID, "Repeat", 3);
//
// Reading operations answer 0, false or none for an invalid id; a property that is missing or of
// another kind is a failed assertion and answers 0 or none. Main thread only.
#pragma once

#include "DataObjects/DVDObjectID.h"
#include "Runtime/NotificationCenter.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>

class DVDBitset;
class DVDMessage;
class DVDMessageClient;
class DVDProperty;
class Tarnelobject;

class MethodsFromInterfaceLayer {
public:
    explicit MethodsFromInterfaceLayer(DVDMessageClient& client) : m_client(client) {}

    // ---- Objects ----
    // None for 0, all ones and unknown ids.
    DVDMessageClient* getObjectPtr(DVDOID oid) const;
    Tarnelobject* getDataObject(DVDOID oid) const;
    int32_t getClassID(DVDOID oid) const;

    // ---- Reading properties ----
    QString getPropertyName(DVDOID oid) const;
    DVDProperty* getPropertyByPersname(DVDOID oid, const QString& pname) const;
    uint64_t getPropertySize(DVDOID oid) const; // "Size"; 0 when there is none
    QString getNSStringProperty(DVDOID oid, const QString& pname) const;  // string, text, file name
    QString getFilenameProperty(DVDOID oid, const QString& pname) const;  // file name only
    uint32_t getUInt32Property(DVDOID oid, const QString& pname) const;
    uint64_t getSingleChoiceProperty(DVDOID oid, const QString& pname) const; // the selected value
    float getFloatProperty(DVDOID oid, const QString& pname) const;

    // ---- Changing properties (message type 3 from the client to the object) ----
    // The dispatcher's answer: false when the message could not be delivered.
    bool setPropertyName(DVDOID oid, const QString& name);
    bool setNSStringProperty(DVDOID oid, const QString& pname, const QString& value);
    bool setUInt32Property(DVDOID oid, const QString& pname, uint32_t value);
    bool setUInt64Property(DVDOID oid, const QString& pname, uint64_t value);
    // A 64-bit value selects the item of that value, a 32-bit one the item at that position.
    bool setSingleChoiceProperty(DVDOID oid, const QString& pname, uint64_t value);
    bool setSingleChoicePropertyByPosition(DVDOID oid, const QString& pname, uint32_t position);
    bool setMultiChoiceProperty(DVDOID oid, const QString& pname, const std::shared_ptr<DVDBitset>& bitset);
    bool setFloatProperty(DVDOID oid, const QString& pname, float value);

    // ---- Observing ----
    // The notification that the client's dispatcher posts for messages of msgType from sourceID
    // (tokens for removeDVDObserver); with the class form, from any object of that class.
    Platform::NotificationCenter::Token addDVDObserver(const void* observer, Platform::NotificationHandler handler,
                                                       int32_t msgType, DVDOID sourceID) const;
    void removeDVDObserver(const void* observer, int32_t msgType, DVDOID sourceID) const;
    Platform::NotificationCenter::Token addDVDClassObserver(const void* observer,
                                                            Platform::NotificationHandler handler, int32_t msgType,
                                                            int32_t classID) const;
    void removeDVDClassObserver(const void* observer, int32_t msgType, int32_t classID) const;
    static Platform::NotificationCenter& getProjectNotificationCenter();

    // ---- Tree ----
    DVDOID getParentID(DVDOID oid) const;
    // The nearest ancestor of that class, 0 when none.
    DVDOID getParentIDOfType(DVDOID oid, int32_t classID) const;
    // The object itself when its class matches, else the nearest ancestor of the class(es).
    DVDOID getParentOrClassIDOfType(DVDOID oid, int32_t classID) const;
    DVDOID getParentOrClassIDOfType(DVDOID oid, int32_t classID1, int32_t classID2) const;
    uint32_t getNumChildren(DVDOID oid) const;
    DVDOID getNthChildID(DVDOID oid, uint32_t n) const; // 0 when none
    // By message 210: the number of siblings, and the object's position through position.
    uint32_t getNumAndPosOfSiblings(DVDOID oid, uint32_t* position) const;

    // ---- Validity (messages 650 and 651) ----
    // The object's validity after the check; false when the message could not be delivered.
    bool recheckValidity(DVDOID oid) const;
    bool recheckValidity_Rec(DVDOID oid, bool onlyIfInvalid) const;

    // ---- Assets ----
    // Whether the object is an asset (a video, audio, picture, subtitle, shape or patch asset).
    bool isAsset(DVDOID oid) const;
    // The asset's source path ("File"); none when the id names no asset.
    QString getAssetFileName(DVDOID oid) const;

private:
    bool sendChange(DVDOID oid, const QString& pname, const std::function<void(DVDMessage&)>& appendValue);
    DVDProperty* propertyOfKind(DVDOID oid, const QString& pname, std::initializer_list<int32_t> kinds) const;

    DVDMessageClient& m_client;
};
