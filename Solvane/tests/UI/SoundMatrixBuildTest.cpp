// The sound of every kind a user has reaches the disc as the source plays it. Sounds made by ffmpeg at
// test time (lavfi's sine), each a tone that starts at a known time after silence, are imported through
// the asset folder as a movie's sound or as sound files placed on a track's audio row beside an MPEG-2
// video, and built through the Build command's compiler entry (the encoder servers running) into an
// NTSC DVD and an HD DVD. ffprobe and ffmpeg judge each title against its case and against the source as
// ffmpeg plays it: the sound stream's format, channels and rate (what the program chose: LPCM 48 kHz
// stereo for PCM, AAC and MP3, more channels mixed down; AC-3 and MPEG-1 layer II files as they are), the
// sound's end (the source's, cut at the title's end), silence before the tone and after a shorter sound,
// and the tone's onset at the source's time. What the program cannot take is refused at import, named.
// docs/media-pipeline.md ("A title's sound") lists what each kind becomes.
#include "../Compiler/OpenProjectTestSupport.h"
#include "EncodedBuildFixture.h"
#include "EncoderServersSupport.h"
#include "MediaJudgeSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"

#include "Compiler/CompilerInterface.h"
#include "Compiler/DVDCompilerInterface.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "HDCompiler/HDDVDCompilerInterface.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAssetImportError.h"
#include "ErrorManagement/DVDErrorContext.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

using namespace CompilerTest;

namespace {

constexpr int kSoundJudgeRate = 48000; // the disc's sound decoded to one channel at this rate

// What a tool printed on its standard output alone.
QByteArray soundToolOutput(const QStringList& arguments, const QString& program = QStringLiteral("ffmpeg"))
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(120000) || tool.exitCode() != 0)
        return {};
    return tool.readAllStandardOutput();
}

double soundStreamStart(const QString& file, const char* stream)
{
    const QByteArray out = soundToolOutput({"-v", "error", "-select_streams", QString::fromLatin1(stream), "-show_entries",
                                            "stream=start_time", "-of", "csv=p=0", file},
                                           QStringLiteral("ffprobe"));
    return out.trimmed().split('\n').value(0).split(',').value(0).trimmed().toDouble();
}

// A file's sound as the title plays it: its samples mixed to one channel, and where they start, in
// seconds from the file's first picture (0 for a file without pictures).
struct HeardSound {
    std::vector<int16_t> samples;
    double lead = 0;
    double end() const { return lead + double(samples.size()) / kSoundJudgeRate; }
    // RMS of the samples between two times from the first picture; -1 outside the sound.
    double rms(double from, double to) const
    {
        const int64_t a = std::max<int64_t>(0, std::llround((from - lead) * kSoundJudgeRate));
        const int64_t b = std::min<int64_t>(int64_t(samples.size()), std::llround((to - lead) * kSoundJudgeRate));
        double sum = 0;
        for (int64_t i = a; i < b; ++i)
            sum += double(samples[size_t(i)]) * samples[size_t(i)];
        return b > a ? std::sqrt(sum / double(b - a)) : -1.0;
    }
    // The level that the share `part` of the samples' magnitudes between two times stay under.
    double percentile(double from, double to, double part) const
    {
        const int64_t a = std::max<int64_t>(0, std::llround((from - lead) * kSoundJudgeRate));
        const int64_t b = std::min<int64_t>(int64_t(samples.size()), std::llround((to - lead) * kSoundJudgeRate));
        if (b <= a)
            return -1.0;
        std::vector<int> magnitudes;
        for (int64_t i = a; i < b; ++i)
            magnitudes.push_back(std::abs(int(samples[size_t(i)])));
        const auto at = magnitudes.begin() + std::min<int64_t>(int64_t(double(b - a) * part), b - a - 1);
        std::nth_element(magnitudes.begin(), at, magnitudes.end());
        return *at;
    }
    // The first time (from the first picture) where 10 ms of sound reach a quarter of the loudest 10 ms.
    double onset() const
    {
        const int64_t window = kSoundJudgeRate / 100;
        double loudest = 0;
        std::vector<double> levels;
        for (int64_t i = 0; i + window <= int64_t(samples.size()); i += window) {
            double sum = 0;
            for (int64_t k = i; k < i + window; ++k)
                sum += double(samples[size_t(k)]) * samples[size_t(k)];
            levels.push_back(std::sqrt(sum / double(window)));
            loudest = std::max(loudest, levels.back());
        }
        for (size_t i = 0; i < levels.size(); ++i)
            if (levels[i] >= loudest / 4 && loudest > 100)
                return lead + double(i) * 0.01;
        return -1;
    }
};

