// What a movie track of an open project carries besides its pictures, built through the adapters and
// read back by independent tools: line-21 captions from a caption file (the GOPs' user data, as
// ffmpeg's decoder extracts it), a cell still time and a cell's own user operations (libdvdread's
// cell table and navigation packs, libdvdnav's still event), and a title whose second angle covers
// only its first chapter (libdvdread's angle cells, libdvdnav per angle, lsdvd).
#include "CompilerTestSupport.h"
#include "OpenProjectTestSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"

#include "Compiler/DVDProjectCompileSource.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

using namespace CompilerTest;
using CompilerTest::endTurn;
using CompilerTest::hasTool;
using CompilerTest::runMerged;

namespace {

// Pop-on caption "HI" from 00:00:00:10: load, the text, end of caption (each code sent twice).
const char* const kCaptions = "Scenarist_SCC V1.0\r\n\r\n"
                              "00:00:00:10\t9420 9420 94d0 94d0 c849 942f 942f\r\n\r\n"
                              "00:00:03:00\t942c 942c\r\n";

// The disc (NTSC), both tracks with chapters at 0 and 2 s over 4 s of video:
//   track 1 "Captions": the caption file; the first cell holds its last picture 3 s; the second
//            cell forbids scanning forward and backward;
//   track 2 "Angles": a second angle of other pictures over the first 2 s only.
struct FeatureDisc {
    explicit FeatureDisc(bool withAngles)
    {
        DVDProject& p = *f.project;
        DVDDiskInterface disc(p);
        disc.setNTSC(1);
        endTurn();
        second = disc.getDVDTimePerSecond();
        const QString size = QStringLiteral("720x480"), rate = QStringLiteral("30000/1001");
        const DVDOID video = CompilerTest::importVideo(p, dir, QStringLiteral("testsrc"), size, rate,
                                                       QStringLiteral("120"), QStringLiteral("15"));
        const DVDOID bars = CompilerTest::importVideo(p, dir, QStringLiteral("smptebars"), size, rate,
                                                      QStringLiteral("60"), QStringLiteral("15"));
        DVDTrackInterface tracks(p);
        QStringList names{QStringLiteral("Captions")};
        if (withAngles)
            names << QStringLiteral("Angles");
        for (const QString& name : names) {
            const DVDOID track = CompilerTest::newMovieTrack(p, name, video);
            EXPECT_TRUE(isValidOID(tracks.newTrackMarkerAt(track, 2 * second, 3)));
            endTurn();
            this->tracks.push_back(track);
        }

        captionFile = dir.filePath(QStringLiteral("captions.scc"));
        QFile scc(captionFile);
        EXPECT_TRUE(scc.open(QIODevice::WriteOnly));
        scc.write(kCaptions);
        scc.close();
        tracks.setLine21File(this->tracks[0], captionFile);
        DVDMarkerInterface markers(p);
        const std::vector<DVDOID> cells = tracks.getTrackCellMarkerArray(this->tracks[0]);
        EXPECT_EQ(cells.size(), 2u);
        if (cells.size() == 2) {
            markers.setMarkerWaitAfterPlayback(cells[0], true);
            endTurn();
            markers.setMarkerStillTime(cells[0], 3);
            markers.setMarkerUserOperationsSameAsTrack(cells[1], false);
            markers.setMarkerUOPs(cells[1], DVDBitset::createDVDBitsetWithBits(kNoScan));
            endTurn();
            EXPECT_EQ(markers.getMarkerStillTime(cells[0]), 3u);
        }
        if (withAngles) {
            DVDStreamInterface(p).newStreamClipAt(tracks.getTrackVideoStreamID(this->tracks[1], 1), bars, 0);
            endTurn();
        }
    }

    // Forward and backward scan (user operations 8 and 9).
    static constexpr uint32_t kNoScan = 0x300;
    DiscFixture f;
    QTemporaryDir dir;
    uint64_t second = 0;
    QString captionFile;
    std::vector<DVDOID> tracks;
};

class MovieProjectFeatures : public MediaBuildFixture {};

// The line-21 captions of a VOB as ffmpeg's caption decoder reads them from its GOPs, as subtitles.
ToolRun decodedCaptions(const QString& vob)
{
    const ToolRun text =
        runMerged(QStringLiteral("ffmpeg"), {"-v", "error", "-f", "lavfi", "-i",
                                             QStringLiteral("movie=%1[out0+subcc]").arg(vob), "-map", "0:s", "-f",
                                             "srt", "-"});
    EXPECT_EQ(text.exitCode, 0) << text.output.toStdString();
    return text;
}

} // namespace

