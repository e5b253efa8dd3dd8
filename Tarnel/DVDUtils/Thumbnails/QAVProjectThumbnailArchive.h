// The thumbnails of a project kept in its bundle between sessions: when the project is saved, the
// entries of the two shared thumbnail caches that belong to its objects are archived into the
// bundle's "Thumbnails" folder (each file through a temporary file and a rename); when it opens, the
// archives are read back, re-keyed to the loaded project's assets and added to the shared caches.
// A missing archive is nothing to load; a damaged one is ignored with a log line and never keeps the
// project from opening.
//
//   QAVProjectThumbnailArchive::save(project, bundlePath);   // after the project data was written
//   QAVProjectThumbnailArchive::load(project, bundlePath);   // after the project was loaded
#pragma once

#include <QString>
#include <cstddef>

class DVDProject;

class QAVProjectThumbnailArchive {
public:
    static inline const QString kDefaultCacheFile = QStringLiteral("ThumbnailCache.archive");
    static inline const QString kHiResCacheFile = QStringLiteral("HiResPictureCache.archive");

    // False when an archive could not be written (logged; the project's save is not affected).
    static bool save(DVDProject& project, const QString& bundle);
    // The number of entries added to the shared caches.
    static size_t load(DVDProject& project, const QString& bundle);
};
