// A title with 32 subtitle streams whose cues fall at the same moments, as translated subtitles do,
// built by the Build command's compiler entry: the build succeeds with one angle and with nine, the
// disc holds 32 subpicture streams (libdvdread's title set attributes, ffprobe's stream list), and in
// every angle as libdvdnav plays it every subpicture unit has arrived whole before it is presented:
// its last pack's SCR and the pack's transfer time at the pack header's mux rate, read from the
// played program stream's bytes, lie before the PTS of the unit's first pack.
#include "OpenProjectTestSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"

#include "Compiler/DVDProjectCompileSource.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDSubtitlePropInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

using namespace CompilerTest;

namespace {

constexpr uint32_t kStreams = 32;

// The cues every stream shares, in tenths of a second: on and off (the second 1.5 s after the first:
// the multi-angle rate brings 32 such units in that time, not in 1 s).
struct Cue {
    int on, off;
};
const std::vector<Cue> kCues = {{10, 18}, {25, 29}};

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

// One title of 3 s in one chapter: `angles` angles of the same MPEG-2 video, eight AC-3 streams and
// 32 subtitle streams with the cues above. A batch of 32 units due at one time is 700 KB: it goes
// into the stream's free room ahead of its time, the streams' packs in turn while each waits for its
// ten-pack window.
struct SubtitleDisc {
    explicit SubtitleDisc(uint32_t angles, const std::vector<Cue>& cues = kCues)
    {
        DVDProject& p = *f.project;
        DVDDiskInterface disc(p);
        disc.setNTSC(1);
        endTurn();
        const uint64_t second = disc.getDVDTimePerSecond();
        // Noise holds the video at a steady 1 Mbit/s.
        const QString rate = QStringLiteral("1M");
        const QString videoPath = dir.filePath(QStringLiteral("noise.m2v"));
        ToolRun made = runMerged(QStringLiteral("ffmpeg"),
                                 {"-v", "error", "-y", "-f", "lavfi", "-i",
                                  "testsrc=size=720x480:rate=30000/1001,noise=alls=60:allf=t+u", "-frames:v", "90",
                                  "-c:v", "mpeg2video", "-g", "15", "-bf", "2", "-flags", "+cgop", "-sc_threshold",
                                  "1000000000", "-b:v", rate, "-minrate", rate, "-maxrate", rate, "-bufsize", "1835k",
                                  "-aspect", "4:3", "-f", "mpeg2video", videoPath});
        EXPECT_EQ(made.exitCode, 0) << made.output.toStdString();
        const DVDOID video = importAsset(p, videoPath);
        const DVDOID tone = importTone(p, dir, 3);

        DVDTrackInterface trackOf(p);
        DVDStreamInterface streamOf(p);
        track = newMovieTrack(p, QStringLiteral("Subtitles"), video);
        for (uint32_t a = 1; a < angles; ++a)
            EXPECT_TRUE(isValidOID(streamOf.newStreamClipAt(trackOf.getTrackVideoStreamID(track, a), video, 0))) << a;
        for (uint32_t a = 0; a < 8; ++a)
            EXPECT_TRUE(isValidOID(streamOf.newStreamClipAt(trackOf.getTrackAudioStreamID(track, a), tone, 0))) << a;
        endTurn();
        for (uint32_t s = 0; s < kStreams; ++s) {
            const QString path = dir.filePath(QStringLiteral("subtitle%1.png").arg(s));
            EXPECT_TRUE(subtitlePicture(s).save(path));
            for (const Cue& cue : cues) {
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

    DiscFixture f;
    QTemporaryDir dir;
    DVDOID track = 0;
};

// One subpicture unit as a program stream carries it.
struct Unit {
    uint32_t stream = 0;
    uint64_t pts = 0;     // 90 kHz
    uint64_t arrival = 0; // 27 MHz: the end of its last pack
    uint32_t size = 0, received = 0;
};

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
        unit.arrival = scr + (rate ? 2048ull * 27000000 / rate : 0);
        if (unit.size && unit.received >= unit.size) {
            EXPECT_EQ(unit.received, unit.size) << "stream " << stream;
            units.push_back(unit);
            unit = Unit{};
        }
    }
    return units;
}

class SimultaneousSubtitlesProject : public MediaBuildFixture {
protected:
    void buildAndCheck(uint32_t angles)
    {
        SubtitleDisc disc(angles);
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
                                        {"-v", "error", "-probesize", "50M", "-analyzeduration", "10M", "-show_entries",
                                         "stream=codec_name", "-of", "csv=p=0", videoTS + QStringLiteral("/VTS_01_1.VOB")});
        EXPECT_EQ(probe.exitCode, 0) << probe.output.toStdString();
        EXPECT_EQ(probe.output.count(QStringLiteral("dvd_subtitle")), 32) << probe.output.toStdString();

#ifdef SOLVANE_DVDNAV_PLAY
        for (uint32_t a = 1; a <= angles; ++a) {
            SCOPED_TRACE(a);
            const QString dump = disc.dir.filePath(QStringLiteral("angle%1.vob").arg(a));
            const ToolRun run = runMerged(QStringLiteral(SOLVANE_DVDNAV_PLAY),
                                          {QStringLiteral("--title"), QStringLiteral("1"), QStringLiteral("--angle"),
                                           QString::number(a), QStringLiteral("--dump"), dump, target.path()});
            ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
            QFile file(dump);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const std::vector<Unit> units = subpictureUnits(file.readAll());
            std::map<uint32_t, int> perStream;
            double closest = 1e9;
            uint32_t largest = 0;
            for (const Unit& u : units) {
                ++perStream[u.stream];
                closest = std::min(closest, (double(u.pts) - double(u.arrival) / 300) / 90);
                largest = std::max(largest, u.size);
                EXPECT_LE(u.arrival, u.pts * 300)
                    << "stream " << u.stream + 1 << " unit at " << u.pts << " arrives " << (double(u.arrival) / 300 - double(u.pts)) / 90
                    << " ms late";
            }
            std::printf("angle %u: %zu units, the largest %u bytes, the closest %.1f ms before its time\n", a,
                        units.size(), largest, closest);
            EXPECT_EQ(perStream.size(), size_t(kStreams));
            for (const auto& [stream, count] : perStream)
                EXPECT_EQ(count, int(kCues.size())) << "stream " << stream + 1;
        }
#endif
    }
};

} // namespace

