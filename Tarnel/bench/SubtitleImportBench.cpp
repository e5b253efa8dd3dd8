// Subtitle script import against the line count: a script of N subtitles (text, two lines each, half
// a second apart) imported into the subtitle stream of a new NTSC track, as the Import Subtitles command
// does (the project marked as importing while it runs, the durations worked out after), timed for each
// N. The peer is ffmpeg reading the same subtitles as SRT, timed in the same run. Then the project is
// saved, opened again and closed (its disc deleted), each timed; the peer of the save and open is
// plistutil converting the saved object data to XML (a real parse and write of the same list).
//   subtitle-import-bench [--save FOLDER] [--markers] [lines ...]      (default 4000 8000 16000)
// --markers: the track gets N cell markers (a second apart, placed as a project's loader places them)
// instead of subtitles; no import, no ffmpeg.
// --save keeps each project as FOLDER/subs<N>.qavproj (markers<N>.qavproj), for comparing what is made.
// --made-only stops after the making (no save, open or close), for a heap profiler's peak to be the model's.
// "KB each" is the heap the making left allocated (malloc's own count, which the machine's load does not
// move) over the count.
#include "BenchSupport.h"

#include "DVDUtils/Subtitles/CSubTitleImporter.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/TarnelobjectArray.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "DataObjects/Tracks/DVDTrackArray.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/MainThread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>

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
    // Half a second apart, each a third of a second long: 128,000 of them fit into the day a time
    // code can name.
    for (int i = 0; i < lines; ++i) {
        const QString text = QStringLiteral("Subtitle number %1|second line of it").arg(i + 1);
        const int second = i / 2, frame = i % 2 * 15;
        stl += (timeCode(second, frame) + u',' + timeCode(second, frame + 10) + u',' + text + u'\n').toUtf8();
        subrip += QStringLiteral("%1\n%2 --> %3\n%4\n\n")
                      .arg(i + 1)
                      .arg(srtTime(second, frame * 1000 / 30), srtTime(second, (frame + 10) * 1000 / 30),
                           QString(text).replace(u'|', u'\n'))
                      .toUtf8();
    }
    QFile a(script), b(srt);
    return a.open(QIODevice::WriteOnly) && a.write(stl) == stl.size() && b.open(QIODevice::WriteOnly) &&
           b.write(subrip) == subrip.size();
}

struct Figures {
    double made = -1, save = -1, open = -1, close = -1, peer = -1;
    long madeGrowthMB = -1; // the peak resident size's rise over the making's start
    double heldKBEach = -1;  // the heap the making left allocated, a subtitle (or marker)
};

// One figure of /proc/self/status, in kB; "VmHWM" restarts from the present size when the
// process's reference bits are cleared.
long statusKB(const QByteArray& key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLong();
    return -1;
}

long restartPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
    return statusKB("VmRSS");
}

