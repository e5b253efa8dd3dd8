// The recorder jobs over the burning library: the producer that feeds the service from the ring
// buffer, the status and sense mapping, the time estimate, and whole burns of a formatted fixture
// disc into "stdio:" pseudo-drives, compared byte for byte with the image-file job's image.
#include "Burning/Devices/CBrennicOutputJob.h"
#include "Burning/Devices/COutputDevice.h"
#include "Burning/Devices/CPyrelleOutputJob.h"
#include "CoreUtils/PMR/PMR.h"
#include "DiscRecording/Burner.h"
#include "PowerPlant/LException.h"
#include "Runtime/Log.h"
#include "Support/LException.h"
#include "UDFBuilder/Formatter/CFormatterDevice.h"
#include "UDFBuilder/Formatter/CFormatterRecord.h"
#include "UDFBuilder/Formatter/CRingBufferTM.h"
#include "UDFBuilder/Formatter/CThreadManager.h"
#include "UDFBuilder/Formatter/CUDFDVDFormatter.h"
#include "UDFBuilder/Utilities/NimbrelErrorHandler.h"

#include "DiscTestSupport.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
namespace DR = Platform::DiscRecording;
using DiscTest::FindTool;
using DiscTest::RunTool;

namespace {

void feedBurnRing(CRingBufferTM& ring, uint32_t blocks, bool end)
{
    for (uint32_t i = 0; i < blocks; ++i) {
        uint8_t* p = nullptr;
        uint32_t n = 0;
        ring.getAndWaitForSpace(p, n, 2048);
        std::memset(p, int(i + 1), 2048);
        ring.forwardWritePtr(2048);
    }
    if (end)
        ring.EORB();
}

struct ProducerFixture {
    ProducerFixture() : ring(1 << 20, 0), job(&ring, nullptr, &manager) { NimbrelError_Reset(); }
    ~ProducerFixture() { NimbrelError_Reset(); }
    CRingBufferTM ring;
    CThreadManager manager;
    CBrennicOutputJob job;
};

struct Run {
    int32_t status = 0;
    std::string message;
    std::vector<int> states; // write states seen by the progress poll, without repeats
};

// Formats the fixture folder through the formatter onto device (an image file or a recorder).
Run Format(const std::string& folder, CFormatterDevice& device)
{
    NimbrelError_Reset();
    Run r;
    CUDFDVDFormatter formatter(nullptr);
    formatter.SetDiscName("Burn Test");
    formatter.SetDoJoliet(true);
    formatter.GetRecord()->SetDVDStandard(FourCC("SD  "));
    formatter.GetRecord()->SetRMA(0xFE);
    formatter.ClearDirectoryStructure();
    formatter.AddContentOfFSRef(folder, true, false, false);
    formatter.Prepare();
    formatter.SetDevice(&device);
    if (formatter.InsertMedia(1) && formatter.Start()) {
        while (!formatter.writingIsFinished()) {
            int part, total, state;
            std::string text;
            formatter.GetStatus(part, total, text, state);
            if (COutputJob* job = device.GetOutputJob()) {
                int s = job->GetWriteState();
                if (r.states.empty() || r.states.back() != s)
                    r.states.push_back(s);
            }
            ::usleep(2000);
        }
    }
    r.status = formatter.FinishAndCopyMessage(r.message);
    formatter.SetDevice(nullptr);
    return r;
}

// Sends the "Premastering" measurements to the system log and keeps its lines (the burn logs from
// the formatter's thread) for the life of the object.
class PremasteringCapture {
public:
    explicit PremasteringCapture(const std::string& logFolder)
    {
        const QVariantMap on{{QStringLiteral("enable"), QStringLiteral("YES")},
                             {QStringLiteral("applicationName"), QStringLiteral("BurnTest")},
                             {QStringLiteral("logPath"), QString::fromStdString(logFolder)},
                             {QStringLiteral("instruments"),
                              QVariantMap{{QStringLiteral("Premastering"), QStringLiteral("Console")}}}};
        pmrInit(&on);
        mPrevious = Platform::setLogSink([this](const QString& text) {
            std::lock_guard<std::mutex> lock(mLock);
            const std::string line = text.toStdString();
            const size_t at = line.find("Premastering\t");
            if (at != std::string::npos)
                mLines.push_back(line.substr(at));
        });
    }
    ~PremasteringCapture()
    {
        Platform::setLogSink(mPrevious);
        const QVariantMap off{{QStringLiteral("enable"), QStringLiteral("NO")}};
        pmrInit(&off);
    }
    // The value logged under key, or "" when there is none.
    std::string Value(const std::string& key)
    {
        std::lock_guard<std::mutex> lock(mLock);
        for (const std::string& line : mLines) {
            std::istringstream in(line);
            std::string instrument, k, value;
            std::getline(in, instrument, '\t');
            std::getline(in, k, '\t');
            std::getline(in, value, '\t');
            if (k == key)
                return value;
        }
        return {};
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mLines.size();
    }

private:
    std::mutex mLock;
    std::vector<std::string> mLines;
    Platform::LogSink mPrevious;
};

// Burns the fixture into a "stdio:" pseudo-drive at path and checks it against the image file.
void BurnMatchesImage(bool legacy)
{
    for (const char* tool : {"dvdauthor", "ffmpeg", "lsdvd", "isoinfo"})
        if (FindTool(tool).empty())
            GTEST_SKIP() << tool << " is not installed";
    std::string why;
    std::string folder = DiscTest::SharedDVDFixture(why);
    ASSERT_FALSE(folder.empty()) << why;
    DiscTest::TempDir dir;
    std::string image = dir / "Image.img";
    CFormatterFileDevice file(new CFileOutputDevice, 0);
    file.SetCFURL(image);
    Run imageRun = Format(folder, file);
    ASSERT_EQ(imageRun.status, 0) << imageRun.message;

    std::string burned = dir / "out.iso";
    auto* recorder = new CPyrelleOutputDevice(kDeviceTypeDVDRecorder, kBusUnknown, 0, "stdio", "BusType:unknown, ");
    recorder->SetURL("stdio:" + burned);
    CFormatterHardDevice device(recorder, 0);
    COutputJob::mUseLegacyBurningAPI = legacy;
    PremasteringCapture statistics(dir / "pmr");
    Run burn = Format(folder, device);
    COutputJob::mUseLegacyBurningAPI = false;
    ASSERT_EQ(burn.status, 0) << burn.message;

    // The burn's measurements: its size in blocks and in GB, and how long it took, logged once.
    const uint64_t blocks = fs::file_size(burned) / 2048;
    EXPECT_EQ(statistics.Value("tracksize"), std::to_string(blocks));
    char amount[32];
    std::snprintf(amount, sizeof amount, "%.1f GB", double(blocks) * 2048 / double(1u << 30));
    EXPECT_EQ(statistics.Value("burnamount"), amount);
    const std::string time = statistics.Value("burntime");
    EXPECT_TRUE(time.size() >= 4 && time[time.size() - 3] == ':') << time;
    const std::string speed = statistics.Value("xfactor");
    EXPECT_TRUE(speed.empty() || speed.back() == 'x') << speed;
    EXPECT_LE(statistics.Count(), 4u);

    // Both runs stamp the time of recording into the volume structures, so the images are
    // compared by size and by every file the disc holds.
    EXPECT_EQ(fs::file_size(burned), fs::file_size(image));
    for (const char* name : {"/VIDEO_TS/VIDEO_TS.IFO", "/VIDEO_TS/VTS_01_0.IFO", "/VIDEO_TS/VTS_01_1.VOB"}) {
        std::string fromBurn, fromImage;
        RunTool({"isoinfo", "-J", "-i", burned, "-x", name}, &fromBurn);
        RunTool({"isoinfo", "-J", "-i", image, "-x", name}, &fromImage);
        EXPECT_FALSE(fromBurn.empty()) << name;
        EXPECT_TRUE(fromBurn == fromImage) << name << " differs";
    }
    // The states go forward only (lead-in before the data). The poll samples them every few milliseconds, so
    // on a busy machine it can miss the short lead-in, or see nothing but the finished state.
    ASSERT_FALSE(burn.states.empty());
    for (size_t i = 1; i < burn.states.size(); ++i)
        EXPECT_GT(burn.states[i], burn.states[i - 1]) << "states go forward only";
    // The region mask reached the video manager; libdvdread (through lsdvd) reads the disc.
    std::string vmg;
    RunTool({"isoinfo", "-J", "-i", burned, "-x", "/VIDEO_TS/VIDEO_TS.IFO"}, &vmg);
    ASSERT_GT(vmg.size(), 35u);
    EXPECT_EQ(uint8_t(vmg[35]), 0xFE);
    std::string listing;
    EXPECT_EQ(RunTool({"lsdvd", "-x", burned}, &listing), 0);
    EXPECT_NE(listing.find("Title: 02"), std::string::npos) << listing;
}

// The drives libburn knows, counting the ejects the disc-recording service reports for each.
struct EjectCountingDrives : DR::DriveSource {
    std::vector<DR::DriveInfo> drives() override { return real->drives(); }
    DR::DriveStatus status(const std::string& address) override { return real->status(address); }
    void mediumEjected(const std::string& address) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++ejects[address];
    }
    int Ejects(const std::string& address)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return ejects[address];
    }
    std::shared_ptr<DR::DriveSource> real = DR::MakeLibburnDriveSource();
    std::mutex mutex;
    std::map<std::string, int> ejects;
};

