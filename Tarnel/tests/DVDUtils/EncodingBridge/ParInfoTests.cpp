// Parse-info records made from index words: timing and offsets of the access units from hand-made words,
// the record files the writer leaves, and the two index sources (the "INDX" footer and "tePI").
#include "DVDUtils/EncodingBridge/EncoderParInfoWrapper.h"
#include "DVDUtils/EncodingBridge/MPEGParInfo.h"
#include "DVDUtils/EncodingBridge/OutputFileWrapper.h"
#include "DataObjects/AssetInfoRecord.h"
#include "DataObjects/ParseInfoHeaders.h"
#include "Pellador/ResourceFile.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr double kParInfo2997 = 30000.0 / 1001.0;

uint32_t frameWord(uint32_t size, uint32_t fields, uint32_t temporalRef, uint32_t type, bool rff = false)
{
    return size << 12 | (fields & 3) << 10 | temporalRef << 5 | type << 3 | 3u << 1 | (rff ? 1u : 0u);
}

uint32_t gopWord(uint32_t n, uint32_t fields, uint32_t trefZeroIndex, uint32_t sizeCode, uint32_t headerBytes, bool closed)
{
    return n << 27 | fields << 20 | trefZeroIndex << 18 | sizeCode << 16 | headerBytes << 1 | (closed ? 1u : 0u);
}

void putWord(std::vector<uint8_t>& out, uint32_t w)
{
    out.push_back(uint8_t(w >> 24));
    out.push_back(uint8_t(w >> 16));
    out.push_back(uint8_t(w >> 8));
    out.push_back(uint8_t(w));
}

struct Gop {
    uint32_t word;
    std::vector<uint32_t> frames;
    std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> b;
        putWord(b, word);
        for (uint32_t f : frames)
            putWord(b, f);
        return b;
    }
};

// A closed 15-picture GOP in decode order I B B P B B …, display order by temporal reference.
Gop fifteenPictureGop(uint32_t firstSize = 40000)
{
    Gop g;
    g.frames.push_back(frameWord(firstSize, 2, 2, 1));
    g.frames.push_back(frameWord(9000, 2, 0, 3));
    g.frames.push_back(frameWord(9001, 2, 1, 3));
    for (uint32_t r = 5; r < 15; r += 3) {
        g.frames.push_back(frameWord(20000 + r, 2, r, 2));
        g.frames.push_back(frameWord(8000 + r, 2, r - 2, 3));
        g.frames.push_back(frameWord(8100 + r, 2, r - 1, 3));
    }
    g.word = gopWord(15, 30, 1, 2, 100, true);
    return g;
}

class MemoryWriter : public Par::CParInfoWriter {
public:
    int16_t writeParInfo(const uint8_t* bytes, uint32_t length) override
    {
        data.insert(data.end(), bytes, bytes + length);
        return 0;
    }
    int16_t SetFrameNum(uint32_t) override { return 0; }
    int16_t GetEncodedFileInfo(Par::EncodedFileInfo*) override { return 0; }
    int16_t UpdateModificationTime() override { return 0; }

    _VideoAccessUnitDescriptor unit(size_t i) const
    {
        _VideoAccessUnitDescriptor u;
        readVideoAUDescriptorFromBuffer(&u, data.data() + 1224 + 264 * i, 264);
        return u;
    }
    _VideoParamHeader video() const
    {
        _VideoParamHeader h;
        readVideoParamHeaderFromBuffer(&h, data.data() + 1068, 156);
        return h;
    }
    std::vector<uint8_t> data;
};

Par::EncoderSettings ntscSettings()
{
    Par::EncoderSettings s;
    s.isNTSC = 1;
    s.is4x3 = 1;
    s.width = 720;
    s.height = 480;
    s.frameRate = kParInfo2997;
    return s;
}

MemoryWriter record(const Par::EncoderSettings& settings, const std::vector<Gop>& gops, uint64_t fileSize = 1000000)
{
    MemoryWriter writer;
    Par::CParInfo info(&settings, &writer);
    for (const Gop& g : gops) {
        const auto b = g.bytes();
        info.addParseInfoFromEncoder(b.data(), b.data() + 4);
    }
    Par::EncodedFileInfo fileInfo;
    fileInfo.fileSize = fileSize;
    EXPECT_EQ(info.createParInfo(fileInfo), 0);
    return writer;
}

