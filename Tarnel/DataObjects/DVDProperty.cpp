#include "DataObjects/DVDProperty.h"

#include "DataObjects/DVDDictionaryProperty.h"
#include "DataObjects/DVDGeometryProperty.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDNumericProperty.h"
#include "DataObjects/DVDStringConstants_Property.h"
#include "DataObjects/DVDStringProperty.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/Tools/DVDString.h"
#include "Runtime/MainThread.h"

namespace {
constexpr const char* kDVDPropertySource = "DataObjects/DVDProperty";
const QString kClearCoalescingKey = QStringLiteral("_clearCoalescingFlag:");
} // namespace

DVDProperty::DVDProperty(int32_t type, DVDOID oid, uint32_t pid, bool userChange, const QString& propName,
                         const QString& persName, bool undoable, bool persistent, bool extended)
    : mPropertyType(storedTypeCode(type)), mPropertyID(pid), mObjectID(oid)
{
    mPropertyNameNumber = extended ? 0 : storedNameNumber(int32_t(findNumberOfPropertyString(persName)));
    if (mPropertyNameNumber == 0)
        keepNames(propName, persName);
    _status = uint8_t((userChange ? kUserChangeable : 0) | (undoable ? kUndoable : 0) |
                      (persistent ? kPersistent : 0) | (extended ? kExtended : 0));
    Tarnelobject::incrPropertyInstances();
}

DVDProperty::~DVDProperty()
{
    if (isCoalescing())
        Platform::EndOfTurnQueue::instance().cancel(this);
}

const QString& DVDProperty::nullName()
{
    static const QString none;
    return none;
}

void DVDProperty::keepNames(const QString& propName, const QString& persName)
{
    if (propName.isNull() && persName.isNull())
        mNames.reset();
    else
        mNames.reset(new KeptNames{propName, persName});
}

QString DVDProperty::getPersistenceNameNS() const
{
    if (!keptPersistenceName().isNull())
        return keptPersistenceName();
    if (mPropertyNameNumber != 0)
        return getPropertyStringWithNumber(mPropertyNameNumber);
    return QStringLiteral("");
}

bool DVDProperty::persistenceNameMatches(const QString& name, Qt::CaseSensitivity cs) const
{
    if (const QString& kept = keptPersistenceName(); !kept.isNull())
        return !kept.isEmpty() && kept.compare(name, cs) == 0;
    if (mPropertyNameNumber == 0)
        return false;
    const char* own = getPropertyCStringWithNumber(mPropertyNameNumber);
    return own && *own && QLatin1String(own).compare(name, cs) == 0;
}

QString DVDProperty::getPropertyNameNS() const
{
    if (!keptPropertyName().isNull())
        return keptPropertyName();
    return localizedPropertyName(getPersistenceNameNS());
}

std::shared_ptr<DVDString> DVDProperty::getDVDStringValue() const
{
    const QString text = getNSStringValue();
    return DVDString::createDVDStringNS(text, uint16_t(qMin<qsizetype>(text.size(), 0xFFFF)), true);
}

bool DVDProperty::checkMessageType(int32_t t)
{
    return t == eMESSAGE_CHANGE_PROPERTY_BY_ID || t == eMESSAGE_CHANGE_PROPERTY_BY_PERSNAME ||
           t == eMESSAGE_CHANGE_SELECTED_CHILDREN_PROPERTY || t == eMESSAGE_SET_EXTPROPERTY_BY_NAME ||
           t == eMESSAGE_SET_EXTPROPERTY_BY_ID;
}

bool DVDProperty::checkChangeMessage(const DVDMessage* msg, const char* operation) const
{
    if (msg && checkMessageType(msg->getMessageType()))
        return true;
    _TSAssertionToLog(TSAssertionObject(), nullptr, operation, kDVDPropertySource, __LINE__,
                      QStringLiteral("Assertion failed: %s"), "false");
    return false;
}

uint32_t DVDProperty::setValueByMessage(DVDMessage* msg, DVDMessage* ret)
{
    if (ret)
        ret->appendPropertyValue(shared_from_this());
    (void)msg;
    return kDVDPropertyRefused;
}

