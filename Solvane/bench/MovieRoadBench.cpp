// An ordinary movie file made into a DVD-Video image two ways, in turn (every other pair ours first), on the
// same source:
//   peer: `ffmpeg -target ntsc-dvd`, `dvdauthor` (one title with its chapters), `genisoimage -dvd-video`;
//   ours: the movie imported as an asset (its sound the asset beside it) on a track of its own, chapters,
//         the Build command's compiler entry (which has the encoder servers encode the movie and its sound),
//         the formatter document's image run; the import is part of the road's time.
// A failed build prints its code, the code's text, the compiler's own texts and the build's log.
// The source is made at bench time, of the length given, testsrc2 and mandelbrot blended with noise, with a
// 440 Hz tone in stereo; --source chooses its kind:
//   mp4      1280x720 29.97p H.264 .mp4 at 8.8 Mbit/s with AAC (the default, the road's first source);
//   film     1920x1080 23.976p H.264 .mp4 at 12 Mbit/s with AAC (film as a camera or a transfer gives it);
//   film480  720x480 23.976p H.264 .mp4 at 5 Mbit/s with AAC, 16:9 (sample aspect 32:27);
//   avi      640x480 29.97p MPEG-4 part 2 .avi (XVID) at 3 Mbit/s with MP3: its container says nothing of
//            its field order (ffprobe: field_order unknown).
// Each stage prints its wall time, the processor time of the processes doing it (this one and the encoder
// servers for ours), their peak resident size; each road its title's coded pictures (and how many repeat a
// field), its video's size and rate, its display shape, its sound, the image's size and its PSNR of Y, Cb and
// Cr against the source as it is shown:
//   the reference is the source's frame shown at each tick of its own rate (ffmpeg's fps filter) scaled to
//   720x480 by ffmpeg (bicubic), the title is decoded frame by frame (both to Y4M; the title's timestamps
//   aside) and ffprobe gives each coded picture's
//   repeat_pict; at each NTSC field time t (1/59.94 s) the title shows its picture that covers t (a picture
//   lasts two fields, three when it repeats its first, from the end of the one before, the first from 0) and
//   the source shows its frame floor(t * 1001/60000 * the source's rate). Each plane's squared errors are
//   averaged over the moments and the PSNR taken of the mean, as ffmpeg's psnr filter averages. A 29.97
//   source coded as 29.97 frames gives the figure of frames paired by index (each pair counts twice); a film
//   source is judged the same way whether the title repeats whole frames at 29.97 (the peer's ffmpeg does:
//   -target ntsc-dvd makes 29.97 by duplicating every fourth film frame) or codes the film's own frames with
//   3:2 pulldown flags, and a repeated frame shown at the wrong moment counts against its road. (A title of
//   whole frames at 29.97 cannot show a film at its moments: of every ten field times two fall in a picture
//   that carries the film frame before or after, wherever it repeats.) Beside it, the coding's own loss:
//   each coded picture against the source frame it carries, the closest (squared errors, Y counted four
//   times) of the frames from the one before that shown at its first moment to the second after it.
// The encode runs at the rate given (default 6 Mbit/s, the peer's) on both sides.
//   SolvaneMovieRoadBench WORK-FOLDER [--seconds 60] [--pairs 3] [--rate 6000000] [--chapter-seconds 60]
//                                     [--source mp4|film|film480|avi] [--judge VIDEO_TS-FOLDER]
// --judge measures a title built elsewhere (the VTS_01 VOBs of the folder given) against the source of the
// --source and --seconds given, as the roads' titles are measured, and runs no road.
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
#include <cmath>
#include <cstdio>
#include <deque>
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
    // Each coded picture against the source frame it carries (the closest of those shown near its first
    // moment): the coding's own loss, whatever the moments it is shown at.
    double pictureY = 0, pictureU = 0, pictureV = 0;
    long pictures = 0, repeated = 0, moments = 0;
    double videoBytes = 0, videoRate = 0;
};

