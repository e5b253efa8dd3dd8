// The MPEG video parser, the MPEG video assets and the video asset base's GOP operations: parses of
// ffmpeg-made streams compared with ffprobe, hand-made streams for exact times and field flags, the
// refusal table of the attribute reader, the parse-info record's life, user-data blanking, GOP
// snapping, angle compatibility, coded reads and randomly corrupted streams.
#include "../../M2V/M2VTestSupport.h"
#include "../DataObjectTestSupport.h"
#include "DVDStandard/DVDStreamAttributes.h"
#include "DataObjects/AssetInfoRecord.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/DVDMessageDispatcher.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/MPEGVideoParser.h"
#include "DataObjects/OZRContext.h"
#include "DataObjects/QAVAssetPerformanceRecorder.h"
#include "DataObjects/OZRTextReporter.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "DataObjects/Tools/BitStream.h"
#include "DataObjects/Tools/FileReadStream.h"
#include "Runtime/Log.h"
#include "Runtime/ThreadCheck.h"
#include "MPEGVideoStreamSupport.h"
#include "../ModelTestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <utime.h>
#include <vector>

using namespace MPEGVideoTest;

namespace {

struct ParseResult {
    int32_t status = 0;
    std::vector<_VideoAccessUnitDescriptor> units; // by auID
    uint64_t seqEndCodes = 0;
};

ParseResult parseFile(const std::filesystem::path& stream, const std::filesystem::path& par)
{
    ParseResult r;
    auto file = std::make_shared<FileReadStream>();
    EXPECT_EQ(file->openFile(stream.c_str(), 0), -1);
    auto record = VideoInfoRecord::createWithPath(QString::fromStdString(par.string()));
    auto parser = MPEGVideoParser::parserFromBitStreamWithInfoRecord(BitStream::bitStreamWithStream(file), record);
    for (int guard = 0; guard < 1000000 && (r.status = parser->parseAU()) == 0; ++guard) {
    }
    r.seqEndCodes = parser->getNumSeqEndCode();
    for (uint64_t id = 0; id < parser->getNumFrames(); ++id) {
        _VideoAccessUnitDescriptor d;
        if (record->getAUDescFromRecord(id, &d) != 0)
            break;
        r.units.push_back(d);
    }
    return r;
}

uint64_t fullBytes(const _VideoAccessUnitDescriptor& d) { return d.picHeaderOffset + d.size - d.offset; }

std::vector<std::vector<std::string>> csv(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        std::vector<std::string> cells;
        std::stringstream cs(line);
        std::string cell;
        while (std::getline(cs, cell, ','))
            cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

} // namespace

// ---- Parser against ffprobe ----

TEST(MPEGVideoParser, MatchesFFprobeOnFFmpegStreams)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
    struct Case {
        const char* name;
        const char* size;
        const char* rate;
        const char* options;
        bool appendEndCode;
        int gop;
    };
    const Case cases[] = {
        {"ntsc-interlaced-open-g15", "720x480", "30000/1001", "-g 15 -bf 2 -flags +ilme+ildct -top 1", false, 15},
        {"ntsc-progressive-closed-g12", "720x480", "30000/1001", "-g 12 -bf 2 -flags +cgop -sc_threshold 1000000000", true, 12},
        {"pal-interlaced-closed-g12", "720x576", "25", "-g 12 -bf 2 -flags +ilme+ildct+cgop -sc_threshold 1000000000 -top 1", true, 12},
        {"pal-progressive-open-g15", "720x576", "25", "-g 15 -bf 2", false, 15},
    };
    M2VTest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir.path / (std::string(c.name) + ".m2v");
        ASSERT_EQ(M2VTest::run(std::string("ffmpeg -v error -y -f lavfi -i testsrc=size=") + c.size + ":rate=" + c.rate +
                               " -frames:v 40 -c:v mpeg2video -b:v 6M -maxrate 8M -bufsize 1835k -aspect 4:3 " +
                               c.options + " '" + path.string() + "'"),
                  0);
        std::vector<uint8_t> bytes = M2VTest::readFile(path);
        const bool hadEnd = bytes.size() >= 4 && bytes[bytes.size() - 4] == 0 && bytes[bytes.size() - 3] == 0 &&
                            bytes[bytes.size() - 2] == 1 && bytes.back() == 0xB7;
        if (c.appendEndCode && !hadEnd)
            bytes.insert(bytes.end(), {0, 0, 1, 0xB7});
        if (!c.appendEndCode && hadEnd)
            bytes.resize(bytes.size() - 4);
        writeStreamFile(path, bytes);

        const ParseResult r = parseFile(path, dir.path / (std::string(c.name) + ".par"));
        EXPECT_EQ(r.status, c.appendEndCode ? int32_t(0x80001107) : int32_t(0x80001106));
        EXPECT_EQ(r.seqEndCodes, 1u);

        // Coded order: packet sizes.
        const auto packets = csv(M2VTest::runCapture("ffprobe -v error -show_packets -show_entries packet=size -of csv=p=0 '" +
                                                     path.string() + "'"));
        ASSERT_EQ(r.units.size(), packets.size());
        for (size_t i = 0; i < packets.size(); ++i)
            EXPECT_EQ(fullBytes(r.units[i]), std::stoull(packets[i][0])) << "unit " << i;

        // Display order: types, field flags, sizes, times.
        auto frames = csv(M2VTest::runCapture(
            "ffprobe -v error -show_frames -show_entries "
            "frame=pict_type,pkt_size,interlaced_frame,top_field_first,repeat_pict,best_effort_timestamp -of csv=p=0 '" +
            path.string() + "'"));
        // Side-data rows carry no picture type.
        frames.erase(std::remove_if(frames.begin(), frames.end(),
                                    [](const auto& f) { return f.size() < 6 || f[2].size() != 1; }),
                     frames.end());
        ASSERT_EQ(frames.size(), r.units.size());
        std::vector<_VideoAccessUnitDescriptor> shown = r.units;
        std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.pts < b.pts; });
        const uint64_t frame = std::string(c.rate) == "25" ? 1080000 : 900900;
        uint64_t gops = 0;
        for (size_t i = 0; i < frames.size(); ++i) {
            // best_effort_timestamp, pkt_size, pict_type, interlaced_frame, top_field_first, repeat_pict
            const auto& f = frames[i];
            ASSERT_GE(f.size(), 6u);
            const char type = f[2][0];
            EXPECT_EQ(shown[i].FrameType, type == 'I' ? 1 : type == 'P' ? 2 : 3) << "frame " << i;
            EXPECT_EQ(fullBytes(shown[i]), std::stoull(f[1])) << "frame " << i;
            EXPECT_EQ(shown[i].numberOfFields, std::stoi(f[5]) ? 3 : 2) << "frame " << i;
            EXPECT_EQ(shown[i].duration, frame);
            EXPECT_EQ(shown[i].pts, 3 * frame + i * frame);
            EXPECT_LE(shown[i].dts, shown[i].pts);
            if (shown[i].FrameType == 1)
                ++gops;
        }
        EXPECT_EQ(r.units.back().gopInfo.gopHeaderID, gops);
        uint64_t largest = 0;
        for (const auto& u : r.units)
            largest = std::max(largest, u.gopInfo.gopSize);
        EXPECT_LE(largest, uint64_t(c.gop));
        // ffmpeg closes its first group always, the later ones only when asked.
        EXPECT_EQ(r.units.back().gopInfo.closed != 0, std::string(c.options).find("cgop") != std::string::npos);
        // Decode times rise in stream order.
        for (size_t i = 1; i < r.units.size(); ++i)
            EXPECT_GT(r.units[i].dts, r.units[i - 1].dts) << "unit " << i;
    }
}

// ---- Hand-made streams: times and field rules ----

