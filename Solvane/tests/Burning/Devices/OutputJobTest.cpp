// Output jobs: the base protocol, the factory, the sector fix-ups of the hardware job and the
// disc-image file job with its writer thread over a real ring buffer and real files.
#include "Burning/Devices/CFileOutputJob.h"
#include "Burning/Devices/COutputDevice.h"
#include "Burning/Devices/COutputJob.h"
#include "Burning/Devices/CTapeOutputJob.h"
#include "PowerPlant/LException.h"
#include "UDFBuilder/Formatter/CFormatterDevice.h"
#include "UDFBuilder/Formatter/CLayerbreakArray.h"
#include "UDFBuilder/Formatter/CRingBufferTM.h"
#include "UDFBuilder/Formatter/CThreadManager.h"
#include "UDFBuilder/Utilities/NimbrelErrorHandler.h"

#include "DiscTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <future>
#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// A hardware job with nothing of its own, to reach the base behaviour.
class PlainJob : public CHardOutputJob {
public:
    using CHardOutputJob::CHardOutputJob;
    int32_t BrennGetBSDName(unsigned long, char*) override { return 0; }
    bool mediaInsertionActor() override { return false; }
};

// Feeds blocks into the ring buffer as the image builder would, then marks the end.
void Produce(CRingBufferTM& ring, uint32_t blocks, uint8_t fill)
{
    for (uint32_t i = 0; i < blocks; ++i) {
        uint8_t* p = nullptr;
        uint32_t n = 0;
        ring.getAndWaitForSpace(p, n, 2048);
        std::memset(p, fill, 2048);
        p[0] = uint8_t(i);
        ring.forwardWritePtr(2048);
    }
    ring.EORB();
}

// Runs step on another thread; false when it has not returned after a minute (a hang). The caller
// then releases it, so that the test fails instead of hanging.
bool ReturnsWithoutHanging(std::future<void>& step)
{
    return step.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
}

struct FileJobFixture {
    explicit FileJobFixture(const std::string& path)
        : ring(1 << 20, 0x57726974), device(new CFileOutputDevice, 0), job(&ring, nullptr, &manager)
    {
        device.SetCFURL(path);
        device.GetDevice()->SetURL(path);
        job.SetDevice(&device);
        NimbrelError_Reset();
    }
    ~FileJobFixture() { NimbrelError_Reset(); }
    // Begins and opens a copy, then gives the writer bytes of image without an end mark.
    void OpenWithData(uint32_t bytes)
    {
        job.begin(0);
        job.open();
        uint8_t* p = nullptr;
        uint32_t n = 0;
        ring.getAndWaitForSpace(p, n, bytes);
        ring.forwardWritePtr(bytes);
    }
    void WaitForWriter()
    {
        while (!job.writingIsFinished())
            COutputJob::IdleAndYield(1);
    }
    CRingBufferTM ring;
    CThreadManager manager;
    CFormatterFileDevice device;
    CFileOutputJob job;
};

} // namespace

TEST(OutputJob, AbortTwiceAfterEndReleasesAWaiter)
{
    PlainJob job(nullptr, nullptr, nullptr);
    job.begin(0);
    job.ThreadStarted();
    job.end();
    EXPECT_EQ(job.GetState(), kFormatEnded);
    job.abort();
    EXPECT_FALSE(job.writingIsFinished());
    job.abort();
    EXPECT_TRUE(job.writingIsFinished());
    EXPECT_TRUE(job.isAborting());
}

TEST(OutputJob, RingBufferDeathClearsThePointer)
{
    auto* ring = new CRingBufferTM(65536, 0);
    PlainJob job(ring, nullptr, nullptr);
    EXPECT_EQ(job.GetRingBuffer(), ring);
    delete ring;
    EXPECT_EQ(job.GetRingBuffer(), nullptr);
}

