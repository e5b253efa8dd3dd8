// HD movies end to end on small ffmpeg-made fixtures: tracks of chapters with two audio streams,
// subtitles and a second angle, NTSC 1080i, PAL 720p and NTSC 720p, multiplexed into title EVOs that ffprobe and
// ffmpeg read, whose cell and VOBU address tables (read back by our independent HD reader) point at
// navigation packs, and that a second build keeps. Pictures in an HD track: the still of the track's
// form follows the movie video as an expanded still and is what the title shows at its end.
#include "../Compiler/CompilerTestSupport.h"
#include "../Compiler/SubPictureFeederTestSupport.h"
#include "../Compiler/ToolProcess.h"
#include "../Muxer/MuxerClipFixtures.h"
#include "HDMovieTestSupport.h"
#include "HDTestFiles.h"

#include "CoreUtils/ToolSupport/CStdException.h"
#include "HDCompiler/CHDCompileController.h"
#include "HDCompiler/CHDVobDataCache.h"
#include "HDCompiler/CHDVtsi.h"
#include "HDDVDMuxer/DVDMultiplexer.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <map>

using namespace CompilerTest;

namespace {

// A controller (with the program's own stand-in EVOs) that lets the test write a title set's
// information file.
class HDFixtureController : public CHDCompileController {
public:
    HDFixtureController(DVDCompileProject* project, const QString& target)
        : CHDCompileController(project, target, nullptr, 0)
    {
    }
    CHDVtsi& TitleSet(uint32_t v) { return *mVtsi.at(v); }
};

// An engine that keeps what the movie compile attached and does not multiplex.
class HDFixtureRecordingMuxer : public CHDDVDMuxer {
public:
    std::vector<uint32_t> ExpandedStills() const
    {
        return {m_ExpandedStillFrameList.begin(), m_ExpandedStillFrameList.end()};
    }
};

struct HDFixtureForm {
    const char* name;
    bool ntsc;
    int width, height;
    const char* rate;    // ffmpeg's and ffprobe's
    double fps;
    uint64_t frameTicks; // one frame in DVD time
    int gop;             // frames: a chapter every two GOPs
    uint32_t angles;
};

// ffprobe's entries of the file's streams (`select`: all of them when empty), one line a stream.
QString hdFixtureProbe(const QString& path, const QString& entries, const QString& select = QString())
{
    QStringList arguments{QStringLiteral("-v"), QStringLiteral("error")};
    if (!select.isEmpty())
        arguments << QStringLiteral("-select_streams") << select;
    arguments << QStringLiteral("-show_entries") << entries << QStringLiteral("-of") << QStringLiteral("csv=p=0")
              << path;
    QStringList lines = runToolMerged(QStringLiteral("ffprobe"), arguments).trimmed().split(QLatin1Char('\n'));
    for (QString& line : lines) { // csv lines may end in empty fields
        line = line.trimmed();
        while (line.endsWith(QLatin1Char(',')))
            line.chop(1);
    }
    return lines.join(QLatin1Char('\n'));
}

class HDMovieFixture : public LogFixture {
protected:
    DVDCompileProjectInMemory project;
    QTemporaryDir media;
    QTemporaryDir target;