TEST(MPEGVideoParser, GroupTimesFieldsAndEndCodes)
{
    M2VTest::TempDir dir;
    StreamShape s;
    s.gops = ibbpGroups(2, 12);
    s.gops[1][1].repeatFirstField = 1; // a progressive B frame of the second group lasts three fields
    s.gops[1][1].progressiveFrame = 1;
    writeStreamFile(dir.path / "a.m2v", makeStream(s));
    ParseResult r = parseFile(dir.path / "a.m2v", dir.path / "a.par");
    ASSERT_EQ(r.status, int32_t(0x80001107));
    ASSERT_EQ(r.units.size(), 24u);
    const uint64_t f = 900900;
    // I (2), B (0), B (1): the Bs at 3 and 4 frames, the I at 5; DTS of the I 2 frames.
    EXPECT_EQ(r.units[1].pts, 3 * f);
    EXPECT_EQ(r.units[2].pts, 4 * f);
    EXPECT_EQ(r.units[0].pts, 5 * f);
    EXPECT_EQ(r.units[0].dts, 2 * f);
    EXPECT_EQ(r.units[1].dts, r.units[1].pts);
    EXPECT_EQ(r.units[2].dts, r.units[2].pts);
    EXPECT_EQ(r.units[0].tempRefZeroID, 1u);
    EXPECT_EQ(r.units[13].duration, 1351350u);
    EXPECT_EQ(r.units[13].numberOfFields, 3);
    EXPECT_EQ(r.units[12].gopInfo.gopHeaderID, 2u);
    EXPECT_EQ(r.units[12].gopInfo.gopHeaderFirstPicID, 12u);
    EXPECT_EQ(r.units[12].gopInfo.gopStartPTS, 15 * f);
    EXPECT_EQ(r.units[12].gopInfo.gopDuration, 12 * f + f / 2);
    EXPECT_EQ(r.units[0].gopInfo.seqHeaderOffset, 0u);
    EXPECT_EQ(r.units[0].gopInfo.seqHeaderSize, 12u);
    EXPECT_EQ(r.units[0].gopInfo.seqHeadersFullSize, 22u);
    EXPECT_NE(r.units[23].userData & (1u << 26), 0u); // the end code lies in the last unit
    EXPECT_EQ(r.seqEndCodes, 1u);

    // Without an end code: 0x80001106, still one end counted.
    s.endCode = false;
    writeStreamFile(dir.path / "b.m2v", makeStream(s));
    r = parseFile(dir.path / "b.m2v", dir.path / "b.par");
    EXPECT_EQ(r.status, int32_t(0x80001106));
    EXPECT_EQ(r.units.size(), 24u);
    EXPECT_EQ(r.seqEndCodes, 1u);

    // MPEG-1: every unit two fields, frame pictures.
    StreamShape m1;
    m1.mpeg2 = false;
    m1.width = 352;
    m1.height = 240;
    m1.aspect = 12;
    m1.bitRate = 1150000;
    m1.gops = ibbpGroups(1, 6);
    writeStreamFile(dir.path / "c.m1v", makeStream(m1));
    r = parseFile(dir.path / "c.m1v", dir.path / "c.par");
    ASSERT_EQ(r.units.size(), 6u);
    for (const auto& u : r.units) {
        EXPECT_EQ(u.numberOfFields, 2);
        EXPECT_EQ(u.pictureStructure, 3u);
        EXPECT_EQ(u.repeatField, 0);
    }

    // Field pictures: the second field's DTS follows the first's.
    StreamShape fields;
    fields.gops = {{Pic{1, 0, 0, 1, 1}, Pic{1, 0, 0, 1, 2}, Pic{2, 1, 0, 1, 1}, Pic{2, 1, 0, 1, 2}}};
    writeStreamFile(dir.path / "d.m2v", makeStream(fields));
    r = parseFile(dir.path / "d.m2v", dir.path / "d.par");
    ASSERT_EQ(r.units.size(), 4u);
    EXPECT_EQ(r.units[1].duration, f / 2);
    EXPECT_EQ(r.units[1].dts, r.units[0].dts + r.units[0].duration);

    // Field structures the table refuses, and a rate code outside the table.
    struct Refused {
        bool progressiveSequence;
        Pic pic;
        int rateCode;
    };
    for (const Refused& c : {Refused{true, Pic{1, 0, 0, 1, 3, 1}, 4}, Refused{true, Pic{1, 0, 0, 1, 1, 1}, 4},
                             Refused{false, Pic{1, 0, 1, 1, 3, 0}, 4}, Refused{false, Pic{1, 0, 0, 1, 3, 0}, 8}}) {
        StreamShape bad;
        bad.progressiveSequence = c.progressiveSequence;
        bad.rateCode = c.rateCode;
        bad.gops = {{c.pic}};
        writeStreamFile(dir.path / "e.m2v", makeStream(bad));
        r = parseFile(dir.path / "e.m2v", dir.path / "e.par");
        EXPECT_EQ(r.status, int32_t(0x80001108));
        EXPECT_TRUE(r.units.empty());
    }
}

// ---- Attribute reader: refusals ----

