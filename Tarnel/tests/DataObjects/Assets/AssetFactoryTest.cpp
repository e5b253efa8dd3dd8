// The asset factory over a folder of files made at test time: what each file is guessed to be by its
// extension and first bytes, which asset it gives for a requested kind, a movie with sound giving
// both media, the registration point for other movie-video kinds, and the errors left in the
// thread's error context.
#include "../../../../Platform/tests/Graphics/LayeredPictureWriter.h"
#include "../../DVDUtils/EncodingBridge/EncodingFixtures.h"
#include "../DiscTestSupport.h"
#include "../ModelTestSupport.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDAssetGenerator.h"
#include "DataObjects/DVDAssetImportError.h"
#include "DataObjects/DVDVimoH264VideoAsset.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/OZRContext.h"
#include "DataObjects/OZRTextReporter.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "VimoAccess/VimoAccess.h"
#include "support/FileBytes.h"

#include <QFile>
#include <QRegularExpression>

using namespace EncodingFixtures;
using TestFiles::fileBytes;
using TestFiles::writeBytes;

class AssetFactory : public FixtureSuite<AssetFactory> {
public:
    static bool makeFixtures()
    {
        const QStringList ntsc = lavfi("testsrc=size=720x480:rate=30000/1001") + QStringList{"-frames:v", "15", "-b:v", "5M", "-maxrate", "8M", "-bufsize", "1835k", "-aspect", "4:3"};
        const QStringList tone = lavfi("sine=f=440:r=48000:d=1");
        return ffmpeg(ntsc + QStringList{"-c:v", "mpeg2video", "-f", "mpeg2video", path("clip.m2v")}) &&
               writeBytes(path("clip.mpg"), fileBytes(path("clip.m2v"))) &&
               ffmpeg(ntsc + QStringList{"-c:v", "mpeg2video", "-f", "vob", path("program.mpg")}) &&
               writeBytes(path("title.vob"), fileBytes(path("program.mpg"))) &&
               // Program streams with sound: a DVD's MPEG-2 with AC-3 and with MPEG-1 layer II, a VCD's MPEG-1.
               ffmpeg(lavfi("testsrc=size=720x480:rate=30000/1001") +
                      QStringList{"-f", "lavfi", "-i", "sine=f=440:r=48000", "-frames:v", "15", "-t", "0.5", "-target",
                                  "ntsc-dvd", "-aspect", "4:3", path("dvd.mpg")}) &&
               ffmpeg(lavfi("testsrc=size=720x480:rate=30000/1001") +
                      QStringList{"-f", "lavfi", "-i", "sine=f=440:r=48000", "-frames:v", "15", "-t", "0.5", "-c:v",
                                  "mpeg2video", "-b:v", "5M", "-c:a", "mp2", "-b:a", "192k", "-f", "vob", path("dvdmp2.mpg")}) &&
               ffmpeg(lavfi("testsrc=size=352x240:rate=30000/1001") +
                      QStringList{"-f", "lavfi", "-i", "sine=f=440:r=44100", "-frames:v", "15", "-t", "0.5", "-c:v",
                                  "mpeg1video", "-b:v", "1150k", "-c:a", "mp2", "-b:a", "224k", "-f", "mpeg", path("vcd.mpg")}) &&
               // A demuxed VCD-like stream: the header's variable-rate marker, square pixels, about 0.5 Mbit/s.
               ffmpeg(lavfi("testsrc=size=352x240:rate=30000/1001") +
                      QStringList{"-frames:v", "30", "-c:v", "mpeg1video", "-f", "mpeg1video", path("vbr.m1v")}) &&
               // A camcorder's H.264 with AC-3 in a transport stream: 192-byte packets (.m2ts, .mts), 188 (.ts).
               ffmpeg(lavfi("testsrc=s=1920x1080:r=30000/1001:d=0.5") +
                      QStringList{"-f", "lavfi", "-i", "sine=f=440:r=48000:d=0.5", "-c:v", "libx264", "-preset",
                                  "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "ac3", "-f", "mpegts", "-mpegts_m2ts_mode",
                                  "1", path("cam.m2ts")}) &&
               writeBytes(path("cam.mts"), fileBytes(path("cam.m2ts"))) &&
               ffmpeg(lavfi("testsrc=s=1920x1080:r=30000/1001:d=0.5") +
                      QStringList{"-f", "lavfi", "-i", "sine=f=440:r=48000:d=0.5", "-c:v", "libx264", "-preset",
                                  "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "ac3", "-f", "mpegts", path("cam.ts")}) &&
               ffmpeg(lavfi("testsrc=size=352x240:rate=30000/1001") +
                      QStringList{"-frames:v", "15", "-c:v", "mpeg1video", "-b:v", "1M", "-maxrate", "1M", "-bufsize", "320k", "-aspect", "4:3", "-f", "mpeg1video",
                                  path("old.m1v")}) &&
               ffmpeg(lavfi("testsrc=s=320x240:r=30000/1001:d=1") +
                      QStringList{"-f", "lavfi", "-i", "sine=f=440:r=48000:d=1", "-c:v", "mpeg4", "-c:a", "pcm_s16be",
                                  "-shortest", path("both.mov")}) &&
               ffmpeg(tone + QStringList{"-c:a", "ac3", "-b:a", "192k", path("tone.ac3")}) &&
               ffmpeg(tone + QStringList{"-c:a", "mp2", "-b:a", "192k", "-f", "mp2", path("tone.mp2")}) &&
               ffmpeg(tone + QStringList{"-c:a", "pcm_s16le", path("tone.wav")}) &&
               ffmpeg(tone + QStringList{"-ac", "2", "-c:a", "pcm_s16be", path("tone.aiff")}) &&
               ffmpeg(lavfi("testsrc=size=64x48") + QStringList{"-frames:v", "1", path("still.png")}) &&
               writeBytes(path("picture.par"), fileBytes(path("still.png"))) &&
               writeBytes(path("record.par"), QByteArray("VPAR") + QByteArray(2000, '\0')) &&
               writeBytes(path("layers.psd"), TestFixtures::standardLayeredPicture()) &&
               // ffmpeg's default MPEG-2 header: bit-rate field 0x3FFFF (no peak rate declared)
               ffmpeg(ntsc.mid(0, ntsc.indexOf("-b:v")) + QStringList{"-aspect", "4:3", "-c:v", "mpeg2video", "-f", "mpeg2video", path("vbr.m2v")}) &&
               // a declared peak of 15 Mbit/s
               ffmpeg(ntsc.mid(0, ntsc.indexOf("-b:v")) + QStringList{"-b:v", "12M", "-maxrate", "15M", "-bufsize", "1835k", "-aspect",
                                                                       "4:3", "-c:v", "mpeg2video", "-f", "mpeg2video", path("fast.m2v")}) &&
               // 4:2:2 profile MPEG-2
               ffmpeg(ntsc + QStringList{"-pix_fmt", "yuv422p", "-c:v", "mpeg2video", "-f", "mpeg2video", path("studio.m2v")}) &&
               // H.264 movies: progressive 1080 lines, without and with sound
               ffmpeg(lavfi("testsrc=s=1920x1080:r=30000/1001:d=0.5") +
                      QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", path("avc.mp4")}) &&
               ffmpeg(lavfi("testsrc=s=1920x1080:r=30000/1001:d=0.5") +
                      QStringList{"-f", "lavfi", "-i", "sine=f=440:r=48000:d=0.5", "-c:v", "libx264", "-preset",
                                  "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path("avcsound.mp4")}) &&
               ffmpeg(lavfi("testsrc=s=640x480:r=30000/1001:d=0.2") +
                      QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", path("avc480.mp4")}) &&
               ffmpeg(lavfi("testsrc=s=720x576:r=25:d=0.2") +
                      QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", path("avc576.mp4")}) &&
               ffmpeg(lavfi("testsrc=s=1280x720:r=30000/1001:d=0.2") +
                      QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", path("avc720.mp4")});
    }

protected:
    void SetUp() override
    {
        FixtureSuite::SetUp();
        DVDErrorContext::currentErrorContext().clear();
        folder = dynamic_cast<DVDAssetArray*>(f.project->getMainAssetArray());
        ASSERT_TRUE(folder);
    }
    void TearDown() override { DVDErrorContext::currentErrorContext().clear(); }
    DiscFixture f;
    DVDAssetArray* folder = nullptr;
};

TEST_F(AssetFactory, GuessesAndMakesByExtensionAndContent)
{
    struct Case {
        const char* file;
        int32_t kind;     // requested
        int32_t guessed;  // format code of the guess
        int32_t madeKind; // 0: no asset
        int32_t madeFormat;
    };
    const Case cases[] = {
        {"clip.m2v", 0, 2, 1, 2},
        {"clip.mpg", 0, 2, 1, 2},          // the extension leaves it to the content
        {"program.mpg", 0, 3, 1, 3},       // a program stream is a movie to encode
        {"title.vob", 0, 21, 0, 0},        // a disc's VOB file is not imported
        {"cam.m2ts", 0, 3, 1, 3},          // a camcorder's transport stream: H.264 encoded for this disc
        {"cam.ts", 0, 3, 1, 3},
        {"old.m1v", 0, 1, 1, 1},
        {"old.m1v", 2, 1, 0, 0},           // MPEG-1 video asked for as audio
        {"tone.ac3", 0, 7, 2, 7},
        {"tone.mp2", 0, 8, 2, 8},
        {"vbr.m2v", 0, 2, 1, 2},           // no peak rate declared
        {"tone.wav", 0, 12, 2, 12},
        {"tone.aiff", 0, 6, 2, 6},         // AIFF is always PCM, never movie sound
        {"still.png", 0, 17, 3, 17},
        {"layers.psd", 0, 17, 3, 15},
        {"record.par", 0, 21, 0, 0},       // a parse-info record
        {"picture.par", 0, 17, 3, 17},     // a ".par" that holds a picture
        {"tone.ac3", 1, 7, 0, 0},          // audio asked for as video
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " kind " + std::to_string(c.kind));
        DVDErrorContext::currentErrorContext().clear();
        EXPECT_EQ(DVDAssetGenerator::guessAssetFileFormat(path(c.file)), c.guessed);
        const auto asset = DVDAssetGenerator::createNewAssetFromFile(path(c.file), c.kind, f.project.get(), folder);
        if (!c.madeKind) {
            EXPECT_FALSE(asset);
            continue;
        }
        ASSERT_TRUE(asset);
        EXPECT_EQ(asset->getAssetType(), c.madeKind);
        EXPECT_EQ(asset->getAssetFormat(), c.madeFormat);
        asset->unRegister();
    }
    // The same MPEG-2 bytes named as a movie are a movie by their extension alone.
    EXPECT_EQ(DVDAssetGenerator::guessAssetFileFormatFromExtension("mov"), 3);
}

// A developer measuring imports sets the import aspect: each asset made logs its file, class and time.
TEST_F(AssetFactory, ImportTimesAreLoggedWhenTheImportAspectIsSet)
{
    const QString aspect = QStringLiteral("VEZI_PerformanceAssetImport");
    const int32_t before = TSGetLogDetailLevelForAspect(aspect);
    for (const int32_t level : {0, 1}) {
        SCOPED_TRACE(level);
        TSSetLogDetailLevelForAspect(aspect, level);
        AssertionCapture log;
        const auto asset = DVDAssetGenerator::createNewAssetFromFile(path("clip.m2v"), 0, f.project.get(), folder);
        ASSERT_TRUE(asset);
        asset->unRegister();
        EXPECT_FALSE(DVDAssetGenerator::createNewAssetFromFile(path("title.vob"), 0, f.project.get(), folder));
        QStringList timings;
        for (const QString& line : log.lines())
            if (line.startsWith(QStringLiteral("Asset Import:")))
                timings << line;
        if (level == 0) {
            EXPECT_TRUE(timings.isEmpty()) << timings.join('\n').toStdString();
            continue;
        }
        ASSERT_EQ(timings.size(), 1) << "only a file that became an asset is timed";
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Asset Import: clip\\.m2v \\(DVDMPEG2VideoAsset\\) in \\d+\\.\\d{4} s$"))
                        .match(timings.first())
                        .hasMatch())
            << timings.first().toStdString();
    }
    TSSetLogDetailLevelForAspect(aspect, before);
}

TEST_F(AssetFactory, AMovieWithSoundGivesBothMediaToTheFolder)
{
    std::shared_ptr<DVDAsset> secondary;
    const auto video = DVDAssetGenerator::createNewAssetFromFile(path("both.mov"), 0, f.project.get(), folder, &secondary);
    ASSERT_TRUE(video && secondary);
    EXPECT_EQ(video->getAssetType(), DVDAsset::eASSETTYPE_VIDEO);
    EXPECT_EQ(secondary->getAssetType(), DVDAsset::eASSETTYPE_AUDIO);
    video->unRegister();
    secondary->unRegister();

    // Asked for one kind, only that one.
    const auto audioOnly = DVDAssetGenerator::createNewAssetFromFile(path("both.mov"), 2, f.project.get(), folder, &secondary);
    ASSERT_TRUE(audioOnly);
    EXPECT_EQ(audioOnly->getAssetType(), DVDAsset::eASSETTYPE_AUDIO);
    EXPECT_FALSE(secondary);
    audioOnly->unRegister();

    // The folder keeps both, the answer names both, and the sound is the answer.
    auto generator = DVDAssetGenerator::createWithAssetArray(folder);
    auto answer = DVDMessage::createDVDMessage(eMESSAGE_ADD_ASSET, folder->getID(), folder->getID());
    DVDAsset* made = generator->createNewAsset(answer.get(), path("both.mov"), folder, 0, false);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getAssetType(), DVDAsset::eASSETTYPE_AUDIO);
    ASSERT_EQ(answer->getCountValues(), 2);
    auto* first = dynamic_cast<DVDAsset*>(f.project->getObjectByID(answer->getUInt64Value(0)));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getAssetType(), DVDAsset::eASSETTYPE_VIDEO);
    EXPECT_EQ(first->getParent(), folder);
    EXPECT_EQ(made->getParent(), folder);
}

TEST_F(AssetFactory, OtherMovieVideoKindsComeFromTheirRegisteredMaker)
{
    VimoMovieInfo info{};
    ASSERT_EQ(VimoAccess::getVimoMovieInfo(&info, nullptr, path("both.mov")), 0);
    int calls = 0;
    // A stand-in for a kind built elsewhere: the movie-video asset made from the information handed over.
    DVDAssetGenerator::registerMovieVideoKind(info.kind, [&](DVDProject* project, Tarnelobject* parent,
                                                             const QString& file, const VimoMovieInfo& given) {
        ++calls;
        EXPECT_EQ(given.kind, info.kind);
        return DVDVimoVideoAsset::createAsset(project, parent, file, &given);
    });
    const auto asset = DVDAssetGenerator::createNewAssetFromFile(path("both.mov"), 1, f.project.get(), folder);
    DVDAssetGenerator::registerMovieVideoKind(info.kind, nullptr);
    ASSERT_TRUE(asset);
    EXPECT_EQ(calls, 1);
    asset->unRegister();
}

TEST_F(AssetFactory, RefusalsLeaveOneErrorNamingTheFile)
{
    auto generator = DVDAssetGenerator::createWithAssetArray(folder);
    struct Case {
        const char* file;
        int32_t kind;
        const char* key; // the error's text key
    };
    const Case cases[] = {
        {"old.m1v", 2, nullptr},             // a bad-asset error
        {"gone.m2v", 0, "CantFindAssetAtPath"},
        {"title.vob", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        DVDErrorContext::currentErrorContext().clear();
        EXPECT_EQ(generator->createNewAsset(nullptr, path(c.file), folder, c.kind, false), nullptr);
        const auto error = DVDErrorContext::currentErrorContext().currentError();
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->description().contains(QString::fromLatin1(c.file))) << error->description().toStdString();
        if (!c.key) {
            EXPECT_TRUE(std::dynamic_pointer_cast<DVDBadAssetError>(error));
        }
    }
    EXPECT_EQ(folder->getSumOfChildType(DVDAsset::eASSETTYPE_VIDEO), 0u);
}

// A refused MPEG file is refused with what the reader found, in the one error the user reads.
TEST_F(AssetFactory, RefusalsNameTheReasonTheReaderFound)
{
    auto generator = DVDAssetGenerator::createWithAssetArray(folder);
    struct Case {
        const char* file;
        QStringList says;
    };
    const Case cases[] = {
        {"title.vob", {"VOB file", "not imported", "a program stream named .mpg"}},
        {"fast.m2v", {"15 Mbit/s", "at most 9.8 Mbit/s"}},
        {"studio.m2v", {"4:2:2 or 4:4:4 colour sampling", "only 4:2:0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        DVDErrorContext::currentErrorContext().clear();
        EXPECT_EQ(generator->createNewAsset(nullptr, path(c.file), folder, 0, false), nullptr);
        const auto error = DVDErrorContext::currentErrorContext().currentError();
        ASSERT_TRUE(std::dynamic_pointer_cast<DVDBadAssetError>(error));
        EXPECT_EQ(DVDErrorContext::currentErrorContext().errors().size(), 1);
        for (const QString& part : c.says)
            EXPECT_TRUE(error->description().contains(part)) << error->description().toStdString();
        EXPECT_TRUE(error->description().contains(QString::fromLatin1(c.file)));
    }
}

namespace {
class LogLines : public OZRAppTextReporter {
public:
    void errorDialog(const QString&) override {}
    void errorDialog(const QString&, const QString&) override {}
    void logString(const QString& text, int32_t, int32_t) override { lines << text; }
    void showError(const QString&, const QString&) override {}
    int32_t openMissingAssetDialog(DVDOID, const QList<DVDOID>&) override { return 0; }
    QStringList lines;
};
} // namespace

// On a standard-definition disc an H.264 movie, with or without sound, is a movie to encode like any
// other (as an MPEG-4 movie is), and the log says that its high-definition video is encoded.
TEST_F(AssetFactory, AnH264MovieIsEncodedForAStandardDefinitionDisc)
{
    ASSERT_TRUE(f.disk->setDVDStandardVersion(1));
    auto log = std::make_shared<LogLines>();
    OZR::start();
    OZR::theContext()->setTextReporter(log);
    auto generator = DVDAssetGenerator::createWithAssetArray(folder);
    for (const char* file : {"avc.mp4", "avcsound.mp4"}) {
        SCOPED_TRACE(file);
        DVDErrorContext::currentErrorContext().clear();
        log->lines.clear();
        auto answer = DVDMessage::createDVDMessage(eMESSAGE_ADD_ASSET, folder->getID(), folder->getID());
        DVDAsset* made = generator->createNewAsset(answer.get(), path(file), folder, 0, false);
        ASSERT_TRUE(made);
        EXPECT_FALSE(DVDErrorContext::currentErrorContext().currentError());
        auto* video = dynamic_cast<DVDVimoVideoAsset*>(f.project->getObjectByID(answer->getUInt64Value(0)));
        ASSERT_TRUE(video);
        EXPECT_FALSE(dynamic_cast<DVDVimoH264VideoAsset*>(video)) << "not put onto the disc as it is";
        EXPECT_EQ(video->getAssetFormat(), DVDAsset::eASSETFORMAT_VIDEO_VIMO);
        EXPECT_TRUE(video->ofTypeThatMustBeEncoded());
        EXPECT_EQ(answer->getCountValues(), QString::fromLatin1(file) == "avcsound.mp4" ? 2 : 1) << "the sound too";
        ASSERT_EQ(log->lines.size(), 1);
        EXPECT_TRUE(log->lines[0].contains(QString::fromLatin1(file)));
        EXPECT_TRUE(log->lines[0].contains("1920 × 1080")) << log->lines[0].toStdString();
    }
    OZR::stop();
}

// The import's log line for an H.264 movie encoded for a standard-definition disc names it high
// definition by its size: only a picture larger than 720 × 576 is.
TEST_F(AssetFactory, TheEncodedMovieLogLineFollowsThePictureSize)
{
    ASSERT_TRUE(f.disk->setDVDStandardVersion(1));
    auto log = std::make_shared<LogLines>();
    OZR::start();
    OZR::theContext()->setTextReporter(log);
    auto generator = DVDAssetGenerator::createWithAssetArray(folder);
    struct Case {
        const char* file;
        const char* size;
        bool highDefinition;
    };
    const Case cases[] = {
        {"avc480.mp4", "640 × 480", false},
        {"avc576.mp4", "720 × 576", false},
        {"avc720.mp4", "1280 × 720", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        DVDErrorContext::currentErrorContext().clear();
        log->lines.clear();
        auto answer = DVDMessage::createDVDMessage(eMESSAGE_ADD_ASSET, folder->getID(), folder->getID());
        ASSERT_TRUE(generator->createNewAsset(answer.get(), path(c.file), folder, 0, false));
        EXPECT_FALSE(DVDErrorContext::currentErrorContext().currentError());
        ASSERT_EQ(log->lines.size(), 1);
        const QString& line = log->lines[0];
        EXPECT_TRUE(line.contains(QString::fromLatin1(c.file))) << line.toStdString();
        EXPECT_TRUE(line.contains(QString::fromUtf8(c.size))) << line.toStdString();
        EXPECT_EQ(line.contains(QStringLiteral("high-definition")), c.highDefinition) << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral("encoded to MPEG-2"))) << line.toStdString();
    }
    OZR::stop();
}

// What the import panel offers as movies is imported: a program stream (.mpg: a DVD's MPEG-2 with AC-3
// or MPEG-1 layer II sound, a VCD's MPEG-1), a demuxed MPEG-1 stream a disc cannot hold as it is, and a
// camcorder's transport stream (.m2ts, .mts, .ts) each become a movie to encode, with their sound where
// they have some, and the log says why each is encoded.
TEST_F(AssetFactory, ProgramTransportAndMPEG1StreamsAreMoviesToEncode)
{
    ASSERT_TRUE(f.disk->setDVDStandardVersion(1));
    auto log = std::make_shared<LogLines>();
    OZR::start();
    OZR::theContext()->setTextReporter(log);
    auto generator = DVDAssetGenerator::createWithAssetArray(folder);
    struct Case {
        const char* file;
        bool sound;
        QStringList logSays;
    };
    const Case cases[] = {
        {"dvd.mpg", true, {"720 × 480", "encoded to MPEG-2"}},
        {"dvdmp2.mpg", true, {"720 × 480", "encoded to MPEG-2"}},
        {"vcd.mpg", true, {"352 × 240", "encoded to MPEG-2"}},
        {"program.mpg", false, {"720 × 480", "encoded to MPEG-2"}},
        // Judged at its real rate (about 0.5 Mbit/s), not at the ceiling its header's marker was counted at.
        {"vbr.m1v", false, {"MPEG-1 video a disc cannot hold (0.", "It is encoded to MPEG-2 instead."}},
        {"cam.m2ts", true, {"high-definition", "1920 × 1080"}},
        {"cam.mts", true, {"high-definition", "1920 × 1080"}},
        {"cam.ts", true, {"high-definition", "1920 × 1080"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        DVDErrorContext::currentErrorContext().clear();
        log->lines.clear();
        auto answer = DVDMessage::createDVDMessage(eMESSAGE_ADD_ASSET, folder->getID(), folder->getID());
        DVDAsset* made = generator->createNewAsset(answer.get(), path(c.file), folder, 0, false);
        const DVDErrorPtr error = DVDErrorContext::currentErrorContext().currentError();
        ASSERT_TRUE(made) << (error ? error->description().toStdString() : std::string());
        EXPECT_FALSE(error);
        ASSERT_EQ(answer->getCountValues(), c.sound ? 2 : 1) << "the sound too";
        auto* video = dynamic_cast<DVDVimoVideoAsset*>(f.project->getObjectByID(answer->getUInt64Value(0)));
        ASSERT_TRUE(video);
        EXPECT_EQ(video->getAssetFormat(), DVDAsset::eASSETFORMAT_VIDEO_VIMO);
        EXPECT_TRUE(video->ofTypeThatMustBeEncoded());
        if (c.sound) {
            auto* sound = dynamic_cast<DVDAsset*>(f.project->getObjectByID(answer->getUInt64Value(1)));
            ASSERT_TRUE(sound);
            EXPECT_EQ(sound->getAssetType(), DVDAsset::eASSETTYPE_AUDIO);
        }
        ASSERT_EQ(log->lines.size(), 1) << log->lines.join('\n').toStdString();
        EXPECT_TRUE(log->lines[0].contains(QString::fromLatin1(c.file))) << log->lines[0].toStdString();
        for (const QString& part : c.logSays)
            EXPECT_TRUE(log->lines[0].contains(part)) << log->lines[0].toStdString();
    }
    OZR::stop();
}

// An MPEG-1 header's variable-rate marker says nothing of the stream's rate: the stream is judged at
// its size over its pictures' duration (30 pictures at 29.97).
TEST_F(AssetFactory, AnMPEG1StreamWithoutADeclaredRateIsJudgedAtItsRealRate)
{
    _VideoAttributes attr;
    DVDMPEGVideoAsset::getVideoAttributesFromFile(path("vbr.m1v"), &attr, nullptr, 1);
    const double seconds = 30 * 1001.0 / 30000.0;
    const double real = double(QFileInfo(path("vbr.m1v")).size()) * 8.0 / seconds;
    EXPECT_NEAR(double(attr.bitRate), real, real * 0.01);
    EXPECT_LT(attr.bitRate, 1000000u) << "a VCD-like stream well under the disc's MPEG-1 range";
    EXPECT_EQ(attr.totalFrames, 30u);
}

// On an HD DVD too a program stream is a movie to encode with its sound, and MPEG-1 video, which an HD
// disc never holds, is encoded with that reason in the log.
TEST_F(AssetFactory, OnAnHDDiscProgramStreamsAndMPEG1VideoAreEncoded)
{
    ASSERT_TRUE(f.disk->setDVDStandardVersion(2));
    auto log = std::make_shared<LogLines>();
    OZR::start();
    OZR::theContext()->setTextReporter(log);
    auto generator = DVDAssetGenerator::createWithAssetArray(folder);
    for (const char* file : {"dvd.mpg", "old.m1v"}) {
        SCOPED_TRACE(file);
        DVDErrorContext::currentErrorContext().clear();
        log->lines.clear();
        auto answer = DVDMessage::createDVDMessage(eMESSAGE_ADD_ASSET, folder->getID(), folder->getID());
        ASSERT_TRUE(generator->createNewAsset(answer.get(), path(file), folder, 0, false));
        auto* video = dynamic_cast<DVDVimoVideoAsset*>(f.project->getObjectByID(answer->getUInt64Value(0)));
        ASSERT_TRUE(video);
        EXPECT_TRUE(video->ofTypeThatMustBeEncoded());
        EXPECT_EQ(answer->getCountValues(), QString::fromLatin1(file) == "dvd.mpg" ? 2 : 1);
    }
    ASSERT_EQ(log->lines.size(), 1);
    EXPECT_TRUE(log->lines[0].contains("old.m1v")) << log->lines[0].toStdString();
    EXPECT_TRUE(log->lines[0].contains("which an HD disc cannot hold")) << log->lines[0].toStdString();
    EXPECT_TRUE(log->lines[0].contains("It is encoded to MPEG-2 instead.")) << log->lines[0].toStdString();
    OZR::stop();
}
