// A movie described for its sound alone: the facts its sound export relies on (the sound tracks, every
// track's times, counts and sizes, the movie's scale and length) are those of a full description, the
// exported sound is the same bytes, and the export starts from the description's probe. Only the
// QuickTime family is read without decoding the video; every other kind is probed as before.
#include "MediaFolderSuite.h"

#include "Media/MovieFile.h"
#include "Media/SoundConversion.h"
#include "Media/VideoFrameReader.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

#include <gtest/gtest.h>

using namespace TestFixtures;

namespace {

struct SoundCase {
    const char* name;
    QStringList arguments; // ffmpeg's, before the output file
    bool unprobedVideo;    // described without decoding its video
    bool listedStreams = true; // the header lists every stream (a reader can start from a kept probe)
};

// Two seconds of a moving picture and a tone each; the output's name gives the container.
QStringList sources(const QString& picture, const QString& sound)
{
    QStringList arguments{"-f", "lavfi", "-i", picture};
    if (!sound.isEmpty())
        arguments << QStringList{"-f", "lavfi", "-i", sound};
    return arguments;
}

const QString kPicture = QStringLiteral("testsrc2=s=160x120:r=30000/1001:d=2");
const QString kTone = QStringLiteral("sine=f=440:r=48000:d=2");

// ffmpeg's metadata file with two chapters, for a movie with a chapter track.
const char kChapters[] = ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=One\n"
                         "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\ntitle=Two\n";

std::vector<SoundCase> soundCases(const QString& chapters)
{
    const QStringList h264{"-c:v", "libx264", "-preset", "ultrafast", "-bf", "2", "-g", "12"};
    std::vector<SoundCase> cases;
    // The product's own kind: H.264 with B frames and stereo AAC in .mp4.
    cases.push_back({"h264-aac.mp4", sources(kPicture, kTone) + h264 + QStringList{"-c:a", "aac", "-ac", "2"}, true});
    // 5.1 AAC, its sound starting half a second after the picture.
    cases.push_back({"h264-aac51-late.mp4",
                     QStringList{"-f", "lavfi", "-i", kPicture, "-itsoffset", "0.5", "-f", "lavfi", "-i",
                                 "sine=f=300:r=48000:d=1.5"} +
                         h264 + QStringList{"-c:a", "aac", "-ac", "6", "-map", "0:v", "-map", "1:a"},
                     true});
    // Chapters: the demuxer leaves their text track out itself.
    cases.push_back({"chapters.mp4",
                     sources(kPicture, kTone) + QStringList{"-i", chapters, "-map", "0:v", "-map", "1:a",
                                                            "-map_chapters", "2"} +
                         h264 + QStringList{"-c:a", "aac"},
                     true});
    // The picture starting 0.4 s after the sound: ffmpeg holds its first frame that much longer.
    cases.push_back({"held-h264-aac.mp4",
                     QStringList{"-itsoffset", "0.4", "-f", "lavfi", "-i", kPicture, "-f", "lavfi", "-i", kTone} +
                         h264 + QStringList{"-c:a", "aac", "-map", "0:v", "-map", "1:a"},
                     true});
    // QuickTime with big-endian PCM at 44.1 kHz and an intra-only picture.
    cases.push_back({"mjpeg-pcm.mov",
                     sources(kPicture, "sine=f=500:r=44100:d=2") + QStringList{"-c:v", "mjpeg", "-c:a", "pcm_s16be"},
                     true});
    // Two sound tracks (AAC and PCM): which one is enabled must not change.
    cases.push_back({"two-sounds.mov",
                     QStringList{"-f", "lavfi", "-i", kPicture, "-f", "lavfi", "-i", kTone, "-f", "lavfi", "-i",
                                 "sine=f=700:r=48000:d=2"} +
                         h264 +
                         QStringList{"-map", "0:v", "-map", "1:a", "-map", "2:a", "-c:a:0", "aac", "-c:a:1",
                                     "pcm_s16be"},
                     true});
    // AC-3 is split by a parser in .mp4: probed as before.
    cases.push_back({"h264-ac3.mp4", sources(kPicture, kTone) + h264 + QStringList{"-c:a", "ac3"}, false});
    // Not the QuickTime family: probed as before.
    cases.push_back({"mpeg2-mp2.mpg",
                     sources(kPicture, kTone) + QStringList{"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob"}, false,
                     false});
    cases.push_back({"dv.dv",
                     QStringList{"-f", "lavfi", "-i", "testsrc2=s=720x480:r=30000/1001:d=2", "-f", "lavfi", "-i",
                                 kTone, "-c:v", "dvvideo", "-pix_fmt", "yuv411p", "-c:a", "pcm_s16le", "-ac", "2"},
                     false, false});
    cases.push_back({"h264-vorbis.mkv", sources(kPicture, kTone) + h264 + QStringList{"-c:a", "libvorbis"}, false});
    // No sound: nothing to export, described in full.
    cases.push_back({"silent.mp4", sources(kPicture, QString()) + h264, false});
    return cases;
}

void expectSameTimesAndSound(const Platform::MovieDescription& sound, const Platform::MovieDescription& full)
{
    EXPECT_EQ(sound.timeScale, full.timeScale);
    EXPECT_EQ(sound.duration, full.duration);
    EXPECT_EQ(sound.width, full.width);
    EXPECT_EQ(sound.height, full.height);
    ASSERT_EQ(sound.tracks.size(), full.tracks.size());
    for (size_t i = 0; i < full.tracks.size(); ++i) {
        SCOPED_TRACE(i);
        const Platform::MovieTrack& a = sound.tracks[i];
        const Platform::MovieTrack& b = full.tracks[i];
        EXPECT_EQ(a.mediaType, b.mediaType);
        EXPECT_EQ(a.id, b.id);
        EXPECT_EQ(a.streamIndex, b.streamIndex);
        EXPECT_EQ(a.chapterTrack, b.chapterTrack);
        EXPECT_EQ(a.mediaTimeScale, b.mediaTimeScale);
        EXPECT_EQ(a.mediaDuration, b.mediaDuration);
        EXPECT_EQ(a.mediaDecodeDuration, b.mediaDecodeDuration);
        EXPECT_EQ(a.offset, b.offset);
        EXPECT_EQ(a.duration, b.duration);
        EXPECT_EQ(a.sampleCount, b.sampleCount);
        EXPECT_EQ(a.dataSize, b.dataSize);
        EXPECT_EQ(a.lastDecodeTime, b.lastDecodeTime);
        EXPECT_EQ(a.codecType, b.codecType);
        EXPECT_EQ(a.hasDisplayOffsets, b.hasDisplayOffsets);
        EXPECT_EQ(a.decoderExists, b.decoderExists);
        EXPECT_EQ(a.width, b.width);
        EXPECT_EQ(a.height, b.height);
        EXPECT_EQ(a.channels, b.channels);
        EXPECT_EQ(a.sampleRate, b.sampleRate);
        if (b.mediaType == Platform::fourCC("soun"))
            EXPECT_EQ(a.enabled, b.enabled);
    }
}

class MovieSoundDescriptions : public MediaFolderSuite<MovieSoundDescriptions, true> {
public:
    static void makeFiles()
    {
        ASSERT_TRUE(writeFile(path("chapters.txt"), QByteArray(kChapters)));
        for (const SoundCase& c : soundCases(path("chapters.txt")))
            ASSERT_TRUE(runFfmpeg(c.arguments + QStringList{path(c.name)})) << c.name;
        ASSERT_TRUE(QFile::copy(path("h264-aac.mp4"), path("replaced.mp4")));
    }

protected:
    void SetUp() override { Platform::forgetMovieDescriptions(); }
};

} // namespace

