// Sample tables and sound conversion over real ffmpeg output: every sample's size, times, flags and
// bytes against what ffprobe and ffmpeg's own packet copy say, decoded and converted sound against
// ffmpeg's conversion, and files whose index lies.
#include "../Media/MediaFixtures.h"

#include "Media/SampleTable.h"
#include "Pellador/VimoSamples.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

using Platform::fourCC;

namespace {

struct ProbePacket {
    int64_t pts = 0, dts = 0, size = 0;
    bool key = false;
};

// The video packets of the file in demuxing order, as ffprobe reports them.
std::vector<ProbePacket> probePackets(const QString& path)
{
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts,dts,size,flags",
                            "-of", "csv=p=0", path});
    probe.waitForFinished(60000);
    std::vector<ProbePacket> packets;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(',');
        if (f.size() < 4)
            continue;
        ProbePacket p;
        // AVI keeps no presentation times: the sample shows at its decode time.
        p.dts = f[1] == "N/A" ? f[0].toLongLong() : f[1].toLongLong();
        p.pts = f[0] == "N/A" ? p.dts : f[0].toLongLong();
        p.size = f[2].toLongLong();
        p.key = f[3].startsWith('K');
        packets.push_back(p);
    }
    return packets;
}

// The numerator of the video stream's time base: media times count in units of 1/denominator.
int64_t timeBaseNumerator(const QString& path)
{
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=time_base", "-of",
                            "csv=p=0", path});
    probe.waitForFinished(60000);
    return probe.readAllStandardOutput().trimmed().split('/').value(0).toLongLong();
}

QByteArray readAll(QAVVimoMedia media, int64_t count, bool backwards)
{
    std::vector<QByteArray> samples(static_cast<size_t>(count));
    int64_t time = 0;
    std::vector<int64_t> times;
    for (int64_t i = 0; i < count; ++i) {
        QAVVimoMediaSample s;
        EXPECT_EQ(QAVVimoGetMediaSample2(media, nullptr, 0, time, 1, &s), 0);
        times.push_back(time);
        time = s.decodeTime + s.decodeDuration;
    }
    for (int64_t k = 0; k < count; ++k) {
        const int64_t i = backwards ? count - 1 - k : k;
        QAVVimoMediaSample s;
        EXPECT_EQ(QAVVimoGetMediaSample2(media, nullptr, 0, times[size_t(i)], 1, &s), 0);
        QByteArray bytes(int(s.size), 0);
        EXPECT_EQ(QAVVimoGetMediaSample2(media, reinterpret_cast<uint8_t*>(bytes.data()), s.size, times[size_t(i)], 1, &s), 0);
        samples[size_t(i)] = bytes;
    }
    QByteArray all;
    for (const QByteArray& s : samples)
        all += s;
    return all;
}

} // namespace

