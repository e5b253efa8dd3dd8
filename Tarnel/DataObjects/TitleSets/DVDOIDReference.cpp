#include "DataObjects/TitleSets/DVDVideoTitleSet.h"

#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDModelTexts.h"
#include "DataObjects/DVDObjectChoiceLists.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/Scripts/DVDScript.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

namespace {
constexpr const char* kDVDOIDReferenceSource = "DataObjects/DVDOIDReference";
constexpr DVDOID kNone = ~DVDOID(0);

int32_t referenceTypeOfClass(int32_t classID, int32_t fallback)
{
    switch (classID) {
    case eDVDTrack_CLASSID:
    case eDVDSlideShow_CLASSID: return DVDOIDReferenceArray::kTracks;
    case eDVDScript_CLASSID: return DVDOIDReferenceArray::kScripts;
    case eDVDMenu_CLASSID: return DVDOIDReferenceArray::kMenus;
    default: return fallback;
    }
}
} // namespace

// ---- DVDOIDReference ----

std::shared_ptr<DVDOIDReference> DVDOIDReference::createReference(DVDProject* project, const QString& name,
                                                                  Tarnelobject* parent, int32_t referenceType,
                                                                  DVDOID oid)
{
    auto r = std::make_shared<DVDOIDReference>();
    return r->init(project, name, parent, referenceType, oid) ? r : nullptr;
}

bool DVDOIDReference::init(DVDProject* project, const QString& name, Tarnelobject* parent, int32_t referenceType,
                           DVDOID oid)
{
    m_type = referenceType;
    if (!Tarnelobject::init(project, name, parent, false, false, false))
        return false;
    disableBroadcastMessagesRecursive(false);
    // The project's script target list (53) nests the scripts under a heading, where a stored name
    // is not found again when the file is read: a script reference lists the scripts flat.
    std::shared_ptr<DVDChoiceList> list = referenceType == DVDOIDReferenceArray::kScripts && project
                                              ? std::make_shared<DVDScriptCL>(project)
                                              : getChoiceList(_choiceListForReferenceType(referenceType));
    addDynSCInspPropertyNr(kReferenceNr, oid, list);
    enableBroadcastMessagesRecursive(false);
    return true;
}

QString DVDOIDReference::getBaseName() const
{
    return DVDObjectNameText("DefaultReferenceName");
}

void DVDOIDReference::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    Tarnelobject::encodeWithCoder(coder);
    coder.encodeInt(m_type);
}

void DVDOIDReference::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    Tarnelobject::initWithCoder(coder);
    if (coder.versionForClassName(archiveClassName()) > 0)
        m_type = coder.decodeInt();
}

int32_t DVDOIDReference::_choiceListForReferenceType(int32_t type)
{
    switch (type) {
    case DVDOIDReferenceArray::kMenus: return 128;
    case DVDOIDReferenceArray::kTracks: return 127;
    case DVDOIDReferenceArray::kScripts: return 53;
    default: return 1;
    }
}

DVDOID DVDOIDReference::referenceOID() const
{
    const DVDProperty* p = getPropertyByNameNr(kInspectList, kReferenceNr);
    return p ? p->currentValueForMessage().toULongLong() : 0;
}

bool DVDOIDReference::setReferenceOID(DVDOID oid)
{
    return DVDProjectAdapterOf(this).setSingleChoiceProperty(getID(), QStringLiteral("OIDReference"), oid);
}

Tarnelobject* DVDOIDReference::baseobject() const
{
    const DVDOID oid = referenceOID();
    return getProject() && isValidOID(oid) ? getProject()->getObjectByID(oid) : nullptr;
}

// ---- DVDOIDReferenceArray ----

std::shared_ptr<DVDOIDReferenceArray> DVDOIDReferenceArray::createReferenceFolder(DVDProject* project,
                                                                                  const QString& name,
                                                                                  Tarnelobject* parent,
                                                                                  int32_t referenceType)
{
    auto f = std::make_shared<DVDOIDReferenceArray>();
    return f->init(project, name, parent, referenceType) ? f : nullptr;
}

bool DVDOIDReferenceArray::init(DVDProject* project, const QString& name, Tarnelobject* parent, int32_t referenceType)
{
    m_type = referenceType;
    return TarnelobjectArray::init(project, name, parent, eDVDOIDReference_CLASSID,
                                   getClassNameOfClassWithID(eDVDOIDReference_CLASSID), false, false);
}

