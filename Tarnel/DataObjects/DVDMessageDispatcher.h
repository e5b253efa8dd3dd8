// DVDMessageDispatcher: delivers typed messages. A message to one object goes to the client
// registered under the target id, here or at the colleague dispatcher that owns the id's group;
// a broadcast (serial 0) becomes a notification named "VEZI" + the sender's persistent class name
// + a suffix for the message type, posted through Platform::NotificationCenter::defaultCenter().
//
// There is one application dispatcher (sharedInstance: project part 0, group 8) and one data
// dispatcher per open project (project part, group 1); the two are colleagues. Dispatchers belong
// to the main thread and take no locks; worker threads use DVDMessageSenderDelegate.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>

class DVDMessage;
class DVDMessageClient;
class DVDMessageDispatcher;

// Sees every message before and after delivery (the undo manager).
class DVDMessageListener {
public:
    virtual ~DVDMessageListener() = default;
    virtual uint32_t checkMessage(DVDMessage* message) = 0;
    virtual void messageReturn(DVDMessage* message, uint32_t value) = 0;
};

// Watches every send of every dispatcher (debugging).
class DVDMessageTracer {
public:
    virtual ~DVDMessageTracer() = default;
    virtual void willSendMessage(DVDMessageDispatcher* dispatcher, DVDMessage* message) = 0;
};

class DVDMessageDispatcher : public std::enable_shared_from_this<DVDMessageDispatcher> {
    struct Passkey {};

public:
    static constexpr int kClientCapacity = 16384;
    static constexpr int kColleagueCapacity = 32;

    DVDMessageDispatcher(Passkey, DVDOID baseID, bool usingNotifications);
    ~DVDMessageDispatcher();
    DVDMessageDispatcher(const DVDMessageDispatcher&) = delete;
    DVDMessageDispatcher& operator=(const DVDMessageDispatcher&) = delete;

    // The application dispatcher; made on first use and kept for the life of the process.
    static const std::shared_ptr<DVDMessageDispatcher>& sharedInstance();
    static std::shared_ptr<DVDMessageDispatcher> createDVDMessageDispatcher(DVDOID baseID, bool usingNotifications = true);
    static void setMessageTracer(std::shared_ptr<DVDMessageTracer> tracer);

    bool sendMessage(DVDMessage* message);

    // The id under which client was entered, all bits set when there is no client or the id is
    // taken by another client (ids stay unique).
    DVDOID addObject(DVDMessageClient* client);
    DVDOID addObject(DVDMessageClient* client, DVDOID oid);
    void removeObject(DVDMessageClient* client);
    void removeObjectByID(DVDOID oid);
    DVDMessageClient* findObject(DVDOID oid) const;

    // Here or at a colleague; null for 0 and unknown ids.
    DVDMessageClient* getObjectPtr(DVDOID oid) const;
    // The client's class id; -1 when there is no such client.
    int32_t getClassID(DVDOID oid) const;
    // The id of the object that notifications name for oid (a marker's changes are the track's).
    DVDOID getInterfaceID(DVDOID oid) const;

    DVDOID getNextID();
    DVDOID getLocalBroadcastID() const { return m_localBroadcastID; }

    void setMessageListener(std::shared_ptr<DVDMessageListener> listener);
    const std::shared_ptr<DVDMessageListener>& messageListener() const { return mListener; }

    // Colleagues are not owned: a dispatcher that goes away simply stops being found.
    void addColleque(const std::shared_ptr<DVDMessageDispatcher>& colleague, DVDOID collequeBase);
    void removeColleque(const DVDMessageDispatcher* colleague);
    void removeAllColleques();

    void setBroadcastDisabled(bool disabled) { m_BroadcastDisabled = disabled; }
    bool isBroadcastDisabled() const { return m_BroadcastDisabled; }
    bool isUsingNotifications() const { return m_UsingNotifications; }

    // ---- The steps of routing ----
    bool sendMessageToLocal(DVDMessage* message);
    bool sendMessageToColleques(DVDMessage* message);
    bool sendMessageToObject(DVDMessageClient* client, DVDMessage* message);
    bool sendBroadcastToLocal(DVDMessage* message);
    bool sendBroadcastToLocalInternal(DVDMessage* message);
    bool sendBroadcastToColleques(DVDMessage* message);
    bool translateToNSNotification(DVDMessage* message);
    static QString buildNotificationString(int32_t classID, int32_t msgType);

    // Per-cycle instrumentation: counts reset at the begin of an event-loop turn, logged at its end
    // under the aspect "DVDMessages".
    void pmrRunLoopDidBegin();
    void pmrRunLoopDidEnd();
    uint32_t messagesDeliveredThisCycle() const { return m_messagesDelivered; }
    uint32_t broadcastsPostedThisCycle() const { return m_broadcastsPosted; }

    size_t clientCount() const { return size_t(m_HashList.size()); }

private:
    DVDOID completeAddress(DVDOID target) const;
    DVDMessageDispatcher* colleagueForHighWord(uint32_t highWord) const;
    void noteCycleActivity();

    DVDOID m_localBroadcastID;
    QHash<DVDOID, DVDMessageClient*> m_HashList;
    QHash<uint32_t, std::weak_ptr<DVDMessageDispatcher>> m_Colleques;
    bool m_BroadcastDisabled = false;
    bool m_UsingNotifications;
    DVDOID mNextFreeOID;
    std::shared_ptr<DVDMessageListener> mListener;
    uint32_t m_messagesDelivered = 0;
    uint32_t m_broadcastsPosted = 0;
};
