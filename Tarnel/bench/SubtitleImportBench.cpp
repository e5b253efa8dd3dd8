// Subtitle script import against the line count: a script of N subtitles (text, two lines each, one
// second apart) imported into the subtitle stream of a new NTSC track, as the Import Subtitles command
// does, timed for each N. The peer is ffmpeg reading the same subtitles as SRT, timed in the same run.
//   subtitle-import-bench [--save FOLDER] [lines ...]      (default 4000 8000 16000)
// The last column is the deletion of the imported disc, as a project's close deletes it.
// --save keeps each imported project as FOLDER/subs<N>.qavproj, for comparing what an import makes.
#include "BenchSupport.h"

#include "DVDUtils/Subtitles/CSubTitleImporter.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "DataObjects/Tracks/DVDTrackArray.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/MainThread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

QString timeCode(int second, int frame)
{
    return QStringLiteral("%1:%2:%3:%4")
        .arg(second / 3600, 2, 10, QLatin1Char('0'))
        .arg(second / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(second % 60, 2, 10, QLatin1Char('0'))
        .arg(frame, 2, 10, QLatin1Char('0'));
}

QString srtTime(int second, int millis)
{
    return QStringLiteral("%1:%2:%3,%4")
        .arg(second / 3600, 2, 10, QLatin1Char('0'))
        .arg(second / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(second % 60, 2, 10, QLatin1Char('0'))
        .arg(millis, 3, 10, QLatin1Char('0'));
}

bool writeScripts(const QString& script, const QString& srt, int lines)
{
    QByteArray stl = "$TapeOffset = FALSE\n$FontName = Helvetica\n$FontSize = 28\n";
    QByteArray subrip;
    for (int i = 0; i < lines; ++i) {
        const QString text = QStringLiteral("Subtitle number %1|second line of it").arg(i + 1);
        stl += (timeCode(i, 0) + u',' + timeCode(i, 20) + u',' + text + u'\n').toUtf8();
        subrip += QStringLiteral("%1\n%2 --> %3\n%4\n\n")
                      .arg(i + 1)
                      .arg(srtTime(i, 0), srtTime(i, 666), QString(text).replace(u'|', u'\n'))
                      .toUtf8();
    }
    QFile a(script), b(srt);
    return a.open(QIODevice::WriteOnly) && a.write(stl) == stl.size() && b.open(QIODevice::WriteOnly) &&
           b.write(subrip) == subrip.size();
}

// Seconds for one import into a new track, or a negative number when the import failed; the
// deletion of the imported disc (what a project's close does) is timed into deleteSeconds.
double importSeconds(const QString& script, int lines, const QString& saveAs, double& deleteSeconds)
{
    auto project = DVDProject::createProject();
    project->createNewEmptyDisk();
    DVDDiskInterface(*project).setNTSC(1);
    auto* tracks = dynamic_cast<DVDTrackArray*>(project->getDisk()->getDVDTrackArray());
    auto* track = tracks ? dynamic_cast<DVDTrack*>(project->getObjectByID(
                               MethodsFromInterfaceLayer(*project).sendAddChild(tracks->getID())))
                         : nullptr;
    if (!track)
        return -1;
    track->createEmptyStreamsFor();
    Platform::EndOfTurnQueue::instance().drain();
    DVDStream* stream = track->getSubtitleStream(0);
    if (!stream)
        return -1;
    CSubTitleImporter importer(project.get(), 0);
    QElapsedTimer timer;
    timer.start();
    const int32_t status = importer.ImportFromFile(script, stream->getID());
    Platform::EndOfTurnQueue::instance().drain();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const bool complete = status == 0 && stream->numberOfClips() == uint32_t(lines);
    if (!complete)
        std::fprintf(stderr, "import of %d lines: status %08x, %u clips\n", lines, uint32_t(status),
                     stream->numberOfClips());
    if (complete && !saveAs.isEmpty() && !DVDProjectStore(*project).saveProjectData(saveAs)) {
        std::fprintf(stderr, "cannot save %s\n", qPrintable(saveAs));
        return -1;
    }
    QElapsedTimer deletion;
    deletion.start();
    project->getDisk()->deleteRecursive();
    Platform::EndOfTurnQueue::instance().drain();
    deleteSeconds = double(deletion.nsecsElapsed()) / 1e9;
    return complete ? seconds : -1;
}

double ffmpegSeconds(const QString& srt)
{
    QElapsedTimer timer;
    timer.start();
    const std::string out = captureCommand("ffmpeg -v error -i '" + srt.toStdString() + "' -f srt -y /dev/null 2>&1; echo $?");
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    return out.size() >= 2 && out[out.size() - 2] == '0' ? seconds : -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<int> counts;
    QString saveFolder;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--save" && i + 1 < argc)
            saveFolder = QString::fromLocal8Bit(argv[++i]);
        else
            counts << std::atoi(argv[i]);
    }
    if (counts.isEmpty())
        counts = {4000, 8000, 16000};
    QTemporaryDir dir;
    int result = 0;
    std::printf("%8s %12s %12s %8s %12s\n", "lines", "import s", "ffmpeg s", "ratio", "delete s");
    for (int lines : counts) {
        const QString script = dir.filePath(QStringLiteral("subs%1.stl").arg(lines));
        const QString srt = dir.filePath(QStringLiteral("subs%1.srt").arg(lines));
        if (lines <= 0 || !writeScripts(script, srt, lines))
            return 2;
        const QString saveAs =
            saveFolder.isEmpty() ? QString() : saveFolder + QStringLiteral("/subs%1.qavproj").arg(lines);
        double deletion = 0;
        const double ours = importSeconds(script, lines, saveAs, deletion);
        const double theirs = ffmpegSeconds(srt);
        if (ours < 0)
            result = 1;
        std::printf("%8d %12.3f %12.3f %8.1f %12.3f\n", lines, ours, theirs, theirs > 0 ? ours / theirs : 0.0,
                    deletion);
    }
    return result;
}
