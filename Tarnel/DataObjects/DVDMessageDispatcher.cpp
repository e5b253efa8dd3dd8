#include "DataObjects/DVDMessageDispatcher.h"

#include "CoreUtils/PMR/PMR.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageClient.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/DVDModelAssert.h"
#include "Runtime/MainThread.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/RegistrationCheck.h"
#include "Runtime/ThreadCheck.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr const char* kDVDMessageDispatcherSource = "DataObjects/DVDMessageDispatcher";
constexpr char kDispatcherClientKind[] = "client of a model dispatcher";
// The instrument's turn ends after all model work queued for the end of the turn.
constexpr int kCycleEndOrder = 1000000;

std::shared_ptr<DVDMessageTracer>& messageTracer()
{
    static std::shared_ptr<DVDMessageTracer> tracer;
    return tracer;
}

QString suffixForMessageType(int32_t msgType)
{
    switch (msgType) {
    case eMESSAGE_PROPERTY_CHANGED: return QStringLiteral("PropertyChangedNotification");
    case eMESSAGE_CHILD_ADDED: return QStringLiteral("ChildAddedNotification");
    case eMESSAGE_CHILD_CHANGED: return QStringLiteral("ChildChangedNotification");
    case eMESSAGE_CHILD_MOVED: return QStringLiteral("ChildMovedNotification");
    case eMESSAGE_CHILD_DELETED: return QStringLiteral("ChildDeletedNotification");
    case eMESSAGE_EXTPROPERTY_CHANGED: return QStringLiteral("ExtendedPropertyChangedNotification");
    case eMESSAGE_DIRTY_FLAG_CHANGED: return QStringLiteral("DirtyFlagChangedNotification");
    case eMESSAGE_VALIDITY_CHANGED: return QStringLiteral("ValidityChangedNotification");
    case eMESSAGE_PROJECT_PATH_CHANGED: return QStringLiteral("ProjectPathNotification");
    case eMESSAGE_PROJECT_LOADED: return QStringLiteral("ProjectLoadedNotification");
    case eMESSAGE_CLOSING_PROJECT: return QStringLiteral("ClosingProjectNotification");
    case eMESSAGE_PROJECT_CLOSED: return QStringLiteral("ProjectClosedNotification");
    case eMESSAGE_FOCUS_CHANGED: return QStringLiteral("FocusChangedNotification");
    case eMESSAGE_RESET: return QStringLiteral("MessageResetNotification");
    case eMESSAGE_START_COMPLEX_CHANGE: return QStringLiteral("ComplexChangeNotification");
    default: return QString();
    }
}

// Keeps a client alive while it handles a message that might lead to its own release.
std::shared_ptr<DVDMessageClient> keepAlive(DVDMessageClient* client)
{
    return client ? client->weak_from_this().lock() : nullptr;
}

} // namespace

DVDMessageDispatcher::DVDMessageDispatcher(Passkey, DVDOID baseID, bool usingNotifications)
    : m_localBroadcastID(baseID), m_UsingNotifications(usingNotifications), mNextFreeOID(baseID + 256)
{
    m_HashList.reserve(kClientCapacity);
    m_Colleques.reserve(kColleagueCapacity);
}

DVDMessageDispatcher::~DVDMessageDispatcher()
{
    Platform::EndOfTurnQueue::instance().cancel(this);
    for (DVDMessageClient* client : std::as_const(m_HashList))
        Platform::RegistrationCheck::release(client, kDispatcherClientKind);
}

const std::shared_ptr<DVDMessageDispatcher>& DVDMessageDispatcher::sharedInstance()
{
    // Never freed: application objects may outlive every other static.
    static const auto* instance = new std::shared_ptr<DVDMessageDispatcher>(
        createDVDMessageDispatcher(DVDMakeBroadcastOID(0, kDVDApplicationDispatcherGroup), true));
    return *instance;
}

std::shared_ptr<DVDMessageDispatcher> DVDMessageDispatcher::createDVDMessageDispatcher(DVDOID baseID,
                                                                                       bool usingNotifications)
{
    return std::make_shared<DVDMessageDispatcher>(Passkey{}, baseID, usingNotifications);
}

void DVDMessageDispatcher::setMessageTracer(std::shared_ptr<DVDMessageTracer> tracer)
{
    messageTracer() = std::move(tracer);
}

DVDOID DVDMessageDispatcher::completeAddress(DVDOID target) const
{
    if (DVDOIDProjectPart(target) == 0)
        target |= DVDOID(DVDOIDProjectPart(m_localBroadcastID)) << 48;
    return target;
}