TEST_F(MovieProjectFeatures, CaptionsStillTimeAndUserOperationsReachTheDisc)
{
    FeatureDisc disc(false);
    DVDProjectCompileSource source(disc.f.project);
    QTemporaryDir target;
    const QString videoTS = target.path() + QStringLiteral("/VIDEO_TS");
    {
        CCompileController controller(&source, target.path(), nullptr, 0, 1);
        ASSERT_EQ(runBuild(controller), 0u) << buildLog().toStdString();
    }
    const QString captioned = videoTS + QStringLiteral("/VTS_01_1.VOB");
    // Captions: ffmpeg's decoder finds the caption data in the GOPs and decodes the text.
    const ToolRun text = decodedCaptions(captioned);
    EXPECT_TRUE(text.output.contains(QLatin1String("HI"))) << text.output.toStdString();
#ifdef SOLVANE_VTSI_READ_CHECK
    // libdvdread: the first cell of title 1 holds 3 s, the second none.
    const ToolRun first = runTool(QStringLiteral(SOLVANE_VTSI_READ_CHECK), {target.path(), QStringLiteral("1")});
    ASSERT_EQ(first.exitCode, 0) << first.output.toStdString();
    EXPECT_TRUE(first.output.contains(QRegularExpression(QStringLiteral("pgc_cell 0 0 seamless \\d stc \\d still 3 "))))
        << first.output.toStdString();
    EXPECT_TRUE(first.output.contains(QRegularExpression(QStringLiteral("pgc_cell 0 1 seamless \\d stc \\d still 0 "))))
        << first.output.toStdString();
#endif

#ifdef SOLVANE_NAV_UOP_READ_CHECK
    // libdvdread's PCI parser: the second cell's units forbid scanning, the first cell's nothing.
    const ToolRun uops = runTool(QStringLiteral(SOLVANE_NAV_UOP_READ_CHECK), {captioned});
    ASSERT_EQ(uops.exitCode, 0) << uops.output.toStdString();
    int firstCell = 0, secondCell = 0;
    for (const QString& line : uops.output.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("nav ")))
            continue;
        const QString cell = line.section(QLatin1Char(' '), 5, 5);
        const QString forbidden = line.section(QLatin1String(" uops"), 1).trimmed();
        if (cell == QLatin1String("1")) {
            ++firstCell;
            EXPECT_TRUE(forbidden.isEmpty()) << line.toStdString();
        } else if (cell == QLatin1String("2")) {
            ++secondCell;
            EXPECT_EQ(forbidden, QStringLiteral("forward_scan backward_scan")) << line.toStdString();
        }
    }
    EXPECT_GT(firstCell, 0) << uops.output.toStdString();
    EXPECT_GT(secondCell, 0) << uops.output.toStdString();
#endif

#ifdef SOLVANE_DVDNAV_PLAY
    // libdvdnav: the title holds for 3 s at its first cell's end.
    const ToolRun played = runMerged(QStringLiteral(SOLVANE_DVDNAV_PLAY), {QStringLiteral("--title"), QStringLiteral("1"),
                                                                          target.path()});
    EXPECT_EQ(played.exitCode, 0) << played.output.toStdString();
    EXPECT_TRUE(played.output.contains(QLatin1String("still seconds=3"))) << played.output.toStdString();
#endif
}

