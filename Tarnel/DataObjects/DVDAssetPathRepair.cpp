#include "DataObjects/DVDAssetPathRepair.h"

#include "CoreUtils/CollectionAddition.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/adapter/DVDPathInterface.h"

#include <QDir>

QStringList DVDAssetPathRepair::pathComponents(const QString& path)
{
    QStringList parts = QDir::cleanPath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (path.startsWith(QLatin1Char('/')))
        parts.prepend(QStringLiteral("/"));
    return parts;
}

QString DVDAssetPathRepair::pathWithComponents(const QStringList& components)
{
    if (components.isEmpty())
        return QString();
    if (components.first() == QStringLiteral("/"))
        return QStringLiteral("/") + components.mid(1).join(QLatin1Char('/'));
    return components.join(QLatin1Char('/'));
}

void DVDAssetPathRepair::_cleanUpRelativPathInformation()
{
    m_oldBase.clear();
    m_newBase.clear();
}

void DVDAssetPathRepair::_setRelativPathInformation(const QString& storedPath, const QString& currentPath)
{
    _cleanUpRelativPathInformation();
    if (storedPath.isEmpty() || currentPath.isEmpty() || storedPath == currentPath)
        return;
    QStringList oldFolder = pathComponents(storedPath);
    QStringList newFolder = pathComponents(currentPath);
    if (!oldFolder.isEmpty())
        oldFolder.removeLast();
    if (!newFolder.isEmpty())
        newFolder.removeLast();
    const uint32_t same = getStartIndexOfSameTail(oldFolder, &newFolder);
    m_oldBase = oldFolder.mid(0, oldFolder.size() - same);
    m_newBase = newFolder.mid(0, newFolder.size() - same);
    if (m_oldBase.isEmpty() && m_newBase.isEmpty())
        _cleanUpRelativPathInformation();
}

DVDFileReferenceSet DVDAssetPathRepair::_resolveMissingAssetsRelativeToProject(Tarnelobject* disk) const
{
    DVDFileReferenceSet references;
    if (!disk)
        return references;
    disk->getUsedMissingAssets(&references);
    if (auto* d = dynamic_cast<DVDDisk*>(disk))
        if (auto* assets = dynamic_cast<DVDAssetArray*>(d->getDVDAssetArray())) {
            std::vector<std::shared_ptr<DVDFileReference>> invalid;
            assets->getInvalidAssets(&invalid);
            for (const auto& reference : invalid)
                references.insert(reference);
        }
    if (m_oldBase.isEmpty() && m_newBase.isEmpty())
        return references;
    for (const auto& reference : references) {
        const auto moved = arrayByReplacingStart(pathComponents(reference->filename()), &m_oldBase, &m_newBase);
        if (moved)
            reference->setFilename(pathWithComponents(*moved));
    }
    return references;
}

qsizetype DVDAssetPathRepair::_indexOfTovarinSpecificPathSegment(const QStringList& components)
{
    for (int32_t kind = DVDPathInterface::kShapes; kind <= DVDPathInterface::kTransitions; ++kind) {
        const qsizetype i = components.indexOf(DVDPathInterface::subPathOfType(kind));
        if (i >= 0)
            return i;
    }
    return -1;
}

QStringList DVDAssetPathRepair::elementLocations()
{
    const QString candidates[] = {DVDPathInterface::userDefinedStockElementsPathForType(0),
                                  DVDPathInterface::userDefinedCustomElementsPathForType(0),
                                  DVDPathInterface::getFactoryDefaultStockElementsFolderForType(0),
                                  DVDPathInterface::localApplicationSupportPath(0),
                                  DVDPathInterface::userApplicationSupportPath(0),
                                  DVDPathInterface::applicationResourcePath(0)};
    QStringList locations;
    for (const QString& path : candidates)
        if (!path.isEmpty())
            locations.append(path);
    return locations;
}

void DVDAssetPathRepair::_resolveMissingAssetsRelativeToStockAndCustomLocations(const DVDFileReferenceSet& invalid)
{
    const QStringList locations = elementLocations();
    for (const auto& reference : invalid) {
        const QString before = reference->filename();
        const QStringList components = pathComponents(before);
        const qsizetype i = _indexOfTovarinSpecificPathSegment(components);
        if (i < 0)
            continue;
        const QStringList tail = components.mid(i);
        bool found = false;
        for (const QString& location : locations) {
            reference->setFilename(pathWithComponents(pathComponents(location) + tail));
            if (reference->checkValidity()) {
                found = true;
                break;
            }
        }
        if (!found)
            reference->setFilename(before);
    }
}