// The source's kind: what the bench makes, how it is described, its frame rate.
struct SourceKind {
    std::string name, file, description;
    int rateNum = 30000, rateDen = 1001;
    std::vector<std::string> make; // ffmpeg's arguments after the lavfi inputs
    std::string video;             // the lavfi video graph, "D" standing for the length
};

// A Y4M file read a frame at a time (4:2:0, 8 bits).
class Y4MFrames {
public:
    explicit Y4MFrames(const std::string& path) : in_(path, std::ios::binary)
    {
        std::string header;
        std::getline(in_, header);
        std::istringstream fields(header);
        std::string field;
        while (fields >> field) {
            if (field[0] == 'W')
                width_ = std::atoi(field.c_str() + 1);
            else if (field[0] == 'H')
                height_ = std::atoi(field.c_str() + 1);
        }
        frame_.resize(planeBytes(0) + 2 * planeBytes(1));
    }
    size_t planeBytes(int plane) const
    {
        return plane == 0 ? size_t(width_) * height_ : size_t((width_ + 1) / 2) * ((height_ + 1) / 2);
    }
    int width() const { return width_; }
    int height() const { return height_; }
    bool next()
    {
        std::string line;
        if (!std::getline(in_, line) || line.rfind("FRAME", 0) != 0)
            return false;
        in_.read(reinterpret_cast<char*>(frame_.data()), std::streamsize(frame_.size()));
        return size_t(in_.gcount()) == frame_.size() && width_ > 0;
    }
    const uint8_t* plane(int p) const { return plane(frame_, p); }
    const uint8_t* plane(const std::vector<uint8_t>& frame, int p) const
    {
        return frame.data() + (p == 0 ? 0 : planeBytes(0) + (p - 1) * planeBytes(1));
    }
    const std::vector<uint8_t>& frame() const { return frame_; }

private:
    std::ifstream in_;
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> frame_;
};

