// Movies encoded through the bridge into resumable MPEG-2 files: the streams checked with ffprobe and
// ffmpeg, their parse-info records against ffprobe's timestamps, cancelling and continuing, a killed
// encode, and when an output may be continued at all.
#include "EncodingFixtures.h"

#include "DVDUtils/EncodingBridge/FieldOrder.h"
#include "DVDUtils/EncodingBridge/MPEGParInfo.h"
#include "DVDUtils/EncodingBridge/OutputFileWrapper.h"
#include "DataObjects/AssetInfoRecord.h"
#include "DataObjects/DVDVimoGOPModel.h"
#include "DataObjects/ParseInfoHeaders.h"
#include "M2V/Encoder.h"
#include "M2V/EncoderImpl.h"
#include "M2V/EncoderParams.h"
#include "Pellador/ResourceFile.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QThread>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <thread>
#include <utime.h>

using namespace EncodingFixtures;

namespace {

constexpr double k2997 = 30000.0 / 1001.0;
constexpr int kNtscFrames = 30;
constexpr int kPalFrames = 24;
constexpr int kFilmFrames = 24;

EncodingParams assetParams(bool ntsc)
{
    EncodingParams p = StandardMovieEncodingParams(ntsc);
    p.bitRate = 5000000;
    return p;
}

// Rewrites a file's bytes in place (it keeps its identity, so its side file stays its own).
bool overwrite(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

TimecodeRecord progressRecord(const QString& out)
{
    TimecodeRecord r;
    QByteArray bytes;
    if (QAVVimoGet1Resource(out, kResTypeTiCo, &bytes) == 0 && bytes.size() == 14)
        std::memcpy(&r, bytes.constData(), 14);
    return r;
}

uint8_t inWork(const QString& out)
{
    QByteArray bytes;
    return QAVVimoGet1Resource(out, kResTypeInWo, &bytes) == 0 && !bytes.isEmpty() ? uint8_t(bytes[0]) : 0xFF;
}

void setInWork(const QString& out, uint8_t value)
{
    QByteArray bytes(2, '\0');
    bytes[0] = char(value);
    ASSERT_EQ(QAVVimoAddResource(out, kResTypeInWo, bytes, 0, 0), 0);
}

// The header of the collected index: used length, GOPs, frames.
std::array<uint32_t, 3> indexHeader(const QString& out)
{
    std::array<uint32_t, 3> h{};
    QByteArray bytes;
    if (QAVVimoGet1Resource(out, EncodingBridge::kResTypeTePI, &bytes) == 0 && bytes.size() >= 12)
        std::memcpy(h.data(), bytes.constData(), 12);
    return h;
}

bool decodesCleanly(const QString& path)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-i", path, "-f", "null", "-"});
    if (!ffmpeg.waitForFinished(120000))
        return false;
    const QByteArray errors = ffmpeg.readAllStandardError();
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    return ffmpeg.exitCode() == 0 && errors.isEmpty();
}

class MovieEncode : public FixtureSuite<MovieEncode> {
public:
    static bool makeFixtures()
    {
        return ffmpeg(lavfi(QString("testsrc2=s=720x480:r=30000/1001:d=%1").arg(kNtscFrames * 1001 / 30000.0 + 0.001)) +
                      QStringList{"-frames:v", QString::number(kNtscFrames), "-c:v", "libx264", "-pix_fmt", "yuv420p",
                                  path("ntsc.mp4")}) &&
               ffmpeg(lavfi(QString("testsrc2=s=720x576:r=25:d=%1").arg(kPalFrames / 25.0)) +
                      QStringList{"-frames:v", QString::number(kPalFrames), "-c:v", "libx264", "-pix_fmt", "yuv420p",
                                  path("pal.mp4")}) &&
               // Interlaced, top field first, as the stream says.
               ffmpeg(lavfi(QString("testsrc2=s=720x480:r=30000/1001:d=%1").arg(kNtscFrames * 1001 / 30000.0 + 0.001)) +
                      QStringList{"-frames:v", QString::number(kNtscFrames), "-c:v", "libx264", "-pix_fmt", "yuv420p",
                                  "-flags", "+ildct+ilme", "-x264-params", "tff=1", path("ntsc-tff.mp4")}) &&
               // A high-definition progressive movie with fine detail, made for a standard-definition disc.
               ffmpeg(lavfi(QString("testsrc2=s=1280x720:r=30000/1001:d=%1,noise=alls=4:allf=t")
                                .arg(kNtscFrames * 1001 / 30000.0 + 0.001)) +
                      QStringList{"-frames:v", QString::number(kNtscFrames), "-c:v", "libx264", "-crf", "12",
                                  "-pix_fmt", "yuv420p", path("hd.mp4")}) &&
               // A 23.976 film of the disc's own size (nothing scaled): coded at its own cadence.
               ffmpeg(lavfi(QString("testsrc2=s=720x480:r=24000/1001:d=%1").arg(kFilmFrames * 1001 / 24000.0 + 0.001)) +
                      QStringList{"-frames:v", QString::number(kFilmFrames), "-c:v", "libx264", "-pix_fmt", "yuv420p",
                                  path("film.mp4")});
    }

protected:
    void SetUp() override
    {
        FixtureSuite<MovieEncode>::SetUp();
        MPEGParInfoCollector::setCheckpointInterval(0);
    }
    void TearDown() override { MPEGParInfoCollector::setCheckpointInterval(1000); }

    // A fresh output folder per test.
    QString out(const QString& name) { return work.filePath(name); }

