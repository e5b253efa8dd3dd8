// Movie information, AIFF export, output files and encoder defaults, checked against ffprobe on
// fixtures that ffmpeg makes at test time.
#include "EncodingFixtures.h"

#include "DVDUtils/EncodingBridge/DVDEncoderDefaults.h"
#include "DVDUtils/EncodingBridge/OutputFiles.h"
#include "M2V/Encoder.h"
#include "Pellador/ResourceFile.h"
#include "Runtime/Log.h"
#include "VimoAccess/VimoAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

using namespace EncodingFixtures;
using Platform::fourCC;

namespace {

class EncodingBridgeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(haveTools()) << "ffmpeg and ffprobe are needed";
        dir = new QTemporaryDir;
        const QString video = QStringLiteral("testsrc=s=64x48:r=25:d=2");
        ASSERT_TRUE(ffmpeg(lavfi(video) + lavfi(QStringLiteral("sine=f=440:r=44100:d=2")) +
                           QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le", path("av.mov")}));
        ASSERT_TRUE(ffmpeg(lavfi(QStringLiteral("sine=f=440:r=44100:d=1")) + QStringList{"-ac", "1", path("mono.wav")}));
        ASSERT_TRUE(ffmpeg(lavfi(QStringLiteral("sine=f=300:r=48000:d=1")) +
                           QStringList{"-af", "pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0", "-c:a", "pcm_s16le",
                                       path("surround.wav")}));
        ASSERT_TRUE(ffmpeg(lavfi(video) + QStringList{"-itsoffset", "1"} + lavfi(QStringLiteral("sine=f=440:r=48000:d=1")) +
                           QStringList{"-map", "0:v", "-map", "1:a", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a",
                                       "pcm_s16le", path("late.mov")}));
        ASSERT_TRUE(ffmpeg(lavfi(video) + QStringList{"-c:v", "mpeg2video", "-f", "mpeg2video", path("plain.m2v")}));
        // A sound track whose codec nothing decodes: its sample description says 'zzzz' instead of 'twos'.
        ASSERT_TRUE(ffmpeg(lavfi(QStringLiteral("sine=f=440:r=48000:d=1")) + QStringList{"-c:a", "pcm_s16be", path("twos.mov")}));
        QFile twos(path("twos.mov"));
        ASSERT_TRUE(twos.open(QIODevice::ReadOnly));
        QByteArray bytes = twos.readAll();
        ASSERT_EQ(bytes.count("twos"), 1);
        QFile undecodable(path("undecodable.mov"));
        ASSERT_TRUE(undecodable.open(QIODevice::WriteOnly));
        ASSERT_EQ(undecodable.write(bytes.replace("twos", "zzzz")), bytes.size());
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    static QString path(const char* name) { return dir->filePath(QString::fromLatin1(name)); }

    static QTemporaryDir* dir;
};

QTemporaryDir* EncodingBridgeTest::dir = nullptr;

QJsonObject streamOfType(const QJsonObject& probe, const QString& type)
{
    for (const QJsonValue& stream : probe.value("streams").toArray())
        if (stream.toObject().value("codec_type").toString() == type)
            return stream.toObject();
    return {};
}

double rateOf(const QString& ratio)
{
    const QStringList parts = ratio.split('/');
    return parts.size() == 2 && parts[1].toDouble() != 0 ? parts[0].toDouble() / parts[1].toDouble() : 0;
}

struct Movie {
    QAVVimoMovie movie = nullptr;
    explicit Movie(const QString& path) { EXPECT_EQ(QAVVimoNewMovieFromFile(path, &movie), 0) << path.toStdString(); }
    ~Movie() { QAVVimoDisposeMovie(movie); }
};

} // namespace

TEST_F(EncodingBridgeTest, InformationRecordAgreesWithFfprobe)
{
    struct Case {
        const char* file;
        int32_t kind;
        uint32_t codec;
    } cases[] = {{"av.mov", 14, fourCC("avc1")}, {"mono.wav", 12, 0}, {"plain.m2v", 3, 0}, {"late.mov", 14, fourCC("avc1")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        VimoMovieInfo info;
        uint8_t finder[16];
        ASSERT_EQ(VimoAccess::getVimoMovieInfo(&info, finder, path(c.file)), 0);
        const QJsonObject probed = probe(path(c.file));
        const QJsonObject video = streamOfType(probed, "video");
        const QJsonObject audio = streamOfType(probed, "audio");
        EXPECT_EQ(info.readFlag, 1);
        EXPECT_EQ(info.kind, c.kind);
        if (!video.isEmpty()) {
            EXPECT_EQ(info.width, uint32_t(video.value("width").toInt()));
            EXPECT_EQ(info.height, uint32_t(video.value("height").toInt()));
            EXPECT_NEAR(info.frameRate, rateOf(video.value("r_frame_rate").toString()), 1e-9);
            EXPECT_NEAR(info.duration, 2 * 27000000.0, 27000000.0 / 25);
            EXPECT_GT(info.videoDataSize, 0);
            EXPECT_EQ(info.can2vuy, 1); // 8-bit 4:2:0 with a decoder
            if (c.codec) {
                EXPECT_EQ(info.videoCodecType, c.codec);
            }
        } else {
            EXPECT_EQ(info.frameRate, 0);
            EXPECT_EQ(info.depth, 32);
        }
        if (!audio.isEmpty()) {
            const double seconds = audio.value("duration").toString().toDouble();
            EXPECT_NEAR(info.audioDuration, seconds * 27000000.0, 27000000.0 / 1000);
            EXPECT_GT(info.audioDataSize, 0);
        }
        if (!video.isEmpty() && audio.isEmpty()) {
            EXPECT_EQ(info.audioDataSize, 0);
        }
    }
    VimoMovieInfo late;
    ASSERT_EQ(VimoAccess::getVimoMovieInfo(&late, nullptr, path("late.mov")), 0);
    EXPECT_NEAR(late.audioStart, 27000000.0, 27000000.0 / 100);
    EXPECT_NEAR(late.audioDuration, 27000000.0, 27000000.0 / 100);
}

TEST_F(EncodingBridgeTest, BadInputGivesItsStatusAndALogLine)
{
    QStringList lines;
    const auto previous = Platform::setLogSink([&lines](const QString& text) { lines << text; });
    VimoMovieInfo info;
    EXPECT_EQ(VimoAccess::getVimoMovieInfo(&info, nullptr, path("missing.mov")), -43);
    const QString text = path("text.mov");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is no movie at all\n");
    file.close();
    EXPECT_EQ(VimoAccess::getVimoMovieInfo(&info, nullptr, text), -2048);
    Platform::setLogSink(previous);
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.join('\n').contains(path("missing.mov")));
    EXPECT_TRUE(lines.join('\n').contains(text));
}

TEST(VimoAccessCodes, TimeScalesAndCodecClasses)
{
    EXPECT_DOUBLE_EQ(VimoAccess::preciseTimeScale(2997), 2997.002997002997);
    EXPECT_DOUBLE_EQ(VimoAccess::preciseTimeScale(5994), 5994.005994005994);
    EXPECT_DOUBLE_EQ(VimoAccess::preciseTimeScale(23976), 23976.02397602398);
    EXPECT_DOUBLE_EQ(VimoAccess::preciseTimeScale(2500), 2500.0);
    EXPECT_DOUBLE_EQ(VimoAccess::preciseTimeScaleForVimoH264(30), 29.97002997002997);
    EXPECT_DOUBLE_EQ(VimoAccess::preciseTimeScaleForVimoH264(60), 59.94005994005994);
    EXPECT_DOUBLE_EQ(VimoAccess::preciseTimeScaleForVimoH264(24), 24.0);
    EXPECT_TRUE(VimoAccess::isHDVMediaType(fourCC("hdv1")));
    EXPECT_TRUE(VimoAccess::isHDVMediaType(fourCC("hdv7")));
    EXPECT_FALSE(VimoAccess::isHDVMediaType(fourCC("hdv8")));
    EXPECT_FALSE(VimoAccess::isHDVMediaType(fourCC("hdv0")));
    EXPECT_TRUE(VimoAccess::isOpenGOPMediaType(fourCC("hdv2")));
    EXPECT_TRUE(VimoAccess::isOpenGOPMediaType(fourCC("hdv3")));
    EXPECT_FALSE(VimoAccess::isOpenGOPMediaType(fourCC("hdv1")));
    EXPECT_TRUE(VimoAccess::isGenericHDMediaType(fourCC("avc1")));
    EXPECT_FALSE(VimoAccess::isGenericHDMediaType(fourCC("mp4v")));
}

// ---- AIFF export ----

TEST_F(EncodingBridgeTest, AiffOfEachSourceIsStereo48kHzOfExactLength)
{
    struct Case {
        const char* source;
        int64_t frames;
    } cases[] = {{"mono.wav", 48000}, {"surround.wav", 48000}, {"late.mov", 96000}, {"av.mov", 96000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const QString out = path(c.source) + QStringLiteral(".aif");
        CAiffFileWrapper wrapper(path(c.source), out);
        ASSERT_EQ(wrapper.encodeAiff(nullptr), 0);
        const QJsonObject audio = streamOfType(probe(out), "audio");
        EXPECT_EQ(audio.value("codec_name").toString(), "pcm_s16be");
        EXPECT_EQ(audio.value("sample_rate").toString(), "48000");
        EXPECT_EQ(audio.value("channels").toInt(), 2);
        EXPECT_EQ(audio.value("duration_ts").toVariant().toLongLong(), c.frames);
        EXPECT_EQ(QFileInfo(out).size(), 54 + c.frames * 4);
        // COMM comes right after the form type.
        const QByteArray head = [&] {
            QFile file(out);
            return file.open(QIODevice::ReadOnly) ? file.read(16) : QByteArray();
        }();
        EXPECT_EQ(head.mid(8, 8), QByteArray("AIFFCOMM"));
    }
    // Sound that starts a second in: the first second is silence, the second is not.
    QFile late(path("late.mov") + QStringLiteral(".aif"));
    ASSERT_TRUE(late.open(QIODevice::ReadOnly));
    const QByteArray samples = late.readAll().mid(54);
    EXPECT_EQ(samples.left(48000 * 4 - 400).count('\0'), 48000 * 4 - 400);
    EXPECT_LT(samples.mid(48000 * 4 + 400).count('\0'), samples.size() / 4);
}

TEST_F(EncodingBridgeTest, UnchangedSourceIsNotExportedAgainButATouchedOneIs)
{
    const QString out = path("stamp.aif");
    CAiffFileWrapper wrapper(path("mono.wav"), out);
    ASSERT_EQ(wrapper.encodeAiff(nullptr), 0);
    QByteArray stamp;
    ASSERT_EQ(QAVVimoGet1Resource(out, fourCC("AnER"), &stamp), 0);
    ASSERT_EQ(stamp.size(), 28);
    EXPECT_EQ(stamp.left(4), QByteArray("aPuP")); // 'PuPa' in little-endian host order
    int64_t size = 0;
    std::memcpy(&size, stamp.constData() + 20, 8);
    EXPECT_EQ(size, QFileInfo(path("mono.wav")).size());
    EXPECT_FALSE(CAiffFileWrapper::movieNeedsEncoding(path("mono.wav"), out));

    struct stat before {};
    ::stat(QFile::encodeName(out).constData(), &before);
    int calls = 0;
    ASSERT_EQ(wrapper.encodeAiff([&calls](QAVVimoMovie, int16_t, int16_t, int32_t, intptr_t) -> int16_t {
                  ++calls;
                  return 0;
              }),
              0);
    struct stat after {};
    ::stat(QFile::encodeName(out).constData(), &after);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);

    struct utimbuf times {1000000000, 1000000000};
    ASSERT_EQ(::utime(QFile::encodeName(path("mono.wav")).constData(), &times), 0);
    EXPECT_TRUE(CAiffFileWrapper::movieNeedsEncoding(path("mono.wav"), out));
}

TEST_F(EncodingBridgeTest, FailedOrCancelledExportLeavesNoFile)
{
    const QString out = path("cancel.aif");
    CAiffFileWrapper cancelled(path("av.mov"), out);
    EXPECT_EQ(cancelled.encodeAiff([](QAVVimoMovie, int16_t, int16_t, int32_t, intptr_t) -> int16_t { return 1; }), -2019);
    EXPECT_FALSE(QFileInfo::exists(out));
    EXPECT_FALSE(QFileInfo::exists(QAVVimoResourceSidePath(out)));

    CAiffFileWrapper missing(path("nothing.mov"), out);
    EXPECT_EQ(missing.encodeAiff(nullptr), -43);
    EXPECT_FALSE(QFileInfo::exists(out));

    // A movie without sound is refused before any file is made.
    Movie silent(path("plain.m2v"));
    CAIFFExportToFile exporter(silent.movie, path("clip.mov"), true);
    EXPECT_EQ(exporter.prepareStatus(), -2055);
    EXPECT_FALSE(QFileInfo::exists(path("clip.aif")));
    CAIFFExportToFile none(nullptr, path("clip.mov"), true);
    EXPECT_EQ(none.prepareStatus(), -2048);

    // Sound the exporter cannot read: the movie is not valid for it, through the audio asset's own call.
    const QString invalidOut = path("undecodable.aif");
    CAiffFileWrapper invalid(path("undecodable.mov"), invalidOut);
    EXPECT_EQ(invalid.encodeAiff(nullptr), -2010);
    EXPECT_FALSE(QFileInfo::exists(invalidOut));
    EXPECT_FALSE(QFileInfo::exists(QAVVimoResourceSidePath(invalidOut)));

    // A target in a folder that does not exist: nothing is made anywhere.
    Movie sound(path("mono.wav"));
    CAIFFExportToFile nowhere(sound.movie, path("missing/clip.mov"), true);
    EXPECT_EQ(nowhere.prepareStatus(), -43);
    EXPECT_TRUE(nowhere.GetSpec().isEmpty());
    EXPECT_EQ(nowhere.Convert(0, QAVVimoGetMovieDuration(sound.movie), false, nullptr), -43);
    EXPECT_FALSE(QFileInfo::exists(path("missing")));
}

TEST_F(EncodingBridgeTest, ExportWithExtensionFlagWritesTheAifBesideTheTarget)
{
    Movie movie(path("mono.wav"));
    QString out = path("clip.mov");
    ASSERT_EQ(MPEGVimo2AIFF(out, movie.movie, 0, QAVVimoGetMovieDuration(movie.movie), true, nullptr, false), 0);
    EXPECT_EQ(out, path("clip.aif"));
    EXPECT_TRUE(QFileInfo::exists(path("clip.aif")));
    EXPECT_FALSE(QFileInfo::exists(path("clip.mov"))) << "the target made only to name the output goes again";
    uint32_t type = 0, creator = 0;
    ASSERT_TRUE(QAVVimoGetFileTypeAndCreator(out, &type, &creator));
    EXPECT_EQ(type, EncodingBridge::kTypeAIFF);
    EXPECT_EQ(creator, EncodingBridge::kCreatorZIDO);
}

TEST_F(EncodingBridgeTest, SizeEstimates)
{
    Movie sound(path("mono.wav"));
    const int64_t second = QAVVimoGetMovieTimeScale(sound.movie);
    EXPECT_EQ(GetAIFFFileSize(sound.movie, second), 192000u);
    EXPECT_EQ(GetAIFFFileSize(sound.movie, 0), 0u);
    EXPECT_EQ(GetMaxMPEG2FileSize(sound.movie, second, 8000000), 0u); // no video

    Movie video(path("plain.m2v"));
    const int64_t scale = QAVVimoGetMovieTimeScale(video.movie);
    EXPECT_EQ(GetMaxMPEG2FileSize(video.movie, scale, 8000000), 1000000u);
    EXPECT_EQ(GetMaxMPEG2FileSize(video.movie, 1, 1), 1u);
    EXPECT_EQ(GetAIFFFileSize(video.movie, scale), 0u); // no sound: never refused for space
}

// ---- output files ----

TEST(OutputFiles, EndCodeRepair)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("stream.m2v");
    ASSERT_EQ(DeleteOldCreateNewFile(file, EncodingBridge::kCreatorZIDO, EncodingBridge::kTypeMPEG), 0);
    ASSERT_EQ(WriteEndOfSequence(file), 0);
    auto contents = [&file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    EXPECT_EQ(contents(), QByteArray::fromHex("000001b7"));

    struct Case {
        QByteArray bytes;
        QByteArray expected;
    } cases[] = {
        {QByteArray::fromHex("000001b3aa000001b7") + QByteArray(2048, '\0'), QByteArray::fromHex("000001b3aa000001b7")},
        {QByteArray::fromHex("000001b7"), QByteArray::fromHex("000001b7")},
        {QByteArray::fromHex("000001b7ffb7") + QByteArray(10, '\0'), QByteArray::fromHex("000001b7ffb7") + QByteArray(10, '\0')},
        {QByteArray(100, '\0'), QByteArray(100, '\0')},
    };
    for (const Case& c : cases) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        ASSERT_EQ(CutOffZerosAfterEndSequence(file, 0), 0);
        EXPECT_EQ(contents(), c.expected);
    }
}