TEST(DVDMPEGVideoAsset, AttributeRefusals)
{
    struct Case {
        const char* name;
        StreamShape shape;
        int32_t version;
        int32_t baseStatus;
        int32_t mpeg2Status;
        int32_t mpeg1Status;
        uint64_t mpeg2Rate = 0; // the rate the MPEG-2 reader gives, when checked
    };
    auto shape = [](int w, int h, int aspect, int rate, bool mpeg2, uint32_t bitRate = 6000000, uint32_t extension = 0) {
        StreamShape s;
        s.width = w;
        s.height = h;
        s.aspect = aspect;
        s.rateCode = rate;
        s.mpeg2 = mpeg2;
        s.bitRate = bitRate;
        s.bitRateExtension = extension;
        s.gops = ibbpGroups(1, 3);
        return s;
    };
    const Case cases[] = {
        {"ntsc", shape(720, 480, 2, 4, true), 1, 0, 0, int32_t(0x80001007)},
        {"pal 16:9", shape(720, 576, 3, 3, true), 1, 0, 0, int32_t(0x80001007)},
        {"rate code 8", shape(720, 480, 2, 8, true), 1, int32_t(0x8000100C), int32_t(0x80001008), int32_t(0x80001007)},
        {"720x480 at 50", shape(720, 480, 2, 6, true), 1, int32_t(0x8000100C), int32_t(0x80001008), int32_t(0x80001007)},
        {"1440x1080 4:3", shape(1440, 1080, 2, 4, true, 15000000), 2, 0, int32_t(0x8000103C), int32_t(0x80001007)},
        {"aspect 1", shape(720, 480, 1, 4, true), 1, 0, int32_t(0x8000103C), int32_t(0x80001007)},
        {"bit rate too high", shape(720, 480, 2, 4, true, 12000000), 1, 0, int32_t(0x8000103B), int32_t(0x80001007)},
        {"mpeg1 ntsc aspect 12", shape(352, 240, 12, 4, false, 1150000), 1, 0, int32_t(0x80001008), 0},
        {"mpeg1 ntsc aspect 8", shape(352, 240, 8, 4, false, 1150000), 1, 0, int32_t(0x80001008), int32_t(0x8000100C)},
        {"mpeg1 bit rate", shape(352, 240, 12, 4, false, 2000000), 1, 0, int32_t(0x80001008), int32_t(0x8000100C)},
        {"declared rate", shape(720, 480, 2, 4, true, 8000000), 1, 0, 0, int32_t(0x80001007), 8000000},
        // The extension's upper bits count: 6 Mbit/s in the header's field, 110.9 Mbit/s in all.
        {"rate past the disc's by its extension", shape(720, 480, 2, 4, true, 6000000, 1), 1, 0,
         int32_t(0x8000103B), int32_t(0x80001007), (uint64_t(1) << 18 | 15000) * 400},
        // The bit-rate field's highest value means a variable rate, and zero none: an MPEG-2 stream counts
        // at the highest rate the disc takes for it (the parse measures it); an MPEG-1 stream is judged at
        // its size over its pictures' duration, here far under the disc's 1 Mbit/s.
        {"mpeg1 variable rate", shape(352, 240, 12, 4, false, 0x3FFFF * 400), 1, 0, int32_t(0x80001008),
         int32_t(0x8000100C)},
        {"mpeg2 field 0x3FFFF", shape(720, 480, 2, 4, true, 0x3FFFF * 400), 1, 0, 0, int32_t(0x80001007), 9800000},
        {"mpeg2 field 0x3FFFF, extension all ones", shape(720, 480, 2, 4, true, 0x3FFFF * 400, 0xFFF), 1, 0, 0,
         int32_t(0x80001007), 9800000},
        {"mpeg2 field 0", shape(720, 480, 2, 4, true, 0), 1, 0, 0, int32_t(0x80001007), 9800000},
        {"mpeg2 field 0x3FFFF on version 2", shape(720, 480, 2, 4, true, 0x3FFFF * 400), 2, 0, 0,
         int32_t(0x80001007), 15000000},
        {"1080 field 0x3FFFF on version 2", shape(1920, 1080, 3, 4, true, 0x3FFFF * 400), 2, 0, 0,
         int32_t(0x80001007), 29400000},
        {"mpeg1 on version 2", shape(352, 240, 12, 4, false, 1150000), 2, int32_t(0x8000100C), int32_t(0x80001008),
         int32_t(0x80001007)},
    };
    M2VTest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir.path / "s.mpv";
        writeStreamFile(path, makeStream(c.shape));
        const QString p = QString::fromStdString(path.string());
        _VideoAttributes base, a2, a1;
        EXPECT_EQ(DVDMPEGVideoAsset::getVideoAttributesFromFile(p, &base, nullptr, c.version), c.baseStatus);
        EXPECT_EQ(DVDMPEG2VideoAsset::getVideoAttributesFromFile(p, &a2, nullptr, c.version), c.mpeg2Status);
        EXPECT_EQ(DVDMPEG1VideoAsset::getVideoAttributesFromFile(p, &a1, nullptr, c.version), c.mpeg1Status);
        if (c.mpeg1Status == 0)
            EXPECT_EQ(a1.aspectRatio, 2); // read as 4:3
        EXPECT_EQ(a2.frameWidth, c.shape.width); // filled for display either way
        if (c.mpeg2Rate != 0)
            EXPECT_EQ(a2.bitRate, c.mpeg2Rate);
    }
    // The base reader's own refusals, a rate code outside any table and the quick check.
    const std::vector<uint8_t> pack = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xC3, 0xF8, 0, 0};
    const std::vector<uint8_t> pes = {0, 0, 1, 0xE0, 0x07, 0xEC, 0x81, 0x80, 0x05, 0x21, 0, 1, 0, 1, 0, 0};
    _VideoAttributes a;
    EXPECT_EQ(DVDMPEGVideoAsset::getVideoAttributesFromBuffer(pack.data(), pack.size(), 16, &a, nullptr, 1),
              int32_t(0x80001021));
    EXPECT_EQ(DVDMPEGVideoAsset::getVideoAttributesFromBuffer(pes.data(), pes.size(), 16, &a, nullptr, 1),
              int32_t(0x80001022));
    StreamShape odd = shape(720, 480, 2, 11, true);
    const auto oddBytes = makeStream(odd);
    EXPECT_EQ(DVDMPEGVideoAsset::getVideoAttributesFromBuffer(oddBytes.data(), oddBytes.size(), oddBytes.size(), &a,
                                                              nullptr, 1),
              int32_t(0x80001006));
    EXPECT_TRUE(DVDMPEGVideoAsset::quickBufferTypeValidation(oddBytes.data(), 16));
    EXPECT_FALSE(DVDMPEGVideoAsset::quickBufferTypeValidation(oddBytes.data(), 15));
    EXPECT_FALSE(DVDMPEGVideoAsset::quickBufferTypeValidation(pack.data(), pack.size()));
    // Sequence header without a group header in the bytes given.
    EXPECT_EQ(DVDMPEGVideoAsset::getVideoAttributesFromBuffer(oddBytes.data(), 30, oddBytes.size(), &a, nullptr, 1),
              int32_t(0x80001006));
}

// ---- The asset: import, parse, record, lookups ----

namespace {
// The project log's lines.
class LogLinesReporter : public OZRAppTextReporter {
public:
    void logString(const QString& text, int32_t log, int32_t) override
    {
        lines << text;
        logs.push_back(log);
    }
    QStringList lines;
    std::vector<int32_t> logs;
};

std::shared_ptr<DVDMPEGVideoAsset> importAsset(ProjectFixture& f, const std::filesystem::path& path)
{
    auto asset = std::dynamic_pointer_cast<DVDMPEGVideoAsset>(
        DVDAsset::createAsset(f.project.get(), f.disk.get(), QString::fromStdString(path.string())));
    if (asset)
        f.disk->createAndAddChildProperty(asset);
    return asset;
}

} // namespace

TEST(DVDMPEGVideoAsset, AParameterHeaderWithoutAFrameRateGoesToTheAssertionLog)
{
    QStringList lines;
    const Platform::LogSink previous = Platform::setLogSink([&lines](const QString& text) { lines << text; });
    _VideoAttributes attributes{};
    attributes.duration = 27000000;
    _VideoParamHeader header{};
    DVDMPEGVideoAsset::initVideoParamHeader(&header, DVDVideoSpec(attributes));
    Platform::setLogSink(previous);
    EXPECT_EQ(header.SMPTE_EndTime, 0u);
    EXPECT_EQ(header.totalPTS, 27000000u);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("TSAssert: <TSAssertionToLog>")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("initVideoParamHeader")) << lines[0].toStdString();
}

TEST(DVDMPEGVideoAsset, AssociationAndRefreshAreTimed)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
    M2VTest::TempDir dir;
    const auto path = dir.path / "timed.m2v";
    ASSERT_EQ(M2VTest::run("ffmpeg -v error -y -f lavfi -i testsrc=size=720x480:rate=30000/1001 -frames:v 12 "
                           "-c:v mpeg2video -g 12 -b:v 5M -aspect 4:3 '" + path.string() + "'"),
              0);
    auto& recorder = QAVAssetPerformanceRecorder::shared();
    const auto count = [&](const char* what) {
        return recorder.info(what, "DVDMPEGVideoAsset").m_numberOfMeasurements;
    };
    const uint64_t associations = count("Associate With File"), refreshes = count("Refresh");
    ProjectFixture f;
    auto asset = importAsset(f, path);
    ASSERT_TRUE(asset);
    EXPECT_EQ(count("Associate With File"), associations + 1);
    EXPECT_TRUE(asset->associateWithFile(QString::fromStdString(path.string())));
    EXPECT_EQ(count("Associate With File"), associations + 2);
    EXPECT_EQ(recorder.info("Associate With File", "DVDMPEGVideoAsset").m_maxFileName.endsWith(".m2v"), true);
    asset->refresh();
    EXPECT_EQ(count("Refresh"), refreshes + 1);
}

