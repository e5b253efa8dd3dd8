// A dual-layer disc at full size, built and formatted as the application does it, stage by stage.
// The project is made at bench time through the model's adapters: a PAL track of N minutes of MPEG-2
// (a one-minute loop that ffmpeg encodes, placed once a minute), eight AC-3 streams (a one-minute tone
// each, placed the same way), 32 subtitle streams imported from text scripts (2,000 lines each for two
// hours), 99 chapters and a motion menu whose button plays the track. The Build command's compiler
// entry builds it into VIDEO_TS; the formatter document opens the built folder's layout file, as the
// formatter window does, and formats the folder into an image file as it says (a two-layer DVD-9 of
// opposite track path, the layer break at a cell start chosen automatically among the build's
// candidates).
// Each stage is timed with the write-back of its files (sync), next to a plain copy of the title-set
// files (`cp`, then sync) on the same disk; the peak resident size of each stage is measured from a
// reset. lsdvd reads the image and the built folder as a check.
//   SolvaneFullDiscBench WORK-FOLDER [--minutes 120] [--scales 0.25,0.5,1] [--keep] [--log]
// The media are kept in WORK-FOLDER/media and made again only when missing; each scale's folder and
// image are removed after it unless --keep.
#include "Compiler/CompilerInterface.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "DVDUtils/Subtitles/CSubTitleImporter.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/OZRContext.h"
#include "DataObjects/OZRTextReporter.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/MainThread.h"
#include "Runtime/UserDefaults.h"
#include "UDFBridge/UI/FormatterDocument.h"
#include "UDFBuilder/Formatter/CFormatterDevice.h"
#include "UDFBuilder/Formatter/CUDFDVDFormatter.h"
#include "Burning/Devices/COutputDevice.h"

#include "DiscBenchSupport.h"

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace mux_bench;

namespace {

constexpr int kAudioStreams = 8;
constexpr int kSubtitleStreams = 32;
constexpr int kChapters = 99;
constexpr int kLinesPerTwoHours = 2000;
constexpr uint64_t kSecond = 27000000; // DVD time per second
constexpr uint64_t kGop = kSecond * 12 / 25; // twelve PAL frames

bool run(const std::vector<std::string>& args)
{
    long ignored = 0;
    if (RunTimed(args, ignored) >= 0)
        return true;
    std::string line;
    for (const std::string& a : args)
        line += a + ' ';
    std::fprintf(stderr, "failed: %s\n", line.c_str());
    return false;
}

std::string timeCode(int centis)
{
    char text[32];
    const int seconds = centis / 100;
    // PAL frames: the script's time codes count 25 a second.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60,
                  (centis % 100) / 4);
    return text;
}

// The media, made once: the video loop, the eight tones, the menu's motion and its overlay.
struct Media {
    std::string loop, menu, overlay;
    std::vector<std::string> tones;
};

bool makeMedia(const fs::path& folder, Media& media)
{
    fs::create_directories(folder);
    media.loop = (folder / "loop.m2v").string();
    media.menu = (folder / "menu.m2v").string();
    media.overlay = (folder / "overlay.png").string();
    // A minute of moving pictures at 6 Mbit/s, closed GOPs of twelve, no scene-cut GOPs: any GOP start
    // may be a chapter.
    if (!fs::exists(media.loop) &&
        !run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=720x576:rate=25:duration=60",
              "-c:v", "mpeg2video", "-g", "12", "-bf", "2", "-flags", "+cgop", "-sc_threshold", "1000000000", "-b:v",
              "6M", "-minrate", "6M", "-maxrate", "6M", "-bufsize", "1835k", "-aspect", "16:9", "-f", "mpeg2video",
              media.loop}))
        return false;
    if (!fs::exists(media.menu) &&
        !run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "mandelbrot=size=720x576:rate=25", "-frames:v",
              "300", "-c:v", "mpeg2video", "-g", "12", "-bf", "2", "-flags", "+cgop", "-sc_threshold", "1000000000",
              "-b:v", "5M", "-maxrate", "8M", "-bufsize", "1835k", "-aspect", "16:9", "-f", "mpeg2video", media.menu}))
        return false;
    for (int a = 0; a < kAudioStreams; ++a) {
        media.tones.push_back((folder / ("tone" + std::to_string(a) + ".ac3")).string());
        if (!fs::exists(media.tones.back()) &&
            !run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                  "sine=frequency=" + std::to_string(220 * (a + 1)) + ":sample_rate=48000:duration=60", "-ac", "2",
                  "-c:a", "ac3", "-b:a", "192k", media.tones.back()}))
            return false;
    }
    if (!fs::exists(media.overlay)) {
        QImage picture(720, 576, QImage::Format_ARGB32);
        picture.fill(Qt::white);
        QPainter(&picture).fillRect(QRect(260, 420, 200, 60), Qt::black);
        if (!picture.save(QString::fromStdString(media.overlay)))
            return false;
    }
    return true;
}