// The second angle ends with the first chapter and is held to the main angle's length by an empty
// filler: the angle block is the first chapter, the second chapter plays outside any block.
TEST_F(MovieProjectFeatures, ASecondAngleOverTheFirstChapterOnlyIsAnAngleBlockOfThatChapter)
{
    FeatureDisc disc(true);
    DVDProjectCompileSource source(disc.f.project);
    QTemporaryDir target;
    const QString videoTS = target.path() + QStringLiteral("/VIDEO_TS");
    {
        CCompileController controller(&source, target.path(), nullptr, 0, 1);
        ASSERT_EQ(runBuild(controller), 0u) << buildLog().toStdString();
    }
#ifdef SOLVANE_VTSI_READ_CHECK
    // Title 2: chapter 1 is an angle block of two cells, chapter 2 one cell outside any block.
    const ToolRun second = runTool(QStringLiteral(SOLVANE_VTSI_READ_CHECK), {target.path(), QStringLiteral("2")});
    ASSERT_EQ(second.exitCode, 0) << second.output.toStdString();
    EXPECT_TRUE(second.output.contains(QRegularExpression(QStringLiteral("pgc 0 programs 2 cells 3 "))))
        << second.output.toStdString();
    EXPECT_TRUE(second.output.contains(QStringLiteral("pgc_angle_block 0 0 type 1 mode 1"))) << second.output.toStdString();
    EXPECT_TRUE(second.output.contains(QStringLiteral("pgc_angle_block 0 1 type 1 mode 3"))) << second.output.toStdString();
    EXPECT_FALSE(second.output.contains(QStringLiteral("pgc_angle_block 0 2 "))) << second.output.toStdString();
#endif
#ifdef SOLVANE_VOBU_WALK_CHECK
    // libdvdread's walk over the title's navigation packs: VOBs 1 and 2 are the block's angles, VOB 3
    // the second chapter. Every pack of the block is finished and in an interleaved unit; a unit's
    // end address reaches the pack before the next navigation pack, its next unit is a unit of the
    // same angle, and the last unit of each angle ends with the block.
    const ToolRun walked = runTool(QStringLiteral(SOLVANE_VOBU_WALK_CHECK), {videoTS + QStringLiteral("/VTS_02_1.VOB")});
    ASSERT_EQ(walked.exitCode, 0) << walked.output.toStdString();
    struct Nav {
        uint32_t block, lbn, vob, next, cat, ilvuEA, ilvuSA;
    };
    std::vector<Nav> navs;
    const QRegularExpression navLine(QStringLiteral(
        "^nav (\\d+) lbn (\\d+) .* vob (\\d+) cell \\d+ next ([0-9A-F]+) .* sml ([0-9A-F]+) ilvuea (\\d+) ilvusa (\\d+) "));
    for (const QString& line : walked.output.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = navLine.match(line);
        if (m.hasMatch())
            navs.push_back({m.captured(1).toUInt(), m.captured(2).toUInt(), m.captured(3).toUInt(),
                            m.captured(4).toUInt(nullptr, 16), m.captured(5).toUInt(nullptr, 16),
                            m.captured(6).toUInt(), m.captured(7).toUInt()});
    }
    ASSERT_GE(navs.size(), 3u) << walked.output.toStdString();
    const auto navAt = [&](uint32_t block) {
        return std::find_if(navs.begin(), navs.end(), [&](const Nav& n) { return n.block == block; });
    };
    uint32_t lastUnits = 0;
    for (size_t k = 0; k < navs.size(); ++k) {
        const Nav& n = navs[k];
        SCOPED_TRACE("navigation pack at block " + std::to_string(n.block));
        EXPECT_EQ(n.lbn, n.block);
        ASSERT_GE(n.vob, 1u);
        ASSERT_LE(n.vob, 3u);
        if (n.vob == 3) {
            EXPECT_EQ(n.cat, 0u);
            continue;
        }
        EXPECT_EQ(n.cat & 0x4000, 0x4000u);
        EXPECT_NE(n.next, 0u) << "search information written";
        if (!(n.cat & 0x1000))
            continue;
        ASSERT_LT(k + 1, navs.size());
        EXPECT_EQ(n.block + n.ilvuEA + 1, navs[k + 1].block);
        if (n.ilvuSA == 0xFFFFFFFFu) {
            ++lastUnits;
            const auto later = std::find_if(navs.begin() + long(k) + 1, navs.end(),
                                            [&](const Nav& o) { return o.vob == n.vob; });
            EXPECT_TRUE(later == navs.end());
        } else {
            const auto next = navAt(n.block + n.ilvuSA);
            ASSERT_TRUE(next != navs.end());
            EXPECT_EQ(next->vob, n.vob);
            EXPECT_EQ(next->cat & 0x2000, 0x2000u);
        }
    }
    EXPECT_EQ(lastUnits, 2u) << walked.output.toStdString();
#endif
#ifdef SOLVANE_DVDNAV_PLAY
    for (const QString& angle : {QStringLiteral("1"), QStringLiteral("2")}) {
        const QString dump = disc.dir.filePath(QStringLiteral("angle%1.vob").arg(angle));
        const ToolRun run = runMerged(QStringLiteral(SOLVANE_DVDNAV_PLAY),
                                      {QStringLiteral("--title"), QStringLiteral("2"), QStringLiteral("--angle"), angle,
                                       QStringLiteral("--dump"), dump, target.path()});
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QLatin1String("title 2 chapters=2 angles=2"))) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QRegularExpression(QStringLiteral("cell domain=VTS vts=\\d+ title=2 chapter=2"))))
            << run.output.toStdString();
        const ToolRun decoded = runMerged(QStringLiteral("ffmpeg"), {"-v", "error", "-i", dump, "-f", "null", "-"});
        EXPECT_EQ(decoded.exitCode, 0) << decoded.output.toStdString();
        EXPECT_TRUE(decoded.output.trimmed().isEmpty()) << angle.toStdString() << decoded.output.toStdString();
    }
