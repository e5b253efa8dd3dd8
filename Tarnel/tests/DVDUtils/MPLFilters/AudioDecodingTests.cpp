// Audio sources and decoders of the pipeline on files made by ffmpeg at test time: AC-3 frames
// decoded next to ffmpeg's own decode, Layer II frames through our decoder next to ffmpeg's mp2
// decoder, raw AC-3, AIFF and PCM files streamed from disk (with AIFF seeking), and project audio
// assets read access unit by access unit.
#include "../../DataObjects/DataObjectTestSupport.h"
#include "../EncodingBridge/EncodingFixtures.h"
#include "../MediaPipeline/MPLTestChain.h"
#include "AudioRenderTestSupport.h"
#include "DataObjects/DVDFixedFrameAudioAssets.h"
#include "DataObjects/DVDMPEG1L2AudioAsset.h"
#include "DVDUtils/MPLFilters/AC3DecoderFilter.h"
#include "DVDUtils/MPLFilters/AudioFileSourceFilters.h"
#include "DVDUtils/MPLFilters/DVDAudioAssetSourceFilter.h"
#include "DVDUtils/MPLFilters/Mpeg1AudioDecoderFilter.h"
#include "DVDUtils/MediaPipeline/MPLFileDumpFilter.h"
#include "Media/AC3FrameDecoder.h"

#include <QFile>

#include <chrono>
#include <thread>

using namespace EncodingFixtures;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

std::vector<int16_t> samples16(const QByteArray& bytes, bool bigEndian = false)
{
    std::vector<int16_t> out(size_t(bytes.size()) / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        const auto a = uint8_t(bytes[qsizetype(2 * i)]), b = uint8_t(bytes[qsizetype(2 * i + 1)]);
        out[i] = int16_t(bigEndian ? (a << 8 | b) : (b << 8 | a));
    }
    return out;
}

int maxDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b)
{
    int worst = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

// Signal-to-difference ratio in dB.
double snr(const std::vector<int16_t>& reference, const std::vector<int16_t>& test)
{
    double signal = 0, noise = 0;
    for (size_t i = 0; i < std::min(reference.size(), test.size()); ++i) {
        signal += double(reference[i]) * reference[i];
        noise += double(reference[i] - test[i]) * (reference[i] - test[i]);
    }
    return noise == 0 ? 200.0 : 10.0 * std::log10(signal / noise);
}

// ffmpeg's decode of a file as raw PCM ("s16le" or "s16be"), with input options in front.
QByteArray ffmpegDecode(const QString& in, const QString& out, const QString& format = "s16le",
                        const QStringList& inputOptions = {})
{
    if (!ffmpeg(inputOptions + QStringList{"-i", in, "-f", format, out}))
        return {};
    return readAll(out);
}

MPLParams config(const QString& file)
{
    MPLParams c;
    c.setString("fileName", file.toStdString());
    return c;
}

// Runs a chain that ends in a file dump and answers what the dump wrote.
QByteArray runToDump(MPLTestChain& chain, const QString& dumpPath)
{
    if (chain.connect() != 0)
        return "connect failed";
    auto* dump = dynamic_cast<MPLFileDumpFilter*>(chain.filter(chain.size() - 1));
    if (!dump || !chain.run([dump] { return dump->inputPin()->waitForEndOfStream(60000); }))
        return "did not end";
    return readAll(dumpPath);
}

} // namespace

class AudioPipelineFiles : public FixtureSuite<AudioPipelineFiles> {
public:
    static bool makeFixtures()
    {
        // Five distinct tones and a low LFE tone, so a channel in the wrong place shows.
        const QString tones = "aevalsrc=exprs=0.5*sin(2*PI*440*t)|0.5*sin(2*PI*550*t)|0.5*sin(2*PI*660*t)|"
                              "0.3*sin(2*PI*60*t)|0.4*sin(2*PI*770*t)|0.4*sin(2*PI*880*t):c=5.1:s=48000:d=1";
        const auto sine = [](const QString& rate, const QString& seconds) {
            return lavfi("sine=frequency=440:sample_rate=" + rate + ":duration=" + seconds);
        };
        return ffmpeg(lavfi(tones) + QStringList{"-c:a", "ac3", "-b:a", "384k", path("tone.ac3")}) &&
               ffmpeg(sine("48000", "0.3") + QStringList{"-ac", "2", "-c:a", "ac3", "-b:a", "192k", path("short.ac3")}) &&
               ffmpeg(sine("48000", "1") + QStringList{"-ac", "2", "-c:a", "mp2", "-b:a", "192k", path("stereo.mp2")}) &&
               ffmpeg(sine("48000", "1") + QStringList{"-ac", "1", "-c:a", "mp2", "-b:a", "192k", path("mono.mp2")}) &&
               ffmpeg(sine("48000", "0.5") + QStringList{"-ac", "1", "-c:a", "pcm_s16be", path("mono.aiff")}) &&
               ffmpeg(sine("44100", "2") + QStringList{"-ac", "2", "-c:a", "pcm_s16be", path("44k.aiff")}) &&
               ffmpeg(sine("48000", "0.5") + QStringList{"-ac", "2", "-f", "s16le", path("stereo.raw")});
    }

protected:
    // The first whole syncframe of a file.
    static QByteArray firstAC3Frame(const QString& file)
    {
        const QByteArray all = readAll(path(file));
        const auto info = Platform::parseAC3Header(reinterpret_cast<const uint8_t*>(all.constData()), size_t(all.size()));
        return all.left(qsizetype(info.frameWords) * 2);
    }
    // The first Layer II frame of a file (fixed size at 48 kHz: bit rate x 144000 / 48000 bytes).
    static QByteArray firstMp2Frame(const QString& file) { return readAll(path(file)).left(576); }
};

// ---- AC-3

