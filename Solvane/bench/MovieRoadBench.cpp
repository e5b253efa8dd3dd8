// An ordinary movie file made into a DVD-Video image two ways, in turn (every other pair ours first), on the
// same source:
//   peer: `ffmpeg -target ntsc-dvd`, `dvdauthor` (one title with its chapters), `genisoimage -dvd-video`;
//   ours: the movie imported as an asset (its sound the asset beside it) on a track of its own, chapters,
//         the Build command's compiler entry (which has the encoder servers encode the movie and its sound),
//         the formatter document's image run; the import is part of the road's time.
// A failed build prints its code, the code's text, the compiler's own texts and the build's log.
// The source is made at bench time: a 1280x720 29.97p H.264 .mp4 at 8.8 Mbit/s with AAC stereo,
// testsrc2 and mandelbrot blended with noise, of the length given. Each stage prints its wall time, the
// processor time of the processes doing it (this one and the encoder servers for ours), their peak
// resident size; each road its title's PSNR of Y, Cb and Cr against the source scaled to 720x480 by
// ffmpeg (bicubic; both decoded to Y4M, frames paired by index), its display shape, its sound and the
// image's size. The encode runs at the rate given (default 6 Mbit/s, the peer's) on both sides.
//   SolvaneMovieRoadBench WORK-FOLDER [--seconds 60] [--pairs 3] [--rate 6000000] [--chapter-seconds 60]
// Run it under `taskset -c N` for the one-processor figures: every process of both roads inherits it.
#include "Compiler/CompilerInterface.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "CoreUtils/ToolSupport/ErrorTable.h"
#include "DVDUI/HostAPI.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/OZRContext.h"
#include "DataObjects/OZRTextReporter.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/MainThread.h"
#include "Runtime/UserDefaults.h"
#include "UDFBridge/UI/FormatterDocument.h"

#include "Compiler/MovieTrackSupport.h"
#include "DiscBenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <numeric>
#include <sched.h>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace mux_bench;

namespace {

constexpr uint64_t kSecond = 27000000;

// Processor seconds and the resident high-water mark of a process, from /proc.
struct ProcessUse {
    double cpu = 0;
    long peakKB = 0;
};

ProcessUse useOf(pid_t pid)
{
    ProcessUse use;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    if (close != std::string::npos) {
        std::istringstream fields(line.substr(close + 2));
        std::string field;
        long utime = 0, stime = 0;
        for (int i = 3; fields >> field; ++i) {
            if (i == 14)
                utime = std::atol(field.c_str());
            if (i == 15) {
                stime = std::atol(field.c_str());
                break;
            }
        }
        use.cpu = double(utime + stime) / double(sysconf(_SC_CLK_TCK));
    }
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            status >> use.peakKB;
            break;
        }
        status.ignore(1 << 12, '\n');
    }
    return use;
}

// This process's children (the encoder servers).
std::vector<pid_t> children()
{
    std::vector<pid_t> out;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::isdigit(uint8_t(name[0])))
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(line.substr(close + 2));
        std::string state;
        long parent = 0;
        fields >> state >> parent;
        if (parent == getpid())
            out.push_back(pid_t(std::atol(name.c_str())));
    }
    return out;
}

// A stage: wall seconds, processor seconds and the highest peak resident size among its processes.
using Stage = BenchStage;

// A stage run inside this process and the encoder servers.
template <class Work>
Stage inProcess(Work&& work, bool& ok)
{
    const std::vector<pid_t> servers = children();
    double cpuBefore = useOf(getpid()).cpu;
    for (pid_t pid : servers) {
        cpuBefore += useOf(pid).cpu;
        std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
    }
    Stage stage;
    stage.seconds = TimeStage(work, ok);
    ProcessUse self = useOf(getpid());
    stage.cpu = self.cpu - cpuBefore;
    stage.peakKB = self.peakKB;
    for (pid_t pid : servers) {
        const ProcessUse use = useOf(pid);
        stage.cpu += use.cpu;
        stage.peakKB = std::max(stage.peakKB, use.peakKB);
    }
    return stage;
}

