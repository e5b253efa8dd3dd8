// A movie whose file name is as long as the file system takes (255 bytes, and 223, where the names the
// program derives from it first ran past the limit) builds through the Build command's compiler entry
// with the encoder servers running, with a WAVE sound named as long on a second audio row: the encoded
// stream and sound, their side files and every temporary name fit, the disc reads with lsdvd and ffprobe,
// and a reopened project finds the encode again.
#include "../Compiler/OpenProjectTestSupport.h"
#include "EncoderServersSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"

#include "Compiler/CompilerInterface.h"
#include "Compiler/DVDCompilerInterface.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QWidget>

using namespace CompilerTest;

namespace {

class LongMovieNameBuild : public LogFixture {
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        for (const char* tool : {"ffmpeg", "ffprobe", "lsdvd"})
            if (!hasTool(tool))
                GTEST_SKIP() << tool << " missing";
        if (!encoderServersBuilt())
            GTEST_SKIP() << "the encoder server programs are not beside the test binary";
        window.show();
    }

    // One second of test pattern and tone, H.264 with AAC sound, in an .mp4 named `name`.
    QString makeMovie(const QString& name)
    {
        const QString path = media.filePath(name);
        const ToolRun made = runMerged(QStringLiteral("ffmpeg"),
                                       {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=30:duration=1",
                                        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1", "-c:v",
                                        "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a",
                                        "96k", "-shortest", path});
        EXPECT_EQ(made.exitCode, 0) << made.output.toStdString();
        return path;
    }

    // Builds the project into target as the Build command does; the build's end code.
    uint32_t build(const std::shared_ptr<DVDProject>& project, const QString& target)
    {
        RunningEncoderServers servers;
        EXPECT_TRUE(servers.started());
        auto compiler = CompilerInterface::createByClassName(QStringLiteral("DVDCompilerInterface"));
        EXPECT_TRUE(compiler);
        if (!compiler)
            return ~0u;
        static_cast<DVDCompilerInterface*>(compiler.get())->setParentWindow(&window);
        compiler->initWithParams(std::make_shared<DVDProjectCompileSource>(project), target, true, false, nullptr);
        return checkedBuild(*compiler);
    }

    // Every file below the media folder but the movie itself, by name, with its modification time.
    QStringList madeFiles(const QString& movie) const
    {
        QStringList out;
        QDirIterator it(media.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path != movie)
                out << QDir(media.path()).relativeFilePath(path) + u' ' +
                           QString::number(QFileInfo(path).lastModified().toMSecsSinceEpoch());
        }
        out.sort();
        return out;
    }

    QTemporaryDir media;
    QWidget window;
};

// A name of exactly `bytes` bytes in UTF-8 ending in ".mp4": `unit` repeated, filled up with "x".
QString nameOfBytes(int bytes, const QString& unit)
{
    QString name;
    while (QFile::encodeName(name + unit).size() + 4 <= bytes)
        name += unit;
    while (QFile::encodeName(name).size() + 4 < bytes)
        name += u'x';
    return name + QStringLiteral(".mp4");
}

} // namespace