TEST(OutputJob, FactoryByDeviceType)
{
    CRingBufferTM ring(65536, 0);
    CThreadManager manager;
    // Types no job serves give no job and ask nothing.
    for (EFormatterDeviceType type : {EFormatterDeviceType(2), kDeviceTypeNonDVDRecorder}) {
        CFormatterHardDevice device(new CHardOutputDevice(kDeviceKindRecorder, type, kBusUnknown, 0, "r"), 0);
        EXPECT_EQ(COutputJob::CreateOutput(&device, &ring, nullptr, &manager, nullptr), nullptr);
    }
    // An image file with a location: a file job, the location handed to the output device.
    CFormatterFileDevice file(new CFileOutputDevice, 0);
    file.SetCFURL("/tmp/some.img");
    COutputJob* job = COutputJob::CreateOutput(&file, &ring, nullptr, &manager, nullptr);
    ASSERT_NE(dynamic_cast<CFileOutputJob*>(job), nullptr);
    EXPECT_EQ(file.GetDevice()->GetURL(), "/tmp/some.img");
    delete job;
    // Without a location and without panels the choice fails as a panel failure.
    CFormatterFileDevice unnamed(new CFileOutputDevice, 0);
    try {
        COutputJob::CreateOutput(&unnamed, &ring, nullptr, &manager, nullptr);
        FAIL() << "no exception";
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), -43);
    }
    // A DLT drive gets the tape job.
    CFormatterHardDevice tape(CBlockOutputDevice::CreateBlockOutputDevice("/dev/sgX", "Q", "DLT", "1", "SCSI", 1), 0);
    job = COutputJob::CreateOutput(&tape, &ring, nullptr, &manager, nullptr);
    EXPECT_NE(dynamic_cast<CTapeOutputJob*>(job), nullptr);
    delete job;
}

TEST(HardOutputJob, RegionMaskOnlyForStandardDefinition)
{
    PlainJob job(nullptr, nullptr, nullptr);
    job.AddVIDEO_TSFile(100);
    job.SetLeadinCPR_MAI(0, 0xFE);
    std::vector<uint8_t> block(2048, 0);
    job.SetDVDStandard(kStandardHD);
    job.FixupRMA(100, block.data());
    EXPECT_EQ(block[35], 0);
    job.SetDVDStandard(kStandardSD);
    job.FixupRMA(101, block.data());
    EXPECT_EQ(block[35], 0);
    job.FixupRMA(100, block.data());
    EXPECT_EQ(block[35], 0xFE);
}

TEST(HardOutputJob, AnalogueProtectionClearedOnlyInNavigationPacksOfVOBs)
{
    auto layout = std::make_shared<CVOBLayout>();
    layout->table.AddVOBFile({"VTS_01_1.VOB", 1000, 1999, 900, false});
    layout->table.AddVOBFile({"HV001M01.EVO", 3000, 3999, 2900, true});
    layout->array.BuildVOBArray(layout->table);
    PlainJob job(nullptr, nullptr, nullptr);
    job.SetVOBLayout(layout);
    auto navPack = [] {
        std::vector<uint8_t> b(2048, 0);
        b[41] = 0xBF;
        b[42] = 0x03;
        b[43] = 0xD4;
        b[44] = 0x00;
        b[49] = 0x07;
        return b;
    };
    auto b = navPack();
    job.FixupMacrovision(1500, b.data());
    EXPECT_EQ(b[49], 0x04);
    b = navPack();
    job.FixupMacrovision(500, b.data()); // outside every VOB
    EXPECT_EQ(b[49], 0x07);
    b = navPack();
    job.FixupMacrovision(3500, b.data()); // HD content
    EXPECT_EQ(b[49], 0x07);
    b = navPack();
    b[43] = 0xD5; // not a PCI packet
    job.FixupMacrovision(1500, b.data());
    EXPECT_EQ(b[49], 0x07);
    b = navPack();
    job.SetFormatSpecification(kFormatDDP); // masters carry the bits
    job.FixupMacrovision(1500, b.data());
    EXPECT_EQ(b[49], 0x07);
    b = navPack();
    job.SetFormatSpecification(kFormatStandardImage);
    job.SetVOBLayout(nullptr); // nothing laid out: no sector lies in a VOB
    job.FixupMacrovision(1500, b.data());
    EXPECT_EQ(b[49], 0x07);
}