TEST(OutputFiles, AppendContinuesAtTheEndAndNewFilesAreMPEG)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("out.m2v");
    int64_t position = 0;
    {
        COutputFile out(file, EncodingBridge::kCreatorZIDO, EncodingBridge::kTypeMPEG, false, 0, &position);
        ASSERT_TRUE(out.IsOutputFileValid());
        ASSERT_EQ(out.WriteToOutputFile("abcd", 4), 0);
        EXPECT_EQ(position, 4);
    }
    {
        COutputFile out(file, EncodingBridge::kCreatorZIDO, EncodingBridge::kTypeMPEG, true, 0, &position);
        ASSERT_EQ(out.WriteToOutputFile("ef", 2), 0);
        EXPECT_EQ(position, 6);
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("abcdef"));
    uint32_t type = 0, creator = 0;
    ASSERT_TRUE(QAVVimoGetFileTypeAndCreator(file, &type, &creator));
    EXPECT_EQ(type, EncodingBridge::kTypeMPEG);
    EXPECT_EQ(creator, EncodingBridge::kCreatorZIDO);
    // Recreating drops the old file's resources.
    ASSERT_EQ(QAVVimoAddResource(file, fourCC("inWo"), "x", EncodingBridge::kCreatorZIDO, EncodingBridge::kTypeMPEG), 0);
    ASSERT_EQ(DeleteOldCreateNewFile(file, EncodingBridge::kCreatorZIDO, EncodingBridge::kTypeMPEG), 0);
    EXPECT_NE(QAVVimoGet1Resource(file, fourCC("inWo"), nullptr), 0);
}

