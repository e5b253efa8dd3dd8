// Pictures in a track: a slideshow of three ffmpeg-made pictures built into a VIDEO_TS that ffprobe,
// ffmpeg and libdvdread read; the angles the multiplexer gets for a picture after movie video (an
// expanded still), for an angle shorter than the main one (held by a still expansion) and for a
// slide whose transition takes the end of its time.
#include "Compiler/CCompileControllerLink.h"
#include "Compiler/CVobuTable.h"
#include "CoreUtils/ToolSupport/CStdException.h"
#include "CompilerTestSupport.h"
#include "ToolProcess.h"
#include "../Muxer/MuxerClipFixtures.h"
#include "DataObjects/DVDVirtualVideoAsset.h"
#include "Muxer/DVDMuxer.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

using namespace CompilerTest;

namespace {

constexpr uint64_t kSecond = 27027000ull; // NTSC DVD time
constexpr uint64_t kFrame = 900900ull;

// The program's standard output and error together, and its exit status.
QString run(const std::vector<std::string>& arguments, int* exitCode = nullptr)
{
    std::string output;
    const int code = DiscTest::RunTool(arguments, &output, true);
    if (exitCode)
        *exitCode = code;
    return QString::fromStdString(output);
}

// Records the angles handed to the multiplexer; nothing is multiplexed.
class RecordingMuxer : public CDVDMuxer {
public:
    std::vector<DVDVirtualVideoAsset*> angles;
    int32_t AttachVideoInput(DVDAsset* asset, uint64_t, uint64_t, uint64_t, uint16_t) override
    {
        angles.push_back(dynamic_cast<DVDVirtualVideoAsset*>(asset));
        return 0;
    }
    std::vector<uint32_t> expandedStills() const { return {m_ExpandedStillFrames.begin(), m_ExpandedStillFrames.end()}; }
};

class SlideCompile : public LogFixture {
protected:
    DVDCompileProjectInMemory project;
    QTemporaryDir media;

    // A 720×480 picture from an ffmpeg source, registered as a picture asset.
    DVDOID addPicture(const char* source)
    {
        const QString png = media.filePath(QStringLiteral("picture%1.png").arg(project.pictures.size()));
        EXPECT_EQ(DiscTest::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source, "-frames:v", "1",
                                     png.toStdString()}),
                  0);
        const DVDOID picture = project.add({});
        project.pictures[picture] = QImage(png);
        EXPECT_FALSE(project.pictures[picture].isNull()) << source;
        project.assetFiles[picture] = png;
        return picture;
    }

    // NTSC MPEG-2 video of the given number of frames.
    QString makeVideo(const QString& name, int frames)
    {
        const QString m2v = media.filePath(name);
        EXPECT_EQ(DiscTest::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     "testsrc=size=720x480:rate=30000/1001", "-frames:v", std::to_string(frames),
                                     "-c:v", "mpeg2video", "-g", "15", "-bf", "2", "-b:v", "5M", "-maxrate", "8M",
                                     "-bufsize", "1835k", "-aspect", "4:3", "-f", "mpeg2video", m2v.toStdString()}),
                  0);
        return m2v;
    }

    // The angles of title set 1's track as the multiplexer gets them (held by the controller).
    QTemporaryDir buildDir;
    std::unique_ptr<CCompileController> controller;
    RecordingMuxer muxer;
    uint32_t attachAngles()
    {
        controller = std::make_unique<CCompileController>(&project, buildDir.path(), nullptr, 0, 1);
        EXPECT_EQ(controller->PreCompile(), 0u) << log->texts().join(QLatin1Char('\n')).toStdString();
        return controller->AttachMovieVideoToMuxer(&muxer, 0, nullptr);
    }

    // A clip of the track's stream `stream` at `start`, showing `asset` for `duration`.
    DVDOID addClip(DVDOID track, uint32_t stream, DVDOID asset, uint64_t start, uint64_t duration)
    {
        const DVDOID clip = project.add({});
        project.object(track)->videoStreams[stream].clips.push_back({clip, 0, asset, false});
        project.clipPlaces[clip] = {start, duration, 0};
        project.slideDurations[clip] = duration;
        return clip;
    }
};

} // namespace