TEST(ParInfoRecord, FifteenPictureGopTiming)
{
    const Gop gop = fifteenPictureGop();
    const MemoryWriter w = record(ntscSettings(), {gop});
    ASSERT_EQ(w.data.size(), 1224u + 15 * 264);

    const _VideoAccessUnitDescriptor first = w.unit(0), displayedFirst = w.unit(1);
    EXPECT_EQ(displayedFirst.temporalRef, 0);
    EXPECT_EQ(displayedFirst.pts, 2702700u);
    EXPECT_EQ(first.dts, 1801800u); // the first reference picture in decode order
    EXPECT_EQ(first.pts, 2702700u + 2 * 900900u);
    EXPECT_EQ(displayedFirst.dts, displayedFirst.pts); // B pictures decode when shown
    // Each later reference picture decodes at the presentation time of the one before it.
    EXPECT_EQ(w.unit(3).dts, first.pts);
    EXPECT_EQ(w.unit(6).dts, w.unit(3).pts);

    // Offsets: the GOP's first unit starts at the GOP, its picture header after the headers and the
    // 8-byte GOP header; the later units start at their picture headers.
    EXPECT_EQ(first.offset, 0u);
    EXPECT_EQ(first.picHeaderOffset, 108u);
    EXPECT_EQ(w.unit(1).offset, 108u + 40000);
    EXPECT_EQ(w.unit(1).prevOffset, 0u);
    EXPECT_EQ(first.gopInfo.gopHeaderOffset, 100u);
    EXPECT_EQ(first.gopInfo.seqHeaderSize, 76u);
    EXPECT_EQ(first.gopInfo.closed, 1);
    EXPECT_EQ(w.unit(5).tempRefZeroID, 1u);

    // The last unit carries the sequence end code: 4 bytes more and the end-code flag; the GOP's bit
    // rate counts them.
    const _VideoAccessUnitDescriptor last = w.unit(14);
    EXPECT_EQ(last.size, (gop.frames[14] >> 12) + 4);
    EXPECT_EQ(last.userData, 0x04000000u);
    EXPECT_EQ(w.unit(13).userData, 0u);
    uint64_t bytes = 4;
    for (uint32_t f : gop.frames)
        bytes += f >> 12;
    EXPECT_EQ(last.gopInfo.gopBitRate, uint64_t(double(bytes) * 8 / (15 * 900900 / 27e6)));

    const _VideoParamHeader h = w.video();
    EXPECT_EQ(h.startPTS, 2702700u);
    EXPECT_EQ(h.scrLength, 15u * 900900);
    EXPECT_EQ(h.numGOPHeaders, 1u);
    EXPECT_EQ(h.videoAttributes.totalFrames, 15u);
    EXPECT_EQ(h.videoAttributes.tvSystem, 2);
    EXPECT_EQ(h.videoAttributes.dvdSizeFormat, 0);
    EXPECT_TRUE(h.videoAttributes.closedGop);
}

TEST(ParInfoRecord, FieldDurations)
{
    struct Case {
        double rate;
        uint32_t gopFields;
        uint32_t fieldBits[2];
        uint64_t durations[2];
        uint16_t fields[2];
    };
    const Case cases[] = {
        // Three-field pictures take the top and the bottom half of a frame in turn.
        {24000.0 / 1001.0, 6, {3, 3}, {1126125 + 563062, 1126125 + 563063}, {3, 3}},
        {kParInfo2997, 6, {3, 3}, {900900 + 450450, 900900 + 450450}, {3, 3}},
        // A field total above three per picture: the two-bit counts 0 and 2 stand for 4 and 6.
        {24000.0 / 1001.0, 10, {0, 2}, {2 * 1126125, 3 * 1126125}, {4, 6}},
    };
    for (const Case& c : cases) {
        Par::EncoderSettings s = ntscSettings();
        s.frameRate = c.rate;
        Gop g;
        g.frames = {frameWord(1000, c.fieldBits[0], 0, 1), frameWord(1000, c.fieldBits[1], 1, 2)};
        g.word = gopWord(2, c.gopFields, 0, 1, 20, true);
        const MemoryWriter w = record(s, {g});
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(w.unit(i).numberOfFields, c.fields[i]) << c.rate;
            EXPECT_EQ(w.unit(i).duration, c.durations[i]) << c.rate << " picture " << i;
        }
        EXPECT_EQ(w.unit(1).pts, w.unit(0).pts + c.durations[0]);
    }
}