TEST(HardOutputJob, SwitchBitsAndCopyManagementByte)
{
    PlainJob job(nullptr, nullptr, nullptr);
    job.SetSwitchBitSectors({7, 7, 9});
    job.SetSwitchBitOffsets({13, 2, 40000}); // the last lies outside the block
    std::vector<uint8_t> block(2048, 0xFF);
    job.FixupSwitchBits(7, block.data());
    EXPECT_EQ(block[1], 0xFF & ~0x20);
    EXPECT_EQ(block[0], 0xFF & ~0x04);
    std::vector<uint8_t> other(2048, 0xFF);
    job.FixupSwitchBits(9, other.data());
    EXPECT_EQ(other, std::vector<uint8_t>(2048, 0xFF));
    job.SetImageCPR_MAI(1, 0, 3, 1);
    EXPECT_EQ(job.GetImageCPR_MAI_byte1(), 0xB4);
}

TEST(FileOutputJob, SevenBlocksBecomeTheImage)
{
    DiscTest::TempDir dir;
    std::string path = dir / "DVD.img";
    FileJobFixture f(path);
    f.job.SetBlocksToWrite(7);
    int total, part;
    bool done;
    f.job.getStatus(total, part, done);
    EXPECT_EQ(total, 7);
    EXPECT_EQ(part, 0);
    EXPECT_TRUE(done);
    EXPECT_EQ(f.job.GetEstimatedTimeInSeconds(4700), 2350u);

    f.job.begin(0);
    f.job.open();
    EXPECT_EQ(f.job.GetWriteState(), kWritingData);
    Produce(f.ring, 7, 0x5A);
    f.WaitForWriter();
    EXPECT_EQ(f.job.GetBlocksWritten(), 7u);
    EXPECT_FALSE(fs::exists(path)) << "the image appears only when the copy is closed";
    f.job.close(0);
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 14336u);
    EXPECT_TRUE(f.job.LastCopyCommitted());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    f.job.end();
    uint8_t* p;
    uint32_t n;
    EXPECT_EQ(f.ring.getAndWaitForData(p, n, 32768), CRingBufferTM::kEndOfData);
}

// The image has a data file's mode (0644) narrowed by the umask: a user who keeps his files to
// himself (077) does not find a disc of his private media readable by all.
TEST(FileOutputJob, TheImageIsNoMoreReadableThanTheUmaskAllows)
{
    struct Case {
        mode_t umask;
        fs::perms expected;
    };
    using P = fs::perms;
    const Case cases[] = {
        {022, P::owner_read | P::owner_write | P::group_read | P::others_read},
        {077, P::owner_read | P::owner_write},
        {027, P::owner_read | P::owner_write | P::group_read},
        {002, P::owner_read | P::owner_write | P::group_read | P::others_read}, // never wider than a data file
    };
    for (const Case& c : cases) {
        const mode_t previous = ::umask(c.umask);
        DiscTest::TempDir dir;
        const std::string path = dir / "DVD.img";
        {
            FileJobFixture f(path);
            f.job.begin(0);
            f.job.open();
            Produce(f.ring, 2, 0x33);
            f.WaitForWriter();
            f.job.close(0);
            f.job.end();
        }
        ::umask(previous);
        ASSERT_TRUE(fs::exists(path)) << std::oct << c.umask;
        EXPECT_EQ(unsigned(fs::status(path).permissions() & P::all), unsigned(c.expected))
            << "umask " << std::oct << c.umask;
    }
}

TEST(FileOutputJob, AbortLeavesNoImageAndNoPartialFile)
{
    DiscTest::TempDir dir;
    std::string path = dir / "DVD.img";
    DiscTest::WriteFile(path, "previous image");
    FileJobFixture f(path);
    f.OpenWithData(4096);
    NimbrelError_SetError(-27); // the formatter's abort comes first
    f.ring.DieYoung();          // wakes the writer, which ends; close deletes it
    f.job.close(-27);
    EXPECT_FALSE(f.job.LastCopyCommitted());
    EXPECT_EQ(NimbrelError_GetError(), -27);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    EXPECT_EQ(fs::file_size(path), 14u) << "an earlier file at the destination is kept as it was";
}

