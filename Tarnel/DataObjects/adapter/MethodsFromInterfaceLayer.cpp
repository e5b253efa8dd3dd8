#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageClient.h"
#include "DataObjects/DVDMessageDispatcher.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/Tarnelobject.h"

namespace {
constexpr const char* kSourceName = "DataObjects/adapter/MethodsFromInterfaceLayer";
const QString kSizeName = QStringLiteral("Size");
const QString kFileName = QStringLiteral("File");
} // namespace

// ---- Objects ----

DVDMessageClient* MethodsFromInterfaceLayer::getObjectPtr(DVDOID oid) const
{
    if (!isValidOID(oid) || !m_client.getDispatcher())
        return nullptr;
    return m_client.getDispatcher()->getObjectPtr(oid);
}

Tarnelobject* MethodsFromInterfaceLayer::getDataObject(DVDOID oid) const
{
    DVDMessageClient* client = getObjectPtr(oid);
    return client && client->isDataObject() ? static_cast<Tarnelobject*>(client) : nullptr;
}

int32_t MethodsFromInterfaceLayer::getClassID(DVDOID oid) const
{
    const DVDMessageClient* client = getObjectPtr(oid);
    return client ? client->getClassID() : 0;
}

// ---- Reading properties ----

DVDProperty* MethodsFromInterfaceLayer::getPropertyByPersname(DVDOID oid, const QString& pname) const
{
    const Tarnelobject* object = getDataObject(oid);
    return object ? object->getPropertyByNameNS(Tarnelobject::kInspectList, pname) : nullptr;
}

DVDProperty* MethodsFromInterfaceLayer::propertyOfKind(DVDOID oid, const QString& pname,
                                                       std::initializer_list<int32_t> kinds) const
{
    const Tarnelobject* object = getDataObject(oid);
    if (!object)
        return nullptr;
    DVDProperty* p = object->getPropertyByNameNS(Tarnelobject::kInspectList, pname);
    if (p)
        for (int32_t kind : kinds)
            if (p->getPropertyType() == kind)
                return p;
    DVDModelAssertText("property missing or of another kind", kSourceName);
    return nullptr;
}

QString MethodsFromInterfaceLayer::getPropertyName(DVDOID oid) const
{
    const Tarnelobject* object = getDataObject(oid);
    return object ? object->getName() : QString();
}

uint64_t MethodsFromInterfaceLayer::getPropertySize(DVDOID oid) const
{
    const Tarnelobject* object = getDataObject(oid);
    if (!object)
        return 0;
    const DVDProperty* p = object->getPropertyByNameNS(Tarnelobject::kInspectList, kSizeName);
    return p && p->getPropertyType() == PROPERTYTYPE_SIZE ? p->currentValueForMessage().toULongLong() : 0;
}

QString MethodsFromInterfaceLayer::getNSStringProperty(DVDOID oid, const QString& pname) const
{
    const DVDProperty* p = propertyOfKind(
        oid, pname, {PROPERTYTYPE_STRING, PROPERTYTYPE_ATTRIBSTRING, PROPERTYTYPE_TEXT, PROPERTYTYPE_FILENAME});
    return p ? p->getNSStringValue() : QString();
}

QString MethodsFromInterfaceLayer::getFilenameProperty(DVDOID oid, const QString& pname) const
{
    const DVDProperty* p = propertyOfKind(oid, pname, {PROPERTYTYPE_FILENAME});
    return p ? p->getNSStringValue() : QString();
}

uint32_t MethodsFromInterfaceLayer::getUInt32Property(DVDOID oid, const QString& pname) const
{
    const DVDProperty* p = propertyOfKind(oid, pname, {PROPERTYTYPE_UINTEGER});
    return p ? p->currentValueForMessage().toUInt() : 0;
}

uint64_t MethodsFromInterfaceLayer::getSingleChoiceProperty(DVDOID oid, const QString& pname) const
{
    const DVDProperty* p = propertyOfKind(oid, pname, {PROPERTYTYPE_SINGLECHOICE});
    return p ? p->currentValueForMessage().toULongLong() : 0;
}

float MethodsFromInterfaceLayer::getFloatProperty(DVDOID oid, const QString& pname) const
{
    const DVDProperty* p = propertyOfKind(oid, pname, {PROPERTYTYPE_FLOAT});
    return p ? p->currentValueForMessage().toFloat() : 0.0f;
}

// ---- Changing properties ----

bool MethodsFromInterfaceLayer::sendChange(DVDOID oid, const QString& pname,
                                           const std::function<void(DVDMessage&)>& appendValue)
{
    if (!isValidOID(oid))
        return false;
    DVDMessagePtr m = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_PERSNAME, m_client.getID(), oid);
    m->appendNSStringValue(pname);
    appendValue(*m);
    return m_client.sendMessage(m.get());
}

