// Movie-file assets over movies and sound files made by ffmpeg: the sound asset's fixed attributes,
// its start time and the live conversion against ffmpeg's own conversion; the video asset's
// attributes and validity in NTSC and PAL projects; damaged files; and a movie with sound through
// both kinds' factories, against ffprobe.
#include "../../DVDUtils/EncodingBridge/EncodingFixtures.h"
#include "../DiscTestSupport.h"
#include "../TestDataObject.h"
#include "CoreUtils/ToolSupport/DVDTimecode.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDMessageDispatcher.h"
#include "DataObjects/DVDObjectID.h"
#include "DataObjects/DVDAssetImportError.h"
#include "DataObjects/DVDFixedFrameAudioAssets.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/DVDVimoAudioAsset.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/DVDAssetVirtualMedia.h"
#include "DataObjects/DVDVirtualAudioAsset.h"
#include "../../DVDUtils/MediaPipeline/MPLTestChain.h"
#include "Runtime/MainThread.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDStandard/DVDResolutionNames.h"
#include "DVDStandard/DVDStandard.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/UserDefaults.h"
#include "VimoAccess/VimoDisplayShape.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <sys/stat.h>

using namespace EncodingFixtures;

using TestFiles::fileBytes;
using TestFiles::writeBytes;

namespace {

std::shared_ptr<DVDVimoAudioAsset> soundAsset(DiscFixture& f, const QString& path, int32_t format)
{
    return DVDVimoAudioAsset::createAsset(f.project.get(), "sound", f.disk, path,
                                          DVDAudioAsset::formatStringForAssetType(format), format);
}

std::shared_ptr<DVDVimoVideoAsset> videoAsset(DiscFixture& f, const QString& path)
{
    return std::dynamic_pointer_cast<DVDVimoVideoAsset>(DVDVimoVideoAsset::createAsset(f.project.get(), f.disk, path));
}

// The whole converted stream, read in pieces of the given size.
QByteArray readAll(DVDVimoAudioAsset& asset, uint64_t piece)
{
    QByteArray all;
    const uint64_t size = asset.getAudioEncodedFileSize();
    for (uint64_t at = 0; at < size;) {
        QByteArray bytes(int(std::min(piece, size - at)), 0);
        uint64_t got = 0;
        const int32_t status = asset.read(bytes.data(), uint64_t(bytes.size()), at, &got);
        EXPECT_EQ(status, 0) << at;
        if (status != 0 || got == 0)
            break;
        all += bytes.left(int(got));
        at += got;
    }
    return all;
}

} // namespace

class VimoMovieAssets : public FixtureSuite<VimoMovieAssets> {
public:
    static bool makeFixtures()
    {
        const QStringList tone = lavfi("aevalsrc=0.5*sin(2*PI*440*t):s=44100:d=1.3");
        return ffmpeg(tone + QStringList{"-c:a", "pcm_s16le", path("tone.wav")}) &&
               ffmpeg({"-i", path("tone.wav"), "-f", "s16be", "-ar", "48000", "-ac", "2", path("tone.pcm")}) &&
               ffmpeg(lavfi("sine=f=300:r=48000:d=2") + QStringList{"-c:a", "pcm_s24be", path("tone24.aiff")}) &&
               ffmpeg(lavfi("sine=f=300:r=48000:d=2") + QStringList{"-c:a", "pcm_s16le", path("tone48.wav")}) &&
               ffmpeg({"-i", path("tone48.wav"), "-f", "s16be", "-ar", "48000", "-ac", "2", path("tone48.pcm")}) &&
               // Sound that starts 2 s and 1 s into a movie.
               ffmpeg(lavfi("testsrc=s=176x144:r=25:d=3") +
                      QStringList{"-itsoffset", "2", "-f", "lavfi", "-i", "sine=f=440:r=48000:d=1", "-map", "0",
                                  "-map", "1", "-c:v", "mpeg4", "-c:a", "pcm_s16be", path("late2.mov")}) &&
               ffmpeg(lavfi("testsrc=s=176x144:r=25:d=3") +
                      QStringList{"-itsoffset", "1", "-f", "lavfi", "-i", "sine=f=440:r=48000:d=2", "-map", "0",
                                  "-map", "1", "-c:v", "mpeg4", "-c:a", "pcm_s16be", path("late1.mov")}) &&
               // Standard-definition NTSC and PAL movies, high-definition ones at 25 and 29.97.
               ffmpeg(lavfi("testsrc=s=720x480:r=30000/1001:d=1") +
                      QStringList{"-c:v", "mpeg4", "-q:v", "10", path("ntsc.mov")}) &&
               ffmpeg(lavfi("testsrc=s=720x576:r=25:d=1") + QStringList{"-c:v", "mpeg4", "-q:v", "10", path("pal.mov")}) &&
               ffmpeg(lavfi("testsrc=s=1280x720:r=25:d=0.4") +
                      QStringList{"-c:v", "libx264", "-preset", "ultrafast", path("hd25.mov")}) &&
               ffmpeg(lavfi("testsrc=s=1280x720:r=30000/1001:d=0.4") +
                      QStringList{"-c:v", "libx264", "-preset", "ultrafast", path("hd2997.mov")}) &&
               // 25 frames at 59.94, and the NTSC movie's stream as the encoder would have written it.
               ffmpeg(lavfi("testsrc=s=1280x720:r=60000/1001") +
                      QStringList{"-frames:v", "25", "-c:v", "libx264", "-preset", "ultrafast", path("hd5994.mov")}) &&
               ffmpeg(lavfi("testsrc=s=720x480:r=30000/1001:d=1") +
                      QStringList{"-c:v", "mpeg2video", "-b:v", "5M", "-maxrate", "8M", "-bufsize", "1835k", "-aspect", "4:3", "-f", "mpeg2video",
                                  path("ntsc.m2v")}) &&
               // Anamorphic 16:9 movies: DVD-sized pixels 32:27 wide, HDV-sized 4:3 wide.
               ffmpeg(lavfi("testsrc=s=720x480:r=30000/1001:d=0.4,setsar=32/27") +
                      QStringList{"-c:v", "libx264", "-preset", "ultrafast", path("wide480.mp4")}) &&
               ffmpeg(lavfi("testsrc=s=1440x1080:r=30:d=0.2,setsar=4/3") +
                      QStringList{"-c:v", "libx264", "-preset", "ultrafast", path("hdv.mp4")}) &&
               // Sound that runs on 0.2 s past the end of a 1 s movie.
               ffmpeg(lavfi("testsrc=s=176x144:r=25:d=1") +
                      QStringList{"-f", "lavfi", "-i", "sine=f=440:r=48000:d=1.2", "-map", "0", "-map", "1", "-c:v",
                                  "mpeg4", "-c:a", "pcm_s16be", path("longsound.mov")}) &&
               // A movie with sound, and the same made unreadable two ways.
               ffmpeg(lavfi("testsrc=s=320x240:r=30000/1001:d=1.5") +
                      QStringList{"-f", "lavfi", "-i", "sine=f=440:r=44100:d=1.5", "-c:v", "mpeg4", "-c:a", "aac",
                                  "-shortest", path("both.mp4")});
    }

protected:
    void SetUp() override
    {
        FixtureSuite::SetUp();
        DVDErrorContext::currentErrorContext().clear();
    }
    DiscFixture f;
};

