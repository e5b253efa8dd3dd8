// The formatter's own answers: capacities, writing-state texts, application identifiers, the
// layer-switch range and request, the media change between two layers on a scripted job, and the
// status after a cancel.
#include "Burning/Devices/COutputDevice.h"
#include "Burning/Devices/COutputJob.h"
#include "DiscRecording/DiscRecording.h"
#include "Runtime/Bundle.h"
#include "UDFBridge/UDFParameter.h"
#include "UDFBuilder/Formatter/CFormatterDevice.h"
#include "UDFBuilder/Formatter/CFormatterRecord.h"
#include "UDFBuilder/Formatter/CThreadManager.h"
#include "UDFBuilder/Formatter/CUDFDVDFormatter.h"
#include "UDFBuilder/Utilities/NimbrelErrorHandler.h"

#include "DiscTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string FormattingText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Solvane"))
        .localizedString(QString::fromUtf8(key), QStringLiteral(""), QStringLiteral("formatting"))
        .toStdString();
}

TEST(FormatterAnswers, CapacityOfEachMedium)
{
    const struct {
        uint32_t media;
        uint32_t blocks;
    } cases[] = {
        {FourCC("1.4G"), 712890},   {FourCC("2.66"), 1298828},  {FourCC("3.65"), 1928710},
        {FourCC("4.5G"), 2294912},  {FourCC("4.7G"), 2294912},  {FourCC("8_5G"), 4169920},
        {FourCC("9.4G"), 4589824},  {FourCC("15_G"), 7324192},  {FourCC("30_G"), 14648384},
        {FourCC("4.7g"), 0},        {0, 0},                     {FourCC("OTP "), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDVDFormatter::GetBlockSizeForMedia(c.media), c.blocks) << std::hex << c.media;
}

TEST(FormatterAnswers, WritingStateTexts)
{
    const struct {
        int state;
        const char* key;
    } cases[] = {
        {0, "NimbrelStrWritWorking"},      {1, "NimbrelStrWritLeadIn"},    {2, "NimbrelStrWritWriting"},
        {3, "NimbrelStrWritFinishing"},    {4, "NimbrelStrWritRewinding"}, {5, "NimbrelStrWritCleaningup"},
        {6, "NimbrelStrWritFinishing"},    {7, "NimbrelStrWritFinishing"}, {8, "NimbrelStrWritErasing"},
        {9, "NimbrelStrWritEraseComplete"}, {10, "NimbrelStrWritWorking"},  {-1, "NimbrelStrWritWorking"},
    };
    for (const auto& c : cases) {
        std::string expected = FormattingText(c.key);
        ASSERT_FALSE(expected.empty()) << c.key;
        EXPECT_EQ(CDVDFormatter::GetWritingStatusText(c.state), expected) << c.state;
    }
}

// What a formatter of no particular kind answers.
class PlainFormatter : public CDVDFormatter {
public:
    void SetProgressCallback(CProgressIdler*) override {}
    void CancelCurrentOperation() override {}
    uint32_t GetMaxSectorSizeForLayer0() override { return 0; }
    uint32_t GetFreeSectors() override { return 0; }
    uint32_t GetDiscBlockCount() override { return 0; }
    uint32_t GetVideoTSBlockCount() override { return 0; }
    bool writingIsFinished() override { return true; }
};

TEST(FormatterAnswers, DefaultsOfTheInterface)
{
    PlainFormatter f;
    EXPECT_EQ(f.GetTapeFormat(), kTapeFormatNone);
    EXPECT_EQ(f.GetMinCapacity(), 2147483647u);
    f.SetMinCapacity(1000);
    EXPECT_EQ(f.GetMinCapacity(), 1000u);
    uint32_t first = 7, last = 7;
    EXPECT_FALSE(f.GetLayerSwitchRange(first, last));
    EXPECT_FALSE(f.DoLayerswitch());
    EXPECT_EQ(f.GetNthTime(), 0) << "no media request yet";
    EXPECT_TRUE(f.InsertMedia(1));
    EXPECT_TRUE(f.IsDiscInserted());
    EXPECT_EQ(f.GetDevice(), nullptr);
    char name[8] = "garbage";
    EXPECT_EQ(f.BrennGetBSDName(sizeof name, name), 0);
    EXPECT_STREQ(name, "");
    int part = 5, total = 5, state = 5;
    uint16_t copy = 5;
    std::string text = "x";
    EXPECT_EQ(f.GetStatus(part, total, text, &state, &copy), 0);
    EXPECT_EQ(part, 0);
    EXPECT_EQ(total, 100);
    EXPECT_EQ(text, "");
    std::string message = "x";
    EXPECT_EQ(f.FinishAndCopyMessage(message), 0);
    EXPECT_EQ(message, "");
}

TEST(FormatterAnswers, ApplicationIdentifiersNameEveryPartAndFitTheVolume)
{
    std::string longId = CUDFDVDFormatter::LongApplicationIdentifier();
    std::string shortId = CUDFDVDFormatter::ShortApplicationIdentifier();
    EXPECT_EQ(longId.rfind("Vantaro:", 0), 0u) << longId;
    for (const char* part : {", Kestrane:", ", Solvane:", ", Tarnel:", "(Encoder: ", "), Zephron:"})
        EXPECT_NE(longId.find(part), std::string::npos) << part << " in " << longId;
    EXPECT_EQ(shortId.rfind("KAVRO", 0), 0u) << shortId;
    EXPECT_LT(longId.size(), 128u);
    EXPECT_LT(shortId.size(), 128u);
}

// An empty data folder laid out to a given number of sectors.
struct LaidOut {
    explicit LaidOut(uint32_t sectors, CFormatterDevice* device = nullptr, bool add100MB = false)
        : formatter(nullptr)
    {
        NimbrelError_Reset();
        DiscTest::WriteFile(dir / "DATA/A.TXT", "a");
        formatter.SetAdd100MBToGeneralDiscs(add100MB);
        // The 12 cm capacities first: a recorder would take its capacity from the disc in it.
        formatter.SetDiscSize(FourCC("12CM"));
        if (device)
            formatter.SetDevice(device);
        formatter.ClearDirectoryStructure();
        formatter.AddContentOfFSRef(dir / "DATA", false, true, false);
        formatter.SetMinImageSize(uint64_t(sectors) * 2048);
        formatter.Prepare();
    }
    ~LaidOut()
    {
        formatter.SetDevice(nullptr);
        NimbrelError_Reset();
    }
    DiscTest::TempDir dir;
    CUDFDVDFormatter formatter;
};

CFormatterHardDevice* NewRecorder(bool authoring)
{
    COutputDevice* output = authoring ? new CPyrelleAuthoringDevice(kDeviceTypeAuthoringRecorder, kBusUnknown, 0,
                                                                    "authoring", "")
                                      : new CPyrelleOutputDevice(kDeviceTypeDVDRecorder, kBusUnknown, 0, "rec", "");
    return new CFormatterHardDevice(output, 0);
}

TEST(FormatterLayers, OppositeTrackPathRange)
{
    LaidOut image(3000000);
    ASSERT_EQ(image.formatter.GetDiscBlockCount(), 3000000u);
    ASSERT_EQ(image.formatter.GetRecord()->GetLayer0Max(), 2084960u);
    uint32_t first = 0, last = 0;
    EXPECT_TRUE(image.formatter.GetLayerSwitchRange(first, last)) << "larger than one layer";
    EXPECT_EQ(first, 1500016u);
    EXPECT_EQ(last, 2084944u);
}

TEST(FormatterLayers, ParallelTrackPathRange)
{
    LaidOut image(3000000);
    image.formatter.SetDiscDirection(FourCC("PTP "));
    uint32_t first = 0, last = 0;
    EXPECT_TRUE(image.formatter.GetLayerSwitchRange(first, last));
    EXPECT_EQ(first, 3000000u - 2084960u);
    EXPECT_EQ(last, 2084960u);
}

TEST(FormatterLayers, ExtraBlankSpaceIsNotCountedInTheRange)
{
    std::unique_ptr<CFormatterHardDevice> recorder(NewRecorder(false));
    LaidOut image(3000000, recorder.get(), true);
    ASSERT_EQ(image.formatter.GetDiscBlockCount(), 3000000u + 51200u) << "the builder adds the 100 MB";
    uint32_t first = 0, last = 0;
    image.formatter.GetLayerSwitchRange(first, last);
    EXPECT_EQ(first, 1500016u);
    EXPECT_EQ(last, 2084944u);
}

TEST(FormatterLayers, SmallImageNeedsOneLayer)
{
    LaidOut image(1000000);
    uint32_t first = 0, last = 0;
    EXPECT_FALSE(image.formatter.GetLayerSwitchRange(first, last));
}

TEST(FormatterLayers, SwitchRequestInsideTheImageOnly)
{
    std::unique_ptr<CFormatterHardDevice> authoring(NewRecorder(true));
    LaidOut image(3000000, authoring.get());
    CFormatterRecord* record = image.formatter.GetRecord();
    const std::vector<uint32_t> bits{100, 200};
    const std::vector<uint32_t> offsets{7, 8};

    image.formatter.SetLayerSwitch(3000000, &bits, &offsets);
    image.formatter.SetLayerSwitch(3000001, &bits, &offsets);
    EXPECT_FALSE(record->GetTwoLayerMaster());
    EXPECT_FALSE(record->GetRecorderLayerSwitch());
    EXPECT_TRUE(record->GetSwitchBitSectors().empty());

    image.formatter.SetLayerSwitch(2000000, &bits, &offsets);
    EXPECT_TRUE(record->GetRecorderLayerSwitch()) << "the authoring recorder without a tape format simulates";
    EXPECT_FALSE(record->GetTwoLayerMaster());
    EXPECT_EQ(record->GetLayerSwitchSector(), 2000000u);
    EXPECT_EQ(record->GetSwitchBitSectors(), bits);
    EXPECT_EQ(record->GetSwitchBitOffsets(), offsets);

    image.formatter.SetTapeFormat(kTapeFormatDDP);
    image.formatter.SetLayerSwitch(2000016, &bits, nullptr);
    EXPECT_TRUE(record->GetTwoLayerMaster()) << "with a tape format the switch is real";
    EXPECT_EQ(record->GetSwitchBitSectors().size(), 4u) << "lists are appended to";
}

TEST(FormatterStatus, AbortReportsTheCancelAsComplete)
{
    LaidOut image(1000);
    image.formatter.Abort();
    int part = 0, total = 0, state = -1;
    std::string text;
    EXPECT_EQ(image.formatter.GetStatus(part, total, text, state), -27);
    EXPECT_EQ(part, 100);
    EXPECT_EQ(total, 100);
    EXPECT_EQ(text, NimbrelError_GetErrorString(false).toStdString());
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(image.formatter.GetRecord()->GetStatus(), CFormatterRecord::kStatusAborted);
    EXPECT_TRUE(image.formatter.writingIsFinished());
}

TEST(FormatterStatus, ShutDownIsFinishedWithoutAnError)
{
    LaidOut image(1000);
    image.formatter.ShutDown();
    int part = 0, total = 0, state = -1;
    uint16_t copy = 0;
    std::string text;
    EXPECT_EQ(image.formatter.GetStatus(part, total, text, &state, &copy), 0);
    EXPECT_EQ(part, 100);
    EXPECT_EQ(total, 100);
    EXPECT_EQ(state, 6) << "no job and finished: the finished state";
    EXPECT_EQ(text, FormattingText("NimbrelStrWritFinishing"));
}

TEST(FormatterStatus, ErrorTextsByDestination)
{
    const int32_t recorderError = int32_t(0x80020142u);
    Platform::DiscRecording::NoteErrorText(recorderError, "Drive is busy");
    const struct {
        const char* name;
        bool recorder;
        long error;
        std::string expected;
    } cases[] = {
        {"recorder, recorder library code", true, recorderError, "Drive is busy"},
        {"no device, same code", false, recorderError, ""},
        {"recorder, other code", true, -34, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CFormatterHardDevice> recorder(NewRecorder(false));
        LaidOut image(1000, c.recorder ? recorder.get() : nullptr);
        NimbrelError_SetError(c.error);
        std::string expected = c.expected.empty() ? NimbrelError_GetErrorString(false).toStdString() : c.expected;
        int part, total, state;
        std::string text;
        EXPECT_EQ(image.formatter.GetStatus(part, total, text, state), int32_t(c.error));
        EXPECT_EQ(text, expected);
    }
}

// ---- the media change between the layers, on a scripted job ----

struct LayerJob : COutputJob {
    explicit LayerJob(CRingBufferTM* ring) : COutputJob(ring, nullptr, nullptr) {}
    int32_t BrennGetBSDName(unsigned long, char*) override { return 0; }
    bool askForMedia(int nth, int layer) override
    {
        asked.push_back({nth, layer});
        return layer == 0 || secondMediumReady;
    }
    uint32_t GetFreeSectors() override { return freeSectors; }
    void close(int16_t code) override { closes.push_back(code); }
    void end() override
    {
        ++ends;
        COutputJob::end();
    }
    std::vector<std::pair<int, int>> asked;
    std::vector<int> closes;
    int ends = 0;
    bool secondMediumReady = true;
    uint32_t freeSectors = 0;
};

LayerJob* sNextJob = nullptr;

COutputJob* HandOutJob(CFormatterDevice*, CRingBufferTM*, CWritingActions*, CThreadManager*, CFormatterRecord*)
{
    return std::exchange(sNextJob, nullptr);
}

TEST(FormatterLayers, MediaChangeOnTapeImageFolder)
{
    const struct {
        const char* name;
        bool secondReady;
        uint32_t freeSectors;
        bool changed;
        long error;
    } cases[] = {
        // 1008-sector image switching at 400: the second tape needs 1008 + 32 - 400 sectors.
        {"enough room", true, 640, true, 0},
        {"one sector short", true, 639, false, -34},
        {"no second tape", false, 5000, false, 0},
    };
    COutputJob::SetCreateOutputHook(HandOutJob);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFormatterFileDevice folder(CBlockOutputDevice::CreateDummyBlockOutputDevice(), 0);
        ASSERT_EQ(folder.GetDeviceType(), kDeviceTypeTapeFiles);
        LaidOut image(1008, &folder);
        ASSERT_EQ(image.formatter.GetDiscBlockCount(), 1008u);
        image.formatter.GetRecord()->SetLayerBreak(true, false, 400, {}, {});
        auto* job = new LayerJob(image.formatter.GetRingBuffer());
        job->secondMediumReady = c.secondReady;
        job->freeSectors = c.freeSectors;
        sNextJob = job;
        ASSERT_TRUE(image.formatter.InsertMedia(2));
        ASSERT_EQ(image.formatter.GetOutputJob(), job);

        EXPECT_EQ(image.formatter.DoLayerswitch(), c.changed);
        ASSERT_EQ(job->asked.size(), 2u);
        EXPECT_EQ(job->asked[1], std::make_pair(2, 1)) << "the same copy, layer 1";
        EXPECT_EQ(job->closes, std::vector<int>{0}) << "layer 0 is closed first";
        EXPECT_EQ(image.formatter.GetLayerNumber(), 1);
        EXPECT_EQ(job->ends, c.changed ? 0 : 1);
        EXPECT_EQ(NimbrelError_GetError(), c.error);
        image.formatter.DeleteOutput();
        NimbrelError_Reset();
    }
    COutputJob::SetCreateOutputHook(nullptr);
}

} // namespace