TEST_F(AudioPipelineFiles, Ac3CrcIsZeroOnAnIntactFrameAndNotWithOneFlippedBit)
{
    QByteArray frame = firstAC3Frame("tone.ac3");
    ASSERT_FALSE(frame.isEmpty());
    auto* bytes = reinterpret_cast<uint8_t*>(frame.data());
    const auto info = Platform::parseAC3Header(bytes, size_t(frame.size()));
    ASSERT_EQ(info.status, Platform::AC3FrameInfo::Ok);
    EXPECT_EQ(info.sampleRate, 48000u);
    EXPECT_EQ(info.codingMode, 7); // 3/2
    EXPECT_TRUE(info.lfe);
    const size_t first = size_t(info.crc1Words) * 2;
    const uint16_t crc1 = Platform::ac3Crc(0, bytes + 2, first);
    EXPECT_EQ(crc1, 0);
    EXPECT_EQ(Platform::ac3Crc(crc1, bytes + 2 + first, size_t(frame.size()) - 2 - first), 0);
    for (size_t at : { size_t(10), first + 40 }) {
        QByteArray damaged = frame;
        damaged[qsizetype(at)] = char(damaged[qsizetype(at)] ^ 0x10);
        const auto* d = reinterpret_cast<const uint8_t*>(damaged.constData());
        const uint16_t a = Platform::ac3Crc(0, d + 2, first);
        EXPECT_TRUE(a != 0 || Platform::ac3Crc(a, d + 2 + first, size_t(frame.size()) - 2 - first) != 0) << at;
    }
}

TEST(AC3DecoderFilter, ConvertsDecodedValuesByTheRoundingRule)
{
    struct Case {
        double x;
        uint32_t bits;
        std::vector<uint8_t> bytes;
    } cases[] = {
        { 1.0, 16, { 0xFF, 0x7F } },          // clamped to 32767
        { -1.0, 16, { 0x00, 0x80 } },         // -32768
        { 0.5 / 32768.0, 16, { 0x01, 0x00 } }, // half up
        { -0.75 / 32768.0, 16, { 0xFF, 0xFF } },
        { 1.0, 24, { 0xFF, 0xFF, 0x7F } },
        { -1.0, 24, { 0x00, 0x00, 0x80 } },
        { 0.25, 20, { 0x00, 0x00, 0x20 } },   // 0x20000 << 12, bits 8 to 31
    };
    for (const Case& c : cases) {
        uint8_t out[3] = {};
        const size_t n = AC3DecoderFilter::convertSample(c.x, c.bits, out);
        EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.bytes) << c.x << " at " << c.bits;
    }
}

TEST_F(AudioPipelineFiles, OneFrameDecodesLikeFfmpegInEitherByteOrderAndWordSize)
{
    const QByteArray frame = firstAC3Frame("tone.ac3");
    const std::vector<int16_t> reference =
        samples16(ffmpegDecode(path("tone.ac3"), path("tone-stereo.s16"), "s16le", { "-downmix", "stereo" }));
    ASSERT_GE(reference.size(), 3072u);

    AC3DecoderFilter filter;
    ASSERT_EQ(filter.configure(MPLParams()), 0);
    std::vector<uint8_t> out(18432);
    std::vector<uint8_t> swapped(out.size());
    QByteArray copy = frame;
    unsigned long length = out.size();
    ASSERT_EQ(filter.transform(reinterpret_cast<uint8_t*>(copy.data()), ulong(copy.size()), out.data(), length), 0);
    EXPECT_EQ(length, 6144u);
    EXPECT_FALSE(filter.lastFrameDamaged());
    const std::vector<int16_t> ours = samples16(QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(length)));
    EXPECT_LE(maxDifference(ours, std::vector<int16_t>(reference.begin(), reference.begin() + 3072)), 1);

    // A flipped bit in the audio data fails the second CRC run; the frame still decodes.
    QByteArray damaged = frame;
    damaged[damaged.size() - 100] = char(damaged[damaged.size() - 100] ^ 0x04);
    std::vector<uint8_t> concealed(out.size());
    unsigned long concealedLength = concealed.size();
    ASSERT_EQ(filter.transform(reinterpret_cast<uint8_t*>(damaged.data()), ulong(damaged.size()), concealed.data(),
                               concealedLength), 0);
    EXPECT_TRUE(filter.lastFrameDamaged());
    EXPECT_EQ(concealedLength, 6144u);

    // The same frame with every word swapped.
    QByteArray wordSwapped = frame;
    for (qsizetype i = 0; i + 1 < wordSwapped.size(); i += 2)
        std::swap(wordSwapped[i], wordSwapped[i + 1]);
    AC3DecoderFilter again;
    ASSERT_EQ(again.configure(MPLParams()), 0);
    unsigned long swappedLength = swapped.size();
    ASSERT_EQ(again.transform(reinterpret_cast<uint8_t*>(wordSwapped.data()), ulong(wordSwapped.size()), swapped.data(),
                              swappedLength), 0);
    EXPECT_EQ(swappedLength, length);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + long(length), swapped.begin()));

    // 24-bit words: three bytes per value, the same samples in the top 16 bits.
    AC3DecoderFilter wide;
    MPLParams c24;
    c24.setUInt32("wordsize", 24);
    ASSERT_EQ(wide.configure(c24), 0);
    std::vector<uint8_t> out24(24 * 1152);
    unsigned long length24 = out24.size();
    copy = frame;
    ASSERT_EQ(wide.transform(reinterpret_cast<uint8_t*>(copy.data()), ulong(copy.size()), out24.data(), length24), 0);
    EXPECT_EQ(length24, 9216u);
    int worst = 0;
    for (size_t i = 0; i < 3072; ++i) {
        const int top = int16_t(out24[3 * i + 2] << 8 | out24[3 * i + 1]);
        worst = std::max(worst, std::abs(top - ours[i]));
    }
    EXPECT_LE(worst, 1);
}

