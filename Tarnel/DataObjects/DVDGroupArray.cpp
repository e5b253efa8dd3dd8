#include "DataObjects/DVDGroupArray.h"

#include "DataObjects/DVDGroup.h"
#include "DataObjects/DVDObjectArchiver.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDViewInfo.h"

DVDGroupArray::~DVDGroupArray()
{
    if (getProject() && getProject()->getDVDGroupArray() == this)
        getProject()->setDVDGroupArray(nullptr);
}

bool DVDGroupArray::init(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    if (!TarnelobjectArray::init(project, name, parent, eDVDGroup_CLASSID,
                                 persistentClassNameForClassID(eDVDGroup_CLASSID), false, true))
        return false;
    if (project && parent && parent->getClassID() == eDVDDisk_CLASSID)
        project->setDVDGroupArray(this);
    return true;
}

std::shared_ptr<DVDGroupArray> DVDGroupArray::createGroupFolder(DVDProject* project, const QString& name,
                                                                Tarnelobject* parent)
{
    auto folder = std::make_shared<DVDGroupArray>();
    return folder->init(project, name, parent) ? folder : nullptr;
}

std::shared_ptr<Tarnelobject> DVDGroupArray::createChild(DVDMessage*)
{
    return DVDGroup::createGroup(getProject(), DVDGroup::defaultGroupName(), this);
}

DVDGroup* DVDGroupArray::groupWithID(DVDOID oid) const
{
    if (!oid)
        return nullptr;
    const uint32_t pos = findChildByOID(oid);
    return pos == kNotFound ? nullptr : dynamic_cast<DVDGroup*>(getChildObj(pos));
}

DVDGroup* DVDGroupArray::findChildFromGroupProperty(const DVDProperty* groupProperty) const
{
    const auto* p = dynamic_cast<const DVDDynSingleChoiceProperty*>(groupProperty);
    return p ? groupWithID(p->getSelItemValue()) : nullptr;
}

void DVDGroupArray::addObjectToGroup(const DVDGroupProperty* property)
{
    if (DVDGroup* group = findChildFromGroupProperty(property))
        group->addObjectToGroup(property->getObjectID());
}

void DVDGroupArray::removeObjectFromGroup(const DVDGroupProperty* property)
{
    if (DVDGroup* group = findChildFromGroupProperty(property))
        group->removeObjectFromGroup(property->getObjectID());
}

void DVDGroupArray::updateGroup(DVDOID newGroup, DVDOID currGroup, DVDOID objectID)
{
    if (DVDGroup* current = groupWithID(currGroup); current && newGroup != currGroup)
        current->removeObjectFromGroup(objectID);
    if (DVDGroup* next = groupWithID(newGroup))
        next->addObjectToGroup(objectID);
}

void DVDGroupArray::unRegister()
{
    if (getProject() && getProject()->getDVDGroupArray() == this)
        getProject()->setDVDGroupArray(nullptr);
    TarnelobjectArray::unRegister();
}

void DVDRegisterGroupArchiveClasses()
{
    DVDRegisterDataObjectArchiveClass<DVDGroupArray>(QStringLiteral("DVDGroupArray"));
    DVDRegisterDataObjectArchiveClass<DVDGroup>(QStringLiteral("DVDGroup"));
    DVDRegisterDataObjectArchiveClass<DVDViewInfo>(QStringLiteral("DVDViewInfo"));
}
