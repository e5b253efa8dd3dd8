// The subpicture and highlight input: attributes, feeding, placing units into VOBUs (with highlight
// records and secondary readers), payload sizes and reading.
#include "HDDVDMuxer/DVDSubPicInput.h"
#include "HDDVDMuxer/HDMuxerDefs.h"
#include "HDDVDMuxer/NavPackFiles/HliData.h"
#include "HDDVDMuxer/MuxIOManager.h"
#include "../Compiler/CompilerTestSupport.h"
#include "HDMuxTestSupport.h"
#include "Runtime/Log.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr uint64_t kSecond = 27000000;

struct SubPicFed {
    std::vector<uint8_t> bytes;
    HDAUX_DATA_FEED_STRUCT record;
    SubPicFed(uint8_t stream, uint64_t pts, uint32_t size, uint8_t fill = 0x5A, uint32_t cell = 1) : bytes(size)
    {
        for (uint32_t i = 0; i < size; ++i)
            bytes[i] = uint8_t(fill + i);
        record.streamID = stream;
        record.startPTS = pts;
        record.dataSize = size;
        record.dataPtr = size ? bytes.data() : nullptr;
        record.cellID = cell;
    }
};

// A highlight record: status word and four times at their places, the rest zero.
SubPicFed Highlight(uint64_t pts, uint32_t cell, uint16_t status, const uint32_t times[4], uint32_t size = CHliData::kSize)
{
    SubPicFed fed(0, pts, size, 0, cell);
    std::fill(fed.bytes.begin(), fed.bytes.end(), 0);
    if (size >= 20) {
        fed.bytes[2] = uint8_t(status >> 8);
        fed.bytes[3] = uint8_t(status);
        for (int i = 0; i < 4; ++i)
            for (int b = 0; b < 4; ++b)
                fed.bytes[size_t(4 + 4 * i + b)] = uint8_t(times[i] >> (24 - 8 * b));
    }
    return fed;
}

CAuxAUDesc* Current(CDVDSubPicInput& input) { return dynamic_cast<CAuxAUDesc*>(input.GetReaderInfoObj()->GetCurrAUDesc()); }

TEST(HDMuxSubPicInputTest, AttributesFollowStreamAndOutput)
{
    struct Row {
        uint8_t stream;
        bool hd;
        uint8_t subStream;
        uint32_t buffer;
    } rows[] = {{3, true, 0x23, 393216}, {3, false, 0x23, 59392}, {0, true, 0x20, 393216}, {0x25, false, 0x25, 59392}};
    for (const Row& row : rows) {
        CDVDSubPicInput input;
        EXPECT_EQ(input.InitAttributes(row.stream, row.hd), 0);
        EXPECT_EQ(input.GetPacketSubStreamID(), row.subStream);
        EXPECT_EQ(input.GetStdBufMaxSize(), row.buffer);
        EXPECT_EQ(input.GetAvgPayloadSize(), 2025);
        EXPECT_EQ(input.GetOriginalTrackID(), row.stream);
    }
}

TEST(HDMuxSubPicInputTest, FeedingQueuesUnitsAndChecksHighlightSize)
{
    SubPicFed first(0, 0, 300), second(0, 10, 0);
    CDVDSubPicInput input(&first.record);
    input.AddAuxDataStruct(&second.record);
    {
        HDMuxTest::AssertionCount logged;
        input.AddAuxDataStruct(nullptr);
        EXPECT_EQ(logged.count, 1);
    }
    ASSERT_EQ(input.GetWaitQueueLength(), 2u);
    EXPECT_EQ(input.CheckNextAUDescritor()->GetAUID(), 0u);
    std::unique_ptr<CAuxAUDesc> taken(input.FetchNextAUDescritor());
    EXPECT_EQ(taken->GetCurrSize(), 300u);
    EXPECT_EQ(input.CheckNextAUDescritor()->GetAUID(), 1u);

    const uint32_t times[4] = {};
    SubPicFed shortRecord = Highlight(0, 1, 0, times, CHliData::kSize - 1);
    EXPECT_EQ(HDMuxTest::thrownCode([&] { input.AddHliDataStruct(&shortRecord.record); }), INVALID_PARAMETER_ERR);
    EXPECT_EQ(input.GetNumHLIRecords(), 0u);
    // A second record for the same cell keeps the first.
    SubPicFed a = Highlight(0, 7, 1, times), b = Highlight(5, 7 + 0x10000, 2, times);
    input.AddHliDataStruct(&a.record);
    input.AddHliDataStruct(&b.record);
    EXPECT_EQ(input.GetNumHLIRecords(), 1u);
}

