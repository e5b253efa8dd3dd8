#include "DataObjects/DVDChildProperty.h"

#include "DataObjects/DVDMessage.h"
#include "Runtime/SequentialArchive.h"

DVDChildProperty::DVDChildProperty(DVDOID parentID, uint32_t pid, bool userChange, const QString& propName,
                                   const QString& persName, const QString& childName, uint32_t /*pos*/,
                                   DVDOID childID, uint32_t classID, bool undoable, bool persistent, bool extended)
    : DVDStringProperty(PROPERTYTYPE_CHILD, parentID, pid, userChange, propName, persName, childName, kMaxNameLength,
                        undoable, persistent, extended),
      m_ChildObjectID(childID), m_ClassID(classID)
{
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

// ---- Factories ----

std::shared_ptr<DVDChildProperty> DVDProperty::createDVDChildPropertyWithNSString(
    DVDOID parentID, uint32_t pid, bool userChange, const QString& propName, const QString& persName,
    const QString& childName, uint32_t pos, DVDOID childID, uint32_t classID)
{
    return std::make_shared<DVDChildProperty>(parentID, pid, userChange, propName, persName, childName, pos, childID,
                                              classID);
}

std::shared_ptr<DVDChildProperty> DVDProperty::createDVDChildPropertyWithNSString(
    DVDOID oid, uint32_t pid, bool userChange, const QString& propName, const QString& persName,
    const QString& childName, uint32_t pos, DVDOID childOID, uint32_t classID, bool undoable, bool persistent,
    bool extended)
{
    return std::make_shared<DVDChildProperty>(oid, pid, userChange, propName, persName, childName, pos, childOID,
                                              classID, undoable, persistent, extended);
}