HeardSound heardSound(const QString& file, const char* stream = "a:0")
{
    HeardSound heard;
    const QByteArray pcm = soundToolOutput({"-v", "error", "-i", file, "-map", QStringLiteral("0:") + QLatin1String(stream),
                                            "-f", "s16le", "-ac", "1", "-ar", QString::number(kSoundJudgeRate), "-"});
    heard.samples.resize(size_t(pcm.size() / 2));
    if (!heard.samples.empty())
        std::memcpy(heard.samples.data(), pcm.constData(), heard.samples.size() * 2);
    const bool hasVideo = !soundToolOutput({"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=index", "-of",
                                            "csv=p=0", file},
                                           QStringLiteral("ffprobe"))
                               .trimmed()
                               .isEmpty();
    // A sound file plays from its first decoded sample (an MP3's start time counts the encoder delay that
    // its decoder drops).
    heard.lead = hasVideo ? soundStreamStart(file, stream) - soundStreamStart(file, "v:0") : 0.0;
    return heard;
}

// One medium of the matrix: a movie with its sound, or a sound file placed on a track beside an MPEG-2
// video of 2.002 s (60 pictures at 29.97), and what the title's sound must be.
struct SoundCase {
    const char* name;   // the file's name; its extension names the container
    QStringList make;   // ffmpeg's arguments before the output file
    bool movie;         // a movie (its sound goes with it) or a sound file placed on the track's first audio row
    double placedAt;    // a sound file's place on the track, seconds
    double toneAt;      // the tone's onset, seconds from the title's start
    double soundEnd;    // the source's end, seconds from the title's start (the title's sound is cut at the title's end)
    const char* codec;  // the title's sound as ffprobe names it
    int channels;
    int rate;
};

constexpr double kTitleSeconds = 60 * 1001 / 30000.0; // every title of the matrix: 60 pictures at 29.97

// A movie's pictures (2.002 s) as ffmpeg input arguments, then its sound's inputs, then the codecs.
QStringList soundMovie(const QStringList& sound, const QStringList& codecs)
{
    return QStringList{"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30000/1001:duration=2.002"} + sound + codecs;
}

// A tone of `seconds` at `rate` that starts after `silence` seconds, as lavfi input arguments.
QStringList soundTone(double seconds, int rate, double silence)
{
    return {"-f", "lavfi", "-i",
            QStringLiteral("sine=frequency=1000:sample_rate=%1:duration=%2,volume=enable='lt(t,%3)':volume=0")
                .arg(rate)
                .arg(seconds)
                .arg(silence)};
}

class SoundBuildFixture : public EncodedBuildFixture {
protected:
    QString make(const QString& name, const QStringList& arguments)
    {
        const QString path = media.filePath(name);
        const ToolRun made = runMerged(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + arguments + QStringList{path});
        EXPECT_EQ(made.exitCode, 0) << name.toStdString() << ": " << made.output.toStdString();
        return path;
    }

    // The MPEG-2 video the sound files are placed beside: 60 pictures at 29.97, used as it is.
    QString pictures()
    {
        if (m2v.isEmpty())
            m2v = make(QStringLiteral("pictures.m2v"),
                       {"-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001", "-frames:v", "60", "-c:v",
                        "mpeg2video", "-g", "15", "-bf", "2", "-b:v", "4M", "-maxrate", "8M", "-bufsize", "1835k",
                        "-aspect", "4:3", "-f", "mpeg2video"});
        return m2v;
    }

