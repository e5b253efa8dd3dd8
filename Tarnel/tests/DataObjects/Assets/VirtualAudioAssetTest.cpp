// The virtual audio asset: every silence resource opens as the layout and rate its name gives; an
// ffmpeg-made AC-3 clip appended at 2 s gets 62 silence frames before it; the whole virtual stream
// (silence, clip, silence) read out to a file is a stream ffmpeg decodes without a message, with
// the length the segments give and silence where they say; format and zeros for movie-file sound.
#include "../../DVDUtils/EncodingBridge/EncodingFixtures.h"
#include "../DiscTestSupport.h"
#include "DataObjects/DVDFixedFrameAudioAssets.h"
#include "DataObjects/DVDVirtualAudioAsset.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

using namespace EncodingFixtures;

namespace {

constexpr uint64_t S = 27000000;
constexpr uint64_t kAC3Frame = 864000; // 1536 samples at 48 kHz

// What ffmpeg says while decoding the file (nothing for a clean stream), and the decoded samples.
QByteArray decode(const QString& file, const QString& format, QByteArray* samples)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {"-v", "error", "-f", format, "-i", file, "-f", "s16le", "-ac", "1", "-"});
    if (!p.waitForFinished(120000))
        return "ffmpeg did not finish";
    *samples = p.readAllStandardOutput();
    QByteArray said = p.readAllStandardError();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        said += "\nffmpeg failed";
    return said;
}

bool allZero(const QByteArray& bytes, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to && i < bytes.size(); ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

QByteArray readAll(DVDAsset& asset, uint64_t size)
{
    QByteArray out(qsizetype(size), '\x55');
    uint64_t got = 0;
    if (asset.read(out.data(), size, 0, &got) != 0 || got != size)
        return {};
    return out;
}

// Fixed frames of a chosen format without a file (the sound of movie files).
class FrameAudioAsset : public DVDAudioAsset {
public:
    FrameAudioAsset(int32_t format, uint64_t frames)
    {
        m_AssetFormat = format;
        _AudioAttributes a{};
        a.type = format;
        a.sampleRate = 48000;
        a.channels = 2;
        a.bitsPerSample = 16;
        a.samplePerFrame = 80;
        a.bytesPerFrame = 320;
        a.durationPerFrame = 45000; // 1/600 s
        a.totalFrames = frames;
        a.duration = frames * a.durationPerFrame;
        a.encodedFileSize = frames * 320;
        _audioSpec->setAttributes(a);
    }
    int32_t getAudioAUDescAtauID(uint64_t n, _AudioAccessUnitDescriptor* d) override
    {
        if (n >= attributes().totalFrames)
            return kAudioAUBeyondEnd;
        *d = {320, 45000, n, n * 45000, n * 320, n * 320, n ? (n - 1) * 320 : 0, n ? (n - 1) * 45000 : 0};
        return 0;
    }
    int32_t read(void* buffer, uint64_t count, uint64_t, uint64_t* got, bool) override
    {
        std::memset(buffer, 0x7F, count);
        *got = count;
        return 0;
    }
};

class VirtualAudio : public FixtureSuite<VirtualAudio> {
public:
    static bool makeFixtures()
    {
        // 2 s of tone, 448 kbit/s stereo: 1792-byte frames.
        return ffmpeg(lavfi(QStringLiteral("sine=frequency=440:sample_rate=48000")) +
                      QStringList{"-t", "2", "-ac", "2", "-c:a", "ac3", "-b:a", "448k", path(QStringLiteral("tone.ac3"))});
    }
};

} // namespace

