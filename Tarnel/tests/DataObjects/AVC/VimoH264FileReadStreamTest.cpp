// The H.264 read stream over libx264 movies made by ffmpeg: the converted stream decodes to the
// source's frames, carries its units in the disc's order (checked by our splitter and by ffmpeg's
// trace_headers), the parse fills a record whose offsets match the stream, a reading stream with that
// record seeks to the same bytes, and damaged or unsuitable movies are refused.
#include "DataObjects/AVC/AVCVideoInfoRecord.h"
#include "DataObjects/AVC/VimoH264FileReadStream.h"
#include "H264MovieFixtures.h"

#include <QFileInfo>

#include <set>
#include <sstream>

using namespace H264Fixtures;

namespace {

// The whole stream read from its start in pieces of `piece` bytes.
QByteArray readAll(VimoVideoFileReadStream& stream, int piece = 65536)
{
    QByteArray all;
    stream.setBytePosition(0);
    QByteArray buffer(piece, 0);
    for (;;) {
        const int64_t got = stream.read(buffer.data(), piece);
        if (got <= 0)
            break;
        all += buffer.left(int(got));
    }
    return all;
}

struct Parsed {
    int32_t status = 0;
    uint64_t bytes = 0;
    uint64_t govus = 0;
    std::shared_ptr<AVCVideoInfoRecord> record;
};

Parsed parse(const QString& movie, const QString& recordPath)
{
    Parsed p;
    QFile::remove(recordPath);
    p.record = AVCVideoInfoRecord::createWithPath(recordPath);
    VimoH264FileReadStream stream(VimoVideoFileReadStream::kDefaultBufferSize, true, p.record);
    if (stream.openFile(movie, 0) != 0)
        return p;
    stream.startParsing();
    uint32_t percent = 0;
    while ((p.status = stream.parseNextSample(&percent)) == 0) {
    }
    stream.stopParsing(&p.bytes, &p.govus);
    return p;
}

} // namespace

class H264ReadStream : public FixtureSuite<H264ReadStream> {
public:
    static bool makeFixtures()
    {
        // High with B-frames (picture order type 0), 1080 lines, GOVUs of 12; Main with B-frames at 720
        // lines and 59.94; 1440-wide 1080 lines; no B-frames (x264 then uses picture order type 2);
        // GOVUs of 20 frames at 25 (0.8 s, longer than a GOVU may be).
        return x264Movie(path("high.mp4"), "1920x1080", "30000/1001", 30, 12, {"-profile:v", "high", "-bf", "2"}) &&
               x264Movie(path("main.mov"), "1280x720", "60000/1001", 20, 10, {"-profile:v", "main", "-bf", "3"}) &&
               x264Movie(path("hdv.mp4"), "1440x1080", "25", 14, 7, {"-bf", "1"}) &&
               x264Movie(path("nob.mp4"), "1920x1080", "30000/1001", 6, 6, {"-bf", "0"}) &&
               x264Movie(path("long.mp4"), "1280x720", "50", 45, 30, {"-bf", "2"}) &&
               // 1080i, top field first: x264 puts a picture-timing SEI into every access unit.
               x264Movie(path("tff.mp4"), "1920x1080", "30000/1001", 30, 12,
                         {"-profile:v", "high", "-bf", "2", "-flags", "+ildct+ilme", "-top", "1", "-x264-params",
                          "keyint=12:min-keyint=12:scenecut=0:tff=1:pic-struct=1"}) &&
               ffmpeg({"-i", path("tff.mp4"), "-c:v", "copy", "-bsf:v", "h264_mp4toannexb", "-f", "h264",
                       path("tff-source.264")});
    }
};

