#include "DataObjects/DVDDictionaryProperty.h"

#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDPropertyCoding.h"
#include "Runtime/PropertyList.h"
#include "Runtime/SequentialArchive.h"

namespace {
const QString kDataKey = QStringLiteral("data");
const QString kUndoableKey = QStringLiteral("undoable");
const QString kPersistentKey = QStringLiteral("persistent");

bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool: case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
    case QMetaType::ULongLong: case QMetaType::Double: case QMetaType::Float: case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default: return false;
    }
}
} // namespace

DVDDictionaryProperty::DVDDictionaryProperty(DVDOID oid, uint32_t pid, const QString& propName,
                                             const QString& persName, const QVariantMap& dict, bool undoable,
                                             bool persistent, bool extended)
    : DVDDictionaryProperty(PROPERTYTYPE_DICTIONARY, oid, pid, propName, persName, dict, undoable, persistent,
                            extended)
{
}

DVDDictionaryProperty::DVDDictionaryProperty(int32_t type, DVDOID oid, uint32_t pid, const QString& propName,
                                             const QString& persName, std::optional<QVariantMap> dict,
                                             bool undoable, bool persistent, bool extended)
    : DVDProperty(type, oid, pid, true, propName, persName, undoable, persistent, extended), m_dict(std::move(dict))
{
}

std::shared_ptr<DVDDictionaryProperty> DVDDictionaryProperty::createDictionaryProperty(
    DVDOID oid, uint32_t pid, const QString& propName, const QString& persName, const QVariantMap& dict,
    bool undoable, bool persistent, bool extended)
{
    return std::make_shared<DVDDictionaryProperty>(oid, pid, propName, persName, dict, undoable, persistent, extended);
}

const QVariantMap& DVDDictionaryProperty::getDictionary() const
{
    static const QVariantMap empty;
    return m_dict ? *m_dict : empty;
}

QString DVDDictionaryProperty::getNSStringValue() const
{
    QString text = DVDOldStylePropertyListText(getDictionaryValue());
    if (!text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    return text;
}

bool DVDDictionaryProperty::storeParsed(const std::optional<QVariant>& parsed)
{
    // Text that is not a dictionary is refused and the dictionary kept: a damaged saved value
    // must not wipe out what the property holds.
    if (!parsed || parsed->typeId() != QMetaType::QVariantMap)
        return false;
    m_dict = parsed->toMap();
    return true;
}

bool DVDDictionaryProperty::setWithStringRepresentation(const QString& text)
{
    return storeParsed(DVDPropertyListFromText(DVDStringUnescapedWithoutQuotes(text)));
}

bool DVDDictionaryProperty::setWithDataRepresentation(const DVDDataRepresentation& rep)
{
    if (rep.kind != kDVDDataKindUTF8)
        return false;
    return storeParsed(DVDPropertyListFromText(QString::fromUtf8(rep.data)));
}

QVariant DVDDictionaryProperty::getDictValueRepresentation() const
{
    if (!isExtended())
        return getDictionaryValue();
    QVariantMap saved{{kDataKey, getDictionaryValue()}, {kUndoableKey, isUndoable()}};
    if (!isPersistent())
        saved.insert(kPersistentKey, false);
    return saved;
}

bool DVDDictionaryProperty::setWithDictValueRepresentation(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return false;
    QVariantMap dict = value.toMap();
    if (isExtended()) {
        const QVariant undoable = dict.value(kUndoableKey);
        setUndoable(isNumber(undoable) ? undoable.toBool() : true);
        const QVariant persistent = dict.value(kPersistentKey);
        setPersistant(isNumber(persistent) ? persistent.toBool() : true);
        const QVariant data = dict.value(kDataKey);
        if (data.typeId() != QMetaType::QVariantMap)
            return false;
        dict = data.toMap();
    }
    m_dict = dict;
    return true;
}

void DVDDictionaryProperty::appendValueToMessage(DVDMessage& msg) const
{
    msg.appendNSDictionaryValue(getDictionaryValue());
}

uint32_t DVDDictionaryProperty::setValueByMessage(DVDMessage* msg, DVDMessage* ret)
{
    if (ret)
        ret->appendPropertyValue(shared_from_this());
    if (!checkChangeMessage(msg, "DVDDictionaryProperty::setValueByMessage"))
        return kDVDPropertyRefused;
    const uint16_t index = getMessageDataOffset(msg->getMessageType());
    std::optional<QVariantMap> next = m_dict;
    if (index < msg->getCountValues()) {
        switch (msg->getValueType(index)) {
        case eDATATYPE_NSDICTIONARY: next = msg->getNSDictionaryValue(index); break;
        case eDATATYPE_PROPERTY: {
            const auto p = std::dynamic_pointer_cast<DVDDictionaryProperty>(msg->getPropertyValue(index));
            if (!p || p->getPropertyType() != PROPERTYTYPE_DICTIONARY)
                return kDVDPropertyRefused;
            next = p->m_dict;
            break;
        }
        default: return kDVDPropertyRefused;
        }
    }
    if (!next)
        return kDVDPropertyRefused;
    if (m_dict && *next == *m_dict)
        return kDVDPropertyUnchanged;
    if (isPersistent() && !DVDIsValidPropertyList(*next))
        return kDVDPropertyRefused;
    if (ret) {
        ret->appendNSDictionaryValue(getDictionaryValue());
        ret->appendNSDictionaryValue(*next);
    }
    m_dict = next;
    return kDVDPropertyChanged;
}

std::shared_ptr<DVDProperty> DVDDictionaryProperty::clone() const
{
    return std::make_shared<DVDDictionaryProperty>(getPropertyType(), getObjectID(), getPropertyID(),
                                                   keptPropertyName(), keptPersistenceName(), m_dict, isUndoable(),
                                                   isPersistent(), isExtended());
}

// The dictionary travels as a binary property list (empty bytes: none).
void DVDDictionaryProperty::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    DVDProperty::encodeWithCoder(coder);
    QByteArray bytes;
    if (m_dict)
        bytes = Platform::dataFromPropertyList(*m_dict, Platform::PropertyListFormat::Binary).value_or(QByteArray());
    coder.encodeBytes(bytes);
}

void DVDDictionaryProperty::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    DVDProperty::initWithCoder(coder);
    if (!hasArchivedRecord(coder))
        return;
    const QByteArray bytes = coder.decodeBytes();
    m_dict.reset();
    if (bytes.isEmpty())
        return;
    const auto plist = Platform::propertyListFromData(bytes);
    if (plist && plist->typeId() == QMetaType::QVariantMap)
        m_dict = plist->toMap();
}