// A subtitle script of `lines` two-line subtitles spread over `seconds`, each shown for two thirds of
// its slot; every stream's cues fall at the same times, as translations of one film's subtitles do.
bool writeScript(const fs::path& path, int stream, int lines, int seconds)
{
    std::string text = "$TapeOffset = FALSE\n$FontName = Helvetica\n$FontSize = 28\n";
    const int slot = seconds * 100 / lines; // centiseconds
    for (int i = 0; i < lines; ++i) {
        const int start = i * slot + 100;
        text += timeCode(start) + ',' + timeCode(start + slot * 2 / 3) + ",Stream " + std::to_string(stream + 1) +
                " line " + std::to_string(i + 1) + "|the second line of it\n";
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return f && std::fclose(f) == 0 && ok;
}

DVDOID importParsed(DVDProject& project, const std::string& path)
{
    DVDOID asset = 0, unused = 0;
    DVDAssetFolderInterface(project).newAssetInMainFolder(QString::fromStdString(path), &asset, &unused, 0, 0, false);
    if (auto* parsed = dynamic_cast<DVDAsset*>(MethodsFromInterfaceLayer(project).getDataObject(asset)))
        for (int i = 0; i < 4 && parsed->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++i)
            parsed->doParse();
    Platform::EndOfTurnQueue::instance().drain();
    return asset;
}

void endTurn() { Platform::EndOfTurnQueue::instance().drain(); }

// The project: one track of `minutes`, its streams, chapters and subtitles, and the motion menu.
bool makeProject(DVDProject& p, const Media& media, const fs::path& scripts, int minutes)
{
    DVDDiskInterface disc(p);
    disc.setNTSC(0);
    // A two-layer DVD-9, opposite track path, as the disc's inspector sets it.
    disc.setDiskMedia(5);
    disc.setDiskLayerType(1);
    disc.setTrackPathDirection(0);
    endTurn();
    const DVDOID loop = importParsed(p, media.loop);
    const DVDOID motion = importParsed(p, media.menu);
    const DVDOID overlay = importParsed(p, media.overlay);
    std::vector<DVDOID> tones;
    for (const std::string& tone : media.tones)
        tones.push_back(importParsed(p, tone));
    if (!loop || !motion || !overlay)
        return false;

    DVDTrackInterface tracks(p);
    DVDStreamInterface streams(p);
    const DVDOID track = disc.createTrack();
    tracks.createEmptyStreamsForTrack(track);
    disc.addCreatedTrack(track, ~0u);
    tracks.setTrackName(track, QStringLiteral("Feature"));
    tracks.PopulateTrackWithVideoAsset(track, loop, true, false);
    endTurn();
    const DVDOID video = tracks.getTrackVideoStreamID(track, 0);
    for (int m = 1; m < minutes; ++m)
        streams.newStreamClipAt(video, loop, uint64_t(m) * 60 * kSecond);
    for (int a = 0; a < kAudioStreams; ++a)
        for (int m = 0; m < minutes; ++m)
            streams.newStreamClipAt(tracks.getTrackAudioStreamID(track, uint32_t(a)), tones[size_t(a)],
                                    uint64_t(m) * 60 * kSecond);
    endTurn();
    // 98 more chapters, evenly spread and on GOP starts.
    const uint64_t length = uint64_t(minutes) * 60 * kSecond;
    for (int c = 1; c < kChapters; ++c)
        tracks.newTrackMarkerAt(track, length * uint64_t(c) / kChapters / kGop * kGop, 3);
    endTurn();

    const int lines = std::max(1, kLinesPerTwoHours * minutes / 120);
    for (int s = 0; s < kSubtitleStreams; ++s) {
        const fs::path script = scripts / ("stream" + std::to_string(s) + ".stl");
        if (!writeScript(script, s, lines, minutes * 60))
            return false;
        CSubTitleImporter importer(&p, 0);
        const int32_t status = importer.ImportFromFile(QString::fromStdString(script.string()),
                                                      tracks.getTrackSubtitleStreamID(track, uint32_t(s)));
        endTurn();
        if (status != 0) {
            std::fprintf(stderr, "subtitle import of stream %d: %08x\n", s + 1, uint32_t(status));
            return false;
        }
    }

    const DVDOID menu = disc.newMenu(~0u);
    endTurn();
    DVDMenuInterface menus(p);
    const DVDOID button = menus.newMenuButton(menu, -1);
    endTurn();
    DVDButtonInterface(p).setButtonRect(button, QRectF(260, 420, 200, 60));
    DVDButtonInterface(p).setButtonTarget(button, track);
    menus.setMenuVideoAssetID(menu, motion, 0);
    menus.setMenuSubpictureAssetID(menu, overlay, 0);
    tracks.setTrackEndTarget(track, menu);
    endTurn();
    return true;
}

uint64_t folderBytes(const fs::path& folder, const char* suffix = nullptr)
{
    uint64_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && (!suffix || entry.path().extension() == suffix))
            bytes += entry.file_size();
    return bytes;
}