TEST_F(AudioPipelineFiles, SixChannelsComeOutInTheConfiguredOrder)
{
    const std::vector<int16_t> reference = samples16(ffmpegDecode(path("tone.ac3"), path("tone-51.s16")));
    ASSERT_GE(reference.size(), 6u * 1536);
    AC3DecoderFilter filter;
    MPLParams six;
    six.setUInt32("numchans", 6);
    six.setUInt16("outputmode", 7);
    six.setUInt32("outlfeon", 1);
    ASSERT_EQ(filter.configure(six), 0);
    QByteArray frame = firstAC3Frame("tone.ac3");
    std::vector<uint8_t> out(18432);
    unsigned long length = out.size();
    ASSERT_EQ(filter.transform(reinterpret_cast<uint8_t*>(frame.data()), ulong(frame.size()), out.data(), length), 0);
    ASSERT_EQ(length, 18432u);
    const std::vector<int16_t> ours = samples16(QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(length)));
    // ffmpeg's 5.1: FL FR FC LFE SL SR; ours by the default indexes: L R C Ls Rs LFE.
    const int fromReference[6] = { 0, 1, 2, 4, 5, 3 };
    for (int c = 0; c < 6; ++c) {
        int worst = 0;
        for (size_t n = 0; n < 1536; ++n)
            worst = std::max(worst, std::abs(ours[n * 6 + size_t(c)] - reference[n * 6 + size_t(fromReference[c])]));
        EXPECT_LE(worst, 1) << "channel " << c;
    }
}