// A stage run by another program.
Stage program(const std::vector<std::string>& args, bool& ok, const std::vector<std::string>& environment = {})
{
    const RunUsage run = RunWithUsage(args, environment, true);
    ok = run.ok;
    if (!ok) {
        std::string line;
        for (const std::string& a : args)
            line += a + ' ';
        std::fprintf(stderr, "failed: %s\n", line.c_str());
    }
    return {run.seconds, run.cpu, run.maxKB};
}

// The title's VOBs of a VIDEO_TS folder as one ffmpeg input.
std::string titleInput(const fs::path& videoTS)
{
    std::vector<std::string> vobs;
    for (const auto& entry : fs::directory_iterator(videoTS)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("VTS_01_", 0) == 0 && name.size() == 12 && name.substr(9) == "VOB" && name[7] != '0')
            vobs.push_back(entry.path().string());
    }
    std::sort(vobs.begin(), vobs.end());
    std::string input = "concat:";
    for (size_t i = 0; i < vobs.size(); ++i)
        input += (i ? "|" : "") + vobs[i];
    return input;
}

struct Picture {
    double y = 0, u = 0, v = 0;
    std::string shape, sound;
};

// PSNR of the title against the reference (Y4M, the source scaled by ffmpeg), frames paired by index,
// the title's display shape and its first sound stream.
Picture measure(const fs::path& videoTS, const fs::path& reference, const fs::path& scratch)
{
    Picture p;
    const std::string input = titleInput(videoTS);
    const std::string title = (scratch / "title.y4m").string();
    captureText({"ffmpeg", "-v", "error", "-y", "-i", input, "-map", "0:v:0", "-pix_fmt", "yuv420p", title});
    const std::string report = captureText({"ffmpeg", "-hide_banner", "-i", title, "-i", reference.string(), "-lavfi",
                                            "[0]setpts=N[a];[1]setpts=N[b];[a][b]psnr", "-f", "null", "-"});
    const QRegularExpression psnr(QStringLiteral("PSNR y:([0-9.inf]+) u:([0-9.inf]+) v:([0-9.inf]+)"));
    const auto match = psnr.match(QString::fromStdString(report));
    if (match.hasMatch()) {
        p.y = match.captured(1).toDouble();
        p.u = match.captured(2).toDouble();
        p.v = match.captured(3).toDouble();
    }
    fs::remove(title);
    auto probe = [&](const char* stream, const char* entries) {
        std::string out = captureText({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
                                       std::string("stream=") + entries, "-of", "csv=p=0", input});
        while (!out.empty() && (out.back() == '\n' || out.back() == ','))
            out.pop_back();
        return out.substr(0, out.find('\n'));
    };
    p.shape = probe("v:0", "display_aspect_ratio");
    p.sound = probe("a:0", "codec_name,bit_rate");
    return p;
}

void endTurn() { Platform::EndOfTurnQueue::instance().drain(); }

struct Road {
    Stage import, encode, author, image;
    Stage whole;
    Picture picture;
    uint64_t imageBytes = 0;
    bool ok = false;
};

Stage sum(std::initializer_list<Stage> stages)
{
    Stage total;
    for (const Stage& s : stages) {
        total.seconds += s.seconds;
        total.cpu += std::max(s.cpu, 0.0);
        total.peakKB = std::max(total.peakKB, s.peakKB);
    }
    return total;
}

