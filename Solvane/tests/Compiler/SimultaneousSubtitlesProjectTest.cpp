// A title with 32 subtitle streams whose cues fall at the same moments, as translated subtitles do, at
// a release disc's rates and with a batch of cues just after a chapter's start, built by the Build
// command's compiler entry: the build succeeds with one angle and with nine, the
// disc holds 32 subpicture streams (libdvdread's title set attributes, ffprobe's stream list), and in
// every angle as libdvdnav plays it every subpicture unit has arrived whole before it is presented:
// its last pack's SCR and the pack's transfer time at the pack header's mux rate, read from the
// played program stream's bytes, lie before the PTS of the unit's first pack. Each angle has a colour
// of its own and the title two chapters: every angle libdvdnav plays shows only its own colour in both,
// and an angle chosen as the second chapter starts, or inside the first, shows from there on to the end.
#include "OpenProjectTestSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"

#include "Compiler/DVDProjectCompileSource.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDSubtitlePropInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/DVDVimoVideoAsset.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <vector>

using namespace CompilerTest;

namespace {

constexpr uint32_t kStreams = 32;

// The colours of the nine angles.
const char* const kAngleColours[9] = {"red", "lime", "blue", "yellow", "cyan", "magenta", "white", "black", "orange"};

// The pictures as runs of the angle whose colour each is nearest ("1x60 9x30"), given each angle's
// colour.
QString angleRuns(const std::vector<std::array<double, 3>>& pictures, const std::vector<std::array<double, 3>>& angles)
{
    QStringList runs;
    int current = -1, length = 0;
    for (const auto& picture : pictures) {
        int nearest = 0;
        double best = 1e18;
        for (size_t a = 0; a < angles.size(); ++a) {
            double d = 0;
            for (size_t k = 0; k < 3; ++k)
                d += (picture[k] - angles[a][k]) * (picture[k] - angles[a][k]);
            if (d < best) {
                best = d;
                nearest = int(a) + 1;
            }
        }
        if (nearest != current && length) {
            runs << QStringLiteral("%1x%2").arg(current).arg(length);
            length = 0;
        }
        current = nearest;
        ++length;
    }
    if (length)
        runs << QStringLiteral("%1x%2").arg(current).arg(length);
    return runs.join(QLatin1Char(' '));
}

// The cues every stream shares, in tenths of a second: on and off.
struct Cue {
    int on, off;
};

// A large subtitle (eight lines of fine noise, about 21 KB once run-length coded: eleven packs, one
// more than a stream's ten-pack window lets through at once), other noise in every stream.
QImage subtitlePicture(uint32_t stream)
{
    QImage picture(720, 480, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    constexpr int kLines = 8;
    for (int line = 0; line < kLines; ++line)
        for (int y = 12 + line * 56; y < 60 + line * 56; ++y)
            for (int x = 80; x < 640; ++x)
                if (((uint32_t(x / 2) * 73856093u) ^ (uint32_t(y / 2) * 19349663u) ^ (stream * 83492791u)) >> 9 & 1)
                    picture.setPixel(x, y, qRgba(0, 0, 0, 255));
    return picture;
}

// What a disc of the fixture carries.
struct DiscPlan {
    QString videoRate;          // of every angle, held steady by noise
    int chapterPicture;         // the second chapter's first picture
    std::vector<Cue> cues;      // shared by the 32 streams
    int pictures = 180;         // the title's length
    bool wide = false;          // 16:9, else 4:3
    bool noise = true;          // a flat colour only (for a build that never multiplexes)
    bool movies = false;        // every angle a movie to encode at the video rate, not MPEG-2 video
};

// A disc at a release disc's rates: 2 Mbit/s of video in every angle and eight AC-3 streams of
// 192 kbit/s leave the multi-angle rate (8 Mbit/s) some 4 Mbit/s for the subtitles. A batch of 32
// units due at one time is 700 KB: sent only from its lead before its time it cannot arrive in time
// beside the video and audio, nor can the second batch 1.1 s after the first: both go ahead of their
// time in the free room of the multiplex, the streams' packs in turn while each waits for its
// ten-pack window. The second batch falls three pictures after the second chapter's start (3.003 s),
// as dialogue at a chapter's first picture does: its data goes in the first chapter, where playback
// runs on into the second.
const DiscPlan kRealRates = {QStringLiteral("2M"), 90, {{20, 28}, {31, 35}}};

// One title of 6 s in two chapters: `angles` angles of MPEG-2 video of a colour each, eight AC-3
// streams and 32 subtitle streams with the plan's cues.
struct SubtitleDisc {
    explicit SubtitleDisc(uint32_t angles, const DiscPlan& plan = kRealRates) : plan(plan)
    {
        DVDProject& p = *f.project;
        DVDDiskInterface disc(p);
        disc.setNTSC(1);
        endTurn();
        const uint64_t second = disc.getDVDTimePerSecond();
        // A colour of its own for each angle; noise holds the video at its steady rate, and a small
        // decoder buffer keeps the encoder's pictures of a flat colour in noise from growing large.
        const QString& rate = plan.videoRate;
        std::vector<DVDOID> videos;
        for (uint32_t a = 0; a < angles; ++a) {
            if (plan.movies) {
                movies.push_back(importMovieToEncode(p, kAngleColours[a]));
                videos.push_back(movies.back());
                continue;
            }
            const QString videoPath = dir.filePath(QStringLiteral("angle%1.m2v").arg(a + 1));
            ToolRun made = runMerged(
                QStringLiteral("ffmpeg"),
                {"-v", "error", "-y", "-f", "lavfi", "-i",
                 QStringLiteral("color=c=%1:size=720x480:rate=30000/1001%2")
                     .arg(kAngleColours[a], plan.noise ? QStringLiteral(",noise=alls=60:allf=t+u") : QString()),
                 "-frames:v", QString::number(plan.pictures), "-c:v", "mpeg2video", "-g", "15", "-bf", "2", "-flags",
                 "+cgop", "-sc_threshold", "1000000000", "-b:v", rate, "-minrate", rate, "-maxrate", rate, "-bufsize",
                 "600k", "-aspect", plan.wide ? "16:9" : "4:3", "-f", "mpeg2video", videoPath});
            EXPECT_EQ(made.exitCode, 0) << made.output.toStdString();
            videoFiles.push_back(videoPath);
            videos.push_back(importAsset(p, videoPath));
        }
        const DVDOID tone = importTone(p, dir, (plan.pictures * 1001 + 29999) / 30000);

        DVDTrackInterface trackOf(p);
        DVDStreamInterface streamOf(p);
        track = newMovieTrack(p, QStringLiteral("Subtitles"), videos[0]);
        for (uint32_t a = 1; a < angles; ++a)
            EXPECT_TRUE(isValidOID(streamOf.newStreamClipAt(trackOf.getTrackVideoStreamID(track, a), videos[a], 0))) << a;
        // The second chapter from its picture on (a GOP's first).
        EXPECT_TRUE(isValidOID(trackOf.newTrackMarkerAt(track, second * 1001 * uint64_t(plan.chapterPicture) / 30000)));
        for (uint32_t a = 0; a < 8; ++a)
            EXPECT_TRUE(isValidOID(streamOf.newStreamClipAt(trackOf.getTrackAudioStreamID(track, a), tone, 0))) << a;
        endTurn();
        for (uint32_t s = 0; s < kStreams; ++s) {
            const QString path = dir.filePath(QStringLiteral("subtitle%1.png").arg(s));
            EXPECT_TRUE(subtitlePicture(s).save(path));
            for (const Cue& cue : plan.cues) {
                const DVDOID clip = streamOf.newStreamClipAt(trackOf.getTrackSubtitleStreamID(track, s), 0,
                                                             second * uint64_t(cue.on) / 10,
                                                             second * uint64_t(cue.off - cue.on) / 10);
                endTurn();
                const DVDOID look = DVDClipInterface(p).getClipSubtitlePropID(clip);
                EXPECT_TRUE(isValidOID(look)) << s;
                DVDSubtitlePropInterface(p).setSubPropBitmapFileName(look, path);
            }
        }
        endTurn();
    }

    // A movie of the plan's length in a colour, imported to be encoded at the plan's video rate.
    DVDOID importMovieToEncode(DVDProject& p, const char* colour)
    {
        const QString path = dir.filePath(QStringLiteral("%1.mp4").arg(QLatin1String(colour)));
        const ToolRun made = runMerged(
            QStringLiteral("ffmpeg"),
            {"-v", "error", "-y", "-f", "lavfi", "-i", QStringLiteral("color=c=%1:size=720x480:rate=30000/1001").arg(colour),
             "-frames:v", QString::number(plan.pictures), "-c:v", "mpeg4", "-q:v", "5", "-aspect",
             plan.wide ? "16:9" : "4:3", path});
        EXPECT_EQ(made.exitCode, 0) << made.output.toStdString();
        const DVDOID movie = importAsset(p, path);
        auto* asset = dynamic_cast<DVDVimoVideoAsset*>(MethodsFromInterfaceLayer(p).getDataObject(movie));
        EXPECT_TRUE(asset) << "the movie is to be encoded";
        if (asset) {
            EncodingParams params{};
            asset->getEncodingParamsFromProperties(&params);
            params.bitRate = int32_t(plan.videoRate.chopped(1).toDouble() * 1e6);
            params.maxBitRate = params.bitRate;
            params.isVBR = false;
            params.isTwoPass = false;
            asset->setEncodingPropertiesWithParams(params, false);
            endTurn();
            EXPECT_EQ(asset->getVideoAttributes()->bitRate, uint64_t(params.bitRate));
        }
        return movie;
    }

    DiscPlan plan;
    DiscFixture f;
    QTemporaryDir dir;
    DVDOID track = 0;
    std::vector<DVDOID> movies; // the movies to encode (plan.movies)
    QStringList videoFiles; // of each angle
};

// One subpicture unit as a program stream carries it.
struct Unit {
    uint32_t stream = 0;
    uint64_t pts = 0;     // 90 kHz
    uint64_t arrival = 0; // 27 MHz: the end of its last pack
    uint32_t size = 0, received = 0;
    uint64_t end = 0;     // 90 kHz: the time of its last display-control sequence (its display's end)
    std::vector<uint8_t> bytes;
};

// The time of a unit's last display-control sequence, in 90 kHz after its time stamp; 0 when its
// sequence table cannot be read.
uint64_t lastSequenceTime(const std::vector<uint8_t>& unit)
{
    const auto be16 = [&](size_t at) { return at + 2 <= unit.size() ? uint32_t(unit[at]) << 8 | unit[at + 1] : 0u; };
    uint32_t at = be16(2);
    for (int n = 0; n < 64 && at + 4 <= unit.size(); ++n) {
        const uint32_t next = be16(at + 2);
        if (next == at)
            return uint64_t(be16(at)) * 1024;
        at = next;
    }
    return 0;
}

// The subtitles the build log says are shown later when playback starts at their chapter (their data
// went in the chapter before and again in their own), by stream (0-31): the delays in pictures; and
// those it says are not shown then.
struct ChapterRepeats {
    std::map<uint32_t, std::vector<int>> pictures;
    std::map<uint32_t, int> missing;
};

ChapterRepeats chapterRepeats(const QString& log)
{
    ChapterRepeats r;
    const QRegularExpression repeated(QStringLiteral(
        "The subtitle of \"Subtitles\" in subtitle stream ([0-9]+) at [0-9:.]+ is shown ([0-9]+) pictures later, at "
        "[0-9:.]+, when playback starts at its chapter: its subtitle data goes in the chapter before, and again in its "
        "own chapter after the chapter's start\\."));
    for (auto it = repeated.globalMatch(log); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        r.pictures[m.captured(1).toUInt() - 1].push_back(m.captured(2).toInt());
    }
    const QRegularExpression missing(QStringLiteral(
        "The subtitle of \"Subtitles\" in subtitle stream ([0-9]+) at [0-9:.]+ is not shown when playback starts at "
        "its chapter: its subtitle data goes in the chapter before, and the subtitle ends before the data can arrive "
        "again in its own chapter\\."));
    for (auto it = missing.globalMatch(log); it.hasNext();)
        ++r.missing[it.next().captured(1).toUInt() - 1];
    return r;
}

uint64_t timeStamp(const uint8_t* p)
{
    return (uint64_t(p[0] & 0x0E) << 29) | (uint64_t(p[1]) << 22) | (uint64_t(p[2] & 0xFE) << 14) |
           (uint64_t(p[3]) << 7) | (uint64_t(p[4]) >> 1);
}

// The subpicture units of a program stream, read pack by pack; a pack it cannot read is a failure.
std::vector<Unit> subpictureUnits(const QByteArray& bytes)
{
    std::vector<Unit> units;
    std::map<uint32_t, Unit> open;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    for (qsizetype at = 0; at + 2048 <= bytes.size(); at += 2048) {
        const uint8_t* pack = data + at;
        if (!(pack[0] == 0 && pack[1] == 0 && pack[2] == 1 && pack[3] == 0xBA)) {
            ADD_FAILURE() << "no pack header at " << at;
            break;
        }
        const uint64_t base = (uint64_t(pack[4] & 0x38) << 27) | (uint64_t(pack[4] & 0x03) << 28) |
                              (uint64_t(pack[5]) << 20) | (uint64_t(pack[6] & 0xF8) << 12) |
                              (uint64_t(pack[6] & 0x03) << 13) | (uint64_t(pack[7]) << 5) | (uint64_t(pack[8]) >> 3);
        const uint64_t extension = (uint64_t(pack[8] & 0x03) << 7) | (uint64_t(pack[9]) >> 1);
        const uint64_t scr = base * 300 + extension;
        const uint64_t rate = ((uint64_t(pack[10]) << 14) | (uint64_t(pack[11]) << 6) | (pack[12] >> 2)) * 50;
        const uint8_t* pes = pack + 14 + (pack[13] & 7);
        if (pes[3] != 0xBD)
            continue;
        const uint32_t headerLength = pes[8];
        const uint8_t* payload = pes + 9 + headerLength;
        const uint8_t sub = payload[0];
        if (sub < 0x20 || sub > 0x3F)
            continue;
        const uint32_t length = (uint32_t(pes[4]) << 8 | pes[5]) - 3 - headerLength - 1;
        const uint32_t stream = sub - 0x20u;
        Unit& unit = open[stream];
        if (pes[7] & 0x80) {
            EXPECT_EQ(unit.received, unit.size) << "stream " << stream << " unit at " << unit.pts << " cut";
            unit = Unit{stream, timeStamp(pes + 9), 0, (uint32_t(payload[1]) << 8) | payload[2], 0};
        }
        unit.received += length;
        unit.bytes.insert(unit.bytes.end(), payload + 1, payload + 1 + length);
        unit.arrival = scr + (rate ? 2048ull * 27000000 / rate : 0);
        if (unit.size && unit.received >= unit.size) {
            EXPECT_EQ(unit.received, unit.size) << "stream " << stream;
            unit.end = unit.pts + lastSequenceTime(unit.bytes);
            units.push_back(unit);
            unit = Unit{};
        }
    }
    return units;
}

class SimultaneousSubtitlesProject : public MediaBuildFixture {
protected:
    void checkCueAtTheTitlesStart(uint32_t angles);
    void checkChapterJump(uint32_t angles, const DiscPlan& plan, bool everyStream);

    // Each angle's own colour, from its source.
    static std::vector<std::array<double, 3>> angleColours(const SubtitleDisc& disc)
    {
        std::vector<std::array<double, 3>> colours;
        for (const QString& file : disc.videoFiles) {
            const auto pictures = pictureColours(file);
            EXPECT_FALSE(pictures.empty()) << file.toStdString();
            std::array<double, 3> mean{};
            for (const auto& picture : pictures)
                for (size_t k = 0; k < 3; ++k)
                    mean[k] += picture[k] / double(pictures.size());
            colours.push_back(mean);
        }
        return colours;
    }

#ifdef SOLVANE_DVDNAV_PLAY
    // Plays title 1 of the built disc in `angle` through libdvdnav, from its start or, with `chapter`,
    // from that chapter as a chapter menu starts it, into `dump`: the player's output and the
    // subpicture units of the played program stream, each of which must arrive whole before its time.
    static std::vector<Unit> playAngle(const QString& target, uint32_t angle, const QString& dump, QString* output,
                                       int chapter = 0)
    {
        QStringList arguments{QStringLiteral("--title"), QStringLiteral("1"), QStringLiteral("--angle"),
                              QString::number(angle), QStringLiteral("--dump"), dump};
        if (chapter)
            arguments << QStringLiteral("--chapter") << QString::number(chapter);
        const ToolRun run = runMerged(QStringLiteral(SOLVANE_DVDNAV_PLAY), arguments << target);
        *output = run.output;
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        QFile file(dump);
        if (run.exitCode != 0 || !file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "nothing played in angle " << angle;
            return {};
        }
        const std::vector<Unit> units = subpictureUnits(file.readAll());
        std::map<uint32_t, std::vector<const Unit*>> streams;
        for (const Unit& u : units) {
            EXPECT_LE(u.arrival, u.pts * 300)
                << "stream " << u.stream + 1 << " unit at " << u.pts << " arrives " << (double(u.arrival) / 300 - double(u.pts)) / 90
                << " ms late";
            // One unit of a stream at a time: each later than the one before, and the stream's decoder
            // buffer (53,220 bytes) holds it beside the stream's units still waiting for their time.
            std::vector<const Unit*>& stream = streams[u.stream];
            if (!stream.empty())
                EXPECT_LT(stream.back()->pts, u.pts) << "stream " << u.stream + 1;
            uint64_t held = u.size;
            for (const Unit* waiting : stream)
                if (waiting->pts * 300 > u.arrival)
                    held += waiting->size;
            EXPECT_LE(held, 53220u) << "stream " << u.stream + 1 << " unit at " << u.pts;
            stream.push_back(&u);
        }
        return units;
    }
#endif

    // Builds the disc and checks it; `played`, when given, receives the subpicture units of each angle
    // as libdvdnav plays it from the title's start.
    // `then`, when given, runs last with the built disc's folder, a folder for files and the angles' colours.
    using Then = std::function<void(const QString& target, const QTemporaryDir& files,
                                    const std::vector<std::array<double, 3>>& colours)>;
    void buildAndCheck(uint32_t angles, const DiscPlan& plan = kRealRates,
                       std::vector<std::vector<Unit>>* played = nullptr, const Then& then = {})
    {
        SubtitleDisc disc(angles, plan);
        DVDProjectCompileSource source(disc.f.project);
        QTemporaryDir target;
        {
            CCompileController controller(&source, target.path(), nullptr, 0, 1);
            ASSERT_EQ(runBuild(controller), 0u) << buildLog().toStdString();
        }
        const QString videoTS = target.path() + QStringLiteral("/VIDEO_TS");

#ifdef SOLVANE_VTSI_READ_CHECK
        // libdvdread: the title set has 32 subpicture streams and the title's chain makes each available.
        const ToolRun vtsi = runMerged(QStringLiteral(SOLVANE_VTSI_READ_CHECK), {target.path(), QStringLiteral("1")});
        ASSERT_EQ(vtsi.exitCode, 0) << vtsi.output.toStdString();
        EXPECT_TRUE(vtsi.output.contains(QRegularExpression(QStringLiteral("subp_streams 32 "))))
            << vtsi.output.toStdString();
        int available = 0;
        for (const QString& line : vtsi.output.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("pgc_subp 0 ")) && (line.section(QLatin1Char(' '), 3).toUInt(nullptr, 16) & 0x80000000u))
                ++available;
        EXPECT_EQ(available, 32) << vtsi.output.toStdString();
#endif
        // ffprobe: 32 subpicture streams in the title's VOB.
        const ToolRun probe = runMerged(QStringLiteral("ffprobe"),
                                        {"-v", "error", "-probesize", "500M", "-analyzeduration", "100M", "-show_entries",
                                         "stream=codec_name", "-of", "csv=p=0", videoTS + QStringLiteral("/VTS_01_1.VOB")});
        EXPECT_EQ(probe.exitCode, 0) << probe.output.toStdString();
        EXPECT_EQ(probe.output.count(QStringLiteral("dvd_subtitle")), 32) << probe.output.toStdString();

#ifdef SOLVANE_DVDNAV_PLAY
        const std::vector<std::array<double, 3>> colours = angleColours(disc);
        ASSERT_EQ(colours.size(), size_t(angles));
        // A subtitle whose data went in the chapter before its own is sent again in its own chapter, as
        // the log says: playback running on into the chapter sees the copy take the unit's place with
        // the same picture, shown to the same end.
        const ChapterRepeats repeats = chapterRepeats(buildLog());
        for (uint32_t a = 1; a <= angles; ++a) {
            SCOPED_TRACE(a);
            const QString dump = disc.dir.filePath(QStringLiteral("angle%1.vob").arg(a));
            QString output;
            const std::vector<Unit> units = playAngle(target.path(), a, dump, &output);
            if (played)
                played->push_back(units);
            std::map<uint32_t, std::vector<const Unit*>> perStream;
            double closest = 1e9;
            uint32_t largest = 0;
            for (const Unit& u : units) {
                perStream[u.stream].push_back(&u);
                closest = std::min(closest, (double(u.pts) - double(u.arrival) / 300) / 90);
                largest = std::max(largest, u.size);
            }
            std::printf("angle %u: %zu units, the largest %u bytes, the closest %.1f ms before its time\n", a,
                        units.size(), largest, closest);
            EXPECT_EQ(perStream.size(), size_t(kStreams));
            for (const auto& [stream, list] : perStream) {
                const auto logged = repeats.pictures.find(stream);
                const std::vector<int> delays = logged == repeats.pictures.end() ? std::vector<int>{} : logged->second;
                EXPECT_EQ(list.size(), plan.cues.size() + delays.size()) << "stream " << stream + 1;
                std::vector<int> seen;
                for (size_t i = 1; i < list.size(); ++i) {
                    const Unit& before = *list[i - 1];
                    const Unit& copy = *list[i];
                    if (copy.bytes.size() != before.bytes.size() || copy.pts >= before.end)
                        continue;
                    seen.push_back(int((copy.pts - before.pts + 1501) / 3003));
                    EXPECT_NEAR(double(copy.end), double(before.end), 512.0) << "stream " << stream + 1;
                    // The same picture: the bytes before the display-control sequences.
                    const size_t table = std::min<size_t>(copy.bytes.size(), size_t(copy.bytes[2]) << 8 | copy.bytes[3]);
                    EXPECT_TRUE(std::equal(copy.bytes.begin(), copy.bytes.begin() + table, before.bytes.begin()))
                        << "stream " << stream + 1 << ": the copy shows another picture";
                }
                EXPECT_EQ(seen, delays) << "stream " << stream + 1;
            }
            // Both chapters show the angle's own pictures, all of them.
            EXPECT_TRUE(output.contains(QRegularExpression(QStringLiteral("cell domain=VTS vts=\\d+ title=1 chapter=2"))))
                << output.toStdString();
            EXPECT_EQ(angleRuns(pictureColours(dump), colours).toStdString(),
                      QStringLiteral("%1x%2").arg(a).arg(plan.pictures).toStdString());
        }
        // Angle changes from angle 1: as the second chapter starts, and inside the first one (after its
        // second navigation pack). The player goes on with angle 1 to the end of its interleaved unit, then
        // shows the new angle to the end of the title: from inside the first chapter across into the
        // second, and from the second chapter's first unit on.
        struct Change {
            const char* name;
            QString option, value;
            uint32_t angle;
            int from, to; // the pictures of angle 1 before the change shows
        };
        const Change changes[] = {
            {"as chapter 2 starts", QStringLiteral("--angle-change-at-chapter"), QStringLiteral("2:%1").arg(angles), angles,
             plan.chapterPicture, plan.pictures - 1},
            {"inside chapter 1", QStringLiteral("--angle-change-after-navs"), QStringLiteral("2:%1").arg(std::max<uint32_t>(2, (angles + 1) / 2)),
             std::max<uint32_t>(2, (angles + 1) / 2), 1, plan.chapterPicture - 1},
        };
        for (const Change& change : changes) {
            if (angles == 1)
                break;
            SCOPED_TRACE(change.name);
            const QString dump = disc.dir.filePath(QStringLiteral("change.vob"));
            const ToolRun run = runMerged(QStringLiteral(SOLVANE_DVDNAV_PLAY),
                                          {QStringLiteral("--title"), QStringLiteral("1"), change.option, change.value,
                                           QStringLiteral("--dump"), dump, target.path()});
            ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
            EXPECT_TRUE(run.output.contains(QStringLiteral("angle change angle=%1").arg(change.angle)))
                << run.output.toStdString();
            const QString seen = angleRuns(pictureColours(dump), colours);
            std::printf("angle %u chosen %s: %s\n", change.angle, change.name, qPrintable(seen));
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("^1x(\\d+) %1x(\\d+)$").arg(change.angle)).match(seen);
            EXPECT_TRUE(m.hasMatch()) << seen.toStdString() << "\n" << run.output.toStdString();
            if (!m.hasMatch())
                continue;
            EXPECT_EQ(m.captured(1).toInt() + m.captured(2).toInt(), plan.pictures) << seen.toStdString();
            EXPECT_GE(m.captured(1).toInt(), change.from) << seen.toStdString();
            EXPECT_LE(m.captured(1).toInt(), change.to) << seen.toStdString();
        }
        if (then)
            then(target.path(), disc.dir, colours);
#endif
    }
};