// The output configuration through the decoder's own path (file source, decoder, dump), against
// ffmpeg's decode with the matching downmix: 2/0 the two fronts, 1/0 the centre alone, 3/2 every
// channel with the LFE only when asked for.
TEST_F(AudioPipelineFiles, OutputModeAndLfeChooseTheChannelsLikeFfmpeg)
{
    const std::vector<int16_t> stereo =
        samples16(ffmpegDecode(path("tone.ac3"), path("mode-stereo.s16"), "s16le", {"-downmix", "stereo"}));
    const std::vector<int16_t> mono =
        samples16(ffmpegDecode(path("tone.ac3"), path("mode-mono.s16"), "s16le", {"-downmix", "mono"}));
    const std::vector<int16_t> all = samples16(ffmpegDecode(path("tone.ac3"), path("mode-51.s16")));
    ASSERT_FALSE(stereo.empty());
    ASSERT_EQ(mono.size() * 2, stereo.size());
    ASSERT_EQ(mono.size() * 6, all.size());
    const size_t frames = mono.size();
    struct Case {
        const char* what;
        int outputMode;
        int lfe;
        uint32_t channels;
        // For each output channel, ffmpeg's source: 's' stereo channel n, 'm' mono, 'a' 5.1 channel n, '0' silence.
        std::vector<std::pair<char, int>> from;
    } cases[] = {
        {"2/0", 2, 0, 2, {{'s', 0}, {'s', 1}}},
        {"2/0 surround-compatible", 0, 0, 2, {{'s', 0}, {'s', 1}}},
        {"1/0 on the centre", 1, 0, 3, {{'0', 0}, {'0', 0}, {'m', 0}}},
        {"3/2 with the LFE", 7, 1, 6, {{'a', 0}, {'a', 1}, {'a', 2}, {'a', 4}, {'a', 5}, {'a', 3}}},
        {"3/2 without the LFE", 7, 0, 6, {{'a', 0}, {'a', 1}, {'a', 2}, {'a', 4}, {'a', 5}, {'0', 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MPLParams settings;
        settings.setUInt16("outputmode", uint16_t(c.outputMode));
        settings.setUInt32("outlfeon", uint32_t(c.lfe));
        settings.setUInt32("numchans", c.channels);
        MPLTestChain chain;
        chain.add("AC3FileSourceFilter", config(path("tone.ac3"))).add("AC3DecoderFilter", settings)
            .add("MPLFileDumpFilter", config(path("mode.s16")));
        const std::vector<int16_t> ours = samples16(runToDump(chain, path("mode.s16")));
        ASSERT_EQ(ours.size(), frames * c.channels);
        for (uint32_t ch = 0; ch < c.channels; ++ch) {
            int worst = 0;
            for (size_t n = 0; n < frames; ++n) {
                const auto [kind, index] = c.from[ch];
                const int expected = kind == 's' ? stereo[n * 2 + size_t(index)]
                    : kind == 'm'               ? mono[n]
                    : kind == 'a'               ? all[n * 6 + size_t(index)]
                                                : 0;
                worst = std::max(worst, std::abs(ours[n * c.channels + ch] - expected));
            }
            EXPECT_LE(worst, 1) << "channel " << ch;
        }
    }
    AC3DecoderFilter refused;
    MPLParams unknown;
    unknown.setUInt16("outputmode", 8);
    EXPECT_EQ(refused.configure(unknown), -1) << "no such output configuration";
}

// A frame whose CRC fails is concealed block by block: under a failed first run every block plays the
// last good block again; under a failed second run only the blocks after block 1 do.
TEST_F(AudioPipelineFiles, BlocksUnderAFailedCrcRepeatTheLastGoodBlock)
{
    const QByteArray all = readAll(path("tone.ac3"));
    const QByteArray first = firstAC3Frame("tone.ac3");
    const QByteArray second = all.mid(first.size(), first.size());
    ASSERT_EQ(second.size(), first.size());
    const auto decode = [](AC3DecoderFilter& filter, QByteArray frame) {
        std::vector<uint8_t> out(18432);
        unsigned long length = out.size();
        if (filter.transform(reinterpret_cast<uint8_t*>(frame.data()), ulong(frame.size()), out.data(), length) != 0)
            return std::vector<int16_t>();
        return samples16(QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(length)));
    };
    const auto block = [](const std::vector<int16_t>& pcm, int b) {
        return std::vector<int16_t>(pcm.begin() + b * 512, pcm.begin() + (b + 1) * 512);
    };
    AC3DecoderFilter clean;
    ASSERT_EQ(clean.configure(MPLParams()), 0);
    decode(clean, first);
    const std::vector<int16_t> intact = decode(clean, second);
    ASSERT_EQ(intact.size(), 3072u);

    struct Case {
        const char* what;
        qsizetype flipAt;  // a byte of the second frame
        int firstRepeated; // the first block that repeats
    } cases[] = {
        {"second run", second.size() - 100, 2},
        {"first run", 12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AC3DecoderFilter filter;
        ASSERT_EQ(filter.configure(MPLParams()), 0);
        const std::vector<int16_t> before = decode(filter, first);
        ASSERT_EQ(before.size(), 3072u);
        QByteArray damaged = second;
        damaged[c.flipAt] = char(damaged[c.flipAt] ^ 0x04);
        const std::vector<int16_t> ours = decode(filter, damaged);
        ASSERT_EQ(ours.size(), 3072u);
        EXPECT_TRUE(filter.lastFrameDamaged());
        EXPECT_EQ(filter.concealedBlocks(), uint64_t(6 - c.firstRepeated));
        for (int b = 0; b < c.firstRepeated; ++b)
            EXPECT_EQ(block(ours, b), block(intact, b)) << "block " << b << " is decoded";
        const std::vector<int16_t> lastGood = c.firstRepeated == 0 ? block(before, 5) : block(ours, c.firstRepeated - 1);
        for (int b = c.firstRepeated; b < 6; ++b)
            EXPECT_EQ(block(ours, b), lastGood) << "block " << b << " repeats the last good one";
    }
}

// Dual mono (the 1+1 coding mode): channel 1 sits on the left front, channel 2 on the right front.
// (No encoder at hand writes 1+1 streams, so the reproduction is checked on a block.)
TEST(AC3DecoderFilter, DualMonoModesChooseWhichChannelBothFrontsPlay)
{
    const std::array<uint32_t, 6> index { 0, 2, 1, 3, 4, 5 };
    struct Case {
        uint16_t mode;
        double left, right;
    } cases[] = { { 0, 0.5, -0.25 }, { 1, 0.5, 0.5 }, { 2, -0.25, -0.25 }, { 3, 0.125, 0.125 } };
    for (const Case& c : cases) {
        std::vector<double> block(6 * 256, 0.0);
        for (size_t n = 0; n < 256; ++n) {
            block[n * 6 + 0] = 0.5;   // channel 1
            block[n * 6 + 1] = -0.25; // channel 2
            block[n * 6 + 2] = 0.75;  // the centre slot is left alone
        }
        AC3DecoderFilter::applyDualMono(block.data(), c.mode, index);
        for (size_t n : { size_t(0), size_t(255) }) {
            EXPECT_EQ(block[n * 6 + 0], c.left) << "mode " << c.mode;
            EXPECT_EQ(block[n * 6 + 1], c.right) << "mode " << c.mode;
            EXPECT_EQ(block[n * 6 + 2], 0.75) << "mode " << c.mode;
        }
    }
}

TEST_F(AudioPipelineFiles, Ac3DecoderRefusesWhatItCannotDecode)
{
    const QByteArray frame = firstAC3Frame("tone.ac3");
    struct Case {
        const char* name;
        QByteArray input;
        unsigned long capacity;
    } cases[] = {
        { "no sync word", QByteArray(1536, '\x11'), 18432 },
        { "output one byte short", frame, 18431 },
        { "truncated frame", frame.left(frame.size() - 2), 18432 },
        { "too short for a header", frame.left(10), 18432 },
    };
    for (Case& c : cases) {
        AC3DecoderFilter filter;
        ASSERT_EQ(filter.configure(MPLParams()), 0);
        std::vector<uint8_t> out(18432);
        unsigned long length = c.capacity;
        EXPECT_EQ(filter.transform(reinterpret_cast<uint8_t*>(c.input.data()), ulong(c.input.size()), out.data(), length),
                  -1)
            << c.name;
    }
    AC3DecoderFilter filter;
    MPLParams bad;
    bad.setUInt32("CenterOutputIndex", 6);
    EXPECT_EQ(filter.configure(bad), -1) << "an index outside the six slots would write past the block";
}

TEST_F(AudioPipelineFiles, Ac3FileThroughTheDecoderMatchesFfmpegAlsoAfterOddGarbage)
{
    const std::vector<int16_t> reference =
        samples16(ffmpegDecode(path("tone.ac3"), path("ref.s16"), "s16le", { "-downmix", "stereo" }));
    // Three stray bytes put every frame at an odd offset.
    ASSERT_TRUE(writeAll(path("garbage.ac3"), QByteArray("\x01\x02\x03", 3) + readAll(path("tone.ac3"))));
    for (const char* file : { "tone.ac3", "garbage.ac3" }) {
        SCOPED_TRACE(file);
        MPLTestChain chain;
        chain.add("AC3FileSourceFilter", config(path(file))).add("AC3DecoderFilter", MPLParams())
            .add("MPLFileDumpFilter", config(path("out.s16")));
        const std::vector<int16_t> ours = samples16(runToDump(chain, path("out.s16")));
        EXPECT_EQ(ours.size(), reference.size());
        EXPECT_LE(maxDifference(ours, reference), 1);
    }
}

TEST_F(AudioPipelineFiles, Ac3FileSourceEndsOnEmptyAndTruncatedFiles)
{
    const QByteArray all = readAll(path("tone.ac3"));
    const qsizetype frame = firstAC3Frame("tone.ac3").size();
    const qsizetype frames = all.size() / frame;
    ASSERT_TRUE(writeAll(path("empty.ac3"), QByteArray()));
    ASSERT_TRUE(writeAll(path("cut.ac3"), all.left(all.size() - frame / 2)));
    struct Case {
        const char* file;
        size_t samples;
    } cases[] = { { "empty.ac3", 0 }, { "cut.ac3", size_t(frames - 1) }, { "tone.ac3", size_t(frames) } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        MPLTestChain chain;
        chain.add("AC3FileSourceFilter", config(path(c.file))).capture();
        ASSERT_EQ(chain.connect(), 0);
        ASSERT_TRUE(chain.runToCapture());
        EXPECT_EQ(chain.received().size(), c.samples);
        for (const Received& r : chain.received()) {
            ASSERT_EQ(r.bytes.size(), size_t(frame));
            EXPECT_EQ(r.bytes[0], 0x0B);
            EXPECT_EQ(r.bytes[1], 0x77);
        }
    }
}

// ---- MPEG-1 Layer II

TEST_F(AudioPipelineFiles, Layer2FramesDecodeToOneFrameOfStereoAndMonoPlaysOnBothSides)
{
    for (const char* file : { "stereo.mp2", "mono.mp2" }) {
        SCOPED_TRACE(file);
        QByteArray frame = firstMp2Frame(file);
        Mpeg1AudioDecoderFilter filter;
        ASSERT_EQ(filter.configure(MPLParams()), 0);
        std::vector<uint8_t> out(8192, 0xEE);
        unsigned long length = out.size();
        ASSERT_EQ(filter.transform(reinterpret_cast<uint8_t*>(frame.data()), ulong(frame.size()), out.data(), length), 0);
        EXPECT_EQ(length, 4608u);
        EXPECT_EQ(out[4608], 0xEE);
        if (std::string(file) == "mono.mp2") {
            EXPECT_EQ(filter.lastMode(), 3);
            bool nonZero = false;
            for (size_t i = 0; i < 4608; i += 4) {
                ASSERT_EQ(out[i], out[i + 2]) << i;
                ASSERT_EQ(out[i + 1], out[i + 3]) << i;
                nonZero = nonZero || out[i] || out[i + 1];
            }
            EXPECT_TRUE(nonZero);
        }
    }
}

TEST_F(AudioPipelineFiles, Layer2HeaderSearchAndRefusals)
{
    const QByteArray frame = firstMp2Frame("stereo.mp2");
    const QByteArray invalid("\xFF\xFD\xF0\x00", 4); // bit-rate index 15
    QByteArray mono = firstMp2Frame("mono.mp2");
    mono[2] = char((uint8_t(mono[2]) & 0x0F) | 0xB0); // index 11: no column for one channel
    mono += QByteArray(1000, '\0');                   // long enough for the larger frame
    struct Case {
        const char* name;
        QByteArray input;
        unsigned long capacity;
        unsigned long produced;
        uint32_t headerBit;
    } cases[] = {
        { "garbage in front", QByteArray("\x12\x34\x56", 3) + frame, 8192, 4608, 24 },
        { "invalid header skips 32 bits", invalid + frame, 8192, 4608, 32 },
        { "invalid header hides a frame 16 bits on", invalid.left(2) + frame, 8192, 0, 0 },
        { "frame longer than the buffer", frame.left(500), 8192, 0, 0 },
        { "output too small", frame, 4607, 0, 0 },
        { "mono above its rates", mono, 8192, 0, 0 },
        { "nothing", QByteArray(), 8192, 0, 0 },
    };
    for (Case& c : cases) {
        Mpeg1AudioDecoderFilter filter;
        ASSERT_EQ(filter.configure(MPLParams()), 0);
        std::vector<uint8_t> out(8193, 0xEE);
        unsigned long length = c.capacity;
        EXPECT_EQ(filter.transform(reinterpret_cast<uint8_t*>(c.input.data()), ulong(c.input.size()), out.data(), length), 0);
        EXPECT_EQ(length, c.produced) << c.name;
        EXPECT_EQ(out[c.capacity], 0xEE) << c.name;
        if (c.produced) {
            EXPECT_EQ(filter.lastHeaderBit(), c.headerBit) << c.name;
        }
    }
}

// ---- AIFF and PCM files

TEST_F(AudioPipelineFiles, MonoAiffGivesChunksOf1024FramesStampedIn27MHz)
{
    MPLTestChain chain;
    chain.add("AIFFFileSourceFilter", config(path("mono.aiff"))).capture();
    ASSERT_EQ(chain.connect(), 0);
    ASSERT_TRUE(chain.runToCapture());
    const auto& got = chain.received();
    ASSERT_EQ(got.size(), size_t((24000 + 1023) / 1024));
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].bytes.size(), 2048u);
        EXPECT_EQ(got[i].properties.duration, 576000u);
        EXPECT_EQ(got[i].properties.cts, i * 576000);
        EXPECT_EQ(got[i].properties.timeScale, 27000000u);
        EXPECT_EQ(got[i].properties.discontinuity, i == 0);
    }
    auto* seeking = dynamic_cast<MPLiMediaSeeking*>(chain.filter(0));
    ASSERT_TRUE(seeking);
    const std::pair<EMPLTimeFormat, uint64_t> durations[] = {
        { kMPLTimeFormat27MHz, 13500000 }, { kMPLTimeFormatMicroseconds, 500000 }, { kMPLTimeFormatMilliseconds, 500 },
        { kMPLTimeFormatFrames, 24000 },  { kMPLTimeFormatBytes, 48000 },
    };
    for (auto [format, expected] : durations) {
        seeking->setTimeFormat(format);
        EXPECT_EQ(seeking->getDuration(), expected) << format;
    }
}