bool MethodsFromInterfaceLayer::setPropertyName(DVDOID oid, const QString& name)
{
    return setNSStringProperty(oid, QStringLiteral("Name"), name);
}

bool MethodsFromInterfaceLayer::setNSStringProperty(DVDOID oid, const QString& pname, const QString& value)
{
    return sendChange(oid, pname, [&](DVDMessage& m) { m.appendNSStringValue(value); });
}

bool MethodsFromInterfaceLayer::setUInt32Property(DVDOID oid, const QString& pname, uint32_t value)
{
    return sendChange(oid, pname, [&](DVDMessage& m) { m.appendUInt32Value(value); });
}

bool MethodsFromInterfaceLayer::setUInt64Property(DVDOID oid, const QString& pname, uint64_t value)
{
    return sendChange(oid, pname, [&](DVDMessage& m) { m.appendUInt64Value(value); });
}

bool MethodsFromInterfaceLayer::setSingleChoiceProperty(DVDOID oid, const QString& pname, uint64_t value)
{
    return setUInt64Property(oid, pname, value);
}

bool MethodsFromInterfaceLayer::setSingleChoicePropertyByPosition(DVDOID oid, const QString& pname,
                                                                  uint32_t position)
{
    return setUInt32Property(oid, pname, position);
}

bool MethodsFromInterfaceLayer::setMultiChoiceProperty(DVDOID oid, const QString& pname,
                                                       const std::shared_ptr<DVDBitset>& bitset)
{
    return sendChange(oid, pname, [&](DVDMessage& m) { m.appendBitsetValue(bitset); });
}

bool MethodsFromInterfaceLayer::setFloatProperty(DVDOID oid, const QString& pname, float value)
{
    return sendChange(oid, pname, [&](DVDMessage& m) { m.appendFloatValue(value); });
}

// ---- Observing ----

namespace {
// The object that the dispatcher names in notifications from source (a marker's are its track's).
const void* notifyingObject(const DVDMessageDispatcher* dispatcher, DVDOID source)
{
    if (!dispatcher)
        return nullptr;
    const DVDMessageClient* client = dispatcher->getObjectPtr(dispatcher->getInterfaceID(source));
    return client;
}

QString notificationName(const DVDMessageDispatcher* dispatcher, DVDOID source, int32_t msgType)
{
    if (!dispatcher)
        return QString();
    const DVDMessageClient* client = dispatcher->getObjectPtr(dispatcher->getInterfaceID(source));
    const int32_t classID = client && client->isDataObject() ? client->getClassID() : 0;
    return DVDMessageDispatcher::buildNotificationString(classID, msgType);
}
} // namespace

Platform::NotificationCenter::Token MethodsFromInterfaceLayer::addDVDObserver(const void* observer,
                                                                              Platform::NotificationHandler handler,
                                                                              int32_t msgType, DVDOID sourceID) const
{
    const DVDMessageDispatcher* dispatcher = m_client.getDispatcher().get();
    const void* object = notifyingObject(dispatcher, sourceID);
    if (!object) {
        // An observer of nothing would hear every object of class 0.
        DVDModelAssertText("no object under the source id", kSourceName);
        return 0;
    }
    return getProjectNotificationCenter().addObserver(observer, notificationName(dispatcher, sourceID, msgType),
                                                      object, std::move(handler));
}

void MethodsFromInterfaceLayer::removeDVDObserver(const void* observer, int32_t msgType, DVDOID sourceID) const
{
    const DVDMessageDispatcher* dispatcher = m_client.getDispatcher().get();
    const void* object = notifyingObject(dispatcher, sourceID);
    if (object)
        getProjectNotificationCenter().removeObserver(observer, notificationName(dispatcher, sourceID, msgType),
                                                      object);
}

Platform::NotificationCenter::Token MethodsFromInterfaceLayer::addDVDClassObserver(
    const void* observer, Platform::NotificationHandler handler, int32_t msgType, int32_t classID) const
{
    return getProjectNotificationCenter().addObserver(
        observer, DVDMessageDispatcher::buildNotificationString(classID, msgType), nullptr, std::move(handler));
}

void MethodsFromInterfaceLayer::removeDVDClassObserver(const void* observer, int32_t msgType, int32_t classID) const
{
    getProjectNotificationCenter().removeObserver(observer,
                                                  DVDMessageDispatcher::buildNotificationString(classID, msgType));
}