// The same discs in nine angles: a suite of its own, so that neither half runs much over a minute.
class SimultaneousSubtitlesAngles : public SimultaneousSubtitlesProject {};

} // namespace

TEST_F(SimultaneousSubtitlesProject, ThirtyTwoStreamsWithSharedCuesBuildAndArriveInTime)
{
    buildAndCheck(1);
}

TEST_F(SimultaneousSubtitlesAngles, ThirtyTwoStreamsWithSharedCuesInNineAnglesBuildAndArriveInTime)
{
    buildAndCheck(9);
}

// A cue a few pictures after the title's start: nothing before it can carry the data of its 32
// units, so the build shows each unit that cannot arrive by its cue the whole pictures later its data
// needs and says so in the log, naming the subtitle and the delay. As libdvdnav plays the disc every
// unit still arrives before its time, and each delayed unit's time is the one the log gives (stream
// 1's unit, whose eleven packs arrive in time, is not delayed). In a title that is one angle block
// from its start, every angle shows each unit at the time the log gives.
void SimultaneousSubtitlesProject::checkCueAtTheTitlesStart(uint32_t angles)
{
    // Nine angles share the multi-angle rate: their video at 2 Mbit/s leaves the second batch room.
    const DiscPlan plan{angles == 1 ? QStringLiteral("3M") : QStringLiteral("2M"), 90, {{2, 10}, {41, 45}}};
    std::vector<std::vector<Unit>> played;
    buildAndCheck(angles, plan, &played);
    if (HasFatalFailure())
        return;
    const QString log = buildLog();
    const QRegularExpression line(QStringLiteral(
        "The subtitle of \"Subtitles\" in subtitle stream ([0-9]+) at 0:00:00\\.200 is shown ([0-9]+) pictures later, at "
        "0:00:0([0-9])\\.([0-9]{3}): the title begins too shortly before it for its subtitle data\\."));
    std::map<uint32_t, int> delays; // stream (0-31) → pictures
    for (auto it = line.globalMatch(log); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // One line a subtitle, not one an angle.
        EXPECT_EQ(delays.count(m.captured(1).toUInt() - 1), 0u) << log.toStdString();
        delays[m.captured(1).toUInt() - 1] = m.captured(2).toInt();
    }
    ASSERT_FALSE(delays.empty()) << log.toStdString();
    EXPECT_EQ(delays.count(0), 0u) << log.toStdString();
    EXPECT_LT(delays.size(), size_t(kStreams)) << log.toStdString();
#ifdef SOLVANE_DVDNAV_PLAY
    ASSERT_EQ(played.size(), size_t(angles));
    std::optional<uint64_t> titleCue; // stream 1's first unit in angle 1, undelayed
    for (size_t a = 0; a < played.size(); ++a) {
        SCOPED_TRACE(a + 1);
        const std::vector<Unit>& units = played[a];
        // Each stream's first unit, as played.
        std::map<uint32_t, uint64_t> first;
        for (const Unit& u : units)
            if (!first.count(u.stream))
                first[u.stream] = u.pts;
        ASSERT_EQ(first.size(), size_t(kStreams));
        if (!titleCue)
            titleCue = first[0];
        for (const auto& [stream, pts] : first) {
            const int pictures = delays.count(stream) ? delays[stream] : 0;
            EXPECT_NEAR(double(pts) - double(*titleCue), pictures * 3003.0, 1.0) << "stream " << stream + 1;
        }
        // The later cue, in the second chapter, is shown at its time in every stream.
        std::map<uint32_t, uint64_t> second;
        for (const Unit& u : units)
            if (u.pts > first[u.stream] && !second.count(u.stream))
                second[u.stream] = u.pts;
        EXPECT_EQ(second.size(), size_t(kStreams));
        for (const auto& [stream, pts] : second)
            EXPECT_NEAR(double(pts), double(second[0]), 1.0) << "stream " << stream + 1;
    }
#endif
}