bool DVDProperty::sameBaseAs(const DVDProperty& other) const
{
    constexpr uint8_t kTransient = kShared | kCoalescing;
    return typeid(*this) == typeid(other) && mPropertyType == other.mPropertyType &&
           mPropertyNameNumber == other.mPropertyNameNumber && (_status & ~kTransient) == (other._status & ~kTransient) &&
           keptPropertyName() == other.keptPropertyName() && keptPersistenceName() == other.keptPersistenceName() &&
           keptPropertyName().isNull() == other.keptPropertyName().isNull() &&
           keptPersistenceName().isNull() == other.keptPersistenceName().isNull();
}

std::shared_ptr<DVDProperty> DVDProperty::copyForOwner(DVDOID owner, uint32_t index) const
{
    std::shared_ptr<DVDProperty> copy = clone();
    if (!copy)
        return nullptr;
    // A kind's copy keeps its value, bounds and kept names; the rest of the base is set here.
    copy->mPropertyType = mPropertyType;
    copy->mPropertyNameNumber = mPropertyNameNumber;
    copy->mNames = mNames ? std::make_unique<KeptNames>(*mNames) : nullptr;
    copy->_status = uint8_t(_status & ~(kShared | kCoalescing));
    copy->mObjectID = owner;
    copy->mPropertyID = index;
    return copy;
}

void DVDProperty::setCoalescingFlag()
{
    if (!isCoalescAble())
        return;
    setBit(kCoalescing, true);
    // The property may go away before the turn ends; its destructor cancels what targets it.
    Platform::EndOfTurnQueue::instance().perform([this] { _clearCoalescingFlag(); }, kCoalescingClearOrder, this,
                                                 QString());
}

// A kind without a stored form: reported under the saved forms' own source name.
constexpr const char* kLoadSaveSourceName = "DataObjects/DVDProperty_LoadSave";

QVariant DVDProperty::getDictValueRepresentation() const
{
    _TSAssertionToLog(TSAssertionObject(), nullptr, __PRETTY_FUNCTION__, kLoadSaveSourceName, __LINE__,
                      QStringLiteral("getDictValueRepresentation is not implemented for Property of type %d"),
                      int(getPropertyType()));
    return QVariant();
}

bool DVDProperty::setWithDictValueRepresentation(const QVariant&)
{
    _TSAssertionToLog(TSAssertionObject(), nullptr, __PRETTY_FUNCTION__, kLoadSaveSourceName, __LINE__,
                      QStringLiteral("setWithDictValueRepresentation is not implemented for Property of type %d"),
                      int(getPropertyType()));
    return false;
}

void DVDProperty::saveToDictionary(QVariantMap& dict) const
{
    if (!isPersistent())
        return;
    const QVariant value = getDictValueRepresentation();
    if (value.isValid())
        dict.insert(getPersistenceNameNS(), value);
}

bool DVDProperty::loadFromDictionary(const QVariantMap& dict)
{
    if (!isPersistent())
        return false;
    const auto it = dict.constFind(getPersistenceNameNS());
    if (it == dict.constEnd())
        return false;
    return setWithDictValueRepresentation(*it);
}

std::shared_ptr<DVDProperty> DVDProperty::clone() const
{
    DVDModelAssertText("false", kDVDPropertySource);
    return nullptr;
}

QString DVDProperty::description() const
{
    return QStringLiteral("<DVDProperty: %1> : %2 (%3)")
        .arg(QString::number(quintptr(this), 16), getPersistenceNameNS(), getStringRepresentation());
}

// ---- Factories: the result is not coalescable ----

