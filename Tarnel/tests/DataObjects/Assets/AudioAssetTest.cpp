// Audio assets: AC-3, DTS, PCM and MPEG-1 layer II files made by ffmpeg at test time become assets
// whose attributes and access units agree with ffprobe; the refusals of unusable streams; the
// 24-bit regrouping; the rule that says whether an audio asset needs encoding; an asset still parsing is listed but
// not valid.
#include "../../DVDUtils/EncodingBridge/EncodingFixtures.h"
#include "../DataObjectTestSupport.h"
#include "../DiscTestSupport.h"
#include "../ModelTestSupport.h"
#include "CoreUtils/ToolSupport/DVDTimecode.h"
#include "DataObjects/DVDAssetHierarchicalChoiceLists.h"
#include "DataObjects/DVDAssetImportError.h"
#include "DataObjects/DVDFixedFrameAudioAssets.h"
#include "DataObjects/DVDObjectArchiver.h"
#include "DataObjects/DVDMPEG1L2AudioAsset.h"
#include "DataObjects/DVDSourceStamp.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "ErrorManagement/DVDErrorContext.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <optional>
#include <thread>
#include <utime.h>

using namespace EncodingFixtures;

namespace {

struct Packet {
    uint64_t pos = 0;
    uint64_t size = 0;
};

std::vector<Packet> probePackets(const QString& path)
{
    QByteArray json;
    if (!run(QStringLiteral("ffprobe"), {"-v", "error", "-print_format", "json", "-show_packets", path}, &json))
        return {};
    std::vector<Packet> packets;
    for (const QJsonValue& p : QJsonDocument::fromJson(json).object().value("packets").toArray())
        packets.push_back({p["pos"].toString().toULongLong(), p["size"].toString().toULongLong()});
    return packets;
}

QJsonObject probeStream(const QString& path)
{
    return probe(path).value("streams").toArray().at(0).toObject();
}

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

bool makeAudio(const QString& out, const QString& channels, const QString& rate, const QStringList& codec)
{
    return ffmpeg(lavfi("sine=frequency=440:sample_rate=" + rate + ":duration=1") +
                  QStringList{"-ac", channels} + codec + QStringList{"-bitexact", out});
}

// ffmpeg's DTS encoder makes frames of a multiple of 4 bytes; the disc takes 1006- and 2013-byte
// frames. Each frame is cut to that size and its FSIZE field rewritten, so the stream is the one a
// disc takes while ffprobe still finds every frame by its sync word.
bool makeDTS(const QString& out, const QString& bitRate, int frameSize)
{
    const QString raw = out + ".ffmpeg.dts";
    if (!makeAudio(raw, "2", "48000", {"-strict", "-2", "-c:a", "dca", "-b:a", bitRate}))
        return false;
    const auto packets = probePackets(raw);
    const QByteArray in = readAll(raw);
    QByteArray result;
    for (const Packet& p : packets) {
        if (p.size < uint64_t(frameSize))
            return false;
        QByteArray frame = in.mid(qsizetype(p.pos), frameSize);
        const uint32_t fsize = uint32_t(frameSize - 1);
        // FSIZE: 14 bits starting at bit 46 of the frame.
        uint64_t word = 0;
        for (int i = 0; i < 8; ++i)
            word = word << 8 | uint8_t(frame[4 + i]);
        word &= ~(uint64_t(0x3FFF) << (64 - 14 - 14));
        word |= uint64_t(fsize) << (64 - 14 - 14);
        for (int i = 7; i >= 0; --i, word >>= 8)
            frame[4 + i] = char(word & 0xFF);
        result += frame;
    }
    QFile::remove(raw);
    return writeAll(out, result);
}

QByteArray swapped16(QByteArray bytes)
{
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

template <class A>
std::shared_ptr<A> create(ProjectFixture& f, const QString& path)
{
    return std::dynamic_pointer_cast<A>(A::createAsset(f.project.get(), f.disk.get(), path));
}

} // namespace

class AudioAssetFiles : public FixtureSuite<AudioAssetFiles> {
public:
    static bool makeFixtures()
    {
        return makeAudio(path("448.ac3"), "2", "48000", {"-c:a", "ac3", "-b:a", "448k"}) &&
               makeAudio(path("51.ac3"), "6", "48000", {"-c:a", "ac3", "-b:a", "384k"}) &&
               makeAudio(path("44k.ac3"), "2", "44100", {"-c:a", "ac3", "-b:a", "192k"}) &&
               makeAudio(path("384.mp2"), "2", "48000", {"-c:a", "mp2", "-b:a", "384k"}) &&
               makeAudio(path("192.mp2"), "1", "48000", {"-c:a", "mp2", "-b:a", "192k"}) &&
               makeAudio(path("44k.mp2"), "2", "44100", {"-c:a", "mp2", "-b:a", "192k"}) &&
               makeDTS(path("1006.dts"), "754500", 1006) && makeDTS(path("2013.dts"), "1509750", 2013) &&
               makeAudio(path("8ch.aiff"), "8", "48000", {"-c:a", "pcm_s16be"}) &&
               makeAudio(path("stereo.aiff"), "2", "48000", {"-c:a", "pcm_s16be"}) &&
               makeAudio(path("stereo24.aiff"), "2", "48000", {"-c:a", "pcm_s24be"}) &&
               makeAudio(path("stereo.wav"), "2", "48000", {"-c:a", "pcm_s16le"}) &&
               makeAudio(path("44k.aiff"), "2", "44100", {"-c:a", "pcm_s16be"}) &&
               makeAudio(path("32bit.aiff"), "2", "48000", {"-c:a", "pcm_s32be"}) &&
               makeAudio(path("5ch96k.aiff"), "5", "96000", {"-c:a", "pcm_s16be"});
    }

protected:
    ProjectFixture f;
};

// Every frame the asset describes is a packet ffprobe finds, at the same place and of the same size.
template <class A>
void expectUnitsMatchPackets(A& asset, const QString& file, uint64_t headerSize = 0)
{
    const auto packets = probePackets(file);
    ASSERT_FALSE(packets.empty());
    EXPECT_EQ(asset.getAudioTotalFrames(), packets.size());
    for (uint64_t n = 0; n < packets.size(); ++n) {
        _AudioAccessUnitDescriptor d;
        ASSERT_EQ(asset.getAudioAUDescAtauID(n, &d), 0) << n;
        EXPECT_EQ(d.offset, packets[n].pos + headerSize) << n;
        EXPECT_EQ(d.size, packets[n].size) << n;
        EXPECT_EQ(d.pts, n * asset.getAudioDurationPerFrame()) << n;
    }
    // Past the end: the fixed-frame kinds answer 0x8000100E, the parsed kind its record's status.
    _AudioAccessUnitDescriptor past;
    const int32_t status = asset.getAudioAUDescAtauID(packets.size(), &past);
    if constexpr (std::is_same_v<A, DVDMPEG1L2AudioAsset>)
        EXPECT_NE(status, 0);
    else
        EXPECT_EQ(status, kAudioAUBeyondEnd);
}

TEST_F(AudioAssetFiles, AC3AttributesAgreeWithFFprobe)
{
    struct Case {
        const char* file;
        uint64_t bytesPerFrame, bitRate, channels;
        int32_t mode;
    } cases[] = {{"448.ac3", 1792, 448000, 2, 4}, {"51.ac3", 1536, 384000, 5, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto asset = create<DVDAC3AudioAsset>(f, path(c.file));
        ASSERT_TRUE(asset);
        const QJsonObject stream = probeStream(path(c.file));
        EXPECT_EQ(asset->getAssetFormat(), 7);
        EXPECT_EQ(asset->getAudioSampleRate(), stream["sample_rate"].toString().toUInt());
        EXPECT_EQ(asset->getAudioBitRate(), stream["bit_rate"].toString().toULongLong());
        EXPECT_EQ(asset->getAudioBitRate(), c.bitRate);
        EXPECT_EQ(asset->getAudioBytesPerFrame(), c.bytesPerFrame);
        EXPECT_EQ(asset->getAudioDurationPerFrame(), 864000u);
        EXPECT_EQ(asset->getAudioChannels(), c.channels);
        EXPECT_EQ(asset->getAudioCodingMode(), c.mode);
        EXPECT_FALSE(asset->getAudioWordSwap());
        EXPECT_EQ(asset->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
        EXPECT_EQ(asset->getAssetDuration(), asset->getAudioTotalFrames() * 864000);
        expectUnitsMatchPackets(*asset, path(c.file));
        // AC-3 goes onto the disc as it is.
        EXPECT_FALSE(asset->assetNeedsEncoding());
    }
}

TEST_F(AudioAssetFiles, AC3TimecodeHeaderAndSwappedBytes)
{
    // A 16-byte header in the binary form before every sync frame: 01:02:03;04 at 29.97 drop frame.
    const QByteArray plain = readAll(path("448.ac3"));
    const QByteArray header = QByteArray::fromHex("00010002000300040000000000000000");
    QByteArray withHeaders;
    for (qsizetype at = 0; at < plain.size(); at += 1792)
        withHeaders += header + plain.mid(at, 1792);
    ASSERT_TRUE(writeAll(path("header.ac3"), withHeaders));
    auto asset = create<DVDAC3AudioAsset>(f, path("header.ac3"));
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->frameHeaderSize(), 16u);
    EXPECT_EQ(asset->getAudioStartOffset(), 0u);
    EXPECT_EQ(asset->getAudioBytesPerFrame(), 1808u);
    EXPECT_EQ(asset->getTimecodeFormat(), 1);
    EXPECT_EQ(asset->getAudioStartTimeCode(), DVDTimecode(1, 1, 2, 3, 4).getSCR());
    _AudioAccessUnitDescriptor d;
    ASSERT_EQ(asset->getAudioAUDescAtauID(1, &d), 0);
    EXPECT_EQ(d.offset, 16u + 1808u);
    EXPECT_EQ(d.size, 1792u);
    EXPECT_EQ(d.prevOffset, 16u);

    // The binary form needs zero bytes between its fields.
    QByteArray bad = withHeaders;
    bad[2] = 1;
    ASSERT_TRUE(writeAll(path("badheader.ac3"), bad));
    _AudioAttributes a;
    EXPECT_EQ(DVDAC3AudioAsset::getAudioAttributesFromFile(path("badheader.ac3"), &a), kAudioAC3Unusable);

    ASSERT_TRUE(writeAll(path("swapped.ac3"), swapped16(plain)));
    auto swappedAsset = create<DVDAC3AudioAsset>(f, path("swapped.ac3"));
    ASSERT_TRUE(swappedAsset);
    EXPECT_TRUE(swappedAsset->getAudioWordSwap());
    EXPECT_EQ(swappedAsset->getAudioBytesPerFrame(), 1792u);
    EXPECT_TRUE(DVDAC3AudioAsset::quickFileTypeValidation(path("swapped.ac3")));
}

TEST_F(AudioAssetFiles, AC3FramesWithoutSyncOrWithWrongChecksumsAreFound)
{
    // Whole files of both frame sizes have no damaged frame (ffmpeg's checksums hold in both parts).
    for (const char* file : {"448.ac3", "51.ac3"}) {
        auto asset = create<DVDAC3AudioAsset>(f, path(file));
        ASSERT_TRUE(asset) << file;
        EXPECT_TRUE(asset->findDamagedFrames().empty()) << file;
    }
    const QByteArray plain = readAll(path("448.ac3"));
    ASSERT_GE(plain.size(), 20 * 1792);
    const auto runsOf = [&](const QByteArray& bytes, const char* name) {
        EXPECT_TRUE(writeAll(path(name), bytes));
        auto asset = create<DVDAC3AudioAsset>(f, path(name));
        EXPECT_TRUE(asset) << name;
        std::vector<std::pair<uint64_t, uint64_t>> runs;
        if (asset)
            for (const auto& run : asset->findDamagedFrames())
                runs.push_back({run.first, run.count});
        return runs;
    };
    const auto at = [](int frame, int offset) { return qsizetype(frame * 1792 + offset); };
    QByteArray damaged = plain;
    damaged[at(3, 0)] = 0x0C;            // frame 3: no sync word
    damaged[at(7, 200)] ^= 0x10;         // frame 7: a byte of the first five eighths
    damaged[at(8, 1500)] ^= 0x01;        // frame 8: a byte of the rest
    damaged[at(12, 1790)] ^= 0x80;       // frame 12: its second checksum
    const std::vector<std::pair<uint64_t, uint64_t>> expected{{3, 1}, {7, 2}, {12, 1}};
    EXPECT_EQ(runsOf(damaged, "damaged.ac3"), expected);
    // The same in the swapped byte order.
    EXPECT_EQ(runsOf(swapped16(damaged), "damaged-swapped.ac3"), expected);
    // Bytes lost in frame 10: every later frame is out of place.
    QByteArray cut = plain;
    cut.remove(at(10, 100), 6);
    const auto shifted = runsOf(cut, "cut.ac3");
    ASSERT_EQ(shifted.size(), 1u);
    EXPECT_EQ(shifted[0].first, 10u);
    EXPECT_EQ(shifted[0].second, uint64_t(cut.size() / 1792) - 10);
    // ffmpeg's decoder stumbles on the damaged frames too.
    QProcess decode;
    decode.setProcessChannelMode(QProcess::MergedChannels);
    decode.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-err_detect", "crccheck", "-i", path("damaged.ac3"), "-f", "null", "-"});
    ASSERT_TRUE(decode.waitForFinished(120000));
    EXPECT_FALSE(decode.readAll().trimmed().isEmpty());
}

TEST_F(AudioAssetFiles, UnusableStreamsGiveTheirStatusAndNoAsset)
{
    struct Case {
        const char* file;
        int32_t (*reader)(const QString&, _AudioAttributes*);
        int32_t status;
    } cases[] = {
        {"44k.ac3", [](const QString& p, _AudioAttributes* a) { return DVDAC3AudioAsset::getAudioAttributesFromFile(p, a); },
         kAudioOutsideDiscLimits},
        {"44k.mp2", &DVDMPEG1L2AudioAsset::getAudioAttributesFromFile, kAudioNotLayerII48k},
        {"44k.aiff", &DVDPCMAudioAsset::getAudioAttributesFromFile, kAudioFileUnusable},
        {"32bit.aiff", &DVDPCMAudioAsset::getAudioAttributesFromFile, kAudioFileUnusable},
        {"5ch96k.aiff", &DVDPCMAudioAsset::getAudioAttributesFromFile, kAudioFileUnusable},
        {"384.mp2", &DVDDTSAudioAsset::getAudioAttributesFromFile, kAudioDTSUnusable},
        {"448.ac3", &DVDPCMAudioAsset::getAudioAttributesFromFile, kAudioFileUnusable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        _AudioAttributes a;
        EXPECT_EQ(c.reader(path(c.file), &a), c.status);
    }
    EXPECT_FALSE(create<DVDAC3AudioAsset>(f, path("44k.ac3")));
    EXPECT_FALSE(create<DVDMPEG1L2AudioAsset>(f, path("44k.mp2")));
    EXPECT_FALSE(create<DVDPCMAudioAsset>(f, path("44k.aiff")));
    // The generic audio class finds the kind by content and takes none of these.
    EXPECT_FALSE(DVDAudioAsset::createAsset(f.project.get(), f.disk.get(), path("44k.ac3")));
    EXPECT_TRUE(std::dynamic_pointer_cast<DVDAC3AudioAsset>(
        DVDAudioAsset::createAsset(f.project.get(), f.disk.get(), path("448.ac3"))));
    EXPECT_TRUE(std::dynamic_pointer_cast<DVDPCMAudioAsset>(
        DVDAudioAsset::createAsset(f.project.get(), f.disk.get(), path("stereo.aiff"))));

    // Short and truncated files.
    ASSERT_TRUE(writeAll(path("short.ac3"), readAll(path("448.ac3")).left(99)));
    ASSERT_TRUE(writeAll(path("short.dts"), readAll(path("1006.dts")).left(99)));
    _AudioAttributes a;
    EXPECT_EQ(DVDAC3AudioAsset::getAudioAttributesFromFile(path("short.ac3"), &a), kAudioAC3Unusable);
    EXPECT_EQ(DVDDTSAudioAsset::getAudioAttributesFromFile(path("short.dts"), &a), kAudioDTSUnusable);
    EXPECT_EQ(DVDMPEG1L2AudioAsset::getAudioAttributesFromFile(path("missing.mp2"), &a), kAudioMPEGUnreadable);
}

TEST_F(AudioAssetFiles, DTSFramesOfTheTwoSizes)
{
    for (const auto& [file, size, rate] : {std::tuple{"1006.dts", 1006u, 754500u}, std::tuple{"2013.dts", 2013u, 1509750u}}) {
        SCOPED_TRACE(file);
        auto asset = create<DVDDTSAudioAsset>(f, path(file));
        ASSERT_TRUE(asset);
        EXPECT_EQ(asset->getAudioBytesPerFrame(), size);
        EXPECT_EQ(asset->getAudioBitRate(), rate);
        EXPECT_EQ(asset->getAudioDurationPerFrame(), 288000u);
        EXPECT_EQ(asset->getAudioSampleRate(), probeStream(path(file))["sample_rate"].toString().toUInt());
        EXPECT_EQ(asset->getAudioChannels(), 2u);
        EXPECT_EQ(asset->getAudioCodingMode(), 4);
        EXPECT_EQ(asset->getAudioBitsPerSample(), 16u);
        // Parsed by two passes of the parse thread, reading nothing.
        EXPECT_EQ(asset->getParsingState(), DVDAsset::ePARSESTATE_NOTPARSED);
        asset->doParse();
        asset->doParse();
        EXPECT_EQ(asset->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
        expectUnitsMatchPackets(*asset, path(file));
    }
}

TEST_F(AudioAssetFiles, DTSRefusals)
{
    const QByteArray good = readAll(path("1006.dts"));
    // AMODE is the 6 bits after FSIZE: bits 60..65 of the frame.
    auto withAmode = [](QByteArray bytes, uint32_t amode) {
        uint64_t word = 0;
        for (int i = 0; i < 8; ++i)
            word = word << 8 | uint8_t(bytes[4 + i]);
        const int shift = 64 - (60 - 32) - 6;
        word = (word & ~(uint64_t(0x3F) << shift)) | (uint64_t(amode) << shift);
        for (int i = 7; i >= 0; --i, word >>= 8)
            bytes[4 + i] = char(word & 0xFF);
        return bytes;
    };
    QByteArray secondDiffers = good;
    secondDiffers[1006] = 0;
    struct Case {
        const char* name;
        QByteArray bytes;
        int32_t status;
    } cases[] = {
        {"amode7.dts", withAmode(good, 7), kAudioDTSKindRefused},
        {"amode1.dts", withAmode(good, 1), kAudioDTSKindRefused},
        {"amode10.dts", withAmode(good, 10), kAudioDTSKindRefused},
        {"second.dts", secondDiffers, kAudioDTSKindRefused},
        {"swapped.dts", swapped16(good), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeAll(path(c.name), c.bytes));
        _AudioAttributes a;
        EXPECT_EQ(DVDDTSAudioAsset::getAudioAttributesFromFile(path(c.name), &a), c.status);
        EXPECT_EQ(bool(create<DVDDTSAudioAsset>(f, path(c.name))), c.status == 0);
    }
    EXPECT_TRUE(DVDDTSAudioAsset::quickFileTypeValidation(path("swapped.dts")));
    EXPECT_TRUE(DVDDTSAudioAsset::quickFileTypeValidation(path("1006.dts")));
    EXPECT_FALSE(DVDDTSAudioAsset::quickFileTypeValidation(path("448.ac3")));
}

TEST_F(AudioAssetFiles, PCMContainers)
{
    struct Case {
        const char* file;
        uint64_t channels, bits, bytesPerFrame, packet;
        int32_t mode;
        bool wordSwap;
    } cases[] = {{"8ch.aiff", 8, 16, 1280, 1984, 24, false},
                 {"stereo.aiff", 2, 16, 320, 2008, 4, false},
                 {"stereo24.aiff", 2, 24, 480, 2004, 4, false},
                 {"stereo.wav", 2, 16, 320, 2008, 4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto asset = create<DVDPCMAudioAsset>(f, path(c.file));
        ASSERT_TRUE(asset);
        const QJsonObject stream = probeStream(path(c.file));
        EXPECT_EQ(asset->getAudioChannels(), stream["channels"].toInt());
        EXPECT_EQ(asset->getAudioSampleRate(), stream["sample_rate"].toString().toUInt());
        EXPECT_EQ(asset->getAudioBitRate(), stream["bit_rate"].toString().toULongLong());
        EXPECT_EQ(asset->getAudioChannels(), c.channels);
        EXPECT_EQ(asset->getAudioBitsPerSample(), c.bits);
        EXPECT_EQ(asset->getAudioBytesPerFrame(), c.bytesPerFrame);
        EXPECT_EQ(asset->getAudioSamplePerPESPacket(), c.packet);
        EXPECT_EQ(asset->getAudioSamplePerFrame(), 80u);
        EXPECT_EQ(asset->getAudioCodingMode(), c.mode);
        EXPECT_EQ(asset->getAudioWordSwap(), c.wordSwap);
        // The first sample is where ffprobe's first packet starts.
        const auto packets = probePackets(path(c.file));
        ASSERT_FALSE(packets.empty());
        EXPECT_EQ(asset->getAudioStartOffset(), packets.front().pos);
        EXPECT_EQ(asset->getAudioTotalFrames(), (asset->getFileSize() - packets.front().pos) / c.bytesPerFrame);
        _AudioAccessUnitDescriptor d;
        ASSERT_EQ(asset->getAudioAUDescAtauID(2, &d), 0);
        EXPECT_EQ(d.offset, packets.front().pos + 2 * c.bytesPerFrame);
        EXPECT_EQ(d.prevPTS, 45000u);
        EXPECT_EQ(asset->getAudioAUDescAtauID(asset->getAudioTotalFrames(), &d), kAudioAUBeyondEnd);
    }

    // A container after 16 bytes of something else is found; its samples lie 16 bytes further.
    ASSERT_TRUE(writeAll(path("prefixed.aiff"), QByteArray(16, 'x') + readAll(path("stereo.aiff"))));
    auto plain = create<DVDPCMAudioAsset>(f, path("stereo.aiff"));
    auto prefixed = create<DVDPCMAudioAsset>(f, path("prefixed.aiff"));
    ASSERT_TRUE(plain && prefixed);
    EXPECT_EQ(prefixed->getAudioStartOffset(), plain->getAudioStartOffset() + 16);
}

TEST(PCMAudioAsset, PacketSizesAndCombinations)
{
    struct Case {
        uint32_t channels, rate, bits;
        uint64_t packet;
    } cases[] = {{1, 48000, 16, 2008}, {2, 48000, 16, 2008}, {2, 48000, 24, 2004}, {3, 48000, 24, 1998},
                 {4, 48000, 24, 1992}, {6, 48000, 16, 1992}, {7, 48000, 16, 1988}, {8, 48000, 16, 1984},
                 {2, 96000, 16, 2008}, {2, 48000, 20, 2010}, {3, 96000, 24, 0},  {4, 96000, 20, 0},
                 {5, 96000, 16, 0},    {6, 48000, 24, 0},    {7, 48000, 20, 0},  {8, 96000, 16, 0},
                 {2, 44100, 16, 0},    {2, 48000, 32, 0},    {9, 48000, 16, 0},  {0, 48000, 16, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(DVDPCMAudioAsset::getPCMPacketDataSize(c.channels, c.rate, c.bits), c.packet)
            << c.channels << " " << c.rate << " " << c.bits;
}

TEST_F(AudioAssetFiles, PCM24BitReadsAreRegrouped)
{
    auto asset = create<DVDPCMAudioAsset>(f, path("stereo24.aiff"));
    ASSERT_TRUE(asset);
    const QByteArray file = readAll(path("stereo24.aiff"));
    const uint64_t start = asset->getAudioStartOffset();
    uint8_t bytes[13] = {};
    uint64_t got = 0;
    EXPECT_EQ(asset->read(bytes, 13, start, &got), kAudioPartialSampleGroup);
    EXPECT_EQ(got, 12u);
    // Four samples (two periods of two channels) of 3 bytes: high and middle bytes first, in
    // order, then the four low bytes.
    const auto* raw = reinterpret_cast<const uint8_t*>(file.constData()) + start;
    const uint8_t expected[12] = {raw[0], raw[1], raw[3], raw[4], raw[6], raw[7],
                                  raw[9], raw[10], raw[2], raw[5], raw[8], raw[11]};
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(bytes), 12), QByteArray(reinterpret_cast<const char*>(expected), 12));
    // A raw read leaves the bytes as they are.
    uint8_t rawBytes[12] = {};
    EXPECT_EQ(asset->read(rawBytes, 12, start, &got, true), 0);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(rawBytes), 12), file.mid(qsizetype(start), 12));
    EXPECT_EQ(asset->read(nullptr, 12, start, &got), kAudioReadWithoutBuffer);
}

TEST_F(AudioAssetFiles, LayerIIParsesIntoTheRecord)
{
    struct Case {
        const char* file;
        uint64_t bytesPerFrame, channels;
        int32_t mode;
    } cases[] = {{"384.mp2", 1152, 2, 4}, {"192.mp2", 576, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto asset = create<DVDMPEG1L2AudioAsset>(f, path(c.file));
        ASSERT_TRUE(asset);
        EXPECT_EQ(asset->getAudioBytesPerFrame(), c.bytesPerFrame);
        EXPECT_EQ(asset->getAudioDurationPerFrame(), 648000u);
        EXPECT_EQ(asset->getAudioChannels(), c.channels);
        EXPECT_EQ(asset->getAudioCodingMode(), c.mode);
        EXPECT_TRUE(asset->ofTypeThatMustBeParsed());
        EXPECT_EQ(asset->getParsingLevel(), DVDAsset::ePARSELEVEL_FIRST);
        EXPECT_EQ(asset->doParse(), kAssetParseRunEnded);
        EXPECT_EQ(asset->getParsingLevel(), DVDAsset::ePARSELEVEL_SECOND);
        EXPECT_EQ(asset->doParse(), kAssetParseRunEnded);
        EXPECT_EQ(asset->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
        EXPECT_EQ(asset->getParseProgress(), 100u);
        const QJsonObject stream = probeStream(path(c.file));
        EXPECT_EQ(asset->getAudioSampleRate(), stream["sample_rate"].toString().toUInt());
        EXPECT_EQ(asset->getAudioBitRate(), stream["bit_rate"].toString().toULongLong());
        expectUnitsMatchPackets(*asset, path(c.file));
        EXPECT_EQ(asset->getAssetDuration(), asset->getAudioTotalFrames() * 648000);

        // A time between two frames answers the frame that covers it.
        _AudioAccessUnitDescriptor d;
        ASSERT_EQ(asset->getAudioAUDescAtScr(3 * 648000 + 1000, &d), 0);
        EXPECT_EQ(d.auID, 3u);
        ASSERT_EQ(asset->getAudioAUDescAtScr(5 * 648000, &d), 0);
        EXPECT_EQ(d.auID, 5u);

        // The completed record is reused by the next asset of the file, without parsing.
        auto again = create<DVDMPEG1L2AudioAsset>(f, path(c.file));
        ASSERT_TRUE(again);
        EXPECT_EQ(again->validateParseInfo(), 0);
        EXPECT_EQ(again->getAudioTotalFrames(), asset->getAudioTotalFrames());
    }
}

// The scheduler's parse runs on its own thread: what it measured reaches the asset's attributes on the
// main thread, in its turn, while the main thread reads them for sizes meanwhile.
TEST_F(AudioAssetFiles, LayerIIParseOnItsThreadHandsWhatItMeasuredToTheMainThread)
{
    TestApplication app;
    // A copy of its own: the suite's file has a record from the other tests, which an import reads.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("threaded.mp2"));
    ASSERT_TRUE(QFile::copy(path("384.mp2"), copy));
    auto asset = create<DVDMPEG1L2AudioAsset>(f, copy);
    ASSERT_TRUE(asset);
    const _AudioAttributes before = asset->attributes();
    const uint64_t lengthBefore = asset->audioParamHeader().scrLength;
    std::thread parser([&] {
        for (int i = 0; i < 4 && asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++i)
            asset->doParse();
    });
    parser.join();
    ASSERT_EQ(asset->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
    EXPECT_EQ(asset->attributes(), before) << "the parse thread wrote the attributes";
    EXPECT_EQ(asset->audioParamHeader().scrLength, lengthBefore) << "the parse thread wrote the header";
    QCoreApplication::sendPostedEvents();
    const QJsonObject stream = probeStream(path("384.mp2"));
    EXPECT_EQ(asset->getAudioBitRate(), stream["bit_rate"].toString().toULongLong());
    EXPECT_GT(asset->getAudioTotalFrames(), 0u);
    EXPECT_EQ(asset->getAssetDuration(), asset->getAudioTotalFrames() * 648000);
    ASSERT_NE(asset->audioParamHeader().scrLength, lengthBefore) << "the parse measured nothing new";
    EXPECT_EQ(asset->audioParamHeader().scrLength, asset->getAssetDuration());
}

TEST_F(AudioAssetFiles, LayerIIRecordOfAChangedFileIsParsedAgain)
{
    ASSERT_TRUE(QFile::copy(path("384.mp2"), path("touched.mp2")));
    auto asset = create<DVDMPEG1L2AudioAsset>(f, path("touched.mp2"));
    ASSERT_TRUE(asset);
    asset->doParse();
    asset->doParse();
    ASSERT_EQ(asset->validateParseInfo(), 0);
    const QString record = asset->infoRecord()->getparFilePath();
    EXPECT_TRUE(QFileInfo::exists(record));

    struct utimbuf times {1000000000, 1000000000};
    ASSERT_EQ(::utime(QFile::encodeName(path("touched.mp2")).constData(), &times), 0);
    EXPECT_EQ(asset->validateParseInfo(), kParseInfoStale);
    EXPECT_EQ(asset->validateParseInfoInFile(record), kParseInfoStale);

    // An old record version found among the temporary files is deleted.
    QByteArray old = readAll(record);
    old[7] = 30;
    ASSERT_TRUE(writeAll(record + ".old", old));
    EXPECT_EQ(asset->validateParseInfoInFile(record + ".old"), kParseInfoStale);
    EXPECT_FALSE(QFileInfo::exists(record + ".old"));
}

TEST_F(AudioAssetFiles, LayerIIHeadersThatAreRefused)
{
    const QByteArray good = readAll(path("384.mp2"));
    auto withByte = [&](int at, uint8_t value) {
        QByteArray b = good;
        b[at] = char(value);
        return b;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        int32_t status;
    } cases[] = {
        {"garbage.mp2", QByteArray(4, 'g') + good, kAudioMPEGUnreadable},
        {"layer3.mp2", withByte(1, 0xFB), kAudioNotLayerII48k},        // FF FB: MPEG-1 layer III
        {"mpeg2.mp2", withByte(1, 0xF5), kAudioNotLayerII48k},         // ID 0
        {"free.mp2", withByte(2, uint8_t(good[2]) & 0x0F), kAudioNotLayerII48k},
        {"forbidden.mp2", withByte(2, uint8_t(good[2]) | 0xF0), kAudioNotLayerII48k},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeAll(path(c.name), c.bytes));
        DVDErrorContext::currentErrorContext().clear();
        _AudioAttributes a;
        EXPECT_EQ(DVDMPEG1L2AudioAsset::getAudioAttributesFromFile(path(c.name), &a), c.status);
        EXPECT_FALSE(create<DVDMPEG1L2AudioAsset>(f, path(c.name)));
    }
    // A bit-rate index that names no rate is refused with an error that names the file.
    DVDErrorContext::currentErrorContext().clear();
    _AudioAttributes a;
    EXPECT_EQ(DVDMPEG1L2AudioAsset::getAudioAttributesFromFile(path("forbidden.mp2"), &a), kAudioNotLayerII48k);
    auto error = std::dynamic_pointer_cast<DVDBadAssetError>(DVDErrorContext::currentErrorContext().currentError());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->filename(), QStringLiteral("forbidden.mp2"));
    DVDErrorContext::currentErrorContext().clear();

    // A file that ends inside a frame: the partial frame is not recorded and the parse completes.
    ASSERT_TRUE(writeAll(path("cut.mp2"), good.left(10 * 1152 + 500)));
    auto cut = create<DVDMPEG1L2AudioAsset>(f, path("cut.mp2"));
    ASSERT_TRUE(cut);
    cut->doParse();
    cut->doParse();
    EXPECT_EQ(cut->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
    EXPECT_EQ(cut->getAudioTotalFrames(), 10u);
    _AudioAccessUnitDescriptor d;
    EXPECT_EQ(cut->getAudioAUDescAtauID(9, &d), 0);
    EXPECT_NE(cut->getAudioAUDescAtauID(10, &d), 0);
}

TEST_F(AudioAssetFiles, EncodingIsCurrentWhileTheSideFileMatchesTheSource)
{
    ASSERT_TRUE(QFile::copy(path("stereo.aiff"), path("source.aiff")));
    auto asset = create<DVDPCMAudioAsset>(f, path("source.aiff"));
    ASSERT_TRUE(asset);
    // No encoded file yet: a new empty one named "Audio…" in the temporary folder.
    EXPECT_TRUE(asset->assetNeedsEncoding());
    const QString encoded = asset->getAssetEncodedPath();
    ASSERT_FALSE(encoded.isEmpty());
    EXPECT_TRUE(QFileInfo(encoded).fileName().startsWith("Audio"));
    EXPECT_EQ(QFileInfo(encoded).absolutePath(), QDir(asset->getTempDirectory()).absolutePath());
    EXPECT_TRUE(QFileInfo::exists(encoded));
    asset->createNewPathForEncFile();
    EXPECT_EQ(asset->getAssetEncodedPath(), encoded);

    // The encoder wrote the file and its side record.
    const auto info = DVDSourceStamp::readCatalogInfo(path("source.aiff"));
    ASSERT_TRUE(info);
    ASSERT_TRUE(DVDSourceStamp::writeSideFile(encoded, DVDSourceStamp::audioRecord(*info)));
    asset->setAssetIsEncoded(true);
    EXPECT_FALSE(asset->assetNeedsEncoding());
    EXPECT_TRUE(asset->getAssetIsEncoded());

    // A touched source makes both old files go and a new path.
    struct utimbuf times {1000000000, 1000000000};
    ASSERT_EQ(::utime(QFile::encodeName(path("source.aiff")).constData(), &times), 0);
    EXPECT_TRUE(asset->assetNeedsEncoding());
    EXPECT_FALSE(asset->getAssetIsEncoded());
    EXPECT_FALSE(QFileInfo::exists(DVDSourceStamp::sideFilePath(encoded)));
    EXPECT_FALSE(asset->getAssetEncodedPath().isEmpty());
    EXPECT_NE(asset->getAssetEncodedPath(), encoded);
    EXPECT_FALSE(QFileInfo::exists(encoded));

    // An encoded file present but not marked encoded is stale too.
    const QString second = asset->getAssetEncodedPath();
    ASSERT_TRUE(DVDSourceStamp::writeSideFile(second, DVDSourceStamp::audioRecord(*DVDSourceStamp::readCatalogInfo(path("source.aiff")))));
    EXPECT_TRUE(asset->assetNeedsEncoding());
    EXPECT_FALSE(QFileInfo::exists(DVDSourceStamp::sideFilePath(second)));
}

// The asset folder deletes an asset's encoded material through the asset base: the sound's side file
// goes with its converted file.
TEST_F(AudioAssetFiles, DeletingEncodedMaterialThroughTheBaseTakesTheSideFileToo)
{
    ASSERT_TRUE(QFile::copy(path("stereo.aiff"), path("deleted.aiff")));
    auto asset = create<DVDPCMAudioAsset>(f, path("deleted.aiff"));
    ASSERT_TRUE(asset);
    ASSERT_TRUE(asset->assetNeedsEncoding());
    const QString encoded = asset->getAssetEncodedPath();
    ASSERT_TRUE(QFileInfo::exists(encoded));
    ASSERT_TRUE(DVDSourceStamp::writeSideFile(encoded, DVDSourceStamp::audioRecord(*DVDSourceStamp::readCatalogInfo(path("deleted.aiff")))));
    DVDAsset& base = *asset;
    base.deleteEncodedMaterial();
    EXPECT_FALSE(QFileInfo::exists(encoded));
    EXPECT_FALSE(QFileInfo::exists(DVDSourceStamp::sideFilePath(encoded)));
}

TEST(AudioSideRecord, BytesInMachineOrder)
{
    DVDSourceCatalogInfo info;
    info.creationDate = {0x0001, 0x02030405, 0x0607};
    info.contentModDate = {0x0008, 0x090A0B0C, 0x0D0E};
    info.dataSize = 0x1112131415161718ull;
    EXPECT_EQ(DVDSourceStamp::audioRecord(info).toHex(' '),
              "61 50 75 50 01 00 05 04 03 02 07 06 08 00 0c 0b 0a 09 0e 0d 18 17 16 15 14 13 12 11");
    EXPECT_EQ(DVDSourceStamp::pictureRecord(info, true, 0x00989680).toHex(' ').right(12 * 3 - 1),
              "01 01 00 00 80 96 98 00 02 00 00 00");
    // 1970-01-01 00:00:00.5 is 2082844800.5 s after 1904.
    const DVDCatalogDate date = DVDCatalogDate::fromUnix(0, 500000000);
    EXPECT_EQ(date.highSeconds, 0);
    EXPECT_EQ(date.lowSeconds, 2082844800u);
    EXPECT_EQ(date.fraction, 0x8000);
}

TEST_F(AudioAssetFiles, KindsByFormatCodeAndNames)
{
    EXPECT_EQ(DVDAudioAsset::clusterClasses(),
              (QStringList{"DVDAC3AudioAsset", "DVDMPEG1L2AudioAsset", "DVDDTSAudioAsset", "DVDPCMAudioAsset",
                           "DVDVimoAudioAsset"}));
    EXPECT_TRUE(DVDAudioAsset::isValidFileType(path("1006.dts"), true, 0));
    EXPECT_TRUE(DVDAudioAsset::isValidFileType(path("192.mp2"), false, 0));
    // The PCM kind refuses 44.1 kHz; the movie-file sound kind takes it and converts it.
    EXPECT_FALSE(DVDPCMAudioAsset::isValidFileType(path("44k.aiff"), false, 0));
    EXPECT_TRUE(DVDAudioAsset::isValidFileType(path("44k.aiff"), false, 0));
    EXPECT_FALSE(DVDAudioAsset::createAsset(f.project.get(), "x", f.disk.get(), path("448.ac3"), "", 15));
    for (int32_t code : {6, 7, 8, 9})
        EXPECT_TRUE(DVDAudioAsset::newAssetForLoading(code)) << code;
    EXPECT_FALSE(DVDAudioAsset::newAssetForLoading(15));
    EXPECT_EQ(DVDAudioAsset::formatStringForAssetType(7), "AC-3 Audio");
    EXPECT_EQ(DVDAudioAsset::formatStringForAssetType(14), DVDAudioAsset::formatStringForAssetType(12));
    EXPECT_TRUE(DVDAudioAsset::formatStringForAssetType(15).isNull());

    // The general descriptor keeps its contents where the kind's lookup fails.
    auto asset = create<DVDPCMAudioAsset>(f, path("stereo.aiff"));
    ASSERT_TRUE(asset);
    _GeneralAUDesc general;
    general.auID = 77;
    EXPECT_EQ(asset->getGenAUDescAtauID(asset->getAudioTotalFrames(), &general), kAudioAUBeyondEnd);
    EXPECT_EQ(general.auID, 77u);
    EXPECT_EQ(asset->getGenAUDescAtauID(3, &general), 0);
    EXPECT_EQ(general.auID, 3u);
    EXPECT_EQ(general.pts, 3 * 45000u);
}

// An undo archive and a clipboard archive of each kind bring back the same kind with the same
// attributes, and the layer II asset its record with it.
TEST_F(AudioAssetFiles, ArchivesKeepKindAttributesAndRecord)
{
    DVDRegisterModelArchiveClasses();
    struct Ids : DVDArchiveCustomData {
        void addOldOID(DVDOID) override {}
        DVDOID translateJump(DVDOID oid) override { return oid + 1000; }
    } ids;
    const std::pair<const char*, std::function<std::shared_ptr<DVDAudioAsset>(const QString&)>> kinds[] = {
        {"448.ac3", [&](const QString& p) { return create<DVDAC3AudioAsset>(f, p); }},
        {"2013.dts", [&](const QString& p) { return create<DVDDTSAudioAsset>(f, p); }},
        {"stereo24.aiff", [&](const QString& p) { return create<DVDPCMAudioAsset>(f, p); }},
        {"384.mp2", [&](const QString& p) { return create<DVDMPEG1L2AudioAsset>(f, p); }}};
    auto attributes = [](const DVDAudioAsset& a) {
        const _AudioAttributes& t = a.attributes();
        return std::vector<uint64_t>{uint64_t(t.type), t.duration, t.sampleRate, t.samplePerFrame, t.samplePerPESPacket,
                                     t.channels, uint64_t(t.mode), t.bitsPerSample, t.bitRate, t.bytesPerFrame,
                                     t.durationPerFrame, t.encodedFileSize, uint64_t(t.wordSwap), t.startOffset,
                                     t.totalFrames, t.originalFileSize};
    };
    for (const auto& [file, make] : kinds) {
        SCOPED_TRACE(file);
        auto asset = make(path(file));
        ASSERT_TRUE(asset);
        for (int i = 0; i < 3 && asset->getParsingLevel() != 0; ++i)
            asset->doParse();
        f.disk->createAndAddChildProperty(asset);
        for (const bool undo : {true, false}) {
            const QByteArray data = undo ? DVDArchiver::archivedDataWithRootObject(asset.get(), true)
                                         : DVDArchiver::archivedDataWithRootObjectForClipBoard(asset.get(), true, &ids);
            auto copy = std::dynamic_pointer_cast<DVDAudioAsset>(
                undo ? DVDUnarchiver::unarchiveObjectWithDataForUndo(data, f.project.get(), f.disk.get())
                     : DVDUnarchiver::unarchiveObjectWithDataForClipboard(data, f.project.get(), f.disk.get(), true,
                                                                          &ids));
            ASSERT_TRUE(copy);
            EXPECT_EQ(copy->archiveClassName(), asset->archiveClassName());
            EXPECT_EQ(copy->getAssetFormat(), asset->getAssetFormat());
            EXPECT_EQ(copy->getAssetFileName(), asset->getAssetFileName());
            EXPECT_EQ(attributes(*copy), attributes(*asset));
            if (auto* l2 = dynamic_cast<DVDMPEG1L2AudioAsset*>(copy.get())) {
                _AudioAccessUnitDescriptor a, b;
                ASSERT_EQ(l2->getAudioAUDescAtauID(3, &a), 0);
                ASSERT_EQ(asset->getAudioAUDescAtauID(3, &b), 0);
                EXPECT_EQ(std::make_pair(a.offset, a.pts), std::make_pair(b.offset, b.pts));
            }
        }
    }
}

// An asset answers its own readiness to the asset lists: imported but not yet parsed, the audio
// list shows it but not as valid; once parsed it is valid.
TEST_F(AudioAssetFiles, AnImportedAssetIsValidInTheAudioListOnlyOnceParsed)
{
    DiscFixture f;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // MPEG audio: its parse builds the frame index, which the import leaves to the scheduler.
    const QString copy = dir.filePath(QStringLiteral("tone.mp2"));
    ASSERT_TRUE(QFile::copy(path("384.mp2"), copy));
    DVDOID audio = 0, second = 0;
    DVDAssetFolderInterface(*f.project).newAssetInMainFolder(copy, &audio, &second, 0, 0, false);
    ASSERT_TRUE(isValidOID(audio));
    auto* asset = dynamic_cast<DVDAsset*>(f.project->getObjectPtr(audio));
    ASSERT_TRUE(asset);
    ASSERT_NE(asset->getParsingState(), DVDAsset::ePARSESTATE_PARSED);

    const auto validInList = [&] {
        DVDAssetHCL list(f.project.get(), kAssetFilterAudio);
        for (uint32_t i = 0; i < list.getNumItems(); ++i)
            if (list.getItemValue(i) == audio)
                return std::optional<bool>(list.isValid(i));
        return std::optional<bool>();
    };
    ASSERT_TRUE(validInList().has_value()) << "listed while it parses";
    EXPECT_FALSE(*validInList());
    for (int i = 0; i < 4 && asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++i)
        asset->doParse();
    ASSERT_EQ(asset->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
    EXPECT_EQ(validInList(), std::optional<bool>(true));
}