TEST(DVDVirtualAudioAsset, EverySilenceLayoutAndRateHasItsFile)
{
    DiscFixture f;
    struct Family {
        int32_t type;
        std::vector<int32_t> modes;
        std::vector<int> rates;
    };
    const std::vector<int> ac3 = {64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448};
    const Family families[] = {
        {DVDAsset::eASSETFORMAT_AUDIO_AC3, {1}, ac3},
        {DVDAsset::eASSETFORMAT_AUDIO_AC3, {4}, {96, 112, 128, 160, 192, 224, 256, 320, 384, 448}},
        {DVDAsset::eASSETFORMAT_AUDIO_AC3, {7, 8, 9, 10}, {128, 160, 192, 224, 256, 320, 384, 448}},
        {DVDAsset::eASSETFORMAT_AUDIO_AC3, {11, 12, 13, 14}, {192, 224, 256, 320, 384, 448}},
        {DVDAsset::eASSETFORMAT_AUDIO_AC3, {15, 16}, {224, 256, 320, 384, 448}},
        {DVDAsset::eASSETFORMAT_AUDIO_MPEG1L2, {1}, {64, 80, 96, 112, 128, 160, 192}},
        {DVDAsset::eASSETFORMAT_AUDIO_MPEG1L2, {4, 6}, {64, 96, 112, 128, 160, 192, 224, 256, 320, 384}},
    };
    int files = 0;
    for (const Family& family : families)
        for (int32_t mode : family.modes)
            for (int rate : family.rates) {
                DVDVirtualAudioAsset v(f.project.get());
                _AudioAttributes wanted{};
                wanted.type = family.type;
                wanted.mode = mode;
                wanted.bitRate = uint64_t(rate) * 1000;
                ASSERT_EQ(v.createSilenceAssetByAttributes(wanted), 0) << mode << " " << rate;
                const DVDAudioAsset* silence = v.silenceAsset();
                ASSERT_TRUE(silence) << "type " << family.type << " mode " << mode << " at " << rate;
                const _AudioAttributes& got = silence->attributes();
                EXPECT_EQ(got.type, family.type);
                EXPECT_EQ(got.mode, mode) << rate;
                EXPECT_EQ(got.bitRate, wanted.bitRate) << mode;
                EXPECT_EQ(got.sampleRate, 48000u);
                // One frame of the rate: 32 ms of AC-3, 24 ms of layer II.
                const uint64_t frame = family.type == DVDAsset::eASSETFORMAT_AUDIO_AC3 ? uint64_t(rate) * 4
                                                                                       : uint64_t(rate) * 3;
                EXPECT_EQ(v.silenceBytesPerFrame(), frame) << mode << " " << rate;
                ++files;
            }
    // DTS: every disc layout at 754.5 and 1509.75 kbit/s, in frames of 1006 and 2013 bytes. These
    // frames and AC-3 2/2 with LFE are written by hand: ffmpeg decodes each to exact zeros.
    QStringList handMade;
    for (int32_t mode : {1, 2, 4, 5, 7, 8, 9, 10, 13, 14, 15, 16})
        for (const auto& [rate, frame] : {std::pair<uint64_t, uint64_t>{754500, 1006}, {1509750, 2013}}) {
            DVDVirtualAudioAsset v(f.project.get());
            _AudioAttributes wanted{};
            wanted.type = DVDAsset::eASSETFORMAT_AUDIO_DTS;
            wanted.mode = mode;
            wanted.bitRate = rate;
            ASSERT_EQ(v.createSilenceAssetByAttributes(wanted), 0) << mode << " " << rate;
            const DVDAudioAsset* silence = v.silenceAsset();
            ASSERT_TRUE(silence) << "DTS mode " << mode << " at " << rate;
            EXPECT_EQ(silence->attributes().mode, mode) << rate;
            EXPECT_EQ(silence->attributes().bitRate, rate) << mode;
            EXPECT_EQ(v.silenceBytesPerFrame(), frame) << mode;
            handMade << silence->getAssetFileName();
            ++files;
        }
    EXPECT_EQ(files, 88 + 27 + 24);
    for (int rate : {192, 224, 256, 320, 384, 448}) {
        DVDVirtualAudioAsset v(f.project.get());
        _AudioAttributes wanted{};
        wanted.type = DVDAsset::eASSETFORMAT_AUDIO_AC3;
        wanted.mode = 13;
        wanted.bitRate = uint64_t(rate) * 1000;
        ASSERT_EQ(v.createSilenceAssetByAttributes(wanted), 0);
        ASSERT_TRUE(v.silenceAsset());
        handMade << v.silenceAsset()->getAssetFileName();
    }
    for (const QString& file : handMade) {
        QByteArray samples;
        const bool dts = QFileInfo(file).fileName().startsWith(QStringLiteral("dts"));
        EXPECT_EQ(decode(file, dts ? QStringLiteral("dts") : QStringLiteral("ac3"), &samples), QByteArray()) << qPrintable(file);
        EXPECT_EQ(samples.size(), (dts ? 512 : 1536) * 2 * 2) << qPrintable(file) << ": two frames";
        EXPECT_TRUE(allZero(samples, 0, samples.size())) << qPrintable(file);
    }

    // Layouts and rates without a file, and formats without silence.
    struct Case {
        int32_t type, mode;
        uint64_t bitRate;
        int32_t status;
        uint64_t bytesPerFrame; // 1: no silence asset, nothing learnt
    } const cases[] = {
        {DVDAsset::eASSETFORMAT_AUDIO_AC3, 3, 192000, kVirtualAudioNoSilenceFile, 1},     // dual mono
        {DVDAsset::eASSETFORMAT_AUDIO_AC3, 4, 64000, kVirtualAudioNoSilenceFile, 1},      // below the layout's list
        {DVDAsset::eASSETFORMAT_AUDIO_AC3, 2, 192000, 0, 1},                              // not a disc layout
        {DVDAsset::eASSETFORMAT_AUDIO_AC3, 13, 160000, kVirtualAudioNoSilenceFile, 1},    // 2/2 with LFE below 192
        {DVDAsset::eASSETFORMAT_AUDIO_DTS, 17, 754500, 0, 1},                             // an extension layout
        {DVDAsset::eASSETFORMAT_AUDIO_MPEG1L2, 3, 192000, kVirtualAudioNoSilenceFile, 1}, // dual channel
        {DVDAsset::eASSETFORMAT_AUDIO_MPEG1L2, 1, 384000, 0, 1},                          // not a mono rate
        {DVDAsset::eASSETFORMAT_AUDIO_DTS, 3, 1509750, kVirtualAudioNoDTSSilence, 1},
        {DVDAsset::eASSETFORMAT_AUDIO_DTS, 4, 768000, kVirtualAudioNoDTSSilence, 1},
        {DVDAsset::eASSETFORMAT_AUDIO_MPEG2, 4, 192000, kVirtualAudioNoSilenceForFormat, 1},
        {DVDAsset::eASSETFORMAT_AUDIO_PCM, 4, 1536000, 0, 320},
    };
    for (const Case& c : cases) {
        DVDVirtualAudioAsset v(f.project.get());
        _AudioAttributes wanted{};
        wanted.type = c.type;
        wanted.mode = c.mode;
        wanted.bitRate = c.bitRate;
        wanted.bitsPerSample = 16;
        wanted.samplePerFrame = 80;
        wanted.channels = 2;
        EXPECT_EQ(v.createSilenceAssetByAttributes(wanted), c.status) << c.type << "/" << c.mode;
        EXPECT_FALSE(v.silenceAsset()) << c.type << "/" << c.mode;
        EXPECT_EQ(v.silenceBytesPerFrame(), c.bytesPerFrame) << c.type << "/" << c.mode;
    }
}

