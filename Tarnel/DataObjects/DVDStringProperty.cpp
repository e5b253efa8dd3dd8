#include "DataObjects/DVDStringProperty.h"

#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDPropertyCoding.h"
#include "DataObjects/Tools/DVDString.h"
#include "Runtime/SequentialArchive.h"

namespace {
constexpr const char* kDVDStringPropertySource = "DataObjects/DVDStringProperty";
}

// ---- Text ----

DVDTextProperty::DVDTextProperty(int32_t type, DVDOID oid, uint32_t pid, bool userChange, const QString& propName,
                                 const QString& persName, const QString& value, bool undoable, bool persistent,
                                 bool extended)
    : DVDProperty(type, oid, pid, userChange, propName, persName, undoable, persistent, extended), m_value(value)
{
}

void DVDTextProperty::assign(QString value)
{
    if (getPropertyNameNumber() == kNameNumber && value != m_value)
        s_nameChanges.fetch_add(1, std::memory_order_relaxed);
    m_value = std::move(value);
}

bool DVDTextProperty::setNSStringValue(const QString& value)
{
    assign(value);
    return true;
}

void DVDTextProperty::setCStringValue(const char* value)
{
    assign(value ? DVDStringFromEightBit(value) : QStringLiteral(""));
}

void DVDTextProperty::setDVDStringValue(const DVDString* value)
{
    assign(value ? value->getStringValueNS() : QStringLiteral(""));
}

bool DVDTextProperty::setWithStringRepresentation(const QString& text)
{
    assign(DVDStringUnescapedWithoutQuotes(text));
    return true;
}

bool DVDTextProperty::setWithDictValueRepresentation(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        return false;
    return setWithStringRepresentation(value.toString());
}

bool DVDTextProperty::setWithDataRepresentation(const DVDDataRepresentation& rep)
{
    const auto text = DVDTextFromDataRepresentation(rep);
    if (!text)
        return false;
    assign(*text);
    return true;
}

void DVDTextProperty::appendValueToMessage(DVDMessage& msg) const
{
    msg.appendNSStringValue(getNSStringValue());
}

uint32_t DVDTextProperty::setValueByMessage(DVDMessage* msg, DVDMessage* ret)
{
    if (ret)
        ret->appendPropertyValue(shared_from_this());
    if (!isUserChangeable())
        return kDVDPropertyRefused;
    if (!checkChangeMessage(msg, "DVDTextProperty::setValueByMessage"))
        return kDVDPropertyRefused;
    const uint16_t index = getMessageDataOffset(msg->getMessageType());
    QString next = getNSStringValue();
    if (index < msg->getCountValues()) {
        switch (msg->getValueType(index)) {
        case eDATATYPE_NSSTRING: next = msg->getNSStringValue(index); break;
        case eDATATYPE_STRING: {
            const auto s = msg->getStringValue(index);
            next = s ? s->getStringValueNS() : QString();
            break;
        }
        case eDATATYPE_CHARP: next = DVDStringFromEightBit(msg->getCharPointerValue(index)); break;
        case eDATATYPE_PROPERTY: {
            // Only string properties (type 1) hand over their text.
            const auto p = msg->getPropertyValue(index);
            if (!p || p->getPropertyType() != PROPERTYTYPE_STRING)
                return kDVDPropertyRefused;
            next = p->currentValueForMessage().toString();
            break;
        }
        default: return kDVDPropertyRefused;
        }
    }
    if (next.isNull())
        next = QStringLiteral("");
    if (next == getNSStringValue())
        return kDVDPropertyUnchanged;
    if (ret) {
        appendValueToMessage(*ret);
        ret->appendNSStringValue(next);
    }
    assign(std::move(next));
    return kDVDPropertyChanged;
}

std::shared_ptr<DVDProperty> DVDTextProperty::clone() const
{
    return std::make_shared<DVDTextProperty>(getPropertyType(), getObjectID(), getPropertyID(), isUserChangeable(),
                                             keptPropertyName(), keptPersistenceName(), m_value);
}