TEST_F(MovieSoundDescriptions, GiveTheFullDescriptionsTimesAndSoundAndTheSameExport)
{
    for (const SoundCase& c : soundCases(path("chapters.txt"))) {
        SCOPED_TRACE(c.name);
        const QString movie = path(c.name);
        Platform::forgetMovieDescriptions();
        Platform::MovieDescription full;
        ASSERT_EQ(Platform::describeMovieFile(movie, full), 0);
        EXPECT_EQ(full.facts, Platform::MovieFacts::All);
        if (std::string(c.name) == "chapters.mp4")
            EXPECT_TRUE(std::any_of(full.tracks.begin(), full.tracks.end(),
                                    [](const Platform::MovieTrack& t) { return t.chapterTrack && t.sampleCount == 2; }));
        if (QString::fromLatin1(c.name).contains(QLatin1String("-late")))
            EXPECT_TRUE(std::any_of(full.tracks.begin(), full.tracks.end(),
                                    [](const Platform::MovieTrack& t) { return t.offset > 0; }));
        // The export as it was: the description forgotten, the export probes the sound itself.
        Platform::forgetMovieDescriptions();
        const QString fromFull = dir->filePath(QStringLiteral("full.aif"));
        const int16_t fullStatus = Platform::exportMovieSoundToAiff(full, 0, full.duration, fromFull, nullptr);

        Platform::forgetMovieDescriptions();
        Platform::MovieDescription sound;
        ASSERT_EQ(Platform::describeMovieFile(movie, sound, nullptr, Platform::MovieFacts::Sound), 0);
        EXPECT_EQ(sound.facts, c.unprobedVideo ? Platform::MovieFacts::Sound : Platform::MovieFacts::All);
        expectSameTimesAndSound(sound, full);

        // The export of the kept description starts from its probe and writes the same bytes.
        const uint64_t probes = Platform::movieStreamProbes();
        const uint64_t reused = Platform::movieProbesReused();
        const QString fromSound = dir->filePath(QStringLiteral("sound.aif"));
        EXPECT_EQ(Platform::exportMovieSoundToAiff(sound, 0, sound.duration, fromSound, nullptr), fullStatus);
        if (std::string(c.name) == "silent.mp4") {
            EXPECT_EQ(fullStatus, Platform::kMovieNoSound);
            continue;
        }
        ASSERT_EQ(fullStatus, 0);
        size_t enabledSounds = 0;
        for (const Platform::MovieTrack& t : sound.tracks)
            enabledSounds += t.mediaType == Platform::fourCC("soun") && t.enabled;
        EXPECT_EQ(Platform::movieStreamProbes(), probes + (c.listedStreams ? 0 : enabledSounds));
        EXPECT_EQ(Platform::movieProbesReused(), reused + (c.listedStreams ? enabledSounds : 0));
        const QByteArray expected = readFile(fromFull);
        EXPECT_GT(expected.size(), 48000);
        EXPECT_TRUE(readFile(fromSound) == expected);
    }
}