    QString makeVideo(const HDFixtureForm& form, const char* source, int frames, const QString& name)
    {
        const QString m2v = media.filePath(name);
        EXPECT_EQ(DiscTest::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     std::string(source) + "=size=" + std::to_string(form.width) + "x" +
                                         std::to_string(form.height) + ":rate=" + form.rate,
                                     "-frames:v", std::to_string(frames), "-c:v", "mpeg2video", "-g",
                                     std::to_string(form.gop), "-bf", "2", "-flags", "+cgop", "-sc_threshold",
                                     "1000000000", "-b:v", "4M", "-maxrate", "8M", "-bufsize", "1835k", "-aspect",
                                     "16:9", "-f", "mpeg2video", m2v.toStdString()}),
                  0);
        return m2v;
    }

    DVDOID addClip(std::vector<DVDCompileProjectInMemory::Clip>& clips, const QString& file)
    {
        const DVDOID clip = project.add({});
        clips.push_back({clip, 0, 0, false});
        project.assetFiles[clip] = file;
        return clip;
    }

    // Two chapters of two GOPs each, every angle its own pictures, two AC-3 streams and a subtitle
    // in each chapter.
    DVDOID addTrack(const HDFixtureForm& form)
    {
        project.ntsc = form.ntsc;
        project.discStandardVersion = 2;
        const int frames = 4 * form.gop;
        const uint64_t chapter = 2 * uint64_t(form.gop) * form.frameTicks;
        const DVDOID track = CompilerTest::addTrack(project, 2, 1, chapter);
        auto* object = project.object(track);
        const char* sources[] = {"testsrc", "testsrc2"};
        for (uint32_t a = 0; a < form.angles; ++a) {
            if (a > 0)
                object->videoStreams.push_back({project.add({}), true, {}});
            addClip(object->videoStreams[a].clips,
                    makeVideo(form, sources[a], frames, QStringLiteral("angle%1.m2v").arg(a)));
        }
        const std::string seconds = QString::number(frames / form.fps, 'f', 3).toStdString();
        for (int s = 0; s < 2; ++s) {
            const QString ac3 = media.filePath(QStringLiteral("audio%1.ac3").arg(s));
            EXPECT_EQ(MuxerTest::makeTestTone(ac3.toStdString(), 440 * (s + 1), seconds, "ac3", {"-b:a", "192k"}), 0);
            object->audioStreams.push_back({project.add({}), true, {}});
            addClip(object->audioStreams.back().clips, ac3);
        }
        for (int c = 0; c < 2; ++c)
            project.addSubtitleClip(track, 0, c * chapter + uint64_t(form.gop / 2) * form.frameTicks,
                                    uint64_t(form.gop) * form.frameTicks, SubPictureFeederTest::prop());
        project.facts(track).trackSpec = std::make_shared<DVDTrackSpec>(
            form.width, form.height, 1, form.fps, 48, std::vector<std::shared_ptr<DVDAudioSpec>>{}, nullptr);
        return track;
    }

    // Builds the form's track twice: ffprobe and ffmpeg read the title EVO, the tables point at its
    // navigation packs, and the second build keeps it.
    void CheckForm(const HDFixtureForm& form);
};

// The title EVO's sectors that the title set's cell and VOBU address tables name, as our HD reader
// reads them from the written information file; the first sector after each cell too.
struct HDFixtureSectors {
    std::vector<uint32_t> cellStarts, cellEnds, vobus;
};

HDFixtureSectors hdFixtureReadTables(CHDVtsi& vtsi, const QString& folder)
{
    HDFixtureSectors sectors;
#ifdef SOLVANE_HD_IFO_READ_CHECK
    EXPECT_EQ(vtsi.WriteFiles(folder, 1), 0u);
    const HDTest::ReaderResult read =
        HDTest::ReadBack(SOLVANE_HD_IFO_READ_CHECK, "vtsi", QDir(folder).filePath(QStringLiteral("HV001I01.IFO")), 0);
    EXPECT_EQ(read.exitCode, 0) << read.lines.join(QLatin1Char('\n')).toStdString();
    QString table;
    for (const QString& line : read.lines) {
        const QStringList words = line.split(QLatin1Char(' '));
        if (words.size() != 2)
            continue;
        if (words[0].endsWith(QLatin1String(".sector")))
            table = words[0].chopped(7);
        else if (table == QLatin1String("c_adt") && words[0].endsWith(QLatin1String("_first_sector")))
            sectors.cellStarts.push_back(words[1].toUInt());
        else if (table == QLatin1String("c_adt") && words[0].endsWith(QLatin1String("_last_sector")))
            sectors.cellEnds.push_back(words[1].toUInt() + 1);
        else if (table == QLatin1String("vobu_admap") && words[0].startsWith(QLatin1String("vobu_")))
            sectors.vobus.push_back(words[1].toUInt());
    }
#else
    (void)vtsi;
    (void)folder;
#endif
    return sectors;
}

bool hdFixtureIsNavPack(const QByteArray& evo, uint32_t sector)
{
    const qint64 at = qint64(sector) * 2048;
    return at + 18 <= evo.size() && evo.mid(int(at), 4) == QByteArray("\x00\x00\x01\xBA", 4) &&
           evo.mid(int(at) + 14, 4) == QByteArray("\x00\x00\x01\xBB", 4);
}

} // namespace