std::shared_ptr<DVDUIntegerProperty> DVDProperty::createDVDUIntegerProperty(DVDOID oid, uint32_t pid, bool userChange,
                                                                            const QString& propName,
                                                                            const QString& persName, uint32_t value)
{
    return std::make_shared<DVDUIntegerProperty>(oid, pid, userChange, propName, persName, value);
}
std::shared_ptr<DVDUIntegerProperty> DVDProperty::createDVDUIntegerProperty(DVDOID oid, uint32_t pid, bool userChange,
                                                                            const QString& propName,
                                                                            const QString& persName, uint32_t value,
                                                                            uint32_t min, uint32_t max)
{
    return std::make_shared<DVDUIntegerProperty>(oid, pid, userChange, propName, persName, value, min, max);
}
std::shared_ptr<DVDSIntegerProperty> DVDProperty::createDVDSIntegerProperty(DVDOID oid, uint32_t pid, bool userChange,
                                                                            const QString& propName,
                                                                            const QString& persName, int32_t value)
{
    return std::make_shared<DVDSIntegerProperty>(oid, pid, userChange, propName, persName, value);
}
std::shared_ptr<DVDSIntegerProperty> DVDProperty::createDVDSIntegerProperty(DVDOID oid, uint32_t pid, bool userChange,
                                                                            const QString& propName,
                                                                            const QString& persName, int32_t value,
                                                                            int32_t min, int32_t max)
{
    return std::make_shared<DVDSIntegerProperty>(oid, pid, userChange, propName, persName, value, min, max);
}
std::shared_ptr<DVDULIntegerProperty> DVDProperty::createDVDULIntegerProperty(DVDOID oid, uint32_t pid,
                                                                              bool userChange, const QString& propName,
                                                                              const QString& persName, uint64_t value)
{
    return std::make_shared<DVDULIntegerProperty>(oid, pid, userChange, propName, persName, value);
}
std::shared_ptr<DVDULIntegerProperty> DVDProperty::createDVDULIntegerProperty(DVDOID oid, uint32_t pid,
                                                                              bool userChange, const QString& propName,
                                                                              const QString& persName, uint64_t value,
                                                                              uint64_t min, uint64_t max)
{
    return std::make_shared<DVDULIntegerProperty>(oid, pid, userChange, propName, persName, value, min, max);
}
std::shared_ptr<DVDSLIntegerProperty> DVDProperty::createDVDSLIntegerProperty(DVDOID oid, uint32_t pid,
                                                                              bool userChange, const QString& propName,
                                                                              const QString& persName, int64_t value)
{
    return std::make_shared<DVDSLIntegerProperty>(oid, pid, userChange, propName, persName, value);
}
std::shared_ptr<DVDSLIntegerProperty> DVDProperty::createDVDSLIntegerProperty(DVDOID oid, uint32_t pid,
                                                                              bool userChange, const QString& propName,
                                                                              const QString& persName, int64_t value,
                                                                              int64_t min, int64_t max)
{
    return std::make_shared<DVDSLIntegerProperty>(oid, pid, userChange, propName, persName, value, min, max);
}
std::shared_ptr<DVDFloatProperty> DVDProperty::createDVDFloatProperty(DVDOID oid, uint32_t pid, bool userChange,
                                                                      const QString& propName, const QString& persName,
                                                                      float value)
{
    return std::make_shared<DVDFloatProperty>(oid, pid, userChange, propName, persName, value,
                                              kDVDFloatPropertyDefaultMin, kDVDFloatPropertyDefaultMax);
}
std::shared_ptr<DVDFloatProperty> DVDProperty::createDVDFloatProperty(DVDOID oid, uint32_t pid, bool userChange,
                                                                      const QString& propName, const QString& persName,
                                                                      float value, float min, float max)
{
    return std::make_shared<DVDFloatProperty>(oid, pid, userChange, propName, persName, value, min, max);
}
std::shared_ptr<DVDSizeProperty> DVDProperty::createDVDSizeProperty(DVDOID oid, uint32_t pid, bool userChange,
                                                                    const QString& propName, const QString& persName,
                                                                    uint64_t value)
{
    return std::make_shared<DVDSizeProperty>(oid, pid, userChange, propName, persName, value);
}
std::shared_ptr<DVDDurationProperty> DVDProperty::createDVDDurationProperty(DVDOID oid, uint32_t pid, bool userChange,
                                                                            const QString& propName,
                                                                            const QString& persName, uint64_t value)
{
    return std::make_shared<DVDDurationProperty>(oid, pid, userChange, propName, persName, value);
}
std::shared_ptr<DVDStringProperty> DVDProperty::createDVDStringPropertyWithNSString(DVDOID oid, uint32_t pid,
                                                                                    bool userChange,
                                                                                    const QString& propName,
                                                                                    const QString& persName,
                                                                                    const QString& value)
{
    const qsizetype bytes = value.toUtf8().size();
    return std::make_shared<DVDStringProperty>(oid, pid, userChange, propName, persName, value,
                                               uint8_t(qMin<qsizetype>(bytes, 255)));
}
std::shared_ptr<DVDStringProperty> DVDProperty::createDVDStringPropertyWithNSString(DVDOID oid, uint32_t pid,
                                                                                    bool userChange,
                                                                                    const QString& propName,
                                                                                    const QString& persName,
                                                                                    const QString& value, uint8_t maxlen)
{
    return std::make_shared<DVDStringProperty>(oid, pid, userChange, propName, persName, value, maxlen);
}