TEST_F(MovieSoundDescriptions, AreKeptOnlyForTheSoundAndReadAgainWhenTheFileChanges)
{
    const QString movie = path("replaced.mp4");
    const QString replacement = path("h264-aac51-late.mp4");
    Platform::MovieDescription sound;
    uint64_t reads = Platform::movieDescriptionsRead();
    ASSERT_EQ(Platform::describeMovieFile(movie, sound, nullptr, Platform::MovieFacts::Sound), 0);
    ASSERT_EQ(sound.facts, Platform::MovieFacts::Sound);
    ASSERT_EQ(Platform::describeMovieFile(movie, sound, nullptr, Platform::MovieFacts::Sound), 0);
    EXPECT_EQ(Platform::movieDescriptionsRead(), reads + 1);

    // A frame reader does not start from a probe that left its video out.
    const uint64_t reused = Platform::movieProbesReused();
    const uint64_t probes = Platform::movieStreamProbes();
    int video = -1;
    for (const Platform::MovieTrack& t : sound.tracks)
        if (t.mediaType == Platform::fourCC("vide"))
            video = t.streamIndex;
    ASSERT_GE(video, 0);
    EXPECT_TRUE(Platform::VideoFrameReader::open(movie, nullptr, video));
    EXPECT_EQ(Platform::movieProbesReused(), reused);
    EXPECT_EQ(Platform::movieStreamProbes(), probes + 1);

    // A full description is read anew, and then serves a description for the sound.
    Platform::MovieDescription full;
    ASSERT_EQ(Platform::describeMovieFile(movie, full), 0);
    EXPECT_EQ(full.facts, Platform::MovieFacts::All);
    EXPECT_EQ(Platform::movieDescriptionsRead(), reads + 2);
    ASSERT_EQ(Platform::describeMovieFile(movie, sound, nullptr, Platform::MovieFacts::Sound), 0);
    EXPECT_EQ(sound.facts, Platform::MovieFacts::All);
    EXPECT_EQ(Platform::movieDescriptionsRead(), reads + 2);

    // Replaced under the same path by another movie: described again, with the new movie's sound.
    Platform::forgetMovieDescriptions();
    ASSERT_EQ(Platform::describeMovieFile(movie, sound, nullptr, Platform::MovieFacts::Sound), 0);
    reads = Platform::movieDescriptionsRead();
    ASSERT_TRUE(QFile::remove(movie));
    ASSERT_TRUE(QFile::copy(replacement, movie));
    Platform::MovieDescription changed;
    ASSERT_EQ(Platform::describeMovieFile(movie, changed, nullptr, Platform::MovieFacts::Sound), 0);
    EXPECT_EQ(Platform::movieDescriptionsRead(), reads + 1);
    int channels = 0;
    for (const Platform::MovieTrack& t : changed.tracks)
        if (t.mediaType == Platform::fourCC("soun"))
            channels = t.channels;
    EXPECT_EQ(channels, 6);
    // Its export probes the new file itself: nothing was kept of a file just written.
    const uint64_t probesBefore = Platform::movieStreamProbes();
    EXPECT_EQ(Platform::exportMovieSoundToAiff(changed, 0, changed.duration, dir->filePath("changed.aif"), nullptr), 0);
    EXPECT_EQ(Platform::movieStreamProbes(), probesBefore + 1);
}