    // The cases' media made, each put on a track of its own of a new NTSC project (HD DVD when asked),
    // in order, and built into target by the Build command's compiler entry: the build's answer.
    uint32_t buildCases(const std::vector<SoundCase>& cases, const QString& target, bool hd)
    {
        DiscFixture f;
        DVDProject& p = *f.project;
        DVDDiskInterface disc(p);
        disc.setNTSC(1);
        if (hd)
            EXPECT_TRUE(disc.setDVDStandardVersion(2));
        endTurn();
        const uint64_t second = disc.getDVDTimePerSecond();
        DVDOID video = 0;
        for (const SoundCase& c : cases) {
            const QString file = make(QString::fromLatin1(c.name), c.make);
            if (c.movie) {
                const PlacedMovie placed = placeMovieOnNewTrack(p, file);
                EXPECT_TRUE(isValidOID(placed.video) && isValidOID(placed.sound)) << c.name;
                continue;
            }
            if (!isValidOID(video))
                video = importAsset(p, pictures());
            const DVDOID sound = importAsset(p, file);
            const DVDOID track = newMovieTrack(p, QString::fromLatin1(c.name), video);
            EXPECT_TRUE(isValidOID(DVDStreamInterface(p).newStreamClipAt(DVDTrackInterface(p).getTrackAudioStreamID(track, 0),
                                                                         sound, uint64_t(std::llround(c.placedAt * double(second))))))
                << c.name;
            endTurn();
        }
        if (HasFailure())
            return ~0u;
        return buildDisc(f.project, target, hd);
    }

    // The title of the n-th track (from 1): each track is a title set of its own.
    static QString titleFile(const QString& target, int n, bool hd)
    {
        return hd ? QStringLiteral("%1/HVDVD_TS/HV%2T01.EVO").arg(target).arg(n, 3, 10, QLatin1Char('0'))
                  : QStringLiteral("%1/VIDEO_TS/VTS_%2_1.VOB").arg(target).arg(n, 2, 10, QLatin1Char('0'));
    }

    // The title's sound judged against its case and against its source as ffmpeg plays it (a sound file
    // from where it is placed on the track).
    void expectSoundOf(const SoundCase& c, const QString& title, bool hd)
    {
        SCOPED_TRACE(std::string(c.name) + " in " + title.toStdString());
        ASSERT_TRUE(QFile::exists(title)) << buildLog().toStdString();
        const auto entries = streamEntries(title, "a:0", "codec_name,channels,sample_rate");
        EXPECT_EQ(entries.value(QStringLiteral("codec_name")), QLatin1String(c.codec));
        EXPECT_EQ(entries.value(QStringLiteral("channels")).toInt(), c.channels);
        EXPECT_EQ(entries.value(QStringLiteral("sample_rate")).toInt(), c.rate);

        // More channels than the disc's stereo LPCM holds are mixed down, and the build log says so.
        const QString sourceFile = media.filePath(QString::fromLatin1(c.name));
        const int sourceChannels = streamEntries(sourceFile, "a:0", "channels").value(QStringLiteral("channels")).toInt();
        if (sourceChannels > c.channels) {
            const QString said = QStringLiteral("\"%1\" has %2 channels of sound: the disc gets them mixed down to stereo")
                                     .arg(QLatin1String(c.name))
                                     .arg(sourceChannels);
            EXPECT_TRUE(buildLog().contains(said)) << said.toStdString() << "\n" << buildLog().toStdString();
        }
        const HeardSound source = heardSound(sourceFile);
        const double place = c.movie ? 0.0 : c.placedAt;
        const double sourceOnset = source.onset() + place;
        const double sourceEnd = source.end() + place;
        // The fixture holds what the case says (an MP3's encoder delay moves its tone by up to 30 ms).
        ASSERT_NEAR(sourceOnset, c.toneAt, 0.04) << "the source's tone";
        ASSERT_NEAR(sourceEnd, c.soundEnd, 0.05) << "the source's end";
        const double end = std::min(sourceEnd, kTitleSeconds);

        const HeardSound heard = heardSound(title);
        ASSERT_FALSE(heard.samples.empty());
        // The tone's level where it plays; silence before it, and after the source's end.
        const double level = heard.rms(c.toneAt + 0.1, c.toneAt + 0.4);
        ASSERT_GT(level, 100.0) << "no tone after " << c.toneAt << " s";
        EXPECT_NEAR(heard.onset(), sourceOnset, 0.02) << "the tone's onset against the source's, " << sourceOnset << " s";
        // ffmpeg reads one word of each HD DVD LPCM packet's header as a sample (a click of about 2,000
        // every packet, an RMS of about 90 over silence): the HD DVD's silence is judged without them,
        // by the level that nine samples in ten stay under.
        const bool clicks = hd && QLatin1String(c.codec) == QLatin1String("pcm_dvd");
        const auto quiet = [&](double from, double to) { return clicks ? heard.percentile(from, to, 0.9) : heard.rms(from, to); };
        EXPECT_LT(quiet(0.02, sourceOnset - 0.04), level / 50) << "sound before the tone";
        for (double t = sourceOnset + 0.05; t + 0.05 <= end - 0.03; t += 0.1)
            EXPECT_GT(heard.rms(t, t + 0.05), level / 2) << "the tone at " << t << " s";
        // The sound runs to the source's end, cut at the title's end; past the source's end nothing is
        // heard.
        EXPECT_GE(heard.end(), end - 0.035) << "the title's sound ends at " << heard.end() << " s, the source's at "
                                            << sourceEnd << " s";
        EXPECT_LE(heard.end(), kTitleSeconds + 0.04) << "the title's sound ends at " << heard.end() << " s";
        if (end < kTitleSeconds - 0.1 && heard.end() > end + 0.06)
            EXPECT_LT(quiet(end + 0.04, heard.end()), level / 50) << "sound past the source's end";
    }