TEST_F(VimoMovieAssets, SoundDescribesTheDiscsPCMWhateverTheSource)
{
    for (const char* name : {"tone.wav", "tone24.aiff"}) {
        SCOPED_TRACE(name);
        auto asset = soundAsset(f, path(name), 12);
        ASSERT_TRUE(asset);
        const _AudioAttributes& a = asset->attributes();
        EXPECT_EQ(a.type, 12);
        EXPECT_EQ(a.sampleRate, 48000u);
        EXPECT_EQ(a.samplePerFrame, 80u);
        EXPECT_EQ(a.channels, 2u);
        EXPECT_EQ(a.mode, 4);
        EXPECT_EQ(a.bitsPerSample, 16u);
        EXPECT_EQ(a.bitRate, 1536000u);
        EXPECT_EQ(a.bytesPerFrame, 320u);
        EXPECT_EQ(a.durationPerFrame, 45000u);
        EXPECT_EQ(a.samplePerPESPacket, 2008u);
        EXPECT_EQ(a.startTimeCode, 0u);
        EXPECT_EQ(a.originalFileSize, uint64_t(QFileInfo(path(name)).size()));
        EXPECT_EQ(a.duration, a.totalFrames * 45000);
        _AudioAccessUnitDescriptor d;
        ASSERT_EQ(asset->getAudioAUDescAtauID(3, &d), 0);
        EXPECT_EQ(d.size, 320u);
        EXPECT_EQ(d.pts, 135000u);
        EXPECT_EQ(d.offset, 960u);
        EXPECT_EQ(d.prevOffset, 640u);
        EXPECT_EQ(asset->getAudioAUDescAtauID(a.totalFrames, &d), kAudioAUBeyondEnd);
    }
    EXPECT_EQ(soundAsset(f, path("tone.wav"), 12)->attributes().originalSampleRate, 44100u);
    EXPECT_EQ(soundAsset(f, path("tone.wav"), 12)->attributes().originalBitsPerSample, 16u);
    EXPECT_EQ(soundAsset(f, path("tone.wav"), 12)->attributes().encodedFileSize, 249600u); // 1.3 s
    EXPECT_EQ(soundAsset(f, path("tone24.aiff"), 12)->attributes().originalBitsPerSample, 24u);
    // Not a sound kind, or an MPEG file under any name.
    EXPECT_FALSE(soundAsset(f, path("tone.wav"), 6));
    QFile::copy(path("tone.wav"), path("tone.mpg"));
    EXPECT_FALSE(soundAsset(f, path("tone.mpg"), 12));
    EXPECT_TRUE(DVDVimoAudioAsset::quickFileTypeValidation(path("tone.wav")));
    EXPECT_FALSE(DVDVimoAudioAsset::quickFileTypeValidation(path("tone.mpg")));
}

TEST_F(VimoMovieAssets, LiveConversionEqualsFfmpegsConversion)
{
    auto asset = soundAsset(f, path("tone.wav"), 12);
    ASSERT_TRUE(asset);
    uint64_t bytes = 0;
    EXPECT_EQ(asset->read(&bytes, 4, 0, nullptr), kVimoAudioNotConverting);
    ASSERT_EQ(asset->startAudioConverter(64000, nullptr), 0);
    const QByteArray expected = fileBytes(path("tone.pcm"));
    ASSERT_EQ(uint64_t(expected.size()), asset->getAudioEncodedFileSize());
    EXPECT_TRUE(readAll(*asset, 10000) == expected);
    asset->StopAudioConverter();

    // Backward and forward jumps land on the same bytes. (A 48 kHz source: a restarted resampler
    // would start on another phase than the continuous conversion.)
    asset = soundAsset(f, path("tone48.wav"), 12);
    ASSERT_TRUE(asset);
    const QByteArray expected48 = fileBytes(path("tone48.pcm"));
    ASSERT_EQ(uint64_t(expected48.size()), asset->getAudioEncodedFileSize());
    ASSERT_EQ(asset->startAudioConverter(64000, nullptr), 0);
    for (uint64_t at : {uint64_t(100000), uint64_t(99680), uint64_t(99370), uint64_t(200000), uint64_t(3)}) {
        SCOPED_TRACE(at);
        QByteArray piece(320, 0);
        uint64_t got = 0;
        ASSERT_EQ(asset->read(piece.data(), 320, at, &got), 0);
        EXPECT_EQ(got, 320u);
        EXPECT_TRUE(piece == expected48.mid(int(at), 320));
    }
    // Past the end of the stream.
    char byte = 0;
    uint64_t got = 0;
    EXPECT_EQ(asset->read(&byte, 1, asset->getAudioEncodedFileSize(), &got), kVimoAudioReadPastEnd);
    EXPECT_EQ(got, 0u);
}

TEST_F(VimoMovieAssets, LateSoundStartsWithSilence)
{
    auto late2 = soundAsset(f, path("late2.mov"), 14);
    ASSERT_TRUE(late2);
    EXPECT_EQ(late2->attributes().type, 14);
    EXPECT_EQ(late2->attributes().startTimeCode, 54000000u);

    auto late1 = soundAsset(f, path("late1.mov"), 14);
    ASSERT_TRUE(late1);
    EXPECT_EQ(late1->leadingSilenceBytes(), 192000u);
    ASSERT_EQ(late1->startAudioConverter(64000, nullptr), 0);
    QByteArray bytes(1000, 'x');
    uint64_t got = 0;
    ASSERT_EQ(late1->read(bytes.data(), 1000, 0, &got), 0);
    EXPECT_TRUE(bytes == QByteArray(1000, 0));
    // Across the end of the silence the sound begins.
    QByteArray across(2000, 'x');
    ASSERT_EQ(late1->read(across.data(), 2000, 191000, &got), 0);
    EXPECT_TRUE(across.left(1000) == QByteArray(1000, 0));
    EXPECT_NE(across.mid(1000), QByteArray(1000, 0));
    late1->StopAudioConverter();

    // A start time is rounded down to a whole 1/600 s frame.
    uint64_t time = 1000000;
    ASSERT_EQ(late1->startAudioConverter(64000, &time), 0);
    EXPECT_EQ(time, 990000u);
    EXPECT_EQ(late1->readPosition(), 7040u);
    late1->StopAudioConverter();
    uint64_t end = late1->getAssetDuration();
    EXPECT_EQ(late1->startAudioConverter(64000, &end), kAudioAUBeyondEnd);
}