TEST(OutputFiles, CreatedFilesFollowTheUmaskAndAreNeverExecutable)
{
    QTemporaryDir dir;
    for (const mode_t mask : {mode_t(0), mode_t(022), mode_t(077)}) {
        const mode_t old = ::umask(mask);
        const QString file = dir.filePath(QStringLiteral("f%1").arg(mask));
        const int16_t status = DeleteOldCreateNewFile(file, EncodingBridge::kCreatorZIDO, EncodingBridge::kTypeMPEG);
        ::umask(old);
        ASSERT_EQ(status, 0);
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
    }
}

TEST(OutputFiles, FreeSpaceIsReadWithoutMakingAFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("not-there.aif");
    uint64_t freeBytes = 0;
    ASSERT_EQ(GetFreeDiscSpace(file, &freeBytes), 0);
    EXPECT_GT(freeBytes, 0u);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(GetFreeDiscSpace(dir.filePath("no/such/folder/x"), &freeBytes), -43);
}

// ---- encoder defaults ----

TEST(EncoderDefaults, EmbedFlagIsTheLowByteOfTheKey)
{
    EXPECT_STREQ(DVDEncoderDefaults::encoderVersionCString(), M2V::Encoder::version());
    EXPECT_FALSE(DVDEncoderDefaults(QString()).embedVersionInUserData());
    QTemporaryDir dir;
    struct Case {
        const char* value;
        bool expected;
    } cases[] = {{"1", true}, {"0", false}, {"256", false}, {"257", true}};
    for (const Case& c : cases) {
        const QString xml = dir.filePath("DVD.xml");
        const QString plist = dir.filePath("DVD.plist");
        QFile f(xml);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                           "<key>EmbedVersionInUserData</key><integer>") +
                c.value + "</integer></dict></plist>\n");
        f.close();
        // Authored as a binary list by an independent tool.
        ASSERT_TRUE(run(QStringLiteral("plistutil"), {"-i", xml, "-o", plist, "-f", "bin"}));
        EXPECT_EQ(DVDEncoderDefaults(plist).embedVersionInUserData(), c.expected) << c.value;
    }
    QTemporaryDir empty;
    QFile f(empty.filePath("DVD.plist"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>");
    f.close();
    EXPECT_FALSE(DVDEncoderDefaults(empty.filePath("DVD.plist")).embedVersionInUserData());
}

// ---- movie utilities ----

TEST_F(EncodingBridgeTest, TrackTestsForDVAndRenderedVideo)
{
    // DV in a raw stream (FFmpeg gives no tag) and in a QuickTime file (tag 'dvcp').
    ASSERT_TRUE(ffmpeg(lavfi(QStringLiteral("testsrc=s=720x480:r=30000/1001:d=0.2")) +
                       QStringList{"-c:v", "dvvideo", "-pix_fmt", "yuv411p", path("ntsc.dv")}));
    ASSERT_TRUE(ffmpeg(lavfi(QStringLiteral("testsrc=s=720x576:r=25:d=0.2")) +
                       QStringList{"-c:v", "dvvideo", "-pix_fmt", "yuv420p", path("pal_dv.mov")}));
    EXPECT_EQ(probe(path("pal_dv.mov")).value("streams").toArray()[0].toObject().value("codec_tag_string").toString(),
              QStringLiteral("dvcp"));
    for (const char* name : {"ntsc.dv", "pal_dv.mov"}) {
        Movie dv(path(name));
        EXPECT_TRUE(MovieIsDV(dv.movie)) << name;
        // A disabled DV track still makes a DV movie, but no longer a rendered one.
        QAVVimoSetTrackEnabled(dv.movie, QAVVimoGetMovieIndTrack(dv.movie, 1), false);
        EXPECT_TRUE(MovieIsDV(dv.movie)) << name;
        EXPECT_FALSE(IsMovieRendered(dv.movie)) << name;
    }
    Movie h264(path("av.mov")), m2v(path("plain.m2v")), sound(path("mono.wav"));
    EXPECT_FALSE(MovieIsDV(h264.movie));
    EXPECT_FALSE(MovieIsDV(m2v.movie));
    EXPECT_FALSE(MovieIsDV(nullptr));
    EXPECT_TRUE(IsMovieRendered(h264.movie));
    EXPECT_TRUE(IsMovieRendered(m2v.movie));
    EXPECT_FALSE(IsMovieRendered(sound.movie));
    EXPECT_FALSE(IsMovieRendered(nullptr));
}

TEST_F(EncodingBridgeTest, MovieCopyIsWholeAndIndependent)
{
    Movie source(path("av.mov"));
    const int64_t whole = QAVVimoGetMovieDuration(source.movie);
    EXPECT_EQ(MakeMovieCopy(nullptr, 0, 0), nullptr);
    for (const int64_t duration : {int64_t(0), int64_t(-1), whole}) {
        QAVVimoMovie copy = MakeMovieCopy(source.movie, 0, duration);
        ASSERT_NE(copy, nullptr) << duration;
        EXPECT_EQ(QAVVimoGetMovieDuration(copy), whole);
        EXPECT_EQ(QAVVimoGetMovieTrackCount(copy), QAVVimoGetMovieTrackCount(source.movie));
        EXPECT_EQ(QAVVimoGetMoviePath(copy), path("av.mov"));
        // Disabling a track of the copy leaves the source as it was.
        QAVVimoSetTrackEnabled(copy, QAVVimoGetMovieIndTrack(copy, 1), false);
        EXPECT_FALSE(QAVVimoGetTrackEnabled(copy, QAVVimoGetMovieIndTrack(copy, 1)));
        EXPECT_TRUE(QAVVimoGetTrackEnabled(source.movie, QAVVimoGetMovieIndTrack(source.movie, 1)));
        QAVVimoDisposeMovie(copy);
    }
    // A part of the movie is refused with a log line rather than answered with the whole.
    QStringList lines;
    auto previous = Platform::setLogSink([&](const QString& text) { lines << text; });
    EXPECT_EQ(MakeMovieCopy(source.movie, 1, whole / 2), nullptr);
    Platform::setLogSink(previous);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(path("av.mov")));
}