void DVDTextProperty::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    DVDProperty::encodeWithCoder(coder);
    coder.encodeString(getNSStringValue());
}

void DVDTextProperty::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    DVDProperty::initWithCoder(coder);
    if (hasArchivedRecord(coder))
        assign(coder.decodeString());
}

// ---- String ----

DVDStringProperty::DVDStringProperty(int32_t type, DVDOID oid, uint32_t pid, bool userChange,
                                     const QString& propName, const QString& persName, const QString& value,
                                     uint32_t maxlen, bool undoable, bool persistent, bool extended)
    : DVDTextProperty(type, oid, pid, userChange, propName, persName, value, undoable, persistent, extended),
      m_maxlen(uint8_t(maxlen & 0xFF))
{
    // The maximum is declared, not enforced: a longer initial value is reported and kept whole. The
    // eight-bit form has one byte for every UTF-16 unit, so its length is the value's.
    if (uint64_t(value.size()) > maxlen)
        DVDModelAssertText("[value cStringLength]<=maxlen", kDVDStringPropertySource);
}

DVDStringProperty::DVDStringProperty(DVDOID oid, uint32_t pid, bool userChange, const QString& propName,
                                     const QString& persName, const QString& value, uint8_t maxlen)
    : DVDStringProperty(PROPERTYTYPE_STRING, oid, pid, userChange, propName, persName, value, uint32_t(maxlen))
{
}

std::shared_ptr<DVDProperty> DVDStringProperty::clone() const
{
    return std::make_shared<DVDStringProperty>(getPropertyType(), getObjectID(), getPropertyID(), isUserChangeable(),
                                               keptPropertyName(), keptPersistenceName(), getNSStringValue(),
                                               m_maxlen);
}

void DVDStringProperty::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    DVDTextProperty::encodeWithCoder(coder);
    coder.encodeUnsignedChar(m_maxlen);
}

void DVDStringProperty::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    DVDTextProperty::initWithCoder(coder);
    if (hasArchivedRecord(coder))
        m_maxlen = coder.decodeUnsignedChar();
}

// ---- File name ----

DVDFilenameProperty::DVDFilenameProperty(int32_t type, DVDOID oid, uint32_t pid, bool userChange,
                                         const QString& propName, const QString& persName, const QString& filename)
    : DVDStringProperty(type, oid, pid, userChange, propName, persName, filename, kMaxPathLength)
{
}

std::shared_ptr<DVDProperty> DVDFilenameProperty::clone() const
{
    return std::make_shared<DVDFilenameProperty>(getPropertyType(), getObjectID(), getPropertyID(),
                                                 isUserChangeable(), keptPropertyName(), keptPersistenceName(),
                                                 getNSStringValue());
}

void DVDFilenameProperty::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    DVDStringProperty::encodeWithCoder(coder);
    coder.encodeUnsignedLongLong(m_FileSize);
    coder.encodeChar(m_haveRightToRead);
}

void DVDFilenameProperty::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    DVDStringProperty::initWithCoder(coder);
    if (!hasArchivedRecord(coder))
        return;
    m_FileSize = coder.decodeUnsignedLongLong();
    m_haveRightToRead = coder.decodeChar();
}

// ---- Factories ----

std::shared_ptr<DVDTextProperty> DVDProperty::createDVDTextPropertyWithNSString(DVDOID oid, uint32_t pid,
                                                                                bool userChange,
                                                                                const QString& propName,
                                                                                const QString& persName,
                                                                                const QString& value)
{
    return std::make_shared<DVDTextProperty>(PROPERTYTYPE_TEXT, oid, pid, userChange, propName, persName,
                                             value.isNull() ? QStringLiteral("") : value);
}

std::shared_ptr<DVDFilenameProperty> DVDProperty::createDVDFilenamePropertyWithNSString(DVDOID oid, uint32_t pid,
                                                                                        bool userChange,
                                                                                        const QString& propName,
                                                                                        const QString& persName,
                                                                                        const QString& filename)
{
    return std::make_shared<DVDFilenameProperty>(PROPERTYTYPE_FILENAME, oid, pid, userChange, propName, persName,
                                                 filename);
}