TEST_F(SimultaneousSubtitlesProject, ACueAtTheTitlesStartIsShownTheFramesLaterItsDataNeeds)
{
    checkCueAtTheTitlesStart(1);
}

TEST_F(SimultaneousSubtitlesAngles, ACueAtTheStartOfATitleInNineAnglesIsShownAsTheLogSaysInEveryAngle)
{
    checkCueAtTheTitlesStart(9);
}

// A batch of cues three pictures after the second chapter's start: its data goes in the first chapter,
// where playback runs on into the second, and again in the second, which a player that starts at the
// chapter (a chapter menu, a chapter skip) plays from its first unit on. The copies arrive one after
// the other from the chapter's start and are shown the whole pictures later the log gives, one
// picture at least, each stream's unit of that time being the stream's only one. Started at the
// second chapter in every angle, the player shows the angle's own pictures of the chapter and every
// stream's subtitle at the time the log gives; played on from the title's start, each copy takes its
// unit's place with the same picture to the same end (buildAndCheck).
void SimultaneousSubtitlesProject::checkChapterJump(uint32_t angles, const DiscPlan& plan, bool everyStream)
{
#ifdef SOLVANE_DVDNAV_PLAY
    std::vector<std::vector<Unit>> played;
    bool jumped = false;
    buildAndCheck(angles, plan, &played, [&](const QString& target, const QTemporaryDir& files,
                                             const std::vector<std::array<double, 3>>& colours) {
        jumped = true;
        const ChapterRepeats repeats = chapterRepeats(buildLog());
        std::printf("%zu subtitles shown later from the chapter, %zu not shown\n", repeats.pictures.size(),
                    repeats.missing.size());
        EXPECT_FALSE(repeats.pictures.empty()) << buildLog().toStdString();
        if (everyStream) {
            EXPECT_EQ(repeats.pictures.size(), size_t(kStreams)) << buildLog().toStdString();
            EXPECT_TRUE(repeats.missing.empty()) << buildLog().toStdString();
        }
        for (const auto& [stream, delays] : repeats.pictures) {
            ASSERT_EQ(delays.size(), 1u) << "stream " << stream + 1;
            EXPECT_GE(delays.front(), 1) << "stream " << stream + 1;
        }
        ASSERT_EQ(played.size(), size_t(angles));
        for (uint32_t a = 1; a <= angles; ++a) {
            SCOPED_TRACE(a);
            // The unit a copy stands for, as played from the title's start: the stream's last one
            // before the copy's time.
            const auto original = [&](const Unit& copy) -> const Unit* {
                const Unit* found = nullptr;
                for (const Unit& u : played[a - 1])
                    if (u.stream == copy.stream && u.pts < copy.pts)
                        found = &u;
                return found;
            };
            QString output;
            const QString dump = files.filePath(QStringLiteral("chapter2.vob"));
            const std::vector<Unit> units = playAngle(target, a, dump, &output, 2);
            EXPECT_FALSE(output.contains(QLatin1String("chapter=1 "))) << output.toStdString();
            // The angle's own pictures of the chapter (the decoder may leave out the one it begins at).
            const QString seen = angleRuns(pictureColours(dump), colours);
            EXPECT_TRUE(seen == QStringLiteral("%1x%2").arg(a).arg(plan.pictures - plan.chapterPicture) ||
                        seen == QStringLiteral("%1x%2").arg(a).arg(plan.pictures - plan.chapterPicture - 1))
                << seen.toStdString();
            std::map<uint32_t, int> perStream;
            for (const Unit& u : units) {
                ++perStream[u.stream];
                const auto logged = repeats.pictures.find(u.stream);
                ASSERT_NE(logged, repeats.pictures.end()) << "stream " << u.stream + 1 << " shown without a log line";
                const Unit* cue = original(u);
                ASSERT_TRUE(cue) << "stream " << u.stream + 1;
                EXPECT_NEAR(double(u.pts), double(cue->pts) + logged->second.front() * 3003.0, 1.0)
                    << "stream " << u.stream + 1;
                // Shown to the end of the unit's display (to the nearest count of its display times).
                EXPECT_NEAR(double(u.end), double(cue->end), 512.0) << "stream " << u.stream + 1;
                EXPECT_GT(u.end, u.pts) << "stream " << u.stream + 1;
            }
            EXPECT_EQ(perStream.size(), repeats.pictures.size());
            if (everyStream)
                EXPECT_EQ(perStream.size(), size_t(kStreams)) << "streams whose subtitle is shown from the chapter";
            for (const auto& [stream, count] : perStream)
                EXPECT_EQ(count, 1) << "stream " << stream + 1;
        }
    });
    EXPECT_TRUE(jumped || HasFatalFailure());
#else
    GTEST_SKIP() << "libdvdnav's player is not built" << angles;
#endif
}