// Installs a counting drive source for the life of the object.
struct CountedEjects {
    CountedEjects() { DR::setDriveSource(drives); }
    ~CountedEjects() { DR::setDriveSource(nullptr); }
    std::shared_ptr<EjectCountingDrives> drives = std::make_shared<EjectCountingDrives>();
};

} // namespace

TEST(BurnJob, EstimateSwitchesToTheFormulaAbove976MB)
{
    EXPECT_EQ(CBrennicOutputJob::EstimateSeconds(976, 1385), 865u);
    EXPECT_EQ(CBrennicOutputJob::EstimateSeconds(1, 1385), 865u);
    // 977 MB: (977 + (4√(977·11152/4700 + 2304) + 4)·4700/11152 + 104)·1000/1385.
    EXPECT_EQ(CBrennicOutputJob::EstimateSeconds(977, 1385), 864u);
    EXPECT_EQ(CBrennicOutputJob::EstimateSeconds(4700, 0), 0u) << "no speed, no estimate";
}

TEST(BurnJob, StatusErrorsAndSenseData)
{
    struct Case {
        bool hasError;
        int32_t error;
        std::vector<uint8_t> sense;
        int32_t expected;
    } cases[] = {
        {false, 0, {}, 0},
        {true, int32_t(0x80020022), {}, int32_t(0x80020022)},
        // 12 bytes or fewer: no qualifier to read, the service's code stands.
        {true, int32_t(0x80020022), std::vector<uint8_t>(12, 0x03), int32_t(0x80020022)},
        // Medium error, write error: the device error replaces it.
        {true, int32_t(0x80020022), {0x70, 0, 0x03, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x0C, 0x00},
         GenerateDeviceError(0x03, 0x0C, 0x00)},
    };
    for (const Case& c : cases) {
        NimbrelError_Reset();
        DR::BurnStatus status;
        status.hasError = c.hasError;
        status.error = c.error;
        status.sense = c.sense;
        EXPECT_EQ(CBrennicOutputJob::CheckStatusError(status), c.expected);
        EXPECT_EQ(NimbrelError_GetError(), c.expected) << "the error is recorded";
    }
    NimbrelError_Reset();
}

