// Factories of the property kinds whose classes are not part of the library yet. Each answers
// none and logs one line, so a data object that asks for such a property simply goes without it
// (its add operation answers all ones). A kind's own source file takes over its factories; the
// matching entries here are then removed.
#include "DataObjects/DVDProperty.h"
#include "DataObjects/Tarnelobject.h"

#include "NorvSupport/ToolSupport/TSDebug.h"

namespace {
void reportMissingKind(const char* kind, const QString& persName)
{
    TSLog(QStringLiteral("DataObjects"), 0,
          QStringLiteral("Property kind %s is not available; property \"%@\" was not created"), kind, persName);
}
} // namespace

std::shared_ptr<DVDTextProperty> DVDProperty::createDVDTextPropertyWithCString(DVDOID, uint32_t, bool, const QString&,
                                                                               const QString& persName, const char*)
{
    reportMissingKind("DVDTextProperty", persName);
    return nullptr;
}

std::shared_ptr<DVDTextProperty> DVDProperty::createDVDTextPropertyWithNSString(DVDOID, uint32_t, bool,
                                                                                const QString&,
                                                                                const QString& persName,
                                                                                const QString&)
{
    reportMissingKind("DVDTextProperty", persName);
    return nullptr;
}

std::shared_ptr<DVDTextProperty> DVDProperty::createDVDTextPropertyWithDVDString(DVDOID, uint32_t, bool,
                                                                                 const QString&,
                                                                                 const QString& persName,
                                                                                 const DVDString*)
{
    reportMissingKind("DVDTextProperty", persName);
    return nullptr;
}

std::shared_ptr<DVDAttribStringProperty> DVDProperty::createDVDAttribStringPropertyWithCString(
    DVDOID, uint32_t, bool, const QString&, const QString& persName, const char*)
{
    reportMissingKind("DVDAttribStringProperty", persName);
    return nullptr;
}

std::shared_ptr<DVDAttribStringProperty> DVDProperty::createDVDAttribStringPropertyWithNSString(
    DVDOID, uint32_t, bool, const QString&, const QString& persName, const QString&)
{
    reportMissingKind("DVDAttribStringProperty", persName);
    return nullptr;
}

std::shared_ptr<DVDAttribStringProperty> DVDProperty::createDVDAttribStringPropertyWithDVDString(
    DVDOID, uint32_t, bool, const QString&, const QString& persName, const DVDString*)
{
    reportMissingKind("DVDAttribStringProperty", persName);
    return nullptr;
}

std::shared_ptr<DVDAttribStringProperty> DVDProperty::createDVDAttribStringPropertyWithNSAttributedString(
    DVDOID, uint32_t, bool, const QString&, const QString& persName, const QVariant&)
{
    reportMissingKind("DVDAttribStringProperty", persName);
    return nullptr;
}

std::shared_ptr<DVDFilenameProperty> DVDProperty::createDVDFilenamePropertyWithNSString(DVDOID, uint32_t, bool,
                                                                                        const QString&,
                                                                                        const QString& persName,
                                                                                        const QString&)
{
    reportMissingKind("DVDFilenameProperty", persName);
    return nullptr;
}

std::shared_ptr<DVDChildProperty> DVDProperty::createDVDChildPropertyWithCString(DVDOID, uint32_t, bool,
                                                                                 const QString&,
                                                                                 const QString& persName,
                                                                                 const char*, uint32_t, DVDOID,
                                                                                 int32_t)
{
    reportMissingKind("DVDChildProperty", persName);
    return nullptr;
}

std::shared_ptr<DVDChildProperty> DVDProperty::createDVDChildPropertyWithNSString(DVDOID, uint32_t, bool,
                                                                                  const QString&,
                                                                                  const QString& persName,
                                                                                  const QString&, uint32_t, DVDOID,
                                                                                  int32_t)
{
    reportMissingKind("DVDChildProperty", persName);
    return nullptr;
}

std::shared_ptr<DVDChildProperty> DVDProperty::createDVDChildPropertyWithDVDString(DVDOID, uint32_t, bool,
                                                                                   const QString&,
                                                                                   const QString& persName,
                                                                                   const DVDString*, uint32_t,
                                                                                   DVDOID, int32_t)
{
    reportMissingKind("DVDChildProperty", persName);
    return nullptr;
}

