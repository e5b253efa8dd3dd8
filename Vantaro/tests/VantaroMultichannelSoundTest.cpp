// A 5.1 sound file imported as the author does (File > Import…, the bin's import) goes onto the disc as
// stereo LPCM, and the project log says so when it is imported; a stereo file is imported without such
// a line. The track holding the 5.1 sound is built with Disc > Build…, and ffprobe reads the title's
// sound from the disc: LPCM, 2 channels, 48 kHz.
#include "ProgramWindowFixture.h"

#include <QDialog> // before the bin's header, whose progress window holds one

#include "Application/VEZIAppDelegate.h"
#include "DataObjects/DVDVimoAudioAsset.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Log/VEZIProjectLogModule.h"
#include "VEZIProjectBinModule.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectWorkspaceModule.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTextEdit>

namespace {

class ProgramMultichannelSound : public ProgramWindowFixture {
protected:
    bool startsEncoderServers() const override { return true; } // the build converts the sound
};

// A 2-second tone of the given channel layout, as a .wav.
QString makeWav(const QString& path, const char* layout)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                            "sine=frequency=440:sample_rate=48000:duration=2", "-af",
                                            QStringLiteral("aformat=channel_layouts=%1").arg(QLatin1String(layout)),
                                            "-c:a", "pcm_s16le", path});
    EXPECT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0) << ffmpeg.readAllStandardError().toStdString();
    return path;
}

// Everything the project log shows, in all its transcripts.
QString logText(VEZIProjectWorkspaceModule* workspace)
{
    auto* log = dynamic_cast<VEZIProjectLogModule*>(workspace->moduleWithClass(QStringLiteral("VEZIProjectLogModule")));
    if (!log)
        return {};
    QString text;
    for (QTextEdit* view : {log->buildTextView(), log->encodeTextView(), log->simulateTextView(), log->generalTextView()})
        if (view)
            text += view->toPlainText() + QLatin1Char('\n');
    return text;
}

// The build transcript alone.
QString buildLogText(VEZIProjectWorkspaceModule* workspace)
{
    auto* log = dynamic_cast<VEZIProjectLogModule*>(workspace->moduleWithClass(QStringLiteral("VEZIProjectLogModule")));
    return log && log->buildTextView() ? log->buildTextView()->toPlainText() : QString();
}

} // namespace

TEST_F(ProgramMultichannelSound, AFiveOneWavIsMixedDownToStereoOnTheDiscAndTheLogSaysSo)
{
    VEZIProject& project = *document->project();
    const DVDOID track = movieTrack(60, false);
    ASSERT_TRUE(isValidOID(track));
    auto* bin = dynamic_cast<VEZIProjectBinModule*>(workspace->moduleWithClass(QStringLiteral("VEZIProjectBinModule")));
    ASSERT_NE(bin, nullptr);
    const auto importSound = [&](const QString& path) -> DVDOID {
        panels->chosenFiles = {path};
        bin->importAsset();
        DVDOID sound = 0;
        programWaitFor([&] {
            for (DVDOID oid : bin->lastImportedObjects())
                if (auto* a = dynamic_cast<DVDVimoAudioAsset*>(MethodsFromInterfaceLayer(project).getDataObject(oid)))
                    if (QFileInfo(a->getFileName()).fileName() == QFileInfo(path).fileName())
                        sound = oid;
            return isValidOID(sound);
        });
        return sound;
    };

    const DVDOID stereo = importSound(makeWav(home.filePath(QStringLiteral("stereo.wav")), "stereo"));
    ASSERT_TRUE(isValidOID(stereo));
    const DVDOID surround = importSound(makeWav(home.filePath(QStringLiteral("surround.wav")), "5.1"));
    ASSERT_TRUE(isValidOID(surround));
    auto* asset = dynamic_cast<DVDVimoAudioAsset*>(MethodsFromInterfaceLayer(project).getDataObject(surround));
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->sourceChannelCount(), 6u);
    const QString mixedDown = QStringLiteral("\"surround.wav\" has 6 channels of sound: the disc gets them mixed down to stereo");
    // In the build transcript, which the log shows first and which keeps its lines, beside the import's
    // refused files (the encode transcript is cleared when an encode begins).
    EXPECT_TRUE(programWaitFor([&] { return buildLogText(workspace).contains(mixedDown); })) << logText(workspace).toStdString();
    const QString log = logText(workspace);
    EXPECT_FALSE(log.contains(QStringLiteral("\"stereo.wav\" has"))) << log.toStdString();

    // The 5.1 sound on the track's first audio row, and Disc > Build….
    DVDTrackInterface tracks(project);
    const DVDOID row = tracks.getTrackAudioStreamID(track, 0);
    ASSERT_TRUE(isValidOID(DVDStreamInterface(project).newStreamClipAt(row, surround, 0)));
    programRunUntilIdle();
    const QString target = home.filePath(QStringLiteral("Build"));
    ASSERT_NO_FATAL_FAILURE(build(target)) << logText(workspace).toStdString();

    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "a", "-show_entries",
                                             "stream=codec_name,channels,sample_rate", "-of", "csv=p=0",
                                             target + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB")});
    ASSERT_TRUE(ffprobe.waitForFinished(60000) && ffprobe.exitCode() == 0) << ffprobe.readAllStandardError().toStdString();
    const QString streams = QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed();
    EXPECT_EQ(streams, QStringLiteral("pcm_dvd,48000,2")) << streams.toStdString();
    EXPECT_TRUE(buildLogText(workspace).contains(mixedDown)) << buildLogText(workspace).toStdString();
    document->setDocumentEdited(false);
}
