// The HD movie compile: a track of ffmpeg-made 1080i MPEG-2 video and AC-3 audio multiplexed into its
// title EVO by the HD engine (read back by ffprobe and ffmpeg), reused from the build cache on a second
// run, stopped mid-run as a cancel that builds nothing after it; the angle and chapter limit; the
// stand-in still EVOs and their failures.
#include "../Compiler/CompilerTestSupport.h"
#include "../Compiler/ToolProcess.h"
#include "HDMovieTestSupport.h"

#include "HDCompiler/CHDCompileController.h"
#include "HDCompiler/CHDVobDataCache.h"
#include "HDDVDMuxer/DVDMultiplexer.h"
#include "HDDVDMuxer/HDVobuTable.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace CompilerTest;

namespace {

// A log that asks the controller to stop once the named line arrives.
class StopAtLineLog : public RecordingLog {
public:
    void logString(const QString& text, int32_t log, int32_t flag) override
    {
        RecordingLog::logString(text, log, flag);
        if (controller && text == stopLine)
            controller->SignalStop();
    }
    CHDCompileController* controller = nullptr;
    QString stopLine;
};

// Bytes that differ from block to block, `blocks` blocks long.
QByteArray hdMovieStandIn(uint32_t blocks)
{
    QByteArray bytes(int(blocks * 2048), '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i / 2048 * 7 + i) & 0xFF);
    return bytes;
}

QString hdMovieRun(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    return runToolMerged(program, arguments, exitCode);
}

class HDMovieCompile : public LogFixture {
protected:
    DVDCompileProjectInMemory project;
    QTemporaryDir media;
    QTemporaryDir target;
    QTemporaryDir resources;

    DVDOID addHDMediaTrack() { return HDMovieTest::AddMediaTrack(project, media.path()); }

    // The stand-in stills the project's title sets take, of their stated lengths.
    void writeStandIns()
    {
        writeFile(resources.filePath(QStringLiteral("HD_still_ntsc_1080i.dat")), hdMovieStandIn(92));
        writeFile(resources.filePath(QStringLiteral("HD_still_ntsc_720p.dat")), hdMovieStandIn(88));
    }
};

} // namespace

TEST_F(HDMovieCompile, AnglesTimesChaptersAboveTwoHundredFiftyFiveAreRefused)
{
    struct {
        uint32_t angles, chapters;
        bool refused;
    } const table[] = {{3, 85, false}, {3, 86, true}};
    for (const auto& row : table) {
        DVDCompileProjectInMemory p;
        const DVDOID track = addTrack(p, row.chapters);
        for (uint32_t a = 1; a < row.angles; ++a)
            p.object(track)->videoStreams.push_back({p.add({}), true, {}});
        p.addTitleSet({track});
        CHDCompileController controller(&p, target.path(), nullptr, 0);
        ASSERT_EQ(controller.Mapper().BuildMap(&p, 1, 0), 0u);
        const uint32_t status = HDMovieTest::AttachVideo(controller, 0);
        if (row.refused)
            EXPECT_EQ(status, CHDCompileController::COMP_ANGLE_CHAPTER_LIMIT) << row.angles << " x " << row.chapters;
        else // past the limit, the empty streams are what stops it
            EXPECT_EQ(status, CHDCompileController::COMP_NO_VIDEO_IN_1ST_TRACK_ERR) << row.angles << " x " << row.chapters;
    }
}

TEST_F(HDMovieCompile, StandInStillEVOsAreWholeCopiesOrFailNamingTheResource)
{
    struct {
        uint32_t domain, titleSet;
        const char* name;
    } const names[] = {{2, 4, "HV005T01.EVO"}, {1, 0, "HV001M01.EVO"}, {0, 7, "HV000M02.EVO"}};
    for (const auto& row : names)
        EXPECT_EQ(CHDCompileController::DummyEVOName(row.domain, row.titleSet).toStdString(), row.name);

    project.addTitleSet({addTrack(project, 1)}, addMenus(project, 1));
    HDMovieTest::SetMenuSpec(project, 0, 1280, 720, kFrameRate_5994p);
    HDMovieTest::StandInController controller(&project, target.path(), resources.path());
    ASSERT_EQ(controller.Mapper().BuildMap(&project, 1, 0), 0u);
    const QString folder = target.filePath(QStringLiteral("HVDVD_TS"));
    const QString resource = resources.filePath(QStringLiteral("HD_still_ntsc_720p.dat"));
    const auto spec = controller.Mapper().GetResolutionSpecForDummyVOB(0);

    // Missing, then one block short: nothing is written and the log names the resource.
    CHDVobuTable table(kTimeCode60);
    EXPECT_EQ(controller.GenerateDummyVOB(folder, 0, 0, spec.get(), &table), CHDCompileController::COMP_FILE_ERR);
    writeFile(resource, hdMovieStandIn(87));
    EXPECT_EQ(controller.GenerateDummyVOB(folder, 0, 0, spec.get(), &table), CHDCompileController::COMP_FILE_ERR);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/HV000M02.EVO")));

    const QByteArray standIn = hdMovieStandIn(88);
    writeFile(resource, standIn);
    CHDVobuTable filled(kTimeCode60);
    EXPECT_EQ(controller.GenerateDummyVOB(folder, 0, 0, spec.get(), &filled), 0u);
    QFile copy(folder + QStringLiteral("/HV000M02.EVO"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_TRUE(copy.readAll() == standIn);
    EXPECT_EQ(filled.GetNumVobus(), 4u);
    EXPECT_EQ(filled.GetTotalBlocks(), 88u);
    EXPECT_TRUE(buildLog().contains(messageText(0x41030016u, QStringLiteral("HV000M02.EVO"))));
}

TEST_F(HDMovieCompile, TrackBuildsATitleEVOThatFFmpegReadsAndASecondRunReusesIt)
{
    if (!hasTool("ffmpeg") || !hasTool("ffprobe"))
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
    ASSERT_TRUE(media.isValid() && target.isValid() && resources.isValid());
    project.diskName = QStringLiteral("HD MOVIE");
    project.addTitleSet({addHDMediaTrack()});
    project.addTitleSet({}, addMenus(project, 1));
    HDMovieTest::SetMenuSpec(project, 1, 1280, 720, kFrameRate_5994p);
    writeStandIns();
    const QString folder = target.filePath(QStringLiteral("HVDVD_TS"));
    const QString evo = folder + QStringLiteral("/HV001T01.EVO");

    {
        HDMovieTest::StandInController controller(&project, target.path(), resources.path());
        ASSERT_EQ(controller.Mapper().BuildMap(&project, 1, 0), 0u);
        ASSERT_EQ(controller.CompileMovieStreams(), 0u) << buildLog().toStdString();
        // Every VOBU the engine listed starts with a navigation pack (pack header, then the system
        // header) at its sector of the EVO; the tables are built from these sectors.
        CHDVobuTable table;
        ASSERT_EQ(controller.VobDataCache().GetVOBTable(0, table, false), 0u);
        ASSERT_GT(table.GetNumVobus(), 1u);
        QFile file(evo);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray all = file.readAll();
        EXPECT_EQ(qint64(all.size()), qint64(table.GetTotalBlocks()) * 2048);
        for (uint32_t k = 0; k < table.GetNumVobus(); ++k) {
            const qint64 at = qint64(table.GetVobuStartBlock(k)) * 2048;
            ASSERT_LT(at + 18, all.size()) << k;
            EXPECT_EQ(all.mid(int(at), 4), QByteArray("\x00\x00\x01\xBA", 4)) << k;
            EXPECT_EQ(all.mid(int(at) + 14, 4), QByteArray("\x00\x00\x01\xBB", 4)) << k;
        }
        // The cache as the write phase leaves it.
        ASSERT_EQ(controller.VobDataCache().Write(), 0u);
    }
    const QStringList lines = log->texts();
    EXPECT_TRUE(lines.contains(messageText(0x4103000Du, 1, QStringLiteral("Movie")))) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(messageText(0x41030014u, QStringLiteral("HV001T01.EVO"))));
    // The menu-less first set got a stand-in menu EVO, the track-less second a stand-in title EVO.
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/HV001M01.EVO")).size(), 92 * 2048);
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/HV002T01.EVO")).size(), 88 * 2048);

    int code = 0;
    const QString frames = hdMovieRun(
        QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"), QStringLiteral("-select_streams"),
         QStringLiteral("v:0"), QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_frames,width,height"),
         QStringLiteral("-of"), QStringLiteral("csv=p=0"), evo},
        &code);
    EXPECT_EQ(code, 0) << frames.toStdString();
    EXPECT_TRUE(frames.trimmed().startsWith(QLatin1String("1920,1080,60"))) << frames.toStdString();
    const QString streams = hdMovieRun(QStringLiteral("ffprobe"),
                                       {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                        QStringLiteral("stream=codec_name"), QStringLiteral("-of"),
                                        QStringLiteral("csv=p=0"), evo});
    EXPECT_TRUE(streams.contains(QLatin1String("mpeg2video"))) << streams.toStdString();
    EXPECT_TRUE(streams.contains(QLatin1String("ac3"))) << streams.toStdString();
    const QString errors = hdMovieRun(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"),
                                                                 QStringLiteral("-i"), evo, QStringLiteral("-f"),
                                                                 QStringLiteral("null"), QStringLiteral("-")});
    EXPECT_TRUE(errors.trimmed().isEmpty()) << errors.toStdString();