TEST_F(MovieSoundDescriptions, ASoundReaderOfAKeptFileStartsFromItsProbeAndReadsTheSameSamples)
{
    auto readAll = [](Platform::SoundReader& reader) {
        std::vector<int16_t> all, part;
        int64_t got = 0, at = 0;
        do {
            EXPECT_EQ(reader.read(at, 4096, part, &got), 0);
            all.insert(all.end(), part.begin(), part.begin() + got * reader.channels());
            at += got;
        } while (got > 0);
        return all;
    };
    for (const SoundCase& c : soundCases(path("chapters.txt"))) {
        for (const Platform::MovieFacts facts : {Platform::MovieFacts::All, Platform::MovieFacts::Sound}) {
            SCOPED_TRACE(c.name + std::string(facts == Platform::MovieFacts::All ? " all" : " sound"));
            const QString movie = path(c.name);
            Platform::forgetMovieDescriptions();
            Platform::MovieDescription description;
            ASSERT_EQ(Platform::describeMovieFile(movie, description, nullptr, facts), 0);
            std::vector<int> sounds;
            for (const Platform::MovieTrack& t : description.tracks)
                if (t.mediaType == Platform::fourCC("soun"))
                    sounds.push_back(t.streamIndex);
            for (const int stream : sounds) {
                SCOPED_TRACE(stream);
                const uint64_t reused = Platform::movieProbesReused();
                std::unique_ptr<Platform::SoundReader> kept;
                ASSERT_EQ(Platform::SoundReader::open(movie, stream, &kept), 0);
                EXPECT_EQ(Platform::movieProbesReused(), reused + c.listedStreams);
                const std::vector<int16_t> keptSamples = readAll(*kept);

                Platform::forgetMovieDescriptions();
                std::unique_ptr<Platform::SoundReader> probed;
                ASSERT_EQ(Platform::SoundReader::open(movie, stream, &probed), 0);
                EXPECT_EQ(Platform::movieProbesReused(), reused + c.listedStreams);
                EXPECT_EQ(kept->sampleRate(), probed->sampleRate());
                EXPECT_EQ(kept->channels(), probed->channels());
                EXPECT_EQ(kept->bitsPerSample(), probed->bitsPerSample());
                EXPECT_EQ(kept->variableBitRate(), probed->variableBitRate());
                const std::vector<int16_t> probedSamples = readAll(*probed);
                EXPECT_GT(probedSamples.size(), 48000u);
                EXPECT_TRUE(keptSamples == probedSamples);
                // Kept again for the next track's reader.
                ASSERT_EQ(Platform::describeMovieFile(movie, description, nullptr, facts), 0);
            }
        }
    }
}
