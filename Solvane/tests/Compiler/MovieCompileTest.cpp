// The movie compile end to end: a project with a track made of ffmpeg-made MPEG-2 video and AC-3
// audio, and a title set without a track, built into a VIDEO_TS folder that ffprobe, libdvdread and
// dvdunauthor read; a second build reuses the title VOB the build cache vouches for.
#include "Compiler/CCompileControllerLink.h"
#include "Compiler/CVobDataCache.h"
#include "Compiler/CVobuTable.h"
#include "Compiler/CompileAssetPhase.h"
#include "Compiler/DummyVob.h"
#include "CoreUtils/ToolSupport/CStdException.h"
#include "CompilerTestSupport.h"
#include "ToolProcess.h"
#include "../Muxer/MuxerClipFixtures.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

using namespace CompilerTest;

namespace {

QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    return runToolMerged(program, arguments, exitCode);
}

class MovieCompile : public LogFixture {
protected:
    DVDCompileProjectInMemory project;
    QTemporaryDir media;

    // A track of two one-second chapters over 60 NTSC frames of MPEG-2 video (at the rates given) with
    // one AC-3 stream.
    DVDOID addMediaTrack(const std::vector<std::string>& rates = {"-b:v", "5M", "-maxrate", "8M", "-bufsize", "1835k"},
                         const char* source = "testsrc")
    {
        const QString m2v = media.filePath(QStringLiteral("movie.m2v"));
        const QString ac3 = media.filePath(QStringLiteral("movie.ac3"));
        std::vector<std::string> command{"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                         std::string(source) + "=size=720x480:rate=30000/1001", "-frames:v", "60",
                                         "-c:v", "mpeg2video", "-g", "15", "-bf", "2"};
        command.insert(command.end(), rates.begin(), rates.end());
        command.insert(command.end(), {"-aspect", "4:3", "-f", "mpeg2video", m2v.toStdString()});
        EXPECT_EQ(DiscTest::RunTool(command), 0);
        EXPECT_EQ(MuxerTest::makeTestTone(ac3.toStdString(), 440, "2.002", "ac3", {"-b:a", "192k"}), 0);
        const DVDOID track = addTrack(project, 2, 1, 27027000ull);
        attachMovieFiles(project, track, m2v, ac3);
        return track;
    }
};

} // namespace

TEST_F(MovieCompile, TrackAndEmptyTitleSetBuildIntoAVideoTSThatPlayersRead)
{
    if (!hasTool("ffmpeg") || !hasTool("ffprobe"))
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
    ASSERT_TRUE(media.isValid());
    project.diskName = QStringLiteral("MOVIE FIXTURE");
    project.addTitleSet({addMediaTrack()});
    project.addTitleSet();

    QTemporaryDir dir;
    const QString videoTS = dir.path() + QStringLiteral("/VIDEO_TS");
    ASSERT_NO_FATAL_FAILURE(buildInto(project, dir.path()));
    const QStringList lines = log->texts();
    EXPECT_TRUE(lines.contains(messageText(0x4103000Du, 1, QStringLiteral("Movie")))) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(messageText(0x41030014u, QStringLiteral("VTS_01_1.VOB"))));

    // The title VOB decodes: all 60 pictures and the AC-3 stream.
    const QString vob = videoTS + QStringLiteral("/VTS_01_1.VOB");
    EXPECT_EQ(decodedPictureCount(vob), 60);
    const QString streams = run(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"),
                                                           QStringLiteral("-show_entries"), QStringLiteral("stream=codec_name"),
                                                           QStringLiteral("-of"), QStringLiteral("csv=p=0"), vob});
    EXPECT_TRUE(streams.contains(QLatin1String("mpeg2video"))) << streams.toStdString();
    EXPECT_TRUE(streams.contains(QLatin1String("ac3"))) << streams.toStdString();
    const QString errors = run(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                                                         vob, QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    EXPECT_TRUE(errors.trimmed().isEmpty()) << errors.toStdString();

    // The title set without a track holds the one-VOBU stand-in still.
    EXPECT_EQ(QFileInfo(videoTS + QStringLiteral("/VTS_02_1.VOB")).size(), qint64(DummyVob::kNTSCBlocks) * 2048);

#ifdef SOLVANE_IFO_READ_CHECK
    const ToolRun manager = runTool(QStringLiteral(SOLVANE_IFO_READ_CHECK), {dir.path()});
    EXPECT_EQ(manager.exitCode, 0) << manager.output.toStdString();
    EXPECT_TRUE(manager.output.contains(QLatin1String("title_sets 2"))) << manager.output.toStdString();
    EXPECT_TRUE(manager.output.contains(QLatin1String("titles 2"))) << manager.output.toStdString();
#endif
#ifdef SOLVANE_VTSI_READ_CHECK
    for (int v = 1; v <= 2; ++v) {
        const ToolRun set = runTool(QStringLiteral(SOLVANE_VTSI_READ_CHECK), {dir.path(), QString::number(v)});
        EXPECT_EQ(set.exitCode, 0) << v << set.output.toStdString();
    }
#endif
    if (hasTool("lsdvd")) {
        int code = 0;
        const QString listing = run(QStringLiteral("lsdvd"), {QStringLiteral("-x"), dir.path()}, &code);
        EXPECT_EQ(code, 0) << listing.toStdString();
        EXPECT_TRUE(listing.contains(QLatin1String("Chapters: 02"))) << listing.toStdString();
    }
    if (hasTool("dvdunauthor")) {
        QTemporaryDir unDir;
        QProcess un;
        un.setWorkingDirectory(unDir.path());
        un.setProcessChannelMode(QProcess::MergedChannels);
        un.start(QStringLiteral("dvdunauthor"), {videoTS});
        ASSERT_TRUE(un.waitForFinished(120000));
        EXPECT_EQ(un.exitCode(), 0) << QString::fromLocal8Bit(un.readAll()).toStdString();
    }

}