TEST_F(LongMovieNameBuild, AMovieNamedUpToTheLongestNameBuildsAndAReopenedProjectFindsItsEncode)
{
    struct Case {
        const char* what;
        int bytes;
        QString unit;
    };
    const Case cases[] = {
        {"223 bytes", 223, QStringLiteral("Movie ")},
        {"255 bytes", 255, QStringLiteral("Movie ")},
        // Characters of two and three bytes, so that a cut could fall inside one.
        {"255 bytes of wider characters", 255, QStringLiteral("Fest\u00e9 \u6620\u753b ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = nameOfBytes(c.bytes, c.unit);
        ASSERT_EQ(QFile::encodeName(name).size(), c.bytes);
        const QString movie = makeMovie(name);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(QFileInfo(movie).isFile());
        log->clear();

        DiscFixture f;
        DVDProject& p = *f.project;
        DVDDiskInterface(p).setNTSC(1);
        endTurn();
        const PlacedMovie placed = placeMovieOnNewTrack(p, movie);
        ASSERT_NE(dynamic_cast<DVDVimoVideoAsset*>(MethodsFromInterfaceLayer(p).getDataObject(placed.video)), nullptr)
            << "the movie is not one the project's encoder encodes";
        // A second sound, a WAVE file with a name of the same length, on the track's second audio row.
        const QString wave = media.filePath(name.left(name.size() - 4) + QStringLiteral(".wav"));
        const ToolRun sound = runMerged(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                                   "sine=frequency=660:sample_rate=48000:duration=1",
                                                                   "-ac", "2", "-c:a", "pcm_s16le", wave});
        ASSERT_EQ(sound.exitCode, 0) << sound.output.toStdString();
        const DVDOID waveAsset = importAsset(p, wave);
        DVDTrackInterface placedTracks(p);
        DVDStreamInterface(p).newStreamClipAt(placedTracks.getTrackAudioStreamID(placed.track, 1), waveAsset, 0);
        endTurn();
        QTemporaryDir target;
        ASSERT_EQ(build(f.project, target.path()), 0u) << buildLog().toStdString();
        const ToolRun streams = runMerged(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "stream=codec_type",
                                                                       "-of", "csv=p=0",
                                                                       target.filePath(QStringLiteral("VIDEO_TS/VTS_01_1.VOB"))});
        EXPECT_EQ(streams.output.count(QStringLiteral("audio")), 2) << streams.output.toStdString();

        // The disc, as libdvdread and ffmpeg read it: one title of about a second, NTSC MPEG-2 video.
        const ToolRun listed = runMerged(QStringLiteral("lsdvd"), {"-v", target.path()});
        ASSERT_EQ(listed.exitCode, 0) << listed.output.toStdString();
        const QRegularExpressionMatch length =
            QRegularExpression(QStringLiteral("Title: 01, Length: 00:00:(\\d\\d\\.\\d+)")).match(listed.output);
        ASSERT_TRUE(length.hasMatch()) << listed.output.toStdString();
        EXPECT_NEAR(length.captured(1).toDouble(), 1.0, 0.2) << listed.output.toStdString();
        const QString vob = target.filePath(QStringLiteral("VIDEO_TS/VTS_01_1.VOB"));
        const ToolRun probed = runMerged(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                                      "stream=codec_name,width,height", "-of",
                                                                      "default=nw=1", vob});
        ASSERT_EQ(probed.exitCode, 0) << probed.output.toStdString();
        EXPECT_EQ(probed.output.trimmed(), QStringLiteral("codec_name=mpeg2video\nwidth=720\nheight=480"))
            << probed.output.toStdString();

        // The encode and its side files went beside the movie, into "MPEG" (and "PAR").
        const QStringList made = madeFiles(movie);
        EXPECT_FALSE(made.filter(QRegularExpression(QStringLiteral("^MPEG/[^/]+\\.m2v "))).isEmpty())
            << made.join(u'\n').toStdString();

        // Saved and opened again: the encode is the asset's, and a second build encodes nothing anew (the
        // movie's stream and sound stay as the first build left them).
        DVDProjectStore store(p);
        ASSERT_TRUE(store.saveProjectData(media.filePath(QStringLiteral("Long"))));
        const QString bundle = store.getPath();
        const QStringList saved = madeFiles(movie);
        DiscFixture reopened;
        DVDProjectStore again(*reopened.project);
        const auto data = DVDProjectStore::readProjectData(bundle);
        ASSERT_TRUE(data.has_value());
        ASSERT_TRUE(again.loadProjectData(bundle, *data));
        endTurn();
        DVDTrackInterface tracks(*reopened.project);
        const DVDOID video = tracks.getTrackFirstVideoAsset(tracks.getDiskTrackID(0));
        auto* asset = dynamic_cast<DVDVimoVideoAsset*>(MethodsFromInterfaceLayer(*reopened.project).getDataObject(video));
        ASSERT_NE(asset, nullptr);
        EXPECT_FALSE(asset->assetNeedsEncoding());
        QTemporaryDir second;
        ASSERT_EQ(build(reopened.project, second.path()), 0u) << buildLog().toStdString();
        const QStringList after = madeFiles(movie);
        const QRegularExpression encodes(QStringLiteral("^MPEG/[^/]+\\.(m2v|aiff) "));
        EXPECT_EQ(after.filter(encodes), saved.filter(encodes))
            << "encoded again:\n" << after.join(u'\n').toStdString() << "\nwas\n" << saved.join(u'\n').toStdString();
        QDir(media.filePath(QStringLiteral("MPEG"))).removeRecursively();
        QDir(media.filePath(QStringLiteral("PAR"))).removeRecursively();
        QDir(bundle).removeRecursively();
        QFile::remove(movie);
        QFile::remove(wave);
    }
}