namespace {

// The picture-timing messages (SEI payload type 1) of each access unit of an Annex B stream whose access
// units begin with delimiters; of a stream without delimiters, the total as its one entry.
std::vector<int> pictureTimingsPerAccessUnit(const QByteArray& stream)
{
    std::vector<int> counts;
    for (const AVCTest::Bytes& unit : AVCTest::splitAnnexB(AVCTest::Bytes(stream.begin(), stream.end()))) {
        if (unit.empty())
            continue;
        const int type = unit[0] & 0x1F;
        if (type == 9 || counts.empty())
            counts.push_back(0);
        if (type != 6)
            continue;
        AVCTest::Bytes rbsp;
        for (size_t i = 1, zeros = 0; i < unit.size(); ++i) {
            if (zeros >= 2 && unit[i] == 3) {
                zeros = 0;
                continue;
            }
            zeros = unit[i] == 0 ? zeros + 1 : 0;
            rbsp.push_back(unit[i]);
        }
        for (size_t p = 0; p + 1 < rbsp.size();) {
            uint32_t payloadType = 0, size = 0;
            while (p < rbsp.size() && rbsp[p] == 0xFF)
                payloadType += rbsp[p++];
            payloadType += p < rbsp.size() ? rbsp[p++] : 0;
            while (p < rbsp.size() && rbsp[p] == 0xFF)
                size += rbsp[p++];
            size += p < rbsp.size() ? rbsp[p++] : 0;
            if (payloadType == 1 && !counts.empty())
                ++counts.back();
            p += size;
        }
    }
    return counts;
}

} // namespace

TEST_F(H264ReadStream, TheSourcesPictureTimingGivesWayToTheGeneratedOne)
{
    // The source: a picture-timing message in each of its 30 pictures, of its own SPS.
    ASSERT_EQ(pictureTimingsPerAccessUnit(readFile(path("tff-source.264"))), std::vector<int>{30});

    VimoH264FileReadStream stream;
    ASSERT_EQ(stream.openFile(path("tff.mp4"), 0), 0);
    const QByteArray converted = readAll(stream);
    ASSERT_EQ(stream.streamError(), 0) << stream.streamErrorText().toStdString();
    // Only the generated message, once per access unit.
    const std::vector<int> timings = pictureTimingsPerAccessUnit(converted);
    EXPECT_EQ(timings, std::vector<int>(30, 1));
    // ffmpeg reads the stream under its rewritten SPS to every picture of the source.
    const QString out = path("tff.264");
    ASSERT_TRUE(writeFile(out, converted));
    EXPECT_TRUE(decodesCleanly(out, "h264"));
    EXPECT_EQ(frameHashes(out, "h264"), frameHashes(path("tff.mp4")));

    // The generated messages keep the source's picture structures (fields, top first), as ffmpeg's own
    // header reader and its decoder see them.
    AVCTest::TempDir dir;
    const QByteArray source = readFile(path("tff-source.264"));
    const AVCTest::Trace before = AVCTest::traceHeaders(dir, AVCTest::Bytes(source.begin(), source.end()));
    const AVCTest::Trace after = AVCTest::traceHeaders(dir, AVCTest::Bytes(converted.begin(), converted.end()));
    // (trace_headers leaves out the timing of a GOVU's first picture, whose buffering period it refuses.)
    ASSERT_EQ(before.count("pic_struct"), 30);
    ASSERT_EQ(after.count("pic_struct"), 27);
    std::set<int64_t> sourceStructs, convertedStructs;
    for (int i = 0; i < 30; ++i)
        sourceStructs.insert(before.value("pic_struct", i));
    for (int i = 0; i < 27; ++i)
        convertedStructs.insert(after.value("pic_struct", i));
    EXPECT_EQ(sourceStructs, std::set<int64_t>{3}) << "the fixture's pictures are two fields, top first";
    EXPECT_EQ(convertedStructs, sourceStructs);
    QByteArray frames;
    ASSERT_TRUE(run(QStringLiteral("ffprobe"), {"-v", "error", "-f", "h264", "-i", out, "-show_entries",
                                                "frame=interlaced_frame,top_field_first", "-of", "csv=p=0"},
                    &frames));
    EXPECT_EQ(frames.count("1,1"), 30) << frames.toStdString();
}

TEST_F(H264ReadStream, ConvertedStreamDecodesToTheSourcesFrames)
{
    for (const char* name : {"high.mp4", "main.mov", "hdv.mp4"}) {
        SCOPED_TRACE(name);
        VimoH264FileReadStream stream;
        ASSERT_EQ(stream.openFile(path(name), 0), 0);
        const QByteArray converted = readAll(stream, 7001);
        ASSERT_EQ(stream.streamError(), 0) << stream.streamErrorText().toStdString();
        const QString out = path(QString(name) + ".264");
        ASSERT_TRUE(writeFile(out, converted));
        EXPECT_TRUE(decodesCleanly(out, "h264"));
        const QStringList source = frameHashes(path(name));
        ASSERT_FALSE(source.isEmpty());
        EXPECT_EQ(frameHashes(out, "h264"), source);
    }
}