// A film coded with 3:2 pulldown: its pictures last two and three fields in turn, and the record's
// length is the time they are shown (five fields for every two pictures), not a frame for each.
TEST(ParInfoRecord, PulldownLengthIsTheFieldsShown)
{
    Gop g;
    g.frames = {frameWord(40000, 2, 0, 1), frameWord(20000, 3, 3, 2, true), frameWord(9000, 2, 1, 3),
                frameWord(9000, 3, 2, 3, true)};
    g.word = gopWord(4, 10, 0, 2, 100, true);
    const MemoryWriter w = record(ntscSettings(), {g});
    const _VideoParamHeader h = w.video();
    EXPECT_EQ(h.videoAttributes.totalFrames, 4u);
    EXPECT_EQ(h.scrLength, 5u * 900900);
    EXPECT_EQ(h.videoAttributes.duration, 5u * 900900);
    EXPECT_EQ(h.endPTS, h.startPTS + 5u * 900900);
    // The last picture shown ends where the record says the stream ends.
    uint64_t end = 0;
    for (size_t i = 0; i < 4; ++i)
        end = std::max<uint64_t>(end, w.unit(i).pts + w.unit(i).duration);
    EXPECT_EQ(end, h.endPTS);
}

TEST(ParInfoRecord, StartTimecode)
{
    Par::EncoderSettings s = ntscSettings();
    s.isDropFrame = 1;
    s.startTimeCode = 1u << 24; // 01:00:00;00
    EXPECT_EQ(Par::Pars::TimeCodeFormat(s), 1);
    EXPECT_EQ(Par::Pars::StartTimeCodeClock(s), 97199902800u); // 107 892 frames
    s.isDropFrame = 0;
    EXPECT_EQ(Par::Pars::StartTimeCodeClock(s), uint64_t(108000 / kParInfo2997 * 27e6 + 0.5));
    s.frameRate = 25;
    s.isNTSC = 0;
    EXPECT_EQ(Par::Pars::StartTimeCodeClock(s), 90000ull * 27000000 / 25);
}

TEST(ParInfoRecord, GopsFollowOneAnother)
{
    const MemoryWriter w = record(ntscSettings(), {fifteenPictureGop(), fifteenPictureGop(50000)});
    ASSERT_EQ(w.data.size(), 1224u + 30 * 264);
    const _VideoAccessUnitDescriptor a = w.unit(0), b = w.unit(15);
    uint64_t firstGopBytes = 108;
    for (uint32_t f : fifteenPictureGop().frames)
        firstGopBytes += f >> 12;
    EXPECT_EQ(b.offset, firstGopBytes);
    EXPECT_EQ(b.gopInfo.prevGOPHeaderOffset, a.gopInfo.gopHeaderOffset);
    EXPECT_EQ(b.gopInfo.gopHeaderID, 2u);
    EXPECT_EQ(b.gopInfo.gopStartPTS, a.gopInfo.gopEndPTS);
    EXPECT_EQ(w.unit(14).userData, 0u);
    EXPECT_EQ(w.unit(29).userData, 0x04000000u);
    EXPECT_EQ(w.video().numGOPHeaders, 2u);
}

// A "stream" of zeros followed by an index of the given GOPs and its footer.
std::vector<uint8_t> indexedStream(const std::vector<Gop>& gops, size_t streamBytes)
{
    std::vector<uint8_t> out(streamBytes, 0);
    std::vector<uint8_t> index{0, 0, 1, 0xB2};
    for (const Gop& g : gops) {
        const auto b = g.bytes();
        index.insert(index.end(), b.begin(), b.end());
    }
    const uint32_t indexSize = uint32_t(index.size() + 32);
    const uint64_t total = streamBytes + indexSize;
    const uint16_t values[7] = {uint16_t(total >> 48), uint16_t(total >> 32), uint16_t(total >> 16), uint16_t(total),
                                uint16_t(indexSize >> 16), uint16_t(indexSize), 2};
    for (uint16_t v : values)
        putWord(index, 0xFFFF0000u | v);
    index.insert(index.end(), {'I', 'N', 'D', 'X'});
    out.insert(out.end(), index.begin(), index.end());
    return out;
}

bool writeBytes(const QString& path, const std::vector<uint8_t>& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) == qint64(bytes.size());
}