TEST_F(VimoMovieAssets, SoundShorterThanTheMovieEndsInZeros)
{
    // late2: 1 s of sound from 2 s in a 3 s movie, so the stream is 3 s long.
    auto asset = soundAsset(f, path("late2.mov"), 14);
    ASSERT_TRUE(asset);
    ASSERT_EQ(asset->getAudioEncodedFileSize(), 3u * 192000);
    ASSERT_EQ(asset->startAudioConverter(64000, nullptr), 0);
    const QByteArray all = readAll(*asset, 50000);
    ASSERT_EQ(uint64_t(all.size()), asset->getAudioEncodedFileSize());
    EXPECT_TRUE(all.left(2 * 192000) == QByteArray(2 * 192000, 0));
    EXPECT_NE(all.mid(2 * 192000, 1000), QByteArray(1000, 0));
}

namespace {

// The asset's stream as a track plays it (a stream made of the asset's units) through the viewer's
// source filter, to the end; what it wrote to stderr meanwhile goes to errors.
std::vector<Received> streamThroughTheSourceFilter(DVDAsset& asset, std::string* errors)
{
    std::shared_ptr<DVDVirtualAudioAsset> stream = DVDCreateVirtualAudioAsset(asset);
    EXPECT_TRUE(stream);
    if (!stream)
        return {};
    MPLParams config;
    void* pointer = static_cast<Tarnelobject*>(stream.get());
    config.setPointer("DVDAudioAsset", pointer);
    MPLTestChain chain;
    chain.add("DVDAudioAssetSourceFilter", config).capture();
    EXPECT_EQ(chain.connect(), 0);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(chain.runToCapture());
    *errors = testing::internal::GetCapturedStderr();
    return chain.received();
}

} // namespace

// A sound that runs on past the movie's end (as the last frames of an AC-3 or AAC track do) is read
// to its last unit while it is converted live: every unit comes, none fails.
TEST_F(VimoMovieAssets, SoundRunningPastTheMovieIsReadToItsLastUnit)
{
    auto asset = soundAsset(f, path("longsound.mov"), 14);
    ASSERT_TRUE(asset);
    const _AudioAttributes a = asset->attributes();
    ASSERT_EQ(a.totalFrames, 720u) << "1.2 s of sound";
    ASSERT_EQ(a.encodedFileSize, 192000u) << "1 s of movie";
    std::string errors;
    const std::vector<Received> got = streamThroughTheSourceFilter(*asset, &errors);
    EXPECT_EQ(errors.find("failed"), std::string::npos) << errors;
    ASSERT_EQ(got.size(), a.totalFrames);
    EXPECT_EQ(got.back().properties.cts, (a.totalFrames - 1) * a.durationPerFrame);
    EXPECT_EQ(got.back().bytes.size(), size_t(a.bytesPerFrame));
}

// A read that truly fails names the file the failing bytes come from, not the stream's own (empty)
// name.
TEST_F(VimoMovieAssets, AStreamsFailedReadNamesTheFileItsBytesComeFrom)
{
    const QString file = path("cut.aiff");
    ASSERT_TRUE(ffmpeg(lavfi("sine=f=300:r=48000:d=1") + QStringList{"-ac", "2", "-c:a", "pcm_s16be", file}));
    auto sound = std::dynamic_pointer_cast<DVDAudioAsset>(DVDPCMAudioAsset::createAsset(f.project.get(), f.disk, file));
    ASSERT_TRUE(sound);
    ASSERT_GT(sound->getAudioTotalFrames(), 100u);
    // Cut to half after the asset was made: the second half's units are listed but not there.
    QFile cut(file);
    ASSERT_TRUE(cut.resize(cut.size() / 2));
    std::string errors;
    const std::vector<Received> got = streamThroughTheSourceFilter(*sound, &errors);
    EXPECT_LT(got.size(), sound->getAudioTotalFrames());
    EXPECT_NE(errors.find("failed (" + file.toStdString() + ", offset "), std::string::npos) << errors;
}

TEST_F(VimoMovieAssets, VideoAttributesAndValidityInNTSCAndPALProjects)
{
    struct Case {
        const char* file;
        bool ntsc;
        int version;
        bool accepted;
        bool wrongTVSystem;
        int width, height;
        double rate;
    };
    const Case cases[] = {
        {"ntsc.mov", true, 1, true, false, 720, 480, 29.97},
        {"ntsc.mov", false, 1, true, false, 720, 576, 25},
        {"pal.mov", false, 1, true, false, 720, 576, 25},
        {"pal.mov", true, 1, true, false, 720, 480, 29.97},
        {"hd25.mov", false, 1, true, false, 720, 576, 25},     // encoded to the standard-definition size
        {"hd2997.mov", true, 1, true, false, 720, 480, 29.97}, // whatever the movie's rate
        {"hd25.mov", true, 2, false, true, 0, 0, 0},
        {"hd25.mov", false, 2, true, false, 1280, 720, 50},
        {"hd2997.mov", false, 2, false, true, 0, 0, 0},
        {"hd2997.mov", true, 2, true, false, 1280, 720, 59.94},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2 v%3").arg(c.file).arg(c.ntsc ? "NTSC" : "PAL").arg(c.version).toStdString());
        DiscFixture project;
        ASSERT_TRUE(project.disk->setNTSC(c.ntsc));
        ASSERT_TRUE(project.disk->setDVDStandardVersion(c.version));
        DVDErrorContext::currentErrorContext().clear();
        auto asset =
            std::dynamic_pointer_cast<DVDVimoVideoAsset>(DVDVimoVideoAsset::createAsset(project.project.get(), project.disk, path(c.file)));
        EXPECT_EQ(bool(asset), c.accepted);
        const bool recorded = !DVDErrorContext::ConvenienceClassCovers::errors().empty();
        EXPECT_EQ(recorded, c.wrongTVSystem);
        if (!asset)
            continue;
        const _VideoAttributes* a = asset->getVideoAttributes();
        EXPECT_EQ(a->frameWidth, c.width);
        EXPECT_EQ(a->frameHeight, c.height);
        EXPECT_NEAR(a->frameRate, c.rate, 0.01);
        EXPECT_EQ(a->tvSystem, c.ntsc ? 2 : 1);
        EXPECT_TRUE(a->closedGop);
        EXPECT_EQ(a->startTimeCode, 0u);
        // Whole frames of the target rate.
        const uint64_t perFrame = uint64_t(27000000 / a->frameRate);
        EXPECT_EQ(a->duration, a->totalFrames * perFrame);
        EXPECT_EQ(a->originalFrameWidth, QString(c.file).startsWith("hd") ? 1280 : 720);
        // The encoding resolution names the target, and its codec is the video's.
        const DVDStandard* standard = project.disk->getDVDStandard();
        EXPECT_EQ(asset->getResolution(), standard->resolutionWithWidth(c.width, c.height, a->frameRate));
        const bool hd = c.width > 720;
        const auto& codec = asset->getVideoSpec()->codecSpec();
        EXPECT_TRUE(hd ? bool(std::dynamic_pointer_cast<MPEG2HDCodecSpec>(codec))
                       : bool(std::dynamic_pointer_cast<MPEG2SDCodecSpec>(codec)));
    }
}