// The title's PSNR at each moment of display against the source frame shown at that moment, its coded
// pictures and their repeated fields, its video's size and rate, its display shape and first sound stream.
// The moments are the NTSC field times (1/59.94 s): a coded picture is shown for two fields, three with
// repeat_first_field (ffprobe's repeat_pict), from the end of the one before, the first at 0; the source
// frame shown at field time t is frame floor(t * 1001/60000 * its rate) of the reference (the source's
// frame at each tick of its rate, scaled to 720x480). Over the moments each plane's squared
// errors are summed and the PSNR taken of their mean, as ffmpeg's psnr filter takes its average: for a
// 29.97 source and a title of 29.97 frames every pair counts twice and the figure is that of frames paired
// by index.
Picture measure(const fs::path& videoTS, const fs::path& reference, const SourceKind& kind, const fs::path& scratch)
{
    Picture p;
    const std::string input = titleInput(videoTS);
    const std::string title = (scratch / "title.y4m").string();
    captureText({"ffmpeg", "-v", "error", "-y", "-i", input, "-map", "0:v:0", "-fps_mode", "passthrough", "-pix_fmt",
                 "yuv420p", title});
    std::vector<int> fields;
    {
        std::istringstream lines(captureText({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                              "frame=repeat_pict", "-of", "csv=p=0", input}));
        std::string line;
        while (std::getline(lines, line))
            if (!line.empty() && std::isdigit(uint8_t(line[0]))) {
                fields.push_back(2 + std::atoi(line.c_str()));
                p.repeated += fields.back() > 2;
            }
    }
    {
        std::istringstream lines(captureText({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                              "packet=size", "-of", "csv=p=0", input}));
        std::string line;
        while (std::getline(lines, line))
            p.videoBytes += std::atof(line.c_str());
    }
    // A plane's mean squared error.
    const auto planeError = [](const uint8_t* a, const uint8_t* b, size_t n) {
        uint64_t sum = 0;
        for (size_t i = 0; i < n; ++i) {
            const int d = int(a[i]) - int(b[i]);
            sum += uint64_t(d * d);
        }
        return double(sum) / double(n);
    };
    const auto psnrOf = [](double mse) { return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0; };
    Y4MFrames shown(title), source(reference.string());
    double squared[3] = {0, 0, 0};
    if (shown.next() && shown.width() == source.width() && shown.height() == source.height()) {
        p.pictures = 1;
        long fieldsLeft = fields.empty() ? 2 : fields[0];
        long sourceIndex = -1;
        for (long tick = 0;; ++tick) {
            if (fieldsLeft == 0) {
                if (!shown.next())
                    break;
                fieldsLeft = size_t(p.pictures) < fields.size() ? fields[size_t(p.pictures)] : 2;
                ++p.pictures;
            }
            const long wanted = long(int64_t(tick) * 1001 * kind.rateNum / (int64_t(60000) * kind.rateDen));
            bool more = true;
            while (sourceIndex < wanted && (more = source.next()))
                ++sourceIndex;
            if (!more)
                break;
            for (int plane = 0; plane < 3; ++plane)
                squared[plane] += planeError(shown.plane(plane), source.plane(plane), shown.planeBytes(plane));
            --fieldsLeft;
            ++p.moments;
        }
    }
    // The pictures the title holds past the source's end are counted too.
    while (shown.next())
        ++p.pictures;
    if (p.moments > 0) {
        p.y = psnrOf(squared[0] / double(p.moments));
        p.u = psnrOf(squared[1] / double(p.moments));
        p.v = psnrOf(squared[2] / double(p.moments));
    }
    // Each picture against the source frames from the one before that shown at its first moment to the
    // second after it, the closest by its squared errors over the three planes.
    {
        Y4MFrames picture(title), frames(reference.string());
        std::deque<std::pair<long, std::vector<uint8_t>>> near;
        long nextFrame = 0, firstField = 0, counted = 0;
        double pictureSquared[3] = {0, 0, 0};
        for (size_t i = 0; picture.next(); ++i) {
            const long first = long(int64_t(firstField) * 1001 * kind.rateNum / (int64_t(60000) * kind.rateDen));
            firstField += i < fields.size() ? fields[i] : 2;
            while (nextFrame <= first + 2 && frames.next())
                near.emplace_back(nextFrame++, frames.frame());
            while (!near.empty() && near.front().first < first - 1)
                near.pop_front();
            if (near.empty() || picture.width() != frames.width() || picture.height() != frames.height())
                break;
            double best[3] = {0, 0, 0};
            double bestSum = -1;
            for (const auto& [index, frame] : near) {
                double error[3];
                for (int plane = 0; plane < 3; ++plane)
                    error[plane] = planeError(picture.plane(plane), frames.plane(frame, plane), picture.planeBytes(plane));
                const double sum = error[0] * 4 + error[1] + error[2];
                if (bestSum < 0 || sum < bestSum) {
                    bestSum = sum;
                    std::copy(error, error + 3, best);
                }
            }
            for (int plane = 0; plane < 3; ++plane)
                pictureSquared[plane] += best[plane];
            ++counted;
        }
        if (counted > 0) {
            p.pictureY = psnrOf(pictureSquared[0] / double(counted));
            p.pictureU = psnrOf(pictureSquared[1] / double(counted));
            p.pictureV = psnrOf(pictureSquared[2] / double(counted));
        }
    }
    long titleFields = 0;
    for (int f : fields)
        titleFields += f;
    if (titleFields > 0)
        p.videoRate = p.videoBytes * 8 / (double(titleFields) * 1001 / 60000);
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
              const fs::path& reference, const SourceKind& kind)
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
    road.picture = measure(fs::path(dvd) / "VIDEO_TS", reference, kind, folder);
    road.ok = true;
    return road;
}