    // Encodes the movie to its end, then leaves the stream and its side file as a kill at the first report
    // of `frame` frames done would have: the stream as it was with `cutShort` bytes of a write cut short
    // after it, the side file as it was, no parse-info record.
    void leaveAsKilledAt(const QString& stream, EncodingParams& params, int frame, int cutShort)
    {
        QByteArray streamAtKill, sideAtKill;
        {
            COutputFileWrapper wrapper(path("ntsc.mp4"), stream, QString(), &params);
            ASSERT_EQ(wrapper.encodeMPEG([&](int32_t, int32_t done, int32_t) -> int16_t {
                if (done >= frame && sideAtKill.isEmpty()) {
                    streamAtKill = TestFiles::fileBytes(stream) + QByteArray(cutShort, '\x55');
                    sideAtKill = TestFiles::fileBytes(QAVVimoResourceSidePath(stream));
                }
                return 0;
            }, nullptr, 0, true), 0);
        }
        ASSERT_FALSE(sideAtKill.isEmpty());
        ASSERT_TRUE(overwrite(stream, streamAtKill));
        ASSERT_TRUE(overwrite(QAVVimoResourceSidePath(stream), sideAtKill));
        QDir(out("PAR")).removeRecursively();
    }
    QTemporaryDir work;
};

TEST_F(MovieEncode, EncodesNtscAndPalWithTheirRecords)
{
    // A progressive movie stays progressive; an interlaced one keeps its fields.
    struct Case {
        bool ntsc;
        const char* source;
        int frames;
        const char* rate;
        const char* fieldOrder;
    };
    for (const Case c : {Case{true, "ntsc.mp4", kNtscFrames, "30000/1001", "progressive"},
                         Case{false, "pal.mp4", kPalFrames, "25/1", "progressive"},
                         Case{true, "ntsc-tff.mp4", kNtscFrames, "30000/1001", "tt"}}) {
        SCOPED_TRACE(c.source);
        EncodingParams params = assetParams(c.ntsc);
        const QString stream = out(QString(c.source).replace(".mp4", ".m2v"));
        COutputFileWrapper wrapper(path(c.source), stream, QString(), &params);
        ASSERT_TRUE(wrapper.isValid());
        EXPECT_FALSE(wrapper.continuesEncoding());
        std::vector<int> reported;
        ASSERT_EQ(wrapper.encodeMPEG([&](int32_t, int32_t done, int32_t total) -> int16_t {
            reported.push_back(done);
            EXPECT_EQ(total, c.frames);
            return 0;
        }, nullptr, 0, true), 0);
        EXPECT_FALSE(reported.empty());
        EXPECT_EQ(params.fieldDominance, 1);

        const QJsonObject probed = probe(stream);
        const QJsonObject video = probed.value("streams").toArray().at(0).toObject();
        EXPECT_EQ(video.value("codec_name").toString(), "mpeg2video");
        EXPECT_EQ(video.value("nb_read_packets").toString().toInt(), c.frames);
        EXPECT_EQ(video.value("width").toInt(), 720);
        EXPECT_EQ(video.value("height").toInt(), c.ntsc ? 480 : 576);
        EXPECT_EQ(video.value("r_frame_rate").toString(), c.rate);
        EXPECT_EQ(video.value("field_order").toString(), c.fieldOrder);
        EXPECT_TRUE(decodesCleanly(stream));
        EXPECT_TRUE(TestFiles::fileBytes(stream).endsWith(QByteArray("\x00\x00\x01\xB7", 4)));

        // Resources of a complete encode.
        EXPECT_EQ(inWork(stream), 0);
        const TimecodeRecord r = progressRecord(stream);
        EXPECT_EQ(r.totalFrames, uint32_t(c.frames));
        EXPECT_EQ(r.framesEncoded, uint32_t(c.frames));
        EXPECT_EQ(r.completed, 1);
        EXPECT_EQ(indexHeader(stream)[2], uint32_t(c.frames));
        bool completed = false;
        EXPECT_TRUE(COutputFileWrapper::fileHasInternalEncodeResourceSignature(stream, &completed));
        EXPECT_TRUE(completed);
        EXPECT_EQ(COutputFileWrapper::getPercentEncoded(path(c.source), stream, &params), 100u);
        EXPECT_FALSE(COutputFileWrapper::movieNeedsEncoding(path(c.source), stream, &params));

        // The record in its default place, whole and of the asset's layout.
        const QString par = QFileInfo(stream).dir().filePath("PAR/" + QFileInfo(stream).fileName() + ".par");
        EXPECT_EQ(QFileInfo(par).size(), 1224 + 264 * c.frames);
        auto record = VideoInfoRecord::createWithPath(par);
        QString error;
        EXPECT_EQ(record->validateStructure(&error), 0) << error.toStdString();
    }
}

// The record's timestamps against what ffprobe reads after the stream is put into a program stream.
// The flags of every sequence and picture coding extension of an elementary stream.
struct CodingFlags {
    std::vector<int> progressiveSequence, progressiveFrame, framePredFrameDct;
};

CodingFlags codingFlags(const QByteArray& s)
{
    CodingFlags f;
    for (qsizetype i = 0; i + 9 < s.size(); ++i) {
        if (s[i] != 0 || s[i + 1] != 0 || s[i + 2] != 1 || uint8_t(s[i + 3]) != 0xB5)
            continue;
        const auto* e = reinterpret_cast<const uint8_t*>(s.constData() + i + 4);
        if (e[0] >> 4 == 1)
            f.progressiveSequence.push_back(e[1] >> 3 & 1);
        else if (e[0] >> 4 == 8) {
            f.framePredFrameDct.push_back(e[3] >> 6 & 1);
            f.progressiveFrame.push_back(e[4] >> 7);
        }
    }
    return f;
}

// The frames of a 4:2:0 Y4M file, each plane after plane.
std::vector<QByteArray> y4mFrames(const QString& path, int* width, int* height)
{
    const QByteArray bytes = TestFiles::fileBytes(path);
    std::vector<QByteArray> frames;
    const qsizetype headerEnd = bytes.indexOf('\n');
    if (headerEnd < 0)
        return frames;
    for (const QByteArray& token : bytes.left(headerEnd).split(' ')) {
        if (token.startsWith('W'))
            *width = token.mid(1).toInt();
        else if (token.startsWith('H'))
            *height = token.mid(1).toInt();
    }
    const qsizetype frameBytes = qsizetype(*width) * *height * 3 / 2;
    for (qsizetype at = headerEnd + 1; at < bytes.size();) {
        const qsizetype data = bytes.indexOf('\n', at) + 1;
        if (data <= 0 || data + frameBytes > bytes.size())
            break;
        frames.push_back(bytes.mid(data, frameBytes));
        at = data + frameBytes;
    }
    return frames;
}

// PSNR of Y, Cb and Cr over all frames, paired by index (the mean squared error of each plane over
// every frame).
std::array<double, 3> planePSNR(const QString& a, const QString& b, int* pairs)
{
    int wa = 0, ha = 0, wb = 0, hb = 0;
    const auto fa = y4mFrames(a, &wa, &ha), fb = y4mFrames(b, &wb, &hb);
    *pairs = int(std::min(fa.size(), fb.size()));
    std::array<double, 3> result{0, 0, 0};
    if (wa != wb || ha != hb || *pairs == 0)
        return result;
    const qsizetype luma = qsizetype(wa) * ha, chroma = luma / 4;
    const qsizetype start[3] = {0, luma, luma + chroma}, size[3] = {luma, chroma, chroma};
    for (int p = 0; p < 3; ++p) {
        double sum = 0;
        for (int n = 0; n < *pairs; ++n)
            for (qsizetype i = 0; i < size[p]; ++i) {
                const int d = int(uint8_t(fa[n][start[p] + i])) - int(uint8_t(fb[n][start[p] + i]));
                sum += d * d;
            }
        const double mse = sum / (double(size[p]) * *pairs);
        result[p] = mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99;
    }
    return result;
}

TEST_F(MovieEncode, ProgressiveHighDefinitionMovieKeepsItsPicture)
{
    // 1280x720 progressive to 720x480: scaled whole (not one field spread over the frame), handed to
    // the encoder as 4:2:0 without a round trip through 4:2:2, and coded as progressive frames.
    EncodingParams params = assetParams(true);
    params.bitRate = 6000000;
    params.is4x3 = false; // a 16:9 title: the 16:9 movie fills the frame
    const QString stream = out("hd.m2v");
    COutputFileWrapper wrapper(path("hd.mp4"), stream, QString(), &params);
    ASSERT_TRUE(wrapper.isValid());
    ASSERT_EQ(wrapper.encodeMPEG(nullptr, nullptr, 0, true), 0);
    EXPECT_TRUE(decodesCleanly(stream));

    // The title against the source scaled by ffmpeg (bicubic), both decoded by ffmpeg.
    const QString title = out("title.y4m"), reference = out("reference.y4m");
    ASSERT_TRUE(ffmpeg({"-i", stream, "-pix_fmt", "yuv420p", title}));
    ASSERT_TRUE(ffmpeg({"-i", path("hd.mp4"), "-vf", "scale=720:480:flags=bicubic", "-pix_fmt", "yuv420p", reference}));
    int pairs = 0;
    const std::array<double, 3> psnr = planePSNR(title, reference, &pairs);
    EXPECT_EQ(pairs, kNtscFrames);
    SCOPED_TRACE(QString("PSNR Y %1, Cb %2, Cr %3 dB").arg(psnr[0]).arg(psnr[1]).arg(psnr[2]).toStdString());
    // Measured 44.5, 44.2 and 43.9 dB; one field spread over the frame and chroma taken field by field
    // through 4:2:2 gave 40.7, 35.2 and 31.1.
    EXPECT_GT(psnr[0], 43.0);
    EXPECT_GT(psnr[1], 42.0);
    EXPECT_GT(psnr[2], 42.0);

    // Progressive frames in the interlaced sequence of an NTSC disc, as ffprobe reads them too.
    const CodingFlags flags = codingFlags(TestFiles::fileBytes(stream));
    ASSERT_FALSE(flags.progressiveSequence.empty());
    EXPECT_EQ(std::count(flags.progressiveSequence.begin(), flags.progressiveSequence.end(), 0),
              qsizetype(flags.progressiveSequence.size()));
    ASSERT_EQ(flags.progressiveFrame.size(), size_t(kNtscFrames));
    EXPECT_EQ(std::count(flags.progressiveFrame.begin(), flags.progressiveFrame.end(), 1), kNtscFrames);
    EXPECT_EQ(std::count(flags.framePredFrameDct.begin(), flags.framePredFrameDct.end(), 1), kNtscFrames);
    const QJsonObject video = probe(stream).value("streams").toArray().at(0).toObject();
    EXPECT_EQ(video.value("field_order").toString(), "progressive");
}

// Where the field order of an unscaled movie comes from when it is left to the encode: a film coded at
// its own cadence takes each picture's from the 3:2 pulldown, so nothing is voted and no order given
// changes a byte of its stream; a 29.97 movie of the same size is still voted on.
TEST_F(MovieEncode, FilmAtItsCadenceTakesItsFieldOrderFromThePulldown)
{
    struct Case {
        const char* source;
        int16_t fieldOrderMode;
        int32_t detection;
        int16_t dominance;
    } const cases[] = {
        {"film.mp4", 1, kFieldOrderFilmCadence, 1},
        {"film.mp4", 2, kFieldOrderChosenByUser, 1},
        {"film.mp4", 3, kFieldOrderChosenByUser, 2},
        // The progressive frames of a 29.97 movie are voted on (their order is written in every picture).
        {"ntsc.mp4", 1, kFieldOrderAnalyzed, 1},
    };
    QByteArray filmStream;
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1, field order mode %2").arg(c.source).arg(c.fieldOrderMode).toStdString());
        EncodingParams params = assetParams(true);
        params.fieldOrderMode = c.fieldOrderMode;
        const QString stream = out(QString("%1-%2.m2v").arg(c.source).arg(c.fieldOrderMode));
        COutputFileWrapper wrapper(path(c.source), stream, QString(), &params);
        ASSERT_TRUE(wrapper.isValid());
        ASSERT_EQ(wrapper.encodeMPEG(nullptr, nullptr, 0, true), 0);
        EXPECT_EQ(params.fieldOrderDetection, c.detection);
        EXPECT_EQ(params.fieldDominance, c.dominance);
        if (QString(c.source) != "film.mp4")
            continue;
        // One coded picture a film frame.
        const QJsonObject video = probe(stream).value("streams").toArray().at(0).toObject();
        EXPECT_EQ(video.value("nb_read_packets").toString().toInt(), kFilmFrames);
        const QByteArray bytes = TestFiles::fileBytes(stream);
        ASSERT_FALSE(bytes.isEmpty());
        if (filmStream.isEmpty())
            filmStream = bytes;
        else
            EXPECT_TRUE(bytes == filmStream) << "the field order given changed the film's stream";
    }
}