    void expectMatrix(const std::vector<SoundCase>& cases, bool hd)
    {
        QTemporaryDir target;
        ASSERT_EQ(buildCases(cases, target.path(), hd), 0u) << buildLog().toStdString();
        for (size_t i = 0; i < cases.size(); ++i)
            expectSoundOf(cases[i], titleFile(target.path(), int(i + 1), hd), hd);
        if (!hd)
            expectPlayerTakesDisc(target.path());
    }

    QString m2v;
};

const QStringList kH264 = {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};

// The sound that lasts to the title's end: a sound file beside the pictures and a movie's own sound.
std::vector<SoundCase> titleEndCases()
{
    return {
        {"to the end.ac3", soundTone(2.002, 48000, 0.5) + QStringList{"-ac", "2", "-c:a", "ac3", "-b:a", "192k"}, false, 0,
         0.5, kTitleSeconds, "ac3", 2, 48000},
        {"to the end.wav", soundTone(2.002, 48000, 0.5) + QStringList{"-ac", "2", "-c:a", "pcm_s16le"}, false, 0, 0.5,
         kTitleSeconds, "pcm_dvd", 2, 48000},
        {"to the end.mp4", soundMovie(soundTone(2.002, 48000, 0.5), kH264 + QStringList{"-c:a", "aac"}), true, 0, 0.5,
         kTitleSeconds, "pcm_dvd", 2, 48000},
    };
}

// The sound of movies, each in a container that takes it: codecs, rates, channel counts, and a sound
// shorter, longer and later than the pictures.
std::vector<SoundCase> movieCases()
{
    const QStringList mpeg4 = {"-c:v", "mpeg4", "-q:v", "4"};
    return {
        {"pcm16 44k mono.mov", soundMovie(soundTone(2.002, 44100, 0.5), kH264 + QStringList{"-ac", "1", "-c:a", "pcm_s16be"}),
         true, 0, 0.5, kTitleSeconds, "pcm_dvd", 2, 48000},
        {"pcm24 96k 8ch.mov", soundMovie(soundTone(2.002, 96000, 0.5), kH264 + QStringList{"-ac", "8", "-c:a", "pcm_s24le"}),
         true, 0, 0.5, kTitleSeconds, "pcm_dvd", 2, 48000},
        {"ac3 5.1.mov", soundMovie(soundTone(2.002, 48000, 0.5), kH264 + QStringList{"-ac", "6", "-c:a", "ac3", "-b:a", "384k"}),
         true, 0, 0.5, kTitleSeconds, "pcm_dvd", 2, 48000},
        {"mp3.avi", soundMovie(soundTone(2.002, 44100, 0.5), mpeg4 + QStringList{"-ac", "2", "-c:a", "libmp3lame", "-b:a", "128k"}),
         true, 0, 0.5, kTitleSeconds, "pcm_dvd", 2, 48000},
        {"aac 32k.mp4", soundMovie(soundTone(2.002, 32000, 0.5), kH264 + QStringList{"-ac", "1", "-c:a", "aac"}), true, 0,
         0.5, kTitleSeconds, "pcm_dvd", 2, 48000},
        {"shorter.mp4", soundMovie(soundTone(1.0, 48000, 0.3), kH264 + QStringList{"-c:a", "aac"}), true, 0, 0.3, 1.0,
         "pcm_dvd", 2, 48000},
        {"longer.mp4", soundMovie(soundTone(3.0, 48000, 0.5), kH264 + QStringList{"-c:a", "aac"}), true, 0, 0.5,
         3.0, "pcm_dvd", 2, 48000},
        {"late.mp4", soundMovie(QStringList{"-itsoffset", "0.5"} + soundTone(1.5, 48000, 0.3), kH264 + QStringList{"-c:a", "aac"}),
         true, 0, 0.8, 2.0, "pcm_dvd", 2, 48000},
    };
}