Road ourRoad(const fs::path& source, const fs::path& folder, long rate, int seconds, int chapterSeconds,
             const fs::path& reference, const SourceKind& kind, KeptLog& log)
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
    road.picture = measure(target / "VIDEO_TS", reference, kind, folder);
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
    std::printf("  %-6s PSNR Y %.2f U %.2f V %.2f dB (%ld moments), shape %s, sound %s, image %.1f MB\n", name,
                r.picture.y, r.picture.u, r.picture.v, r.picture.moments, r.picture.shape.c_str(),
                r.picture.sound.c_str(), r.imageBytes / 1e6);
    std::printf("  %-6s %ld coded pictures (%ld with repeat_first_field), video %.2f MB, %.3f Mbit/s; each picture "
                "against the frame it carries: PSNR Y %.2f U %.2f V %.2f dB\n",
                name, r.picture.pictures, r.picture.repeated, r.picture.videoBytes / 1e6, r.picture.videoRate / 1e6,
                r.picture.pictureY, r.picture.pictureU, r.picture.pictureV);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s WORK-FOLDER [--seconds 60] [--pairs 3] [--rate 6000000] [--chapter-seconds 60] "
                     "[--source mp4|film|film480|avi] [--judge VIDEO_TS-FOLDER]\n",
                     argv[0]);
        return 2;
    }
    const fs::path work = fs::absolute(argv[1]);
    int seconds = 60, pairs = 3, chapterSeconds = 60;
    long rate = 6000000;
    std::string sourceName = "mp4";
    fs::path judged;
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
        else if (a == "--source")
            sourceName = argv[i + 1];
        else if (a == "--judge")
            judged = fs::absolute(argv[i + 1]);
    }
    // The sources, each testsrc2 and mandelbrot blended with noise ("D" is the length); the fractal is drawn
    // at a quarter of the size and scaled up: it alone would take most of the time.
    const auto blend = [](const char* size, const char* quarter, const char* rate) {
        return std::string("testsrc2=s=") + size + ":r=" + rate + ":d=D[a];mandelbrot=s=" + quarter + ":r=" + rate +
               ",scale=" + std::string(size).replace(std::string(size).find('x'), 1, ":") +
               "[b];[a][b]blend=all_mode=average:shortest=1,noise=alls=12:allf=t+u,format=yuv420p";
    };
    const std::vector<SourceKind> kinds = {
        {"mp4", "movie", "1280x720 29.97p H.264 .mp4 8.8 Mbit/s with AAC", 30000, 1001,
         {"-c:v", "libx264", "-preset", "fast", "-b:v", "8800k", "-maxrate", "8800k", "-bufsize", "8800k", "-c:a", "aac",
          "-b:a", "192k", "-shortest", "-movflags", "+faststart"},
         blend("1280x720", "640x360", "30000/1001")},
        {"film", "film", "1920x1080 23.976p H.264 .mp4 12 Mbit/s with AAC", 24000, 1001,
         {"-c:v", "libx264", "-preset", "fast", "-b:v", "12000k", "-maxrate", "12000k", "-bufsize", "12000k", "-c:a",
          "aac", "-b:a", "192k", "-shortest", "-movflags", "+faststart"},
         blend("1920x1080", "960x540", "24000/1001")},
        {"film480", "film480", "720x480 16:9 23.976p H.264 .mp4 5 Mbit/s with AAC", 24000, 1001,
         {"-c:v", "libx264", "-preset", "fast", "-b:v", "5000k", "-maxrate", "5000k", "-bufsize", "5000k", "-c:a", "aac",
          "-b:a", "192k", "-shortest", "-movflags", "+faststart"},
         blend("720x480", "360x240", "24000/1001") + ",setsar=32/27"},
        {"avi", "avi", "640x480 29.97p MPEG-4 part 2 .avi 3 Mbit/s with MP3 (no field order)", 30000, 1001,
         // Left as the encoders give them, MP3's priming moves no picture: shifted by it, the second
         // picture would start a frame late in the .avi's frame clock.
         {"-c:v", "mpeg4", "-vtag", "XVID", "-b:v", "3000k", "-maxrate", "3000k", "-bufsize", "3000k", "-c:a",
          "libmp3lame", "-b:a", "192k", "-shortest", "-avoid_negative_ts", "disabled"},
         blend("640x480", "320x240", "30000/1001")},
    };
    const auto found = std::find_if(kinds.begin(), kinds.end(), [&](const SourceKind& k) { return k.name == sourceName; });
    if (found == kinds.end()) {
        std::fprintf(stderr, "unknown --source %s (mp4, film, film480 or avi)\n", sourceName.c_str());
        return 2;
    }
    const SourceKind& kind = *found;
    fs::create_directories(work / "media");
    const std::string extension = kind.name == "avi" ? ".avi" : ".mp4";
    const std::string stem = kind.file + "-" + std::to_string(seconds) + "s";
    const fs::path source = work / "media" / (stem + extension);
    const fs::path reference = work / "media" / ("reference-" + stem + ".y4m");
    bool ok = true;
    if (!fs::exists(source)) {
        const std::string d = std::to_string(seconds);
        std::string video = kind.video;
        for (size_t at; (at = video.find("d=D")) != std::string::npos;)
            video.replace(at, 3, "d=" + d);
        std::vector<std::string> make = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", video, "-f", "lavfi",
                                         "-i", "sine=f=440:r=48000:d=" + d, "-ac", "2"};
        make.insert(make.end(), kind.make.begin(), kind.make.end());
        make.push_back(source.string());
        program(make, ok);
        if (!ok)
            return 1;
    }
    if (!fs::exists(reference)) {
        // The frame shown at each tick of the source's own rate: a frame the file shows for longer
        // (a gap in its timestamps) counts once a tick, as the titles show it.
        program({"ffmpeg", "-v", "error", "-y", "-i", source.string(), "-map", "0:v:0", "-vf",
                 "fps=" + std::to_string(kind.rateNum) + "/" + std::to_string(kind.rateDen) +
                     ",scale=720:480:flags=bicubic",
                 "-fps_mode", "passthrough", "-pix_fmt", "yuv420p", reference.string()},
                ok);
        if (!ok)
            return 1;
    }
    cpu_set_t cpus;
    sched_getaffinity(0, sizeof cpus, &cpus);
    std::printf("source: %s, %d s, %s; rate %ld bit/s; %d processors\n", source.filename().c_str(), seconds,
                kind.description.c_str(), rate, CPU_COUNT(&cpus));

    if (!judged.empty()) {
        // A title built elsewhere (its VIDEO_TS folder) judged against this source as the roads' titles are.
        const Picture p = measure(judged, reference, kind, work);
        std::printf("  title  PSNR Y %.2f U %.2f V %.2f dB (%ld moments), shape %s, sound %s\n", p.y, p.u, p.v,
                    p.moments, p.shape.c_str(), p.sound.c_str());
        std::printf("  title  %ld coded pictures (%ld with repeat_first_field), video %.2f MB, %.3f Mbit/s; each picture "
                    "against the frame it carries: PSNR Y %.2f U %.2f V %.2f dB\n",
                    p.pictures, p.repeated, p.videoBytes / 1e6, p.videoRate / 1e6, p.pictureY, p.pictureU, p.pictureV);
        return p.pictures > 0 ? 0 : 1;
    }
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
                peer = peerRoad(source, work / "peer", rate, seconds, chapterSeconds, reference, kind);
                if (!peer.ok)
                    break;
                printRoad("peer", peer, "ffmpeg -target ntsc-dvd", "dvdauthor", "genisoimage");
            } else {
                ours = ourRoad(source, work / "ours", rate, seconds, chapterSeconds, reference, kind, *log);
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