// Runs work with this thread (and the threads it starts) on the first `count` processors it may use.
template <class Work>
void onProcessors(int count, Work&& work)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    cpu_set_t some;
    CPU_ZERO(&some);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &some);
            ++taken;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
    work();
    sched_setaffinity(0, sizeof all, &all);
}

TEST_F(MovieEncode, OneProcessorCodesOnOneThreadTheSameTitle)
{
    // On one processor the encoder codes on one thread (not on a thread for each processor of the
    // machine, which would only take turns) and the frames are read on that thread too (no reading
    // thread beside it); the title is the same byte for byte.
    EncodingParams params = assetParams(true);
    params.bitRate = 6000000;
    params.is4x3 = false;
    // The most threads this process had while the encode went on, seen from its progress.
    auto threads = [] { return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()); };
    int most = 0;
    auto encode = [&](const QString& stream) {
        most = 0;
        COutputFileWrapper wrapper(path("hd.mp4"), stream, QString(), &params);
        ASSERT_TRUE(wrapper.isValid());
        ASSERT_EQ(wrapper.encodeMPEG([&](int32_t, int32_t, int32_t) -> int16_t {
            most = std::max(most, threads());
            return 0;
        }, nullptr, 0, true), 0);
    };
    const int before = threads();
    encode(out("all.m2v"));
    if (QThread::idealThreadCount() > 1)
        EXPECT_GT(most, before); // the reading thread and the coding threads
    onProcessors(1, [&] {
        M2V::EncoderParams settings;
        BuildEncoderParams(settings, params, true, kNtscFrames, true, nullptr, 0, 0);
        EXPECT_EQ(settings.impl().multiprocessorUsage, 1);
        M2V::EncoderClient client;
        M2V::Encoder encoder(client, settings);
        EXPECT_EQ(encoder.impl().threadCount(), 1);
        const int oneBefore = threads();
        encode(out("one.m2v"));
        EXPECT_GT(most, 0);
        EXPECT_LE(most, oneBefore);
    });
    const QByteArray all = TestFiles::fileBytes(out("all.m2v"));
    ASSERT_FALSE(all.isEmpty());
    EXPECT_TRUE(all == TestFiles::fileBytes(out("one.m2v")));
    EXPECT_EQ(codingFlags(all).progressiveFrame.size(), size_t(kNtscFrames));
}

TEST_F(MovieEncode, RecordTimestampsMatchTheMuxedStream)
{
    EncodingParams params = assetParams(true);
    const QString stream = out("t.m2v"), par = out("t.par"), vob = out("t.vob");
    COutputFileWrapper wrapper(path("ntsc.mp4"), stream, par, &params);
    ASSERT_EQ(wrapper.encodeMPEG([](int32_t, int32_t, int32_t) -> int16_t { return 0; }, nullptr, 0, true), 0);
    // A stream of I and P pictures (the movie road's on a DVD) gives ffmpeg's parser decode times only: it
    // makes the presentation times (each a picture after its decode time) with genpts.
    ASSERT_TRUE(ffmpeg({"-fflags", "+genpts", "-i", stream, "-c", "copy", "-f", "vob", vob}));
    QByteArray json;
    ASSERT_TRUE(run("ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries", "packet=pts,dts,size",
                                "-print_format", "json", vob},
                    &json));
    const QJsonArray packets = QJsonDocument::fromJson(json).object().value("packets").toArray();
    ASSERT_EQ(packets.size(), kNtscFrames);
    const QByteArray bytes = TestFiles::fileBytes(par);
    ASSERT_EQ(bytes.size(), 1224 + 264 * kNtscFrames);
    auto unit = [&](int i) {
        _VideoAccessUnitDescriptor u;
        readVideoAUDescriptorFromBuffer(&u, reinterpret_cast<const uint8_t*>(bytes.constData()) + 1224 + 264 * i, 264);
        return u;
    };
    // Both in decode order, in 90 kHz ticks; the program stream starts its clock elsewhere, so the record
    // is shifted by the first decode time. The muxer leaves out presentation times it can derive (those
    // of reference pictures); the ones it writes must agree too.
    const _VideoAccessUnitDescriptor first = unit(0);
    EXPECT_EQ(first.dts, 2u * 900900);
    const int64_t shift = packets.at(0).toObject().value("dts").toInteger() - int64_t(first.dts / 300);
    int comparedPts = 0;
    for (int i = 0; i < kNtscFrames; ++i) {
        const _VideoAccessUnitDescriptor u = unit(i);
        const QJsonObject p = packets.at(i).toObject();
        EXPECT_EQ(int64_t(u.dts / 300) + shift, p.value("dts").toInteger()) << "unit " << i;
        EXPECT_EQ(u.dts % 300, 0u);
        if (p.value("pts").isDouble()) {
            EXPECT_EQ(int64_t(u.pts / 300) + shift, p.value("pts").toInteger()) << "unit " << i;
            ++comparedPts;
        }
    }
    EXPECT_GE(comparedPts, kNtscFrames / 2);
}

