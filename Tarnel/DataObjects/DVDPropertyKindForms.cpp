// The convenience forms of the factories of the text, styled-text, child and choice kinds (each
// makes its text and hands over to the kind's own factory), and the data object's add operations
// for these kinds.
#include "DataObjects/DVDChildProperty.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDObjectLinkProperty.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDStringProperty.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/Tools/DVDString.h"

namespace {
QString textOf(const char* value)
{
    return value ? QString::fromUtf8(value) : QStringLiteral("");
}

QString textOf(const DVDString* value)
{
    return value ? value->getStringValueNS() : QStringLiteral("");
}
} // namespace

std::shared_ptr<DVDTextProperty> DVDProperty::createDVDTextPropertyWithCString(DVDOID oid, uint32_t pid, bool userChange,
                                                                               const QString& propName,
                                                                               const QString& persName,
                                                                               const char* value)
{
    return createDVDTextPropertyWithNSString(oid, pid, userChange, propName, persName, textOf(value));
}

std::shared_ptr<DVDTextProperty> DVDProperty::createDVDTextPropertyWithDVDString(DVDOID oid, uint32_t pid,
                                                                                 bool userChange,
                                                                                 const QString& propName,
                                                                                 const QString& persName,
                                                                                 const DVDString* value)
{
    return createDVDTextPropertyWithNSString(oid, pid, userChange, propName, persName, textOf(value));
}

std::shared_ptr<DVDAttribStringProperty> DVDProperty::createDVDAttribStringPropertyWithCString(
    DVDOID oid, uint32_t pid, bool userChange, const QString& propName, const QString& persName, const char* value)
{
    return createDVDAttribStringPropertyWithNSString(oid, pid, userChange, propName, persName, textOf(value));
}

std::shared_ptr<DVDAttribStringProperty> DVDProperty::createDVDAttribStringPropertyWithDVDString(
    DVDOID oid, uint32_t pid, bool userChange, const QString& propName, const QString& persName,
    const DVDString* value)
{
    return createDVDAttribStringPropertyWithNSString(oid, pid, userChange, propName, persName, textOf(value));
}

std::shared_ptr<DVDAttribStringProperty> DVDProperty::createDVDAttribStringPropertyWithNSAttributedString(
    DVDOID oid, uint32_t pid, bool userChange, const QString& propName, const QString& persName,
    const QVariant& value)
{
    if (value.canConvert<DVDStyledText>() && value.userType() == qMetaTypeId<DVDStyledText>())
        return std::make_shared<DVDAttribStringProperty>(PROPERTYTYPE_ATTRIBSTRING, oid, pid, userChange, propName,
                                                         persName, value.value<DVDStyledText>());
    return createDVDAttribStringPropertyWithNSString(oid, pid, userChange, propName, persName, value.toString());
}

std::shared_ptr<DVDChildProperty> DVDProperty::createDVDChildPropertyWithCString(DVDOID oid, uint32_t pid,
                                                                                 bool userChange,
                                                                                 const QString& propName,
                                                                                 const QString& persName,
                                                                                 const char* childName, uint32_t pos,
                                                                                 DVDOID childOID, uint32_t classID)
{
    return createDVDChildPropertyWithNSString(oid, pid, userChange, propName, persName, textOf(childName), pos,
                                              childOID, classID);
}

std::shared_ptr<DVDChildProperty> DVDProperty::createDVDChildPropertyWithDVDString(DVDOID oid, uint32_t pid,
                                                                                   bool userChange,
                                                                                   const QString& propName,
                                                                                   const QString& persName,
                                                                                   const DVDString* childName,
                                                                                   uint32_t pos, DVDOID childOID,
                                                                                   uint32_t classID)
{
    return createDVDChildPropertyWithNSString(oid, pid, userChange, propName, persName, textOf(childName), pos,
                                              childOID, classID);
}

std::shared_ptr<DVDDynSingleChoiceProperty> DVDProperty::createDVDDynSingleChoiceProperty(
    DVDOID oid, uint32_t pid, bool userChange, const QString& propName, const QString& persName,
    std::shared_ptr<DVDChoiceList> list, uint64_t initialValue, bool undoable, bool persistent, bool extended)
{
    return std::make_shared<DVDDynSingleChoiceProperty>(PROPERTYTYPE_SINGLECHOICE, oid, pid, userChange, propName,
                                                        persName, std::move(list), initialValue, 0, undoable,
                                                        persistent, extended);
}