class HDMuxSubPicInputLogTest : public CompilerTest::LogFixture {};

TEST_F(HDMuxSubPicInputLogTest, UnitsMoveIntoTheVOBUOfTheirTime)
{
    SubPicFed u0(0, 0, 100, 1), u1(0, kSecond, 200, 2), u2(0, 2 * kSecond, 300, 3);
    CDVDSubPicInput input(&u0.record);
    input.InitAttributes(2, true);
    input.AddAuxDataStruct(&u1.record);
    input.AddAuxDataStruct(&u2.record);
    input.SetInitialDelays(0, 0);

    // The unit at 0 s comes before the first window: dropped with a line that names stream and time.
    QStringList lines;
    auto old = Platform::setLogSink([&](const QString& line) { lines << line; });
    EXPECT_EQ(input.AddAUsForVOBU(0.5 * kSecond, 1.5 * kSecond), EOF_ERR);
    Platform::setLogSink(old);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("stream 2"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral(" 0 "))) << lines[0].toStdString();
    // The same line reaches the build log as a warning, once the main thread's turn comes.
    QElapsedTimer waited;
    waited.start();
    while (log->lines().empty() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(log->lines().size(), 1u);
    EXPECT_EQ(log->lines()[0].text, lines[0]);
    EXPECT_EQ(log->lines()[0].log, DVDInterThreadMessenger::kBuildLog);
    EXPECT_EQ(log->lines()[0].flag, eDVDLogWarning);
    ASSERT_NE(Current(input), nullptr);
    EXPECT_EQ(Current(input)->GetPTS(), kSecond);
    EXPECT_EQ(input.GetWaitQueueLength(), 1u);
    EXPECT_EQ(input.GetSizeRemainedInVOBUInBytes(), 200u);

    std::vector<uint8_t> out(500);
    uint32_t got = 0;
    EXPECT_EQ(input.Read(out.data(), 500, got), 0);
    ASSERT_EQ(got, 200u);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 200, u1.bytes.begin()));

    EXPECT_EQ(input.AddAUsForVOBU(1.5 * kSecond, 2.5 * kSecond), EOF_ERR);
    ASSERT_NE(Current(input), nullptr);
    EXPECT_EQ(Current(input)->GetPTS(), 2 * kSecond);
    EXPECT_EQ(input.GetWaitQueueLength(), 0u);
    EXPECT_FALSE(input.IsMediaProcessingDone());
    EXPECT_EQ(input.Read(out.data(), 500, got), 0);
    EXPECT_EQ(got, 300u);
    input.GetCurrentAUDescInVOBU(true);
    EXPECT_TRUE(input.IsMediaProcessingDone());
    EXPECT_EQ(input.Read(out.data(), 500, got), NO_AU_AVAILABLE_ERR);
}

TEST(HDMuxSubPicInputTest, DelayShiftsTheWindow)
{
    // With a delay of 0.5 s the unit at 1 s counts as 1.5 s: it belongs to [1.5 s, 2.5 s).
    SubPicFed u1(0, kSecond, 10);
    CDVDSubPicInput input(&u1.record);
    input.SetInitialDelays(0.5 * kSecond, 0);
    input.AddAUsForVOBU(0.5 * kSecond, 1.5 * kSecond);
    EXPECT_EQ(Current(input), nullptr);
    input.AddAUsForVOBU(1.5 * kSecond, 2.5 * kSecond);
    ASSERT_NE(Current(input), nullptr);
    EXPECT_EQ(Current(input)->GetPTS(), kSecond + kSecond / 2);
    EXPECT_EQ(input.GetNextMuxTimeInWaitQ(), double(kSecond));
}