TEST_F(MovieEncode, CancelledOnePassEncodeIsContinued)
{
    EncodingParams params = assetParams(true);
    const QString stream = out("c.m2v");
    {
        COutputFileWrapper wrapper(path("ntsc.mp4"), stream, QString(), &params);
        ASSERT_EQ(wrapper.encodeMPEG([](int32_t, int32_t done, int32_t) -> int16_t { return done >= 18 ? -128 : 0; },
                                     nullptr, 0, true),
                  -128);
    }
    ASSERT_TRUE(QFileInfo::exists(stream));
    EXPECT_EQ(inWork(stream), 0);
    const TimecodeRecord r = progressRecord(stream);
    // Only GOPs that reached the file count: the first GOP of 15.
    EXPECT_EQ(r.framesEncoded, 15u);
    EXPECT_EQ(r.completed, 0);
    EXPECT_EQ(r.startTimeCode, 0u); // cleared by the first write
    EXPECT_EQ(COutputFileWrapper::getPercentEncoded(path("ntsc.mp4"), stream, &params), 50u);
    EXPECT_FALSE(QFileInfo::exists(out("PAR")));

    COutputFileWrapper again(path("ntsc.mp4"), stream, QString(), &params);
    ASSERT_TRUE(again.isValid());
    EXPECT_TRUE(again.continuesEncoding());
    EXPECT_EQ(inWork(stream), 1);
    std::vector<int> reported;
    ASSERT_EQ(again.encodeMPEG([&](int32_t, int32_t done, int32_t total) -> int16_t {
        reported.push_back(done);
        EXPECT_EQ(total, kNtscFrames);
        return 0;
    }, nullptr, 0, true), 0);
    ASSERT_FALSE(reported.empty());
    EXPECT_GE(reported.front(), 15); // counting on from the frames already in the file
    EXPECT_EQ(probe(stream).value("streams").toArray().at(0).toObject().value("nb_read_packets").toString().toInt(),
              kNtscFrames);
    EXPECT_TRUE(decodesCleanly(stream));
    const auto header = indexHeader(stream);
    EXPECT_EQ(header[1], 2u);
    EXPECT_EQ(header[2], uint32_t(kNtscFrames));
    EXPECT_EQ(QFileInfo(out("PAR/c.m2v.par")).size(), 1224 + 264 * kNtscFrames);
}

// A stop asked as the encode of a movie cut short reaches the cut (after the encoder's last report, so
// the encoder itself never meets it): the encode was stopped, not refused for its missing frames.
TEST_F(MovieEncode, StopAskedAsACutMovieRunsOutIsACancel)
{
    const QString movie = out("cut.mkv");
    ASSERT_TRUE(ffmpeg(lavfi(QString("testsrc2=s=720x480:r=30000/1001:d=%1").arg(kNtscFrames * 1001 / 30000.0 + 0.001)) +
                       QStringList{"-frames:v", QString::number(kNtscFrames), "-c:v", "libx264", "-pix_fmt", "yuv420p",
                                   movie}));
    {
        QFile file(movie);
        ASSERT_TRUE(file.resize(file.size() * 6 / 10));
    }
    EncodingParams params = assetParams(true);
    const QString stream = out("cut.m2v");
    // Unstopped, the encode is refused for the frames past the cut.
    {
        COutputFileWrapper wrapper(movie, out("whole.m2v"), QString(), &params);
        ASSERT_EQ(wrapper.encodeMPEG([](int32_t, int32_t, int32_t) -> int16_t { return 0; }, nullptr, 0, true),
                  kSourceVideoFramesMissing);
    }
    // The stop lands after the encoder's last report: each report is answered "go on", and only a
    // question after them hears of the stop (as the encoder server's job answers once it is told).
    int reports = 0;
    COutputFileWrapper wrapper(movie, stream, QString(), &params);
    ASSERT_EQ(wrapper.encodeMPEG([&](int32_t, int32_t, int32_t total) -> int16_t {
        if (total > 0) {
            ++reports;
            return 0;
        }
        return -128;
    }, nullptr, 0, true),
              -128);
    EXPECT_GT(reports, 0);
    // It got to its end with pictures made up for the frames past the cut: nothing of it is kept, and
    // the next encode judges the frames.
    EXPECT_FALSE(QFileInfo::exists(stream));
    COutputFileWrapper again(movie, stream, QString(), &params);
    EXPECT_FALSE(again.continuesEncoding());
    EXPECT_EQ(again.encodeMPEG([](int32_t, int32_t, int32_t) -> int16_t { return 0; }, nullptr, 0, true),
              kSourceVideoFramesMissing);
}

TEST_F(MovieEncode, CancelledTwoPassEncodeStartsOver)
{
    EncodingParams params = assetParams(true);
    params.isTwoPass = 1;
    const QString stream = out("two.m2v");
    COutputFileWrapper wrapper(path("ntsc.mp4"), stream, QString(), &params);
    std::vector<std::pair<int, int>> reported;
    ASSERT_EQ(wrapper.encodeMPEG([&](int32_t, int32_t done, int32_t total) -> int16_t {
        reported.emplace_back(done, total);
        return done >= kNtscFrames + 5 ? -128 : 0;
    }, nullptr, 0, true), -128);
    EXPECT_FALSE(QFileInfo::exists(stream));
    // The second pass counts on from the frame count, against twice the frame count.
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back().second, 2 * kNtscFrames);
    EXPECT_GE(reported.back().first, kNtscFrames);
}