TEST_F(EncodingBridgeTest, DisableMarkerTracksLeavesPictureAndSound)
{
    const QString meta = path("chapters.txt");
    QFile file(meta);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=One\n");
    file.close();
    ASSERT_TRUE(ffmpeg(lavfi(QStringLiteral("testsrc=s=64x48:r=25:d=1")) + lavfi(QStringLiteral("sine=d=1")) +
                       QStringList{"-i", meta, "-map", "0", "-map", "1", "-map_chapters", "2", "-c:v", "libx264",
                                   "-c:a", "pcm_s16le", path("chaptered.mov")}));
    Movie movie(path("chaptered.mov"));
    int text = 0;
    EXPECT_EQ(DisableMarkerTracks(movie.movie), 0);
    for (int32_t i = 1; i <= QAVVimoGetMovieTrackCount(movie.movie); ++i) {
        QAVVimoTrack track = QAVVimoGetMovieIndTrack(movie.movie, i);
        const bool isText = QAVVimoGetMediaHandlerType(track) == fourCC("text");
        text += isText;
        EXPECT_EQ(QAVVimoGetTrackEnabled(movie.movie, track), !isText) << i;
    }
    EXPECT_EQ(text, 1);
    EXPECT_EQ(DisableMarkerTracks(nullptr), 0);
}