// Sound files placed on the track's first audio row beside the pictures: WAVE, AIFF, AC-3, AAC and MP3,
// at every rate and channel count, and a sound shorter, longer and placed later than the pictures.
std::vector<SoundCase> soundFileCases()
{
    return {
        {"pcm16 32k mono.wav", soundTone(2.002, 32000, 0.5) + QStringList{"-ac", "1", "-c:a", "pcm_s16le"}, false, 0, 0.5,
         kTitleSeconds, "pcm_dvd", 2, 48000},
        {"pcm24 48k.wav", soundTone(2.002, 48000, 0.5) + QStringList{"-ac", "2", "-c:a", "pcm_s24le"}, false, 0, 0.5,
         kTitleSeconds, "pcm_dvd", 2, 48000},
        {"pcm24 96k 8ch.wav", soundTone(2.002, 96000, 0.5) + QStringList{"-ac", "8", "-c:a", "pcm_s24le"}, false, 0, 0.5,
         kTitleSeconds, "pcm_dvd", 2, 48000},
        {"pcm16 44k.aiff", soundTone(2.002, 44100, 0.5) + QStringList{"-ac", "2", "-c:a", "pcm_s16be"}, false, 0, 0.5,
         kTitleSeconds, "pcm_dvd", 2, 48000},
        {"2.0.ac3", soundTone(2.002, 48000, 0.5) + QStringList{"-ac", "2", "-c:a", "ac3", "-b:a", "192k"}, false, 0, 0.5,
         kTitleSeconds, "ac3", 2, 48000},
        {"5.1.ac3", soundTone(2.002, 48000, 0.5) + QStringList{"-ac", "6", "-c:a", "ac3", "-b:a", "384k"}, false, 0, 0.5,
         kTitleSeconds, "ac3", 6, 48000},
        {"aac.m4a", soundTone(2.002, 44100, 0.5) + QStringList{"-ac", "2", "-c:a", "aac"}, false, 0, 0.5, kTitleSeconds,
         "pcm_dvd", 2, 48000},
        {"mp3 48k.mp3", soundTone(2.002, 48000, 0.5) + QStringList{"-ac", "2", "-c:a", "libmp3lame", "-b:a", "192k"}, false, 0,
         0.5, kTitleSeconds, "pcm_dvd", 2, 48000},
        {"shorter.ac3", soundTone(1.0, 48000, 0.3) + QStringList{"-ac", "2", "-c:a", "ac3", "-b:a", "192k"}, false, 0, 0.3,
         1.0, "ac3", 2, 48000},
        {"longer.wav", soundTone(3.0, 48000, 0.5) + QStringList{"-ac", "2", "-c:a", "pcm_s16le"}, false, 0, 0.5,
         3.0, "pcm_dvd", 2, 48000},
        {"placed late.wav", soundTone(1.5, 48000, 0.3) + QStringList{"-ac", "2", "-c:a", "pcm_s16le"}, false, 0.5, 0.8, 2.0,
         "pcm_dvd", 2, 48000},
        {"float 48k.wav", soundTone(2.002, 48000, 0.5) + QStringList{"-ac", "2", "-c:a", "pcm_f32le"}, false, 0, 0.5,
         kTitleSeconds, "pcm_dvd", 2, 48000},
        {"8 bit.wav", soundTone(2.002, 48000, 0.5) + QStringList{"-ac", "2", "-c:a", "pcm_u8"}, false, 0, 0.5,
         kTitleSeconds, "pcm_dvd", 2, 48000},
        {"layer 2.mp2", soundTone(2.002, 48000, 0.5) + QStringList{"-ac", "2", "-c:a", "mp2", "-b:a", "224k"}, false, 0, 0.5,
         kTitleSeconds, "mp2", 2, 48000},
    };
}