// What a kill leaves: the side file of the last checkpoint and a stream that may run past it.
TEST_F(MovieEncode, KilledEncodeResumesFromItsLastCheckpoint)
{
    EncodingParams params = assetParams(true);
    const QString stream = out("k.m2v");
    ASSERT_NO_FATAL_FAILURE(leaveAsKilledAt(stream, params, 20, 777));
    EXPECT_EQ(inWork(stream), 0);
    EXPECT_EQ(progressRecord(stream).framesEncoded, 15u);

    COutputFileWrapper resumed(path("ntsc.mp4"), stream, QString(), &params);
    ASSERT_TRUE(resumed.continuesEncoding());
    ASSERT_EQ(resumed.encodeMPEG([](int32_t, int32_t, int32_t) -> int16_t { return 0; }, nullptr, 0, true), 0);
    EXPECT_EQ(probe(stream).value("streams").toArray().at(0).toObject().value("nb_read_packets").toString().toInt(),
              kNtscFrames);
    EXPECT_TRUE(decodesCleanly(stream));
    EXPECT_EQ(indexHeader(stream)[2], uint32_t(kNtscFrames));
    EXPECT_EQ(QFileInfo(out("PAR/k.m2v.par")).size(), 1224 + 264 * kNtscFrames);

    // Killed before any checkpoint: the encode is still marked in work and starts over.
    setInWork(stream, 1);
    COutputFileWrapper fresh(path("ntsc.mp4"), stream, QString(), &params);
    EXPECT_TRUE(fresh.isValid());
    EXPECT_FALSE(fresh.continuesEncoding());
    EXPECT_EQ(QFileInfo(stream).size(), 0);
}

// Killed before its first checkpoint, an encode leaves its start record, whole: the stream's type, its
// settings and the mark of an encode in work, which no later build takes for a stream to continue or use.
TEST_F(MovieEncode, KilledBeforeItsFirstCheckpointLeavesARecordNothingTrusts)
{
    EncodingParams params = assetParams(true);
    const QString stream = out("early.m2v");
    ASSERT_NO_FATAL_FAILURE(leaveAsKilledAt(stream, params, 1, 2048));

    uint32_t fileType = 0, creator = 0;
    ASSERT_TRUE(QAVVimoGetFileTypeAndCreator(stream, &fileType, &creator));
    EXPECT_EQ(fileType, EncodingBridge::kTypeMPEG);
    EXPECT_EQ(creator, EncodingBridge::kCreatorZIDO);
    EXPECT_EQ(inWork(stream), 1);
    EXPECT_EQ(progressRecord(stream).framesEncoded, 0u);
    EXPECT_EQ(QAVVimoGet1Resource(stream, kResTypeInRe, nullptr), 0);
    EXPECT_EQ(COutputFileWrapper::getPercentEncoded(path("ntsc.mp4"), stream, &params), 0u);
    EXPECT_TRUE(COutputFileWrapper::movieNeedsEncoding(path("ntsc.mp4"), stream, &params));

    COutputFileWrapper fresh(path("ntsc.mp4"), stream, QString(), &params);
    ASSERT_TRUE(fresh.isValid());
    EXPECT_FALSE(fresh.continuesEncoding());
    EXPECT_EQ(QFileInfo(stream).size(), 0);
    ASSERT_EQ(fresh.encodeMPEG([](int32_t, int32_t, int32_t) -> int16_t { return 0; }, nullptr, 0, true), 0);
    EXPECT_EQ(probe(stream).value("streams").toArray().at(0).toObject().value("nb_read_packets").toString().toInt(),
              kNtscFrames);
}

// The record of a finished encode, as it stands before the parse-info step: complete, without the
// checkpoints' encoder state (a continued encode's alone). Killed there, the next encode keeps the
// stream and only makes the parse-info record.
class ParseInfoWatched : public COutputFileWrapper {
public:
    using COutputFileWrapper::COutputFileWrapper;
    int16_t processParsingInfo() override
    {
        sideBeforeParseInfo = TestFiles::fileBytes(QAVVimoResourceSidePath(outPath));
        return COutputFileWrapper::processParsingInfo();
    }
    QString outPath;
    QByteArray sideBeforeParseInfo;
};

TEST_F(MovieEncode, FinishedRecordHoldsNoEncoderStateAndSurvivesAKillBeforeTheParseInfo)
{
    EncodingParams params = assetParams(true);
    const QString stream = out("done.m2v");
    {
        ParseInfoWatched wrapper(path("ntsc.mp4"), stream, QString(), &params);
        wrapper.outPath = stream;
        ASSERT_EQ(wrapper.encodeMPEG([](int32_t, int32_t, int32_t) -> int16_t { return 0; }, nullptr, 0, true), 0);
        ASSERT_FALSE(wrapper.sideBeforeParseInfo.isEmpty());
        ASSERT_TRUE(overwrite(QAVVimoResourceSidePath(stream), wrapper.sideBeforeParseInfo));
    }
    QDir(out("PAR")).removeRecursively();
    const QByteArray encoded = TestFiles::fileBytes(stream);
    EXPECT_EQ(progressRecord(stream).completed, 1);
    EXPECT_EQ(progressRecord(stream).framesEncoded, uint32_t(kNtscFrames));
    EXPECT_EQ(inWork(stream), 0);
    EXPECT_EQ(QAVVimoGet1Resource(stream, EncodingBridge::kResTypeEnSt, nullptr), kResNotFound);
    EXPECT_EQ(indexHeader(stream)[2], uint32_t(kNtscFrames));
    EXPECT_EQ(COutputFileWrapper::getPercentEncoded(path("ntsc.mp4"), stream, &params), 100u);

    COutputFileWrapper again(path("ntsc.mp4"), stream, QString(), &params);
    ASSERT_TRUE(again.continuesEncoding());
    int reports = 0;
    ASSERT_EQ(again.encodeMPEG([&](int32_t, int32_t, int32_t) -> int16_t { return ++reports, 0; }, nullptr, 0, true), 0);
    EXPECT_EQ(reports, 0); // nothing encoded again
    EXPECT_EQ(TestFiles::fileBytes(stream), encoded);
    EXPECT_EQ(QFileInfo(out("PAR/done.m2v.par")).size(), 1224 + 264 * kNtscFrames);
}

TEST_F(MovieEncode, FinishedStreamTakenUpAgainLosesTheZerosAfterItsEndCode)
{
    EncodingParams params = assetParams(true);
    const QString stream = out("tail.m2v");
    {
        COutputFileWrapper wrapper(path("ntsc.mp4"), stream, QString(), &params);
        ASSERT_EQ(wrapper.encodeMPEG(nullptr, nullptr, 0, true), 0);
    }
    const QByteArray encoded = TestFiles::fileBytes(stream);
    ASSERT_TRUE(encoded.endsWith(QByteArray("\x00\x00\x01\xB7", 4)));
    {
        QFile f(stream);
        ASSERT_TRUE(f.open(QIODevice::Append));
        ASSERT_EQ(f.write(QByteArray(2048, '\0')), 2048);
    }
    COutputFileWrapper again(path("ntsc.mp4"), stream, QString(), &params);
    ASSERT_TRUE(again.continuesEncoding());
    ASSERT_EQ(again.encodeMPEG(nullptr, nullptr, 0, true), 0);
    EXPECT_EQ(TestFiles::fileBytes(stream), encoded);
    EXPECT_TRUE(decodesCleanly(stream));
}

// The frames road: pictures from a callback, a new output every time.
int16_t grayFrame(uint32_t frame, YUVFrameWorld* world, void* context)
{
    auto* pixels = static_cast<std::vector<uint8_t>*>(context);
    for (size_t i = 0; i < pixels->size(); i += 4) {
        (*pixels)[i] = 128;
        (*pixels)[i + 1] = uint8_t(40 + 8 * frame);
        (*pixels)[i + 2] = 128;
        (*pixels)[i + 3] = uint8_t(40 + 8 * frame);
    }
    world->baseAddress = pixels->data();
    world->rowBytes = 352 * 2;
    world->rows = 240;
    return 0;
}