Road peerRoad(const fs::path& source, const fs::path& folder, long rate, int seconds, int chapterSeconds,
              const fs::path& reference)
{
    Road road;
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string mpg = (folder / "title.mpg").string();
    const std::string dvd = (folder / "dvd").string();
    const std::string iso = (folder / "peer.iso").string();
    bool ok = false;
    road.encode = program({"ffmpeg", "-v", "error", "-y", "-i", source.string(), "-target", "ntsc-dvd", "-b:v",
                           std::to_string(rate), mpg},
                          ok);
    if (!ok)
        return road;
    std::string chapters = "0";
    for (int s = chapterSeconds; s < seconds; s += chapterSeconds)
        chapters += "," + std::to_string(s / 3600) + ":" + std::to_string(s / 60 % 60) + ":" + std::to_string(s % 60);
    const Stage title = program({"dvdauthor", "-o", dvd, "-t", "-c", chapters, mpg}, ok, {"VIDEO_FORMAT=NTSC"});
    if (!ok)
        return road;
    const Stage table = program({"dvdauthor", "-o", dvd, "-T"}, ok, {"VIDEO_FORMAT=NTSC"});
    if (!ok)
        return road;
    road.author = sum({title, table});
    road.image = program({"genisoimage", "-quiet", "-dvd-video", "-o", iso, dvd}, ok);
    if (!ok)
        return road;
    road.whole = sum({road.encode, road.author, road.image});
    road.imageBytes = fs::file_size(iso);
    road.picture = measure(fs::path(dvd) / "VIDEO_TS", reference, folder);
    road.ok = true;
    return road;
}

Road ourRoad(const fs::path& source, const fs::path& folder, long rate, int seconds, int chapterSeconds,
             const fs::path& reference, KeptLog& log)
{
    Road road;
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path target = folder / "build";
    const std::string image = (folder / "ours.img").string();
    auto project = DVDProject::createProject();
    project->createNewEmptyDisk();
    DVDProject& p = *project;
    DVDDiskInterface disc(p);
    disc.setNTSC(1);
    endTurn();

    // The movie as the window imports it (its video asset and the sound asset beside it, both parsed) on a
    // track of its own, its sound on the track's first audio row: timed, as the peer's encode includes its
    // probe of the file.
    CompilerTest::PlacedMovie placed;
    bool ok = false;
    road.import = inProcess(
        [&] {
            placed = CompilerTest::placeMovieOnNewTrack(p, QString::fromStdString(source.string()));
            return isValidOID(placed.track);
        },
        ok);
    auto* movie = dynamic_cast<DVDVimoVideoAsset*>(MethodsFromInterfaceLayer(p).getDataObject(placed.video));
    if (!ok || !movie) {
        std::fprintf(stderr, "the movie was not imported as a movie asset on a track\n");
        return road;
    }
    const DVDOID track = placed.track;
    // The rate of the asset's encode settings, as its inspector sets it.
    EncodingParams params;
    movie->getEncodingParamsFromProperties(&params);
    params.bitRate = int32_t(rate);
    movie->setEncodingPropertiesWithParams(params, false);
    endTurn();
    DVDTrackInterface tracks(p);
    for (int s = chapterSeconds; s < seconds; s += chapterSeconds)
        tracks.newTrackMarkerAt(track, uint64_t(s) * kSecond, 3);
    endTurn();

    // The build: the encoder servers encode the movie and its sound, then the compiler builds VIDEO_TS.
    std::unique_ptr<CompilerInterface> compiler = CompilerInterface::createByClassName("DVDCompilerInterface");
    uint32_t status = 0;
    const auto buildStart = Clock::now();
    const Stage built = inProcess(
        [&] {
            compiler->initWithParams(std::make_shared<DVDProjectCompileSource>(project),
                                     QString::fromStdString(target.string()), true, false, nullptr);
            status = compiler->doBuild();
            return status == 0;
        },
        ok);
    if (!ok) {
        // Everything the build said, on both channels: a failure's text is all a run leaves of it.
        const QString text = QStringLiteral("build failed: %1 %2 (%3)\n  %4\n  %5\nthe build's log:\n%6")
                                 .arg(status, 8, 16, QLatin1Char('0'))
                                 .arg(ErrorNameForCode(status), ErrorMessageForCode(status),
                                      compiler->getSupplementalErrorString(), compiler->getSupplementalErrorString2(),
                                      log.text());
        std::printf("%s\n", text.toLocal8Bit().constData());
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return road;
    }
    compiler.reset();
    // The encode is the part of the build up to the encoded movie's last write.
    double encodeSeconds = 0;
    for (const auto& entry : fs::directory_iterator(movie->getTempDirectory().toStdString())) {
        if (entry.path().extension() != ".m2v")
            continue;
        const auto written = fs::last_write_time(entry.path());
        const double ago = std::chrono::duration<double>(fs::file_time_type::clock::now() - written).count();
        encodeSeconds = std::max(encodeSeconds, Seconds(buildStart) - ago);
    }
    road.encode = built;
    road.encode.seconds = encodeSeconds;
    // The processes' time and peak are those of the whole build: the encode row holds them.
    road.author.seconds = built.seconds - encodeSeconds;
    road.author.cpu = -1;
    road.author.peakKB = -1;

    Platform::UserDefaults::standard().setString(QString::fromStdString(target.string()),
                                                 QStringLiteral("CompilerDirectory"));
    QString formatText;
    road.image = inProcess(
        [&] {
            FormatterDocument doc;
            doc.setDoOnlyFormat(true);
            if (!doc.readFileAt(QString::fromStdString(target.string()))) {
                formatText = QStringLiteral("no layout file in the build folder");
                return false;
            }
            doc.setTransientParameters({{QStringLiteral("device"), QStringLiteral("Hard Drive")},
                                        {QStringLiteral("outputFormat"), QStringLiteral("Image")},
                                        {QStringLiteral("image"), QString::fromStdString(image)}});
            doc.doBurn(nullptr);
            formatText = doc.lastResultText();
            return doc.lastResult() == 0;
        },
        ok);
    if (!ok) {
        std::printf("formatting failed: %s\n", formatText.toLocal8Bit().constData());
        std::fprintf(stderr, "formatting failed: %s\n", formatText.toLocal8Bit().constData());
        return road;
    }
    road.whole = sum({road.import, built, road.image});
    road.imageBytes = fs::file_size(image);
    road.picture = measure(target / "VIDEO_TS", reference, folder);
    // The encoded files go with the asset's folder, so that the next pair encodes again.
    const QString temp = movie->getTempDirectory();
    project->getDisk()->deleteRecursive();
    endTurn();
    for (const auto& entry : fs::directory_iterator(temp.toStdString()))
        if (entry.path().filename().string().rfind(source.filename().string(), 0) == 0)
            fs::remove_all(entry.path());
    road.ok = true;
    return road;
}