namespace {

// A job that never drains the ring: the formatter thread stays blocked once the ring is full.
struct StuckJob : COutputJob {
    explicit StuckJob(CRingBufferTM* ring) : COutputJob(ring, nullptr, nullptr) {}
    int32_t BrennGetBSDName(unsigned long, char*) override { return 0; }
};

COutputJob* HandOutStuckJob(CFormatterDevice*, CRingBufferTM* ring, CWritingActions*, CThreadManager*,
                            CFormatterRecord*)
{
    return new StuckJob(ring);
}

TEST(FormatterStatus, DestroyedWhileItsThreadIsBlockedWaitsForIt)
{
    COutputJob::SetCreateOutputHook(HandOutStuckJob);
    CFormatterFileDevice file(new CFileOutputDevice, 0);
    {
        // 24 MiB of image behind a 16 MiB ring that nobody drains.
        LaidOut image(12288, &file);
        ASSERT_TRUE(image.formatter.InsertMedia(1));
        ASSERT_TRUE(image.formatter.Start());
        int part, total, state;
        std::string text;
        EXPECT_EQ(image.formatter.GetStatus(part, total, text, state), 1) << "the thread runs, no error";
        ::usleep(200000);
        EXPECT_FALSE(image.formatter.writingIsFinished());
    } // the job and the builder must outlive the formatter thread (ASan watches)
    COutputJob::SetCreateOutputHook(nullptr);
    NimbrelError_Reset();
}

} // namespace

