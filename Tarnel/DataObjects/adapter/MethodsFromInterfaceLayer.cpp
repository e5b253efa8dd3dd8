#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include "DataObjects/DVDChildProperty.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDDictionaryProperty.h"
#include "DataObjects/DVDGeometryProperty.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageClient.h"
#include "DataObjects/DVDMessageDispatcher.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDStringProperty.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "DataObjects/Tarnelobject.h"

namespace {
constexpr const char* kMethodsFromInterfaceLayerSource = "DataObjects/adapter/MethodsFromInterfaceLayer";
const QString kNameName = QStringLiteral("Name");
const QString kObjectTypeName = QStringLiteral("ObjectType");
const QString kSizeName = QStringLiteral("Size");
const QString kDurationName = QStringLiteral("Duration");
const QString kSelectedStateName = QStringLiteral("SelectedState");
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

DVDOID MethodsFromInterfaceLayer::getInterfaceID(DVDOID oid) const
{
    return m_client.getDispatcher() ? m_client.getDispatcher()->getInterfaceID(oid) : oid;
}

QString MethodsFromInterfaceLayer::buildNotificationString(int32_t classID, int32_t msgType)
{
    return DVDMessageDispatcher::buildNotificationString(classID, msgType);
}

DVDProject* MethodsFromInterfaceLayer::getProjectObject() const
{
    return dynamic_cast<DVDProject*>(getObjectPtr(DVDMakeOID(0, kDVDDataDispatcherGroup, kDVDProjectObjectSerial)));
}

void MethodsFromInterfaceLayer::reportWrongClass(const char* accessor)
{
    DVDModelAssertText(accessor, kMethodsFromInterfaceLayerSource);
}

Tarnelobject* MethodsFromInterfaceLayer::objectOfClassID(DVDOID oid, std::initializer_list<int32_t> classIDs,
                                                         const char* accessor) const
{
    Tarnelobject* object = getDataObject(oid);
    if (!object)
        return nullptr;
    for (int32_t classID : classIDs)
        if (object->getClassID() == classID)
            return object;
    reportWrongClass(accessor);
    return nullptr;
}

// ---- Typed getters ----

DVDProperty* MethodsFromInterfaceLayer::propertyOfClass(DVDOID oid, const QString& pname,
                                                        const std::function<bool(const DVDProperty&)>& accepts) const
{
    if (!isValidOID(oid))
        return nullptr;
    const Tarnelobject* object = getDataObject(oid);
    DVDProperty* p = object ? object->getPropertyByNameNS(Tarnelobject::kInspectList, pname) : nullptr;
    if (p && accepts(*p))
        return p;
    DVDModelAssertText(object ? "property missing or of another kind" : "no object under the id", kMethodsFromInterfaceLayerSource);
    return nullptr;
}

DVDProperty* MethodsFromInterfaceLayer::propertyOfKind(DVDOID oid, const QString& pname,
                                                       std::initializer_list<int32_t> kinds) const
{
    return propertyOfClass(oid, pname, [kinds](const DVDProperty& p) {
        for (int32_t kind : kinds)
            if (p.getPropertyType() == kind)
                return true;
        return false;
    });
}

QString MethodsFromInterfaceLayer::getNSStringProperty(DVDOID oid, const QString& pname) const
{
    // The string kind and its subclasses (file name, child link); text is another class.
    const DVDProperty* p = propertyOfClass(
        oid, pname, [](const DVDProperty& q) { return dynamic_cast<const DVDStringProperty*>(&q) != nullptr; });
    return p ? p->getNSStringValue() : QString();
}

QVariant MethodsFromInterfaceLayer::getNSAttributedStringProperty(DVDOID oid, const QString& pname) const
{
    const auto* p = dynamic_cast<const DVDAttribStringProperty*>(propertyOfKind(oid, pname, {PROPERTYTYPE_ATTRIBSTRING}));
    return p ? QVariant::fromValue(p->getNSAttributedStringValue()) : QVariant();
}

QVariantMap MethodsFromInterfaceLayer::getDefaultFormatOfAttribStringProperty(DVDOID oid, const QString& pname) const
{
    const auto* p = dynamic_cast<const DVDAttribStringProperty*>(propertyOfKind(oid, pname, {PROPERTYTYPE_ATTRIBSTRING}));
    return p ? p->getDefaultFormat() : QVariantMap();
}

QString MethodsFromInterfaceLayer::getFilenameProperty(DVDOID oid, const QString& pname) const
{
    const DVDProperty* p = propertyOfKind(oid, pname, {PROPERTYTYPE_FILENAME});
    return p ? p->getNSStringValue() : QString();
}

int32_t MethodsFromInterfaceLayer::getSInt32Property(DVDOID oid, const QString& pname) const
{
    const DVDProperty* p = propertyOfKind(oid, pname, {PROPERTYTYPE_SINTEGER});
    return p ? p->currentValueForMessage().toInt() : 0;
}

uint32_t MethodsFromInterfaceLayer::getUInt32Property(DVDOID oid, const QString& pname) const
{
    const DVDProperty* p = propertyOfKind(oid, pname, {PROPERTYTYPE_UINTEGER});
    return p ? p->currentValueForMessage().toUInt() : 0;
}

uint64_t MethodsFromInterfaceLayer::getUInt64Property(DVDOID oid, const QString& pname) const
{
    const DVDProperty* p = propertyOfKind(oid, pname, {PROPERTYTYPE_ULINTEGER});
    return p ? p->currentValueForMessage().toULongLong() : 0;
}

uint64_t MethodsFromInterfaceLayer::getDurationProperty(DVDOID oid, const QString& pname) const
{
    const DVDProperty* p = propertyOfKind(oid, pname, {PROPERTYTYPE_DURATION});
    return p ? p->currentValueForMessage().toULongLong() : 0;
}

float MethodsFromInterfaceLayer::getFloatProperty(DVDOID oid, const QString& pname) const
{
    const DVDProperty* p = propertyOfKind(oid, pname, {PROPERTYTYPE_FLOAT});
    return p ? p->currentValueForMessage().toFloat() : 0.0f;
}

QPointF MethodsFromInterfaceLayer::getPointProperty(DVDOID oid, const QString& pname) const
{
    const DVDProperty* p = propertyOfKind(oid, pname, {PROPERTYTYPE_POINT});
    return p ? p->currentValueForMessage().toPointF() : QPointF();
}

QRectF MethodsFromInterfaceLayer::getRectProperty(DVDOID oid, const QString& pname) const
{
    const DVDProperty* p = propertyOfKind(oid, pname, {PROPERTYTYPE_RECT});
    return p ? p->currentValueForMessage().toRectF() : QRectF();
}

uint64_t MethodsFromInterfaceLayer::getSingleChoiceProperty(DVDOID oid, const QString& pname) const
{
    const auto* p = dynamic_cast<const DVDSingleChoiceProperty*>(propertyOfKind(oid, pname, {PROPERTYTYPE_SINGLECHOICE}));
    return p ? p->getSelectedItemValue() : 0;
}

QString MethodsFromInterfaceLayer::getSelectedStringOfSingleChoiceProperty(DVDOID oid, const QString& pname) const
{
    const auto* p = dynamic_cast<const DVDSingleChoiceProperty*>(propertyOfKind(oid, pname, {PROPERTYTYPE_SINGLECHOICE}));
    return p ? p->getSelectedItemName() : QString();
}

std::shared_ptr<DVDChoiceList> MethodsFromInterfaceLayer::getChoiceListOfSingleChoiceProperty(DVDOID oid,
                                                                                            const QString& pname) const
{
    const auto* p = dynamic_cast<const DVDSingleChoiceProperty*>(propertyOfKind(oid, pname, {PROPERTYTYPE_SINGLECHOICE}));
    return p ? p->getChoiceList() : nullptr;
}

std::shared_ptr<DVDBitset> MethodsFromInterfaceLayer::getMultiChoiceProperty(DVDOID oid, const QString& pname) const
{
    const auto* p =
        dynamic_cast<const DVDMultipleChoiceProperty*>(propertyOfKind(oid, pname, {PROPERTYTYPE_MULTIPLECHOICE}));
    return p ? p->getSelection() : nullptr;
}

std::shared_ptr<DVDChoiceList> MethodsFromInterfaceLayer::getChoiceListOfMultiChoiceProperty(DVDOID oid,
                                                                                           const QString& pname) const
{
    const auto* p =
        dynamic_cast<const DVDMultipleChoiceProperty*>(propertyOfKind(oid, pname, {PROPERTYTYPE_MULTIPLECHOICE}));
    return p ? p->getChoiceList() : nullptr;
}

QVariantMap MethodsFromInterfaceLayer::getDictionaryProperty(DVDOID oid, const QString& pname) const
{
    const auto* p = dynamic_cast<const DVDDictionaryProperty*>(propertyOfKind(oid, pname, {PROPERTYTYPE_DICTIONARY}));
    return p ? p->getDictionaryValue() : QVariantMap();
}

// ---- Fixed-name shortcuts ----

namespace {
const DVDProperty* fixedProperty(const Tarnelobject* object, const QString& name, int32_t kind)
{
    const DVDProperty* p = object ? object->getPropertyByNameNS(Tarnelobject::kInspectList, name) : nullptr;
    return p && p->getPropertyType() == kind ? p : nullptr;
}
} // namespace

QString MethodsFromInterfaceLayer::getPropertyName(DVDOID oid) const
{
    const DVDProperty* p = fixedProperty(getDataObject(oid), kNameName, PROPERTYTYPE_STRING);
    return p ? p->getNSStringValue() : QString();
}

QString MethodsFromInterfaceLayer::getPropertyObjectTypeName(DVDOID oid) const
{
    const DVDProperty* p = fixedProperty(getDataObject(oid), kObjectTypeName, PROPERTYTYPE_STRING);
    return p ? p->getNSStringValue() : QString();
}

uint64_t MethodsFromInterfaceLayer::getPropertySize(DVDOID oid) const
{
    const DVDProperty* p = fixedProperty(getDataObject(oid), kSizeName, PROPERTYTYPE_SIZE);
    return p ? p->currentValueForMessage().toULongLong() : 0;
}

uint64_t MethodsFromInterfaceLayer::getPropertyDuration(DVDOID oid) const
{
    const DVDProperty* p = fixedProperty(getDataObject(oid), kDurationName, PROPERTYTYPE_DURATION);
    return p ? p->currentValueForMessage().toULongLong() : 0;
}

bool MethodsFromInterfaceLayer::setPropertyName(DVDOID oid, const QString& name)
{
    return setNSStringProperty(oid, kNameName, name);
}

bool MethodsFromInterfaceLayer::setSelected(DVDOID oid, bool selected)
{
    return setUInt64Property(oid, kSelectedStateName, selected ? 1 : 0);
}

bool MethodsFromInterfaceLayer::isSelected(DVDOID oid) const
{
    return getSingleChoiceProperty(oid, kSelectedStateName) != 0;
}

// ---- Typed setters ----

std::shared_ptr<DVDMessage> MethodsFromInterfaceLayer::send(int32_t type, DVDOID target,
                                                            const std::function<void(DVDMessage&)>& append) const
{
    if (!isValidOID(target))
        return nullptr;
    DVDMessagePtr m = DVDMessage::createDVDMessage(type, m_client.getID(), target);
    if (append)
        append(*m);
    m_client.sendMessage(m.get());
    return m;
}

bool MethodsFromInterfaceLayer::answerIs(const DVDMessage* m, uint16_t index, int32_t type)
{
    return m && m->getCountValues() > index && m->getValueType(index) == type;
}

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

bool MethodsFromInterfaceLayer::setNSStringProperty(DVDOID oid, const QString& pname, const QString& value)
{
    return sendChange(oid, pname, [&](DVDMessage& m) { m.appendNSStringValue(value); });
}

bool MethodsFromInterfaceLayer::setNSAttributedStringProperty(DVDOID oid, const QString& pname,
                                                              const QVariant& styledText)
{
    return sendChange(oid, pname, [&](DVDMessage& m) { m.appendNSAttributedStringValue(styledText); });
}

bool MethodsFromInterfaceLayer::setNSAttributedStringPropertyFormat(DVDOID oid, const QString& pname,
                                                                    const QVariantMap& format)
{
    return sendChange(oid, pname, [&](DVDMessage& m) { m.appendNSDictionaryValue(format); });
}

bool MethodsFromInterfaceLayer::setSInt16PropertyByPersname(DVDOID oid, const QString& pname, int16_t value)
{
    return sendChange(oid, pname, [&](DVDMessage& m) { m.appendSInt16Value(value); });
}

bool MethodsFromInterfaceLayer::setSInt32Property(DVDOID oid, const QString& pname, int32_t value)
{
    return sendChange(oid, pname, [&](DVDMessage& m) { m.appendSInt32Value(value); });
}

bool MethodsFromInterfaceLayer::setUInt32Property(DVDOID oid, const QString& pname, uint32_t value)
{
    return sendChange(oid, pname, [&](DVDMessage& m) { m.appendUInt32Value(value); });
}

bool MethodsFromInterfaceLayer::setUInt64Property(DVDOID oid, const QString& pname, uint64_t value)
{
    return sendChange(oid, pname, [&](DVDMessage& m) { m.appendUInt64Value(value); });
}

bool MethodsFromInterfaceLayer::setDurationProperty(DVDOID oid, const QString& pname, uint64_t value)
{
    return setUInt64Property(oid, pname, value);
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

bool MethodsFromInterfaceLayer::setRectProperty(DVDOID oid, const QString& pname, const QRectF& value)
{
    return sendChange(oid, pname, [&](DVDMessage& m) { m.appendNSRectValue(value); });
}

bool MethodsFromInterfaceLayer::setPointProperty(DVDOID oid, const QString& pname, const QPointF& value)
{
    std::shared_ptr<DVDPointProperty> carrier =
        DVDProperty::createDVDPointProperty(0, 0, false, QString(), QString(), value);
    return sendChange(oid, pname, [&](DVDMessage& m) { m.appendPropertyValue(carrier); });
}

bool MethodsFromInterfaceLayer::setDictionaryProperty(DVDOID oid, const QString& pname, const QVariantMap& value)
{
    return sendChange(oid, pname, [&](DVDMessage& m) { m.appendNSDictionaryValue(value); });
}

// ---- Extended properties ----

QVariantMap MethodsFromInterfaceLayer::getExtendedProperty(DVDOID oid, const QString& name,
                                                           const QVariantMap& defaultValue) const
{
    const Tarnelobject* object = getDataObject(oid);
    const auto* p = object ? dynamic_cast<const DVDDictionaryProperty*>(
                                 object->getPropertyByNameNS(Tarnelobject::kExtendedList, name))
                           : nullptr;
    return p ? p->getDictionaryValue() : defaultValue;
}

bool MethodsFromInterfaceLayer::setExtendedProperty(DVDOID oid, const QString& name, const QVariantMap& value,
                                                    bool persistent, bool undoable)
{
    // The flags travel in the reverse of the argument order.
    return send(eMESSAGE_SET_EXTPROPERTY_BY_NAME, oid, [&](DVDMessage& m) {
               m.appendNSStringValue(name);
               m.appendNSDictionaryValue(value);
               m.appendBoolValue(undoable);
               m.appendBoolValue(persistent);
           }) != nullptr;
}

// ---- Properties and children by position or name ----

DVDProperty* MethodsFromInterfaceLayer::getPropertyByPersname(DVDOID oid, const QString& pname) const
{
    const Tarnelobject* object = getDataObject(oid);
    return object ? object->getPropertyByNameNS(Tarnelobject::kInspectList, pname) : nullptr;
}

DVDProperty* MethodsFromInterfaceLayer::getNthProperty(DVDOID oid, uint32_t n) const
{
    const Tarnelobject* object = getDataObject(oid);
    return object ? object->getNthProperty(Tarnelobject::kInspectList, n) : nullptr;
}

uint32_t MethodsFromInterfaceLayer::getNumProperties(DVDOID oid) const
{
    const Tarnelobject* object = getDataObject(oid);
    return object ? object->getCountOfVisibleProperties() : 0;
}

uint32_t MethodsFromInterfaceLayer::getNumChildren(DVDOID oid) const
{
    const Tarnelobject* object = getDataObject(oid);
    return object ? object->getNumChildren() : 0;
}

DVDChildProperty* MethodsFromInterfaceLayer::getNthChild(DVDOID oid, uint32_t n) const
{
    // Data objects and the project hold child lists.
    if (const Tarnelobject* object = getDataObject(oid))
        return object->getChildProperty(n);
    // The project's only child link, 0, is the one to its disc.
    const auto* project = dynamic_cast<const DVDProject*>(getObjectPtr(oid));
    return project && n == 0 ? project->getChildDiskProperty() : nullptr;
}

DVDOID MethodsFromInterfaceLayer::getNthChildID(DVDOID oid, uint32_t n) const
{
    const DVDChildProperty* link = getNthChild(oid, n);
    return link ? link->getChildObjectID() : 0;
}

DVDChildProperty* MethodsFromInterfaceLayer::getChildByPersname(DVDOID oid, const QString& name) const
{
    const Tarnelobject* object = getDataObject(oid);
    return object ? dynamic_cast<DVDChildProperty*>(object->getPropertyByNameNS(Tarnelobject::kChildList, name))
                  : nullptr;
}

DVDOID MethodsFromInterfaceLayer::getChildIDByPersname(DVDOID oid, const QString& name) const
{
    const DVDChildProperty* link = getChildByPersname(oid, name);
    return link ? link->getChildObjectID() : 0;
}

uint32_t MethodsFromInterfaceLayer::getChildIndexByID(DVDOID parent, DVDOID child) const
{
    const DVDMessagePtr m =
        send(eMESSAGE_FIND_CHILD_BY_ID, parent, [&](DVDMessage& msg) { msg.appendUInt64Value(child); });
    return answerIs(m.get(), 1, eDATATYPE_UINT32) ? m->getUInt32Value(1) : Tarnelobject::kNotFound;
}

uint32_t MethodsFromInterfaceLayer::getNumAndPosOfSiblings(DVDOID oid, uint32_t* position) const
{
    const DVDMessagePtr m = send(eMESSAGE_NUM_AND_POS_OF_SIBLINGS, oid);
    if (!answerIs(m.get(), 0, eDATATYPE_UINT32))
        return 0;
    if (position && answerIs(m.get(), 1, eDATATYPE_UINT32))
        *position = m->getUInt32Value(1);
    return m->getUInt32Value(0);
}

// ---- Parents ----

DVDOID MethodsFromInterfaceLayer::getParentID(DVDOID oid) const
{
    const Tarnelobject* object = getDataObject(oid);
    return object ? object->getParentAsID() : 0;
}

DVDOID MethodsFromInterfaceLayer::getParentIDOfType(DVDOID oid, std::initializer_list<int32_t> classIDs) const
{
    const Tarnelobject* object = getDataObject(oid);
    if (!object)
        return kDVDInvalidChildOID;
    // The first class id that has an ancestor decides, however near an ancestor of a later one is.
    for (int32_t classID : classIDs)
        for (const Tarnelobject* o = object->getParent(); o; o = o->getParent())
            if (o->getClassID() == classID)
                return o->getID();
    return kDVDInvalidChildOID;
}

DVDOID MethodsFromInterfaceLayer::getParentOrClassIDOfType(DVDOID oid, int32_t classID) const
{
    if (oid == 0)
        return kDVDInvalidChildOID;
    if (getObjectPtr(oid) && getClassID(oid) == classID)
        return oid;
    return getParentIDOfType(oid, {classID});
}

DVDOID MethodsFromInterfaceLayer::getParentOrClassIDOfType(DVDOID oid, int32_t classID1, int32_t classID2) const
{
    if (oid == 0)
        return kDVDInvalidChildOID;
    if (getObjectPtr(oid) && (getClassID(oid) == classID1 || getClassID(oid) == classID2))
        return oid;
    return getParentIDOfType(oid, {classID1, classID2});
}

// ---- Validity and state ----

bool MethodsFromInterfaceLayer::isValid(DVDOID oid) const
{
    const DVDMessagePtr m = send(eMESSAGE_IS_VALID, oid);
    return answerIs(m.get(), 0, eDATATYPE_BOOLEAN) && m->getBoolValue(0);
}

bool MethodsFromInterfaceLayer::isArray(DVDOID oid) const
{
    const DVDMessagePtr m = send(eMESSAGE_IS_ARRAY, oid);
    return answerIs(m.get(), 0, eDATATYPE_BOOLEAN) && m->getBoolValue(0);
}

bool MethodsFromInterfaceLayer::isDirty(DVDOID oid) const
{
    const DVDMessagePtr m = send(eMESSAGE_IS_DIRTY, oid);
    return answerIs(m.get(), 0, eDATATYPE_BOOLEAN) && m->getBoolValue(0);
}

namespace {
constexpr int32_t kCheckValidityMessage = 650;
constexpr int32_t kCheckValidityRecMessage = 651;
} // namespace

bool MethodsFromInterfaceLayer::recheckValidity(DVDOID oid) const
{
    const DVDMessagePtr m = send(kCheckValidityMessage, oid);
    return answerIs(m.get(), 0, eDATATYPE_BOOLEAN) && m->getBoolValue(0);
}

bool MethodsFromInterfaceLayer::recheckValidity_Rec(DVDOID oid, bool onlyIfInvalid) const
{
    const DVDMessagePtr m =
        send(kCheckValidityRecMessage, oid, [&](DVDMessage& msg) { msg.appendBoolValue(onlyIfInvalid); });
    return answerIs(m.get(), 1, eDATATYPE_BOOLEAN) && m->getBoolValue(1);
}

// ---- Observing ----

namespace {
// The object that the dispatcher names as the sender of notifications about source (a marker's
// are its track's), and the class id of the name (0 for the project and other clients).
const DVDMessageClient* notifyingObject(const DVDMessageDispatcher* dispatcher, DVDOID source, int32_t* classID)
{
    const DVDMessageClient* client =
        dispatcher ? dispatcher->getObjectPtr(dispatcher->getInterfaceID(source)) : nullptr;
    *classID = client && client->isDataObject() ? client->getClassID() : 0;
    return client;
}
} // namespace

namespace {
QString dvdObserverTag(int32_t msgType, DVDOID sourceID)
{
    return QStringLiteral("object %1 %2").arg(msgType).arg(sourceID);
}

QString dvdClassObserverTag(int32_t msgType, int32_t classID)
{
    return QStringLiteral("class %1 %2").arg(msgType).arg(classID);
}
} // namespace

bool MethodsFromInterfaceLayer::addDVDObserver(Platform::ObserverGroup& observers,
                                               Platform::NotificationHandler handler, int32_t msgType,
                                               DVDOID sourceID) const
{
    int32_t classID = 0;
    const DVDMessageClient* object = notifyingObject(m_client.getDispatcher().get(), sourceID, &classID);
    if (!object && sourceID != 0)
        return false;
    observers.add(getProjectNotificationCenter(), buildNotificationString(classID, msgType), object, std::move(handler),
                  dvdObserverTag(msgType, sourceID));
    return true;
}

void MethodsFromInterfaceLayer::removeDVDObserver(Platform::ObserverGroup& observers, int32_t msgType, DVDOID sourceID)
{
    observers.removeTagged(dvdObserverTag(msgType, sourceID));
}

void MethodsFromInterfaceLayer::addDVDClassObserver(Platform::ObserverGroup& observers,
                                                    Platform::NotificationHandler handler, int32_t msgType,
                                                    int32_t classID) const
{
    observers.add(getProjectNotificationCenter(), buildNotificationString(classID, msgType), nullptr,
                  std::move(handler), dvdClassObserverTag(msgType, classID));
}

void MethodsFromInterfaceLayer::removeDVDClassObserver(Platform::ObserverGroup& observers, int32_t msgType,
                                                       int32_t classID)
{
    observers.removeTagged(dvdClassObserverTag(msgType, classID));
}

Platform::NotificationCenter& MethodsFromInterfaceLayer::getProjectNotificationCenter()
{
    return Platform::NotificationCenter::defaultCenter();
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
