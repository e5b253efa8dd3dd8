// The movie read stream over an MPEG-2 movie made by ffmpeg: its bytes against ffmpeg's own copy of
// the video, positioning by byte and by decode time, access-unit ids and 27 MHz times of the loaded
// samples, a subclass that grows every sample, and the cross-sample search.
#include "../../DVDUtils/EncodingBridge/EncodingFixtures.h"
#include "DataObjects/Tools/VimoVideoFileReadStream.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/UserDefaults.h"
#include "support/FileBytes.h"

#include <QFile>
#include <QJsonArray>
#include <cstring>

using namespace EncodingFixtures;

using TestFiles::fileBytes;

namespace {

// Packet sizes of the video stream in decode order.
std::vector<int64_t> packetSizes(const QString& path)
{
    QByteArray json;
    run("ffprobe", {"-v", "error", "-select_streams", "v:0", "-print_format", "json", "-show_packets", path}, &json);
    std::vector<int64_t> sizes;
    for (const QJsonValue& p : QJsonDocument::fromJson(json).object().value("packets").toArray())
        sizes.push_back(p["size"].toString().toLongLong());
    return sizes;
}

// Records what the base hands to its subclass; optionally grows every sample by `extra` bytes of 0xEE.
class RecordingStream : public VimoVideoFileReadStream {
public:
    explicit RecordingStream(int32_t extra = 0, int64_t bufferSize = kDefaultBufferSize)
        : VimoVideoFileReadStream(bufferSize), m_extra(extra)
    {
    }
    std::vector<_VimoVideoSampleInfo> loaded;
    std::vector<uint64_t> passed;

protected:
    int32_t didFillBufferWithMediaSample(const _VimoVideoSampleInfo& info, uint32_t bytesRead) override
    {
        loaded.push_back(info);
        if (m_extra)
            std::memset(windowBuffer() + bytesRead, 0xEE, size_t(m_extra));
        return m_extra;
    }
    int32_t didSeekToAUID(uint64_t auID, uint64_t) override
    {
        passed.push_back(auID);
        return m_extra;
    }

private:
    int32_t m_extra;
};

} // namespace

class VimoReadStream : public FixtureSuite<VimoReadStream> {
public:
    static bool makeFixtures()
    {
        // 25 frames per second in a 12800 time scale: every sample lasts 512 units.
        return ffmpeg(lavfi("testsrc=s=176x144:r=25:d=1.2") +
                      QStringList{"-c:v", "mpeg2video", "-bf", "2", "-g", "6", "-video_track_timescale", "12800",
                                  path("m2v.mov")}) &&
               ffmpeg({"-i", path("m2v.mov"), "-c:v", "copy", "-f", "mpeg2video", path("copy.m2v")});
    }

protected:
    void SetUp() override
    {
        FixtureSuite::SetUp();
        reference = fileBytes(path("copy.m2v"));
        sizes = packetSizes(path("m2v.mov"));
        ASSERT_EQ(sizes.size(), 30u);
        starts.push_back(0);
        for (int64_t s : sizes)
            starts.push_back(starts.back() + s);
        ASSERT_EQ(starts.back(), reference.size());
    }
    QByteArray reference;
    std::vector<int64_t> sizes;
    std::vector<int64_t> starts; // stream position of each sample, then the end
};

TEST_F(VimoReadStream, ReadsTheTrackAsFfmpegCopiesIt)
{
    auto stream = VimoVideoFileReadStream::vimoVideoFileReadStreamWithFilePath(path("m2v.mov"));
    EXPECT_EQ(stream->getByteSize(), sizes[0]);
    EXPECT_EQ(stream->timeScale(), 12800);
    QByteArray all(reference.size() + 1000, 0);
    EXPECT_EQ(stream->read(all.data(), all.size()), reference.size());
    all.truncate(reference.size());
    EXPECT_TRUE(all == reference);
    EXPECT_EQ(stream->getByteSize(), reference.size());
    uint8_t byte = 0;
    EXPECT_EQ(stream->read(&byte, 1), 0);
}

TEST_F(VimoReadStream, PositionsAnywhereForwardAndBack)
{
    auto stream = VimoVideoFileReadStream::vimoVideoFileReadStreamWithFilePath(path("m2v.mov"));
    const int64_t end = reference.size();
    const int64_t positions[] = {starts[5] + 3, 10, starts[1] - 1, starts[1], starts[29] + 1, starts[2],
                                 end - 1, starts[17] - 2, 0};
    for (int64_t p : positions) {
        SCOPED_TRACE(p);
        stream->setBytePosition(p);
        ASSERT_EQ(stream->getBytePosition(), p);
        EXPECT_TRUE(stream->isBytePositionInCurrentWindow(p));
        QByteArray bytes(64, 0);
        const int64_t got = stream->read(bytes.data(), bytes.size());
        EXPECT_EQ(got, std::min<int64_t>(64, end - p));
        EXPECT_TRUE(bytes.left(int(got)) == reference.mid(int(p), int(got)));
    }
    // A position past the end loads nothing and moves nothing.
    stream->setBytePosition(end - 1);
    stream->setBytePosition(end + 5);
    EXPECT_EQ(stream->getBytePosition(), end - 1);
    // The window is one sample: its end is the next sample's start.
    stream->setBytePosition(starts[3]);
    EXPECT_TRUE(stream->isBytePositionInCurrentWindow(starts[4] - 1));
    EXPECT_FALSE(stream->isBytePositionInCurrentWindow(starts[4]));
    EXPECT_FALSE(stream->isBytePositionInCurrentWindow(starts[3] - 1));
    int64_t skip = 0;
    EXPECT_TRUE(stream->shouldSkipAfterPictureHeaderToBytePosition(&skip));
    EXPECT_EQ(skip, starts[4]);
}