void DVDOIDReferenceArray::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    TarnelobjectArray::encodeWithCoder(coder);
    coder.encodeInt(m_type);
}

void DVDOIDReferenceArray::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    TarnelobjectArray::initWithCoder(coder);
    if (coder.versionForClassName(archiveClassName()) > 0)
        m_type = coder.decodeInt();
}

std::shared_ptr<Tarnelobject> DVDOIDReferenceArray::createChild(DVDMessage* request)
{
    const DVDOID oid = request && request->getCountValues() > 0 && request->getValueType(0) == eDATATYPE_UINT64
                           ? request->getUInt64Value(0)
                           : kNone;
    int32_t type = m_type;
    if (isValidOID(oid))
        if (const Tarnelobject* object = getProject() ? getProject()->getObjectByID(oid) : nullptr)
            type = referenceTypeOfClass(object->getClassID(), m_type);
    return DVDOIDReference::createReference(getProject(), DVDObjectNameText("DefaultReferenceName"), this, type,
                                            isValidOID(oid) ? oid : 0);
}

int32_t DVDOIDReferenceArray::referencedClassID() const
{
    switch (m_type) {
    case kMenus: return eDVDMenu_CLASSID;
    case kTracks: return eDVDTrack_CLASSID;
    case kScripts: return eDVDScript_CLASSID;
    default: return 0;
    }
}

int32_t DVDOIDReferenceArray::referencedArrayClassID() const
{
    switch (m_type) {
    case kMenus: return eDVDMenuContainer_CLASSID;
    case kTracks: return eDVDTrackFolder_CLASSID;
    case kScripts: return eDVDScriptFolder_CLASSID;
    default: return eTarnelobjectArray_CLASSID;
    }
}

DVDOIDReference* DVDOIDReferenceArray::referenceAt(uint32_t index) const
{
    return dynamic_cast<DVDOIDReference*>(getChildObj(index));
}

DVDOIDReference* DVDOIDReferenceArray::findOIDReferenceWithValue(DVDOID oid) const
{
    for (uint32_t i = 0; i < getNumChildren(); ++i)
        if (DVDOIDReference* r = referenceAt(i); r && r->referenceOID() == oid)
            return r;
    return nullptr;
}

uint32_t DVDOIDReferenceArray::indexOfOIDReferenceWithValue(DVDOID oid) const
{
    for (uint32_t i = getNumChildren(); i-- > 0;)
        if (const DVDOIDReference* r = referenceAt(i); r && r->referenceOID() == oid)
            return i;
    return kNotFound;
}

DVDOIDReference* DVDOIDReferenceArray::addOIDReferenceObject(const Tarnelobject* object, uint32_t index)
{
    if (!object)
        return nullptr;
    DVDOIDReference* reference = findOIDReferenceWithValue(object->getID());
    if (!reference) {
        auto m = DVDMessage::createDVDMessage(eMESSAGE_ADD_CHILD, getID(), getID());
        m->appendUInt64Value(object->getID());
        sendMessage(m.get());
        const DVDOID made = m->getCountValues() > 1 && m->getValueType(1) == eDATATYPE_UINT64 ? m->getUInt64Value(1) : 0;
        reference = getProject() && isValidOID(made) ? dynamic_cast<DVDOIDReference*>(getProject()->getObjectByID(made))
                                                    : nullptr;
    }
    if (!reference)
        return nullptr;
    const uint32_t at = findChild(reference);
    const uint32_t to = index < getNumChildren() ? index : getNumChildren() - 1;
    if (at != kNotFound && at != to)
        DVDProjectAdapterOf(this).sendMoveChild(getID(), at, to);
    return reference;
}

void DVDOIDReferenceArray::removeOIDReferenceObject(DVDOID oid)
{
    MethodsFromInterfaceLayer ui = DVDProjectAdapterOf(this);
    for (uint32_t i = getNumChildren(); i-- > 0;)
        if (const DVDOIDReference* r = referenceAt(i)) {
            const DVDOID value = r->referenceOID();
            if (value == oid || value == 0)
                ui.sendDeleteChildWithOID(getID(), r->getID());
        }
}