TEST(HDMuxSubPicInputTest, SecondaryReadersGetCopiesAndAnEndMarker)
{
    // The third unit belongs to a later VOBU: the stream is not done when the marker is removed.
    SubPicFed u0(0, 100, 150, 0x10), u1(0, 200, 70, 0x80), later(0, 5000, 10);
    CDVDSubPicInput input(&u0.record);
    input.AddAuxDataStruct(&u1.record);
    input.AddAuxDataStruct(&later.record);
    input.InitAttributes(0, true);
    input.RenewReaderMembership(2);
    input.SetInitialDelays(0, 0);
    input.AddAUsForVOBU(0, 1000);

    CReaderSpecificInfo* second = input.GetReader(1);
    ASSERT_EQ(second->VobuSequence().size(), 3u);
    auto* c0 = dynamic_cast<CAuxAUDesc*>(second->VobuSequence()[0]);
    auto* marker = dynamic_cast<CAuxAUDesc*>(second->VobuSequence()[2]);
    ASSERT_NE(c0, nullptr);
    ASSERT_NE(marker, nullptr);
    EXPECT_NE(c0, Current(input));
    EXPECT_EQ(c0->GetPTS(), 100u);
    EXPECT_EQ(c0->GetCurrSize(), 150u);
    EXPECT_TRUE(marker->IsNullDesc());

    // The main reader reads both units; reader 1 replays the same bytes from the cache.
    HDMuxTest::AssertionCount logged;
    std::vector<uint8_t> mainBytes, secondBytes;
    uint8_t buffer[2048];
    for (CAUDesc* unit = input.GetCurrentAUDescInVOBU(true); unit; unit = input.GetCurrentAUDescInVOBU(true)) {
        uint32_t got = 0;
        input.Read(buffer, unit->GetCurrSize(), got);
        mainBytes.insert(mainBytes.end(), buffer, buffer + got);
    }
    input.SetCurrReaderID(1);
    for (CAUDesc* unit = input.GetCurrentAUDescInVOBU(true); unit; unit = input.GetCurrentAUDescInVOBU(true)) {
        uint32_t got = 0;
        EXPECT_EQ(input.Read(buffer, unit->GetCurrSize(), got), 0);
        secondBytes.insert(secondBytes.end(), buffer, buffer + got);
    }
    EXPECT_EQ(logged.count, 0);
    EXPECT_EQ(mainBytes.size(), 220u);
    EXPECT_EQ(secondBytes, mainBytes);
    // Reader 1 stops at its marker, which the engine removes before the next VOBU.
    EXPECT_EQ(input.GetCurrentAUDescInVOBU(true), nullptr);
    EXPECT_EQ(second->VobuSequence().size(), 1u);
    input.SetCurrReaderID(0);
    input.RemoveVobuEndMarker(1);
    EXPECT_TRUE(second->VobuSequence().empty());
}

TEST(HDMuxSubPicInputTest, HighlightOfTheSameTimeRidesWithTheUnit)
{
    const uint32_t times[4] = {0x01020304, 0x11121314, 0x21222324, 0x31323334};
    struct Row {
        uint64_t hliPTS;
        bool attached;
    } rows[] = {{5000, true}, {5001, false}};
    for (const Row& row : rows) {
        SubPicFed unit(0, 5000, 40);
        SubPicFed hli = Highlight(row.hliPTS, 1, 0xC001, times);
        CDVDSubPicInput input(&unit.record);
        input.AddHliDataStruct(&hli.record);
        input.SetInitialDelays(0, 0);
        input.AddAUsForVOBU(0, 10000);
        CAuxAUDesc* current = Current(input);
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->GetHLITotalSize(), row.attached ? 9780u : 0u);
        EXPECT_EQ(current->GetHLIStatus(), row.attached ? 0xC001 : 0);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(current->GetHLITime(i), row.attached ? times[i] : 0u);
        EXPECT_EQ(input.GetCurrHLIDataSizeInAUDesc(), row.attached ? 9780u : 0u);
        EXPECT_EQ(input.GetSizeRemainedInVOBUInBytes(), row.attached ? 40u + 9780u : 40u);
    }
}

