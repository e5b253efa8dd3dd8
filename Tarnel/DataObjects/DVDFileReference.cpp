#include "DataObjects/DVDFileReference.h"

#include "CoreUtils/FileUtils.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include <QFileInfo>
#include <QHash>
#include <typeinfo>

namespace {
const QString kFileProperty = QStringLiteral("File");
} // namespace

bool DVDFileReference::isEqual(const DVDFileReference& other) const
{
    return filename() == other.filename();
}

size_t DVDFileReference::hash() const
{
    return size_t(qHash(filename()));
}

QString DVDFileReference::description() const
{
    return QStringLiteral("DVDFileReference{File='%1'}").arg(filename());
}

// ---- Asset ----

std::shared_ptr<DVDFileReferenceForAsset> DVDFileReferenceForAsset::fileReferenceForAsset(DVDOID assetOID,
                                                                                          DVDProject* project)
{
    return std::make_shared<DVDFileReferenceForAsset>(project, assetOID);
}

QString DVDFileReferenceForAsset::filename() const
{
    return project() ? MethodsFromInterfaceLayer(*project()).getAssetFileName(mAssetOID) : QString();
}

void DVDFileReferenceForAsset::setFilename(const QString& path)
{
    if (project())
        MethodsFromInterfaceLayer(*project()).setNSStringProperty(mAssetOID, kFileProperty, path);
}

bool DVDFileReferenceForAsset::checkValidity() const
{
    if (!isValidOID(mAssetOID) || !project())
        return false;
    MethodsFromInterfaceLayer adapter(*project());
    Tarnelobject* asset = adapter.isAsset(mAssetOID) ? adapter.getDataObject(mAssetOID) : nullptr;
    if (!asset)
        return false;
    // The asset's own validity check looks at its file again.
    asset->checkValidity();
    return asset->isValid();
}

bool DVDFileReferenceForAsset::valid() const
{
    if (!project())
        return true;
    MethodsFromInterfaceLayer adapter(*project());
    if (!adapter.isAsset(mAssetOID))
        return true;
    const Tarnelobject* asset = adapter.getDataObject(mAssetOID);
    return !asset || asset->isValid();
}

bool DVDFileReferenceForAsset::isEqual(const DVDFileReference& other) const
{
    return sameClass(other) && DVDFileReference::isEqual(other) &&
           static_cast<const DVDFileReferenceForAsset&>(other).mAssetOID == mAssetOID;
}

QString DVDFileReferenceForAsset::description() const
{
    return QStringLiteral("DVDFileReferenceForAsset{File='%1'}").arg(filename());
}

// ---- Property ----

std::shared_ptr<DVDFileReferenceForProperty> DVDFileReferenceForProperty::fileReferenceOnObject(
    DVDOID objectOID, const QString& propertyName, DVDProject* project)
{
    return std::make_shared<DVDFileReferenceForProperty>(project, objectOID, propertyName);
}

QString DVDFileReferenceForProperty::filename() const
{
    if (!project())
        return QString();
    MethodsFromInterfaceLayer adapter(*project());
    // A reference whose object has gone names no file (and is no programming error).
    return adapter.getDataObject(mObjectOID) ? adapter.getNSStringProperty(mObjectOID, mPropertyName) : QString();
}

void DVDFileReferenceForProperty::setFilename(const QString& path)
{
    if (project())
        MethodsFromInterfaceLayer(*project()).setNSStringProperty(mObjectOID, mPropertyName, path);
}

bool DVDFileReferenceForProperty::valid() const
{
    const QString path = filename();
    if (path.isEmpty())
        return false;
    // Symbolic links stand for alias files here: the reference is good when its end exists.
    return QFileInfo::exists(FileUtils::resolveAliasPath(path));
}

bool DVDFileReferenceForProperty::isEqual(const DVDFileReference& other) const
{
    if (!sameClass(other) || !DVDFileReference::isEqual(other))
        return false;
    const auto& o = static_cast<const DVDFileReferenceForProperty&>(other);
    return o.mObjectOID == mObjectOID && o.mPropertyName == mPropertyName;
}

QString DVDFileReferenceForProperty::description() const
{
    QString owner;
    if (project())
        owner = MethodsFromInterfaceLayer(*project()).getPropertyName(mObjectOID);
    return QStringLiteral("DVDFileReferenceForProperty{File='%1',Property='%2' on object '%3'}")
        .arg(filename(), mPropertyName, owner);
}

// ---- Set ----

bool DVDFileReferenceSet::insert(Item item)
{
    if (!item)
        return false;
    const size_t h = item->hash();
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_hashes[i] == h && m_items[i]->isEqual(*item))
            return false;
    m_items.push_back(std::move(item));
    m_hashes.push_back(h);
    return true;
}

bool DVDFileReferenceSet::contains(const DVDFileReference& reference) const
{
    const size_t h = reference.hash();
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_hashes[i] == h && m_items[i]->isEqual(reference))
            return true;
    return false;
}

std::optional<DVDFileReferenceSet> DVDFileReferenceSet::invalidSubsetOf(const DVDFileReferenceSet& references)
{
    DVDFileReferenceSet invalid;
    for (const Item& item : references)
        if (!item->checkValidity())
            invalid.insert(item);
    if (invalid.isEmpty())
        return std::nullopt;
    return invalid;
}