std::shared_ptr<DVDChildProperty> DVDProperty::createDVDChildPropertyWithNSString(DVDOID, uint32_t, bool,
                                                                                  const QString&,
                                                                                  const QString& persName,
                                                                                  const QString&, uint32_t, DVDOID,
                                                                                  int32_t, bool, bool, bool)
{
    reportMissingKind("DVDChildProperty", persName);
    return nullptr;
}

std::shared_ptr<DVDSingleChoiceProperty> DVDProperty::createDVDSingleChoiceProperty(
    DVDOID, uint32_t, bool, const QString&, const QString& persName, const std::shared_ptr<DVDChoiceList>&, uint32_t)
{
    reportMissingKind("DVDSingleChoiceProperty", persName);
    return nullptr;
}

std::shared_ptr<DVDSingleChoiceProperty> DVDProperty::createDVDSingleChoicePropertyWithValue(
    DVDOID, uint32_t, bool, const QString&, const QString& persName, const std::shared_ptr<DVDChoiceList>&, uint64_t)
{
    reportMissingKind("DVDSingleChoiceProperty", persName);
    return nullptr;
}

std::shared_ptr<DVDDynSingleChoiceProperty> DVDProperty::createDVDDynSingleChoiceProperty(
    DVDOID, uint32_t, bool, const QString&, const QString& persName, const std::shared_ptr<DVDChoiceList>&, uint64_t,
    uint32_t)
{
    reportMissingKind("DVDDynSingleChoiceProperty", persName);
    return nullptr;
}

std::shared_ptr<DVDDynSingleChoiceProperty> DVDProperty::createDVDDynSingleChoiceProperty(
    DVDOID, uint32_t, bool, const QString&, const QString& persName, const std::shared_ptr<DVDChoiceList>&, uint64_t,
    bool, bool, bool)
{
    reportMissingKind("DVDDynSingleChoiceProperty", persName);
    return nullptr;
}

std::shared_ptr<DVDConnectionProperty> DVDProperty::createDVDConnectionProperty(
    DVDOID, uint32_t, DVDProject*, bool, const QString&, const QString& persName,
    const std::shared_ptr<DVDChoiceList>&, uint64_t)
{
    reportMissingKind("DVDConnectionProperty", persName);
    return nullptr;
}

std::shared_ptr<DVDConnectionProperty> DVDProperty::createDVDConnectionProperty(
    DVDOID, uint32_t, DVDProject*, bool, const QString&, const QString& persName,
    const std::shared_ptr<DVDChoiceList>&, uint64_t, int32_t)
{
    reportMissingKind("DVDConnectionProperty", persName);
    return nullptr;
}

std::shared_ptr<DVDGroupProperty> DVDProperty::createDVDGroupProperty(DVDOID, uint32_t, DVDProject*, bool,
                                                                      const QString&, const QString& persName,
                                                                      const std::shared_ptr<DVDChoiceList>&, uint64_t)
{
    reportMissingKind("DVDGroupProperty", persName);
    return nullptr;
}

std::shared_ptr<DVDMultipleChoiceProperty> DVDProperty::createDVDMultipleChoiceProperty(
    DVDOID, uint32_t, bool, const QString&, const QString& persName, const std::shared_ptr<DVDChoiceList>&,
    const std::shared_ptr<DVDBitset>&)
{
    reportMissingKind("DVDMultipleChoiceProperty", persName);
    return nullptr;
}

std::shared_ptr<DVDFontProperty> DVDProperty::createDVDFontProperty(DVDOID, uint32_t, bool, const QString&,
                                                                    const QString& persName, const QString&, float)
{
    reportMissingKind("DVDFontProperty", persName);
    return nullptr;
}

std::shared_ptr<DVDOIDArrayProperty> DVDProperty::createOIDArrayProperty(DVDOID, uint32_t, bool, const QString&,
                                                                         const QString& persName, bool, bool, bool)
{
    reportMissingKind("DVDOIDArrayProperty", persName);
    return nullptr;
}

// ---- The data object's add operations for these kinds ----
// Each makes the property (which reports the missing kind) and adds it with addProperty once the
// kind converts to DVDProperty; until then nothing is added.