// A movie's aspect ratio: by default its own shown shape (size and pixel shape); the preference
// can make every new movie 4:3 or 16:9.
TEST_F(VimoMovieAssets, AMovieTakesItsAspectRatioFromItsShapeUnlessThePreferenceSaysOtherwise)
{
    struct Case {
        const char* file;
        int32_t preference; // "EncodingAspectRatio"; -1 as registered
        int32_t aspect;     // the video's: 2 4:3, 3 16:9
    };
    const Case cases[] = {
        {"ntsc.mov", -1, 2},   // 720 × 480 of unknown pixel shape: the DVD frame's 4:3
        {"hd2997.mov", -1, 3}, // 1280 × 720 square pixels
        {"wide480.mp4", -1, 3},
        {"hdv.mp4", -1, 3},
        {"hd2997.mov", 0, 2},
        {"ntsc.mov", 1, 3},
    };
    const QString key = QStringLiteral("EncodingAspectRatio");
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1, preference %2").arg(c.file).arg(c.preference).toStdString());
        if (c.preference >= 0)
            Platform::UserDefaults::standard().setInteger(c.preference, key);
        else
            Platform::UserDefaults::standard().removeObjectForKey(key);
        DiscFixture project;
        ASSERT_TRUE(project.disk->setNTSC(true));
        auto asset = videoAsset(project, path(c.file));
        Platform::UserDefaults::standard().removeObjectForKey(key);
        ASSERT_TRUE(asset);
        EXPECT_EQ(asset->getVideoAspectRatio(), c.aspect);
        EXPECT_EQ(asset->encodingPropertyValue(508), c.aspect == 2 ? 1 : 0) << "the property says the same";
        EncodingParams params;
        asset->getEncodingParamsFromProperties(&params);
        EXPECT_EQ(params.is4x3, c.aspect == 2 ? 1 : 0) << "and so does the encoder's record";
    }
}

// The author's aspect ratio survives the re-association a settings change makes, is announced, and
// the preference no longer decides it.
TEST_F(VimoMovieAssets, TheChosenAspectRatioIsKeptAndAnnounced)
{
    auto asset = videoAsset(f, path("hd2997.mov"));
    ASSERT_TRUE(asset);
    ASSERT_EQ(asset->getVideoAspectRatio(), 3);
    int announced = 0;
    auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        &announced, "QAVVimoVideoAssetEncodingAspectRatioDidChangeNotification", nullptr,
        [&](const Platform::Notification& n) {
            announced += n.object == static_cast<const DVDMessageClient*>(asset.get());
        });
    EncodingParams params;
    asset->getEncodingParamsFromProperties(&params);
    params.is4x3 = 1;
    EXPECT_TRUE(asset->setEncodingPropertiesWithParams(params, true));
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(asset->getVideoAspectRatio(), 2);
    // A later association (a changed file, say) keeps it.
    EXPECT_TRUE(asset->associateWithFile(path("hd2997.mov")));
    EXPECT_EQ(asset->getVideoAspectRatio(), 2);
    EXPECT_EQ(asset->encodingPropertyValue(508), 1);
    EXPECT_FALSE(asset->setEncodingPropertiesWithParams(params, true)) << "no change, no announcement";
    EXPECT_EQ(announced, 1);
}

// After a settings change or a relink the asset describes the stream its own settings make: their
// bit rate (and so the disc's size estimate) and their start timecode, not the preferences'.
TEST_F(VimoMovieAssets, ABoundAgainMovieDescribesTheStreamOfItsOwnSettings)
{
    auto asset = videoAsset(f, path("ntsc.mov"));
    ASSERT_TRUE(asset);
    const uint64_t preferred = asset->getVideoBitRate();
    ASSERT_GT(preferred, 0u);
    EncodingParams params;
    asset->getEncodingParamsFromProperties(&params);
    params.bitRate = int32_t(preferred == 4000000 ? 3500000 : 4000000);
    params.startTimeCode = (1u << 24) | (2u << 16) | (3u << 8) | 4u; // 01:02:03:04
    EXPECT_TRUE(asset->setEncodingPropertiesWithParams(params, true));
    const auto expectOwnSettings = [&] {
        const _VideoAttributes* a = asset->getVideoAttributes();
        EXPECT_EQ(a->bitRate, uint64_t(params.bitRate));
        EXPECT_EQ(a->tvSystem, 2);
        EXPECT_EQ(a->frameWidth, 720);
        EXPECT_EQ(a->frameHeight, 480);
        EXPECT_EQ(a->totalFrames, a->duration / 900900);
        EXPECT_EQ(a->timeCodeFormat, DVDTimecode::formatFromFrameRate(a->frameRate));
        EXPECT_EQ(a->startTimeCode, DVDTimecode(a->timeCodeFormat, 1, 2, 3, 4).getSCR());
        EXPECT_GT(a->startTimeCode, 27000000ull * 3600);
    };
    expectOwnSettings();
    // Relinked (the same file again): still the asset's own settings.
    EXPECT_TRUE(asset->associateWithFile(path("ntsc.mov")));
    expectOwnSettings();
}

// Where a picture of one shape goes in a frame of another.
TEST(VimoDisplayShapes, APictureKeepsItsShapeInsideBars)
{
    struct Case {
        const char* name;
        double picture, frame;
        int top, left, bottom, right;
    };
    const Case cases[] = {
        {"16:9 into 4:3", 16.0 / 9.0, 4.0 / 3.0, 60, 0, 420, 720},
        {"4:3 into 16:9", 4.0 / 3.0, 16.0 / 9.0, 0, 90, 480, 630},
        {"2.39:1 into 16:9", 2.39, 16.0 / 9.0, 60, 0, 418, 720},
        {"1.85:1 into 16:9: close enough to fill", 1.85, 16.0 / 9.0, 0, 0, 480, 720},
        {"3:2 into 4:3: close enough to fill", 1.5, 4.0 / 3.0, 0, 0, 480, 720},
        {"unknown shape fills", 0.0, 4.0 / 3.0, 0, 0, 480, 720},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QAVVimoRect box = VimoShapeKeepingBox(c.picture, 720, 480, c.frame);
        EXPECT_EQ(box.top, c.top);
        EXPECT_EQ(box.left, c.left);
        EXPECT_EQ(box.bottom, c.bottom);
        EXPECT_EQ(box.right, c.right);
    }
    EXPECT_NEAR(VimoDisplayAspect(720, 480, 32, 27), 16.0 / 9.0, 1e-9);
    EXPECT_NEAR(VimoDisplayAspect(1440, 1080, 4, 3), 16.0 / 9.0, 1e-9);
    EXPECT_NEAR(VimoDisplayAspect(720, 480, 0, 0), 1.5, 1e-9) << "no pixel shape: square";
    EXPECT_FALSE(VimoIsWideDisplayAspect(1.5));
    EXPECT_TRUE(VimoIsWideDisplayAspect(1.6));
}