TEST_F(MovieEncode, FramesRoad)
{
    struct Case {
        uint32_t frames;
        bool progressive;
        const char* fieldOrder;
    };
    for (const Case c : {Case{6, false, "tt"}, Case{1, true, "progressive"}}) {
        SCOPED_TRACE(c.frames);
        EncodingParams params = assetParams(true);
        params.isProgressive = c.progressive;
        params.appendOutput = 1; // the frames road ignores it
        const QString stream = out(QString("frames%1.m2v").arg(c.frames));
        ASSERT_TRUE(overwrite(stream, QByteArray(1000, 'x')));
        std::vector<uint8_t> pixels(352 * 2 * 240);
        ASSERT_EQ(MPEGEncodeFramesWithSize(params, stream, c.frames, nullptr, grayFrame, &pixels, 352, 240, 0, true), 0);
        const QJsonObject video = probe(stream).value("streams").toArray().at(0).toObject();
        EXPECT_EQ(video.value("nb_read_packets").toString().toInt(), int(c.frames));
        EXPECT_EQ(video.value("width").toInt(), 352);
        EXPECT_EQ(video.value("field_order").toString(), c.fieldOrder);
        EXPECT_TRUE(decodesCleanly(stream));
    }
}

TEST_F(MovieEncode, ProgressStatusEndsTheEncode)
{
    EncodingParams params = assetParams(true);
    std::vector<uint8_t> pixels(352 * 2 * 240);
    const QString stream = out("stop.m2v");
    EXPECT_EQ(MPEGEncodeFramesWithSize(params, stream, 6, [](int32_t, int32_t, int32_t) -> int16_t { return 7; },
                                       grayFrame, &pixels, 352, 240, 0, true),
              7);
    // A frame source that fails ends the encode with the loop's status, not the encoder's.
    EXPECT_EQ(MPEGEncodeFramesWithSize(
                  params, stream, 6, nullptr, [](uint32_t, YUVFrameWorld*, void*) -> int16_t { return -1; }, nullptr,
                  352, 240, 0, true),
              kBridgeNoPictureForWait);
}

// Every request of the encoder (its pictures, its progress) is served on the thread that asked for the
// encode, and none after a request has failed.
struct ServedRequests {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(352 * 2 * 240);
    std::thread::id caller = std::this_thread::get_id();
    int frames = 0, framesOffTheCaller = 0;
};

int16_t servedFrame(uint32_t frame, YUVFrameWorld* world, void* context)
{
    auto* served = static_cast<ServedRequests*>(context);
    ++served->frames;
    served->framesOffTheCaller += std::this_thread::get_id() != served->caller;
    return grayFrame(frame, world, &served->pixels);
}

TEST_F(MovieEncode, RequestsAreServedOnTheCallersThreadAndNoneAfterAFailure)
{
    EncodingParams params = assetParams(true);
    ServedRequests served;
    int progressCalls = 0, progressOffTheCaller = 0, framesAtFailure = -1, callsAtFailure = -1;
    const auto progress = [&](int32_t, int32_t done, int32_t) -> int16_t {
        ++progressCalls;
        progressOffTheCaller += std::this_thread::get_id() != served.caller;
        if (done < 20)
            return 0;
        framesAtFailure = served.frames;
        callsAtFailure = progressCalls;
        return 7;
    };
    EXPECT_EQ(MPEGEncodeFramesWithSize(params, out("served.m2v"), 60, progress, servedFrame, &served, 352, 240, 0, true),
              7);
    EXPECT_EQ(served.framesOffTheCaller, 0);
    EXPECT_EQ(progressOffTheCaller, 0);
    ASSERT_GT(framesAtFailure, 20);
    EXPECT_LT(framesAtFailure, 60);
    EXPECT_EQ(served.frames, framesAtFailure);
    EXPECT_EQ(progressCalls, callsAtFailure);

    // The next encode on the same thread is served from its start.
    ServedRequests again;
    EXPECT_EQ(MPEGEncodeFramesWithSize(params, out("again.m2v"), 6, nullptr, servedFrame, &again, 352, 240, 0, true), 0);
    EXPECT_EQ(again.frames, 6);
    EXPECT_EQ(again.framesOffTheCaller, 0);
}

// Index words from the encoder: the footer it appends and the words it hands over per GOP make the same
// record.
class IndexClient : public M2V::EncoderClient {
public:
    IndexClient(QFile& file, MPEGParInfoCollector& collector) : m_File(file), m_Collector(collector) {}
    int writeEncodedData(const M2V::EncodedData& data) override
    {
        m_File.write(reinterpret_cast<const char*>(data.data), data.size);
        return 0;
    }
    void writeSequenceIndexInfo(unsigned long size, unsigned char* bytes) override
    {
        m_File.write(reinterpret_cast<const char*>(bytes), qint64(size));
    }
    void writeEachGOPIndexInfo(const M2V::GOPIndexInfo* gop, const M2V::FrameIndexInfo* frames) override
    {
        m_Collector.AddGOP(gop->bytes, frames->bytes);
    }
    void logMessage(int, const char*, ...) override {}

private:
    QFile& m_File;
    MPEGParInfoCollector& m_Collector;
};

TEST_F(MovieEncode, FooterAndGopIndexOfTheEncoderAgree)
{
    const QString stream = out("both.m2v");
    ASSERT_TRUE(overwrite(stream, QByteArray()));
    {
        QFile file(stream);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        MPEGParInfoCollector collector(stream);
        IndexClient client(file, collector);
        M2V::EncoderParams settings;
        EncodingParams params = assetParams(true);
        params.width = 352;
        params.height = 240;
        BuildEncoderParams(settings, params, true, 20, true, nullptr, 0, 0);
        settings.setFeatureFlags(M2V::kFeatureSequenceIndex | M2V::kFeatureGOPIndex);
        M2V::Encoder encoder(client, settings);
        std::vector<uint8_t> pixels(352 * 2 * 240);
        encoder.beginPass(M2V::kSinglePass, 20);
        for (uint32_t i = 0; i < 20; ++i) {
            YUVFrameWorld world;
            grayFrame(i, &world, &pixels);
            M2V::SourceFrame frame;
            frame.baseAddress = world.baseAddress;
            frame.rowBytes = int32_t(world.rowBytes);
            frame.pixelFormat = M2V::kPixelFormat_2vuy;
            encoder.encodeFrame(frame);
        }
        encoder.endPass();
    }
    Par::EncoderSettings settings;
    settings.isNTSC = 1;
    settings.width = 352;
    settings.height = 240;
    settings.frameRate = k2997;
    ASSERT_EQ(MPEGParInfoInterface(stream, out("footer.par"), settings, true, nullptr, nullptr), 0);
    ASSERT_EQ(MPEGParInfoInterface(stream, out("gops.par"), settings, false, nullptr, nullptr), 0);
    const QByteArray footer = TestFiles::fileBytes(out("footer.par"));
    EXPECT_EQ(footer.size(), 1224 + 264 * 20);
    EXPECT_EQ(footer, TestFiles::fileBytes(out("gops.par")));
}