TEST(BurnJob, LegacyStatusEvaluation)
{
    NimbrelError_Reset();
    PyrelleBurnStatus status;
    int32_t code = 0;
    EXPECT_FALSE(CPyrelleOutputJob::EvaluateBurnStatus(code, &status));
    status.setError(14001);
    EXPECT_FALSE(CPyrelleOutputJob::EvaluateBurnStatus(code, &status)) << "14001 is no failure";
    code = 14001;
    EXPECT_FALSE(CPyrelleOutputJob::EvaluateBurnStatus(code, nullptr));
    EXPECT_EQ(NimbrelError_GetError(), 0);

    status.setError(-1234);
    EXPECT_TRUE(CPyrelleOutputJob::EvaluateBurnStatus(code, &status));
    EXPECT_EQ(code, -1234);
    NimbrelError_Reset();
    status.bytes[9] = 6;
    status.bytes[14] = 1;
    status.bytes[15] = 0x03;
    status.bytes[16] = 0x0C;
    EXPECT_TRUE(CPyrelleOutputJob::EvaluateBurnStatus(code, &status));
    EXPECT_EQ(code, GenerateDeviceError(0x03, 0x0C, 0x00));
    EXPECT_EQ(NimbrelError_GetError(), code);
    NimbrelError_Reset();
    code = -50;
    EXPECT_TRUE(CPyrelleOutputJob::EvaluateBurnStatus(code, nullptr)) << "the call's own failure";
    EXPECT_EQ(NimbrelError_GetError(), -50);
    NimbrelError_Reset();
}