namespace {
template <class Kind>
uint32_t notAdded(const std::shared_ptr<Kind>&)
{
    return Tarnelobject::kNotFound;
}
} // namespace

uint32_t Tarnelobject::addAttributedStringInspProperty(const QString& name, const QString& pname, bool userChange,
                                                       const QString& str)
{
    return notAdded(DVDProperty::createDVDAttribStringPropertyWithNSString(getID(), 0, userChange, name, pname, str));
}

uint32_t Tarnelobject::addTextInspProperty(const QString& name, const QString& pname, const QString& str)
{
    return notAdded(DVDProperty::createDVDTextPropertyWithNSString(getID(), 0, true, name, pname, str));
}

uint32_t Tarnelobject::addFilenameInspProperty(const QString& name, const QString& pname, const QString& str)
{
    return notAdded(DVDProperty::createDVDFilenamePropertyWithNSString(getID(), 0, true, name, pname, str));
}

uint32_t Tarnelobject::addSingleChoiceInspProperty(const QString& name, const QString& pname, uint32_t set,
                                                   const std::shared_ptr<DVDChoiceList>& list)
{
    return notAdded(DVDProperty::createDVDSingleChoiceProperty(getID(), 0, true, name, pname, list, set));
}

uint32_t Tarnelobject::addSingleChoiceInspPropertyWithValue(const QString& name, const QString& pname, uint64_t value,
                                                            const std::shared_ptr<DVDChoiceList>& list)
{
    return notAdded(DVDProperty::createDVDSingleChoicePropertyWithValue(getID(), 0, true, name, pname, list, value));
}

uint32_t Tarnelobject::addDynSCInspProperty(const QString& name, const QString& pname, uint64_t set,
                                            const std::shared_ptr<DVDChoiceList>& list, bool undoable,
                                            bool persistent, bool extended)
{
    // With the kinds in place: a jump, button or asset list makes a connection with its own flags.
    return notAdded(DVDProperty::createDVDDynSingleChoiceProperty(getID(), 0, true, name, pname, list, set, undoable,
                                                                  persistent, extended));
}

uint32_t Tarnelobject::addMultiChoiceInspProperty(const QString& name, const QString& pname,
                                                  const std::shared_ptr<DVDBitset>& set,
                                                  const std::shared_ptr<DVDChoiceList>& list)
{
    return notAdded(DVDProperty::createDVDMultipleChoiceProperty(getID(), 0, true, name, pname, list, set));
}

uint32_t Tarnelobject::addConnectionInspProperty(const QString& name, const QString& pname, uint64_t set,
                                                 const std::shared_ptr<DVDChoiceList>& list)
{
    return notAdded(DVDProperty::createDVDConnectionProperty(getID(), 0, getProject(), true, name, pname, list, set));
}

uint32_t Tarnelobject::addConnectionInspProperty(const QString& name, const QString& pname, uint64_t set,
                                                 const std::shared_ptr<DVDChoiceList>& list, int32_t connectionType)
{
    return notAdded(DVDProperty::createDVDConnectionProperty(getID(), 0, getProject(), true, name, pname, list, set,
                                                             connectionType));
}

uint32_t Tarnelobject::addGroupInspProperty(const QString& name, const QString& pname, uint64_t set,
                                            const std::shared_ptr<DVDChoiceList>& list)
{
    return notAdded(DVDProperty::createDVDGroupProperty(getID(), 0, getProject(), true, name, pname, list, set));
}

uint32_t Tarnelobject::addFontProperty(const QString& name, const QString& pname, const QString& fontName, float size)
{
    return notAdded(DVDProperty::createDVDFontProperty(getID(), 0, true, name, pname, fontName, size));
}

uint32_t Tarnelobject::addOIDArrayProperty(const QString& name, const QString& pname, bool undoable, bool persistent,
                                           bool extended)
{
    return notAdded(
        DVDProperty::createOIDArrayProperty(getID(), 0, true, name, pname, undoable, persistent, extended));
}

uint32_t Tarnelobject::addChildProperty(const QString& name, const QString& pname, DVDOID oid, int32_t classID)
{
    return notAdded(DVDProperty::createDVDChildPropertyWithNSString(getID(), 0, false, name, pname, name, 0, oid,
                                                                    classID));
}