TEST(DVDMPEGVideoAsset, ImportParsesAgainstFFprobeAndTouchMakesStale)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
    M2VTest::TempDir dir;
    const auto path = dir.path / "clip.m2v";
    ASSERT_EQ(M2VTest::run("ffmpeg -v error -y -f lavfi -i testsrc=size=720x480:rate=30000/1001 -frames:v 36 "
                           "-c:v mpeg2video -g 12 -bf 2 -b:v 5M -maxrate 8M -bufsize 1835k -aspect 16:9 '" +
                           path.string() + "'"),
              0);
    ProjectFixture f;
    auto asset = importAsset(f, path);
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->getAssetFormat(), DVDAsset::eASSETFORMAT_VIDEO_MPEG2);
    EXPECT_EQ(asset->getVideoAspectRatio(), 3);
    EXPECT_TRUE(asset->isNTSC());
    parseFully(*asset);
    ASSERT_EQ(asset->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
    ASSERT_TRUE(asset->videoInfoRecord());
    const QString par = asset->videoInfoRecord()->getparFilePath();
    EXPECT_TRUE(par.endsWith(".par"));
    EXPECT_TRUE(QFileInfo::exists(par));
    EXPECT_EQ(asset->validateParseInfo(), 0);
    EXPECT_EQ(asset->getVideoTotalFrames(), 36u);
    EXPECT_EQ(asset->getAssetDuration(), 36u * 900900);
    EXPECT_EQ(asset->getInitialDelay(), 3u * 900900);
    const uint64_t groups = asset->getVideoParamHeader()->numGOPHeaders;
    EXPECT_GE(groups, 3u);

    const auto sizes = csv(M2VTest::runCapture("ffprobe -v error -show_packets -show_entries packet=size -of csv=p=0 '" +
                                               path.string() + "'"));
    ASSERT_EQ(sizes.size(), 36u);
    for (uint64_t id = 0; id < 36; ++id) {
        _VideoAccessUnitDescriptor d;
        ASSERT_EQ(asset->getVideoAUDescAtauID(id, &d), 0);
        EXPECT_EQ(fullBytes(d), std::stoull(sizes[id][0]));
    }
    // Lookups by time: exact, inside, beyond the end; groups.
    _VideoAccessUnitDescriptor d;
    for (uint64_t n : {0ull, 1ull, 17ull, 35ull}) {
        ASSERT_EQ(asset->getClosestAU(n * 900900, &d), 0) << n;
        EXPECT_EQ(d.pts, (n + 3) * 900900) << n;
        ASSERT_EQ(asset->getClosestAU(n * 900900 + 450000, &d), 0) << n;
        EXPECT_EQ(d.pts, (n + 3) * 900900) << n;
    }
    ASSERT_EQ(asset->getClosestAU(100 * 900900, &d), 0);
    EXPECT_EQ(d.pts, 38u * 900900);
    ASSERT_EQ(asset->getNthGOPDescriptor(0, &d), 0);
    EXPECT_EQ(d.auID, 0u);
    for (uint64_t n = 1; n <= groups; ++n) {
        ASSERT_EQ(asset->getNthGOPDescriptor(n, &d), 0) << n;
        EXPECT_EQ(d.gopInfo.gopHeaderID, n);
        EXPECT_EQ(d.gopInfo.gopHeaderFirstPicID, d.auID);
        EXPECT_EQ(d.picHeaderOffset >= d.gopInfo.gopHeaderOffset, true);
    }
    EXPECT_EQ(asset->getNthGOPDescriptor(groups + 1, &d), int32_t(0x8000100E));
    _VideoAccessUnitDescriptor first;
    ASSERT_EQ(asset->getClosestAU(0, &first), 0);
    EXPECT_EQ(asset->getPrevDispVideoAUDesc(first.auID), first.auID);
    uint8_t seq[256];
    uint64_t seqSize = sizeof seq;
    ASSERT_EQ(asset->getSequenceHeaderForAUDesc(&first, seq, &seqSize), 0);
    EXPECT_EQ(seq[3], 0xB3);

    // A second asset on the same file reuses the current record without parsing.
    auto again = importAsset(f, path);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->validateParseInfo(), 0);
    EXPECT_EQ(again->videoInfoRecord()->getparFilePath(), par);

    // Touching the file makes the record stale.
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    struct utimbuf times {st.st_atime, st.st_mtime + 5};
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
    EXPECT_EQ(asset->validateParseInfo(), int32_t(0x80001203));
    again.reset();
}

// The scheduler's parse runs on its own thread while the main thread works out clip sizes from the
// asset's attributes: what the parse measured reaches the attributes on the main thread, in its turn, and
// not at all when the asset was pointed at another stream meanwhile.
TEST(DVDMPEGVideoAsset, AParseOnItsThreadHandsWhatItMeasuredToTheMainThread)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
    TestApplication app;
    M2VTest::TempDir dir;
    // A stream of its own for each case: a second import of a stream parsed already reads the record.
    const std::filesystem::path streams[] = {dir.path / "kept.m2v", dir.path / "left.m2v"};
    const auto other = dir.path / "other.m2v";
    for (const auto& [file, frames] : {std::pair{streams[0], 36}, std::pair{streams[1], 36}, std::pair{other, 24}})
        ASSERT_EQ(M2VTest::run("ffmpeg -v error -y -f lavfi -i testsrc=size=720x480:rate=30000/1001 -frames:v " +
                               std::to_string(frames) + " -c:v mpeg2video -g 12 -bf 2 -b:v 5M -maxrate 8M -bufsize 1835k -aspect 16:9 '" +
                               file.string() + "'"),
                  0);
    for (const bool relinked : {false, true}) {
        SCOPED_TRACE(relinked ? "pointed at another stream meanwhile" : "the stream parsed");
        ProjectFixture f;
        auto asset = importAsset(f, streams[relinked ? 1 : 0]);
        ASSERT_TRUE(asset);
        f.disk->clearAllDirtyFlags();
        f.project->clearDirtyFlag();
        const _VideoAttributes before = *asset->getVideoAttributes();
        const _VideoParamHeader headerBefore = *asset->getVideoParamHeader();
        ASSERT_NE(before.duration, 36u * 900900) << "the import already knew the length";
        std::thread parser([&] { parseFully(*asset); });
        parser.join();
        ASSERT_EQ(asset->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
        EXPECT_EQ(*asset->getVideoAttributes(), before) << "the parse thread wrote the attributes";
        EXPECT_EQ(asset->getVideoParamHeader()->endPTS, headerBefore.endPTS) << "the parse thread wrote the header";
        if (relinked)
            ASSERT_TRUE(asset->associateWithFile(QString::fromStdString(other.string())));
        const _VideoAttributes beforeTurn = *asset->getVideoAttributes();
        QCoreApplication::sendPostedEvents();
        if (relinked) {
            EXPECT_EQ(*asset->getVideoAttributes(), beforeTurn) << "another stream's parse was taken over";
            continue;
        }
        EXPECT_EQ(asset->getVideoTotalFrames(), 36u);
        EXPECT_EQ(asset->getAssetDuration(), 36u * 900900);
        EXPECT_EQ(asset->getInitialDelay(), 3u * 900900);
        EXPECT_GT(asset->getVideoAttributes()->bitRate, 0u);
        EXPECT_GE(asset->getVideoParamHeader()->numGOPHeaders, 3u);
        EXPECT_FALSE(f.project->isDirty()) << "the parse's result counted as an edit";
    }
}

// A stream cut off inside its last picture (no end code, slices of its last rows missing) does not
// count that picture: a 200-byte piece of one picture used to import as a whole frame.
// A build waits for a parse on its own thread and then reads the asset: the wait ends once what the parse
// measured is the model's (the main thread's turn), not when the parse thread is done. A worker's own asset
// (made on that thread, in no project's tree, as a build's copy of a file is) takes its parse at once there.
TEST(DVDMPEGVideoAsset, AParseCountsAsEndedOnceItsResultIsTheModels)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
    TestApplication app;
    M2VTest::TempDir dir;
    const std::filesystem::path streams[] = {dir.path / "waited.m2v", dir.path / "own.m2v"};
    for (const auto& file : streams)
        ASSERT_EQ(M2VTest::run("ffmpeg -v error -y -f lavfi -i testsrc=size=720x480:rate=30000/1001 -frames:v 36 "
                               "-c:v mpeg2video -g 12 -bf 2 -b:v 5M -maxrate 8M -bufsize 1835k -aspect 16:9 '" +
                               file.string() + "'"),
                  0);
    {
        ProjectFixture f;
        auto asset = importAsset(f, streams[0]);
        ASSERT_TRUE(asset);
        std::thread parser([&] { parseFully(*asset); });
        parser.join();
        ASSERT_EQ(asset->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
        std::atomic<bool> waited{false};
        int32_t status = -1;
        uint64_t framesSeen = 0;
        std::thread build([&] {
            status = asset->waitUntilParsed(std::chrono::seconds(60));
            framesSeen = asset->getVideoTotalFrames();
            waited = true;
        });
        // The main thread has not had its turn: the wait goes on however long it is given.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(waited.load()) << "the wait ended before the parse's result was the model's";
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!waited.load() && std::chrono::steady_clock::now() < limit)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        build.join();
        EXPECT_EQ(status, 0);
        EXPECT_EQ(framesSeen, 36u) << "the build read the asset before the parse's result";
    }
    {
        uint64_t frames = 0;
        int32_t state = -1;
        std::thread worker([&] {
            const std::shared_ptr<DVDProject> own = DVDProject::createProject();
            own->getDataDispatcher()->setBroadcastDisabled(true);
            auto asset = DVDAsset::createAsset(own.get(), nullptr, QString::fromStdString(streams[1].string()));
            if (!asset)
                return;
            parseFully(*asset);
            state = asset->getParsingState();
            frames = std::static_pointer_cast<DVDVideoAsset>(asset)->getVideoTotalFrames();
        });
        worker.join();
        EXPECT_EQ(state, DVDAsset::ePARSESTATE_PARSED);
        EXPECT_EQ(frames, 36u) << "the worker's own asset waited for the main thread";
        QCoreApplication::sendPostedEvents();
    }
}