DVDMessageDispatcher* DVDMessageDispatcher::colleagueForHighWord(uint32_t highWord) const
{
    const auto it = m_Colleques.constFind(highWord);
    if (it == m_Colleques.constEnd())
        return nullptr;
    return it->lock().get(); // a colleague is owned by its project or the process, never freed mid-send
}

// ---- Routing ----

bool DVDMessageDispatcher::sendMessage(DVDMessage* message)
{
    if (!message)
        return false;
    if (const auto& tracer = messageTracer())
        tracer->willSendMessage(this, message);

    const DVDOID target = completeAddress(message->getMessageTarget());
    if (!DVDOIDIsBroadcast(target)) {
        if (DVDOIDHighWord(target) == DVDOIDHighWord(m_localBroadcastID))
            return sendMessageToLocal(message);
        return sendMessageToColleques(message);
    }
    if (m_BroadcastDisabled)
        return false;
    // A broadcast tells the model's observers of a change: they (the windows among them) hear it on the
    // main thread only.
    Platform::ThreadCheck::requireMainThread("a model broadcast");
    // The listener may release itself while handling; keep it for the pair of calls.
    const std::shared_ptr<DVDMessageListener> listener = mListener;
    const uint32_t value = listener ? listener->checkMessage(message) : 0;
    bool delivered;
    if (m_UsingNotifications) {
        delivered = translateToNSNotification(message);
    } else {
        const bool local = sendBroadcastToLocalInternal(message);
        const bool colleagues = sendBroadcastToColleques(message);
        delivered = local || colleagues;
    }
    if (listener)
        listener->messageReturn(message, value);
    return delivered;
}

bool DVDMessageDispatcher::sendMessageToLocal(DVDMessage* message)
{
    const std::shared_ptr<DVDMessageListener> listener = mListener;
    const uint32_t value = listener ? listener->checkMessage(message) : 0;
    const DVDOID target = completeAddress(message->getMessageTarget());
    bool delivered = false;
    DVDModelAssert(DVDOIDSerial(target) != 0, kDVDMessageDispatcherSource);
    DVDModelAssert(DVDOIDHighWord(target) == DVDOIDHighWord(m_localBroadcastID), kDVDMessageDispatcherSource);
    if (DVDOIDSerial(target) != 0 && DVDOIDHighWord(target) == DVDOIDHighWord(m_localBroadcastID)) {
        if (DVDMessageClient* client = m_HashList.value(target, nullptr))
            delivered = sendMessageToObject(client, message);
    }
    if (listener)
        listener->messageReturn(message, value);
    return delivered;
}

bool DVDMessageDispatcher::sendMessageToColleques(DVDMessage* message)
{
    const std::shared_ptr<DVDMessageListener> listener = mListener;
    const uint32_t value = listener ? listener->checkMessage(message) : 0;
    const DVDOID target = message->getMessageTarget();
    // An application object stays addressed to group 8 of project 0.
    const uint32_t highWord = DVDOIDHighWord(target) == kDVDApplicationDispatcherGroup
                                  ? kDVDApplicationDispatcherGroup
                                  : DVDOIDHighWord(completeAddress(target));
    bool delivered = false;
    if (DVDMessageDispatcher* colleague = colleagueForHighWord(highWord)) {
        const auto keep = colleague->shared_from_this();
        delivered = colleague->sendMessageToLocal(message);
    }
    if (listener)
        listener->messageReturn(message, value);
    return delivered;
}

bool DVDMessageDispatcher::sendMessageToObject(DVDMessageClient* client, DVDMessage* message)
{
    noteCycleActivity();
    ++m_messagesDelivered;
    const auto keep = keepAlive(client);
    return client->receiveMessage(message);
}

bool DVDMessageDispatcher::sendBroadcastToLocal(DVDMessage* message)
{
    const std::shared_ptr<DVDMessageListener> listener = mListener;
    const uint32_t value = listener ? listener->checkMessage(message) : 0;
    const bool delivered = sendBroadcastToLocalInternal(message);
    if (listener)
        listener->messageReturn(message, value);
    return delivered;
}

