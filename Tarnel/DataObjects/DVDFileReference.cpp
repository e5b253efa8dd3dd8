#include "DataObjects/DVDFileReference.h"

#include "CoreUtils/FileUtils.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageDispatcher.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/Tarnelobject.h"

#include <QFileInfo>
#include <QHash>
#include <typeinfo>

namespace {
const QString kAssetFileProperty = QStringLiteral("File");

Tarnelobject* objectIn(DVDProject* project, DVDOID oid)
{
    return project && isValidOID(oid) ? project->getObjectByID(oid) : nullptr;
}

// A change by persistent name through the project's dispatcher, so undo and observers see it.
void sendStringChange(DVDProject* project, DVDOID target, const QString& propertyName, const QString& value)
{
    if (!project || !project->getDataDispatcher() || !isValidOID(target))
        return;
    auto m = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_PERSNAME, 0, target);
    m->appendNSStringValue(propertyName);
    m->appendNSStringValue(value);
    project->getDataDispatcher()->sendMessage(m.get());
}
} // namespace

// ---- Base ----

QString DVDFileReference::description() const
{
    return QStringLiteral("DVDFileReference{File='%1'}").arg(filename());
}

bool DVDFileReference::isEqual(const DVDFileReference& other) const
{
    return filename() == other.filename();
}

size_t DVDFileReference::hash() const
{
    return qHash(filename());
}

std::optional<DVDFileReference::Set>
DVDFileReference::invalidSubsetOf(const std::vector<std::shared_ptr<DVDFileReference>>& references)
{
    Set invalid;
    for (const auto& r : references)
        if (r && !r->checkValidity())
            invalid.insert(r);
    if (invalid.empty())
        return std::nullopt;
    return invalid;
}

std::optional<DVDFileReference::Set> DVDFileReference::invalidSubsetOf(const Set& references)
{
    return invalidSubsetOf(std::vector<std::shared_ptr<DVDFileReference>>(references.begin(), references.end()));
}

// ---- Asset ----

DVDAssetFileP* DVDFileReferenceForAsset::asset() const
{
    return dynamic_cast<DVDAssetFileP*>(objectIn(project(), mAssetOID));
}

QString DVDFileReferenceForAsset::filename() const
{
    const DVDAssetFileP* a = asset();
    return a ? a->getAssetFileName() : QString();
}

void DVDFileReferenceForAsset::setFilename(const QString& path)
{
    sendStringChange(project(), mAssetOID, kAssetFileProperty, path);
}

bool DVDFileReferenceForAsset::checkValidity()
{
    DVDAssetFileP* a = asset();
    return isValidOID(mAssetOID) && a && a->checkAssetValidity();
}

bool DVDFileReferenceForAsset::valid() const
{
    const DVDAssetFileP* a = asset();
    return !a || a->isValid();
}

QString DVDFileReferenceForAsset::description() const
{
    return QStringLiteral("DVDFileReferenceForAsset{File='%1'}").arg(filename());
}

bool DVDFileReferenceForAsset::isEqual(const DVDFileReference& other) const
{
    if (typeid(other) != typeid(*this) || !DVDFileReference::isEqual(other))
        return false;
    return static_cast<const DVDFileReferenceForAsset&>(other).mAssetOID == mAssetOID;
}

// ---- Property ----

QString DVDFileReferenceForProperty::filename() const
{
    const Tarnelobject* o = objectIn(project(), mObjectOID);
    const DVDProperty* p = o ? o->getPropertyByNameNS(Tarnelobject::kInspectList, mPropertyName) : nullptr;
    return p ? p->getNSStringValue() : QString();
}

void DVDFileReferenceForProperty::setFilename(const QString& path)
{
    sendStringChange(project(), mObjectOID, mPropertyName, path);
}

bool DVDFileReferenceForProperty::valid() const
{
    const QString path = filename();
    if (path.isEmpty())
        return false;
    // Symbolic links stand for alias files here: the reference is good when its end exists.
    return QFileInfo::exists(FileUtils::resolveAliasPath(path));
}

QString DVDFileReferenceForProperty::description() const
{
    const Tarnelobject* o = objectIn(project(), mObjectOID);
    return QStringLiteral("DVDFileReferenceForProperty{File='%1',Property='%2' on object '%3'}")
        .arg(filename(), mPropertyName, o ? o->getName() : QString());
}

bool DVDFileReferenceForProperty::isEqual(const DVDFileReference& other) const
{
    if (typeid(other) != typeid(*this) || !DVDFileReference::isEqual(other))
        return false;
    const auto& o = static_cast<const DVDFileReferenceForProperty&>(other);
    return o.mObjectOID == mObjectOID && o.mPropertyName == mPropertyName;
}
