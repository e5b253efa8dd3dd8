// The movie road on a movie that comes already coded with noise: ffmpeg makes a progressive 640 × 480
// 29.97 MPEG-4 part 2 .avi at 3 Mbit/s with MP3 sound (the road bench's .avi, two seconds of it: a test
// card and a fractal blended, with noise, coded by ffmpeg's MPEG-4 part 2 encoder and so with its blocks
// and ringing). An NTSC project holds it on a track of its own and the Build command's compiler entry
// builds it with the encoder servers running. The common road codes the same movie with
// `ffmpeg -target ntsc-dvd` at the title's own video rate (its bytes within a per cent of the title's); both are decoded by ffmpeg and compared,
// frames paired by index, with the movie scaled to 720 × 480 as ffmpeg's bicubic scaler does. The title
// must come out at or above the common road in Y, U and V.
#include "../Compiler/OpenProjectTestSupport.h"
#include "EncodedBuildFixture.h"
#include "EncoderServersSupport.h"
#include "MediaJudgeSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"

#include "Compiler/CompilerInterface.h"
#include "Compiler/DVDCompilerInterface.h"
#include "Compiler/DVDProjectCompileSource.h"

#include <QDir>
#include <QWidget>

#include <cmath>

using namespace CompilerTest;

namespace {

class CodedSourceRoadBuild : public EncodedBuildFixture {
protected:
};

// The video stream's bytes in a file (its packets as ffprobe reads them).
qint64 videoBytesOf(const QString& file)
{
    const ToolRun probed = runMerged(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                                  "packet=size", "-of", "csv=p=0", file});
    EXPECT_EQ(probed.exitCode, 0) << probed.output.toStdString();
    qint64 bytes = 0;
    for (const QString& line : probed.output.split('\n', Qt::SkipEmptyParts))
        bytes += line.trimmed().remove(',').toLongLong();
    return bytes;
}

} // namespace

TEST_F(CodedSourceRoadBuild, NoisyAviComesOutAtOrAboveTheCommonRoad)
{
    constexpr int kFrames = 60;
    const QString movie = media.filePath(QStringLiteral("noisy.avi"));
    const ToolRun made = runMerged(
        QStringLiteral("ffmpeg"),
        {"-v", "error", "-y", "-f", "lavfi", "-i",
         "testsrc2=s=640x480:r=30000/1001[a];mandelbrot=s=320x240:r=30000/1001,scale=640:480[b];"
         "[a][b]blend=all_mode=average:shortest=1,noise=alls=12:allf=t+u,format=yuv420p",
         "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-ac", "2", "-frames:v", QString::number(kFrames),
         "-c:v", "mpeg4", "-vtag", "XVID", "-b:v", "3000k", "-maxrate", "3000k", "-bufsize", "3000k", "-c:a",
         "libmp3lame", "-b:a", "192k", "-shortest", "-avoid_negative_ts", "disabled", movie});
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();

    DiscFixture f;
    DVDProject& p = *f.project;
    DVDDiskInterface(p).setNTSC(1);
    endTurn();
    placeMovieOnNewTrack(p, movie);
    QTemporaryDir target;
    ASSERT_EQ(buildDisc(f.project, target.path()), 0u) << buildLog().toStdString();
    const QStringList vobs = QDir(target.filePath(QStringLiteral("VIDEO_TS")))
                                 .entryList({QStringLiteral("VTS_*_1.VOB")}, QDir::Files, QDir::Name);
    ASSERT_EQ(vobs.size(), 1) << vobs.join(' ').toStdString();
    const QString vob = target.filePath(QStringLiteral("VIDEO_TS/") + vobs.front());
    const PictureFlags flags = pictureFlagsOf(vob);
    ASSERT_GE(flags.pictures, kFrames);
    ASSERT_LE(flags.pictures, kFrames + 1);

    // The common road at the title's own rate: ffmpeg's rate control misses its target on two seconds, so
    // its rate is corrected until its stream is within a per cent of the title's video bytes.
    const qint64 ourBytes = videoBytesOf(vob);
    const double seconds = flags.pictures * 1001.0 / 30000.0;
    double rate = ourBytes * 8.0 / seconds;
    ASSERT_GT(rate, 1e6);
    const QString peer = media.filePath(QStringLiteral("peer.m2v"));
    qint64 peerBytes = 0;
    for (int attempt = 0; attempt < 6; ++attempt) {
        const ToolRun coded = runMerged(QStringLiteral("ffmpeg"),
                                        {"-v", "error", "-y", "-i", movie, "-an", "-target", "ntsc-dvd", "-b:v",
                                         QString::number(long(rate)), "-threads", "1", "-f", "mpeg2video", peer});
        ASSERT_EQ(coded.exitCode, 0) << coded.output.toStdString();
        peerBytes = videoBytesOf(peer);
        ASSERT_GT(peerBytes, 0);
        if (std::abs(double(peerBytes) / double(ourBytes) - 1) <= 0.01)
            break;
        rate *= double(ourBytes) / double(peerBytes);
    }

    const QString scaled = QStringLiteral("scale=720:480:flags=bicubic");
    QTemporaryDir ourWork, peerWork;
    const Psnr ours = titlePsnr(ourWork.path(), vob, movie, scaled);
    const Psnr theirs = titlePsnr(peerWork.path(), peer, movie, scaled);
    std::printf("title Y/U/V %.2f/%.2f/%.2f dB, %lld bytes; common road %.2f/%.2f/%.2f dB, %lld bytes (%d / %d "
                "pictures)\n",
                ours.y, ours.u, ours.v, static_cast<long long>(ourBytes), theirs.y, theirs.u, theirs.v,
                static_cast<long long>(peerBytes), ours.frames, theirs.frames);
    // An equal rate: the two streams within a per cent of each other.
    ASSERT_LE(std::abs(double(peerBytes) / double(ourBytes) - 1), 0.01);
    EXPECT_GE(ours.frames, kFrames);
    EXPECT_GE(theirs.frames, kFrames);
    EXPECT_GE(ours.y, theirs.y);
    EXPECT_GE(ours.u, theirs.u);
    EXPECT_GE(ours.v, theirs.v);
}