#endif
    if (hasTool("lsdvd")) {
        const ToolRun listing = runMerged(QStringLiteral("lsdvd"), {QStringLiteral("-x"), target.path()});
        EXPECT_EQ(listing.exitCode, 0) << listing.output.toStdString();
        const QStringList angles = listing.output.split(QLatin1Char('\n')).filter(QLatin1String("Number of Angles:"));
        ASSERT_EQ(angles.size(), 2) << listing.output.toStdString();
        EXPECT_TRUE(angles[0].trimmed().endsWith(QLatin1String(": 1"))) << angles[0].toStdString();
        EXPECT_TRUE(angles[1].trimmed().endsWith(QLatin1String(": 2"))) << angles[1].toStdString();
    }
}

// A caption file is timed in the time code of the source tape. The movie here starts at 01:00:00:00
// and its clip leaves out the first second, so the title starts at 01:00:01:00 of the tape: a caption
// at 01:00:03:10 comes 2 s 10 frames into the title and is on the disc. Counted from 00:00:00:00 it
// would lie an hour past the title's end, and counted from the movie's own start past the end of the
// 3 s the clip keeps: either way no caption would play.
TEST_F(MovieProjectFeatures, CaptionsCountFromTheTimeCodeWhereTheTitleStartsInItsSource)
{
    DiscFixture f;
    QTemporaryDir dir;
    DVDProject& p = *f.project;
    DVDDiskInterface disc(p);
    disc.setNTSC(1);
    endTurn();
    const uint64_t second = disc.getDVDTimePerSecond();
    const DVDOID video = CompilerTest::importVideo(p, dir, QStringLiteral("testsrc"), QStringLiteral("720x480"),
                                                   QStringLiteral("30000/1001"), QStringLiteral("120"),
                                                   QStringLiteral("15"), {"-timecode", "01:00:00:00"});
    ASSERT_TRUE(isValidOID(video));
    const DVDOID track = CompilerTest::newMovieTrack(p, QStringLiteral("Tape"), video);
    DVDTrackInterface tracks(p);
    const DVDOID stream = tracks.getTrackVideoStreamID(track, 0);
    const DVDOID clip = DVDStreamInterface(p).getStreamClipID(stream, 0);
    ASSERT_TRUE(isValidOID(clip));
    DVDClipInterface(p).setAllClipValues(clip, 0, second, 3 * second);
    endTurn();
    ASSERT_EQ(DVDClipInterface(p).getClipAssetOffset(clip), second);

    const QString captions = dir.filePath(QStringLiteral("tape.scc"));
    QFile scc(captions);
    ASSERT_TRUE(scc.open(QIODevice::WriteOnly));
    scc.write("Scenarist_SCC V1.0\r\n\r\n"
              "01:00:03:10\t9420 9420 94d0 94d0 c849 942f 942f\r\n");
    scc.close();
    tracks.setLine21File(track, captions);
    endTurn();

    DVDProjectCompileSource source(f.project);
    QTemporaryDir target;
    {
        CCompileController controller(&source, target.path(), nullptr, 0, 1);
        ASSERT_EQ(runBuild(controller), 0u) << buildLog().toStdString();
    }
    EXPECT_FALSE(buildLog().contains(QLatin1String("lie outside the track"))) << buildLog().toStdString();
    const QString captioned = target.path() + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB");
    const ToolRun text = decodedCaptions(captioned);
    EXPECT_TRUE(text.output.contains(QLatin1String("HI"))) << text.output.toStdString();
}