// A variable-rate stream whose header declares no peak rate (ffmpeg's bit-rate field 0x3FFFF) is taken
// and builds into a title that lsdvd lists and ffmpeg decodes whole and without a message.
TEST_F(MovieCompile, AStreamThatDeclaresNoPeakRateBuildsIntoATitlePlayersRead)
{
    if (!hasTool("ffmpeg") || !hasTool("ffprobe"))
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
    ASSERT_TRUE(media.isValid());
    project.addTitleSet({addMediaTrack({"-b:v", "0", "-q:v", "4"}, "testsrc2")});
    QFile m2v(media.filePath(QStringLiteral("movie.m2v")));
    ASSERT_TRUE(m2v.open(QIODevice::ReadOnly));
    const QByteArray header = m2v.read(12);
    ASSERT_EQ(header.left(4), QByteArray("\x00\x00\x01\xB3", 4));
    // width, height (24 bits), aspect and rate code (8), then the 18-bit rate field: all ones.
    const uint32_t field = (uint32_t(uint8_t(header[8])) << 10) | (uint32_t(uint8_t(header[9])) << 2) | (uint8_t(header[10]) >> 6);
    ASSERT_EQ(field, 0x3FFFFu) << "ffmpeg declared a rate; the fixture shows nothing";

    QTemporaryDir dir;
    const QString videoTS = dir.path() + QStringLiteral("/VIDEO_TS");
    ASSERT_NO_FATAL_FAILURE(buildInto(project, dir.path()));
    const QString vob = videoTS + QStringLiteral("/VTS_01_1.VOB");
    EXPECT_EQ(decodedPictureCount(vob), 60);
    const QString errors = run(QStringLiteral("ffmpeg"), {"-v", "error", "-i", vob, "-f", "null", "-"});
    EXPECT_TRUE(errors.trimmed().isEmpty()) << errors.toStdString();
    if (hasTool("lsdvd")) {
        int code = 0;
        const QString listing = run(QStringLiteral("lsdvd"), {QStringLiteral("-x"), dir.path()}, &code);
        EXPECT_EQ(code, 0) << listing.toStdString();
        EXPECT_TRUE(listing.contains(QLatin1String("Chapters: 02"))) << listing.toStdString();
    }
}

TEST_F(MovieCompile, ASecondBuildReusesTheTitleVOBTheCacheVouchesFor)
{
    if (!hasTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    ASSERT_TRUE(media.isValid());
    project.diskName = QStringLiteral("MOVIE FIXTURE");
    project.addTitleSet({addMediaTrack()});
    QTemporaryDir dir;
    const QString vob = dir.path() + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB");
    ASSERT_NO_FATAL_FAILURE(buildInto(project, dir.path()));
    // A second build keeps the title VOB the cache vouches for.
    const QDateTime before = QFileInfo(vob).lastModified();
    QFile first(vob);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray firstBytes = first.readAll();
    first.close();
    QThread::msleep(20);
    log->clear();
    {
        CCompileController controller(&project, dir.path(), nullptr, 0, 0);
        ASSERT_EQ(doBuild(controller), 0u) << log->texts().join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_TRUE(log->texts().contains(messageText(0x4103003Cu, QStringLiteral("Movie")))) << log->texts().join('\n').toStdString();
    EXPECT_EQ(QFileInfo(vob).lastModified(), before);
    QFile second(vob);
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), firstBytes);
}