TEST_F(AudioPipelineFiles, AiffSeekLandsOnTheFrameOfTheTime)
{
    MPLTestChain chain;
    chain.add("AIFFFileSourceFilter", config(path("44k.aiff"))).capture();
    ASSERT_EQ(chain.connect(), 0);
    auto* filter = dynamic_cast<AIFFFileSourceFilter*>(chain.filter(0));
    ASSERT_TRUE(filter);
    filter->setTimeFormat(kMPLTimeFormatMilliseconds);
    EXPECT_EQ(filter->setPositions(1000, 0, 0, 0), -1) << "only 27 MHz ticks";
    filter->setTimeFormat(kMPLTimeFormat27MHz);
    ASSERT_EQ(filter->setPositions(27000000, 0, 0, 0), 0);
    auto* pin = static_cast<AIFFFileSourceOutputPin*>(filter->outputPin());
    EXPECT_EQ(pin->positionInFrames(), 44100u);
    ASSERT_TRUE(chain.runToCapture());
    const auto& got = chain.received();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].properties.cts, 27000000u);
    EXPECT_TRUE(got[0].properties.discontinuity);
    // The first chunk holds the bytes from frame 44,100 on.
    const QByteArray raw = ffmpegDecode(path("44k.aiff"), path("44k.s16be"), "s16be");
    ASSERT_GE(raw.size(), 44100 * 4 + 4096);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(got[0].bytes.data()), 4096), raw.mid(44100 * 4, 4096));
}