TEST(HDMuxSubPicInputTest, HighlightBytesAreReadOutAndTheRecordLeaves)
{
    const uint32_t times[4] = {1, 2, 3, 4};
    SubPicFed unit(0, 900, 10);
    SubPicFed hli = Highlight(900, 3, 0x4000, times);
    CDVDSubPicInput input(&unit.record);
    input.AddHliDataStruct(&hli.record);
    input.AddAUsForVOBU(0, 1000);
    EXPECT_TRUE(input.IsFirstHLIPackInAUDesc());
    std::vector<uint8_t> out;
    uint8_t buffer[2048];
    while (input.GetCurrHLIDataSizeInAUDesc()) {
        uint32_t got = 0;
        ASSERT_EQ(input.ReadHLIData(buffer, 2000, got), 0);
        ASSERT_GT(got, 0u);
        out.insert(out.end(), buffer, buffer + got);
        EXPECT_FALSE(input.IsFirstHLIPackInAUDesc());
    }
    EXPECT_EQ(out.size(), 9780u);
    EXPECT_EQ(out[2], 0x40);
    EXPECT_EQ(input.GetNumHLIRecords(), 1u);
    input.UpdateForNextHLIPack();
    EXPECT_EQ(input.GetNumHLIRecords(), 0u);
    uint32_t got = 0;
    EXPECT_EQ(input.ReadHLIData(buffer, 2000, got), OBJECT_NOT_FOUND_ERR);
}

// The pack's room for subpicture bytes: the average payload less the PES header parts the pack carries.
class PayloadInput : public CDVDSubPicInput {
public:
    using CDVDSubPicInput::CDVDSubPicInput;
    bool extension = false;
    bool pts = false;
    bool IsPESExtensionExpected() override { return extension; }
    bool IsPTSRequired() override { return pts; }
};

TEST(HDMuxSubPicInputTest, PayloadAndStuffing)
{
    struct Row {
        bool extension, pts;
        uint32_t unitSize;
        uint16_t payload, stuffing;
    } rows[] = {
        {false, false, 5000, 2024, 0}, {true, false, 5000, 2021, 0}, {false, true, 5000, 2019, 0},
        {true, true, 5000, 2016, 0},   {false, true, 100, 100, 1919}, {false, false, 2024, 2024, 0},
    };
    for (const Row& row : rows) {
        SubPicFed unit(0, 0, row.unitSize);
        PayloadInput input(&unit.record);
        input.InitAttributes(0, true);
        input.AddAUsForVOBU(0, 10);
        input.extension = row.extension;
        input.pts = row.pts;
        uint16_t stuffing = 0xFFFF;
        EXPECT_EQ(input.GetNextPayloadSize(stuffing), row.payload);
        EXPECT_EQ(stuffing, row.stuffing);
    }
    // Through the input's own answers: a unit not yet started needs a PTS.
    SubPicFed unit(0, 0, 100);
    CDVDSubPicInput input(&unit.record);
    input.InitAttributes(0, false);
    input.SetPESExtensionStartAUID(99);
    input.AddAUsForVOBU(0, 10);
    uint16_t stuffing = 0;
    EXPECT_TRUE(input.IsPTSRequired());
    EXPECT_EQ(input.GetNextPayloadSize(stuffing), 100);
    EXPECT_EQ(stuffing, 1919);
}

TEST(HDMuxSubPicInputTest, NextPacketTime)
{
    SubPicFed unit(0, 0, 1000);
    CDVDSubPicInput input(&unit.record);
    input.InitAttributes(0, true);
    input.SetMuxRateBytes(27000000.0 / 1000); // one tick per 1000 bytes: times read as bytes / 1000
    EXPECT_EQ(input.CalculateMuxInitVariables(), 1000u);
    EXPECT_DOUBLE_EQ(input.GetReaderInfoObj()->GetNextPacketTime(), 3065.0 * 1000);
    EXPECT_EQ(input.UpdateNextPacketCycle(0, 0), NO_AUDESC_ACCESSIBLE_ERR);
    input.AddAUsForVOBU(0, 10);
    EXPECT_EQ(input.UpdateNextPacketCycle(500, 0), 0);
    EXPECT_DOUBLE_EQ(input.GetReaderInfoObj()->GetNextPacketTime(), (1000.0 + 4113 + 500 + 2048) * 1000);
    uint8_t buffer[1000];
    uint32_t got = 0;
    input.Read(buffer, 1000, got);
    input.GetCurrentAUDescInVOBU(true);
    EXPECT_EQ(input.UpdateNextPacketCycle(0, 0), EOF_ERR);
}

