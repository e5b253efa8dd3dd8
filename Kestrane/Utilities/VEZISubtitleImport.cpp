#include "Utilities/VEZISubtitleImport.h"

#include "DVDUtils/Subtitles/DVDSubTitleImporter.h"
#include "DataObjects/OZRTextReporter.h"
#include "DataObjects/VEZIProject.h"
#include "ErrorManagement/SkippedLines.h"
#include "Runtime/Bundle.h"
#include "Runtime/Format.h"
#include "VEZIShellPanels.h"

#include <QFileInfo>

namespace {

QString subtitleImportText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString::fromLatin1(key), QStringLiteral("AppGeneral"));
}

} // namespace

VEZISubtitleImportResult importSubtitleFileIntoStream(VEZIProject& project, DVDOID stream, const QString& path)
{
    DVDSubTitleImporter importer(&project, 0);
    project.setWhileImportingIntoProject();
    VEZISubtitleImportResult result;
    result.status = importer.importFromFile(path, stream);
    project.clearWhileImportingIntoProject(stream);
    result.count = importer.getNumImportedSubtitles();
    result.lines = importer.messages();
    return result;
}

QString subtitleImportReport(const QString& path, const VEZISubtitleImportResult& result)
{
    // A file of another kind: the importer's answer says what it is and what is read.
    if (result.status == STIMPORT_FOREIGN_FORMAT_ERR)
        return result.lines.join(u'\n');
    const QString name = QFileInfo(path).fileName();
    QString message;
    if (result.count == 0)
        message = Platform::stringWithFormat(subtitleImportText("NoSubtitleImportedMessage"), name);
    else if (result.count == 1)
        message = Platform::stringWithFormat(subtitleImportText("OneSubtitleImportedMessage"), int(result.count), name);
    else
        message = Platform::stringWithFormat(subtitleImportText("ManySubtitlesImportedMessage"), int(result.count), name);
    // Why nothing came of the file, in words.
    if (result.count == 0 && result.status != 0) {
        if (const QString why = OZRTextReporter::mapErrCodeToNSString(uint32_t(result.status)); !why.isEmpty())
            message += u' ' + why;
    }
    if (const QString skipped = skippedLinesText(result.lines); !skipped.isEmpty())
        message += QStringLiteral("\n\n") + skipped;
    return message;
}

uint16_t importSubtitleFileAndReport(VEZIProject& project, DVDOID stream, const QString& path)
{
    const VEZISubtitleImportResult result = importSubtitleFileIntoStream(project, stream, path);
    VEZIShellPanels::shared().runAlert(VEZIAlert{subtitleImportText("SubtitleImporter"), subtitleImportReport(path, result),
                                                 {subtitleImportText("OK")}});
    return result.count;
}
