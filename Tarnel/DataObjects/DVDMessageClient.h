// DVDMessageClient: anything that sends or receives typed messages. It has an object id and is
// registered at one dispatcher, which finds it by that id. Data objects derive from it and
// override the identity hooks (isDataObject, getClassID, getParentID) and handleDirectMessages.
//
// Clients are owned through std::shared_ptr (see docs/architecture.md, "Model-object ownership");
// the dispatcher does not own them: a client leaves its dispatcher when it is destroyed.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QPointF>
#include <QRectF>
#include <memory>

class DVDMessage;
class DVDMessageDispatcher;
class DVDPropertyP;

class DVDMessageClient : public std::enable_shared_from_this<DVDMessageClient> {
public:
    // Not registered, no dispatcher, id 0.
    DVDMessageClient();
    virtual ~DVDMessageClient();
    DVDMessageClient(const DVDMessageClient&) = delete;
    DVDMessageClient& operator=(const DVDMessageClient&) = delete;

    // Sets the dispatcher and registers under a new id (initAndRegister:) or under oid
    // (initAndRegisterWithID:oid:; 0 asks the dispatcher for a new id). Call after construction.
    void initAndRegister(const std::shared_ptr<DVDMessageDispatcher>& dispatcher);
    void initAndRegisterWithID(const std::shared_ptr<DVDMessageDispatcher>& dispatcher, DVDOID oid);

    // Only while not registered; otherwise a failed assertion and no change.
    void setDispatcher(const std::shared_ptr<DVDMessageDispatcher>& dispatcher);
    void setID(DVDOID oid);

    void registerIt();
    void registerAtDispatcher(const std::shared_ptr<DVDMessageDispatcher>& dispatcher);
    void unRegister();
    bool isRegistered() const { return m_registered; }
    DVDOID getID() const { return m_oid; }
    const std::shared_ptr<DVDMessageDispatcher>& getDispatcher() const { return m_Dispatcher; }

    // Through the own dispatcher; false when not registered or without a dispatcher.
    bool sendMessage(DVDMessage* message);
    // Sets the message's target and sends it.
    bool forwardMessage(DVDMessage* message, DVDOID target);

    // False for a broadcast, otherwise handleDirectMessages.
    virtual bool receiveMessage(DVDMessage* message);
    virtual bool handleDirectMessages(DVDMessage* message);

    // Identity hooks for the dispatcher's notifications; the data-object base overrides them.
    virtual bool isDataObject() const { return false; }
    virtual int32_t getClassID() const { return 0; }
    // The parent's id, 0 for none.
    virtual DVDOID getParentID() const { return 0; }

    // ---- Helpers on a message's properties ----
    // The first PROPERTY among values 0 to 3.
    static std::shared_ptr<DVDPropertyP> getPropertyFromMessage(const DVDMessage* message);
    // Of kind 8 (selected value), 6 (value), 13 (child id); another kind is a failed assertion
    // and 0 (all bits set for the child id).
    static uint64_t getValueFromChoiceListProperty(const DVDPropertyP* property);
    static uint64_t getValueFromULIntegerProperty(const DVDPropertyP* property);
    static DVDOID getOIDFromChildProperty(const DVDPropertyP* property);

    // Message type 3 from this client to target with [0] the persistent name and [1] the value:
    // choices and unsigned longs as UINT64 (a boolean as 1 or 0), strings as NSSTRING, unsigned as
    // UINT32; a rectangle as four SINT32 values y, x, y + height, x + width (truncated).
    bool sendValueToChoiceListProperty(const QString& persistentName, DVDOID target, uint64_t value);
    bool sendValueToStringProperty(const QString& persistentName, DVDOID target, const QString& value);
    bool sendValueToUIntegerProperty(const QString& persistentName, DVDOID target, uint32_t value);
    bool sendValueToULIntegerProperty(const QString& persistentName, DVDOID target, uint64_t value);
    bool sendBOOLValueToChoiceListProperty(const QString& persistentName, DVDOID target, bool value);
    bool sendValueToRectProperty(const QString& persistentName, DVDOID target, const QRectF& value);

private:
    std::shared_ptr<DVDMessageDispatcher> m_Dispatcher;
    DVDOID m_oid = 0;
    bool m_registered = false;
};