// The cases of `from` named in `names`, in that order: the matrix is built in parts, a disc each, so that
// its suites run side by side.
std::vector<SoundCase> namedCases(const std::vector<SoundCase>& from, std::initializer_list<const char*> names)
{
    std::vector<SoundCase> cases;
    for (const char* name : names)
        for (const SoundCase& c : from)
            if (QByteArray(c.name) == name)
                cases.push_back(c);
    EXPECT_EQ(cases.size(), names.size());
    return cases;
}

class SoundMatrixMovies : public SoundBuildFixture {};
class SoundMatrixMovieTimes : public SoundBuildFixture {};
class SoundMatrixWaveFiles : public SoundBuildFixture {};
class SoundMatrixCodedFiles : public SoundBuildFixture {};
class SoundMatrixHDMovies : public SoundBuildFixture {};
class SoundMatrixHDFiles : public SoundBuildFixture {};

class SoundTitleEndBuild : public SoundBuildFixture {};

} // namespace

// Every SD title lost about 0.3 s of its sound at its end: the title's multiplexing ended with the
// video's last pack. The sound now runs to the title's end, on the DVD as on the HD DVD; the disc's cells
// and VOBUs cover it, and libdvdnav plays it.
TEST_F(SoundTitleEndBuild, TheSoundRunsToTheTitlesEnd)
{
    for (const bool hd : {false, true}) {
        SCOPED_TRACE(hd ? "HD DVD" : "DVD-Video");
        QTemporaryDir target;
        const std::vector<SoundCase> cases = titleEndCases();
        ASSERT_EQ(buildCases(cases, target.path(), hd), 0u) << buildLog().toStdString();
        for (size_t i = 0; i < cases.size(); ++i)
            expectSoundOf(cases[i], titleFile(target.path(), int(i + 1), hd), hd);
        if (hd)
            continue;
        expectPlayerTakesDisc(target.path());
        // The title as libdvdnav plays it, its blocks dumped: the sound to the end.
        const QString player = builtDiscTool(QStringLiteral("SolvaneDvdNavPlay"));
        if (player.isEmpty())
            continue;
        const QString dump = media.filePath(QStringLiteral("played.vob"));
        const ToolRun played = runMerged(player, {"--title", "1", "--dump", dump, target.path()});
        ASSERT_EQ(played.exitCode, 0) << played.output.toStdString();
        const HeardSound heard = heardSound(dump);
        EXPECT_GE(heard.end(), kTitleSeconds - 0.035) << "the played title's sound ends at " << heard.end() << " s";
        EXPECT_GT(heard.rms(kTitleSeconds - 0.1, kTitleSeconds - 0.04), 100.0) << "the played title's last tone";
    }
}

TEST_F(SoundMatrixMovies, AMoviesSoundOfEveryCodecRateAndChannelCountIsOnTheDVD)
{
    expectMatrix(namedCases(movieCases(), {"pcm16 44k mono.mov", "pcm24 96k 8ch.mov", "ac3 5.1.mov", "mp3.avi"}), false);
}

TEST_F(SoundMatrixMovieTimes, AMoviesSoundShorterLongerOrLaterThanItsPicturesIsOnTheDVDAtItsTimes)
{
    expectMatrix(namedCases(movieCases(), {"aac 32k.mp4", "shorter.mp4", "longer.mp4", "late.mp4"}), false);
}

TEST_F(SoundMatrixWaveFiles, WaveAndAIFFFilesOfEveryRateDepthAndChannelCountAreOnTheDVDAtTheirPlace)
{
    expectMatrix(namedCases(soundFileCases(), {"pcm16 32k mono.wav", "pcm24 48k.wav", "pcm24 96k 8ch.wav", "pcm16 44k.aiff",
                                               "float 48k.wav", "8 bit.wav", "longer.wav", "placed late.wav"}),
                 false);
}

TEST_F(SoundMatrixCodedFiles, AC3AACMP3AndLayerIIFilesAreOnTheDVDAtTheirPlace)
{
    expectMatrix(namedCases(soundFileCases(), {"2.0.ac3", "5.1.ac3", "aac.m4a", "mp3 48k.mp3", "shorter.ac3", "layer 2.mp2"}),
                 false);
}