TEST(DVDMPEGVideoAsset, AnIncompleteLastPictureIsNotCounted)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
    M2VTest::TempDir dir;
    const auto whole = dir.path / "whole.m2v";
    ASSERT_EQ(M2VTest::run("ffmpeg -v error -y -f lavfi -i testsrc=size=720x480:rate=30000/1001 -frames:v 3 "
                           "-c:v mpeg2video -g 3 -bf 0 -b:v 5M '" + whole.string() + "'"),
              0);
    const std::vector<uint8_t> bytes = M2VTest::readFile(whole);
    ASSERT_EQ(parseFile(whole, dir.path / "whole.par").units.size(), 3u);
    // Where the last picture starts.
    size_t lastPicture = 0;
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == 0)
            lastPicture = i;
    ASSERT_GT(lastPicture, 0u);
    const struct {
        const char* name;
        size_t size;
        size_t pictures;
    } cases[] = {
        // The stream's one group is left out with its cut picture: only whole groups play.
        {"cut in the middle of the last picture", lastPicture + (bytes.size() - lastPicture) / 2, 0},
        {"only the end code missing", bytes.size() - 4, 3},
        {"200 bytes of the first picture", 200, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir.path / "cut.m2v";
        writeStreamFile(path, std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(c.size)));
        const ParseResult r = parseFile(path, dir.path / "cut.par");
        EXPECT_EQ(r.status, int32_t(0x80001106));
        EXPECT_EQ(r.units.size(), c.pictures);
    }
    // The 200-byte piece through the import: no frame.
    const auto piece = dir.path / "piece.m2v";
    writeStreamFile(piece, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 200));
    ProjectFixture f;
    auto asset = importAsset(f, piece);
    if (asset) {
        parseFully(*asset);
        EXPECT_EQ(asset->getVideoTotalFrames(), 0u);
    }
}

// A stream cut off inside a group keeps its whole groups and says what it left out: every group the
// asset offers has its pictures (the compiler asks for each), and as many pictures as ffprobe counts
// before the last group's first picture.
TEST(DVDMPEGVideoAsset, AStreamCutInsideAGroupKeepsItsWholeGroupsAndSaysSo)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
    M2VTest::TempDir dir;
    const auto whole = dir.path / "feature.m2v";
    ASSERT_EQ(M2VTest::run("ffmpeg -v error -y -f lavfi -i testsrc=size=720x480:rate=30000/1001 -frames:v 148 "
                           "-c:v mpeg2video -g 15 -bf 2 -b:v 5M -maxrate 8M -bufsize 1835k -aspect 4:3 '" +
                           whole.string() + "'"),
              0);
    const std::vector<uint8_t> bytes = M2VTest::readFile(whole);
    size_t lastGroup = 0;
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == 0xB8)
            lastGroup = i;
    ASSERT_GT(lastGroup, 0u);
    // 5 KB into the last group (inside its first picture), and most of the way through it.
    for (const size_t cut : {lastGroup + 5000, lastGroup + (bytes.size() - lastGroup) * 3 / 4}) {
        SCOPED_TRACE(cut - lastGroup);
        const auto path = dir.path / "cut.m2v";
        writeStreamFile(path, std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut)));
        // ffprobe's packets in coding order: the whole groups end before the last key frame.
        const auto flags = csv(M2VTest::runCapture("ffprobe -v error -show_packets -show_entries packet=flags -of "
                                                   "csv=p=0 '" + path.string() + "'"));
        size_t wholeGroupPictures = 0;
        for (size_t i = 0; i < flags.size(); ++i)
            if (!flags[i].empty() && flags[i][0].find('K') != std::string::npos)
                wholeGroupPictures = i;
        ASSERT_GT(wholeGroupPictures, 100u);

        OZR::start();
        auto reporter = std::make_shared<LogLinesReporter>();
        OZR::theContext()->setTextReporter(reporter);
        {
            ProjectFixture f;
            auto asset = importAsset(f, path);
            ASSERT_TRUE(asset);
            parseFully(*asset);
            ASSERT_EQ(asset->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
            EXPECT_EQ(asset->getVideoTotalFrames(), wholeGroupPictures);
            EXPECT_EQ(asset->getAssetDuration(), wholeGroupPictures * 900900);
            const uint64_t groups = asset->getVideoParamHeader()->numGOPHeaders;
            for (uint64_t n = 1; n <= groups; ++n) {
                _VideoAccessUnitDescriptor d, last;
                ASSERT_EQ(asset->getNthGOPDescriptor(n, &d), 0) << n;
                EXPECT_EQ(asset->getVideoAUDescAtauID(d.auID + d.gopInfo.gopSize - 1, &last), 0) << n;
            }
        }
        OZR::stop();
        ASSERT_EQ(reporter->lines.size(), 1);
        EXPECT_TRUE(reporter->lines[0].contains("\"cut.m2v\" is cut off inside a group of pictures: it is used up to "
                                                + QString::number(wholeGroupPictures * 900900 / 27000000.0, 'f', 3)))
            << reporter->lines[0].toStdString();
        // Into the transcript that keeps an import's lines (the application's own target reaches no window).
        EXPECT_EQ(reporter->logs[0], DVDDialogManagerInterface::kImportLog);
    }
}

TEST(DVDMPEGVideoAsset, ReadsBlankExactlyTheUserDataBlock)
{
    M2VTest::TempDir dir;
    StreamShape s;
    s.gops = ibbpGroups(2, 6);
    const std::string marker = "KAVRO_MARKER_INFO 1.0\n1\n00:00:00:00 Chapter\n";
    s.userData.assign(marker.begin(), marker.end());
    const auto bytes = makeStream(s);
    const auto path = dir.path / "markers.m2v";
    writeStreamFile(path, bytes);
    ProjectFixture f;
    auto asset = importAsset(f, path);
    ASSERT_TRUE(asset);
    // Sequence header (12) and extension (10), then the user data up to the group header.
    EXPECT_EQ(asset->getUserDataFileOffset(), 22u);
    EXPECT_EQ(asset->getUserDataSize(), 4u + marker.size());
    EXPECT_EQ(asset->getMarkerInfoFileOffset(), 26u);
    EXPECT_EQ(asset->getUserDataSizeForMarkerInfo(), marker.size());
    std::vector<uint8_t> text(marker.size());
    EXPECT_EQ(asset->readUserDataForMarkerInfo(text.data(), text.size()), marker.size());
    EXPECT_EQ(std::string(text.begin(), text.end()), marker);

    for (uint64_t from : {0ull, 10ull, 24ull, 30ull}) {
        std::vector<uint8_t> got(120, 0xEE);
        uint64_t n = 0;
        ASSERT_EQ(asset->readStream(got.data(), got.size(), from, &n), 0);
        for (uint64_t i = 0; i < got.size(); ++i) {
            const uint64_t pos = from + i;
            const bool inBlock = pos >= 22 && pos < 22 + 4 + marker.size();
            EXPECT_EQ(got[i], inBlock ? 0 : bytes[pos]) << "byte " << pos;
        }
    }
}