class ParInfoFiles : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(ParInfoFiles, FooterAndCollectedIndexGiveTheSameRecord)
{
    const std::vector<Gop> gops{fifteenPictureGop(), fifteenPictureGop(30000)};
    const QString stream = path("clip.m2v");
    ASSERT_TRUE(writeBytes(stream, indexedStream(gops, 500000)));
    {
        MPEGParInfoCollector collector(stream);
        for (const Gop& g : gops) {
            const auto b = g.bytes();
            ASSERT_EQ(collector.AddGOP(b.data(), b.data() + 4), 0);
        }
    }
    const Par::EncoderSettings settings = ntscSettings();
    ASSERT_EQ(MPEGParInfoInterface(stream, path("footer.par"), settings, true, nullptr, nullptr), 0);
    ASSERT_EQ(MPEGParInfoInterface(stream, path("collected.par"), settings, false, nullptr, nullptr), 0);
    const QByteArray footer = TestFiles::fileBytes(path("footer.par")), collected = TestFiles::fileBytes(path("collected.par"));
    EXPECT_EQ(footer.size(), 1224 + 30 * 264);
    EXPECT_EQ(footer, collected);

    // The record is complete and of the layout the asset reads.
    auto asRecord = VideoInfoRecord::createWithPath(path("footer.par"));
    ASSERT_TRUE(asRecord);
    QString error;
    EXPECT_EQ(asRecord->validateStructure(&error), 0) << error.toStdString();
}

TEST_F(ParInfoFiles, DefaultPlaceIsReusedAndRewritten)
{
    const QString stream = path("movie.m2v");
    ASSERT_TRUE(writeBytes(stream, indexedStream({fifteenPictureGop()}, 2000)));
    const QString par = path("PAR/movie.m2v.par");
    ASSERT_TRUE(QDir().mkpath(path("PAR")));
    ASSERT_TRUE(writeBytes(par, std::vector<uint8_t>(20000, 0xEE))); // longer than the record
    ASSERT_EQ(MPEGParInfoInterface(stream, QString(), ntscSettings(), true, nullptr, nullptr), 0);
    const QByteArray bytes = TestFiles::fileBytes(par);
    ASSERT_EQ(bytes.size(), 1224 + 15 * 264);
    _GeneralParamHeader header;
    readGeneralParamHeaderFromBuffer(&header, reinterpret_cast<const uint8_t*>(bytes.constData()), 1068);
    EXPECT_EQ(header.isComplete, 1);
    EXPECT_EQ(header.streamSize, uint64_t(QFileInfo(stream).size()));
    EXPECT_EQ(QString::fromUtf8(header.filePath), QFileInfo(stream).absoluteFilePath());
}

// While it lives, files cannot grow past the given size: writes and size changes beyond it fail
// with EFBIG instead of raising the signal.
struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &previous);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = previous;
        lower.rlim_cur = bytes;
        active = setrlimit(RLIMIT_FSIZE, &lower) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }
    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
    bool active = false;
};

TEST_F(ParInfoFiles, ARecordThatCannotBeMadeLeavesAnOlderOneAsItWasAndNoNewOne)
{
    ASSERT_TRUE(QDir().mkpath(path("PAR")));
    const QString older = path("PAR/old.m2v.par");
    const std::vector<uint8_t> olderBytes(3000, 0xEE); // an older record, shorter than the new one
    ASSERT_TRUE(writeBytes(older, olderBytes));
    for (const char* name : {"old.m2v", "new.m2v"})
        ASSERT_TRUE(writeBytes(path(name), indexedStream({fifteenPictureGop()}, 2000)));
    int16_t reused = 0, fresh = 0;
    {
        // The new record (1224 + 15 × 264 bytes) does not fit.
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active);
        reused = MPEGParInfoInterface(path("old.m2v"), QString(), ntscSettings(), true, nullptr, nullptr);
        fresh = MPEGParInfoInterface(path("new.m2v"), QString(), ntscSettings(), true, nullptr, nullptr);
    }
    EXPECT_NE(reused, 0);
    EXPECT_NE(fresh, 0);
    EXPECT_EQ(TestFiles::fileBytes(older), QByteArray(reinterpret_cast<const char*>(olderBytes.data()), 3000));
    EXPECT_FALSE(QFileInfo::exists(path("PAR/new.m2v.par")));
    // With room the older record is replaced as usual.
    ASSERT_EQ(MPEGParInfoInterface(path("old.m2v"), QString(), ntscSettings(), true, nullptr, nullptr), 0);
    EXPECT_EQ(QFileInfo(older).size(), 1224 + 15 * 264);
}