TEST_F(VimoMovieAssets, EncodingResolutionChangesThroughTheProjectAndIsAnnounced)
{
    auto asset = videoAsset(f, path("ntsc.mov"));
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->getResolution(), DVDResolution720x480at2997i);
    int announced = 0;
    auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        &announced, "QAVVimoVideoAssetEncodingResolutionDidChangeNotification", nullptr,
        [&](const Platform::Notification& n) {
            announced += n.object == static_cast<const DVDMessageClient*>(asset.get());
        });
    EXPECT_FALSE(asset->setResolution("DVDResolutionNoSuchThing"));
    ASSERT_TRUE(asset->setResolution(DVDResolution352x480at2997i));
    EXPECT_EQ(asset->getResolution(), DVDResolution352x480at2997i);
    EXPECT_EQ(asset->getVideoAttributes()->frameWidth, 352);
    EXPECT_EQ(asset->getVideoAttributes()->frameHeight, 480);
    EXPECT_EQ(announced, 1);
    // The same resolution again changes nothing and announces nothing.
    ASSERT_TRUE(asset->setResolution(DVDResolution352x480at2997i));
    EXPECT_EQ(announced, 1);
    token.reset();
}

TEST_F(VimoMovieAssets, NTSCMovieCountsWholeFrames)
{
    _VideoAttributes a;
    ASSERT_EQ(DVDVimoVideoAsset::getVideoAttributesFromFile(path("ntsc.mov"), &a, nullptr,
                                                           DVDStandard::standardForVersion(1, true)),
              0);
    EXPECT_EQ(a.totalFrames, 30u);
    EXPECT_EQ(a.duration, 30u * 900900);
    EXPECT_NEAR(a.originalFrameRate, 29.97, 0.001);
    EXPECT_EQ(a.originalFileSize, uint64_t(QFileInfo(path("ntsc.mov")).size()));
}

TEST_F(VimoMovieAssets, DamagedMoviesGiveNoAsset)
{
    const QByteArray good = fileBytes(path("both.mp4"));
    ASSERT_TRUE(writeBytes(path("truncated.mp4"), good.left(good.size() / 2)));
    QByteArray corrupt = good;
    const int moov = corrupt.indexOf("moov");
    ASSERT_GT(moov, 0);
    for (int i = moov + 4; i < corrupt.size() && i < moov + 400; ++i)
        corrupt[i] = char(0xA5 ^ i);
    ASSERT_TRUE(writeBytes(path("corrupt.mp4"), corrupt));
    for (const char* name : {"truncated.mp4", "corrupt.mp4"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(videoAsset(f, path(name)));
        EXPECT_FALSE(soundAsset(f, path(name), 14));
        _VideoAttributes a;
        EXPECT_NE(DVDVimoVideoAsset::getOriginalVideoAttributesAndValidityFromFile(path(name), &a, nullptr), 0);
    }
    // An asset whose file went bad keeps its place but records why.
    ASSERT_TRUE(writeBytes(path("changing.mp4"), good));
    auto asset = videoAsset(f, path("changing.mp4"));
    ASSERT_TRUE(asset);
    ASSERT_TRUE(writeBytes(path("changing.mp4"), good.left(100)));
    EXPECT_FALSE(asset->associateWithFile(path("changing.mp4")));
    EXPECT_EQ(asset->getDVDAssetError(), kVimoVideoNotAssociated);
}

TEST_F(VimoMovieAssets, AMovieWithSoundGivesBothKindsAgreeingWithFfprobe)
{
    const QJsonObject probed = probe(path("both.mp4"));
    QJsonObject video, audio;
    for (const QJsonValue& s : probed.value("streams").toArray())
        (s["codec_type"].toString() == "video" ? video : audio) = s.toObject();
    VimoMovieInfo info;
    ASSERT_EQ(VimoAccess::getVimoMovieInfo(&info, nullptr, path("both.mp4")), 0);
    EXPECT_EQ(info.kind, 14);

    auto v = std::dynamic_pointer_cast<DVDVimoVideoAsset>(
        DVDAssetCluster::createAsset(QStringLiteral("DVDVideoAsset"), f.project.get(), f.disk, path("both.mp4")));
    auto s = std::dynamic_pointer_cast<DVDVimoAudioAsset>(
        DVDAudioAsset::createAsset(f.project.get(), "both", f.disk, path("both.mp4"), "", 14));
    ASSERT_TRUE(v);
    ASSERT_TRUE(s);
    const _VideoAttributes* va = v->getVideoAttributes();
    EXPECT_EQ(va->type, 3);
    EXPECT_EQ(va->originalFrameWidth, video["width"].toInt());
    EXPECT_EQ(va->originalFrameHeight, video["height"].toInt());
    const QStringList rate = video["avg_frame_rate"].toString().split('/');
    EXPECT_NEAR(va->originalFrameRate, rate[0].toDouble() / rate[1].toDouble(), 0.001);
    // Whole frames of the disc's rate over the movie's length.
    const uint64_t perFrame = uint64_t(27000000 / va->frameRate);
    EXPECT_EQ(va->duration, va->totalFrames * perFrame);
    EXPECT_NEAR(double(va->duration) / 27e6, video["duration"].toString().toDouble(), double(perFrame) / 27e6);
    const _AudioAttributes& aa = s->attributes();
    EXPECT_EQ(aa.type, 14);
    EXPECT_EQ(aa.originalSampleRate, uint32_t(audio["sample_rate"].toString().toInt()));
    const double seconds = audio["duration"].toString().toDouble();
    EXPECT_NEAR(double(aa.duration) / 27e6, seconds, 0.05);
    EXPECT_EQ(v->getMovieColorDepth(), 24);
    int32_t duration = 0, scale = 0;
    ASSERT_EQ(v->getMovieDuration(&duration, &scale), 0);
    EXPECT_NEAR(double(duration) / scale, 1.5, 0.05);
}

TEST(VimoVideoAssetChecks, MovieBytesAreRecognisedWhereTheyFit)
{
    struct Case {
        QByteArray bytes;
        bool movie;
    };
    const Case cases[] = {
        {"moov", false},
        {"moovx", true},
        {"abcdmoov", false},
        {"abcdmdatx", true},
        {QByteArray("\0\0\0\x14" "ftypqt  ", 12), false},
        {QByteArray("\0\0\0\x14" "ftypqt  \0", 13), true},
        {QByteArray("\0\0\0\x14" "ftypisom\0", 13), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        EXPECT_EQ(DVDVimoVideoAsset::quickBufferCheckForVimoreelFileFormat(
                      reinterpret_cast<const uint8_t*>(c.bytes.constData()), uint64_t(c.bytes.size())),
                  c.movie);
    }
}

TEST_F(VimoMovieAssets, BackgroundConversionIsAskedOfTheEncoderManager)
{
    std::vector<std::pair<int32_t, uint64_t>> seen; // message type, asset id
    auto manager = TestDataObject::make(DVDMessageDispatcher::sharedInstance(), 0, 0,
                                        DVDMakeOID(0, kDVDApplicationDispatcherGroup, kDVDAIFFEncoderManagerSerial));
    manager->onReceive = [&](DVDMessage* m) { seen.emplace_back(m->getMessageType(), m->getUInt64Value(0)); };
    auto asset = soundAsset(f, path("tone.wav"), 12);
    ASSERT_TRUE(asset);
    EXPECT_FALSE(asset->getAssetIsEncoded());
    // Encoding mode 1 keeps background conversion off unless the asset is forced to encode.
    asset->startBackEncoding();
    EXPECT_EQ(seen.size(), VEZIUserPreferences().encodesWhenBuilt() ? 0u : 1u);
    seen.clear();
    asset->setForceEncode(true);
    asset->startBackEncoding();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::make_pair(int32_t(eMESSAGE_AIFFSERVER_ENCODE_VIMOAUDIO_FILE), uint64_t(asset->getID())));
    // Stopping asks only while the manager works on the asset.
    asset->stopBackEncoding();
    EXPECT_EQ(seen.size(), 1u);
    asset->setIsAssetEncodingInProgress(true);
    asset->stopBackEncoding();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].first, eMESSAGE_AIFFSERVER_STOPENCODING);
    EXPECT_FALSE(asset->getIsAssetEncodingInProgress());
    // The preference switched off and on again: nothing runs to stop, then the request goes out again.
    asset->setForceEncode(false);
    const int32_t oldMode = VEZIUserPreferences().getEncodingMode();
    VEZIUserPreferences().setEncodingMode(1);
    EXPECT_EQ(seen.size(), 2u);
    VEZIUserPreferences().setEncodingMode(0);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].first, eMESSAGE_AIFFSERVER_ENCODE_VIMOAUDIO_FILE);
    VEZIUserPreferences().setEncodingMode(oldMode);
    // Converted at once: the asset answers through its PCM child and asks for nothing more.
    seen.clear();
    ASSERT_EQ(asset->startForeEncoding(), 0);
    EXPECT_TRUE(asset->getAssetIsEncoded());
    EXPECT_FALSE(asset->assetNeedsEncoding());
    asset->setForceEncode(true);
    asset->startBackEncoding();
    EXPECT_TRUE(seen.empty());
    manager->unRegister();
}

