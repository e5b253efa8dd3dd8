#include "DataObjects/DVDTypedFolder.h"

std::shared_ptr<DVDTypedFolder> DVDTypedFolder::create(DVDProject* project, const QString& name,
                                                       Tarnelobject* parent, int32_t classID, int32_t childClassID,
                                                       bool hasSize)
{
    auto folder = std::make_shared<DVDTypedFolder>();
    folder->m_classID = classID;
    folder->m_baseName = name;
    if (!folder->init(project, name, parent, uint32_t(childClassID), classNameForClassID(childClassID), false,
                      hasSize))
        return nullptr;
    return folder;
}

std::shared_ptr<DVDTypedObject> DVDTypedObject::create(DVDProject* project, const QString& name,
                                                       Tarnelobject* parent, int32_t classID)
{
    auto object = std::make_shared<DVDTypedObject>();
    object->m_classID = classID;
    object->m_baseName = name;
    if (!object->init(project, name, parent, false, false))
        return nullptr;
    return object;
}
