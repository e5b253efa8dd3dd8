// Importing a subtitle file into a subtitle stream, as the timeline's stream row and the subtitle
// clip tab do it, and the one alert that tells the author how it went.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QString>
#include <QStringList>

class VEZIProject;

struct VEZISubtitleImportResult {
    int32_t status = 0;  // the importer's status for the file
    uint16_t count = 0;  // the subtitles imported
    QStringList lines;   // every line the importer skipped or changed, with its reason
};

// Replaces the clips of `stream` with the subtitles of the file at `path`.
VEZISubtitleImportResult importSubtitleFileIntoStream(VEZIProject& project, DVDOID stream, const QString& path);

// The alert's text: the file's name and how many subtitles it gave, why nothing was imported where
// that is so, and each skipped line with its reason.
QString subtitleImportReport(const QString& path, const VEZISubtitleImportResult& result);

// Imports the file and shows its report in one alert; answers the number of subtitles imported.
uint16_t importSubtitleFileAndReport(VEZIProject& project, DVDOID stream, const QString& path);
