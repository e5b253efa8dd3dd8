// The input lists: the stream due first, the deadline spread over streams due together, the defaults
// of missing streams and the subpicture list's earliest waiting unit.
#include "HDDVDMuxer/DVDInputStreamList.h"
#include "HDDVDMuxer/HDMuxerDefs.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A stream with a set deadline, buffer answer and current unit.
class FakeStream : public CDVDInputStream {
public:
    FakeStream(double deadline, bool space, uint64_t pts = 0, uint32_t size = 0) : CDVDInputStream(nullptr), m_deadline(deadline), m_space(space)
    {
        if (size) {
            auto* unit = new CAUDesc();
            unit->Main().isAudio = kAUDescAudio;
            unit->SetPTS(pts);
            unit->SetCurrSize(size);
            GetReaderInfoObj()->SetCurrAUDesc(unit);
            m_pCurrAUDesc = unit;
        }
    }
    double CalculateDeadline() override { return m_deadline; }
    bool IsBufSpaceAvailable(double) override
    {
        ++asked;
        return m_space;
    }
    int32_t UpdateNextPacketCycle(uint64_t bytes, double) override
    {
        received = bytes;
        return 0;
    }
    bool IsMediaProcessingDone() override { return done; }

    int asked = 0;
    uint64_t received = 0;
    bool done = false;

private:
    double m_deadline;
    bool m_space;
};

TEST(HDMuxInputListTest, ScanNextMediaPoolPicksTheEarliestStreamWithRoom)
{
    struct Row {
        const char* what;
        std::vector<std::pair<double, bool>> streams;
        double best;
        uint16_t index;
    } rows[] = {
        {"no room anywhere", {{100, false}, {50, false}}, kHDMuxNoTime, 64},
        {"empty list", {}, kHDMuxNoTime, 64},
        {"earliest with room", {{300, true}, {100, true}, {200, true}}, 100, 1},
        {"earliest has no room", {{300, true}, {100, false}, {200, true}}, 200, 2},
        {"tie keeps the first", {{100, true}, {100, true}}, 100, 0},
    };
    for (const Row& row : rows) {
        CDVDInputStreamList list;
        for (const auto& [deadline, space] : row.streams)
            list.Add(new FakeStream(deadline, space));
        uint16_t index = 0;
        EXPECT_EQ(list.ScanNextMediaPool(0, index), row.best) << row.what;
        EXPECT_EQ(index, row.index) << row.what;
    }
    // A stream is only asked for room when its deadline beats the best so far.
    CDVDInputStreamList list;
    auto* early = new FakeStream(10, true);
    auto* late = new FakeStream(20, true);
    list.Add(early);
    list.Add(late);
    uint16_t index = 0;
    list.ScanNextMediaPool(0, index);
    EXPECT_EQ(early->asked, 1);
    EXPECT_EQ(late->asked, 0);
}

TEST(HDMuxInputListTest, UpdateNextPacketCycleSpreadsTheBytesDueTogether)
{
    struct Row {
        const char* what;
        std::vector<std::pair<uint64_t, uint32_t>> units; // PTS, remaining size
        std::vector<uint64_t> received;
    } rows[] = {
        {"three due together", {{0, 2000}, {0, 1500}, {0, 500}}, {12000, 10500, 10000}},
        {"within one frame", {{0, 2000}, {900900, 1500}, {0, 500}}, {12000, 10500, 10000}},
        {"one frame and a tick later is not counted", {{0, 2000}, {900901, 1500}, {0, 500}}, {10500, 10500, 10000}},
    };
    for (const Row& row : rows) {
        CDVDInputStreamList list(false);
        std::vector<std::unique_ptr<FakeStream>> streams;
        for (const auto& [pts, size] : row.units) {
            streams.push_back(std::make_unique<FakeStream>(0, true, pts, size));
            list.Add(streams.back().get());
        }
        EXPECT_EQ(list.UpdateNextPacketCycle(10000, 0), 0);
        for (size_t i = 0; i < streams.size(); ++i)
            EXPECT_EQ(streams[i]->received, row.received[i]) << row.what << " stream " << i;
    }
    // A finished stream is neither counted nor told.
    CDVDInputStreamList list;
    auto* done = new FakeStream(0, true, 0, 700);
    done->done = true;
    auto* live = new FakeStream(0, true, 0, 300);
    list.Add(done);
    list.Add(live);
    list.UpdateNextPacketCycle(1000, 0);
    EXPECT_EQ(done->received, 0u);
    EXPECT_EQ(live->received, 1000u);
    CDVDInputStreamList empty;
    EXPECT_EQ(empty.UpdateNextPacketCycle(1000, 0), 0);
}