void HDMovieFixture::CheckForm(const HDFixtureForm& form)
{
    project.diskName = QStringLiteral("HD FIXTURE");
    project.addTitleSet({addTrack(form)});
    const QString evo = target.filePath(QStringLiteral("HVDVD_TS/HV001T01.EVO"));

    HDFixtureSectors sectors;
    {
        HDFixtureController controller(&project, target.path());
        ASSERT_EQ(controller.Mapper().BuildMap(&project, 1, 0), 0u);
        ASSERT_EQ(controller.CompileMovieStreams(), 0u) << buildLog().toStdString();
        sectors = hdFixtureReadTables(controller.TitleSet(0), controller.HDVideoFolder());
        // The cache as the write phase leaves it.
        ASSERT_EQ(controller.VobDataCache().Write(), 0u);
    }

    // Every cell and VOBU the tables name starts with a navigation pack, and every cell ends where the
    // next VOBU or the EVO begins.
    QFile file(evo);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const uint32_t sectorsInEvo = uint32_t(bytes.size() / 2048);
    ASSERT_GE(sectors.cellStarts.size(), 2u * form.angles);
    ASSERT_GT(sectors.vobus.size(), sectors.cellStarts.size() / form.angles);
    for (const uint32_t s : sectors.cellStarts)
        EXPECT_TRUE(hdFixtureIsNavPack(bytes, s)) << "cell at " << s;
    for (const uint32_t s : sectors.cellEnds)
        EXPECT_TRUE(s == sectorsInEvo || hdFixtureIsNavPack(bytes, s)) << "cell ends before " << s;
    for (const uint32_t s : sectors.vobus)
        EXPECT_TRUE(hdFixtureIsNavPack(bytes, s)) << "VOBU at " << s;

    // A VOBU that carries subpicture stream 0 names the distance to its first subpicture pack in its
    // DSI's subpicture sync address of that stream.
    uint32_t spVobus = 0;
    for (uint32_t nav = 0; nav < sectorsInEvo; ++nav) {
        if (!hdFixtureIsNavPack(bytes, nav))
            continue;
        for (uint32_t p = nav + 1; p < sectorsInEvo && !hdFixtureIsNavPack(bytes, p); ++p) {
            const auto* pack = reinterpret_cast<const uint8_t*>(bytes.constData()) + qint64(p) * 2048;
            const uint32_t pes = 14 + (pack[13] & 7);
            if (pack[pes + 3] != 0xBD || pack[pes + 9 + pack[pes + 8]] != 0x20)
                continue;
            const uint8_t* entry = pack - qint64(p - nav) * 2048 + 1287 + 537 + 16;
            const uint32_t address = uint32_t(entry[0]) << 24 | uint32_t(entry[1]) << 16 | entry[2] << 8 | entry[3];
            EXPECT_EQ(address, p - nav) << "VOBU at " << nav;
            ++spVobus;
            break;
        }
    }
    EXPECT_GE(spVobus, 2u * form.angles);

    // ffprobe finds the picture of the form and both audio streams; ffmpeg decodes the EVO.
    EXPECT_EQ(hdFixtureProbe(evo, QStringLiteral("stream=codec_name,width,height,r_frame_rate"), QStringLiteral("v:0"))
                  .toStdString(),
              QStringLiteral("mpeg2video,%1,%2,%3")
                  .arg(form.width)
                  .arg(form.height)
                  .arg(QLatin1String(form.rate))
                  .toStdString());
    EXPECT_EQ(hdFixtureProbe(evo, QStringLiteral("stream=codec_name"), QStringLiteral("a")),
              QStringLiteral("ac3\nac3"));
    // The subtitle stream reaches the EVO: ffprobe finds subpicture stream 0, and each clip's unit is
    // stamped with the clip's start on the video's clock, once in every angle.
    EXPECT_EQ(hdFixtureProbe(evo, QStringLiteral("stream=codec_name,id"), QStringLiteral("s")).toStdString(),
              "dvd_subtitle,0x20");
    const qint64 videoStart =
        hdFixtureProbe(evo, QStringLiteral("stream=start_pts"), QStringLiteral("v:0")).toLongLong();
    std::map<qint64, uint32_t> unitsAt;
    const QString spuStamps = hdFixtureProbe(evo, QStringLiteral("packet=pts"), QStringLiteral("s"));
    for (const QString& pts : spuStamps.split(QLatin1Char('\n')))
        if (!pts.isEmpty())
            ++unitsAt[pts.toLongLong() - videoStart];
    const uint64_t chapter = 2 * uint64_t(form.gop) * form.frameTicks;
    std::map<qint64, uint32_t> clipStarts;
    for (uint64_t c = 0; c < 2; ++c)
        clipStarts[qint64((c * chapter + uint64_t(form.gop / 2) * form.frameTicks) / 300)] = form.angles;
    EXPECT_EQ(unitsAt, clipStarts);
    int code = -1;
    const QString errors = runToolMerged(QStringLiteral("ffmpeg"),
                                        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), evo,
                                         QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
                                        &code);
    EXPECT_EQ(code, 0) << errors.toStdString();
    if (form.angles == 1) // the angles' interleaved units are one stream to ffmpeg
        EXPECT_TRUE(errors.trimmed().isEmpty()) << errors.toStdString();

    // A second build keeps the title EVO.
    const QDateTime written = QFileInfo(evo).lastModified();
    log->clear();
    {
        HDFixtureController controller(&project, target.path());
        ASSERT_EQ(controller.Mapper().BuildMap(&project, 1, 0), 0u);
        ASSERT_EQ(controller.CompileMovieStreams(), 0u) << buildLog().toStdString();
    }
    EXPECT_TRUE(log->texts().contains(messageText(0x4103003Cu, QStringLiteral("Movie")))) << buildLog().toStdString();
    EXPECT_EQ(QFileInfo(evo).lastModified(), written);
    QFile again(evo);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_TRUE(again.readAll() == bytes);
}