TEST(DVDVideoAsset, SnappingAnglesAndCodedReads)
{
    M2VTest::TempDir dir;
    ProjectFixture f;
    auto make = [&](const char* name, const StreamShape& s) {
        writeStreamFile(dir.path / name, makeStream(s));
        auto asset = importAsset(f, dir.path / name);
        EXPECT_TRUE(asset);
        if (asset)
            parseFully(*asset);
        return asset;
    };
    StreamShape s12;
    s12.gops = ibbpGroups(3, 12);
    StreamShape s15;
    s15.gops = ibbpGroups(3, 15);
    StreamShape slow = s12; // same group sizes, one picture of each group lasting three fields
    for (auto& gop : slow.gops) {
        gop[1].repeatFirstField = 1;
        gop[1].progressiveFrame = 1;
    }
    auto a = make("a.m2v", s12);
    auto b = make("b.m2v", s12);
    auto c = make("c.m2v", s15);
    auto d = make("d.m2v", slow);
    ASSERT_TRUE(a && b && c && d);
    ASSERT_EQ(a->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
    const uint64_t f1 = 900900, gop = 12 * f1;

    // Snapping (asset times).
    struct Snap {
        uint64_t time;
        int mode;
        bool force;
        bool includeEnd;
        bool ok;
        uint64_t result;
    };
    for (const Snap& sn : {Snap{2 * f1, 0, false, false, true, 0}, Snap{7 * f1, 0, false, false, true, gop},
                           Snap{gop + 7 * f1, 0, false, false, true, 2 * gop},
                           Snap{2 * gop + 7 * f1, 0, false, false, false, 0},
                           Snap{2 * gop + 7 * f1, 0, false, true, true, 3 * gop},
                           Snap{gop, 1, false, false, true, gop}, Snap{gop, 1, true, false, true, 2 * gop},
                           Snap{gop + f1, 1, false, false, true, 2 * gop}, Snap{2 * gop + f1, 1, false, false, false, 0},
                           Snap{2 * gop + f1, 1, false, true, true, 3 * gop}, Snap{gop + 5 * f1, -1, false, false, true, gop},
                           Snap{gop, -1, true, false, true, 0}, Snap{0, -1, true, false, true, 0}}) {
        uint64_t t = sn.time;
        EXPECT_EQ(a->adjustSCRToGOP(&t, sn.mode, sn.force, sn.includeEnd), sn.ok) << sn.time << " mode " << sn.mode;
        EXPECT_EQ(t, sn.ok ? sn.result : sn.time) << sn.time << " mode " << sn.mode;
    }
    EXPECT_EQ(a->getVideoGopIDAtScr(gop + 1, true), 2u);
    EXPECT_EQ(a->getVideoGopIDAtScr(3 * gop, true), 4u);
    EXPECT_EQ(a->getVideoGopIDAtScr(3 * gop, false), 0u);

    // Angles.
    uint64_t last = 0;
    EXPECT_EQ(a->isAngleCompatible(b.get(), 0, 3 * gop, 0, 3 * gop, false, &last), 0u);
    EXPECT_EQ(a->isAngleCompatible(b.get(), gop, 2 * gop, gop, 2 * gop), 0u);
    EXPECT_EQ(a->isAngleCompatible(b.get(), 0, 2 * gop + f1, 0, 2 * gop + f1), 0x80001014u); // out-point inside a GOP
    EXPECT_EQ(a->isAngleCompatible(c.get(), 0, 3 * gop, 0, 3 * gop, false, &last), 0x80001014u);
    EXPECT_EQ(last, 0u);
    EXPECT_EQ(a->isAngleCompatible(d.get(), 0, 3 * gop, 0, d->getAssetDuration()), 0x80001016u);
    EXPECT_EQ(a->isAngleCompatible(nullptr, 0, gop, 0, gop), 0x80001014u);

    // Decode-time lookups and coded reads.
    _VideoAccessUnitDescriptor unit;
    ASSERT_EQ(a->getVideoAUDescAtDts(2 * f1, &unit), 0);
    EXPECT_EQ(unit.auID, 0u);
    ASSERT_EQ(a->getVideoAUDescAtDts(5 * f1 + 10, &unit), 0);
    EXPECT_EQ(unit.auID, 3u);
    std::vector<uint8_t> buffer(64 * 1024);
    uint64_t to = 2 * f1 + 3 * f1, got = 0, next = 0;
    ASSERT_EQ(a->readVideoData(buffer.data(), buffer.size(), 2 * f1, &to, &got, &next), 0);
    EXPECT_EQ(next, 2u);
    EXPECT_EQ(to, 5 * f1);
    const auto bytes = M2VTest::readFile(dir.path / "a.m2v");
    _VideoAccessUnitDescriptor u2;
    ASSERT_EQ(a->getVideoAUDescAtauID(2, &u2), 0);
    ASSERT_EQ(got, u2.picHeaderOffset + u2.size);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + long(got), bytes.begin()));
    to = 5 * f1;
    EXPECT_EQ(a->readVideoData(buffer.data(), 16, 2 * f1, &to, &got, &next), int32_t(0x80001019));
    EXPECT_EQ(got, 0u);
    to = 2 * f1;
    EXPECT_EQ(a->readVideoData(buffer.data(), buffer.size(), 2 * f1, &to, &got, &next), int32_t(0x80001027));
    // The last unit holds the end code, which reads leave out.
    const uint64_t lastID = a->getVideoTotalFrames() - 1;
    ASSERT_EQ(a->getVideoAUDescAtauID(lastID, &unit), 0);
    uint64_t at = lastID, target = unit.dts + 10 * f1;
    EXPECT_NE(a->readVideoData(buffer.data(), buffer.size(), &at, unit.dts - unit.duration, &target, &got), 0);
    EXPECT_EQ(got, unit.picHeaderOffset + unit.size - unit.offset - 4);

    // The file cut inside the third picture under the parsed asset: both reads fail as short reads
    // (0x80001011) with the bytes that were there, rather than answer success for part of the range.
    std::filesystem::resize_file(dir.path / "a.m2v", u2.picHeaderOffset + 1);
    to = 5 * f1;
    EXPECT_EQ(a->readVideoData(buffer.data(), buffer.size(), 2 * f1, &to, &got, &next), int32_t(0x80001011));
    EXPECT_EQ(got, u2.picHeaderOffset + 1);
    at = 0;
    target = 10 * f1;
    EXPECT_EQ(a->readVideoData(buffer.data(), buffer.size(), &at, 0, &target, &got), int32_t(0x80001011));
    EXPECT_LE(got, u2.picHeaderOffset + 1);
}

TEST(MPEGVideoParser, RandomlyCorruptedStreamsNeverCrash)
{
    M2VTest::TempDir dir;
    StreamShape s;
    s.gops = ibbpGroups(4, 12);
    const auto clean = makeStream(s);
    std::vector<uint8_t> ffmpegMade;
    if (M2VTest::haveFFmpeg() &&
        M2VTest::run("ffmpeg -v error -y -f lavfi -i testsrc=size=352x240:rate=30000/1001 -frames:v 30 -c:v mpeg2video "
                     "-g 12 '" + (dir.path / "src.m2v").string() + "'") == 0)
        ffmpegMade = M2VTest::readFile(dir.path / "src.m2v");
    std::mt19937 random(36);
    for (int round = 0; round < 60; ++round) {
        std::vector<uint8_t> bytes = (round % 2 || ffmpegMade.empty()) ? clean : ffmpegMade;
        std::uniform_int_distribution<size_t> at(0, bytes.size() - 1);
        const int flips = 1 + int(random() % 40);
        for (int i = 0; i < flips; ++i)
            bytes[at(random)] = uint8_t(random());
        if (round % 3 == 0)
            bytes.resize(at(random));
        if (round % 7 == 0) // start codes in odd places
            for (int i = 0; i < 10; ++i) {
                const size_t p = at(random) % std::max<size_t>(1, bytes.size() - 4);
                bytes[p] = 0;
                bytes[p + 1] = 0;
                bytes[p + 2] = 1;
                bytes[p + 3] = uint8_t(0xB3 + random() % 6);
            }
        writeStreamFile(dir.path / "x.m2v", bytes);
        const ParseResult r = parseFile(dir.path / "x.m2v", dir.path / "x.par");
        // A forged sequence header whose fields differ from the first one's changes the stream's shape.
        EXPECT_TRUE(r.status == int32_t(0x80001106) || r.status == int32_t(0x80001107) ||
                    r.status == int32_t(0x80001108) || r.status == kMPEGVideoShapeChanged)
            << "round " << round << " status " << std::hex << r.status;
        // An asset on the damaged file either refuses it or parses it to an answer.
        ProjectFixture f;
        auto asset = importAsset(f, dir.path / "x.m2v");
        if (asset) {
            parseFully(*asset);
            _VideoAccessUnitDescriptor d;
            asset->getClosestAU(asset->getAssetDuration() / 2, &d);
            asset->getNthGOPDescriptor(2, &d);
        }
    }
}