TEST_F(MovieCompile, TrackFailuresEndTheBuildWithTheirCodes)
{
    struct Case {
        const char* name;
        uint32_t angles;
        uint32_t cells;
        bool emptyMain;
        uint32_t expected;
    };
    // Three angles of 86 cells are 258 angle cells; a main angle without clips has no video.
    const Case cases[] = {
        {"angle cells past 255", 3, 86, false, CCompileController::COMP_ANGLE_CHAPTER_LIMIT},
        {"main angle without clips", 1, 2, true, CCompileController::COMP_NO_VIDEO_IN_1ST_TRACK_ERR},
    };
    for (const Case& c : cases) {
        DVDCompileProjectInMemory fixture;
        const DVDOID track = addTrack(fixture, 1, c.cells, 27027000ull * 86);
        auto* object = fixture.object(track);
        for (uint32_t a = 1; a < c.angles; ++a)
            object->videoStreams.push_back({fixture.add({}), true, {}});
        for (auto& stream : object->videoStreams)
            if (!c.emptyMain)
                stream.clips.push_back({fixture.add({}), 0, 0, false});
        fixture.addTitleSet({track});
        QTemporaryDir dir;
        CCompileController controller(&fixture, dir.path(), nullptr, 0, 1);
        CVobuTable table(kTimeCode2997);
        unsigned short firstVOB = 1;
        // The pre-compile refuses such tracks as well; its numbering is all the call needs.
        controller.PreCompile();
        EXPECT_EQ(controller.MuxMovie(dir.path(), table, 0, firstVOB, 0, 0, -1), c.expected) << c.name;
    }
}

TEST_F(MovieCompile, TitleSetWithoutTrackGetsTheStandInStillVobuTable)
{
    for (const bool ntsc : {true, false}) {
        DVDCompileProjectInMemory fixture;
        fixture.ntsc = ntsc;
        fixture.addTitleSet();
        QTemporaryDir dir;
        CCompileController controller(&fixture, dir.path(), nullptr, 0, 1);
        ASSERT_EQ(controller.PreCompile(), 0u) << log->texts().join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(controller.CompileNavigationTables(), 0u);
        ASSERT_EQ(controller.CompileMovieStreams(), 0u) << log->texts().join(QLatin1Char('\n')).toStdString();
        {
            CVobDataCache cache(&fixture, dir.path() + QStringLiteral("/VIDEO_TS"), true);
            ASSERT_EQ(cache.GetNumEntries(), 1u) << ntsc;
            CVobuTable table(ntsc ? kTimeCode2997 : kTimeCode25);
            ASSERT_EQ(cache.GetVOBTable(0, table, false, 0), 0u);
            EXPECT_EQ(table.GetNumVobus(), 1u);
            EXPECT_EQ(table.GetTotalBlocks(), ntsc ? 57u : 77u);
            EXPECT_EQ(table.GetTotalFrames(), ntsc ? 14u : 15u);
        }
        EXPECT_EQ(QFileInfo(dir.path() + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB")).size(), qint64(ntsc ? 57 : 77) * 2048);
    }
}

// The angles' video streams of a track as both movie compiles take them.
TEST(AngleStreams, TakesLeavesOutOrRefusesEachAngleAndSaysWhenTheyAreMixed)
{
    // The streams' continuity.
    constexpr uint32_t kContiguous = 0, kNoVideo = 1, kGaps = 2, kNotContiguous = 3;
    struct Stream {
        uint32_t continuity;
        uint64_t length;
    };
    struct Case {
        const char* what;
        std::vector<Stream> streams;
        std::vector<bool> taken; // for each stream offered before any refusal
        uint32_t refused;        // the code thrown, 0 for none
        bool mixed;
    } cases[] = {
        {"one angle", {{kContiguous, 900}}, {true}, 0, false},
        {"angles of one length", {{kContiguous, 900}, {kContiguous, 900}, {kContiguous, 900}}, {true, true, true}, 0, false},
        {"a shorter angle", {{kContiguous, 900}, {kContiguous, 600}}, {true, true}, 0, true},
        {"a later angle with gaps", {{kContiguous, 900}, {kGaps, 900}}, {true, true}, 0, true},
        {"a later angle without video is left out", {{kContiguous, 900}, {kNoVideo, 0}, {kContiguous, 900}},
         {true, false, true}, 0, false},
        {"a first angle without video", {{kNoVideo, 0}}, {}, CompileAssetPhase::COMP_NO_VIDEO_IN_1ST_TRACK_ERR, false},
        {"a first angle with gaps", {{kGaps, 900}}, {}, CompileAssetPhase::COMP_VIDEO_NOT_CONTIGUOUS, false},
        {"a first angle not contiguous", {{kNotContiguous, 900}}, {}, CompileAssetPhase::COMP_VIDEO_NOT_CONTIGUOUS, false},
        {"a later angle not contiguous", {{kContiguous, 900}, {kNotContiguous, 900}}, {true},
         CompileAssetPhase::COMP_VIDEO_NOT_CONTIGUOUS, false},
    };
    for (const Case& c : cases) {
        CompileAssetPhase::AngleStreams angles;
        std::vector<bool> taken;
        uint32_t refused = 0;
        try {
            for (const Stream& s : c.streams)
                taken.push_back(angles.take(s.continuity, s.length));
        } catch (CStdException& e) {
            refused = uint32_t(e.ErrorCode());
        }
        EXPECT_EQ(taken, c.taken) << c.what;
        EXPECT_EQ(refused, c.refused) << c.what;
        EXPECT_EQ(angles.mixed(), c.mixed) << c.what;
        if (!c.taken.empty())
            EXPECT_EQ(angles.mainLength(), c.streams.front().length) << c.what;
    }
}