// When an output may be continued: no encoding needed, only a source file and the resources.
class ContinueDecision : public ::testing::Test {
protected:
    void SetUp() override
    {
        source = dir.filePath("source.mov");
        output = dir.filePath("out.m2v");
        ASSERT_TRUE(overwrite(source, QByteArray(4096, 's')));
    }
    // A closed output for params, with progress framesEncoded of totalFrames.
    void closedOutput(const EncodingParams& params, uint32_t encoded, uint32_t total)
    {
        EncodingParams p = params;
        COutputFileWrapper wrapper(source, output, QString(), &p);
        ASSERT_TRUE(wrapper.isValid());
        TimecodeRecord r;
        r.totalFrames = total;
        r.framesEncoded = encoded;
        ASSERT_EQ(QAVVimoAddResource(output, kResTypeTiCo, QByteArray(reinterpret_cast<const char*>(&r), 14), 0, 0), 0);
        setInWork(output, 0);
    }
    QTemporaryDir dir;
    QString source, output;
};

TEST_F(ContinueDecision, SettingsThatMatter)
{
    const EncodingParams base = assetParams(true);
    struct Case {
        const char* what;
        void (*change)(EncodingParams&);
        bool continues;
    };
    const Case cases[] = {
        {"nothing", [](EncodingParams&) {}, true},
        {"two passes", [](EncodingParams& p) { p.isTwoPass = 1; }, true},
        {"GOP size", [](EncodingParams& p) { p.gopSize = 12; }, true},
        {"index wish", [](EncodingParams& p) { p.wantIndexInfo = 0; p.firstSegment = 0; }, true},
        {"bit rate", [](EncodingParams& p) { p.bitRate += 1; }, false},
        {"aspect", [](EncodingParams& p) { p.is4x3 = 0; }, false},
        {"field order", [](EncodingParams& p) { p.fieldOrderMode = 3; }, false},
        {"drop frame", [](EncodingParams& p) { p.isDropFrame = 1; }, false},
        {"frame rate", [](EncodingParams& p) { p.frameRate = 29.97; }, false},
        {"motion quality", [](EncodingParams& p) { p.motionEstQuality = 2; }, false},
        {"size", [](EncodingParams& p) { p.width = 704; }, false},
    };
    for (const Case& c : cases) {
        closedOutput(base, 1, 3);
        EncodingParams changed = base;
        c.change(changed);
        EXPECT_EQ(COutputFileWrapper::canContMovieEncoding(source, output, &changed), c.continues) << c.what;
        EXPECT_EQ(COutputFileWrapper::getPercentEncoded(source, output, &changed), c.continues ? 33u : 0u) << c.what;
    }
    // Drop frame does not count for PAL material.
    EncodingParams pal = assetParams(false);
    closedOutput(pal, 3, 3);
    pal.isDropFrame = 1;
    EXPECT_TRUE(COutputFileWrapper::canContMovieEncoding(source, output, &pal));
    EXPECT_EQ(COutputFileWrapper::getPercentEncoded(source, output, &pal), 100u);
}

TEST_F(ContinueDecision, SourceChangesAndInWorkMark)
{
    const EncodingParams params = assetParams(true);
    closedOutput(params, 1, 3);
    EXPECT_TRUE(COutputFileWrapper::canContMovieEncoding(source, output, &params));
    setInWork(output, 1);
    EXPECT_FALSE(COutputFileWrapper::canContMovieEncoding(source, output, &params));

    closedOutput(params, 1, 3);
    struct utimbuf times {1000000000, 1000000000};
    ASSERT_EQ(::utime(QFile::encodeName(source).constData(), &times), 0);
    EXPECT_FALSE(COutputFileWrapper::canContMovieEncoding(source, output, &params));
    EXPECT_TRUE(COutputFileWrapper::movieNeedsEncoding(source, output, &params));

    closedOutput(params, 1, 3);
    ASSERT_TRUE(overwrite(source, QByteArray(4097, 's')));
    EXPECT_FALSE(COutputFileWrapper::canContMovieEncoding(source, output, &params));
    // A new wrapper on a stale output makes it anew.
    EncodingParams p = params;
    ASSERT_TRUE(overwrite(output, QByteArray(100, 'o')));
    COutputFileWrapper wrapper(source, output, QString(), &p);
    EXPECT_TRUE(wrapper.isValid());
    EXPECT_FALSE(wrapper.continuesEncoding());
    EXPECT_EQ(QFileInfo(output).size(), 0);
    EXPECT_EQ(inWork(output), 1);
    EXPECT_EQ(QFileInfo(output).permissions() & QFileDevice::ExeOwner, 0);
}

TEST_F(ContinueDecision, OlderInformationRecord)
{
    struct Case {
        bool ntsc;
        uint32_t height;
        double rate;
        uint8_t progressive;
        bool continues;
    };
    const Case cases[] = {
        {true, 480, k2997, 0, true},
        {false, 576, 25.0, 0, true},
        {true, 576, k2997, 0, false},
        {false, 576, 25.0, 1, false},
        {true, 480, 30.0, 0, false},
    };
    for (const Case& c : cases) {
        EncodingParams params = assetParams(c.ntsc);
        closedOutput(params, 1, 3);
        QByteArray info;
        ASSERT_EQ(QAVVimoGet1Resource(output, kResTypeInRe, &info), 0);
        ASSERT_EQ(info.size(), 64);
        info.truncate(46);
        ASSERT_EQ(QAVVimoAddResource(output, kResTypeInRe, info, 0, 0), 0);
        params.height = c.height;
        params.frameRate = c.rate;
        params.isProgressive = c.progressive;
        EXPECT_EQ(COutputFileWrapper::canContMovieEncoding(source, output, &params), c.continues)
            << c.ntsc << " " << c.height << " " << c.rate << " " << int(c.progressive);
    }
}

TEST(EncodedFrameCount, Rounding)
{
    EXPECT_EQ(EncodedFrameCount(k2997, 1001, 30000), 1u);
    EXPECT_EQ(EncodedFrameCount(k2997, 30030, 30000), 30u);
    EXPECT_EQ(EncodedFrameCount(25.0, 600, 1000), 15u);
    EXPECT_EQ(EncodedFrameCount(25.0, 19, 1000), 0u);  // under half a frame
    EXPECT_EQ(EncodedFrameCount(25.0, 20, 1000), 1u);  // half a frame rounds up
    EXPECT_EQ(EncodedFrameCount(25.0, 100, 0), 0u);
}

// The film frame a chapter time starts: film frame k is shown from field ceil(5k / 2) of the 3:2
// cadence (0, 3, 5, 8, 10, ...), so the NTSC frames 0, 30 and 60 start film frames 0, 24 and 48; between
// two film frames the nearer first field wins, the later of two as near.
TEST(FilmFrameOfNTSCTime, NearestFirstField)
{
    const double field = 1001.0 / 60000.0;
    const struct {
        double fields;
        uint32_t frame;
    } rows[] = {{0, 0}, {60, 24}, {120, 48}, {3, 1}, {5, 2}, {8, 3}, {2, 1}, {4, 2}, {6, 2}, {7, 3},
              {8.4, 3}, {1, 0}, {1.5, 1}, {13, 5}, {12, 5}, {11, 4}};
    for (const auto& r : rows)
        EXPECT_EQ(FilmFrameOfNTSCTime(r.fields * field), r.frame) << r.fields << " fields";
    EXPECT_EQ(FilmFrameOfNTSCTime(-1.0), 0u);
}