// A batch three pictures after the second chapter's start, 2.4 s long: its data must go in the first
// chapter, and every stream's copy follows in the second.
const DiscPlan kJustAfterTheChapter{QStringLiteral("2M"), 90, {{31, 55}}};

TEST_F(SimultaneousSubtitlesProject, ASubtitleJustAfterAChapterIsShownWhenPlaybackStartsAtTheChapter)
{
    checkChapterJump(1, kJustAfterTheChapter, true);
}

TEST_F(SimultaneousSubtitlesAngles, ASubtitleJustAfterAChapterInsideAnAngleBlockIsShownInEveryAngleFromTheChapter)
{
    checkChapterJump(9, kJustAfterTheChapter, true);
}

// A batch 2 s after the second chapter's start goes in the first chapter only because each stream's
// buffer has room once the first batch is shown: its copies take only room no other unit wants, each
// shown from the time its first pack left room for, as the log says; one that room does not bring
// in time is not sent, and the log says so.
TEST_F(SimultaneousSubtitlesProject, ASubtitleSentEarlyForRoomIsShownWhenPlaybackStartsAtTheChapter)
{
    checkChapterJump(1, DiscPlan{QStringLiteral("2M"), 90, {{20, 28}, {50, 58}}}, false);
}

// With 1 Mbit/s of video and three batches of cues 0.3 s apart in the second chapter, the third
// cannot reach the players of the angle block in time: each stream's decoder buffer holds two of its
// units, so the third batch goes only once the first is shown, 0.6 s before its time, and 700 KB
// do not arrive in that time at the multi-angle rate. The build fails and says which subtitle, when
// and why.
TEST_F(SimultaneousSubtitlesProject, ADiscThatCannotCarryItsSubtitlesNamesTheSubtitleTimeAndCause)
{
    SubtitleDisc disc(9, DiscPlan{QStringLiteral("1M"), 90, {{32, 35}, {35, 38}, {38, 41}}});
    DVDProjectCompileSource source(disc.f.project);
    QTemporaryDir target;
    CCompileController controller(&source, target.path(), nullptr, 0, 1);
    EXPECT_EQ(runBuild(controller), 0xC1070017u); // MUX_BITRATE_TOO_HIGH
    const QString log = buildLog();
    const QRegularExpression line(QStringLiteral(
        "The subtitle of \"Subtitles\" in subtitle stream ([0-9]+) at 0:00:03\\.8[0-9]{2} cannot reach the player before "
        "it is shown: (the subtitles due by then, with the video and audio, need more than the disc's data rate carries|"
        "the player's subtitle buffer still holds the stream's earlier subtitles)\\."));
    const QRegularExpressionMatch match = line.match(log);
    ASSERT_TRUE(match.hasMatch()) << log.toStdString();
    EXPECT_GE(match.captured(1).toInt(), 1);
    EXPECT_LE(match.captured(1).toInt(), 32);
    EXPECT_FALSE(log.contains(QLatin1String("Chapter"))) << log.toStdString();
}