    // A second run keeps the title EVO the cache vouches for.
    const QDateTime written = QFileInfo(evo).lastModified();
    QFile first(evo);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray bytes = first.readAll();
    log->clear();
    {
        HDMovieTest::StandInController controller(&project, target.path(), resources.path());
        ASSERT_EQ(controller.Mapper().BuildMap(&project, 1, 0), 0u);
        ASSERT_EQ(controller.CompileMovieStreams(), 0u) << buildLog().toStdString();
    }
    EXPECT_TRUE(log->texts().contains(messageText(0x4103003Cu, QStringLiteral("Movie")))) << buildLog().toStdString();
    EXPECT_EQ(QFileInfo(evo).lastModified(), written);
    QFile second(evo);
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_TRUE(second.readAll() == bytes);
}

// A stop while the first title set's engine runs ends the step there: the second title set is not
// begun. The same project without the stop builds both, so a run that ignored the stop shows.
TEST_F(HDMovieCompile, AStopWhileTheEngineRunsEndsTheStepAsCancelled)
{
    if (!hasTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    ASSERT_TRUE(media.isValid() && target.isValid() && resources.isValid());
    project.addTitleSet({addHDMediaTrack()});
    project.addTitleSet({HDMovieTest::AddMediaTrack(project, media.path(), QStringLiteral("Second"))});
    writeStandIns();
    const QString secondBegins = messageText(0x4103000Du, 2, QStringLiteral("Second"));
    const QString secondMuxing = messageText(0x41030014u, QStringLiteral("HV002T01.EVO"));

    {
        QTemporaryDir unstopped;
        ASSERT_TRUE(unstopped.isValid());
        HDMovieTest::StandInController controller(&project, unstopped.path(), resources.path());
        ASSERT_EQ(controller.Mapper().BuildMap(&project, 1, 0), 0u);
        ASSERT_EQ(controller.CompileMovieStreams(), 0u) << buildLog().toStdString();
        EXPECT_TRUE(log->texts().contains(secondMuxing)) << buildLog().toStdString();
        EXPECT_TRUE(QFileInfo::exists(unstopped.filePath(QStringLiteral("HVDVD_TS/HV002T01.EVO"))));
    }

    auto stopLog = std::make_shared<StopAtLineLog>();
    OZR::theContext()->setTextReporter(stopLog);
    HDMovieTest::StandInController controller(&project, target.path(), resources.path());
    ASSERT_EQ(controller.Mapper().BuildMap(&project, 1, 0), 0u);
    stopLog->controller = &controller;
    stopLog->stopLine = messageText(0x41030014u, QStringLiteral("HV001T01.EVO"));
    EXPECT_EQ(controller.CompileMovieStreams(), 0u);
    EXPECT_TRUE(controller.StopRequested());
    const QStringList lines = stopLog->texts();
    EXPECT_TRUE(lines.contains(stopLog->stopLine)) << lines.join('\n').toStdString();
    EXPECT_FALSE(lines.contains(secondBegins)) << lines.join('\n').toStdString();
    EXPECT_FALSE(lines.contains(secondMuxing));
    EXPECT_FALSE(QFileInfo::exists(target.filePath(QStringLiteral("HVDVD_TS/HV002T01.EVO"))));
}

// The cache can stop vouching for a title set after the pre-compile's cleaning kept its title EVOs (the
// encode step rewrites a clip's file): the movie step then removes the earlier build's parts before it
// multiplexes again, so that no part of the old movie stays behind the new one.
TEST_F(HDMovieCompile, AMovieTheCacheStopsVouchingForLosesItsOldPartsBeforeItIsMultiplexed)
{
    if (!hasTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    ASSERT_TRUE(media.isValid() && target.isValid() && resources.isValid());
    project.addTitleSet({addHDMediaTrack()});
    writeStandIns();
    const QString part2 = target.filePath(QStringLiteral("HVDVD_TS/HV001T02.EVO"));
    {
        HDMovieTest::StandInController controller(&project, target.path(), resources.path());
        ASSERT_EQ(controller.Mapper().BuildMap(&project, 1, 0), 0u);
        ASSERT_EQ(controller.CompileMovieStreams(), 0u) << buildLog().toStdString();
        // An earlier build of a longer movie: a second part, counted in the cache's record.
        writeFile(part2, hdMovieStandIn(4));
        CHDVobuTable table;
        ASSERT_EQ(controller.VobDataCache().GetVOBTable(0, table, false), 0u);
        ASSERT_EQ(controller.VobDataCache().SetVOBTableAndChecksum(0, table), 0u);
        ASSERT_EQ(controller.VobDataCache().Write(), 0u);
    }

    HDMovieTest::StandInController controller(&project, target.path(), resources.path());
    ASSERT_EQ(controller.Mapper().BuildMap(&project, 1, 0), 0u);
    ASSERT_EQ(controller.CleanVideoTS(), 0u);
    ASSERT_TRUE(QFileInfo::exists(part2)) << "the cache vouched for the title set at the cleaning";
    QFile clip(QDir(media.path()).filePath(QStringLiteral("Movie.m2v")));
    ASSERT_TRUE(clip.open(QIODevice::ReadWrite));
    ASSERT_TRUE(clip.setFileTime(QFileInfo(clip).lastModified().addSecs(10), QFileDevice::FileModificationTime));
    clip.close();
    log->clear();
    ASSERT_EQ(controller.CompileMovieStreams(), 0u) << buildLog().toStdString();
    EXPECT_TRUE(log->texts().contains(messageText(0x41030014u, QStringLiteral("HV001T01.EVO"))))
        << buildLog().toStdString();
    EXPECT_FALSE(QFileInfo::exists(part2));
}

// An HD DVD title's video goes into its EVO as it is, so pictures of another size or (MPEG) shape than
// the title's information file states are refused, naming the video, the track and what differs; the
// stated form itself builds (see TrackBuildsATitleEVOThatFFmpegReadsAndASecondRunReusesIt).
TEST_F(HDMovieCompile, VideoOfAnotherSizeOrShapeThanItsTitleStatesIsRefusedNamingIt)
{
    if (!hasTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    ASSERT_TRUE(media.isValid() && target.isValid() && resources.isValid());
    const DVDOID track = addHDMediaTrack(); // 1920 × 1080, 16:9
    project.addTitleSet({track});
    writeStandIns();
    struct {
        const char* why;
        uint32_t width, height;
        double rate;
        int32_t aspect;
        uint32_t code;
        const char* says;
    } const cases[] = {
        {"a 720-line title", 1280, 720, kFrameRate_5994p, 1, 0xC1030020u, "the video is 1920 × 1080, the track \"Movie\" 1280 × 720"},
        {"a 4:3 title", 1920, 1080, kFrameRate_2997i, 0, 0xC1030050u, "the video is 16:9, the track \"Movie\" 4:3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        project.facts(track).trackSpec = std::make_shared<DVDTrackSpec>(
            c.width, c.height, c.aspect, c.rate, 48, std::vector<std::shared_ptr<DVDAudioSpec>>{}, nullptr);
        HDMovieTest::StandInController controller(&project, target.path(), resources.path());
        ASSERT_EQ(controller.Mapper().BuildMap(&project, 1, 0), 0u);
        EXPECT_EQ(controller.CompileMovieStreams(), c.code) << buildLog().toStdString();
        EXPECT_EQ(controller.GetSupplementalErrorString(), QStringLiteral("Movie.m2v"));
        EXPECT_EQ(controller.GetSupplementalErrorString2(), QString::fromUtf8(c.says));
        EXPECT_FALSE(QFileInfo::exists(target.filePath(QStringLiteral("HVDVD_TS/HV001T01.EVO"))));
    }
}