TEST_F(HDMovieFixture, NTSC1080iWithTwoAnglesAudioStreamsAndSubtitles)
{
    if (!hasTool("ffmpeg") || !hasTool("ffprobe"))
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
#ifndef SOLVANE_HD_IFO_READ_CHECK
    GTEST_SKIP() << "the HD reader is not built";
#endif
    CheckForm({"NTSC 1080i", true, 1920, 1080, "30000/1001", 30000.0 / 1001.0, 900900ull, 15, 2});
}

TEST_F(HDMovieFixture, PAL720pWithTwoAudioStreamsAndSubtitles)
{
    if (!hasTool("ffmpeg") || !hasTool("ffprobe"))
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
#ifndef SOLVANE_HD_IFO_READ_CHECK
    GTEST_SKIP() << "the HD reader is not built";
#endif
    CheckForm({"PAL 720p", false, 1280, 720, "50/1", 50.0, 540000ull, 25, 1});
}

TEST_F(HDMovieFixture, NTSC720pWithTwoAnglesAudioStreamsAndSubtitles)
{
    if (!hasTool("ffmpeg") || !hasTool("ffprobe"))
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
#ifndef SOLVANE_HD_IFO_READ_CHECK
    GTEST_SKIP() << "the HD reader is not built";
#endif
    CheckForm({"NTSC 720p", true, 1280, 720, "60000/1001", 60000.0 / 1001.0, 450450ull, 30, 2});
}