TEST_F(AudioPipelineFiles, AiffSeekWhileRunningRestartsFromTheNewPlace)
{
    MPLTestChain chain;
    chain.add("AIFFFileSourceFilter", config(path("44k.aiff"))).capture();
    chain.capturePin().delayMs = 2; // 87 chunks take far longer than the moment of the seek
    ASSERT_EQ(chain.connect(), 0);
    auto* filter = dynamic_cast<AIFFFileSourceFilter*>(chain.filter(0));
    ASSERT_TRUE(chain.run([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(filter->setPositions(27000000, 0, 0, 0), 0);
        return chain.capturePin().waitForEnd();
    }));
    const auto& got = chain.received();
    // The stream restarts once, at the frame of the new time, and runs on from there to the end.
    size_t restart = 0;
    for (size_t i = 1; i < got.size(); ++i)
        if (got[i].properties.discontinuity) {
            EXPECT_EQ(restart, 0u) << "a second restart at " << i;
            restart = i;
        }
    ASSERT_GT(restart, 0u);
    EXPECT_EQ(got[restart].properties.cts, 27000000u);
    for (size_t i = restart + 1; i < got.size(); ++i)
        EXPECT_EQ(got[i].properties.cts, uint64_t(double(44100 + (i - restart) * 1024) * 27000000.0 / 44100.0 + 0.5));
    EXPECT_EQ(got.size() - restart, size_t((88200 - 44100 + 1023) / 1024));
}

TEST_F(AudioPipelineFiles, AiffHeadersAreReadByTheirRules)
{
    const QByteArray samples("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    // 48 kHz as an 80-bit extended number.
    const QByteArray rate("\x40\x0E\xBB\x80\x00\x00\x00\x00\x00\x00", 10);
    const auto be32 = [](uint32_t v) {
        const char bytes[4] = { char(v >> 24), char(v >> 16), char(v >> 8), char(v) };
        return QByteArray(bytes, 4);
    };
    const auto aiff = [&](const QByteArray& between, uint32_t ssndOffset) {
        const QByteArray comm = QByteArray("COMM") + be32(18) + QByteArray("\x00\x02", 2) + be32(2)
                                + QByteArray("\x00\x10", 2) + rate;
        const QByteArray ssnd = QByteArray("SSND") + be32(uint32_t(8 + samples.size())) + be32(ssndOffset) + be32(0) + samples;
        const QByteArray body = QByteArray("AIFF") + comm + between + ssnd;
        return QByteArray("FORM") + be32(uint32_t(body.size())) + body;
    };
    // An odd chunk before the sound data, padded by one byte.
    const QByteArray odd = QByteArray("APPL") + be32(3) + QByteArray("abc\0", 4);
    ASSERT_TRUE(writeAll(path("odd.aiff"), aiff(odd, 0)));
    ASSERT_TRUE(writeAll(path("offset.aiff"), aiff(QByteArray(), 4)));
    ASSERT_TRUE(writeAll(path("zero.aiff"), aiff(QByteArray("NAME") + be32(0), 0)));

    AIFFFileSourceFilter good;
    ASSERT_EQ(good.configure(config(path("odd.aiff"))), 0);
    auto* pin = static_cast<AIFFFileSourceOutputPin*>(good.outputPin());
    EXPECT_EQ(pin->sampleRate(), 48000.0);
    EXPECT_EQ(pin->frameCount(), 2u);
    EXPECT_EQ(pin->dataStart(), uint64_t(readAll(path("odd.aiff")).indexOf(samples)));

    for (const char* bad : { "offset.aiff", "zero.aiff" }) {
        AIFFFileSourceFilter refused;
        EXPECT_EQ(refused.configure(config(path(bad))), -1) << bad;
        EXPECT_EQ(refused.outputPin(), nullptr);
    }
}

TEST_F(AudioPipelineFiles, FileSourcesFeedTheFileDumpWithFfmpegsBytes)
{
    // AIFF: big-endian samples, the last chunk padded with silence.
    const QByteArray aiffRef = ffmpegDecode(path("mono.aiff"), path("mono.s16be"), "s16be");
    MPLTestChain aiff;
    aiff.add("AIFFFileSourceFilter", config(path("mono.aiff"))).add("MPLFileDumpFilter", config(path("aiff.out")));
    const QByteArray aiffOut = runToDump(aiff, path("aiff.out"));
    EXPECT_EQ(aiffOut.size(), (aiffRef.size() + 2047) / 2048 * 2048);
    EXPECT_EQ(aiffOut.left(aiffRef.size()), aiffRef);
    EXPECT_EQ(aiffOut.mid(aiffRef.size()), QByteArray(aiffOut.size() - aiffRef.size(), '\0'));

    // PCM: the configuration describes the file.
    const QByteArray raw = readAll(path("stereo.raw"));
    MPLParams pcm = config(path("stereo.raw"));
    pcm.setUInt32("bitsPerSample", 16);
    pcm.setUInt32("numChannels", 2);
    pcm.setUInt32("sampleRate", 48000);
    MPLTestChain chain;
    chain.add("PCMFileSourceFilter", pcm).add("MPLFileDumpFilter", config(path("pcm.out")));
    const QByteArray out = runToDump(chain, path("pcm.out"));
    EXPECT_EQ(out.left(raw.size()), raw);
    EXPECT_EQ(out.size(), (raw.size() + 4095) / 4096 * 4096);

    PCMFileSourceFilter incomplete;
    EXPECT_EQ(incomplete.configure(config(path("stereo.raw"))), -1) << "the PCM source needs its description";
}

TEST_F(AudioPipelineFiles, ShortPcmFileGivesOnePaddedSampleThenTheEnd)
{
    ASSERT_TRUE(writeAll(path("short.raw"), QByteArray(1000, '\x5A')));
    MPLParams pcm = config(path("short.raw"));
    pcm.setUInt32("bitsPerSample", 16);
    pcm.setUInt32("numChannels", 2);
    pcm.setUInt32("sampleRate", 48000);
    MPLTestChain chain;
    chain.add("PCMFileSourceFilter", pcm).capture();
    ASSERT_EQ(chain.connect(), 0);
    ASSERT_TRUE(chain.runToCapture());
    ASSERT_EQ(chain.received().size(), 1u);
    const std::vector<uint8_t>& bytes = chain.received()[0].bytes;
    ASSERT_EQ(bytes.size(), 4096u);
    EXPECT_EQ(std::count(bytes.begin(), bytes.begin() + 1000, 0x5A), 1000);
    EXPECT_EQ(std::count(bytes.begin() + 1000, bytes.end(), 0), 3096);
}

// Damaged files: each gives its status and one line that names the file and the byte offset.
TEST_F(AudioPipelineFiles, DamagedFilesLeaveALineNamingFileAndOffset)
{
    const QByteArray ac3 = readAll(path("tone.ac3"));
    const qsizetype frame = firstAC3Frame("tone.ac3").size();
    QByteArray flipped = ac3;
    flipped[3 * frame + 700] = char(flipped[3 * frame + 700] ^ 0x01);
    ASSERT_TRUE(writeAll(path("crc.ac3"), flipped));
    ASSERT_TRUE(writeAll(path("cut2.ac3"), ac3.left(2 * frame + 100)));
    ASSERT_TRUE(writeAll(path("odd.raw"), QByteArray(4097, '\x01')));
    MPLParams pcm = config(path("odd.raw"));
    pcm.setUInt32("bitsPerSample", 16);
    pcm.setUInt32("numChannels", 2);
    pcm.setUInt32("sampleRate", 48000);
    struct Case {
        const char* source;
        MPLParams config;
        std::string line;
    } cases[] = {
        { "AC3FileSourceFilter", config(path("crc.ac3")),
          "CRC error in frame 3 (" + path("crc.ac3").toStdString() + ", offset " + std::to_string(3 * frame) + ")" },
        { "AC3FileSourceFilter", config(path("cut2.ac3")),
          "Frame 2 is incomplete (" + path("cut2.ac3").toStdString() + ", offset " + std::to_string(2 * frame) + ")" },
        { "PCMFileSourceFilter", pcm,
          "ends inside a sample frame; the rest is silence (" + path("odd.raw").toStdString() + ", offset 4097)" },
    };
    for (Case& c : cases) {
        testing::internal::CaptureStderr();
        {
            MPLTestChain chain;
            chain.add(c.source, c.config).capture();
            ASSERT_EQ(chain.connect(), 0);
            EXPECT_TRUE(chain.runToCapture());
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.line), std::string::npos) << err;
    }
    // A refused AIFF header names the file and where the bad chunk is.
    const QByteArray aiff = readAll(path("mono.aiff"));
    const qsizetype ssnd = aiff.indexOf("SSND");
    ASSERT_GT(ssnd, 0);
    QByteArray offset = aiff;
    offset[ssnd + 11] = 4; // SSND offset 4
    ASSERT_TRUE(writeAll(path("offset4.aiff"), offset));
    testing::internal::CaptureStderr();
    AIFFFileSourceFilter refused;
    EXPECT_EQ(refused.configure(config(path("offset4.aiff"))), -1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("SSND offset or block size is not 0 (" + path("offset4.aiff").toStdString() + ", offset "
                       + std::to_string(ssnd + 8) + ")"),
              std::string::npos)
        << err;
}