TEST_F(SimultaneousSubtitlesProject, ThirtyTwoStreamsWithSharedCuesBuildAndArriveInTime)
{
    buildAndCheck(1);
}

TEST_F(SimultaneousSubtitlesProject, ThirtyTwoStreamsWithSharedCuesInNineAnglesBuildAndArriveInTime)
{
    buildAndCheck(9);
}

// With the cues 1 s apart the second batch cannot reach the players of the angle block in time at
// the multi-angle rate: the build fails and says which subtitle, when and why.
TEST_F(SimultaneousSubtitlesProject, ADiscThatCannotCarryItsSubtitlesNamesTheSubtitleTimeAndCause)
{
    SubtitleDisc disc(9, {{10, 18}, {20, 28}});
    DVDProjectCompileSource source(disc.f.project);
    QTemporaryDir target;
    CCompileController controller(&source, target.path(), nullptr, 0, 1);
    EXPECT_EQ(runBuild(controller), 0xC1070017u); // MUX_BITRATE_TOO_HIGH
    const QString log = buildLog();
    const QRegularExpression line(QStringLiteral(
        "The subtitle of \"Subtitles\" in subtitle stream ([0-9]+) at 0:00:02\\.002 cannot reach the player before "
        "it is shown: the subtitles due by then, with the video and audio, need more than the disc's data rate carries\\."));
    const QRegularExpressionMatch match = line.match(log);
    ASSERT_TRUE(match.hasMatch()) << log.toStdString();
    EXPECT_GE(match.captured(1).toInt(), 1);
    EXPECT_LE(match.captured(1).toInt(), 32);
    EXPECT_FALSE(log.contains(QLatin1String("Chapter"))) << log.toStdString();
}