// ---- The I/O manager's attach path ----

TEST(HDMuxIOManagerTest, SubpictureStreamsGetSlotsInOrder)
{
    CMuxIOManager manager;
    manager.SetHD(true);
    SubPicFed s3(3, 0, 10), s3b(3, 100, 10), s5(5, 0, 10);
    CDVDSubPicInput* first = manager.AttachSubPicInput(&s3.record);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager.SubPicInputs().GetStream(0), first);
    EXPECT_EQ(manager.FindRegisteredSubPicStreamID(3), 0);
    EXPECT_EQ(first->GetPacketSubStreamID(), 0x23);
    EXPECT_EQ(first->GetStdBufMaxSize(), CDVDSubPicInput::kHDStdBufSize);
    EXPECT_EQ(manager.AttachSubPicInput(&s3b.record), nullptr);
    EXPECT_EQ(first->GetWaitQueueLength(), 2u);
    CDVDSubPicInput* second = manager.AttachSubPicInput(&s5.record);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(manager.SubPicInputs().GetStream(1), second);
    EXPECT_EQ(manager.FindRegisteredSubPicStreamID(5), 1);
    EXPECT_EQ(manager.FindRegisteredSubPicStreamID(7), CMuxIOManager::kNoSlot);

    // The other 30 numbers fill the register; a 33rd stream, and any number of 32 or more, is refused.
    for (uint8_t n = 0; n < 32; ++n) {
        if (n == 3 || n == 5)
            continue;
        SubPicFed fed(n, 0, 4);
        EXPECT_NE(manager.AttachSubPicInput(&fed.record), nullptr) << int(n);
    }
    HDMuxTest::AssertionCount logged;
    for (uint8_t n : {uint8_t(32), uint8_t(34), uint8_t(200)}) {
        SubPicFed extra(n, 0, 4);
        EXPECT_EQ(manager.AttachSubPicInput(&extra.record), nullptr) << int(n);
    }
    EXPECT_EQ(logged.count, 3);
    EXPECT_EQ(manager.SubPicInputs().size(), 32u);
    EXPECT_EQ(manager.FindRegisteredSubPicStreamID(34), CMuxIOManager::kNoSlot);
    SubPicFed again(31, 0, 4);
    EXPECT_EQ(manager.AttachSubPicInput(&again.record), nullptr);
    EXPECT_EQ(manager.SubPicInputs().GetStream(31)->GetWaitQueueLength(), 2u);
}

TEST(HDMuxIOManagerTest, HighlightAloneCreatesTheInputOfStreamZero)
{
    CMuxIOManager manager;
    const uint32_t times[4] = {};
    SubPicFed h1 = Highlight(0, 1, 0, times), h2 = Highlight(10, 2, 0, times);
    CDVDSubPicInput* made = manager.AttachHLIInput(&h1.record);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetWaitQueueLength(), 0u);
    EXPECT_EQ(made->GetNumHLIRecords(), 1u);
    EXPECT_EQ(made->GetStdBufMaxSize(), CDVDSubPicInput::kSDStdBufSize);
    EXPECT_EQ(manager.AttachHLIInput(&h2.record), nullptr);
    EXPECT_EQ(made->GetNumHLIRecords(), 2u);
    // The subpicture units of stream 0 then join the same input.
    SubPicFed unit(0, 0, 10);
    EXPECT_EQ(manager.AttachSubPicInput(&unit.record), nullptr);
    EXPECT_EQ(made->GetWaitQueueLength(), 1u);
    EXPECT_EQ(manager.AttachHLIInput(nullptr), nullptr);
    SubPicFed bad = Highlight(0, 3, 0, times, 9779);
    EXPECT_EQ(HDMuxTest::thrownCode([&] { manager.AttachHLIInput(&bad.record); }), INVALID_PARAMETER_ERR);
}