namespace {

// Nine angles of 20 s of 16:9 video at 6 Mbit/s, eight AC-3 streams of 192 kbit/s and 32 subtitle
// streams whose cues fall at 10.0 and 11.5 s, in the title's second chapter (from 5 s). By 11.5 s each
// angle's 8 Mbit/s must have carried 11.5 s of its video and the audio and the 64 units of about 21 KB:
// the video leaves them too little room at 6 Mbit/s, enough at about 5.3.
DiscPlan rateTestPlan(const QString& rate, bool noise, int pictures = 600)
{
    DiscPlan plan{rate, 150, {{100, 108}, {115, 123}}};
    plan.pictures = pictures;
    plan.wide = true;
    plan.noise = noise;
    return plan;
}

// The refusal's line: the named title, what is due by when, the rates, the angles and the rate that
// fits (its last capture, in Mbit/s).
const QRegularExpression kShortRate(QStringLiteral(
    "The subtitles of \"Subtitles\" cannot reach the player in time: the 32 subtitles of 32 subtitle streams due by "
    "0:00:10\\.0[0-9]{2} \\(([0-9]+) KB\\), with the video at 6\\.00 Mbit/s and 8 audio streams of 1\\.54 Mbit/s "
    "together, need ([0-9.]+) Mbit/s, and each of its 9 angles carries 8\\.00 Mbit/s\\. At a video rate of "
    "([0-9.]+) Mbit/s or less the subtitles arrive in time"));

class SubtitleRateProject : public SimultaneousSubtitlesProject {};

} // namespace