TEST_F(VimoReadStream, DecodeTimeWindowsAccessUnitsAndClockTicks)
{
    struct Case {
        int first, last; // sample numbers from 0; last -1: to the end
    };
    for (const Case& c : {Case{0, -1}, Case{10, 20}, Case{29, 29}, Case{0, 1}}) {
        SCOPED_TRACE(c.first);
        RecordingStream stream;
        ASSERT_EQ(stream.openFile(path("m2v.mov"), 0, 1, int64_t(c.first) * 512,
                                  c.last < 0 ? 0 : int64_t(c.last) * 512),
                  0);
        const int last = c.last < 0 ? 29 : c.last;
        QByteArray all(reference.size(), 0);
        const int64_t got = stream.read(all.data(), all.size());
        EXPECT_TRUE(all.left(int(got)) == reference.mid(int(starts[size_t(c.first)]),
                                                         int(starts[size_t(last) + 1] - starts[size_t(c.first)])));
        ASSERT_EQ(stream.loaded.size(), size_t(last - c.first + 1));
        for (size_t i = 0; i < stream.loaded.size(); ++i) {
            EXPECT_EQ(stream.loaded[i].auID, i);
            EXPECT_EQ(stream.loaded[i].decodeTimeScr, int64_t(c.first + int(i)) * 1080000);
            EXPECT_EQ(stream.loaded[i].decodeDurationScr, 1080000);
        }
    }
}

TEST_F(VimoReadStream, ASubclassThatGrowsEverySampleShiftsThePositions)
{
    RecordingStream stream(16);
    ASSERT_EQ(stream.openFile(path("m2v.mov"), 0), 0);
    EXPECT_EQ(stream.getByteSize(), sizes[0] + 16);
    // A position inside the third delivered sample keeps its offset within it.
    const int64_t third = starts[2] + 2 * 16;
    stream.setBytePosition(third + 5);
    EXPECT_EQ(stream.getBytePosition(), third + 5);
    // Every sample passed on the way is announced, the one found included.
    EXPECT_EQ(stream.passed, (std::vector<uint64_t>{1, 2}));
    QByteArray bytes(int(sizes[2]) + 16 - 5, 0);
    ASSERT_EQ(stream.read(bytes.data(), bytes.size()), bytes.size());
    EXPECT_TRUE(bytes.left(int(sizes[2]) - 5) == reference.mid(int(starts[2]) + 5, int(sizes[2]) - 5));
    EXPECT_TRUE(bytes.right(16) == QByteArray(16, char(0xEE)));
}

TEST_F(VimoReadStream, SmallBuffersGrowToTheLargestSample)
{
    RecordingStream stream(0, 100);
    ASSERT_EQ(stream.openFile(path("m2v.mov"), 0), 0);
    EXPECT_EQ(stream.bufferCapacity(), std::max<int64_t>(100, sizes[0]));
    QByteArray all(reference.size(), 0);
    EXPECT_EQ(stream.read(all.data(), all.size()), reference.size());
    EXPECT_TRUE(all == reference);
    EXPECT_EQ(stream.bufferCapacity(), *std::max_element(sizes.begin(), sizes.end()));
}

TEST_F(VimoReadStream, FindsStartCodesAcrossSamples)
{
    auto stream = VimoVideoFileReadStream::vimoVideoFileReadStreamWithFilePath(path("m2v.mov"));
    // Every picture start code that the reference holds, at the same places.
    std::vector<int64_t> expected, found;
    for (int at = reference.indexOf(QByteArray("\x00\x00\x01\x00", 4)); at >= 0;
         at = reference.indexOf(QByteArray("\x00\x00\x01\x00", 4), at + 1))
        expected.push_back(at + 4);
    while (stream->findBytes(4, 0x00000100))
        found.push_back(stream->getBytePosition());
    EXPECT_EQ(found, expected);
    EXPECT_EQ(found.size(), sizes.size());
}

TEST_F(VimoReadStream, RefusesWritingModesAndMissingFiles)
{
    VimoVideoFileReadStream stream;
    EXPECT_EQ(stream.openFile(path("m2v.mov"), 1), -50);
    EXPECT_EQ(stream.openFile(path("m2v.mov"), 2), -50);
    EXPECT_FALSE(stream.media());
    EXPECT_EQ(stream.openFile(path("none.mov"), 0), -43);
    EXPECT_EQ(stream.openFile(path("m2v.mov"), 0, 2), -2009);
    char byte = 0;
    EXPECT_EQ(stream.write(&byte, 1), 0);
}

TEST_F(VimoReadStream, TakesItsLogDetailFromTheUserDefault)
{
    auto& defaults = Platform::UserDefaults::standard();
    for (const int level : {3, 0}) {
        defaults.setInteger(level, "VEZI_VimoStreamLog");
        TSSetLogDetailLevelForAspect("VEZI_VimoStreamLog", 7);
        auto stream = VimoVideoFileReadStream::vimoVideoFileReadStreamWithFilePath(path("m2v.mov"));
        EXPECT_EQ(TSGetLogDetailLevelForAspect("VEZI_VimoStreamLog"), level);
    }
    defaults.removeObjectForKey("VEZI_VimoStreamLog");
}