TEST_F(SoundMatrixHDMovies, AMoviesSoundIsOnTheHDDVDAtItsTimes)
{
    expectMatrix(namedCases(movieCases(), {"pcm24 96k 8ch.mov", "ac3 5.1.mov", "mp3.avi", "shorter.mp4", "longer.mp4", "late.mp4"}),
                 true);
}

TEST_F(SoundMatrixHDFiles, SoundFilesAreOnTheHDDVDAtTheirPlace)
{
    expectMatrix(namedCases(soundFileCases(), {"pcm16 32k mono.wav", "5.1.ac3", "aac.m4a", "mp3 48k.mp3", "placed late.wav"}),
                 true);
}

class SoundImportRefusal : public SoundBuildFixture {};

// What the program cannot take is refused where it is imported (the asset folder's import, as the
// window's import ends in): no asset, and one error that names the file, says what it is and what to
// do with it, after the words a stored log holds for every such refusal.
TEST_F(SoundImportRefusal, SoundTheDiscCannotTakeIsRefusedNamingTheFile)
{
    DiscFixture f;
    DVDProject& p = *f.project;
    DVDDiskInterface(p).setNTSC(1);
    endTurn();
    const struct {
        const char* name;
        QStringList make;
        const char* what; // the sound as a user knows it
        const char* todo; // what to do with it
    } refused[] = {
        // The Ogg muxer's stream serial is random unless fixed; the second serial's bytes (01 B3 after the
        // page's zero granule) read as an MPEG sequence header's start code twelve bytes in.
        {"vorbis.ogg", soundTone(2, 48000, 0.5) + QStringList{"-c:a", "libvorbis", "-fflags", "+bitexact"},
         "It is Ogg Vorbis sound", "convert it to AC-3"},
        {"vorbis serial.ogg",
         soundTone(2, 48000, 0.5) + QStringList{"-c:a", "libvorbis", "-fflags", "+bitexact", "-serial_offset", "45825"},
         "It is Ogg Vorbis sound", "convert it to AC-3"},
        {"opus.opus", soundTone(2, 48000, 0.5) + QStringList{"-c:a", "libopus"}, "It is Opus sound", "convert it to AC-3"},
        {"flac.flac", soundTone(2, 48000, 0.5) + QStringList{"-c:a", "flac"}, "It is FLAC sound",
         "convert it to PCM in a WAVE or AIFF file"},
        {"eac3.eac3", soundTone(2, 48000, 0.5) + QStringList{"-c:a", "eac3"}, "It is E-AC-3 (Dolby Digital Plus) sound",
         "convert it to AC-3"},
        {"dts.dts", soundTone(2, 48000, 0.5) + QStringList{"-ac", "2", "-strict", "-2", "-c:a", "dca"},
         "It is DTS sound of a kind the disc does not take", "convert it to AC-3"},
        // AAC without a container (ADTS): an .m4a or a movie holds it.
        {"aac.aac", soundTone(2, 48000, 0.5) + QStringList{"-c:a", "aac"}, "It is AAC sound without a container (ADTS)",
         "put it in an .m4a file"},
    };
    for (const auto& file : refused) {
        SCOPED_TRACE(file.name);
        // The import panel offers none of these kinds (a DTS file is offered: the disc takes some).
        const QString extension = QFileInfo(QString::fromLatin1(file.name)).suffix().toLower();
        if (extension != QLatin1String("dts")) {
            EXPECT_FALSE(DVDAsset::importableSoundFileExtensions().contains(extension)) << "offered as sound";
            EXPECT_FALSE(DVDAsset::importableMovieFileExtensions().contains(extension)) << "offered as a movie";
        }
        const QString path = make(QString::fromLatin1(file.name), file.make);
        ASSERT_TRUE(QFileInfo(path).size() > 0);
        DVDErrorContext::currentErrorContext().clear();
        DVDOID asset = 7, sound = 7;
        DVDAssetFolderInterface(p).newAssetInMainFolder(path, &asset, &sound, 0, 0, false);
        endTurn();
        EXPECT_FALSE(isValidOID(asset));
        EXPECT_FALSE(isValidOID(sound));
        const DVDErrorList& errors = DVDErrorContext::currentErrorContext().errors();
        ASSERT_EQ(errors.size(), 1);
        const auto* bad = dynamic_cast<const DVDBadAssetError*>(errors[0].get());
        ASSERT_NE(bad, nullptr) << errors[0]->description().toStdString();
        EXPECT_EQ(bad->filename(), QString::fromLatin1(file.name));
        EXPECT_TRUE(bad->description().contains(QStringLiteral("\"%1\" is not in a format this project can use").arg(QLatin1String(file.name))))
            << bad->description().toStdString();
        EXPECT_TRUE(bad->description().startsWith(
            QStringLiteral("The file \"%1\" is not in a format this project can use. ").arg(QLatin1String(file.name))))
            << bad->description().toStdString();
        EXPECT_TRUE(bad->description().contains(QLatin1String(file.what))) << bad->description().toStdString();
        EXPECT_TRUE(bad->description().contains(QLatin1String(file.todo))) << bad->description().toStdString();
    }
    DVDErrorContext::currentErrorContext().clear();
}

