#include "DataObjects/DVDChildProperty.h"

#include "DataObjects/DVDMessage.h"
#include "Runtime/SequentialArchive.h"

namespace {
// Child names are limited to 1024 characters; the string kind's one-byte maximum keeps the low bits.
constexpr int kChildNameLimit = 1024;
} // namespace

DVDChildProperty::DVDChildProperty(DVDOID parentOID, uint32_t pid, bool userChange, const QString& propName,
                                   const QString& persName, const QString& childName, uint32_t /*pos*/,
                                   DVDOID childOID, uint32_t classID, bool undoable, bool persistent,
                                   bool extended)
    : DVDStringProperty(parentOID, pid, userChange, propName, persName, childName.left(kChildNameLimit),
                        uint8_t(kChildNameLimit & 0xFF), PROPERTYTYPE_CHILD, undoable, persistent, extended),
      m_ChildObjectID(childOID), m_ClassID(classID)
{
}

std::shared_ptr<DVDChildProperty> DVDChildProperty::createDVDChildPropertyWithNSString(
    DVDOID parentOID, uint32_t pid, bool userChange, const QString& propName, const QString& persName,
    const QString& childName, uint32_t pos, DVDOID childOID, uint32_t classID)
{
    return std::make_shared<DVDChildProperty>(parentOID, pid, userChange, propName, persName, childName, pos,
                                              childOID, classID);
}

uint32_t DVDChildProperty::setValueByMessage(DVDMessage*, DVDMessage* ret)
{
    if (ret)
        ret->appendPropertyValue(shared_from_this());
    return kDVDPropertyRefused;
}

std::shared_ptr<DVDProperty> DVDChildProperty::clone() const
{
    return std::make_shared<DVDChildProperty>(getObjectID(), getPropertyID(), isUserChangeable(), keptPropertyName(),
                                              keptPersistenceName(), getNSStringValue(), getPropertyID(),
                                              m_ChildObjectID, m_ClassID);
}

void DVDChildProperty::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    DVDStringProperty::encodeWithCoder(coder);
    coder.encodeUnsignedLongLong(m_ChildObjectID);
    coder.encodeUnsignedInt(m_ClassID);
}

void DVDChildProperty::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    DVDStringProperty::initWithCoder(coder);
    if (!hasArchivedRecord(coder))
        return;
    m_ChildObjectID = coder.decodeUnsignedLongLong();
    m_ClassID = coder.decodeUnsignedInt();
}