namespace {
// Bytes that hold no start code (no zero byte at all), the same in every run.
std::vector<uint8_t> damageGarbage(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes)
        b = uint8_t(1 + random() % 255);
    return bytes;
}

// The auIDs of the units the parse marked damaged.
std::vector<uint64_t> damagedUnits(const ParseResult& r)
{
    std::vector<uint64_t> ids;
    for (const auto& u : r.units)
        if (u.userData & kMPEGVideoUnitDamaged)
            ids.push_back(u.auID);
    return ids;
}

// The byte positions of the start codes `code` in bytes, in order.
std::vector<size_t> startCodesOf(const std::vector<uint8_t>& bytes, uint8_t code)
{
    std::vector<size_t> at;
    for (size_t i = 0; i + 3 < bytes.size(); ++i)
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == code)
            at.push_back(i);
    return at;
}
} // namespace

TEST(MPEGVideoParser, MarksThePicturesItFindsDamagedAndNoOthers)
{
    M2VTest::TempDir dir;
    const auto parse = [&](const std::vector<uint8_t>& bytes) {
        writeStreamFile(dir.path / "d.m2v", bytes);
        return parseFile(dir.path / "d.m2v", dir.path / "d.par");
    };
    // Hand-made groups: a token slice in every row. Picture n's start is the n-th picture start code.
    StreamShape s;
    s.gops = ibbpGroups(2, 12);
    const std::vector<uint8_t> clean = makeStream(s);
    const std::vector<size_t> pictures = startCodesOf(clean, 0x00);
    ASSERT_EQ(pictures.size(), 24u);
    EXPECT_TRUE(damagedUnits(parse(clean)).empty());

    // 200 KB inside picture 5's first slice; between picture 7 and 8 (its last slice grows); picture
    // 9 without its last two rows; picture 11 with two slices in the wrong order.
    const auto sliceOf = [&](size_t picture, uint8_t row) {
        for (size_t at : startCodesOf(clean, row))
            if (at > pictures[picture])
                return at;
        return size_t(0);
    };
    std::vector<uint8_t> inserted = clean;
    inserted.insert(inserted.begin() + std::ptrdiff_t(sliceOf(5, 1) + 10), 200000, 0x5A);
    std::vector<uint8_t> between = clean;
    const std::vector<uint8_t> garbage = damageGarbage(200000, 229);
    between.insert(between.begin() + std::ptrdiff_t(pictures[8]), garbage.begin(), garbage.end());
    std::vector<uint8_t> shortOfRows = clean;
    const size_t rows = 30; // 480 lines of an interlaced sequence: 30 rows of macroblocks
    shortOfRows.erase(shortOfRows.begin() + std::ptrdiff_t(sliceOf(9, rows - 1)),
                      shortOfRows.begin() + std::ptrdiff_t(pictures[10]));
    std::vector<uint8_t> reordered = clean;
    {
        const size_t a = sliceOf(11, 2), b = sliceOf(11, 3), c = sliceOf(11, 4);
        std::vector<uint8_t> second(clean.begin() + std::ptrdiff_t(a), clean.begin() + std::ptrdiff_t(b));
        std::vector<uint8_t> third(clean.begin() + std::ptrdiff_t(b), clean.begin() + std::ptrdiff_t(c));
        std::copy(third.begin(), third.end(), reordered.begin() + std::ptrdiff_t(a));
        std::copy(second.begin(), second.end(), reordered.begin() + std::ptrdiff_t(a + third.size()));
    }
    const struct {
        const char* what;
        const std::vector<uint8_t>& bytes;
        std::vector<uint64_t> damaged;
    } rows_[] = {
        {"garbage inside a slice", inserted, {5}},
        {"garbage between two pictures", between, {7}},
        {"the last rows lost", shortOfRows, {9}},
        {"slices out of order", reordered, {11}},
    };
    for (const auto& row : rows_) {
        SCOPED_TRACE(row.what);
        const ParseResult r = parse(row.bytes);
        EXPECT_EQ(r.units.size(), 24u);
        EXPECT_EQ(damagedUnits(r), row.damaged);
    }

    // MPEG-1 slices may run on over rows: one slice per picture is whole.
    StreamShape m1;
    m1.mpeg2 = false;
    m1.width = 352;
    m1.height = 240;
    m1.gops = ibbpGroups(1, 6);
    std::vector<uint8_t> oneSlice = makeStream(m1);
    for (uint8_t row = 15; row >= 2; --row)
        for (size_t at : startCodesOf(oneSlice, row))
            oneSlice[at + 3] = 0x5A, oneSlice[at + 2] = 0x5A; // no longer a start code
    EXPECT_TRUE(damagedUnits(parse(oneSlice)).empty());
}

TEST(MPEGVideoParser, FindsNoDamageInWholeStreamsAndTheGarbageFFmpegStumblesOn)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
    M2VTest::TempDir dir;
    const struct {
        const char* name;
        const char* source;
        const char* options;
    } streams[] = {
        {"ntsc-interlaced", "testsrc2=size=720x480:rate=30000/1001", "-c:v mpeg2video -g 15 -bf 2 -flags +ilme+ildct -top 1 -b:v 8M -maxrate 9M -bufsize 1835k"},
        {"pal-progressive-busy", "testsrc2=size=720x576:rate=25,noise=alls=30:allf=t", "-c:v mpeg2video -g 12 -b:v 9M -maxrate 9.8M -bufsize 1835k"},
        {"hd-1080i", "testsrc2=size=1920x1080:rate=30000/1001", "-c:v mpeg2video -g 15 -flags +ilme+ildct -top 1 -b:v 25M -maxrate 30M -bufsize 7M"},
        {"mpeg1", "testsrc2=size=352x240:rate=30000/1001", "-c:v mpeg1video -g 15 -b:v 1.15M"},
        {"intra-only-high-rate", "testsrc2=size=720x480:rate=30000/1001,noise=alls=60:allf=t", "-c:v mpeg2video -g 1 -q:v 1 -qmin 1"},
    };
    for (const auto& c : streams) {
        SCOPED_TRACE(c.name);
        const auto path = dir.path / (std::string(c.name) + ".m2v");
        ASSERT_EQ(M2VTest::run(std::string("ffmpeg -v error -y -f lavfi -i ") + c.source + " -frames:v 30 " + c.options +
                               " -f mpeg2video '" + path.string() + "'"),
                  0);
        const ParseResult r = parseFile(path, dir.path / (std::string(c.name) + ".par"));
        EXPECT_FALSE(r.units.empty());
        EXPECT_TRUE(damagedUnits(r).empty());
    }

    // 200 KB of garbage in the middle of a stream: ffmpeg's decoder reports errors, and the parser
    // marks the picture the garbage landed in, and only that one.
    const auto whole = dir.path / "ntsc-interlaced.m2v";
    std::vector<uint8_t> bytes = M2VTest::readFile(whole);
    const std::vector<size_t> pictures = startCodesOf(bytes, 0x00);
    ASSERT_GT(pictures.size(), 20u);
    const size_t middle = bytes.size() / 2;
    const size_t holder = size_t(std::upper_bound(pictures.begin(), pictures.end(), middle) - pictures.begin()) - 1;
    const std::vector<uint8_t> garbage = damageGarbage(200000, 200);
    bytes.insert(bytes.begin() + std::ptrdiff_t(middle), garbage.begin(), garbage.end());
    const auto damaged = dir.path / "damaged.m2v";
    writeStreamFile(damaged, bytes);
    EXPECT_FALSE(M2VTest::runCapture("ffmpeg -v error -i '" + damaged.string() + "' -f null - 2>&1").empty());
    const ParseResult r = parseFile(damaged, dir.path / "damaged.par");
    EXPECT_EQ(r.units.size(), pictures.size());
    EXPECT_EQ(damagedUnits(r), std::vector<uint64_t>{holder});
}