// ---- The data object's add operations for these kinds (inspect list) ----

uint32_t Tarnelobject::addAttributedStringInspProperty(const QString& name, const QString& pname, bool userChange,
                                                       const QString& str)
{
    return addProperty(kInspectList, DVDProperty::createDVDAttribStringPropertyWithNSString(getID(), 0, userChange, name, pname, str));
}

uint32_t Tarnelobject::addTextInspProperty(const QString& name, const QString& pname, const QString& str)
{
    return addProperty(kInspectList, DVDProperty::createDVDTextPropertyWithNSString(getID(), 0, true, name, pname, str));
}

uint32_t Tarnelobject::addFilenameInspProperty(const QString& name, const QString& pname, const QString& str)
{
    return addProperty(kInspectList, DVDProperty::createDVDFilenamePropertyWithNSString(getID(), 0, true, name, pname, str));
}

uint32_t Tarnelobject::addSingleChoiceInspProperty(const QString& name, const QString& pname, uint32_t set,
                                                   const std::shared_ptr<DVDChoiceList>& list)
{
    return addProperty(kInspectList, DVDProperty::createDVDSingleChoiceProperty(getID(), 0, true, name, pname, list, set));
}

uint32_t Tarnelobject::addSingleChoiceInspPropertyWithValue(const QString& name, const QString& pname, uint64_t value,
                                                            const std::shared_ptr<DVDChoiceList>& list)
{
    return addProperty(kInspectList, DVDProperty::createDVDSingleChoicePropertyWithValue(getID(), 0, true, name, pname, list, value));
}

uint32_t Tarnelobject::addDynSCInspProperty(const QString& name, const QString& pname, uint64_t set,
                                            const std::shared_ptr<DVDChoiceList>& list, bool undoable,
                                            bool persistent, bool extended)
{
    return addProperty(extended ? kExtendedList : kInspectList, DVDProperty::createDVDDynSingleChoiceProperty(getID(), 0, true, name, pname, list, set, undoable,
                                                                  persistent, extended));
}

uint32_t Tarnelobject::addMultiChoiceInspProperty(const QString& name, const QString& pname,
                                                  const std::shared_ptr<DVDBitset>& set,
                                                  const std::shared_ptr<DVDChoiceList>& list)
{
    return addProperty(kInspectList, DVDProperty::createDVDMultipleChoiceProperty(getID(), 0, true, name, pname, list, set.get()));
}

uint32_t Tarnelobject::addConnectionInspProperty(const QString& name, const QString& pname, uint64_t set,
                                                 const std::shared_ptr<DVDChoiceList>& list)
{
    return addProperty(kInspectList, DVDProperty::createDVDConnectionProperty(getID(), 0, getProject(), true, name, pname, list, set));
}

uint32_t Tarnelobject::addConnectionInspProperty(const QString& name, const QString& pname, uint64_t set,
                                                 const std::shared_ptr<DVDChoiceList>& list, int32_t connectionType)
{
    return addProperty(kInspectList, DVDProperty::createDVDConnectionProperty(getID(), 0, getProject(), true, name, pname, list, set,
                                                             connectionType));
}

uint32_t Tarnelobject::addGroupInspProperty(const QString& name, const QString& pname, uint64_t set,
                                            const std::shared_ptr<DVDChoiceList>& list)
{
    return addProperty(kInspectList, DVDProperty::createDVDGroupProperty(getID(), 0, getProject(), true, name, pname, list, set));
}

uint32_t Tarnelobject::addFontProperty(const QString& name, const QString& pname, const QString& fontName, float size)
{
    return addProperty(kInspectList, DVDProperty::createDVDFontProperty(getID(), 0, true, name, pname, fontName, size));
}

uint32_t Tarnelobject::addOIDArrayProperty(const QString& name, const QString& pname, bool undoable, bool persistent,
                                           bool extended)
{
    return addProperty(extended ? kExtendedList : kInspectList,
                       DVDProperty::createOIDArrayProperty(getID(), 0, true, name, pname, undoable, persistent, extended));
}

uint32_t Tarnelobject::addChildProperty(const QString& name, const QString& pname, DVDOID oid, int32_t classID)
{
    return addProperty(kInspectList, DVDProperty::createDVDChildPropertyWithNSString(getID(), 0, false, name, pname, name, 0, oid,
                                                                    uint32_t(classID)));
}