TEST_F(H264ReadStream, UnitsComeInTheDiscsOrder)
{
    VimoH264FileReadStream stream;
    ASSERT_EQ(stream.openFile(path("high.mp4"), 0), 0);
    const QByteArray converted = readAll(stream);
    const std::vector<int> types = unitTypes(converted);
    // Access units split at their delimiters; GOVUs of 12 in decode order.
    std::vector<std::vector<int>> units;
    for (int t : types) {
        if (t == 9)
            units.emplace_back();
        ASSERT_FALSE(units.empty()) << "the stream must begin with a delimiter";
        units.back().push_back(t);
    }
    ASSERT_EQ(units.size(), 30u);
    for (size_t i = 0; i < units.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<int>& u = units[i];
        const bool start = i % 12 == 0;
        std::vector<int> head{9};
        if (start)
            head.insert(head.end(), {7, 6});
        head.insert(head.end(), {8, 6});
        ASSERT_GE(u.size(), head.size() + 1);
        EXPECT_EQ(std::vector<int>(u.begin(), u.begin() + long(head.size())), head);
        // A filler closes every GOVU and the stream, and only there.
        const bool closes = i + 1 == units.size() || (i + 1) % 12 == 0;
        EXPECT_EQ(u.back() == 12, closes);
        EXPECT_EQ(std::count(u.begin(), u.end(), 12), closes ? 1 : 0);
        const int slice = u[u.size() - (closes ? 2 : 1)];
        EXPECT_EQ(slice, start ? 5 : 1);
    }

    // What ffmpeg reads from the headers: the rewritten SPS and the delimiters' picture types.
    AVCTest::TempDir dir;
    std::string log;
    const AVCTest::Trace trace = AVCTest::traceHeaders(dir, AVCTest::Bytes(converted.begin(), converted.end()), &log);
    ASSERT_FALSE(trace.empty());
    // The generated buffering period carries zero initial delays, which trace_headers reports as out of
    // range (and then skips that SEI unit); nothing else may be reported.
    int complaints = 0;
    std::istringstream lines(log);
    for (std::string row; std::getline(lines, row);)
        if (row.find("[trace_headers @") != std::string::npos && row.find("[error]") != std::string::npos &&
            row.find("initial_cpb_removal_delay") == std::string::npos && row.find("(type 6)") == std::string::npos)
            ++complaints;
    EXPECT_EQ(complaints, 0) << log;
    EXPECT_EQ(trace.value("profile_idc"), 100);
    EXPECT_EQ(trace.value("level_idc"), 41);
    EXPECT_EQ(trace.value("pic_struct_present_flag"), 1);
    EXPECT_EQ(trace.value("nal_hrd_parameters_present_flag"), 1);
    EXPECT_EQ(trace.count("primary_pic_type"), 30);
    EXPECT_EQ(trace.value("primary_pic_type", 0), 0);
    EXPECT_EQ(trace.value("primary_pic_type", 12), 0);
}

TEST_F(H264ReadStream, ParseRecordsWhereEveryAccessUnitIs)
{
    Parsed p = parse(path("high.mp4"), path("high.par"));
    ASSERT_EQ(p.status, kH264ParseComplete);
    EXPECT_EQ(p.govus, 3u);
    // Reading takes the GOVU start times for the picture timing from the record, as the parse had them.
    VimoH264FileReadStream sequential(VimoVideoFileReadStream::kDefaultBufferSize, false, p.record);
    ASSERT_EQ(sequential.openFile(path("high.mp4"), 0), 0);
    const QByteArray converted = readAll(sequential);
    ASSERT_EQ(p.bytes, uint64_t(converted.size()));

    uint64_t end = 0;
    for (uint64_t id = 0; id < 30; ++id) {
        SCOPED_TRACE(id);
        std::shared_ptr<AVCAccessUnit> unit;
        ASSERT_EQ(p.record->getAU(&unit, id), 0);
        EXPECT_EQ(unit->auOffset(), end);
        EXPECT_EQ(converted.mid(int(unit->auOffset()), 5), QByteArray("\0\0\0\1\x09", 5));
        EXPECT_EQ(unit->isGOVUStartableAU(), id % 12 == 0);
        EXPECT_EQ(unit->govuHeaderID(), id / 12 + 1);
        EXPECT_EQ(unit->govu1stEncodedAUID(), id / 12 * 12);
        if (id % 12 == 0) {
            EXPECT_EQ(unit->auType() % 5, 2); // I slices
        }
        end = unit->auOffset() + unit->auSize();
    }
    EXPECT_EQ(end, p.bytes);

    // A reading stream with the record finds the same bytes wherever it is moved, backwards too.
    VimoH264FileReadStream reading(VimoVideoFileReadStream::kDefaultBufferSize, false, p.record);
    ASSERT_EQ(reading.openFile(path("high.mp4"), 0), 0);
    for (int64_t at : {int64_t(converted.size()) - 10, int64_t(300000), int64_t(5), int64_t(converted.size() / 2),
                       int64_t(1), int64_t(converted.size()) - 1000}) {
        SCOPED_TRACE(at);
        QByteArray piece(4000, 0);
        reading.setBytePosition(at);
        const int64_t got = reading.read(piece.data(), piece.size());
        const QByteArray expected = converted.mid(int(at), piece.size());
        ASSERT_EQ(got, int64_t(expected.size()));
        EXPECT_TRUE(piece.left(int(got)) == expected);
    }
}