TEST_F(VimoMovieAssets, ConvertedSoundBecomesThePCMChildAndIsFoundAgain)
{
    // A source of its own, so that no earlier conversion exists.
    const QString source = path("parsed.wav");
    ASSERT_TRUE(QFile::copy(path("tone.wav"), source));
    auto asset = soundAsset(f, source, 12);
    ASSERT_TRUE(asset);
    const uint32_t originalRate = asset->attributes().originalSampleRate;
    // Before conversion the parse step hands the request to the main thread and waits for the file.
    EXPECT_EQ(asset->doParse(), 0);
    EXPECT_EQ(asset->getParsingState(), DVDAsset::ePARSESTATE_LEVEL1DONE);
    EXPECT_FALSE(asset->getEncodedAsset());

    ASSERT_EQ(asset->startForeEncoding(), 0);
    const QString encoded = asset->getAssetEncodedPath();
    EXPECT_EQ(QFileInfo(encoded).fileName(), "parsed.wav.aiff");
    const QJsonObject a = probe(encoded)["streams"].toArray()[0].toObject();
    EXPECT_EQ(a["codec_name"].toString(), "pcm_s16be");
    EXPECT_EQ(a["sample_rate"].toString(), "48000");
    EXPECT_EQ(a["channels"].toInt(), 2);
    // The file was up to date, so the child was made: the only child, answering the reads.
    ASSERT_FALSE(asset->assetNeedsEncoding());
    DVDPCMAudioAsset* child = asset->getEncodedAsset();
    ASSERT_TRUE(child);
    EXPECT_EQ(asset->getNumChildren(), 1u);
    EXPECT_EQ(asset->getChildObj(0), child);
    EXPECT_EQ(asset->attributes().originalSampleRate, originalRate);
    // The parse runs the child's until both are done.
    for (int i = 0; i < 10 && asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++i)
        asset->doParse();
    EXPECT_EQ(asset->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
    EXPECT_EQ(asset->getParseProgress(), 100u);
    EXPECT_EQ(asset->attributes().totalFrames, child->getAudioSpec()->attributes(nullptr)->totalFrames);
    // Reads now come from the file, whose sound starts where the child's attributes say.
    QByteArray first(320, 0);
    uint64_t got = 0;
    ASSERT_EQ(asset->read(first.data(), 320, asset->attributes().startOffset, &got), 0);
    EXPECT_EQ(first, fileBytes(path("tone.pcm")).left(320));

    // A new asset of the same source finds the earlier conversion instead of making another.
    auto again = soundAsset(f, source, 12);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->assetNeedsEncoding());
    EXPECT_EQ(again->getAssetEncodedPath(), encoded);
    EXPECT_TRUE(again->getEncodedAsset());

    // A source that changed makes the old file stale: it is replaced by a new, empty one, which a
    // deleted asset takes with it.
    const QString changed = path("changed.wav");
    ASSERT_TRUE(QFile::copy(path("tone.wav"), changed));
    auto moved = soundAsset(f, changed, 12);
    ASSERT_TRUE(moved);
    ASSERT_EQ(moved->startForeEncoding(), 0);
    const QString movedEncoded = moved->getAssetEncodedPath();
    QFile grown(changed);
    ASSERT_TRUE(grown.open(QIODevice::Append));
    grown.write(QByteArray(4, 0));
    grown.close();
    moved->setAssetIsEncoded(false);
    EXPECT_TRUE(moved->assetNeedsEncoding());
    EXPECT_FALSE(QFileInfo::exists(movedEncoded) && QFileInfo(movedEncoded).size() > 0);
    const QString fresh = moved->getAssetEncodedPath();
    ASSERT_FALSE(fresh.isEmpty());
    EXPECT_EQ(QFileInfo(fresh).size(), 0);
    moved->deleteRecursive();
    EXPECT_FALSE(QFileInfo::exists(fresh));
    asset->deleteRecursive();
    again->deleteRecursive();
    EXPECT_TRUE(QFileInfo::exists(encoded)); // a complete conversion stays for later sessions
}