// ---- project audio assets

class AudioAssetSource : public AudioPipelineFiles {
protected:
    template <class A>
    std::shared_ptr<A> asset(const QString& file)
    {
        auto a = std::dynamic_pointer_cast<A>(A::createAsset(f.project.get(), f.disk.get(), path(file)));
        if constexpr (std::is_same_v<A, DVDMPEG1L2AudioAsset>) {
            if (a) {
                a->doParse();
                a->doParse();
            }
        }
        return a;
    }
    static MPLParams assetConfig(DVDAudioAsset* asset)
    {
        MPLParams c;
        void* pointer = static_cast<Tarnelobject*>(asset);
        c.setPointer("DVDAudioAsset", pointer);
        return c;
    }
    ProjectFixture f;
};

TEST_F(AudioAssetSource, PoolGeometryFollowsTheAsset)
{
    struct Case {
        uint64_t samplesPerFrame, bytesPerFrame;
        bool usable;
        uint32_t buffers, size;
    } cases[] = {
        { 1536, 1792, true, 10, 1792 }, { 1536, 1, true, 10, 4096 }, { 1152, 577, true, 14, 592 },
        { 0, 1792, false, 0, 0 },       { 1536, 0, false, 0, 0 },
    };
    for (const Case& c : cases) {
        _AudioAttributes a {};
        a.samplePerFrame = c.samplesPerFrame;
        a.bytesPerFrame = c.bytesPerFrame;
        uint32_t buffers = 0, size = 0;
        EXPECT_EQ(DVDAudioAssetSourceOutputPin::poolGeometry(a, buffers, size), c.usable) << c.samplesPerFrame;
        if (c.usable) {
            EXPECT_EQ(buffers, c.buffers);
            EXPECT_EQ(size, c.size);
        }
    }
}