TEST_F(H264ReadStream, AGOVULongerThanHalfASecondStopsTheParse)
{
    // 30 frames at 50 are 0.6 s: the parse stops at the second GOVU's start.
    EXPECT_EQ(parse(path("long.mp4"), path("long.par")).status, kH264GOVUTooLong);
    // GOVUs of 12 at 29.97 (0.4 s) pass.
    EXPECT_EQ(parse(path("high.mp4"), path("high2.par")).status, kH264ParseComplete);
}

TEST_F(H264ReadStream, StartsOfGOVUsFollowTheSampleFlags)
{
    struct Case {
        uint32_t flags;
        bool starts;
    };
    for (const Case& c : {Case{0, true}, Case{0x1, false}, Case{0x10001, true}, Case{0x20000001, true}})
        EXPECT_EQ(VimoH264FileReadStream::canStartGOVUWithSampleFlags(c.flags), c.starts) << c.flags;
}

TEST_F(H264ReadStream, PictureOrderType2IsRefusedByTheSPSRewrite)
{
    VimoH264FileReadStream stream;
    ASSERT_EQ(stream.openFile(path("nob.mp4"), 0), 0);
    uint32_t length = 0;
    EXPECT_FALSE(stream.spsNALU(&length, 0));
    EXPECT_EQ(stream.spsRefusal(), SPSRefusal::PicOrderCntType);
    // Reading delivers nothing and names the file.
    EXPECT_TRUE(readAll(stream).isEmpty());
    EXPECT_EQ(stream.streamError(), kH264StreamUnsuitable);
    EXPECT_TRUE(stream.streamErrorText().contains("nob.mp4"));
}

TEST_F(H264ReadStream, DamagedSizesAreRefusedNamingTheFile)
{
    const QByteArray good = readFile(path("main.mov"));
    // x264's first sample starts with its SEI: its 4-byte length prefix follows the 'mdat' header.
    const int mdat = good.indexOf("mdat");
    const int avcC = good.indexOf("avcC");
    ASSERT_GT(mdat, 0);
    ASSERT_GT(avcC, 0);
    struct Case {
        const char* name;
        int at;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"prefix.mov", mdat + 4, QByteArray("\x00\x7F\xFF\xF0", 4)}, // a unit far beyond its sample
        {"spslen.mov", avcC + 10, QByteArray("\xFF\xF0", 2)},        // the first SPS beyond the record
        {"spscount.mov", avcC + 9, QByteArray("\xFF", 1)},           // 31 SPSs that are not there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bad = good;
        bad.replace(c.at, c.bytes.size(), c.bytes);
        ASSERT_TRUE(writeFile(path(c.name), bad));
        VimoH264FileReadStream stream;
        if (stream.openFile(path(c.name), 0) != 0)
            continue; // the media layer refused it already
        const QByteArray converted = readAll(stream);
        EXPECT_EQ(stream.streamError(), kH264StreamMalformed);
        EXPECT_TRUE(stream.streamErrorText().contains(c.name)) << stream.streamErrorText().toStdString();
        EXPECT_LT(converted.size(), good.size());
        const Parsed p = parse(path(c.name), path(QString(c.name) + ".par"));
        EXPECT_EQ(p.status, kH264StreamMalformed);
    }
}