TEST(BurnJob, ProducerRequestsAndEndOfData)
{
    ProducerFixture f;
    f.job.SetRMA(0);
    std::vector<uint8_t> out(5 * 2048, 0xEE);
    uint32_t produced = 99;
    EXPECT_EQ(f.job.Produce(out.data(), 0, produced), 0);
    EXPECT_EQ(produced, 0u) << "a request of 0 produces nothing";

    // Three blocks, then the end, while five are asked for: three are delivered and the answer is 0.
    feedBurnRing(f.ring, 3, true);
    EXPECT_EQ(f.job.Produce(out.data(), 5 * 2048, produced), 0);
    EXPECT_EQ(produced, 3u * 2048);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[2 * 2048], 3);
    EXPECT_EQ(out[3 * 2048], 0xEE) << "nothing beyond the data";
    EXPECT_EQ(f.job.GetBlocksWritten(), 3u);
    EXPECT_EQ(f.job.GetCurrentSector(), 3u);
    EXPECT_EQ(f.job.Produce(out.data(), 2048, produced), 0);
    EXPECT_EQ(produced, 0u) << "after the end only the end";
}

TEST(BurnJob, ProducerStopsOnAnAbortFromEitherSide)
{
    {
        // The image builder's side fails: the recorded error is answered at once.
        ProducerFixture f;
        NimbrelError_SetError(-43);
        std::vector<uint8_t> out(2048);
        uint32_t produced = 0;
        EXPECT_EQ(f.job.Produce(out.data(), 2048, produced), -43);
    }
    {
        // The producer waits for data when the run is cancelled: it returns a cancel, not success.
        ProducerFixture f;
        std::vector<uint8_t> out(4 * 2048);
        uint32_t produced = 0;
        int32_t answer = 0;
        std::thread consumer([&] { answer = f.job.Produce(out.data(), 4 * 2048, produced); });
        feedBurnRing(f.ring, 1, false);
        ::usleep(20000);
        f.ring.DieYoung();
        consumer.join();
        EXPECT_EQ(answer, kUserAbortErr);
        EXPECT_EQ(NimbrelError_GetError(), 0) << "a cancel is not recorded as the run's error";
    }
}

TEST(BurnJob, FactoryMakesRecorderJobs)
{
    CRingBufferTM ring(65536, 0);
    CThreadManager manager;
    auto make = [&](bool legacy) {
        CFormatterHardDevice device(new CPyrelleOutputDevice(kDeviceTypeDVDRecorder, kBusUnknown, 0, "r", ""), 0);
        device.GetDevice()->SetURL("stdio:/nonexistent-folder-xyz/a.iso");
        COutputJob::mUseLegacyBurningAPI = legacy;
        COutputJob* job = COutputJob::CreateOutput(&device, &ring, nullptr, &manager, nullptr);
        COutputJob::mUseLegacyBurningAPI = false;
        bool current = dynamic_cast<CBrennicOutputJob*>(job) && !dynamic_cast<CPyrelleOutputJob*>(job);
        bool older = dynamic_cast<CPyrelleOutputJob*>(job) != nullptr;
        delete job;
        return std::make_pair(current, older);
    };
    EXPECT_EQ(make(false), std::make_pair(true, false));
    EXPECT_EQ(make(true), std::make_pair(false, true));
}

TEST(BurnJob, UnreachableRecorderFailsAtBegin)
{
    NimbrelError_Reset();
    CRingBufferTM ring(65536, 0);
    CThreadManager manager;
    CFormatterHardDevice device(new CPyrelleOutputDevice(kDeviceTypeDVDRecorder, kBusUnknown, 0, "r", ""), 0);
    device.GetDevice()->SetURL("stdio:/nonexistent-folder-xyz/a.iso");
    CBrennicOutputJob job(&ring, nullptr, &manager);
    job.SetDevice(&device);
    EXPECT_THROW(job.begin(0), LException);
    EXPECT_NE(NimbrelError_GetError(), 0);
    NimbrelError_Reset();
}