TEST(OutputFiles, ItemsNamedByURL)
{
    QTemporaryDir dir;
    const QUrl file = QUrl::fromLocalFile(dir.filePath("a.m2v"));
    const QUrl folder = QUrl::fromLocalFile(dir.filePath("sub"));
    QString ref;
    EXPECT_EQ(FURLMakeFSRefWithCFURL(file, &ref), -43);
    EXPECT_EQ(FURLCreateFileWithCFURL(file, EncodingBridge::kTypeMPEG, EncodingBridge::kCreatorZIDO, &ref), 0);
    EXPECT_EQ(ref, dir.filePath("a.m2v"));
    EXPECT_EQ(FURLCreateFileWithCFURL(file, 0, 0, &ref), -48); // exists: callers take it as it is
    EXPECT_EQ(FURLMakeFSRefWithCFURL(file, &ref), 0);
    EXPECT_EQ(FURLCreateDirectoryWithCFURL(folder, &ref), 0);
    EXPECT_TRUE(QFileInfo(dir.filePath("sub")).isDir());
    EXPECT_EQ(FURLCreateDirectoryWithCFURL(folder, &ref), -48);
    EXPECT_EQ(FURLCreateFileWithCFURL(QUrl(), 0, 0, &ref), -50);
    EXPECT_EQ(FURLCreateFileWithCFURL(QUrl("http://example.invalid/x"), 0, 0, &ref), -108);
    EXPECT_EQ(FURLCreateDirectoryWithCFURL(QUrl::fromLocalFile(dir.filePath("none/x")), &ref), -43);
    EXPECT_EQ(CoreUtilsFactory::coreUtilsVersion(), 10);
    EXPECT_EQ(DVDUtilsFactory::DVDUtilsVersion(), 10);
}
