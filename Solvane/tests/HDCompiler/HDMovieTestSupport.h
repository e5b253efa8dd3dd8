// What the HD DVD compiler's build tests share: a movie of ffmpeg-made 1080i MPEG-2 video and AC-3
// audio in a track of the in-memory project, the title sets' menu and track formats, a controller that
// reads the stand-in still EVOs from a folder of the test's, and the movie's attach step.
#pragma once

#include "../Compiler/CompilerTestSupport.h"
#include "../Muxer/MuxerClipFixtures.h"

#include "CoreUtils/ToolSupport/CStdException.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "HDCompiler/CHDCompileController.h"
#include "HDDVDMuxer/DVDMultiplexer.h"

#include <QDir>

namespace HDMovieTest {

// Title set v's menu format, which the stand-in stills of the title set (and, for title set 0, of the
// manager) take.
inline void SetMenuSpec(DVDCompileProjectInMemory& project, uint32_t v, uint32_t width = 720, uint32_t height = 480,
                        double rate = 30000.0 / 1001.0)
{
    project.titleSetMenuSpecs[project.videoTitleSetAtIndex(v)] =
        std::make_shared<DVDMenuSpec>(width, height, 1, rate, 48, nullptr, nullptr);
}

// A controller that reads the stand-in still EVOs from the folder resources.
class StandInController : public CHDCompileController {
public:
    StandInController(DVDCompileProject* project, const QString& target, QString resources, bool rebuildAll = false)
        : CHDCompileController(project, target, nullptr, rebuildAll ? 1 : 0), mResources(std::move(resources))
    {
    }
    QString DummyResourceFolder() const override { return mResources; }

private:
    QString mResources;
};

// The movie's attach step of title set vts into the engine (a plain one when none is given): its status,
// or the code of what it threw.
inline uint32_t AttachVideo(CHDCompileController& controller, uint16_t vts, CHDDVDMuxer* engine = nullptr)
{
    CHDDVDMuxer plain;
    try {
        return controller.AttachMovieVideoToMuxer(engine ? engine : &plain, vts, nullptr);
    } catch (CStdException& e) {
        return uint32_t(e.ErrorCode());
    }
}

inline void SetTrackSpec(DVDCompileProjectInMemory& project, DVDOID track, uint32_t width, uint32_t height, double rate)
{
    project.facts(track).trackSpec = std::make_shared<DVDTrackSpec>(
        width, height, 1, rate, 48, std::vector<std::shared_ptr<DVDAudioSpec>>{}, nullptr);
}

// A 1080i NTSC track of two chapters over 60 frames of MPEG-2 video with one AC-3 stream, its media
// made in mediaFolder; the project reads its media for an HD disc. The second chapter (frame 30) starts
// a GOP, as the build's marker checks see to.
inline DVDOID AddMediaTrack(DVDCompileProjectInMemory& project, const QString& mediaFolder,
                            const QString& name = QStringLiteral("Movie"))
{
    const QString m2v = QDir(mediaFolder).filePath(name + QStringLiteral(".m2v"));
    const QString ac3 = QDir(mediaFolder).filePath(name + QStringLiteral(".ac3"));
    EXPECT_EQ(DiscTest::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                 "testsrc=size=1920x1080:rate=30000/1001", "-frames:v", "60", "-c:v", "mpeg2video",
                                 "-g", "15", "-bf", "2", "-flags", "+cgop", "-sc_threshold", "1000000000", "-b:v",
                                 "8M", "-maxrate", "8M", "-bufsize", "1835k", "-aspect", "16:9", "-f", "mpeg2video",
                                 m2v.toStdString()}),
              0);
    EXPECT_EQ(MuxerTest::makeTestTone(ac3.toStdString(), 440, "2.002", "ac3", {"-b:a", "192k"}), 0);
    const DVDOID track = CompilerTest::addTrack(project, 2, 1, 27027000ull, name);
    CompilerTest::attachMovieFiles(project, track, m2v, ac3);
    SetTrackSpec(project, track, 1920, 1080, kFrameRate_2997i);
    project.discStandardVersion = 2;
    return track;
}

} // namespace HDMovieTest