namespace {

// A worker whose run ends as soon as it is told to die, while its DieYoung goes on a while; its owner
// deletes it when the run ends.
struct SlowToDieWorker : CThreadManagerThread {
    SlowToDieWorker(CThreadManager* manager, CThreadManagerNotificationMixin* owner, std::atomic<bool>& inCall,
                    std::atomic<bool>& deletedInCall)
        : CThreadManagerThread(manager, owner), inCall(inCall), deletedInCall(deletedInCall)
    {
    }
    ~SlowToDieWorker() override
    {
        if (inCall)
            deletedInCall = true;
    }
    long Run() override
    {
        while (!ShouldDie())
            ::usleep(1000);
        return 0;
    }
    void DieYoung() override
    {
        inCall = true;
        CThreadManagerThread::DieYoung();
        ::usleep(200000);
        inCall = false;
    }
    std::atomic<bool>& inCall;
    std::atomic<bool>& deletedInCall;
};

struct DeletingOwner : CThreadManagerNotificationMixin {
    void ThreadStarted() override {}
    void ThreadFinished(long) override
    {
        delete worker;
        finished = true;
    }
    CThreadManagerThread* worker = nullptr;
    std::atomic<bool> finished{false};
};

// Cancelling a run: the formatter's thread ended (woken by the cancel) and was deleted while the cancel was
// still inside the thread's DieYoung.
TEST(FormatterStatus, AWorkerIsNotDeletedWhileItsDieYoungRuns)
{
    CThreadManager manager;
    DeletingOwner owner;
    std::atomic<bool> inCall{false};
    std::atomic<bool> deletedInCall{false};
    owner.worker = new SlowToDieWorker(&manager, &owner, inCall, deletedInCall);
    ASSERT_EQ(owner.worker->Start(), 0);
    manager.DieYoung();
    EXPECT_TRUE(owner.finished.load()) << "DieYoung returned before the worker was deleted";
    EXPECT_FALSE(deletedInCall.load()) << "the worker was deleted inside its DieYoung";
    EXPECT_TRUE(manager.ListIsEmpty());
}

} // namespace