TEST_F(AudioAssetSource, ConfigurationNeedsAnAudioAssetItCanHold)
{
    DVDAudioAssetSourceFilter none;
    EXPECT_EQ(none.configure(MPLParams()), -1);
    auto folder = f.addItem("Folder");
    DVDAudioAssetSourceFilter wrongKind;
    MPLParams c;
    void* pointer = static_cast<Tarnelobject*>(folder.get());
    c.setPointer("DVDAudioAsset", pointer);
    EXPECT_EQ(wrongKind.configure(c), -1);
    EXPECT_EQ(wrongKind.outputPin(), nullptr);

    auto ac3 = asset<DVDAC3AudioAsset>("tone.ac3");
    ASSERT_TRUE(ac3);
    DVDAudioAssetSourceFilter filter;
    ASSERT_EQ(filter.configure(assetConfig(ac3.get())), 0);
    EXPECT_EQ(filter.setPlaybackRate(2.0), -1);
    EXPECT_EQ(filter.getPlaybackRate(), 1.0);
    const uint64_t ticks = ac3->getAssetDuration();
    const std::pair<EMPLTimeFormat, uint64_t> durations[] = {
        { kMPLTimeFormat27MHz, ticks },
        { kMPLTimeFormatMicroseconds, (ticks + 13) / 27 },
        { kMPLTimeFormatMilliseconds, (ticks + 13500) / 27000 },
        { kMPLTimeFormatFrames, ac3->getAudioTotalFrames() },
        { kMPLTimeFormatBytes, ac3->getAudioTotalFrames() * ac3->getAudioBytesPerFrame() },
    };
    for (auto [format, expected] : durations) {
        filter.setTimeFormat(format);
        EXPECT_EQ(filter.getDuration(), expected) << format;
    }
}

TEST_F(AudioAssetSource, Ac3AssetStreamsEveryAccessUnitStampedAndSeeks)
{
    auto ac3 = asset<DVDAC3AudioAsset>("tone.ac3");
    ASSERT_TRUE(ac3);
    const uint64_t frames = ac3->getAudioTotalFrames();
    const uint64_t perFrame = ac3->getAudioDurationPerFrame();
    const QByteArray file = readAll(path("tone.ac3"));
    {
        MPLTestChain chain;
        chain.add("DVDAudioAssetSourceFilter", assetConfig(ac3.get())).capture();
        ASSERT_EQ(chain.connect(), 0);
        ASSERT_TRUE(chain.runToCapture());
        const auto& got = chain.received();
        ASSERT_EQ(got.size(), frames);
        for (size_t i = 0; i < got.size(); ++i) {
            _AudioAccessUnitDescriptor d;
            ASSERT_EQ(ac3->getAudioAUDescAtauID(i, &d), 0);
            EXPECT_EQ(got[i].properties.cts, i * perFrame);
            EXPECT_EQ(got[i].properties.dts, i ? (i - 1) * perFrame : 0);
            EXPECT_EQ(got[i].properties.duration, perFrame);
            EXPECT_EQ(got[i].properties.discontinuity, i == 0);
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(got[i].bytes.data()), qsizetype(got[i].bytes.size())),
                      file.mid(qsizetype(d.offset), qsizetype(d.size)));
        }
        ASSERT_EQ(chain.capturePin().segments.size(), 1u);
        EXPECT_EQ(chain.capturePin().segments[0], 0u);
    }
    // A seek before running starts at the access unit that holds the time; a time past the end
    // changes nothing.
    MPLTestChain chain;
    chain.add("DVDAudioAssetSourceFilter", assetConfig(ac3.get())).capture();
    ASSERT_EQ(chain.connect(), 0);
    auto* source = dynamic_cast<DVDAudioAssetSourceFilter*>(chain.filter(0));
    ASSERT_EQ(source->setPositions(int64_t(10 * perFrame + 5), 0, 0, 0), 0);
    EXPECT_EQ(source->outputPin()->position(), 10u);
    EXPECT_EQ(source->setPositions(int64_t((frames + 5) * perFrame), 0, 0, 0), -1);
    EXPECT_EQ(source->outputPin()->position(), 10u);
    source->setTimeFormat(kMPLTimeFormatMicroseconds);
    EXPECT_EQ(source->setPositions(0, 0, 0, 0), -1);
    ASSERT_TRUE(chain.runToCapture());
    ASSERT_EQ(chain.received().size(), frames - 10);
    EXPECT_EQ(chain.received()[0].properties.cts, 10 * perFrame);
    EXPECT_FALSE(chain.received()[0].properties.discontinuity);
}

TEST_F(AudioAssetSource, Mp2AssetThroughTheLayer2DecoderMatchesFfmpeg)
{
    const std::vector<int16_t> reference = samples16(ffmpegDecode(path("stereo.mp2"), path("mp2.s16")));
    auto mp2 = asset<DVDMPEG1L2AudioAsset>("stereo.mp2");
    ASSERT_TRUE(mp2);
    MPLTestChain chain;
    chain.add("DVDAudioAssetSourceFilter", assetConfig(mp2.get())).add("Mpeg1AudioDecoderFilter", MPLParams())
        .add("MPLFileDumpFilter", config(path("mp2.out")));
    const std::vector<int16_t> ours = samples16(runToDump(chain, path("mp2.out")));
    EXPECT_EQ(ours.size(), reference.size());
    EXPECT_LE(maxDifference(ours, reference), 16);
    EXPECT_GT(snr(reference, ours), 60.0);
}

TEST_F(AudioAssetSource, Ac3AssetPlaysThroughTheSourceIntoTheNullDevice)
{
    InstalledAudioSystem system; // no devices: AC-3 without a digital output plays silently
    auto ac3 = asset<DVDAC3AudioAsset>("short.ac3");
    ASSERT_TRUE(ac3);
    MPLTestChain chain;
    chain.add("DVDAudioAssetSourceFilter", assetConfig(ac3.get())).add("AudrelRenderFilter", MPLParams());
    ASSERT_EQ(chain.connect(), 0);
    auto* render = dynamic_cast<AudrelRenderFilter*>(chain.filter(1));
    ASSERT_TRUE(render);
    const uint64_t end = ac3->getAssetDuration();
    bool nullDevice = false;
    ASSERT_TRUE(chain.run([&] {
        nullDevice = dynamic_cast<NullAudioOutputDevice*>(render->inputPin()->device()) != nullptr;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (render->inputPin()->getLastRenderedCts() < end && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return render->inputPin()->getLastRenderedCts() >= end;
    }));
    EXPECT_TRUE(nullDevice);
}
