#include "DataObjects/DVDDictionaryProperty.h"

#include "DataObjects/DVDMessage.h"

#include <QStringList>

DVDDictionaryProperty::DVDDictionaryProperty(DVDOID oid, uint32_t pid, const QString& propName,
                                             const QString& persName, const QVariantMap& dict, bool undoable,
                                             bool persistent, bool extended)
    : DVDProperty(PROPERTYTYPE_DICTIONARY, oid, pid, true, propName, persName, undoable, persistent, extended),
      m_dict(dict)
{
}

std::shared_ptr<DVDDictionaryProperty> DVDDictionaryProperty::createDictionaryProperty(
    DVDOID oid, uint32_t pid, const QString& propName, const QString& persName, const QVariantMap& dict,
    bool undoable, bool persistent, bool extended)
{
    return std::make_shared<DVDDictionaryProperty>(oid, pid, propName, persName, dict, undoable, persistent, extended);
}

QString DVDDictionaryProperty::getNSStringValue() const
{
    QStringList parts;
    for (auto it = m_dict.cbegin(); it != m_dict.cend(); ++it)
        parts << it.key() + QStringLiteral(" = ") + it.value().toString();
    return QStringLiteral("{") + parts.join(QStringLiteral("; ")) + QStringLiteral("}");
}

void DVDDictionaryProperty::appendValueToMessage(DVDMessage& msg) const
{
    msg.appendNSDictionaryValue(m_dict);
}

uint32_t DVDDictionaryProperty::setValueByMessage(DVDMessage* msg, DVDMessage* ret)
{
    if (ret)
        ret->appendPropertyValue(shared_from_this());
    if (!isUserChangeable())
        return kDVDPropertyRefused;
    if (!checkChangeMessage(msg, "DVDDictionaryProperty::setValueByMessage"))
        return kDVDPropertyRefused;
    const uint16_t index = getMessageDataOffset(msg->getMessageType());
    QVariantMap next;
    switch (msg->getValueType(index)) {
    case eDATATYPE_NSDICTIONARY: next = msg->getNSDictionaryValue(index); break;
    case eDATATYPE_PROPERTY: {
        const auto p = msg->getPropertyValue(index);
        if (!p || p->getPropertyType() != PROPERTYTYPE_DICTIONARY)
            return kDVDPropertyRefused;
        next = p->currentValueForMessage().toMap();
        break;
    }
    case eDATATYPE_NONE: return kDVDPropertyUnchanged;
    default: return kDVDPropertyRefused;
    }
    if (next == m_dict)
        return kDVDPropertyUnchanged;
    if (ret) {
        ret->appendNSDictionaryValue(m_dict);
        ret->appendNSDictionaryValue(next);
    }
    m_dict = next;
    return kDVDPropertyChanged;
}

std::shared_ptr<DVDProperty> DVDDictionaryProperty::clone() const
{
    return std::make_shared<DVDDictionaryProperty>(getObjectID(), getPropertyID(), keptPropertyName(),
                                                   keptPersistenceName(), m_dict, true, true, false);
}