// A title of two angles: each angle, as libdvdnav plays it, has its sound to the title's end (the other
// angle's interleaved units replay the main angle's sound packs, the last ones among them), and its
// pictures, as ffmpeg takes them out of the played stream, end with a sequence end code: the angle's
// last picture ends the title.
TEST_F(SoundTitleEndBuild, EachAngleOfATitleHasItsSoundToTheEnd)
{
    DiscFixture f;
    DVDProject& p = *f.project;
    DVDDiskInterface(p).setNTSC(1);
    endTurn();
    const DVDOID video = importAsset(p, pictures());
    const SoundCase tone = titleEndCases().front();
    const DVDOID sound = importAsset(p, make(QString::fromLatin1(tone.name), tone.make));
    const DVDOID track = newMovieTrack(p, QStringLiteral("Angles"), video);
    DVDTrackInterface tracks(p);
    DVDStreamInterface streams(p);
    ASSERT_TRUE(isValidOID(streams.newStreamClipAt(tracks.getTrackVideoStreamID(track, 1), video, 0)));
    ASSERT_TRUE(isValidOID(streams.newStreamClipAt(tracks.getTrackAudioStreamID(track, 0), sound, 0)));
    endTurn();
    const QString player = builtDiscTool(QStringLiteral("SolvaneDvdNavPlay"));
    if (player.isEmpty())
        GTEST_SKIP() << "the libdvdnav player was not built";
    QTemporaryDir target;
    ASSERT_EQ(buildDisc(f.project, target.path()), 0u) << buildLog().toStdString();
    expectPlayerTakesDisc(target.path());
    for (const char* angle : {"1", "2"}) {
        SCOPED_TRACE(std::string("angle ") + angle);
        const QString dump = media.filePath(QStringLiteral("angle %1.vob").arg(QLatin1String(angle)));
        const ToolRun played = runMerged(player, {"--title", "1", "--angle", angle, "--dump", dump, target.path()});
        ASSERT_EQ(played.exitCode, 0) << played.output.toStdString();
        const HeardSound heard = heardSound(dump);
        EXPECT_NEAR(heard.onset(), 0.51, 0.02);
        EXPECT_GE(heard.end(), kTitleSeconds - 0.035) << "the played angle's sound ends at " << heard.end() << " s";
        EXPECT_GT(heard.rms(kTitleSeconds - 0.1, kTitleSeconds - 0.04), 100.0) << "the played angle's last tone";
        EXPECT_NEAR(decodedSeconds(dump, "v:0"), kTitleSeconds, 0.04) << "the played angle's pictures";
        const QString pictures = media.filePath(QStringLiteral("angle %1.m2v").arg(QLatin1String(angle)));
        const ToolRun copied = runMerged(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-i", dump, "-map", "0:v:0",
                                                                     "-c", "copy", "-f", "mpeg2video", pictures});
        ASSERT_EQ(copied.exitCode, 0) << copied.output.toStdString();
        QFile stream(pictures);
        ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
        ASSERT_GT(stream.size(), 4);
        ASSERT_TRUE(stream.seek(stream.size() - 4));
        EXPECT_EQ(stream.read(4).toHex().toStdString(), "000001b7") << "the played angle's video ends without an end code";
    }
}