TEST_F(SlideCompile, SlideshowOfThreePicturesBuildsIntoAPlayableTitle)
{
    if (!hasTool("ffmpeg") || !hasTool("ffprobe"))
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
    ASSERT_TRUE(media.isValid());
    project.diskName = QStringLiteral("SLIDES");
    // Three two-second slides, a chapter each; the second slide's transition is off.
    const DVDOID track = addTrack(project, 3, 1, 2 * kSecond, QStringLiteral("Slides"));
    const char* sources[] = {"color=c=red:size=720x480", "testsrc=size=720x480", "color=c=blue:size=720x480"};
    std::vector<DVDOID> clips;
    for (int k = 0; k < 3; ++k)
        clips.push_back(addClip(track, 0, addPicture(sources[k]), 2 * kSecond * k, 2 * kSecond));
    DVDCompileProjectInMemory::Object dissolve;
    dissolve.duration = kSecond;
    dissolve.transitionActive = false;
    project.object(track)->videoStreams[0].clips[1].slideTransition = project.add(dissolve);
    project.addTitleSet({track});

    QTemporaryDir dir;
    const QString videoTS = dir.path() + QStringLiteral("/VIDEO_TS");
    ASSERT_NO_FATAL_FAILURE(buildInto(project, dir.path()));

    // One coded picture per slide; the stream decodes without a message.
    const QString vob = videoTS + QStringLiteral("/VTS_01_1.VOB");
    EXPECT_EQ(decodedPictureCount(vob), 3);
    // The pictures are presented two seconds apart: the last one at 4 s.
    const QString times = run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "frame=pts_time",
                               "-of", "csv=p=0", vob.toStdString()});
    QList<double> pts;
    for (const QString& line : times.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        pts.append(line.section(QLatin1Char(','), 0, 0).toDouble());
    ASSERT_EQ(pts.size(), 3) << times.toStdString();
    EXPECT_NEAR(pts[1] - pts[0], 2.0, 0.04) << times.toStdString();
    EXPECT_NEAR(pts[2] - pts[0], 4.0, 0.04) << times.toStdString();
    const QString errors = run({"ffmpeg", "-v", "error", "-i", vob.toStdString(), "-f", "null", "-"});
    EXPECT_TRUE(errors.trimmed().isEmpty()) << errors.toStdString();

#ifdef SOLVANE_VTSI_READ_CHECK
    // libdvdread: one title of three cells, six seconds long, no cell still time.
    const ToolRun set = runTool(QStringLiteral(SOLVANE_VTSI_READ_CHECK), {dir.path(), QStringLiteral("1")});
    ASSERT_EQ(set.exitCode, 0) << set.output.toStdString();
    EXPECT_TRUE(set.output.contains(QRegularExpression(QStringLiteral("pgc 0 programs 3 cells 3 time 00:00:0[56]"))))
        << set.output.toStdString();
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(set.output.contains(QRegularExpression(QStringLiteral("pgc_cell 0 %1 seamless \\d stc \\d still 0 ").arg(c))))
            << c << set.output.toStdString();
#endif
    if (hasTool("lsdvd")) {
        int code = 0;
        const QString listing = run({"lsdvd", "-x", dir.path().toStdString()}, &code);
        EXPECT_EQ(code, 0) << listing.toStdString();
        EXPECT_TRUE(listing.contains(QLatin1String("Chapters: 03"))) << listing.toStdString();
    }

    // A second build of the unchanged project finds the stills it made and the title VOB it wrote.
    log->clear();
    {
        CCompileController controller(&project, dir.path(), nullptr, 0, 0);
        ASSERT_EQ(doBuild(controller), 0u) << log->texts().join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_TRUE(log->texts().contains(messageText(0x4103003Cu, QStringLiteral("Slides")))) << log->texts().join('\n').toStdString();
}

TEST_F(SlideCompile, APictureAfterMovieVideoIsAnExpandedStillAndAPictureAfterAPictureIsNot)
{
    if (!hasTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    ASSERT_TRUE(media.isValid());
    // Two seconds of video (60 frames), then two two-second slides.
    const DVDOID track = addTrack(project, 1, 1, 6 * kSecond);
    const DVDOID video = project.add({});
    project.assetFiles[video] = makeVideo(QStringLiteral("movie.m2v"), 60);
    addClip(track, 0, video, 0, 60 * kFrame);
    addClip(track, 0, addPicture("color=c=green:size=720x480"), 60 * kFrame, 2 * kSecond);
    addClip(track, 0, addPicture("color=c=white:size=720x480"), 60 * kFrame + 2 * kSecond, 2 * kSecond);
    project.addTitleSet({track});

    ASSERT_EQ(attachAngles(), 0u);
    // Only the first slide follows moving video: it begins at frame 60.
    EXPECT_EQ(muxer.expandedStills(), std::vector<uint32_t>{60});
    ASSERT_EQ(muxer.angles.size(), 1u);
    DVDVirtualVideoAsset& angle = *muxer.angles[0];
    // The video, then the two slides, each holding its one picture for the rest of its two seconds.
    ASSERT_GE(angle.segmentCount(), 3u);
    for (size_t s = 0; s < 2; ++s) {
        _VirtualVideoSegment segment;
        ASSERT_EQ(angle.getVideoSegmentAtIndex(angle.segmentCount() - 2 + s, &segment), 0);
        EXPECT_NE(segment.asset, nullptr) << s;
        EXPECT_EQ(segment.startSCR, 60 * kFrame + s * 2 * kSecond) << s;
        EXPECT_EQ(segment.srcEndSCR - segment.srcStartSCR, kFrame) << s;
        EXPECT_EQ(segment.stillExpansionSCR, 2 * kSecond - kFrame) << s;
    }
    EXPECT_EQ(angle.getDuration(), 60 * kFrame + 4 * kSecond);
}

TEST_F(SlideCompile, AnAngleOneSecondShortIsHeldByAOneSecondStillExpansion)
{
    if (!hasTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    ASSERT_TRUE(media.isValid());
    // The main angle: 60 frames; the second: 30 frames, one second short.
    const DVDOID track = addTrack(project, 1, 1, 60 * kFrame);
    auto* object = project.object(track);
    object->videoStreams.push_back({project.add({}), true, {}});
    const DVDOID main = project.add({});
    project.assetFiles[main] = makeVideo(QStringLiteral("main.m2v"), 60);
    addClip(track, 0, main, 0, 60 * kFrame);
    const DVDOID second = project.add({});
    project.assetFiles[second] = makeVideo(QStringLiteral("second.m2v"), 30);
    addClip(track, 1, second, 0, 30 * kFrame);
    project.streamLengths[object->videoStreams[1].id] = 30 * kFrame;
    project.addTitleSet({track});

    ASSERT_EQ(attachAngles(), 0u);
    ASSERT_EQ(muxer.angles.size(), 2u);
    EXPECT_TRUE(muxer.IsMixedAngleMultiplexing());
    _VirtualVideoSegment held;
    ASSERT_EQ(muxer.angles[1]->getLastVideoSegment(&held), 0);
    // A gap from the second angle's end to the main angle's end: the player holds the last picture.
    EXPECT_EQ(held.asset, nullptr);
    EXPECT_EQ(held.startSCR, 30 * kFrame);
    EXPECT_EQ(held.endSCR, 60 * kFrame);
    EXPECT_EQ(muxer.angles[1]->getDuration(), muxer.angles[0]->getDuration());
    EXPECT_TRUE(muxer.expandedStills().empty());
}

TEST_F(SlideCompile, APictureThatCannotBeConvertedEndsTheBuildWithTheConvertersStatus)
{
    const DVDOID track = addTrack(project, 1, 1, 2 * kSecond);
    const DVDOID picture = project.add({});
    project.pictures[picture] = QImage(); // a picture asset without a picture
    // The file is there (a missing one ends the build before any conversion), but holds no picture.
    const QString broken = media.filePath(QStringLiteral("broken.png"));
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    project.assetFiles[picture] = broken;
    addClip(track, 0, picture, 0, 2 * kSecond);
    project.addTitleSet({track});
    EXPECT_EQ(attachAngles(), 0xC1010001u);
    EXPECT_TRUE(muxer.angles.empty());
}

TEST_F(SlideCompile, APictureClipShorterThanItsPictureShowsThePictureOnce)
{
    if (!hasTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    ASSERT_TRUE(media.isValid());
    // An expansion duration of 0 would otherwise wrap into an almost endless hold.
    const DVDOID track = addTrack(project, 1, 1, 2 * kSecond);
    addClip(track, 0, addPicture("color=c=gray:size=720x480"), 0, 0);
    project.addTitleSet({track});
    ASSERT_EQ(attachAngles(), 0u);
    ASSERT_EQ(muxer.angles.size(), 1u);
    _VirtualVideoSegment still;
    ASSERT_EQ(muxer.angles[0]->getLastVideoSegment(&still), 0);
    EXPECT_EQ(still.stillExpansionSCR, 0u);
    EXPECT_EQ(muxer.angles[0]->getDuration(), kFrame);
}

TEST_F(SlideCompile, ASlideWithATransitionHoldsItsPictureOnlyUntilTheTransitionBegins)
{
    if (!hasTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    ASSERT_TRUE(media.isValid());
    // Two two-second slides; the first fades into the second for one second. This project has no
    // model to render the fade from, so its generation fails after the first picture is placed.
    const DVDOID track = addTrack(project, 1, 1, 4 * kSecond, QStringLiteral("Slides"));
    addClip(track, 0, addPicture("color=c=red:size=720x480"), 0, 2 * kSecond);
    addClip(track, 0, addPicture("color=c=blue:size=720x480"), 2 * kSecond, 2 * kSecond);
    DVDCompileProjectInMemory::Object dissolve;
    dissolve.duration = kSecond;
    dissolve.transitionActive = true;
    project.object(track)->videoStreams[0].clips[0].slideTransition = project.add(dissolve);
    project.addTitleSet({track});

    controller = std::make_unique<CCompileController>(&project, buildDir.path(), nullptr, 0, 1);
    ASSERT_EQ(controller->PreCompile(), 0u) << log->texts().join(QLatin1Char('\n')).toStdString();
    auto angle = DVDVirtualVideoAsset::createDVDVirtualVideoAsset(true, 2);
    SlideClips::State state;
    const DVDOID first = project.object(track)->videoStreams[0].clips[0].id;
    try {
        SlideClips::Append(controller->SlideHost(&muxer), *angle, state, {track, first, 0, 0, false, false});
        ADD_FAILURE() << "a transition without a model to render it from was taken";
    } catch (CStdException& failure) {
        EXPECT_EQ(uint32_t(failure.ErrorCode()), CCompileController::COMP_INVALID_VIDEO_ASSET);
    }
    // The picture was placed with the second of the fade taken off its hold.
    _VirtualVideoSegment still;
    ASSERT_EQ(angle->getLastVideoSegment(&still), 0);
    EXPECT_NE(still.asset, nullptr);
    EXPECT_EQ(still.startSCR, 0u);
    EXPECT_EQ(still.stillExpansionSCR, kSecond - kFrame);
    EXPECT_EQ(angle->getDuration(), kSecond);

    // Inactive, or active for no time: the slide keeps its whole time and the next one is a cut.
    for (const auto& [active, duration] : {std::pair{false, kSecond}, std::pair{true, uint64_t(0)}}) {
        project.object(project.object(track)->videoStreams[0].clips[0].slideTransition)->transitionActive = active;
        project.object(project.object(track)->videoStreams[0].clips[0].slideTransition)->duration = duration;
        auto whole = DVDVirtualVideoAsset::createDVDVirtualVideoAsset(true, 2);
        SlideClips::State cut;
        ASSERT_EQ(SlideClips::Append(controller->SlideHost(&muxer), *whole, cut, {track, first, 0, 0, false, false}), 0u);
        EXPECT_EQ(whole->getDuration(), 2 * kSecond) << active;
        EXPECT_FALSE(cut.afterMotion);
    }
}

TEST_F(SlideCompile, StillsHaveTheTracksPictureSize)
{
    if (!hasTool("ffmpeg") || !hasTool("ffprobe"))
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
    ASSERT_TRUE(media.isValid());
    // A track of half-D1 pictures: its slide is a 352 x 480 still, not a full-D1 one.
    const DVDOID track = addTrack(project, 1, 1, 2 * kSecond);
    addClip(track, 0, addPicture("testsrc=size=720x480"), 0, 2 * kSecond);
    project.facts(track).trackSpec = std::make_shared<DVDTrackSpec>(
        352, 480, 0, 30000.0 / 1001.0, 36, std::vector<std::shared_ptr<DVDAudioSpec>>{}, nullptr);
    project.addTitleSet({track});
    ASSERT_EQ(attachAngles(), 0u);
    ASSERT_EQ(muxer.angles.size(), 1u);
    _VirtualVideoSegment still;
    ASSERT_EQ(muxer.angles[0]->getLastVideoSegment(&still), 0);
    ASSERT_NE(still.asset, nullptr);
    const QString size = run({"ffprobe", "-v", "error", "-show_entries", "stream=width,height", "-of", "csv=p=0:s=x",
                              still.asset->getAssetFileName().toStdString()});
    EXPECT_EQ(size.trimmed().remove(QRegularExpression(QStringLiteral("x$"))), QLatin1String("352x480"))
        << size.toStdString();
    EXPECT_EQ(still.stillExpansionSCR, 2 * kSecond - kFrame);
}