// A film's stream as the title's plan counts it before the encode (DVDVimoGOPModel::film) and as the
// encoder writes it with the bridge's settings for a film at its cadence: the same GOPs, starting at the
// same pictures, chapters included (one given at a film frame's first field, one between fields), and
// none of more than 12 pictures at 29.97 (30 fields with the repeated ones, a disc allowing 36) or 6 at
// 59.94 progressive frames (15 frames with the repeated ones, as the disc's own GOPs).
TEST(FilmGOPs, ThePlanCountsTheGOPsTheEncoderWrites)
{
    struct GopCounter : M2V::EncoderClient {
        std::vector<uint32_t> pictures;
        int writeEncodedData(const M2V::EncodedData& data) override
        {
            pictures.push_back(data.pictureCount);
            return 0;
        }
    };
    constexpr uint32_t kPictures = 101;
    constexpr uint64_t kField = 450450; // 27 MHz ticks: a field of 29.97, a frame of 59.94
    const struct {
        double rate;
        uint64_t frameTime;
        uint32_t gopPictures;
    } discs[] = {{30000.0 / 1001, 900900, 12}, {60000.0 / 1001, 450450, 6}};
    const struct {
        std::vector<uint64_t> times; // chapter times in 27 MHz ticks
        std::vector<uint32_t> frames;
    } cases[] = {
        {{}, {}},
        // Film frame 30 starts at field 75, frame 61 at field 153 (one field after the time given,
        // frame 60's two before); a time half a field before frame 47's first field (118) rounds to it.
        {{75 * kField, 152 * kField, 117 * kField + kField / 2}, {30, 47, 61}},
    };
    std::vector<uint8_t> frame(64 * 48 * 3 / 2);
    for (const auto& disc : discs)
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << disc.rate << " fps, " << c.times.size() << " chapters");
        EncodingParams p = assetParams(true);
        p.width = 64;
        p.height = 48;
        p.frameRate = disc.rate;
        p.isProgressive = disc.rate > 30 ? 1 : 0;
        DVDVimoGOPModel plan = DVDVimoGOPModel::film(kPictures, disc.frameTime, uint16_t(FilmGOPPictures(disc.rate)));
        std::vector<uint64_t> sorted = c.times;
        std::sort(sorted.begin(), sorted.end());
        if (!sorted.empty())
            plan.setMarkerTimes(sorted);
        EXPECT_EQ(plan.markerAUIDs(), std::vector<uint64_t>(c.frames.begin(), c.frames.end()));
        std::vector<M2V::MarkerInfo> markers;
        for (const uint64_t t : sorted) {
            M2V::MarkerInfo m;
            m.frame = FilmFrameOfNTSCTime(double(t) / 27000000.0);
            m.flags = 1;
            markers.push_back(m);
        }
        M2V::EncoderParams settings;
        BuildEncoderParams(settings, p, true, kPictures, false, markers.data(), uint32_t(markers.size()), 0, true,
                           true);
        GopCounter counter;
        M2V::Encoder encoder(counter, settings);
        encoder.beginPass(M2V::kSinglePass, kPictures);
        for (uint32_t i = 0; i < kPictures; ++i) {
            for (size_t k = 0; k < frame.size(); ++k)
                frame[k] = uint8_t((k * 7 + i * 3) & 0xFF);
            encoder.encodeFrame(M2V::SourceFrame{frame.data(), 64, M2V::kPixelFormat_Y420, true});
        }
        encoder.endPass();

        ASSERT_EQ(counter.pictures.size(), plan.gopCount());
        uint64_t first = 0;
        for (size_t g = 0; g < counter.pictures.size(); ++g) {
            EXPECT_EQ(plan.firstAUIDOfGOP(g + 1), first) << "GOP " << g + 1;
            EXPECT_LE(counter.pictures[g], disc.gopPictures) << "GOP " << g + 1;
            first += counter.pictures[g];
        }
        EXPECT_EQ(first, kPictures);
        for (const uint32_t f : c.frames) {
            _VideoAccessUnitDescriptor d;
            plan.describe(f, &d);
            EXPECT_EQ(d.gopInfo.gopHeaderFirstPicID, f) << "a chapter's frame starts its GOP";
        }
        // Every picture of the plan is of the type the encoder's closed GOPs give it: in display order
        // I first, then a P picture every third and the last one, B pictures between.
        for (uint32_t a = 0; a < kPictures; ++a) {
            _VideoAccessUnitDescriptor d;
            plan.describe(a, &d);
            const int32_t t = d.temporalRef;
            EXPECT_EQ(d.FrameType, t == 0 ? 1 : (t % 3 == 0 || t + 1 == int32_t(d.gopInfo.gopSize) ? 2 : 3))
                << "picture " << a;
        }
        // The coded stream runs at the disc's rate: its first picture is presented three of its frames
        // in, as the encoder's index has it (not three film frames in).
        _VideoAccessUnitDescriptor d0;
        plan.describe(0, &d0);
        EXPECT_EQ(d0.gopInfo.gopStartPTS, 3 * disc.frameTime);
    }
}

TEST(EncoderSettingsFromParams, VideoFormatAndRateControl)
{
    struct Case {
        bool movieRoad;
        bool ntsc;
        double rate;
        uint32_t width;
        M2V::VideoFormat format;
    };
    const Case cases[] = {
        {true, true, k2997, 720, M2V::kVideoNTSC},   {true, false, 25.0, 720, M2V::kVideoPAL},
        {true, true, 24000.0 / 1001, 720, M2V::kVideoUnspecified}, {true, false, 25.0, 1280, M2V::kVideo709},
        {false, false, 25.0, 720, M2V::kVideoPAL},  {false, true, 30.0, 720, M2V::kVideoNTSC},
        {false, true, 50.0, 720, M2V::kVideoUnspecified},
    };
    for (const Case& c : cases) {
        EncodingParams p = assetParams(c.ntsc);
        p.frameRate = c.rate;
        p.width = c.width;
        M2V::EncoderParams e;
        BuildEncoderParams(e, p, c.movieRoad, 10, true, nullptr, 0, 0);
        EXPECT_EQ(e.impl().videoFormat, c.format) << c.movieRoad << " " << c.rate << " " << c.width;
    }
    EncodingParams p = assetParams(true);
    M2V::EncoderParams movie, frames;
    BuildEncoderParams(movie, p, true, 10, false, nullptr, 0, 0);
    BuildEncoderParams(frames, p, false, 10, false, nullptr, 0, 5);
    EXPECT_EQ(movie.impl().rateControlMode, M2V::kRC1PassVBR);
    EXPECT_EQ(movie.impl().maxBitRate, p.bitRate + 1000000);
    // The movie road: masking off, plain levels for the intra macroblocks of P pictures, I and P pictures, the
    // gentle non-intra matrix; the frame road as the asset asks.
    EXPECT_EQ(movie.impl().featureFlags,
              1u | M2V::kFeatureGOPIndex | M2V::kFeatureNoVisualMasking | M2V::kFeaturePlainIntraInP);
    EXPECT_EQ(movie.impl().gopSpacing, 1);
    EXPECT_EQ(movie.impl().nonIntraQuantMatrix, 2);
    EXPECT_EQ(movie.impl().segmentType, M2V::kSegmentFirst);
    EXPECT_EQ(frames.impl().rateControlMode, M2V::kRCCBR);
    EXPECT_EQ(frames.impl().featureFlags, 1u);
    EXPECT_EQ(frames.impl().gopSpacing, p.gopSpacing);
    EXPECT_EQ(frames.impl().nonIntraQuantMatrix, 1);
    ASSERT_EQ(frames.impl().markers.size(), 1u);
    EXPECT_EQ(frames.impl().markers[0].frame, 5u);
}

} // namespace