// A stage's time and the process's peak resident size while it ran (and its growth over the start).
using Stage = BenchStage;

template <class Work>
Stage timed(Work&& work, bool& ok)
{
    ::sync();
    long base = 0;
    const double seconds = TimeStage(
        [&] {
            base = PeakKB();
            const bool done = work();
            ::sync();
            return done;
        },
        ok);
    const long peak = PeakKB();
    return {.seconds = seconds, .peakKB = peak, .growthKB = peak - base};
}

int countOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s WORK-FOLDER [--minutes 120] [--scales 0.25,0.5,1] [--keep] [--log]\n",
                     argv[0]);
        return 2;
    }
    const fs::path work = fs::absolute(argv[1]);
    int fullMinutes = 120;
    std::vector<double> scales{0.25, 0.5, 1.0};
    bool keep = false;
    bool printLog = false;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--minutes" && i + 1 < argc)
            fullMinutes = std::max(1, std::atoi(argv[++i]));
        else if (a == "--scales" && i + 1 < argc) {
            scales.clear();
            for (const QString& s : QString::fromLatin1(argv[++i]).split(QLatin1Char(',')))
                scales.push_back(s.toDouble());
        } else if (a == "--keep")
            keep = true;
        else if (a == "--log")
            printLog = true;
    }
    Media media;
    if (!makeMedia(work / "media", media))
        return 1;
    // The formatter's windowless run formats the build folder of the preferences (below); the user's own
    // is put back however the bench ends.
    const KeptBuildFolder keptBuildFolder;
    OZR::start();
    auto log = std::make_shared<KeptLog>();
    OZR::theContext()->setTextReporter(log);
    QTimer alerts;
    QObject::connect(&alerts, &QTimer::timeout, acceptAlerts);
    alerts.start(50);

    std::printf("%7s %7s | %9s %7s %6s | %8s %7s %6s %6s | %8s %7s %6s %6s | %7s | %s\n", "minutes", "VOB MB",
                "project s", "peak MB", "growth", "build s", "peak MB", "growth", "x copy", "image s", "peak MB", "growth",
                "x copy", "copy s", "layers, break (sector of blocks, candidates)");
    int result = 0;
    for (const double scale : scales) {
        const int minutes = std::max(1, int(fullMinutes * scale + 0.5));
        const fs::path folder = work / ("disc" + std::to_string(minutes));
        fs::remove_all(folder);
        fs::create_directories(folder / "scripts");
        const fs::path target = folder / "build";
        const std::string image = (folder / "disc.img").string();
        log->logString(QStringLiteral("---- %1 minutes").arg(minutes), 0, 0);

        auto project = DVDProject::createProject();
        project->createNewEmptyDisk();
        bool ok = false;
        const Stage made = timed([&] { return makeProject(*project, media, folder / "scripts", minutes); }, ok);
        if (!ok) {
            std::fprintf(stderr, "the project of %d minutes could not be made\n", minutes);
            return 1;
        }

        std::unique_ptr<CompilerInterface> compiler = CompilerInterface::createByClassName("DVDCompilerInterface");
        uint32_t status = 0;
        const Stage built = timed(
            [&] {
                // The log's times of the stage's start and of the build's return, to set its steps
                // against (the rest of the stage is the sync of its files).
                log->logString(QStringLiteral("---- build stage"), 0, 0);
                compiler->initWithParams(std::make_shared<DVDProjectCompileSource>(project),
                                         QString::fromStdString(target.string()), true, false, nullptr);
                status = compiler->doBuild();
                log->logString(QStringLiteral("---- build returned"), 0, 0);
                return status == 0;
            },
            ok);
        compiler.reset();
        if (!ok) {
            std::fprintf(stderr, "build failed: %08x\n%s\n", status, log->text().toLocal8Bit().constData());
            return 1;
        }
        const uint64_t vobBytes = folderBytes(target / "VIDEO_TS", ".VOB");
        // The formatter's windowless run formats the build folder of the preferences, which the
        // Build command leaves there.
        Platform::UserDefaults::standard().setString(QString::fromStdString(target.string()),
                                                     QStringLiteral("CompilerDirectory"));

        // The plain copy of the same files on the same disk.
        const Stage copied = timed([&] { return run({"cp", "-r", (target / "VIDEO_TS").string(), (folder / "copy").string()}); }, ok);
        fs::remove_all(folder / "copy");
        if (!ok)
            return 1;

        uint32_t layerBreak = 0, blocks = 0, layers = 0, candidates = 0;
        QString formatText;
        const Stage formatted = timed(
            [&] {
                // As the formatter window opens a built folder: its layout file gives the disc's
                // settings and the layer-break candidates; the break is chosen automatically.
                FormatterDocument doc;
                doc.setDoOnlyFormat(true);
                if (!doc.readFileAt(QString::fromStdString(target.string()))) {
                    formatText = QStringLiteral("no layout file in the build folder");
                    return false;
                }
                if (doc.record()->selectedLayerbreakTag() <= 0)
                    doc.record()->setSelectedLayerbreakTag(-1);
                layers = doc.record()->discLayerCount() == FourCC("TWO ") ? 2 : 1;
                candidates = uint32_t(doc.record()->layerbreakArray()->size());
                doc.setTransientParameters({{QStringLiteral("device"), QStringLiteral("Hard Drive")},
                                            {QStringLiteral("outputFormat"), QStringLiteral("Image")},
                                            {QStringLiteral("image"), QString::fromStdString(image)}});
                doc.doBurn(nullptr);
                formatText = doc.lastResultText();
                if (doc.formatter()) {
                    layerBreak = doc.formatter()->GetRecord()->GetLayerSwitchSector();
                    blocks = doc.formatter()->GetDiscBlockCount();
                }
                return doc.lastResult() == 0;
            },
            ok);
        if (!ok) {
            std::fprintf(stderr, "formatting failed: %s\n", formatText.toLocal8Bit().constData());
            return 1;
        }
        const uint64_t imageBytes = fs::file_size(image);

        // lsdvd reads the image: one title with the chapters and streams of the project.
        const std::string listing = captureText({"lsdvd", "-a", "-s", image});
        const bool listed = countOf(listing, "\nTitle: ") == 1 &&
                            listing.find("Chapters: 99") != std::string::npos &&
                            countOf(listing, "\tAudio: ") == kAudioStreams &&
                            countOf(listing, "\tSubtitle: ") == kSubtitleStreams;
        if (!listed) {
            std::fprintf(stderr, "lsdvd does not find the project in the image:\n%s\n", listing.c_str());
            result = 1;
        }

        const double mb = double(vobBytes) / 1e6;
        std::printf("%7d %7.0f | %9.2f %7.1f %6.1f | %8.2f %7.1f %6.1f %6.2f | %8.2f %7.1f %6.1f %6.2f | %7.2f | %u, %u of %u (%u)\n",
                    minutes, mb, made.seconds, made.peakKB / 1024.0, made.growthKB / 1024.0, built.seconds, built.peakKB / 1024.0,
                    built.growthKB / 1024.0, copied.seconds / built.seconds, formatted.seconds,
                    formatted.peakKB / 1024.0, formatted.growthKB / 1024.0,
                    copied.seconds * (double(imageBytes) / double(vobBytes)) / formatted.seconds, copied.seconds,
                    layers, layerBreak, blocks, candidates);
        std::fflush(stdout);

        project->getDisk()->deleteRecursive();
        endTurn();
        if (!keep)
            fs::remove_all(folder);
    }
    if (printLog)
        std::printf("%s\n", log->text().toLocal8Bit().constData());
    OZR::stop();
    return result;
}
