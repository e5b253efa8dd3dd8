#include "DVDUtils/Thumbnails/QAVProjectThumbnailArchive.h"

#include "DVDUtils/Thumbnails/ThumbnailCache.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProjectBundle.h"
#include "Runtime/Log.h"

#include <QDir>
#include <QFileInfo>

namespace {

struct CacheFile {
    std::shared_ptr<ThumbnailCache> (*cache)();
    const QString& name;
};

const CacheFile kFiles[] = {
    {&ThumbnailCache::defaultCache, QAVProjectThumbnailArchive::kDefaultCacheFile},
    {&ThumbnailCache::defaultHiResPictureCache, QAVProjectThumbnailArchive::kHiResCacheFile},
};

QString archivePath(const QString& bundle, const QString& name)
{
    return QDir(DVDProjectBundle::thumbnailPath(bundle)).filePath(name);
}

} // namespace

bool QAVProjectThumbnailArchive::save(DVDProject& project, const QString& bundle)
{
    if (bundle.isEmpty())
        return false;
    // Only what this project shows: the caches are shared by every open project.
    const auto ours = [&project](const CachedImage& entry) {
        return entry.getObjectID() != 0 && project.getObjectByID(entry.getObjectID()) != nullptr;
    };
    bool ok = true;
    for (const CacheFile& file : kFiles) {
        const QString path = archivePath(bundle, file.name);
        QString error;
        // Inside the bundle only (a missing folder is made there): never through a link. A cache, made
        // again from the media when lost: not waited for on the disk.
        if (!DVDProjectBundle::writeBundleFile(bundle, DVDProjectBundle::resourceItemName(QStringLiteral("Thumbnails/") + file.name),
                                               file.cache()->copyWithEntries(ours)->archivedData(), &error,
                                               Platform::WriteSync::None)) {
            Platform::systemLog(QStringLiteral("The thumbnails of the project could not be saved to %1: %2").arg(path, error));
            ok = false;
        }
    }
    return ok;
}

size_t QAVProjectThumbnailArchive::load(DVDProject& project, const QString& bundle)
{
    if (bundle.isEmpty())
        return 0;
    size_t added = 0;
    for (const CacheFile& file : kFiles) {
        const QString path = archivePath(bundle, file.name);
        if (!QFileInfo::exists(path))
            continue;
        QString error;
        const std::shared_ptr<ThumbnailCache> saved = ThumbnailCache::readFromFile(path, &error);
        if (!saved) {
            Platform::systemLog(QStringLiteral("The saved thumbnails %1 are ignored: %2").arg(path, error));
            continue;
        }
        saved->postProcess(project);
        added += file.cache()->addEntriesFrom(*saved);
    }
    return added;
}