void printStage(const char* road, const char* stage, const Stage& s)
{
    if (s.cpu < 0)
        std::printf("  %-6s %-24s %8.2f s   (in the row above)\n", road, stage, s.seconds);
    else
        std::printf("  %-6s %-24s %8.2f s %8.2f s cpu %8.1f MB\n", road, stage, s.seconds, s.cpu, s.peakKB / 1024.0);
}

void printRoad(const char* name, const Road& r, const char* encode, const char* author, const char* image)
{
    if (r.import.seconds > 0)
        printStage(name, "import and track", r.import);
    printStage(name, encode, r.encode);
    printStage(name, author, r.author);
    printStage(name, image, r.image);
    printStage(name, "whole road", r.whole);
    std::printf("  %-6s PSNR Y %.2f U %.2f V %.2f dB, shape %s, sound %s, image %.1f MB\n", name, r.picture.y,
                r.picture.u, r.picture.v, r.picture.shape.c_str(), r.picture.sound.c_str(), r.imageBytes / 1e6);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s WORK-FOLDER [--seconds 60] [--pairs 3] [--rate 6000000] [--chapter-seconds 60]\n",
                     argv[0]);
        return 2;
    }
    const fs::path work = fs::absolute(argv[1]);
    int seconds = 60, pairs = 3, chapterSeconds = 60;
    long rate = 6000000;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--seconds")
            seconds = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--pairs")
            pairs = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--rate")
            rate = std::max(1000000L, std::atol(argv[i + 1]));
        else if (a == "--chapter-seconds")
            chapterSeconds = std::max(1, std::atoi(argv[i + 1]));
    }
    fs::create_directories(work / "media");
    const fs::path source = work / "media" / ("movie" + std::to_string(seconds) + ".mp4");
    const fs::path reference = work / "media" / ("reference" + std::to_string(seconds) + ".y4m");
    bool ok = true;
    if (!fs::exists(source)) {
        // The fractal is drawn at a quarter of the size and scaled up: it alone would take most of the time.
        const std::string d = std::to_string(seconds);
        program({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                 "testsrc2=s=1280x720:r=30000/1001:d=" + d + "[a];mandelbrot=s=640x360:r=30000/1001,scale=1280:720[b];"
                 "[a][b]blend=all_mode=average:shortest=1,noise=alls=12:allf=t+u,format=yuv420p",
                 "-f", "lavfi", "-i", "sine=f=440:r=48000:d=" + d, "-ac", "2", "-c:v", "libx264", "-preset", "fast",
                 "-b:v", "8800k", "-maxrate", "8800k", "-bufsize", "8800k", "-c:a", "aac", "-b:a", "192k", "-shortest",
                 "-movflags", "+faststart", source.string()},
                ok);
        if (!ok)
            return 1;
    }
    if (!fs::exists(reference)) {
        program({"ffmpeg", "-v", "error", "-y", "-i", source.string(), "-vf", "scale=720:480:flags=bicubic", "-pix_fmt",
                 "yuv420p", reference.string()},
                ok);
        if (!ok)
            return 1;
    }
    cpu_set_t cpus;
    sched_getaffinity(0, sizeof cpus, &cpus);
    std::printf("source: %s, %d s, 1280x720 29.97p H.264 8.8 Mbit/s with AAC; rate %ld bit/s; %d processors\n",
                source.filename().c_str(), seconds, rate, CPU_COUNT(&cpus));

    const KeptBuildFolder keptBuildFolder;
    OZR::start();
    auto log = std::make_shared<KeptLog>();
    OZR::theContext()->setTextReporter(log);
    // The encoder servers and their managers, as the application starts them.
    HostAPI::hostWillFinishLaunching();
    QTimer alerts;
    QObject::connect(&alerts, &QTimer::timeout, acceptAlerts);
    alerts.start(50);

    int result = 0;
    // Each pair's two roads run one after the other; every other pair runs ours first, so that a machine
    // that speeds up or slows down over a run favours neither road. The summary gives the pairs' paces by
    // wall and by processor time (the peer's time over ours), their mean and median.
    std::vector<double> wallPaces, cpuPaces;
    for (int pair = 1; pair <= pairs; ++pair) {
        const bool oursFirst = pair % 2 == 0;
        std::printf("pair %d (%s first)\n", pair, oursFirst ? "ours" : "the peer's");
        Road peer, ours;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) != oursFirst) {
                peer = peerRoad(source, work / "peer", rate, seconds, chapterSeconds, reference);
                if (!peer.ok)
                    break;
                printRoad("peer", peer, "ffmpeg -target ntsc-dvd", "dvdauthor", "genisoimage");
            } else {
                ours = ourRoad(source, work / "ours", rate, seconds, chapterSeconds, reference, *log);
                if (!ours.ok)
                    break;
                printRoad("ours", ours, "build: movie encode", "build: the rest", "image");
            }
        }
        if (!peer.ok || !ours.ok) {
            result = 1;
            break;
        }
        wallPaces.push_back(peer.whole.seconds / ours.whole.seconds);
        cpuPaces.push_back(ours.whole.cpu > 0 ? peer.whole.cpu / ours.whole.cpu : 0);
        std::printf("  pace x%.2f of the peer's (whole road), x%.2f (encode), x%.2f (processor time)\n",
                    wallPaces.back(), peer.encode.seconds / ours.encode.seconds, cpuPaces.back());
        std::fflush(stdout);
    }
    if (!wallPaces.empty()) {
        const auto summary = [](std::vector<double> v) {
            const double mean = std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
            std::sort(v.begin(), v.end());
            const size_t n = v.size();
            const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
            return std::pair{mean, median};
        };
        const auto [wallMean, wallMedian] = summary(wallPaces);
        const auto [cpuMean, cpuMedian] = summary(cpuPaces);
        std::printf("%zu pairs: pace by wall time mean x%.3f, median x%.3f; by processor time mean x%.3f, median x%.3f\n",
                    wallPaces.size(), wallMean, wallMedian, cpuMean, cpuMedian);
    }
    HostAPI::hostWillTerminate();
    OZR::stop();
    return result;
}
