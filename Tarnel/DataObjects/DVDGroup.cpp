#include "DataObjects/DVDGroup.h"

#include "DataObjects/DVDChildProperty.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDObjectLinkProperty.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDStringConstants_Property.h"
#include "DataObjects/DVDViewInfo.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/Bundle.h"

namespace {
const QString kViewInfoName = QStringLiteral("ViewInfo");
}

QString DVDGroup::defaultGroupName()
{
    return Platform::Bundle::named(QStringLiteral("Tarnel"))
        .localizedString(QStringLiteral("DefaultGroupName"), QString(), QStringLiteral("ObjectName"));
}

bool DVDGroup::init(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    if (!Tarnelobject::init(project, name, parent, true, true))
        return false;
    m_OIDArrayPropertyID = addOIDArrayPropertyNr(kOIDArrayNr, false, false, false);
    m_ViewInfo = DVDViewInfo::addViewInfoTo(*this);
    m_ViewInfoChildID = findChildByName(kViewInfoName);
    m_OIDArraySizePropID = addUIntegerInspPropertyNr(kOIDArraySizeNr, 0);
    return true;
}

std::shared_ptr<DVDGroup> DVDGroup::createGroup(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    auto group = std::make_shared<DVDGroup>();
    return group->init(project, name, parent) ? group : nullptr;
}

DVDViewInfo* DVDGroup::viewInfoOf(const Tarnelobject* object)
{
    if (!object)
        return nullptr;
    const uint32_t pos = object->findChildByName(kViewInfoName);
    return pos == kNotFound ? nullptr : dynamic_cast<DVDViewInfo*>(object->getChildObj(pos));
}

DVDOIDArrayProperty* DVDGroup::oidArray() const
{
    return dynamic_cast<DVDOIDArrayProperty*>(getProperty(kInspectList, m_OIDArrayPropertyID));
}

void DVDGroup::sendCount(uint32_t count)
{
    if (m_OIDArraySizePropID == kNotFound)
        return;
    auto m = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, getID(), getID());
    m->appendUInt32Value(m_OIDArraySizePropID);
    m->appendUInt32Value(count);
    sendMessage(m.get());
}

void DVDGroup::addObjectToGroup(DVDOID oid)
{
    DVDOIDArrayProperty* list = oidArray();
    if (!list)
        return;
    list->addItem(oid);
    sendCount(list->getNumItems());
}

void DVDGroup::removeObjectFromGroup(DVDOID oid)
{
    DVDOIDArrayProperty* list = oidArray();
    if (!list)
        return;
    list->removeItem(oid);
    sendCount(list->getNumItems());
}

uint32_t DVDGroup::getNumObjects() const
{
    return getProject() ? MethodsFromInterfaceLayer(*getProject())
                              .getUInt32Property(getID(), getPropertyStringWithNumber(kOIDArraySizeNr))
                        : 0;
}

Tarnelobject* DVDGroup::getObjectWithGroupObjectIndex(uint32_t index) const
{
    const DVDOIDArrayProperty* list = oidArray();
    const DVDOID id = list ? list->getItem(index) : 0;
    return id && getProject() ? getProject()->getObjectByID(id) : nullptr;
}

void DVDGroup::addObjectToWithObject(Tarnelobject* object)
{
    DVDViewInfo* info = viewInfoOf(object);
    if (!info || !getProject())
        return;
    MethodsFromInterfaceLayer(*getProject())
        .setUInt64Property(info->getID(), getPropertyStringWithNumber(DVDViewInfo::kGroupNr), getID());
    info->markViewInfoSet();
}

void DVDGroup::removeObjectFromWithGroupObject(Tarnelobject* object)
{
    DVDViewInfo* info = viewInfoOf(object);
    if (!info || !getProject() || info->getViewGroupID() != getID())
        return;
    MethodsFromInterfaceLayer(*getProject())
        .setUInt64Property(info->getID(), getPropertyStringWithNumber(DVDViewInfo::kGroupNr), 0);
    info->markViewInfoSet();
}

void DVDGroup::findFields()
{
    m_OIDArrayPropertyID = findPropertyByNameNr(kInspectList, kOIDArrayNr);
    m_OIDArraySizePropID = findPropertyByNameNr(kInspectList, kOIDArraySizeNr);
    m_ViewInfoChildID = findChildByName(kViewInfoName);
    m_ViewInfo = m_ViewInfoChildID == kNotFound ? nullptr : dynamic_cast<DVDViewInfo*>(getChildObj(m_ViewInfoChildID));
}

void DVDGroup::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    Tarnelobject::initWithCoder(coder);
    findFields();
}