TEST(FileOutputJob, FullDiskIsReportedAndNothingIsLeft)
{
    DiscTest::TempDir dir;
    std::string path = dir / "DVD.img";
    FileJobFixture f(path);
    // The file size limit stands in for a full disk: writes beyond it fail with EFBIG.
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);

    f.job.begin(0);
    f.job.open();
    // Four times the ring: the producer is waiting for space when the writer stops at the limit,
    // and the writer's failure must release it (with the cancel marker).
    long producerCode = 0;
    std::future<void> producer = std::async(std::launch::async, [&] {
        try {
            Produce(f.ring, 2048, 0x11);
        } catch (const LException& e) {
            producerCode = e.GetErrorCode();
        }
    });
    bool released = ReturnsWithoutHanging(producer);
    if (!released)
        f.ring.DieYoung();
    producer.wait();
    f.WaitForWriter();
    f.job.close(0);
    setrlimit(RLIMIT_FSIZE, &old);
    sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_TRUE(released) << "the producer was left waiting for space";
    EXPECT_EQ(producerCode, 1);
    EXPECT_EQ(NimbrelError_GetError(), -34);
    EXPECT_FALSE(f.job.LastCopyCommitted());
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(FileOutputJob, CopyClosedWithAnErrorStopsAWriterWaitingForData)
{
    DiscTest::TempDir dir;
    std::string path = dir / "DVD.img";
    FileJobFixture f(path);
    f.OpenWithData(2048);
    // The producer gives up without marking the end (an abort before writing): the writer still
    // waits for its first chunk when the copy is closed.
    std::future<void> closing = std::async(std::launch::async, [&] { f.job.close(-27); });
    bool returned = ReturnsWithoutHanging(closing);
    if (!returned)
        f.ring.DieYoung();
    closing.wait();
    EXPECT_TRUE(returned) << "close waited for a writer that waits for data";
    EXPECT_TRUE(f.job.writingIsFinished());
    EXPECT_FALSE(f.job.LastCopyCommitted());
    EXPECT_TRUE(fs::is_empty(dir.path()));
    f.job.end();
}

TEST(FileOutputJob, OpenWithoutAnImageFileFails)
{
    CRingBufferTM ring(65536, 0);
    CThreadManager manager;
    CFileOutputJob job(&ring, nullptr, &manager);
    job.begin(0);
    // Nothing would drain the ring: the builder would wait for space for ever.
    try {
        job.open();
        FAIL() << "no exception";
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), -60);
    }
    EXPECT_TRUE(job.writingIsFinished());
}

TEST(FileOutputJob, FreeSectorsOfTheDestinationVolume)
{
    DiscTest::TempDir dir;
    FileJobFixture f(dir / "x.img");
    EXPECT_GT(f.job.GetFreeSectors(), 0u);
    FileJobFixture missing("/nonexistent-vantaro-folder/x.img");
    EXPECT_EQ(missing.job.GetFreeSectors(), 0u);
    char name[8] = "junk";
    EXPECT_EQ(f.job.BrennGetBSDName(sizeof name, name), 0);
    EXPECT_EQ(name[0], 0);
}

TEST(OutputJob, DestinationListStartsWithTheImageFileAndEndsWithTapeFiles)
{
    std::vector<CFormatterDevice*> list;
    CFormatterDevice::GetDeviceList(list);
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list.front()->GetDeviceType(), kDeviceTypeImageFile);
    EXPECT_NE(dynamic_cast<CFormatterFileDevice*>(list.front()), nullptr);
    EXPECT_EQ(list.back()->GetDeviceType(), kDeviceTypeTapeFiles);
    EXPECT_EQ(list.back()->GetDescription(), "Tape Output to Files");
    for (CFormatterDevice* d : list)
        delete d;
    std::vector<CFormatterDevice*> tapes;
    CFormatterDevice::GetTapeDeviceList(tapes);
    ASSERT_FALSE(tapes.empty());
    for (CFormatterDevice* d : tapes) {
        EXPECT_TRUE(d->GetDeviceType() == kDeviceTypeTapeDrive || d->GetDeviceType() == kDeviceTypeTapeFiles);
        delete d;
    }
}

TEST(OutputJob, SecondCopyReplacesTheImage)
{
    DiscTest::TempDir dir;
    std::string path = dir / "DVD.img";
    FileJobFixture f(path);
    f.job.begin(0);
    for (uint32_t blocks : {5u, 3u}) {
        f.ring.Reset();
        f.job.open();
        Produce(f.ring, blocks, 0x22);
        f.WaitForWriter();
        f.job.close(0);
        EXPECT_EQ(f.job.GetBlocksWritten(), blocks);
        EXPECT_EQ(fs::file_size(path), blocks * 2048u);
    }
    f.job.end();
}