// The check before the encode counts the subtitles: the title, each angle a movie still to be
// encoded at 6 Mbit/s, is refused before anything is encoded or multiplexed (no movie is encoded and
// the log never reaches the encode), in words that name what is due by when, what it needs beside the
// video and audio, and a video rate that fits. Every angle of an angle block has the same share of the
// disc for its video and the title's audio and subtitles: at the rate named the title's first 12.5 s
// in its nine angles build, and every unit of every angle arrives before its time as libdvdnav plays
// them.
TEST_F(SubtitleRateProject, NineAnglesAtSixMegabitsAreRefusedBeforeTheEncodeAndBuildAtTheRateNamed)
{
    QString named;
    {
        DiscPlan plan = rateTestPlan(QStringLiteral("6M"), false);
        plan.movies = true;
        SubtitleDisc disc(9, plan);
        DVDProjectCompileSource source(disc.f.project);
        QTemporaryDir target;
        CCompileController controller(&source, target.path(), nullptr, 0, 1);
        EXPECT_EQ(runBuild(controller), 0xC1070033u); // MCA_MUX_BITRATE_TOO_HIGH
        const QString log = buildLog();
        const QRegularExpressionMatch m = kShortRate.match(log);
        ASSERT_TRUE(m.hasMatch()) << log.toStdString();
        // The first batch: 32 units of eleven packs.
        EXPECT_EQ(m.captured(1).toInt(), 32 * 11 * 2);
        EXPECT_GT(m.captured(2).toDouble(), 8.0);
        named = m.captured(3);
        EXPECT_GE(named.toDouble(), 4.5);
        EXPECT_LT(named.toDouble(), 5.6);
        EXPECT_FALSE(log.contains(QLatin1String("Encoding the assets"))) << log.toStdString();
        EXPECT_FALSE(log.contains(QLatin1String("Multiplexing"))) << log.toStdString();
        EXPECT_FALSE(log.contains(QLatin1String("Video bitrate too high"))) << log.toStdString();
        ASSERT_EQ(disc.movies.size(), 9u);
        for (const DVDOID id : disc.movies) {
            const auto* movie = dynamic_cast<DVDVimoVideoAsset*>(MethodsFromInterfaceLayer(*disc.f.project).getDataObject(id));
            ASSERT_TRUE(movie);
            EXPECT_EQ(movie->getPercentEncoded(), 0u);
        }
    }
    if (HasFatalFailure())
        return;
    log->clear();
    std::printf("the rate named: %s Mbit/s\n", qPrintable(named));
    buildAndCheck(9, rateTestPlan(named + QLatin1Char('M'), true, 375));
}