TEST(BurnJob, AuthoringSettingsAreRefusedBeforeTheDiscIsTouched)
{
    DiscTest::TempDir dir;
    std::string burned = dir / "out.iso";
    CRingBufferTM ring(65536, 0);
    CThreadManager manager;
    CFormatterHardDevice device(
        new CPyrelleAuthoringDevice(kDeviceTypeDVDRecorder, kBusUnknown, 0, "authoring", ""), 0);
    device.GetDevice()->SetURL("stdio:" + burned);
    CBrennicOutputJob job(&ring, nullptr, &manager);
    job.SetDevice(&device);
    NimbrelError_Reset();
    job.begin(0);
    job.SetFormatSpecification(kFormatCMF);
    EXPECT_NE(job.UnsupportedSettings(), "");
    EXPECT_THROW(job.open(), LException);
    EXPECT_FALSE(fs::exists(burned) && fs::file_size(burned) > 0) << "nothing written";
    job.end();
    NimbrelError_Reset();
}

TEST(BurnJob, QuickEraseEndsThroughTheStatusPollAndReportsARefusal)
{
    // libburn erases no "stdio:" pseudo-drive: the quick erase is refused, and that refusal must
    // end the wait as a recorded failure, never as an erased disc.
    DiscTest::TempDir dir;
    std::string target = dir / "used.iso";
    std::string content(64 * 2048, 'x');
    std::ofstream(target, std::ios::binary) << content;
    NimbrelError_Reset();
    CRingBufferTM ring(65536, 0);
    CThreadManager manager;
    CFormatterHardDevice device(new CPyrelleOutputDevice(kDeviceTypeDVDRecorder, kBusUnknown, 0, "r", ""), 0);
    device.GetDevice()->SetURL("stdio:" + target);
    CBrennicOutputJob job(&ring, nullptr, &manager);
    job.SetDevice(&device);
    job.begin(0);

    std::atomic<bool> erased{false};
    std::thread eraser([&] {
        job.EraseMedia(true);
        erased = true;
    });
    std::vector<int> states;
    int32_t reported = 0;
    for (int i = 0; i < 2000 && !erased; ++i) {
        int total = 0, part = 0;
        bool done = false;
        if (int32_t answer = job.getStatus(total, part, done))
            reported = answer;
        int state = job.GetWriteState();
        if (states.empty() || states.back() != state)
            states.push_back(state);
        ::usleep(5000);
    }
    eraser.join();
    ASSERT_TRUE(erased) << "the poll ends the erase's wait";
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), kWritingEraseComplete);
    EXPECT_NE(reported, 0) << "the refusal is reported";
    EXPECT_EQ(NimbrelError_GetError(), reported) << "and recorded for the run";
    EXPECT_EQ(DiscTest::ReadFileText(target), content) << "nothing was written";
    job.end();
    NimbrelError_Reset();
}

TEST(BurnJob, FixtureBurnedToAPseudoDriveEqualsTheImageFile) { BurnMatchesImage(false); }

TEST(BurnJob, OlderInterfaceBurnsTheSameDisc) { BurnMatchesImage(true); }

// A burn's completion action ejects the disc, once, through the disc-recording service; a disc that
// was already in the recorder (nobody was asked for it) is not ejected again when the job goes.
TEST(BurnJob, AFinishedBurnEjectsItsDiscOnce)
{
    DiscTest::TempDir dir;
    const std::string folder = dir / "content";
    fs::create_directories(folder);
    DiscTest::WriteFileOfSize(folder + "/data.bin", 300 * 1024);
    const std::string burned = dir / "out.iso";
    const std::string address = "stdio:" + burned;
    CountedEjects counted;
    {
        auto* recorder =
            new CPyrelleOutputDevice(kDeviceTypeDVDRecorder, kBusUnknown, 0, "stdio", "BusType:unknown, ");
        recorder->SetURL(address);
        CFormatterHardDevice device(recorder, 0);
        const auto burn = Format(folder, device);
        ASSERT_EQ(burn.status, 0) << burn.message;
        EXPECT_GT(fs::file_size(burned), 300u * 1024) << "the disc was written";
    }
    EXPECT_EQ(counted.drives->Ejects(address), 1);
}
