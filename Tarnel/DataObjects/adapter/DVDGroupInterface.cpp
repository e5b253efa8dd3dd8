#include "DataObjects/adapter/DVDGroupInterface.h"

#include "DataObjects/DVDGroup.h"

DVDGroup* DVDGroupInterface::groupObj(DVDOID group) const
{
    return objectOfClass<DVDGroup>(group, "groupObj");
}

uint32_t DVDGroupInterface::getNumGroupObjects(DVDOID group) const
{
    const DVDGroup* g = groupObj(group);
    return g ? g->getNumObjects() : 0;
}

DVDOID DVDGroupInterface::getGroupObjectID(DVDOID group, uint32_t groupObjectIndex) const
{
    const DVDGroup* g = groupObj(group);
    const Tarnelobject* member = g ? g->getObjectWithGroupObjectIndex(groupObjectIndex) : nullptr;
    return member ? member->getID() : 0;
}

void DVDGroupInterface::addObjectToGroup(DVDOID group, DVDOID object)
{
    DVDGroup* g = groupObj(group);
    Tarnelobject* o = getDataObject(object);
    if (g && o)
        g->addObjectToWithObject(o);
}

void DVDGroupInterface::removeObjectFromGroup(DVDOID group, DVDOID groupObject)
{
    DVDGroup* g = groupObj(group);
    Tarnelobject* o = getDataObject(groupObject);
    if (g && o)
        g->removeObjectFromWithGroupObject(o);
}