TEST(HDMuxInputListTest, MissingStreamsAnswerTheDefaults)
{
    CDVDInputStreamList list;
    list.Add(new FakeStream(0, true));
    list.Add(nullptr);
    for (uint16_t index : {uint16_t(1), uint16_t(5)}) {
        uint16_t unfilled = 77;
        EXPECT_EQ(list.GetStream(index), nullptr);
        EXPECT_EQ(list.GetPacketSubStreamID(index), 255);
        EXPECT_EQ(list.GetNextPacketSize(index), 2048);
        EXPECT_EQ(list.GetAssetFileFormat(index), 21);
        EXPECT_EQ(list.GetLastUpdatedFrameTime(index), kHDMuxNoTime);
        EXPECT_EQ(list.GetNextPayloadSize(index, unfilled), 0);
        EXPECT_EQ(unfilled, 77);
        EXPECT_FALSE(list.IsBufSpaceAvailable(index, 0));
        EXPECT_FALSE(list.IsPTSRequired(index));
        EXPECT_EQ(list.GetSizeRemainedInVOBUInBytes(index), 0u);
    }
    EXPECT_EQ(list.FillupPCMParameters(0, 0, nullptr), NOT_IMPLEMENTED_ERR);
    CDVDAudioInputList audio;
    EXPECT_EQ(audio.FillupPCMParameters(0, 0, nullptr), INVALID_STREAM_ID_ERR);
    EXPECT_FALSE(audio.IsAC3Audio(0));
    EXPECT_TRUE(CDVDInputStreamList().IsAllDone());
    EXPECT_EQ(CDVDInputStreamList().GetMinUpdatedFrameTime(), kHDMuxNoTime);
    EXPECT_EQ(CDVDInputStreamList().GetMaxAUSequenceEndTime(), 0u);
}

HDAUX_DATA_FEED_STRUCT inputListRecord(uint64_t pts, uint32_t size, std::vector<uint8_t>& bytes)
{
    bytes.assign(size, 0x11);
    HDAUX_DATA_FEED_STRUCT record;
    record.startPTS = pts;
    record.dataSize = size;
    record.dataPtr = bytes.data();
    return record;
}

TEST(HDMuxInputListTest, EarliestWaitingSubpictureUnit)
{
    std::vector<uint8_t> a, b, c;
    struct Row {
        const char* what;
        std::vector<std::pair<uint64_t, uint32_t>> units;
        double time;
        uint32_t size;
    } rows[] = {
        {"equal times add their sizes", {{9000, 100}, {9000, 250}}, 9000, 350},
        {"the earlier wins", {{9000, 100}, {3000, 250}, {3000, 5}}, 3000, 255},
        {"none waiting", {}, kHDMuxNoTime, 0},
    };
    for (const Row& row : rows) {
        CDVDSubPicInputList list;
        std::vector<std::vector<uint8_t>> payloads(row.units.size());
        for (size_t i = 0; i < row.units.size(); ++i) {
            HDAUX_DATA_FEED_STRUCT record = inputListRecord(row.units[i].first, row.units[i].second, payloads[i]);
            list.Add(new CDVDSubPicInput(&record));
        }
        uint32_t size = 99;
        EXPECT_EQ(list.GetNextMinMuxTimeInWaitQ(size), row.time) << row.what;
        EXPECT_EQ(size, row.size) << row.what;
    }
    // Highlight values come from the first stream with a non-zero one; done streams are skipped.
    CDVDSubPicInputList list;
    HDAUX_DATA_FEED_STRUCT r1 = inputListRecord(0, 10, a), r2 = inputListRecord(0, 10, b);
    auto* plain = new CDVDSubPicInput(&r1);
    auto* lit = new CDVDSubPicInput(&r2);
    std::vector<uint8_t> hli(9780, 0);
    hli[2] = 0x80;
    hli[7] = 0x42; // highlight start time
    HDAUX_DATA_FEED_STRUCT h = inputListRecord(0, 9780, c);
    h.dataPtr = hli.data();
    lit->AddHliDataStruct(&h);
    list.Add(plain);
    list.Add(lit);
    list.SetInitialDelays(0, 0);
    list.AddAUsForVOBU(0, 10);
    EXPECT_EQ(list.GetCurrHLIStatus(), 0x8000);
    EXPECT_EQ(list.GetCurrHLIStartTime(), 0x42u);
    EXPECT_EQ(list.GetCurrHLIEndTime(), 0u);
    EXPECT_EQ(list.GetMaxSPDataFeedQSize(), 0u);
    EXPECT_FALSE(list.IsAllDone());
}

} // namespace