TEST_F(HDMovieFixture, APictureAfterTheMovieIsAnHDStillThatEndsTheTitle)
{
    if (!hasTool("ffmpeg") || !hasTool("ffprobe"))
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
    // One second of PAL 1080i video, then a red picture for a second.
    const HDFixtureForm form{"PAL 1080i", false, 1920, 1080, "25/1", 25.0, 1080000ull, 12, 1};
    const uint64_t second = 25 * form.frameTicks;
    project.ntsc = false;
    project.discStandardVersion = 2;
    const DVDOID track = CompilerTest::addTrack(project, 1, 1, 2 * second);
    auto& clips = project.object(track)->videoStreams[0].clips;
    const DVDOID video = addClip(clips, makeVideo(form, "testsrc", 25, QStringLiteral("movie.m2v")));
    project.clipPlaces[video] = {0, second, 0};
    const QString png = media.filePath(QStringLiteral("red.png"));
    QImage red(1920, 1080, QImage::Format_RGB32);
    red.fill(QColor(230, 20, 20));
    ASSERT_TRUE(red.save(png));
    const DVDOID picture = project.add({});
    project.pictures[picture] = red;
    project.assetFiles[picture] = png;
    const DVDOID slide = project.add({});
    clips.push_back({slide, 0, picture, false});
    project.clipPlaces[slide] = {second, second, 0};
    project.slideDurations[slide] = second;
    project.stillFolder = media.filePath(QStringLiteral("stills"));
    ASSERT_TRUE(QDir().mkpath(project.stillFolder));
    project.facts(track).trackSpec = std::make_shared<DVDTrackSpec>(
        form.width, form.height, 1, form.fps, 48, std::vector<std::shared_ptr<DVDAudioSpec>>{}, nullptr);
    project.addTitleSet({track});

    // The engine is told of the still at frame 25, after the moving video.
    {
        HDFixtureController controller(&project, target.path());
        ASSERT_EQ(controller.Mapper().BuildMap(&project, 1, 0), 0u);
        HDFixtureRecordingMuxer muxer;
        ASSERT_EQ(HDMovieTest::AttachVideo(controller, 0, &muxer), 0u) << buildLog().toStdString();
        EXPECT_EQ(muxer.ExpandedStills(), std::vector<uint32_t>{25});
    }

    const QString evo = target.filePath(QStringLiteral("HVDVD_TS/HV001T01.EVO"));
    {
        HDFixtureController controller(&project, target.path());
        ASSERT_EQ(controller.Mapper().BuildMap(&project, 1, 0), 0u);
        ASSERT_EQ(controller.CompileMovieStreams(), 0u) << buildLog().toStdString();
    }
    EXPECT_EQ(hdFixtureProbe(evo, QStringLiteral("stream=width,height"), QStringLiteral("v:0")),
              QStringLiteral("1920,1080"));
    // The last picture shown is the red still.
    int code = -1;
    const QString pixels = runToolMerged(
        QStringLiteral("sh"),
        {QStringLiteral("-c"),
         QStringLiteral("ffmpeg -v error -i \"$0\" -vf scale=1:1,format=rgb24 -f rawvideo - 2>/dev/null | tail -c 3 | "
                        "od -An -tu1"),
         evo},
        &code);
    EXPECT_EQ(code, 0) << pixels.toStdString();
    const QStringList rgb = pixels.simplified().split(QLatin1Char(' '));
    ASSERT_EQ(rgb.size(), 3) << pixels.toStdString();
    EXPECT_GT(rgb[0].toInt(), 180) << pixels.toStdString();
    EXPECT_LT(rgb[1].toInt(), 70) << pixels.toStdString();
    EXPECT_LT(rgb[2].toInt(), 70) << pixels.toStdString();
}

TEST_F(HDMovieFixture, AMultiplexerThatCannotStartNamesTheTrackTheFileAndTheCause)
{
    if (!hasTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    const HDFixtureForm form{"PAL 720p", false, 1280, 720, "50/1", 50.0, 540000ull, 25, 1};
    project.ntsc = false;
    project.discStandardVersion = 2;
    const DVDOID track = CompilerTest::addTrack(project, 1, 1, 25 * form.frameTicks);
    addClip(project.object(track)->videoStreams[0].clips, makeVideo(form, "testsrc", 25, QStringLiteral("movie.m2v")));
    project.facts(track).trackSpec = std::make_shared<DVDTrackSpec>(
        form.width, form.height, 1, form.fps, 48, std::vector<std::shared_ptr<DVDAudioSpec>>{}, nullptr);
    project.addTitleSet({track});

    HDFixtureController controller(&project, target.path());
    ASSERT_EQ(controller.Mapper().BuildMap(&project, 1, 0), 0u);
    // The title's engine is the first the movie step makes: the system refuses its thread.
    CThreadBase::FailNextThreadCreation(true);
    EXPECT_NE(controller.CompileMovieStreams(), 0u);
    CThreadBase::FailNextThreadCreation(false);
    // Before, the log said only that the engine failed, with nothing of why.
    const QString expected = QStringLiteral("Multiplexing the track \"%1\" into \"HV001T01.EVO\" failed: out of memory "
                                            "(no thread could be started: Resource temporarily unavailable). The disc "
                                            "was not made.")
                                 .arg(project.getTrackName(track));
    EXPECT_TRUE(log->texts().contains(expected)) << buildLog().toStdString();
}