bool DVDMessageDispatcher::sendBroadcastToLocalInternal(DVDMessage* message)
{
    if (m_BroadcastDisabled)
        return false;
    const DVDOID target = message->getMessageTarget();
    const uint16_t ownProject = DVDOIDProjectPart(m_localBroadcastID);
    const uint16_t ownGroup = DVDOIDGroupPart(m_localBroadcastID);
    if (DVDOIDProjectPart(target) != 0 && DVDOIDProjectPart(target) != ownProject)
        return false;
    if ((DVDOIDGroupPart(target) & ownGroup) != ownGroup)
        return false;

    // Clients may register or leave while the broadcast runs: deliver to a copy taken now, in id
    // order (the order is then the same on every run), and skip clients that left meanwhile.
    std::vector<std::pair<DVDOID, DVDMessageClient*>> clients;
    clients.reserve(size_t(m_HashList.size()));
    for (auto it = m_HashList.cbegin(); it != m_HashList.cend(); ++it)
        clients.emplace_back(it.key(), it.value());
    std::sort(clients.begin(), clients.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    bool delivered = false;
    for (const auto& [oid, client] : clients) {
        if (m_HashList.value(oid, nullptr) != client)
            continue;
        if (sendMessageToObject(client, message))
            delivered = true;
        if (message->isProcessed())
            break;
    }
    return delivered;
}

bool DVDMessageDispatcher::sendBroadcastToColleques(DVDMessage* message)
{
    const DVDOID target = message->getMessageTarget();
    const uint16_t mask = DVDOIDGroupPart(target);
    if (m_BroadcastDisabled || mask == 0)
        return false;
    const uint32_t projectKey = uint32_t(DVDOIDProjectPart(completeAddress(target))) << 16;
    bool delivered = false;
    for (uint32_t bit = 1; bit <= 0x8000u; bit <<= 1) {
        if (!(mask & bit))
            continue;
        if (DVDMessageDispatcher* colleague = colleagueForHighWord(projectKey | bit)) {
            const auto keep = colleague->shared_from_this();
            if (colleague->sendBroadcastToLocal(message))
                delivered = true;
        }
    }
    return delivered;
}

QString DVDMessageDispatcher::buildNotificationString(int32_t classID, int32_t msgType)
{
    if (msgType == eMESSAGE_NONE)
        return QString();
    return QStringLiteral("VEZI") + persistentClassNameForClassID(classID) + suffixForMessageType(msgType);
}

bool DVDMessageDispatcher::translateToNSNotification(DVDMessage* message)
{
    const DVDOID interfaceID = getInterfaceID(message->getMessageSource());
    DVDMessageClient* object = getObjectPtr(interfaceID);
    const int32_t classID = object && object->isDataObject() ? object->getClassID() : 0;
    const QString name = buildNotificationString(classID, message->getMessageType());
    if (name.isEmpty() || name == QLatin1String("VEZI"))
        return true;
    ++m_broadcastsPosted;
    noteCycleActivity();
    Platform::NotificationCenter& center = Platform::NotificationCenter::defaultCenter();
    // The user information (a map of every value) is made only for a notification someone
    // receives: an import's thousands of changes to objects no window shows yet post to no one.
    if (!center.hasObserver(name, object))
        return true;
    const QVariantMap userInfo = DVDMessageHelper::userInfoForMessage(*message);
    const auto keep = keepAlive(object);
    center.postNotification(name, object, userInfo);
    return true;
}

// ---- Clients ----

DVDOID DVDMessageDispatcher::addObject(DVDMessageClient* client)
{
    if (!client)
        return kDVDInvalidChildOID;
    return addObject(client, getNextID());
}

DVDOID DVDMessageDispatcher::addObject(DVDMessageClient* client, DVDOID oid)
{
    if (!client)
        return kDVDInvalidChildOID;
    // One look-up: the slot is made empty when the id is new and filled below.
    DVDMessageClient*& holder = m_HashList[oid];
    if (holder && holder != client) {
        // Two objects under one id would make every message to either one ambiguous.
        DVDModelAssertText("id not in use", kDVDMessageDispatcherSource);
        return kDVDInvalidChildOID;
    }
    if (!holder) {
        holder = client;
        Platform::RegistrationCheck::hold(client, kDispatcherClientKind);
    }
    return oid;
}

void DVDMessageDispatcher::removeObject(DVDMessageClient* client)
{
    if (!client)
        return;
    for (auto it = m_HashList.begin(); it != m_HashList.end();) {
        if (it.value() == client) {
            it = m_HashList.erase(it);
            Platform::RegistrationCheck::release(client, kDispatcherClientKind);
        } else {
            ++it;
        }
    }
}

void DVDMessageDispatcher::removeObjectByID(DVDOID oid)
{
    if (DVDMessageClient* client = m_HashList.take(oid))
        Platform::RegistrationCheck::release(client, kDispatcherClientKind);
}

DVDMessageClient* DVDMessageDispatcher::findObject(DVDOID oid) const
{
    return m_HashList.value(oid, nullptr);
}

DVDMessageClient* DVDMessageDispatcher::getObjectPtr(DVDOID oid) const
{
    if (oid == 0)
        return nullptr;
    if (DVDMessageClient* client = m_HashList.value(oid, nullptr))
        return client;
    if (DVDOIDProjectPart(oid) == 0) {
        if (DVDMessageClient* client = m_HashList.value(completeAddress(oid), nullptr))
            return client;
    }
    const DVDMessageDispatcher* colleague = colleagueForHighWord(DVDOIDHighWord(oid));
    if (!colleague || colleague == this)
        return nullptr;
    if (DVDMessageClient* client = colleague->m_HashList.value(oid, nullptr))
        return client;
    if (DVDOIDProjectPart(oid) == 0)
        return colleague->m_HashList.value(colleague->completeAddress(oid), nullptr);
    return nullptr;
}

int32_t DVDMessageDispatcher::getClassID(DVDOID oid) const
{
    const DVDMessageClient* client = getObjectPtr(oid);
    return client ? client->getClassID() : -1;
}

DVDOID DVDMessageDispatcher::getInterfaceID(DVDOID oid) const
{
    if (oid == 0)
        return oid;
    const DVDMessageClient* object = getObjectPtr(oid);
    if (!object || !object->isDataObject())
        return oid;
    auto parentOf = [this](DVDOID id) -> DVDOID {
        const DVDMessageClient* o = id ? getObjectPtr(id) : nullptr;
        return o ? o->getParentID() : 0;
    };
    switch (object->getClassID()) {
    case eDVDClipFolder_CLASSID:
    case eDVDButtonFolder_CLASSID:
    case eDVDStreamFolder_CLASSID:
    case eDVDSequenceFolder_CLASSID:
    case eDVDStoryEntry_CLASSID:
    case eDVDViewInfo_CLASSID:
        return object->getParentID();
    case eDVDMarker_CLASSID:
    case eDVDAudioClip_CLASSID:
    case eDVDVideoClip_CLASSID:
    case eDVDSubtitleClip_CLASSID:
    case eDVDPrecondition_CLASSID:
        return parentOf(object->getParentID());
    case eDVDSlideTransition_CLASSID: {
        const DVDOID parent = object->getParentID();
        const DVDMessageClient* parentObject = parent ? getObjectPtr(parent) : nullptr;
        const int32_t parentClass = parentObject ? parentObject->getClassID() : -1;
        if (parentClass == eDVDVideoClip_CLASSID)
            return parentOf(parentOf(parent));
        if (parentClass == eDVDTrack_CLASSID || parentClass == eDVDSlideShow_CLASSID)
            return parent;
        return 0;
    }
    default:
        return oid;
    }
}

DVDOID DVDMessageDispatcher::getNextID()
{
    return ++mNextFreeOID;
}

void DVDMessageDispatcher::setMessageListener(std::shared_ptr<DVDMessageListener> listener)
{
    mListener = std::move(listener);
}

void DVDMessageDispatcher::addColleque(const std::shared_ptr<DVDMessageDispatcher>& colleague, DVDOID collequeBase)
{
    if (!colleague)
        return;
    m_Colleques.insert(DVDOIDHighWord(collequeBase), colleague);
}

void DVDMessageDispatcher::removeColleque(const DVDMessageDispatcher* colleague)
{
    for (auto it = m_Colleques.begin(); it != m_Colleques.end();) {
        const auto locked = it.value().lock();
        if (!locked || locked.get() == colleague)
            it = m_Colleques.erase(it);
        else
            ++it;
    }
}

void DVDMessageDispatcher::removeAllColleques()
{
    m_Colleques.clear();
}

// ---- Instrumentation ----

void DVDMessageDispatcher::noteCycleActivity()
{
    // One end-of-turn entry per dispatcher and turn (the queue merges repeats by target and key).
    Platform::EndOfTurnQueue::instance().perform([this] { pmrRunLoopDidEnd(); }, kCycleEndOrder, this,
                                                 QStringLiteral("DVDMessages"));
}

void DVDMessageDispatcher::pmrRunLoopDidBegin()
{
    m_messagesDelivered = 0;
    m_broadcastsPosted = 0;
}

void DVDMessageDispatcher::pmrRunLoopDidEnd()
{
    // The figures go to the performance instrument "DVDMessages": a no-op one unless measuring is on.
    if (m_messagesDelivered > 2 || m_broadcastsPosted >= 1) {
        PMRInstrument* instrument = pmrContext_cppInstrument(QStringLiteral("DVDMessages"));
        const QString comment = QStringLiteral("Group %1").arg(DVDOIDGroupPart(m_localBroadcastID));
        if (m_messagesDelivered > 2)
            pmrInstrument_logUInt32(instrument, QStringLiteral("Messages Dispatched / RunLoop Cycle"), m_messagesDelivered,
                                    comment);
        if (m_broadcastsPosted >= 1)
            pmrInstrument_logUInt32(instrument, QStringLiteral("Broadcasts / RunLoop Cycle"), m_broadcastsPosted, comment);
    }
    pmrRunLoopDidBegin();
}
