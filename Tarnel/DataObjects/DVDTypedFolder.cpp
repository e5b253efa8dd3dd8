#include "DataObjects/DVDTypedFolder.h"

#include "Runtime/SequentialArchive.h"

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

namespace {
void encodeIdentity(Platform::SequentialArchiver& coder, int32_t classID, const QString& baseName)
{
    coder.encodeInt(classID);
    coder.encodeString(baseName);
}

void decodeIdentity(Platform::SequentialUnarchiver& coder, const QString& className, int32_t& classID,
                    QString& baseName)
{
    if (coder.versionForClassName(className) <= 0)
        return;
    classID = coder.decodeInt();
    baseName = coder.decodeString();
}
} // namespace

void DVDTypedFolder::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    TarnelobjectArray::encodeWithCoder(coder);
    encodeIdentity(coder, m_classID, m_baseName);
}

void DVDTypedFolder::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    TarnelobjectArray::initWithCoder(coder);
    decodeIdentity(coder, archiveClassName(), m_classID, m_baseName);
}

void DVDTypedObject::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    Tarnelobject::encodeWithCoder(coder);
    encodeIdentity(coder, m_classID, m_baseName);
}

void DVDTypedObject::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    Tarnelobject::initWithCoder(coder);
    decodeIdentity(coder, archiveClassName(), m_classID, m_baseName);
}