TEST_F(VimoMovieAssets, EncodedStreamIsTheOnlyChildAndIsReplacedInPlace)
{
    auto asset = videoAsset(f, path("ntsc.mov"));
    ASSERT_TRUE(asset);
    int will = 0, did = 0, token = 0;
    auto& center = Platform::NotificationCenter::defaultCenter();
    auto tokenObservation = center.addObserver(&token, "DVDAssetEncodedAssetWillChange", nullptr,
                                               [&](const Platform::Notification&) { ++will; });
    auto tokenObservation2 = center.addObserver(&token, "DVDAssetEncodedAssetDidChange", nullptr,
                                                [&](const Platform::Notification&) { ++did; });
    asset->setAssetEncodedPath(path("ntsc.m2v"));
    asset->setAssetIsEncoded(true);
    ASSERT_EQ(asset->updateEncodedAsset(), 0);
    ASSERT_TRUE(asset->getEncodedAsset());
    EXPECT_EQ(asset->getNumChildren(), 1u);
    EXPECT_EQ(asset->getChildObj(0), asset->getEncodedAsset());
    // A finished encode of the same file again replaces the child instead of adding a second one.
    ASSERT_EQ(asset->updateEncodedAsset(), 0);
    EXPECT_EQ(asset->getNumChildren(), 1u);
    EXPECT_EQ(asset->getChildObj(0), asset->getEncodedAsset());
    EXPECT_EQ(will, 2);
    EXPECT_EQ(did, 2);
    // Dropped quietly (the stream to come changed): no child remains, nothing is announced.
    asset->_setEncodedAsset(nullptr, false);
    EXPECT_EQ(asset->getNumChildren(), 0u);
    EXPECT_FALSE(asset->getEncodedAsset());
    EXPECT_EQ(will, 2);
    tokenObservation.reset();
    tokenObservation2.reset();
}

TEST_F(VimoMovieAssets, ABindingThatDropsTheEncodedStreamAnnouncesIt)
{
    // A disc of the second standard in NTSC, which refuses high-definition movies of PAL rate.
    ASSERT_TRUE(f.disk->setNTSC(true));
    ASSERT_TRUE(f.disk->setDVDStandardVersion(2));
    auto asset = videoAsset(f, path("ntsc.mov"));
    ASSERT_TRUE(asset);
    std::vector<QString> heard;
    int token = 0;
    auto& center = Platform::NotificationCenter::defaultCenter();
    auto will = center.addObserver(&token, "DVDAssetEncodedAssetWillChange", asset.get(),
                                   [&](const Platform::Notification&) { heard.push_back("will"); });
    auto did = center.addObserver(&token, "DVDAssetEncodedAssetDidChange", asset.get(),
                                  [&](const Platform::Notification&) {
                                      heard.push_back(asset->getEncodedAsset() ? "did, child kept" : "did");
                                  });
    const auto encode = [&] {
        asset->setAssetEncodedPath(path("ntsc.m2v"));
        asset->setAssetIsEncoded(true);
        ASSERT_EQ(asset->updateEncodedAsset(), 0);
        ASSERT_TRUE(asset->getEncodedAsset());
        heard.clear();
    };
    // Bound again (the file changed): the stream to come is another, so the child goes, announced.
    encode();
    EXPECT_TRUE(asset->associateWithFile(path("ntsc.mov")));
    EXPECT_FALSE(asset->getEncodedAsset());
    EXPECT_EQ(heard, (std::vector<QString>{"will", "did"}));
    // Without a child there is nothing to announce.
    heard.clear();
    EXPECT_TRUE(asset->associateWithFile(path("ntsc.mov")));
    EXPECT_TRUE(heard.empty());
    // A binding that fails (a movie the disc refuses) still ends what it announced.
    encode();
    EXPECT_FALSE(asset->associateWithFile(path("hd25.mov")));
    EXPECT_EQ(heard, (std::vector<QString>{"will", "did, child kept"}));
    will.reset();
    did.reset();
}

namespace {

// The first video clip of the object's tree.
DVDVideoClip* firstVideoClip(Tarnelobject* object)
{
    if (auto* clip = dynamic_cast<DVDVideoClip*>(object))
        return clip;
    for (uint32_t i = 0; object && i < object->getNumChildren(); ++i)
        if (DVDVideoClip* clip = firstVideoClip(object->getChildObj(i)))
            return clip;
    return nullptr;
}

} // namespace