TEST_F(VirtualAudio, AClipAfterSilenceIsWholeFramesAndDecodesCleanly)
{
    DiscFixture f;
    auto tone = std::dynamic_pointer_cast<DVDAudioAsset>(
        DVDAC3AudioAsset::createAsset(f.project.get(), nullptr, path(QStringLiteral("tone.ac3"))));
    ASSERT_TRUE(tone);
    ASSERT_EQ(tone->getAudioDurationPerFrame(), kAC3Frame);
    ASSERT_EQ(tone->getAudioBytesPerFrame(), 1792u);
    const uint64_t frames = tone->getAudioTotalFrames();
    ASSERT_GE(frames, 60u);

    auto v = DVDVirtualAudioAsset::createDVDVirtualAudioAsset(f.project.get());
    uint64_t at = 2 * S, none = 0;
    ASSERT_EQ(v->appendDVDAudioAsset(tone.get(), 0, frames, &at, &none), 0);
    // 2 s are 62.5 frames: the silence before the clip is 62 of them.
    EXPECT_EQ(at, 62 * kAC3Frame);
    ASSERT_EQ(v->segmentCount(), 2u);
    _VirtualAudioSegment lead, clip;
    ASSERT_EQ(v->getAudioSegmentAtIndex(0, &lead), 0);
    ASSERT_EQ(v->getAudioSegmentAtIndex(1, &clip), 0);
    EXPECT_EQ(lead.endUnit, 62u);
    EXPECT_EQ(clip.startTime, 62 * kAC3Frame) << "1.984 s, not 2 s";
    EXPECT_EQ(clip.startUnit, 62u);
    EXPECT_EQ(v->silenceBytesPerFrame(), 1792u) << "the silence of the clip's layout and rate";
    EXPECT_EQ(clip.startOffset, 62u * 1792u);
    EXPECT_EQ(v->attributes().type, DVDAsset::eASSETFORMAT_AUDIO_AC3);

    // A time before the end, and units the asset does not have, are refused and change nothing.
    uint64_t early = S;
    EXPECT_EQ(v->appendDVDAudioAsset(tone.get(), 0, 1, &early, &none), kVirtualAudioBadRequest);
    EXPECT_EQ(v->segmentCount(), 2u);
    uint64_t later = v->getDuration() + S;
    EXPECT_EQ(v->appendDVDAudioAsset(tone.get(), frames, frames + 1, &later, &none), kAudioAUBeyondEnd);
    EXPECT_EQ(v->segmentCount(), 2u);
    EXPECT_EQ(v->getDuration(), (62 + frames) * kAC3Frame) << "no silence went in before the refused clip";

    // Two expansions after the clip make one silence segment; a part frame is dropped.
    uint64_t end = v->getDuration(), half = S / 2 + kAC3Frame / 2;
    ASSERT_EQ(v->appendDVDAudioAsset(nullptr, 0, 0, &end, &half), 0);
    end = v->getDuration();
    uint64_t more = S / 2;
    ASSERT_EQ(v->appendDVDAudioAsset(nullptr, 0, 0, &end, &more), 0);
    ASSERT_EQ(v->segmentCount(), 3u);
    _VirtualAudioSegment tail;
    ASSERT_EQ(v->getLastAudioSegment(&tail), 0);
    const uint64_t tailFrames = (S / 2 + kAC3Frame / 2) / kAC3Frame + (S / 2) / kAC3Frame;
    EXPECT_EQ(tail.endUnit - tail.startUnit, tailFrames);
    EXPECT_EQ(tail.endTime - tail.startTime, tailFrames * kAC3Frame);
    EXPECT_EQ(v->getAudioTotalFrames(), 62 + frames + tailFrames);
    EXPECT_EQ(v->getAssetDuration(), (62 + frames + tailFrames) * kAC3Frame);

    // Descriptors: the clip's first unit follows the last silence unit.
    _AudioAccessUnitDescriptor d;
    ASSERT_EQ(v->getAudioAUDescAtauID(62, &d), 0);
    EXPECT_EQ(d.pts, 62 * kAC3Frame);
    EXPECT_EQ(d.offset, 62u * 1792u);
    EXPECT_EQ(d.prevOffset, 61u * 1792u);
    EXPECT_EQ(d.prevPTS, 61 * kAC3Frame);
    ASSERT_EQ(v->getAudioAUDescAtScr(62 * kAC3Frame + 3 * kAC3Frame + 5, &d), 0);
    EXPECT_EQ(d.auID, 65u);
    EXPECT_EQ(v->getAudioAUDescAtauID(v->getAudioTotalFrames(), &d), kVirtualAudioNoSegment);

    // A read across the clip's end: its bytes, then silence frames, in one call.
    const QByteArray source = readAll(*tone, frames * 1792);
    ASSERT_FALSE(source.isEmpty());
    const QByteArray whole = readAll(*v, v->getAudioEncodedFileSize());
    ASSERT_EQ(uint64_t(whole.size()), (62 + frames + tailFrames) * 1792);
    EXPECT_EQ(whole.mid(62 * 1792, source.size()), source);
    EXPECT_EQ(whole.mid(0, 1792), whole.mid((62 + qsizetype(frames)) * 1792, 1792)) << "the same silence frame";
    QByteArray across(3000, 0);
    uint64_t got = 0;
    ASSERT_EQ(v->read(across.data(), 3000, (62 + frames) * 1792 - 1000, &got), 0);
    EXPECT_EQ(got, 3000u);
    EXPECT_EQ(across, whole.mid((62 + qsizetype(frames)) * 1792 - 1000, 3000));

    // ffmpeg decodes the virtual stream without a message: silence, the tone, silence.
    const QString out = path(QStringLiteral("virtual.ac3"));
    {
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(whole), whole.size());
    }
    QByteArray samples;
    EXPECT_EQ(decode(out, QStringLiteral("ac3"), &samples), QByteArray());
    const qsizetype perFrame = 1536 * 2; // mono 16-bit
    ASSERT_EQ(samples.size(), qsizetype(62 + frames + tailFrames) * perFrame);
    EXPECT_TRUE(allZero(samples, 0, 61 * perFrame));
    EXPECT_FALSE(allZero(samples, 64 * perFrame, 70 * perFrame)) << "the tone";
    EXPECT_TRUE(allZero(samples, (64 + qsizetype(frames)) * perFrame, samples.size()));
}