namespace {
class EncodingAsset : public DVDVideoAsset {
public:
    bool assetNeedsEncoding() override { return true; }
    void createNewPathForEncFile() override { setAssetEncodedPath(QStringLiteral("/nonexistent/") + getName() + ".m2v"); }
    void startBackEncoding() override { ++backEncodes; }
    int backEncodes = 0;
};

class FakeEncoder : public DVDVideoAssetEncoder {
public:
    int32_t encode(DVDAsset* asset, const QString& destination, const Progress& progress) override
    {
        destinations.push_back(destination);
        for (uint32_t p = 10; p <= 100; p += 10) {
            if (onProgress)
                onProgress(asset, p);
            if (progress(p) != 0)
                return -128;
        }
        return 0;
    }
    void stopBackgroundEncode(DVDAsset* asset) override
    {
        stopped.push_back(asset);
        fileExistedAtStop = QFile::exists(asset->getAssetEncodedPath());
    }
    std::function<void(DVDAsset*, uint32_t)> onProgress;
    std::vector<DVDAsset*> stopped;
    std::vector<QString> destinations;
    bool fileExistedAtStop = false;
};
} // namespace

TEST(DVDVideoAsset, ForegroundEncodeCancelsOnlyItselfAndDeleteStopsFirst)
{
    ProjectFixture f;
    auto a = std::make_shared<EncodingAsset>();
    auto b = std::make_shared<EncodingAsset>();
    ASSERT_TRUE(a->init(f.project.get(), "a", f.disk.get(), QString(), "MPEG-2", 2));
    ASSERT_TRUE(b->init(f.project.get(), "b", f.disk.get(), QString(), "MPEG-2", 2));
    auto encoder = std::make_shared<FakeEncoder>();
    DVDVideoAsset::setEncoder(encoder);

    // Cancelling b while a encodes leaves a's encode alone.
    encoder->onProgress = [&](DVDAsset*, uint32_t p) {
        if (p == 50)
            b->cancelForeEncoding();
    };
    EXPECT_EQ(a->startForeEncoding(), 0);
    EXPECT_TRUE(a->getAssetIsEncoded());
    EXPECT_EQ(a->getPercentEncoded(), 100u);
    EXPECT_EQ(a->backEncodes, 0);
    // An asset that named no output file makes one first, and the encoder writes there.
    EXPECT_EQ(encoder->destinations, std::vector<QString>{"/nonexistent/a.m2v"});

    encoder->onProgress = [&](DVDAsset* asset, uint32_t p) {
        if (p == 50 && asset == b.get())
            b->cancelForeEncoding();
    };
    // Cancelling b's own encode stops it: not encoded, and handed to the background encoder.
    EXPECT_EQ(b->startForeEncoding(), DVDVideoAsset::kForeEncodingCancelled);
    EXPECT_FALSE(b->getAssetIsEncoded());
    EXPECT_EQ(b->backEncodes, 1);

    // Encoder percentages on top of what was already encoded.
    b->setInitialEncoded(40);
    b->setPercentEncodedFromEncoder(50);
    EXPECT_EQ(b->getPercentEncoded(), 70u);
    b->setPercentEncodedFromEncoder(100);
    EXPECT_EQ(b->getPercentEncoded(), 100u);

    // Deleting encoded material during a background encode stops that encode while its file still exists.
    M2VTest::TempDir dir;
    const QString encoded = QString::fromStdString((dir.path / "enc.m2v").string());
    writeStreamFile(dir.path / "enc.m2v", {1, 2, 3});
    // The side file the encoder writes at once beside its stream: what marks the file as the program's.
    writeStreamFile(dir.path / "enc.m2v.rsrc", {1});
    b->setAssetEncodedPath(encoded);
    b->setIsAssetEncodingInProgress(true);
    b->deleteEncodedMaterial();
    ASSERT_EQ(encoder->stopped.size(), 1u);
    EXPECT_EQ(encoder->stopped[0], b.get());
    EXPECT_TRUE(encoder->fileExistedAtStop);
    EXPECT_FALSE(QFile::exists(encoded));
    EXPECT_FALSE(b->getIsAssetEncodingInProgress());
    DVDVideoAsset::setEncoder(nullptr);
}

TEST(DVDVideoAsset, AttributeAnswers)
{
    ProjectFixture f;
    auto a = std::make_shared<EncodingAsset>();
    ASSERT_TRUE(a->init(f.project.get(), "a", f.disk.get(), QString(), "MPEG-2", 2));
    _VideoAttributes attr;
    attr.aspectRatio = 2;
    attr.startTimeCode = 1000;
    a->getVideoSpec()->setAttributes(attr);
    const QSizeF wide = a->aspectRatioAdjustedSizeForSize(QSizeF(200, 100));
    EXPECT_NEAR(wide.width(), 133.333, 0.01);
    EXPECT_EQ(wide.height(), 100);
    EXPECT_EQ(a->aspectRatioAdjustedSizeForSize(QSizeF(100, 200)), QSizeF(100, 75));
    uint64_t out = 77;
    EXPECT_EQ(a->getVideoAbsoluteTimeInTime(500, &out), 0);
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(a->getVideoAbsoluteTimeInTime(1500, &out), 0);
    EXPECT_EQ(out, 500u);
    EXPECT_EQ(a->getVideoTapeTimeInTime(500, &out), 0);
    EXPECT_EQ(out, 1500u);
    uint8_t buffer[4];
    uint64_t size = 4;
    _VideoAccessUnitDescriptor d;
    d.gopInfo.seqHeaderSize = 12;
    EXPECT_EQ(a->getSequenceHeaderForAUDesc(&d, buffer, &size), int32_t(0x80001019));
    EXPECT_EQ(a->getSequenceHeaderForAUDesc(nullptr, buffer, &size), int32_t(0x80001000));
}

// A stream's attributes are the model's: changed off the main thread they are reported like any change of the
// model there; a copy of them is a plain value that any thread may change.
TEST(DVDVideoAsset, AChangeOfTheStreamAttributesOffTheMainThreadIsReported)
{
    TestApplication app;
    ProjectFixture f;
    auto asset = std::make_shared<EncodingAsset>();
    ASSERT_TRUE(asset->init(f.project.get(), "a", f.disk.get(), QString(), "MPEG-2", 2));
    QStringList lines;
    const bool strict = Platform::ThreadCheck::isStrict();
    Platform::ThreadCheck::setStrict(false);
    const Platform::LogSink previous = Platform::setLogSink([&lines](const QString& text) { lines << text; });
    std::thread([&] {
        DVDVideoSpec copy(*asset->getVideoSpec());
        copy.setTotalFrames(7);
    }).join();
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
    std::thread([&] { asset->getVideoSpec()->setTotalFrames(7); }).join();
    asset->getVideoSpec()->setTotalFrames(8);
    Platform::setLogSink(previous);
    Platform::ThreadCheck::setStrict(strict);
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("stream attributes off the main thread"))) << lines[0].toStdString();
}