// The project of N subtitles (or markers) made, saved into folder, opened again and closed.
Figures runOne(const QString& script, int lines, bool markers, const QString& bundle, bool madeOnly)
{
    Figures f;
    auto project = DVDProject::createProject();
    project->createNewEmptyDisk();
    DVDDiskInterface(*project).setNTSC(1);
    auto* tracks = dynamic_cast<DVDTrackArray*>(project->getDisk()->getDVDTrackArray());
    auto* track = tracks ? dynamic_cast<DVDTrack*>(project->getObjectByID(
                               MethodsFromInterfaceLayer(*project).sendAddChild(tracks->getID())))
                         : nullptr;
    if (!track)
        return f;
    track->createEmptyStreamsFor();
    Platform::EndOfTurnQueue::instance().drain();
    DVDStream* stream = track->getSubtitleStream(0);
    auto* markerFolder = dynamic_cast<TarnelobjectArray*>(track->getMarkerFolder());
    if (!stream || !markerFolder)
        return f;
    const long startKB = restartPeak();
    const size_t heldAtStart = mallinfo2().uordblks;
    QElapsedTimer timer;
    timer.start();
    bool complete = false;
    if (markers) {
        // Placed as the loader places a project's markers: the project marked as loading, each marker
        // under the name it was saved with (a marker without a name is given the first free one,
        // which is a search of the folder's names for each).
        project->setLoading(true);
        for (int i = 0; i < lines; ++i)
            markerFolder->addCreatedChild(DVDMarker::createMarker(project.get(), QStringLiteral("Marker %1").arg(i + 2),
                                                                  markerFolder, uint64_t(i + 1) * 27000000,
                                                                  1u << DVDMarker::kCellBit));
        project->setLoading(false);
        Platform::EndOfTurnQueue::instance().drain();
        complete = markerFolder->getNumChildren() >= uint32_t(lines);
    } else {
        CSubTitleImporter importer(project.get(), 0);
        project->setWhileImportingIntoProject();
        const int32_t status = importer.ImportFromFile(script, stream->getID());
        project->clearWhileImportingIntoProject(stream->getID());
        Platform::EndOfTurnQueue::instance().drain();
        complete = status == 0 && stream->numberOfClips() == uint32_t(lines);
        if (!complete)
            std::fprintf(stderr, "import of %d lines: status %08x, %u clips\n", lines, uint32_t(status),
                         stream->numberOfClips());
    }
    const double made = double(timer.nsecsElapsed()) / 1e9;
    f.madeGrowthMB = (statusKB("VmHWM") - startKB) / 1024;
    f.heldKBEach = (double(mallinfo2().uordblks) - double(heldAtStart)) / 1024.0 / lines;
    if (madeOnly) {
        if (complete)
            f.made = made;
        return f;
    }
    timer.restart();
    if (!complete || !DVDProjectStore(*project).saveProjectData(bundle)) {
        std::fprintf(stderr, "%d: not made or not saved\n", lines);
        return f;
    }
    f.save = double(timer.nsecsElapsed()) / 1e9;
    project->getDisk()->deleteRecursive();
    Platform::EndOfTurnQueue::instance().drain();
    project.reset();

    const QString objectData = bundle + QStringLiteral("/Contents/Resources/ObjectDataB");
    timer.restart();
    const int peerStatus = QProcess::execute(QStringLiteral("plistutil"),
                                             {QStringLiteral("-i"), objectData, QStringLiteral("-o"),
                                              bundle + QStringLiteral(".xml"), QStringLiteral("-f"), QStringLiteral("xml")});
    if (peerStatus == 0)
        f.peer = double(timer.nsecsElapsed()) / 1e9;
    QFile::remove(bundle + QStringLiteral(".xml"));

    auto opened = DVDProject::createProject();
    timer.restart();
    {
        DVDProjectStore store(*opened);
        const auto data = DVDProjectStore::readProjectData(bundle);
        if (!data || !store.loadProjectData(bundle, *data) || !opened->getDisk()) {
            std::fprintf(stderr, "%d: the saved project did not open\n", lines);
            return f;
        }
    }
    Platform::EndOfTurnQueue::instance().drain();
    f.open = double(timer.nsecsElapsed()) / 1e9;
    timer.restart();
    opened->getDisk()->deleteRecursive();
    Platform::EndOfTurnQueue::instance().drain();
    f.close = double(timer.nsecsElapsed()) / 1e9;
    f.made = made;
    return f;
}

// ffmpeg reading the SRT form of the same subtitles: its wall time and its peak resident size.
double ffmpegSeconds(const QString& srt, long& peakMB)
{
    QElapsedTimer timer;
    timer.start();
    const std::string out = captureCommand("/usr/bin/time -f 'peak %M' ffmpeg -v error -i '" + srt.toStdString() +
                                           "' -f srt -y /dev/null 2>&1; echo $?");
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const auto peak = out.rfind("peak ");
    peakMB = peak == std::string::npos ? -1 : std::atol(out.c_str() + peak + 5) / 1024;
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
    bool markers = false, madeOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--save" && i + 1 < argc)
            saveFolder = QString::fromLocal8Bit(argv[++i]);
        else if (QByteArray(argv[i]) == "--markers")
            markers = true;
        else if (QByteArray(argv[i]) == "--made-only")
            madeOnly = true;
        else
            counts << std::atoi(argv[i]);
    }
    if (counts.isEmpty())
        counts = {4000, 8000, 16000};
    QTemporaryDir dir;
    int result = 0;
    std::printf("%8s %10s %10s %7s %8s %8s %8s %9s %9s %9s %11s\n", "count", markers ? "make s" : "import s",
                markers ? "-" : "ffmpeg s", "ratio", "grow MB", markers ? "-" : "ffmpeg MB", "KB each", "save s",
                "open s", "close s", "plistutil s");
    for (int lines : counts) {
        const QString script = dir.filePath(QStringLiteral("subs%1.stl").arg(lines));
        const QString srt = dir.filePath(QStringLiteral("subs%1.srt").arg(lines));
        if (lines <= 0 || (!markers && !writeScripts(script, srt, lines)))
            return 2;
        const QString name = QStringLiteral("%1%2.qavproj").arg(markers ? "markers" : "subs").arg(lines);
        const QString bundle = (saveFolder.isEmpty() ? dir.path() : saveFolder) + u'/' + name;
        const Figures f = runOne(script, lines, markers, bundle, madeOnly);
        long theirPeakMB = 0;
        const double theirs = markers ? 0 : ffmpegSeconds(srt, theirPeakMB);
        if (f.made < 0 || (!madeOnly && f.close < 0))
            result = 1;
        std::printf("%8d %10.3f %10.3f %7.1f %8ld %8ld %8.2f %9.3f %9.3f %9.3f %11.3f\n", lines, f.made, theirs,
                    theirs > 0 ? f.made / theirs : 0.0, f.madeGrowthMB, theirPeakMB, f.heldKBEach, f.save, f.open,
                    f.close, f.peer);
        std::fflush(stdout);
    }
    return result;
}