TEST_F(VirtualAudio, SilenceOnlyIsTheSilenceFileThenExpandedSilence)
{
    DiscFixture f;
    uint64_t length = 10 * S;
    auto v = DVDVirtualAudioAsset::createDVDSilenceOnlyVirtualAudioAsset(f.project.get(), &length);
    ASSERT_TRUE(v);
    EXPECT_EQ(length, 10 * S);
    ASSERT_EQ(v->segmentCount(), 3u); // the empty leading segment, the file, the expansion
    _VirtualAudioSegment file;
    ASSERT_EQ(v->getAudioSegmentAtIndex(1, &file), 0);
    ASSERT_TRUE(file.asset);
    EXPECT_TRUE(file.asset->getAssetFileName().endsWith(QStringLiteral("ac3_64_1_0.bin")));
    EXPECT_EQ(v->getAssetDuration(), 10 * S / kAC3Frame * kAC3Frame);
    EXPECT_TRUE(v->isReadyForUse());
    // Its description: the segment count, then times as timecodes and the source's name.
    const QString text = v->description();
    EXPECT_TRUE(text.startsWith(QStringLiteral("VirtualAudioAsset\nNumber Of Seqments:3\tDuration:"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Duration:00:00:09[:;]\\d\\d\\n")))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("ac3_64_1_0"))) << qPrintable(text);

    const QString out = path(QStringLiteral("silence.ac3"));
    {
        QFile f2(out);
        ASSERT_TRUE(f2.open(QIODevice::WriteOnly));
        const QByteArray whole = readAll(*v, v->getAudioEncodedFileSize());
        ASSERT_EQ(uint64_t(whole.size()), v->getAudioTotalFrames() * 256);
        f2.write(whole);
    }
    QByteArray samples;
    EXPECT_EQ(decode(out, QStringLiteral("ac3"), &samples), QByteArray());
    EXPECT_EQ(samples.size(), qsizetype(v->getAudioTotalFrames()) * 1536 * 2);
    EXPECT_TRUE(allZero(samples, 0, samples.size()));

    // Shorter than the file: whole frames of it.
    uint64_t shortLength = kAC3Frame + 5;
    auto one = DVDVirtualAudioAsset::createDVDSilenceOnlyVirtualAudioAsset(f.project.get(), &shortLength);
    ASSERT_TRUE(one);
    EXPECT_EQ(shortLength, kAC3Frame);
    EXPECT_EQ(one->getAudioTotalFrames(), 1u);
}

TEST(DVDVirtualAudioAsset, MovieFileSoundSetsThePCMFormatAndReadsZerosAsSilence)
{
    DiscFixture f;
    for (const auto& [format, expected] : {std::pair{DVDAsset::eASSETFORMAT_AUDIO_VIMO, DVDAsset::eASSETFORMAT_AUDIO_PCM},
                                           std::pair{DVDAsset::eASSETFORMAT_VIDEOAUDIO_VIMO,
                                                     DVDAsset::eASSETFORMAT_VIDEOAUDIO_VIMO}}) {
        auto sound = std::make_shared<FrameAudioAsset>(format, 10);
        DVDVirtualAudioAsset v(f.project.get());
        uint64_t at = 100000, none = 0; // 2.2 frames of silence first
        ASSERT_EQ(v.appendDVDAudioAsset(sound.get(), 0, 10, &at, &none), 0);
        EXPECT_EQ(at, 90000u);
        EXPECT_EQ(v.attributes().type, expected);
        EXPECT_EQ(v.silenceBytesPerFrame(), 320u);
        EXPECT_FALSE(v.silenceAsset());
        const QByteArray whole = readAll(v, v.getAudioEncodedFileSize());
        ASSERT_EQ(whole.size(), 12 * 320);
        EXPECT_TRUE(allZero(whole, 0, 640));
        EXPECT_EQ(whole.mid(640), QByteArray(10 * 320, '\x7F'));
        // Insertion is not offered.
        EXPECT_EQ(v.InsertDVDAudioAsset(sound.get(), 0, 0, 1, 0), 0);
        EXPECT_EQ(v.segmentCount(), 2u);
    }
}
