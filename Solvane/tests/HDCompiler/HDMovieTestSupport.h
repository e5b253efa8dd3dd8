// A movie for the HD DVD compiler's build tests: ffmpeg-made 1080i MPEG-2 video and AC-3 audio in a
// track of the in-memory project.
#pragma once

#include "../Compiler/CompilerTestSupport.h"
#include "../Muxer/MuxerClipFixtures.h"

#include "DVDStandard/DVDContentProfiles.h"

#include <QDir>

namespace HDMovieTest {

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
    auto* object = project.object(track);
    const DVDOID videoClip = project.add({});
    object->videoStreams[0].clips.push_back({videoClip, 0, 0, false});
    project.assetFiles[videoClip] = m2v;
    const DVDOID audioClip = project.add({});
    object->audioStreams.push_back({project.add({}), true, {{audioClip, 0, 0, false}}});
    project.assetFiles[audioClip] = ac3;
    SetTrackSpec(project, track, 1920, 1080, kFrameRate_2997i);
    project.discStandardVersion = 2;
    return track;
}

} // namespace HDMovieTest