Platform::NotificationCenter& MethodsFromInterfaceLayer::getProjectNotificationCenter()
{
    return Platform::NotificationCenter::defaultCenter();
}

// ---- Tree ----

DVDOID MethodsFromInterfaceLayer::getParentID(DVDOID oid) const
{
    const Tarnelobject* object = getDataObject(oid);
    return object ? object->getParentAsID() : 0;
}

DVDOID MethodsFromInterfaceLayer::getParentIDOfType(DVDOID oid, int32_t classID) const
{
    const Tarnelobject* object = getDataObject(oid);
    for (const Tarnelobject* o = object ? object->getParent() : nullptr; o; o = o->getParent())
        if (o->getClassID() == classID)
            return o->getID();
    return 0;
}

DVDOID MethodsFromInterfaceLayer::getParentOrClassIDOfType(DVDOID oid, int32_t classID) const
{
    if (oid == 0)
        return 0;
    if (getClassID(oid) == classID && getObjectPtr(oid))
        return oid;
    return getParentIDOfType(oid, classID);
}

DVDOID MethodsFromInterfaceLayer::getParentOrClassIDOfType(DVDOID oid, int32_t classID1, int32_t classID2) const
{
    if (oid == 0)
        return 0;
    const Tarnelobject* object = getDataObject(oid);
    for (const Tarnelobject* o = object; o; o = o->getParent())
        if (o->getClassID() == classID1 || o->getClassID() == classID2)
            return o->getID();
    return 0;
}

uint32_t MethodsFromInterfaceLayer::getNumChildren(DVDOID oid) const
{
    const Tarnelobject* object = getDataObject(oid);
    return object ? object->getNumChildren() : 0;
}

DVDOID MethodsFromInterfaceLayer::getNthChildID(DVDOID oid, uint32_t n) const
{
    const Tarnelobject* object = getDataObject(oid);
    const Tarnelobject* child = object ? object->getChildObj(n) : nullptr;
    return child ? child->getID() : 0;
}

uint32_t MethodsFromInterfaceLayer::getNumAndPosOfSiblings(DVDOID oid, uint32_t* position) const
{
    if (position)
        *position = 0;
    if (!getObjectPtr(oid))
        return 0;
    DVDMessagePtr m = DVDMessage::createDVDMessage(eMESSAGE_NUM_AND_POS_OF_SIBLINGS, m_client.getID(), oid);
    if (!m_client.sendMessage(m.get()) || m->getValueType(0) != eDATATYPE_UINT32 ||
        m->getValueType(1) != eDATATYPE_UINT32)
        return 0;
    if (position)
        *position = m->getUInt32Value(1);
    return m->getUInt32Value(0);
}

// ---- Validity ----

namespace {
constexpr int32_t kCheckValidityMessage = 650;
constexpr int32_t kCheckValidityRecMessage = 651;
} // namespace

bool MethodsFromInterfaceLayer::recheckValidity(DVDOID oid) const
{
    if (!getObjectPtr(oid))
        return false;
    DVDMessagePtr m = DVDMessage::createDVDMessage(kCheckValidityMessage, m_client.getID(), oid);
    return m_client.sendMessage(m.get()) && m->getValueType(0) == eDATATYPE_BOOLEAN && m->getBoolValue(0);
}

bool MethodsFromInterfaceLayer::recheckValidity_Rec(DVDOID oid, bool onlyIfInvalid) const
{
    if (!getObjectPtr(oid))
        return false;
    DVDMessagePtr m = DVDMessage::createDVDMessage(kCheckValidityRecMessage, m_client.getID(), oid);
    m->appendBoolValue(onlyIfInvalid);
    return m_client.sendMessage(m.get()) && m->getValueType(1) == eDATATYPE_BOOLEAN && m->getBoolValue(1);
}

// ---- Assets ----

bool MethodsFromInterfaceLayer::isAsset(DVDOID oid) const
{
    const Tarnelobject* object = getDataObject(oid);
    if (!object)
        return false;
    switch (object->getClassID()) {
    case eDVDAsset_CLASSID:
    case eDVDAudioAsset_CLASSID:
    case eDVDPictureAsset_CLASSID:
    case eDVDSubtitleAsset_CLASSID:
    case eDVDVideoAsset_CLASSID:
    case eDVDShape_CLASSID:
    case eDVDPatchAsset_CLASSID: return true;
    default: return false;
    }
}

QString MethodsFromInterfaceLayer::getAssetFileName(DVDOID oid) const
{
    if (!isAsset(oid))
        return QString();
    const DVDProperty* p = getPropertyByPersname(oid, kFileName);
    return p ? p->getNSStringValue() : QString();
}