TEST(PelladorSampleTable, SamplesAgreeWithTheDemuxerInEveryContainer)
{
    ASSERT_TRUE(TestFixtures::haveFfmpeg());
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QStringList codec;
        bool direct;
    };
    const std::vector<Case> cases = {
        {"m2v.mov", {"-c:v", "mpeg2video", "-bf", "2", "-g", "12"}, true},
        {"x264.mp4", {"-c:v", "libx264", "-bf", "2", "-g", "12"}, true},
        {"mp4v.avi", {"-c:v", "mpeg4", "-bf", "2", "-g", "12"}, false},
        {"dv.dv", {"-c:v", "dvvideo", "-s", "720x480", "-r", "30000/1001", "-pix_fmt", "yuv411p"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::clearMediaSampleTableCache();
        const QString path = dir.filePath(c.name);
        QStringList args{"-f", "lavfi", "-i", "testsrc=s=64x48:r=25:d=1.2"};
        args << c.codec << path;
        ASSERT_TRUE(TestFixtures::runFfmpeg(args));
        const QString copy = dir.filePath(QString(c.name) + ".bin");
        ASSERT_TRUE(TestFixtures::runFfmpeg({"-i", path, "-map", "0:v", "-c", "copy", "-f", "data", copy}));
        const std::vector<ProbePacket> packets = probePackets(path);
        ASSERT_FALSE(packets.empty());

        QAVVimoMovie movie = nullptr;
        ASSERT_EQ(QAVVimoNewMovieFromFile(path, &movie), 0);
        QAVVimoMedia media = QAVVimoGetTrackMedia(QAVVimoGetMovieIndTrackType(movie, 1, fourCC("vfrr")));
        ASSERT_TRUE(media);
        std::shared_ptr<const Platform::MediaSampleTable> table;
        ASSERT_EQ(Platform::mediaSampleTable(path, media->streamIndex, &table), 0);
        EXPECT_EQ(table->directReads, c.direct);
        ASSERT_EQ(table->samples.size(), packets.size());

        int64_t firstDts = packets.front().dts, startPts = packets.front().pts;
        for (const ProbePacket& p : packets) {
            firstDts = std::min(firstDts, p.dts);
            startPts = std::min(startPts, p.pts);
        }
        const int64_t unit = timeBaseNumerator(path);
        ASSERT_GT(unit, 0);
        int64_t time = 0;
        for (size_t i = 0; i < packets.size(); ++i) {
            QAVVimoMediaSample s;
            std::vector<uint8_t> bytes(size_t(packets[i].size));
            ASSERT_EQ(QAVVimoGetMediaSample2(media, bytes.data(), int64_t(bytes.size()), time, 1, &s), 0) << i;
            EXPECT_EQ(s.size, packets[i].size) << i;
            EXPECT_EQ(s.decodeTime, (packets[i].dts - firstDts) * unit) << i;
            EXPECT_EQ(s.decodeTime + s.displayOffset, (packets[i].pts - startPts) * unit) << i;
            EXPECT_EQ(bool(s.flags & kQAVVimoSampleNotSync), !packets[i].key) << i;
            EXPECT_EQ(QAVVimoMediaDecodeTimeToSampleNum(media, time, nullptr, nullptr), int64_t(i) + 1);
            time = s.decodeTime + s.decodeDuration;
        }
        QAVVimoMediaSample end;
        EXPECT_EQ(QAVVimoGetMediaSample2(media, nullptr, 0, time, 1, &end), kQAVVimoInvalidTime);
        EXPECT_EQ(QAVVimoGetMediaDecodeDuration(media), time);

        const QByteArray expected = TestFixtures::readFile(copy);
        EXPECT_TRUE(readAll(media, int64_t(packets.size()), false) == expected);
        EXPECT_TRUE(readAll(media, int64_t(packets.size()), true) == expected);
        QAVVimoDisposeMovie(movie);
    }
}

TEST(PelladorSampleTable, DescriptionsCarryAvcCFieldsAndAspect)
{
    ASSERT_TRUE(TestFixtures::haveFfmpeg());
    QTemporaryDir dir;
    const QString path = dir.filePath("tff.mov");
    ASSERT_TRUE(TestFixtures::runFfmpeg({"-f", "lavfi", "-i", "testsrc=s=64x48:r=25:d=0.4", "-vf", "setsar=16/15",
                                         "-c:v", "libx264", "-flags", "+ildct+ilme", "-x264-params", "tff=1",
                                         "-field_order", "tt", path}));
    QAVVimoMovie movie = nullptr;
    ASSERT_EQ(QAVVimoNewMovieFromFile(path, &movie), 0);
    QAVVimoMedia media = QAVVimoGetTrackMedia(QAVVimoGetMovieIndTrackType(movie, 1, fourCC("vfrr")));
    Platform::MediaSampleDescription d;
    ASSERT_EQ(QAVVimoGetMediaImageDescription(media, 1, &d), 0);
    EXPECT_EQ(d.dataFormat, fourCC("avc1"));
    ASSERT_GT(d.avcC.size(), 6);
    EXPECT_EQ(uint8_t(d.avcC[0]), 1); // configuration version
    EXPECT_EQ(d.fieldCount, 2);
    EXPECT_EQ(d.fieldDetail, 9);
    EXPECT_EQ(d.pixelAspectH, 16);
    EXPECT_EQ(d.pixelAspectV, 15);
    EXPECT_EQ(QAVVimoGetMediaImageDescription(media, 2, &d), -50);
    QAVVimoDisposeMovie(movie);
}

TEST(PelladorSampleTable, AnIndexThatClaimsMoreThanTheFileHoldsIsRefused)
{
    ASSERT_TRUE(TestFixtures::haveFfmpeg());
    QTemporaryDir dir;
    const QString path = dir.filePath("lie.mov");
    ASSERT_TRUE(TestFixtures::runFfmpeg({"-f", "lavfi", "-i", "testsrc=s=64x48:r=25:d=0.4", "-c:v", "mpeg2video", path}));
    QByteArray bytes = TestFixtures::readFile(path);
    // The first entry of the sample-size table: 'stsz', version and flags, uniform size, count, sizes.
    const int stsz = bytes.indexOf("stsz");
    ASSERT_GT(stsz, 0);
    qToBigEndian<uint32_t>(0x7FFFFFF0u, bytes.data() + stsz + 16);
    ASSERT_TRUE(TestFixtures::writeFile(path, bytes));
    std::shared_ptr<const Platform::MediaSampleTable> table;
    const int16_t status = Platform::mediaSampleTable(path, 0, &table);
    if (status == 0) {
        // Whatever the demuxer made of it, nothing the table names lies outside the file.
        for (const Platform::MediaSample& s : table->samples)
            EXPECT_LE(s.position + s.size, bytes.size());
    } else {
        EXPECT_FALSE(table);
    }
}

TEST(PelladorSoundConverter, ConvertedSoundEqualsFfmpegsConversion)
{
    ASSERT_TRUE(TestFixtures::haveFfmpeg());
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QStringList args;
    };
    const std::vector<Case> cases = {
        {"tone.wav", {"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*440*t):s=44100:d=1.3"}},
        {"tone.aiff", {"-f", "lavfi", "-i", "aevalsrc=0.4*sin(2*PI*300*t)|0.3*sin(2*PI*500*t):s=48000:d=0.7",
                       "-c:a", "pcm_s24be"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(TestFixtures::runFfmpeg(QStringList(c.args) << path));
        const QString reference = dir.filePath(QString(c.name) + ".pcm");
        ASSERT_TRUE(TestFixtures::runFfmpeg({"-i", path, "-f", "s16be", "-ar", "48000", "-ac", "2", reference}));
        const QByteArray expected = TestFixtures::readFile(reference);

        QAVVimoMovie movie = nullptr;
        ASSERT_EQ(QAVVimoNewMovieFromFile(path, &movie), 0);
        QAVVimoMedia media = QAVVimoGetTrackMedia(QAVVimoGetMovieIndTrackType(movie, 1, fourCC("soun")));
        QAVVimoSoundDescription description;
        ASSERT_EQ(QAVVimoGetMediaSoundDescription(media, &description), 0);
        QAVVimoSoundConverter converter = nullptr;
        ASSERT_EQ(QAVVimoSoundConverterOpen({description.dataFormat, description.numChannels, description.sampleSize,
                                             description.sampleRate},
                                            {fourCC("twos"), 2, 16, 48000.0}, &converter),
                  0);
        EXPECT_EQ(QAVVimoSoundConverterSetInfo(converter, kQAVVimoConverterDecompressionConfig, nullptr),
                  kQAVVimoUnknownSetting);
        std::vector<uint8_t> source(100000);
        int64_t at = 0;
        QAVVimoSoundConverterSetFillProc(converter, [&](QAVVimoSoundSource* s) {
            QAVVimoMediaSample sample;
            if (QAVVimoGetMediaSample2(media, source.data(), int64_t(source.size()), at, 3000, &sample) != 0)
                return false;
            at += sample.sampleCount;
            s->buffer = source.data();
            s->sampleCount = sample.sampleCount;
            s->bufferSize = sample.size;
            return true;
        });
        QByteArray converted;
        uint32_t flags = kQAVVimoSoundConverterHasLeftOverData;
        while (flags & kQAVVimoSoundConverterHasLeftOverData) {
            QByteArray chunk(64000, 0);
            uint32_t written = 0;
            ASSERT_EQ(QAVVimoSoundConverterFillBuffer(converter, chunk.data(), uint32_t(chunk.size()), &written, &flags), 0);
            converted += chunk.left(int(written));
        }
        QAVVimoSoundConverterClose(converter);
        QAVVimoDisposeMovie(movie);
        EXPECT_EQ(converted.size(), expected.size());
        EXPECT_TRUE(converted == expected);
    }
}

TEST(PelladorSoundConverter, SoundReadsSeekToAnyFrame)
{
    ASSERT_TRUE(TestFixtures::haveFfmpeg());
    QTemporaryDir dir;
    const QString path = dir.filePath("ramp.wav");
    // Every sample says its own index modulo 8000 (scaled), so a read names where it came from.
    ASSERT_TRUE(TestFixtures::runFfmpeg({"-f", "lavfi", "-i", "aevalsrc=mod(n\\,8000)/8000:s=8000:d=3", "-c:a",
                                         "pcm_s16le", path}));
    QAVVimoMovie movie = nullptr;
    ASSERT_EQ(QAVVimoNewMovieFromFile(path, &movie), 0);
    QAVVimoMedia media = QAVVimoGetTrackMedia(QAVVimoGetMovieIndTrackType(movie, 1, fourCC("soun")));
    ASSERT_EQ(QAVVimoGetMediaDuration(media), 24000);
    for (int64_t t : {int64_t(0), int64_t(17000), int64_t(5), int64_t(23990), int64_t(12345)}) {
        SCOPED_TRACE(t);
        int16_t data[4] = {};
        QAVVimoMediaSample s;
        ASSERT_EQ(QAVVimoGetMediaSample2(media, reinterpret_cast<uint8_t*>(data), sizeof data, t, 4, &s), 0);
        EXPECT_EQ(s.decodeTime, t);
        EXPECT_EQ(s.decodeDuration, 1);
        EXPECT_NEAR(data[0], int(std::lround((t % 8000) / 8000.0 * 32768)), 2);
    }
    QAVVimoMediaSample s;
    int16_t data[2];
    EXPECT_EQ(QAVVimoGetMediaSample2(media, reinterpret_cast<uint8_t*>(data), sizeof data, 24000, 1, &s),
              kQAVVimoInvalidTime);
    QAVVimoDisposeMovie(movie);
}