std::shared_ptr<DVDPointProperty> DVDProperty::createDVDPointProperty(DVDOID oid, uint32_t pid, bool userChange,
                                                                      const QString& propName, const QString& persName,
                                                                      QPointF point)
{
    return std::make_shared<DVDPointProperty>(oid, pid, userChange, propName, persName, point);
}

std::shared_ptr<DVDRectProperty> DVDProperty::createDVDRectProperty(DVDOID oid, uint32_t pid, bool userChange,
                                                                    const QString& propName, const QString& persName,
                                                                    QRectF rect)
{
    return std::make_shared<DVDRectProperty>(oid, pid, userChange, propName, persName, rect);
}

// ---- Further string variants ----

namespace {
uint8_t byteLengthLimit(qsizetype bytes)
{
    return uint8_t(qMin<qsizetype>(bytes, 255));
}
} // namespace

std::shared_ptr<DVDStringProperty> DVDProperty::createDVDStringPropertyWithCString(DVDOID oid, uint32_t pid,
                                                                                   bool userChange,
                                                                                   const QString& propName,
                                                                                   const QString& persName,
                                                                                   const char* value)
{
    const QByteArray bytes(value ? value : "");
    return std::make_shared<DVDStringProperty>(oid, pid, userChange, propName, persName,
                                               value ? QString::fromUtf8(bytes) : QStringLiteral(""),
                                               byteLengthLimit(bytes.size()));
}

std::shared_ptr<DVDStringProperty> DVDProperty::createDVDStringPropertyWithCString(DVDOID oid, uint32_t pid,
                                                                                   bool userChange,
                                                                                   const QString& propName,
                                                                                   const QString& persName,
                                                                                   const char* value, uint8_t maxlen)
{
    return std::make_shared<DVDStringProperty>(oid, pid, userChange, propName, persName,
                                               value ? QString::fromUtf8(value) : QStringLiteral(""), maxlen);
}

std::shared_ptr<DVDStringProperty> DVDProperty::createDVDStringPropertyWithDVDString(DVDOID oid, uint32_t pid,
                                                                                     bool userChange,
                                                                                     const QString& propName,
                                                                                     const QString& persName,
                                                                                     const DVDString* value)
{
    const QString text = value ? value->getStringValueNS() : QStringLiteral("");
    return std::make_shared<DVDStringProperty>(oid, pid, userChange, propName, persName, text,
                                               byteLengthLimit(value ? value->getLength() : 0));
}

std::shared_ptr<DVDStringProperty> DVDProperty::createDVDStringPropertyWithDVDString(DVDOID oid, uint32_t pid,
                                                                                     bool userChange,
                                                                                     const QString& propName,
                                                                                     const QString& persName,
                                                                                     const DVDString* value,
                                                                                     uint8_t maxlen)
{
    return std::make_shared<DVDStringProperty>(oid, pid, userChange, propName, persName,
                                               value ? value->getStringValueNS() : QStringLiteral(""), maxlen);
}

std::shared_ptr<DVDDictionaryProperty> DVDProperty::createDictionaryProperty(DVDOID oid, uint32_t pid,
                                                                             const QString& propName,
                                                                             const QString& persName,
                                                                             const QVariantMap& dict, bool undoable,
                                                                             bool persistent, bool extended)
{
    return DVDDictionaryProperty::createDictionaryProperty(oid, pid, propName, persName, dict, undoable, persistent,
                                                           extended);
}