TEST(HDMuxIOManagerTest, ReadsByIndexAndMissingInputs)
{
    CMuxIOManager manager;
    SubPicFed unit(4, 0, 30);
    CDVDSubPicInput* input = manager.AttachSubPicInput(&unit.record);
    input->AddAUsForVOBU(0, 10);
    manager.AddPrivDataToSPStdBuf(0, 1);
    EXPECT_TRUE(manager.IsFirstSPPackInAUDesc(0));
    uint8_t buffer[64];
    uint32_t got = 7;
    EXPECT_EQ(manager.ReadSubPicData(0, buffer, 64, got), 0);
    EXPECT_EQ(got, 30u);
    EXPECT_FALSE(manager.IsFirstSPPackInAUDesc(0));
    for (auto read : {&CMuxIOManager::ReadVideo, &CMuxIOManager::ReadAudio, &CMuxIOManager::ReadSubPicData,
                      &CMuxIOManager::ReadHLIData}) {
        got = 7;
        EXPECT_EQ((manager.*read)(5, buffer, 64, got), OBJECT_NOT_FOUND_ERR);
        EXPECT_EQ(got, 0u);
    }
    EXPECT_EQ(manager.GetCurrHLIDataSizeInAUDesc(5), 0u);
    EXPECT_FALSE(manager.IsFirstHLIPackInAUDesc(5));
    manager.AddPrivDataToAudioStdBuf(0, 4); // nothing there: no effect
}

// The feeding thread attaches new streams and highlight records through the manager while the worker
// walks the manager's subpicture list and reads through the manager.
TEST(HDMuxIOManagerTest, FeedingThreadAttachesWhileTheWorkerReads)
{
    constexpr int kStreams = 16;
    constexpr int kUnits = 20;
    constexpr uint64_t kStep = 1000;
    CMuxIOManager manager;
    std::atomic<int> fedUnits{0};
    std::thread feeder([&] {
        const uint32_t times[4] = {};
        for (int u = 0; u < kUnits; ++u) {
            for (int s = 0; s < kStreams; ++s) {
                // A highlight record arrives before its unit, so the unit finds it when it is placed.
                if (s == 0) {
                    SubPicFed hli = Highlight(uint64_t(u) * kStep, uint32_t(u + 1), 0, times);
                    manager.AttachHLIInput(&hli.record);
                }
                SubPicFed unit(uint8_t(s), uint64_t(u) * kStep, 32);
                manager.AttachSubPicInput(&unit.record);
            }
            fedUnits = u + 1;
        }
    });
    // One VOBU per fed time (one highlight per VOBU): the worker waits for the time to be fed, walking
    // the list meanwhile, while the feeder goes on attaching.
    uint64_t bytes = 0;
    uint8_t buffer[2048];
    CDVDSubPicInputList& list = manager.SubPicInputs();
    for (int u = 0; u < kUnits; ++u) {
        for (;;) {
            auto guard = list.Lock();
            uint32_t size = 0;
            list.GetNextMinMuxTimeInWaitQ(size);
            list.IsAllDone();
            if (fedUnits > u)
                break;
            guard.unlock();
            std::this_thread::yield();
        }
        auto guard = list.Lock();
        list.SetInitialDelays(0, 0);
        list.AddAUsForVOBU(double(u * kStep), double((u + 1) * kStep));
        for (uint16_t i = 0; i < list.size(); ++i) {
            for (CAUDesc* unit = list.GetStream(i)->GetCurrentAUDescInVOBU(true); unit;
                 unit = list.GetStream(i)->GetCurrentAUDescInVOBU(true)) {
                uint32_t got = 0;
                manager.ReadSubPicData(i, buffer, 2048, got);
                bytes += got;
                while (manager.GetCurrHLIDataSizeInAUDesc(i) && manager.ReadHLIData(i, buffer, 2048, got) == 0 && got)
                    ;
            }
            list.UpdateForNextHLIPack(i);
        }
    }
    feeder.join();
    EXPECT_EQ(manager.SubPicInputs().size(), size_t(kStreams));
    EXPECT_EQ(bytes, uint64_t(kStreams) * kUnits * 32);
    EXPECT_EQ(manager.SubPicInputs().GetStream(0)->GetNumHLIRecords(), 0u);
    EXPECT_TRUE(list.IsAllDone());
}

} // namespace