TEST_F(ParInfoFiles, StreamsWithoutIndex)
{
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"short.m2v", std::vector<uint8_t>(31, 0)},
        {"plain.m2v", std::vector<uint8_t>(5000, 0x47)},
        {"empty-index.m2v", indexedStream({}, 100)},
    };
    for (const auto& c : cases) {
        const QString stream = path(c.name);
        ASSERT_TRUE(writeBytes(stream, c.bytes));
        MPEGParInfoReader reader(stream, true);
        const uint8_t *gop = nullptr, *frames = nullptr;
        EXPECT_FALSE(reader.GetNextGOP(&gop, &frames)) << c.name;
        EXPECT_EQ(gop, nullptr);
        EXPECT_EQ(MPEGParInfoInterface(stream, path("x.par"), ntscSettings(), true, nullptr, nullptr), -43) << c.name;
        EXPECT_EQ(MPEGParInfoInterface(stream, path("x.par"), ntscSettings(), false, nullptr, nullptr), -43) << c.name;
    }
    // An index whose words run past the footer is cut off: no GOP beyond the footer is read.
    std::vector<uint8_t> broken = indexedStream({fifteenPictureGop()}, 100);
    broken[100 + 4] = 0xF8; // 31 pictures announced, 15 present
    ASSERT_TRUE(writeBytes(path("broken.m2v"), broken));
    MPEGParInfoReader reader(path("broken.m2v"), true);
    const uint8_t *gop = nullptr, *frames = nullptr;
    EXPECT_FALSE(reader.GetNextGOP(&gop, &frames));
}

TEST_F(ParInfoFiles, CancelLeavesNoRecord)
{
    const QString stream = path("c.m2v");
    ASSERT_TRUE(writeBytes(stream, indexedStream({fifteenPictureGop()}, 2000)));
    EncodingBridge::CancelQueue cancel;
    std::atomic<uint32_t> percent{0};
    cancel.post();
    EXPECT_EQ(MPEGParInfoInterface(stream, path("c.par"), ntscSettings(), true, &cancel, &percent), -128);
    EXPECT_FALSE(QFileInfo::exists(path("c.par")));

    // Through the asset's wrapper: done, with 100 percent and the cancel status.
    _VideoAttributes attributes;
    attributes.tvSystem = 0;
    attributes.frameWidth = 720;
    attributes.frameHeight = 480;
    attributes.frameRate = kParInfo2997;
    attributes.aspectRatio = 2;
    {
        EnocderParInfoWrapper wrapper(stream, path("w.par"), attributes);
        ASSERT_TRUE(wrapper.isValid());
        EXPECT_EQ(wrapper.getParsingError(), -43);
        wrapper.cancelParsing();
        wrapper.startParsing();
        while (!wrapper.isParsingDone())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(wrapper.getParsingError(), -128);
        EXPECT_EQ(wrapper.parsePercentComplete(), 100u);
        EXPECT_FALSE(QFileInfo::exists(path("w.par")));
    }
    EXPECT_TRUE(EnocderParInfoWrapper::generateParInfofor(stream, path("w.par"), attributes));
    EXPECT_EQ(QFileInfo(path("w.par")).size(), 1224 + 15 * 264);
    EXPECT_FALSE(EnocderParInfoWrapper::generateParInfofor(path("missing.m2v"), path("m.par"), attributes));
}

TEST(EncoderParInfoWrapper, SettingsFromAttributes)
{
    for (double rate : {24000.0 / 1001.0, 24.0, 50.0, 60000.0 / 1001.0, 60.0})
        EXPECT_TRUE(EnocderParInfoWrapper::definedFrameRateIsProgressive(rate)) << rate;
    for (double rate : {25.0, kParInfo2997, 30.0, 23.976})
        EXPECT_FALSE(EnocderParInfoWrapper::definedFrameRateIsProgressive(rate)) << rate;

    _VideoAttributes a;
    a.tvSystem = 1;
    a.frameRate = 25;
    a.timeCodeFormat = 4;
    a.startTimeCode = 27000000ull * 3600 + 27000000ull / 25 * 3; // 01:00:00:03
    a.aspectRatio = 3;
    const Par::EncoderSettings s = EnocderParInfoWrapper::settingsFromAttributes(a);
    EXPECT_EQ(s.isNTSC, 0);
    EXPECT_EQ(s.is4x3, 0);
    EXPECT_EQ(s.startTimeCode, (1u << 24) | 3u);
    EXPECT_EQ(EnocderParInfoWrapper::getIndexInfoMagicCode(), 0x494E4458u);
}

} // namespace
