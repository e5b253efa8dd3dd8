// The subtitle importer the user interface holds: one per file, over the project's message client.
//
//   DVDSubTitleImporter importer(project.get(), 0);
//   if (importer.importFromFile(path, streamID) != 0) ... importer.messages() ...
#pragma once

#include "DVDUtils/Subtitles/CSubTitleImporter.h"

#include <QStringList>
#include <memory>

class DVDSubTitleImporter {
public:
    DVDSubTitleImporter(DVDMessageClient* client, uint64_t scrOffset);
    ~DVDSubTitleImporter();

    // The file types the open panel and the drop targets accept (all four lists are the same).
    static QStringList unfilteredFileTypes();
    static QStringList fileTypes() { return unfilteredFileTypes(); }
    static QStringList unfilteredPasteboardTypes() { return unfilteredFileTypes(); }
    static QStringList pasteboardTypes() { return unfilteredFileTypes(); }
    // The open panels' filters: the file types read, named, then every file (a script may have
    // any name).
    static QStringList nameFilters();

    // SUBTITLE_IMPORT_ERR without an importer, else the importer's status.
    int32_t importFromFile(const QString& path, DVDOID stream);
    uint16_t getNumImportedSubtitles() const;
    QStringList messages() const;
    CSubTitleImporter* importer() const { return mSubtitleImporter.get(); }

private:
    std::unique_ptr<CSubTitleImporter> mSubtitleImporter;
};
