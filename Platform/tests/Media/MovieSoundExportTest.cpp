// The sound export's samples checked against ffmpeg's own decoding of each sound track: a track alone is
// its samples at its place in the file (silence before a late start), and every enabled track is added,
// saturating, into the one AIFF. The tracks are 16-bit 48 kHz stereo PCM, so the export converts nothing
// and the bytes must match exactly.
#include "MediaFolderSuite.h"

#include "Media/MovieFile.h"

#include <QTemporaryDir>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

using namespace TestFixtures;

namespace {

const QString kExportPicture = QStringLiteral("testsrc2=s=64x48:r=30000/1001:d=2");
// Loud, never zero, a different tone in each channel: two of them added clip.
const QString kExportLoud = QStringLiteral("aevalsrc=0.55+0.4*sin(2*PI*440*t)|-0.5+0.45*sin(2*PI*330*t):s=48000:d=%1");
const QString kExportOther = QStringLiteral("aevalsrc=0.6+0.35*sin(2*PI*550*t)|-0.45+0.5*sin(2*PI*250*t):s=48000:d=%1");

struct ExportCase {
    const char* name;
    QStringList arguments; // ffmpeg's, before the output file
    int sounds;            // sound tracks in the file, all of them enabled for the export
    int64_t lateFrames;    // where the first track's sound starts, in output frames
};

std::vector<ExportCase> exportCases()
{
    const QStringList pcm{"-c:v", "mjpeg", "-c:a", "pcm_s16le"};
    return {
        // The sound from the picture's start; longer than several of the export's write pieces.
        {"alone.mov", QStringList{"-f", "lavfi", "-i", kExportPicture, "-f", "lavfi", "-i", kExportLoud.arg(2)} + pcm, 1, 0},
        // The sound half a second after the picture: silence first.
        {"late.mov",
         QStringList{"-f", "lavfi", "-i", kExportPicture, "-itsoffset", "0.5", "-f", "lavfi", "-i", kExportLoud.arg(1.5)} + pcm +
             QStringList{"-map", "0:v", "-map", "1:a"},
         1, 24000},
        // Two tracks added into one: the second is mixed into the first's samples, clipped where both are loud.
        {"two.mov",
         QStringList{"-f", "lavfi", "-i", kExportPicture, "-f", "lavfi", "-i", kExportLoud.arg(2), "-f", "lavfi", "-i",
                     kExportOther.arg(2)} +
             pcm + QStringList{"-map", "0:v", "-map", "1:a", "-map", "2:a"},
         2, 0},
    };
}

// The big-endian 16-bit samples of the file's sound track `index` as ffmpeg decodes them.
std::vector<int16_t> decodedSamples(const QString& movie, int index, const QString& raw)
{
    std::vector<int16_t> samples;
    if (!runFfmpeg({"-i", movie, "-map", QStringLiteral("0:a:%1").arg(index), "-f", "s16be", "-ar", "48000", "-ac",
                    "2", raw}))
        return samples;
    const QByteArray bytes = readFile(raw);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        samples.push_back(int16_t(uint16_t(uint8_t(bytes[i])) << 8 | uint8_t(bytes[i + 1])));
    return samples;
}

class MovieSoundExport : public MediaFolderSuite<MovieSoundExport, false> {
public:
    static void makeFiles()
    {
        for (const ExportCase& c : exportCases())
            ASSERT_TRUE(runFfmpeg(c.arguments + QStringList{path(c.name)})) << c.name;
    }
};

} // namespace

TEST_F(MovieSoundExport, WritesEveryEnabledTracksSamplesAtTheirPlaceAddedTogether)
{
    for (const ExportCase& c : exportCases()) {
        SCOPED_TRACE(c.name);
        const QString movie = dir->filePath(QString::fromLatin1(c.name));
        Platform::forgetMovieDescriptions();
        Platform::MovieDescription description;
        ASSERT_EQ(Platform::describeMovieFile(movie, description), 0);
        std::vector<std::vector<int16_t>> tracks;
        for (Platform::MovieTrack& t : description.tracks) {
            if (t.mediaType != Platform::fourCC("soun"))
                continue;
            t.enabled = true;
            tracks.push_back(decodedSamples(movie, int(tracks.size()), dir->filePath(QStringLiteral("track.raw"))));
            ASSERT_FALSE(tracks.back().empty());
        }
        ASSERT_EQ(int(tracks.size()), c.sounds);

        const QString aiff = dir->filePath(QStringLiteral("export.aif"));
        ASSERT_EQ(Platform::exportMovieSoundToAiff(description, 0, description.duration, aiff, nullptr), 0);
        const QByteArray file = readFile(aiff);
        const qsizetype headerSize = Platform::aiffHeader(2, 0, 16, 48000).size();
        const int64_t frames = (file.size() - headerSize) / 4;
        ASSERT_NEAR(double(frames), 96096.0 /* two seconds of the picture, 60 frames of 1001/30000 s */, 2.0);
        ASSERT_EQ(file.left(headerSize), Platform::aiffHeader(2, uint32_t(frames), 16, 48000));
        ASSERT_EQ(file.size(), headerSize + frames * 4);
        std::vector<int16_t> written;
        for (qsizetype i = headerSize; i + 1 < file.size(); i += 2)
            written.push_back(int16_t(uint16_t(uint8_t(file[i])) << 8 | uint8_t(file[i + 1])));

        // Where the sound starts: every sample is loud, so the first that is not zero (within a frame of
        // AAC-like rounding of the track's offset).
        const auto first = std::find_if(written.begin(), written.end(), [](int16_t s) { return s != 0; });
        ASSERT_NE(first, written.end());
        const int64_t late = (first - written.begin()) / 2;
        EXPECT_NEAR(double(late), double(c.lateFrames), 48.0);

        std::vector<int16_t> expected(written.size(), 0);
        for (const std::vector<int16_t>& samples : tracks)
            for (size_t i = 0; i < samples.size() && size_t(late) * 2 + i < expected.size(); ++i)
                expected[size_t(late) * 2 + i] =
                    int16_t(std::clamp(int(expected[size_t(late) * 2 + i]) + int(samples[i]), -32768, 32767));
        size_t differences = 0;
        for (size_t i = 0; i < written.size(); ++i)
            differences += written[i] != expected[i];
        EXPECT_EQ(differences, 0u);
        if (c.sounds > 1)
            EXPECT_NE(std::count(written.begin(), written.end(), int16_t(32767)), 0) << "no clipped sample";
    }
}
