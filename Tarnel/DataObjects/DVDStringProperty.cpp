#include "DataObjects/DVDStringProperty.h"

#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/Tools/DVDString.h"
#include "Runtime/SequentialArchive.h"

DVDStringProperty::DVDStringProperty(DVDOID oid, uint32_t pid, bool userChange, const QString& propName,
                                     const QString& persName, const QString& value, uint8_t maxlen)
    : DVDProperty(PROPERTYTYPE_STRING, oid, pid, userChange, propName, persName), m_value(value), m_maxlen(maxlen)
{
    // The maximum is declared, not enforced: a longer initial value is reported and kept whole.
    DVDModelAssert(value.toUtf8().size() <= maxlen, "DataObjects/DVDStringProperty");
}

DVDStringProperty::DVDStringProperty(DVDOID oid, uint32_t pid, bool userChange, const QString& propName,
                                     const QString& persName, const QString& value, uint8_t maxlen, int32_t type,
                                     bool undoable, bool persistent, bool extended)
    : DVDProperty(type, oid, pid, userChange, propName, persName, undoable, persistent, extended), m_value(value),
      m_maxlen(maxlen)
{
}

bool DVDStringProperty::setNSStringValue(const QString& value)
{
    m_value = value;
    return true;
}

void DVDStringProperty::appendValueToMessage(DVDMessage& msg) const
{
    msg.appendNSStringValue(m_value);
}

uint32_t DVDStringProperty::setValueByMessage(DVDMessage* msg, DVDMessage* ret)
{
    if (ret)
        ret->appendPropertyValue(shared_from_this());
    if (!isUserChangeable())
        return kDVDPropertyRefused;
    if (!checkChangeMessage(msg, "DVDStringProperty::setValueByMessage"))
        return kDVDPropertyRefused;
    const uint16_t index = getMessageDataOffset(msg->getMessageType());
    QString next;
    switch (msg->getValueType(index)) {
    case eDATATYPE_NSSTRING: next = msg->getNSStringValue(index); break;
    case eDATATYPE_STRING: {
        const auto s = msg->getStringValue(index);
        next = s ? s->getStringValueNS() : QString();
        break;
    }
    case eDATATYPE_CHARP: next = QString::fromUtf8(msg->getCharPointerValue(index)); break;
    case eDATATYPE_PROPERTY: {
        const auto p = msg->getPropertyValue(index);
        if (!p || p->getPropertyType() != PROPERTYTYPE_STRING)
            return kDVDPropertyRefused;
        next = p->currentValueForMessage().toString();
        break;
    }
    case eDATATYPE_NONE: return kDVDPropertyUnchanged;
    default: return kDVDPropertyRefused;
    }
    if (next == m_value)
        return kDVDPropertyUnchanged;
    if (ret) {
        appendValueToMessage(*ret);
        ret->appendNSStringValue(next);
    }
    m_value = next;
    return kDVDPropertyChanged;
}

std::shared_ptr<DVDProperty> DVDStringProperty::clone() const
{
    return std::make_shared<DVDStringProperty>(getObjectID(), getPropertyID(), isUserChangeable(), keptPropertyName(),
                                               keptPersistenceName(), m_value, m_maxlen);
}

// ---- Archive ----

void DVDStringProperty::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    DVDProperty::encodeWithCoder(coder);
    coder.encodeString(m_value);
    coder.encodeUnsignedChar(m_maxlen);
}

void DVDStringProperty::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    DVDProperty::initWithCoder(coder);
    if (!hasArchivedRecord(coder))
        return;
    m_value = coder.decodeString();
    m_maxlen = coder.decodeUnsignedChar();
}