// The stream an encode made, found again after an open or reported by the encoder, and what its parse reads
// from it are worked out by the program: the project stays as the author left it, and the track's size is
// the one the stream's measured rate gives (not the encode setting's estimate). The same for a sound file's
// conversion. A setting the author changes still marks it.
TEST_F(VimoMovieAssets, TheEncodedStreamAndItsParseLeaveTheProjectUnchanged)
{
    DVDOID oid = 0, none = 0;
    DVDAssetFolderInterface(*f.project).newAssetInMainFolder(path("ntsc.mov"), &oid, &none, 0, 0, false);
    auto* asset = dynamic_cast<DVDVimoVideoAsset*>(MethodsFromInterfaceLayer(*f.project).getDataObject(oid));
    ASSERT_TRUE(asset);
    DVDDiskInterface disc(*f.project);
    DVDTrackInterface tracks(*f.project);
    const DVDOID track = disc.createTrack();
    tracks.createEmptyStreamsForTrack(track);
    disc.addCreatedTrack(track, ~0u);
    tracks.PopulateTrackWithVideoAsset(track, oid, true, false);
    Platform::EndOfTurnQueue::instance().drain();
    DVDVideoClip* clip = firstVideoClip(f.disk);
    ASSERT_TRUE(clip);
    ASSERT_EQ(clip->getActualAsset(), oid);
    const uint64_t estimated = clip->getSize();
    f.disk->clearAllDirtyFlags();
    f.project->clearDirtyFlag();
    ASSERT_FALSE(f.project->isDirty());

    asset->setAssetEncodedPath(path("ntsc.m2v"));
    asset->setAssetIsEncoded(true);
    ASSERT_EQ(asset->updateEncodedAsset(), 0);
    ASSERT_TRUE(asset->getEncodedAsset());
    for (int i = 0; i < 6 && asset->getEncodedAsset()->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++i)
        asset->doParse();
    Platform::EndOfTurnQueue::instance().drain();
    const DVDMPEGVideoAsset* stream = asset->getEncodedAsset();
    EXPECT_EQ(stream->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
    EXPECT_GT(stream->getDuration(), 0u);
    EXPECT_EQ(asset->getVideoBitRate(), stream->getVideoBitRate());
    const uint64_t measured = uint64_t((unsigned __int128)stream->getVideoBitRate() * clip->getClipDuration() / 216000000u);
    ASSERT_NE(measured, estimated) << "the stream's rate differs from the estimate";
    EXPECT_EQ(clip->getSize(), measured) << "the track's size follows the stream's measured rate";
    EXPECT_FALSE(f.project->isDirty()) << "the encoded stream marked the project";
    // Counting the disc's sizes again (as a build does before it starts) finds nothing to change.
    f.disk->recalcSizeRec();
    EXPECT_FALSE(f.project->isDirty()) << "the sizes counted again marked the project";
    // The encoder reporting the same finished file again.
    asset->encoderDidFinishEncoding({{QStringLiteral("inProgress"), false}, {QStringLiteral("isEncoded"), true}});
    for (int i = 0; i < 6 && asset->getEncodedAsset()->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++i)
        asset->doParse();
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(clip->getSize(), measured);
    EXPECT_FALSE(f.project->isDirty()) << "the encoder's report marked the project";
    ASSERT_TRUE(asset->setResolution(DVDResolution352x480at2997i));
    EXPECT_TRUE(f.project->isDirty()) << "a setting the author changed";

    // A sound file a build converted, in a project opened again: the conversion is found and its parse
    // runs, and the project stays unchanged.
    const QString source = path("reopened.wav");
    ASSERT_TRUE(QFile::exists(source) || QFile::copy(path("tone.wav"), source));
    DVDOID first = 0;
    DVDAssetFolderInterface(*f.project).newAssetInMainFolder(source, &first, &none, 0, 0, false);
    auto* converted = dynamic_cast<DVDVimoAudioAsset*>(MethodsFromInterfaceLayer(*f.project).getDataObject(first));
    ASSERT_TRUE(converted);
    ASSERT_EQ(converted->startForeEncoding(), 0);
    ASSERT_FALSE(converted->assetNeedsEncoding());
    DiscFixture reopened;
    DVDOID sound = 0;
    DVDAssetFolderInterface(*reopened.project).newAssetInMainFolder(source, &sound, &none, 0, 0, false);
    auto* found = dynamic_cast<DVDVimoAudioAsset*>(MethodsFromInterfaceLayer(*reopened.project).getDataObject(sound));
    ASSERT_TRUE(found);
    Platform::EndOfTurnQueue::instance().drain();
    reopened.disk->clearAllDirtyFlags();
    reopened.project->clearDirtyFlag();
    ASSERT_FALSE(reopened.project->isDirty());
    EXPECT_FALSE(found->assetNeedsEncoding()) << "the conversion is found again";
    ASSERT_TRUE(found->getEncodedAsset());
    for (int i = 0; i < 6 && found->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++i)
        found->doParse();
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(found->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
    EXPECT_EQ(found->getSize(), found->getEncodedAsset()->getSize()) << "the asset answers with the file's size";
    EXPECT_FALSE(reopened.project->isDirty()) << "the converted file marked the project";
    reopened.disk->recalcSizeRec();
    EXPECT_FALSE(reopened.project->isDirty()) << "the sizes counted again marked the project";
    MethodsFromInterfaceLayer(*reopened.project).setPropertyName(sound, QStringLiteral("Narration"));
    EXPECT_TRUE(reopened.project->isDirty()) << "a name the author gave";
}

TEST_F(VimoMovieAssets, ANewFrameRateFromASettingsRecordRecountsTheMovie)
{
    DiscFixture hd;
    ASSERT_TRUE(hd.disk->setNTSC(true));
    ASSERT_TRUE(hd.disk->setDVDStandardVersion(2));
    auto asset = std::dynamic_pointer_cast<DVDVimoVideoAsset>(
        DVDVimoVideoAsset::createAsset(hd.project.get(), hd.disk, path("hd5994.mov")));
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->getResolution(), DVDResolution1280x720at5994p);
    EXPECT_EQ(asset->getVideoAttributes()->totalFrames, 25u);

    // A record without a size (the user's defaults) leaves the resolution alone.
    EncodingParams record;
    asset->getEncodingParamsFromProperties(&record);
    record.width = record.height = 0;
    record.frameRate = 0;
    asset->setEncodingPropertiesWithParams(record, true);
    EXPECT_EQ(asset->getResolution(), DVDResolution1280x720at5994p);

    // 25 frames at 59.94 are 12.5 at 29.97: the movie becomes 13 whole frames of the new rate.
    const DVDStandard* standard = hd.disk->getDVDStandard();
    const VEZISize size = standard->sizeOfResolution(DVDResolution1920x1080at2997i);
    asset->getEncodingParamsFromProperties(&record);
    record.width = size.width;
    record.height = size.height;
    record.frameRate = standard->frameRateOfResolution(DVDResolution1920x1080at2997i);
    ASSERT_TRUE(asset->setEncodingPropertiesWithParams(record, true));
    EXPECT_EQ(asset->getResolution(), DVDResolution1920x1080at2997i);
    EXPECT_EQ(asset->getVideoAttributes()->frameWidth, 1920);
    EXPECT_EQ(asset->getVideoAttributes()->totalFrames, 13u);
    EXPECT_EQ(asset->getVideoAttributes()->duration, 13u * 900900);
    EXPECT_EQ(asset->getDuration(), 13u * 900900);
    // The same record again changes nothing.
    EXPECT_FALSE(asset->setEncodingPropertiesWithParams(record, true));
}

TEST_F(VimoMovieAssets, ConvertedSoundIsNoMoreReadableThanItsSource)
{
    // A private sound file (0600) and a shared one (0644), each in a folder of its own: the converted
    // copies keep the group and others out exactly as far as their sources do.
    for (const mode_t mode : {mode_t(0600), mode_t(0644)}) {
        SCOPED_TRACE(mode);
        const QString folder = path(QStringLiteral("modes%1").arg(mode, 0, 8));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString source = folder + "/private.wav";
        ASSERT_TRUE(QFile::copy(path("tone.wav"), source));
        ASSERT_EQ(::chmod(QFile::encodeName(source).constData(), mode), 0);
        auto asset = soundAsset(f, source, 12);
        ASSERT_TRUE(asset);
        ASSERT_EQ(asset->startForeEncoding(), 0);
        const QString encoded = asset->getAssetEncodedPath();
        ASSERT_FALSE(encoded.isEmpty());
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(encoded).constData(), &st), 0);
        const mode_t umask = ::umask(022);
        ::umask(umask);
        EXPECT_EQ(st.st_mode & 0077, mode & 0077 & ~umask) << encoded.toStdString();
        asset->deleteRecursive();
    }
}

TEST_F(VimoMovieAssets, ASourceThatIsGoneGetsNoFolderOrFileBesideIt)
{
    // A project may name a sound file that is not (or no longer) there: asking whether it needs
    // converting makes no "MPEG" folder and no file where it would have been.
    const QString folder = path("gone");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString source = folder + "/gone.wav";
    ASSERT_TRUE(QFile::copy(path("tone.wav"), source));
    auto asset = soundAsset(f, source, 12);
    ASSERT_TRUE(asset);
    ASSERT_TRUE(QFile::remove(source));
    EXPECT_TRUE(asset->assetNeedsEncoding());
    EXPECT_EQ(asset->getAssetEncodedPath(), QString());
    EXPECT_EQ(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList());
    asset->deleteRecursive();
}