// A picture larger than a player's video buffer (static noise coded at a fine quantiser: its first
// pictures hold 250 to 350 KB) stops the multiplexer; the build's log names the title, the angle and
// the picture's time, and why: the first picture of a title of one angle, and a picture of the second
// GOP of a title's second angle (its first half second a flat colour).
TEST_F(SimultaneousSubtitlesAngles, APictureLargerThanTheVideoBufferIsNamedWithItsTitleAngleAndTime)
{
    struct Case {
        const char* name;
        uint32_t angles;
        const char* noiseFrom; // the picture the noise begins at, in the last angle
        const char* at;        // the time the log gives
    };
    const Case cases[] = {
        {"the first picture of one angle", 1, "0", "0:00:00\\.000"},
        {"the second GOP of the second angle", 2, "15", "0:00:00\\.[3-6][0-9]{2}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log->clear();
        DiscFixture f;
        QTemporaryDir dir;
        DVDProject& p = *f.project;
        DVDDiskInterface(p).setNTSC(1);
        endTurn();
        std::vector<DVDOID> videos;
        for (uint32_t a = 0; a < c.angles; ++a) {
            const bool last = a + 1 == c.angles;
            const QString path = dir.filePath(QStringLiteral("angle%1.m2v").arg(a + 1));
            const ToolRun made = runMerged(
                QStringLiteral("ffmpeg"),
                {"-v", "error", "-y", "-f", "lavfi", "-i",
                 last ? QStringLiteral("color=c=gray:size=720x480:rate=30000/1001,noise=alls=80:enable='gte(n,%1)'")
                            .arg(QLatin1String(c.noiseFrom))
                      : QStringLiteral("color=c=blue:size=720x480:rate=30000/1001"),
                 "-frames:v", "30", "-c:v", "mpeg2video", "-g", "15", "-bf", "2", "-flags", "+cgop", "-sc_threshold",
                 "1000000000", "-q:v", "6", "-qmin", "1", "-aspect", "4:3", "-f", "mpeg2video", path});
            ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
            videos.push_back(importAsset(p, path));
        }
        DVDTrackInterface trackOf(p);
        DVDStreamInterface streamOf(p);
        const DVDOID track = newMovieTrack(p, QStringLiteral("Large pictures"), videos[0]);
        for (uint32_t a = 1; a < c.angles; ++a)
            EXPECT_TRUE(isValidOID(streamOf.newStreamClipAt(trackOf.getTrackVideoStreamID(track, a), videos[a], 0)));
        endTurn();
        DVDProjectCompileSource source(f.project);
        QTemporaryDir target;
        CCompileController controller(&source, target.path(), nullptr, 0, 1);
        EXPECT_EQ(runBuild(controller), 0xC1070004u); // VIDEO_BITRATE_TOO_HIGH
        const QString log = buildLog();
        const QRegularExpression line(
            QStringLiteral("The video of \"Large pictures\" in angle %1 at %2 cannot reach the player before it is "
                           "shown: its picture of ([0-9]+) KB is larger than a player's video buffer \\(232 KB\\)")
                .arg(c.angles)
                .arg(QLatin1String(c.at)));
        const QRegularExpressionMatch m = line.match(log);
        EXPECT_TRUE(m.hasMatch()) << log.toStdString();
        EXPECT_GT(m.captured(1).toInt(), 232);
    }
}
