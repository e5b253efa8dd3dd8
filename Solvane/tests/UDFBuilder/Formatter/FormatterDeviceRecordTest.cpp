// Formatter devices (capabilities, sizes, choosing a destination) and the formatter record
// (capacities, copy management, the volume identifier), with the thread's small derivations.
#include "Burning/Devices/COutputDevice.h"
#include "Burning/Devices/COutputJob.h"
#include "UDFBuilder/Formatter/CFormatterDevice.h"
#include "UDFBuilder/Formatter/CFormatterRecord.h"
#include "UDFBuilder/Formatter/CUDFDVDFormatter.h"
#include "UDFBuilder/Formatter/CUDFDVDFormatterThread.h"

#include "DiscTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class FreeSectorsJob : public COutputJob {
public:
    explicit FreeSectorsJob(uint32_t free) : COutputJob(nullptr, nullptr, nullptr), mFree(free) {}
    int32_t BrennGetBSDName(unsigned long, char*) override { return 0; }
    uint32_t GetFreeSectors() override { return mFree; }
    void GetCurrentMediaInformation(unsigned char& type, bool& blank, bool& erasable, bool& twoLayer) override
    {
        type = 10;
        blank = true;
        erasable = false;
        twoLayer = mTwoLayer;
    }
    uint32_t mFree;
    bool mTwoLayer = false;
};

class ScriptedChooser : public CDestinationChooser {
public:
    bool ChooseImageFile(const std::string&, const std::string& proposed, const std::string& folder, std::string& path,
                         bool& failed) override
    {
        proposedName = proposed;
        proposedFolder = folder;
        failed = false;
        path = chosen;
        return !chosen.empty();
    }
    bool ChooseFolder(const std::string&, const std::string&, const std::string&, std::string& path) override
    {
        path = chosen;
        return !chosen.empty();
    }
    bool ConfirmDelete(const std::string& title, const std::string& message) override
    {
        alerts.push_back(title + " | " + message);
        return answer;
    }
    std::string chosen;
    std::string proposedName;
    std::string proposedFolder;
    bool answer = true;
    std::vector<std::string> alerts;
};

struct ChooserScope {
    explicit ChooserScope(CDestinationChooser* c) { CFormatterDevice::SetDestinationChooser(c); }
    ~ChooserScope() { CFormatterDevice::SetDestinationChooser(nullptr); }
};

} // namespace

TEST(FormatterDevice, FileDeviceAnswers)
{
    CFormatterFileDevice file(new CFileOutputDevice, 0);
    EXPECT_EQ(file.GetBusType(), kBusDisc);
    EXPECT_FALSE(file.IsEjectable());
    EXPECT_EQ(file.NeedSecondsForBytesToWrite(3000000), 1u);
    EXPECT_EQ(file.NeedSecondsForBytesToWrite(2999999), 0u);
    EXPECT_EQ(file.GetDeviceType(), kDeviceTypeImageFile);
    EXPECT_FALSE(file.Supports2054ByteBlocks());
    CFormatterHardDevice recorder(new CHardOutputDevice(kDeviceKindRecorder, kDeviceTypeDVDRecorder, 0, 0, "r"), 0);
    EXPECT_TRUE(recorder.IsTimeCritical());
    EXPECT_EQ(recorder.GetBufferSize(), 1048576u);
}

TEST(FormatterDevice, SizeAndMediumFromTheJob)
{
    CFormatterHardDevice device(new CHardOutputDevice(kDeviceKindRecorder, kDeviceTypeDVDRecorder, 0, 0, "r"), 0);
    FreeSectorsJob job(2048);
    device.SetOutputJob(&job);
    EXPECT_TRUE(device.IsSizeValid()); // no minimum
    device.SetMinCapacity(4);
    EXPECT_TRUE(device.IsSizeValid());
    job.mFree = 2047;
    EXPECT_FALSE(device.IsSizeValid());
    job.mFree = 0;
    device.SetMinCapacity(0x7FFFFFFF);
    EXPECT_FALSE(device.IsSizeValid());
    EXPECT_TRUE(device.IsMediaValid());
    EXPECT_FALSE(device.IsDVDRecordableDoubleLayerMedia());
    job.mTwoLayer = true;
    EXPECT_TRUE(device.IsDVDRecordableDoubleLayerMedia());
}

TEST(FormatterDevice, ImageFileChoice)
{
    DiscTest::TempDir dir;
    CFormatterFileDevice file(new CFileOutputDevice, 0);
    EXPECT_EQ(file.SelectDestination(false, nullptr), -43); // no panels at all
    ScriptedChooser chooser;
    ChooserScope scope(&chooser);
    EXPECT_EQ(file.SelectDestination(false, nullptr), -27);
    chooser.chosen = dir / "Movie.img";
    EXPECT_EQ(file.SelectDestination(false, nullptr), 0);
    EXPECT_EQ(chooser.proposedName, "DVD.iso");
    EXPECT_EQ(file.GetCFURL(), dir / "Movie.img");
    EXPECT_EQ(file.GetDevice()->GetURL(), dir / "Movie.img");

    // For a disc made from a build folder the image is proposed under the disc's volume name beside
    // that folder, where the build went; a folder that is not there leaves the folder last chosen.
    const fs::path builds = fs::path(dir.path()) / "builds";
    fs::create_directories(builds / "Walk");
    CFormatterRecord record(nullptr);
    record.SetDiscName("Walk");
    record.SetSourceFolder((builds / "Walk").string());
    EXPECT_EQ(file.SelectDestination(false, &record), 0);
    EXPECT_EQ(chooser.proposedName, "WALK.iso");
    EXPECT_EQ(fs::path(chooser.proposedFolder), builds);
    record.SetSourceFolder(dir / "gone");
    EXPECT_EQ(file.SelectDestination(false, &record), 0);
    EXPECT_EQ(fs::path(chooser.proposedFolder), fs::path(dir.path())) << "the folder of the last image";
}

TEST(FormatterDevice, MasterFolderWithExistingLayers)
{
    DiscTest::TempDir dir;
    fs::create_directories(dir / "Layer0");
    fs::create_directories(dir / "Layer1");
    CFormatterFileDevice folder(CBlockOutputDevice::CreateDummyBlockOutputDevice(), 0);
    CFormatterRecord record(nullptr);
    record.SetTapeFormat(kTapeFormatDDP);
    ScriptedChooser chooser;
    ChooserScope scope(&chooser);
    EXPECT_EQ(folder.SelectDestination(true, &record), -128);
    chooser.chosen = dir.path();
    chooser.answer = false;
    EXPECT_EQ(folder.SelectDestination(true, &record), -27);
    EXPECT_TRUE(fs::exists(dir / "Layer0"));
    chooser.answer = true;
    EXPECT_EQ(folder.SelectDestination(true, &record), 0);
    ASSERT_EQ(chooser.alerts.size(), 2u);
    EXPECT_NE(chooser.alerts[1].find("Layer0 and Layer1"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "Layer0"));
    EXPECT_FALSE(fs::exists(dir / "Layer1"));
    EXPECT_EQ(folder.GetDevice()->GetURL(), dir.path());

    // A DDP 3.00 master looks for the master files instead.
    DiscTest::WriteFile(dir / "IMAGE.DAT", "x");
    record.SetTapeFormat(kTapeFormatDDP3);
    chooser.alerts.clear();
    EXPECT_EQ(folder.SelectDestination(true, &record), 0);
    ASSERT_EQ(chooser.alerts.size(), 1u);
    EXPECT_EQ(chooser.alerts[0].find("Layer"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "IMAGE.DAT"));
}

TEST(FormatterRecord, CapacitiesByDiscSizeMediaAndDevice)
{
    CFormatterRecord record(nullptr);
    record.SetDiscMedia(FourCC("15_G"));
    record.SetDiscSizePhase1(FourCC("12CM"));
    EXPECT_EQ(record.GetCapacity(), 7324192u);
    EXPECT_EQ(record.GetLayer0Max(), 7324192u);
    EXPECT_EQ(record.GetLayer1Max(), 7324192u);
    record.SetDiscMedia(FourCC("4.7G"));
    record.SetDiscSizePhase1(FourCC("12CM"));
    EXPECT_EQ(record.GetCapacity(), 2294912u);
    EXPECT_EQ(record.GetLayer0Max(), 2084960u);
    record.SetDiscSizePhase1(FourCC("8CM "));
    EXPECT_EQ(record.GetDiscSize(), 'A');
    EXPECT_EQ(record.GetCapacity(), 712890u);
    record.SetStatus(CFormatterRecord::kStatusFailed);
    record.SetDiscSizePhase1(FourCC("12CM"));
    EXPECT_EQ(record.GetCapacity(), 712890u) << "a failed record keeps its sizes";

    CUDFDVDFormatter formatter(nullptr);
    CFormatterRecord* r = formatter.GetRecord();
    CFormatterHardDevice ram(new CHardOutputDevice(kDeviceKindRecorder, kDeviceTypeDVDRAMRecorder, 0, 0, "ram"), 0);
    formatter.SetDevice(&ram);
    r->SetDiscSize(FourCC("12CM"));
    EXPECT_EQ(r->GetCapacity(), 1269531u);
    EXPECT_EQ(r->GetLayer1Max(), 0u);
    formatter.SetDevice(nullptr);
}

TEST(FormatterRecord, VolumeIdentifierFromDiscName)
{
    struct Case {
        std::string name, id;
    } cases[] = {
        {"my disc 2", "MY_DISC_2"},
        {"   ", "___"},
        {"\xC3\xA9\xC3\xA8", "DVD"},
        {"", "DVD"},
        {std::string(40, 'a'), std::string(32, 'A')},
        {"a`b!c#d$e%f&g'h(i)j-k.l@m^n_o{p}q~r*s", "A`B!C#D$E%F&G'H(I)J-K.L@M^N_O{P}"},
        {"x~y*z", "X~YZ"},
    };
    CFormatterRecord record(nullptr);
    for (const Case& c : cases) {
        record.SetDiscName(c.name);
        EXPECT_EQ(record.GetDiscName(), c.id) << c.name;
    }
}

TEST(FormatterRecord, CopyManagementCodes)
{
    CFormatterRecord record(nullptr);
    record.SetCGMS(FourCC("ONE "));
    EXPECT_EQ(record.GetCGMS(), 2);
    record.SetCGMS(FourCC("XXXX"));
    EXPECT_EQ(record.GetCGMS(), 2);
    record.SetCGMS(FourCC("PROH"));
    EXPECT_EQ(record.GetCGMS(), 3);
    record.SetCSSPhase1(kCodeOn);
    EXPECT_TRUE(record.GetCSS());
    record.SetCSSPhase2(); // no device that supports it, no tape format
    EXPECT_FALSE(record.GetCSS());
    record.SetTapeFormat(kTapeFormatDDP);
    record.SetCSS(kCodeOn);
    EXPECT_TRUE(record.GetCSS()) << "masters keep scrambling";
    record.SetDiscSide(FourCC("TWO "), FourCC("B   "));
    EXPECT_EQ(record.GetSideCount(), 2);
    EXPECT_EQ(record.GetSideNumber(), 1);
    record.SetDiscSide(FourCC("????"), FourCC("????"));
    EXPECT_EQ(record.GetSideCount(), 2);
}

TEST(FormatterThread, ReelIdentifierAndRegionList)
{
    EXPECT_EQ(CUDFDVDFormatterThread::ReelIDFromDiscName("ABCDEFGH"), "BCDEFG");
    EXPECT_EQ(CUDFDVDFormatterThread::ReelIDFromDiscName("DVD"), "DVD");
    EXPECT_EQ(CUDFDVDFormatterThread::RegionList(0xFE), "1");
    EXPECT_EQ(CUDFDVDFormatterThread::RegionList(0x00), "1,2,3,4,5,6,7,8");
    EXPECT_EQ(CUDFDVDFormatter::GetBlockSizeForMedia(FourCC("8_5G")), 4169920u);
    EXPECT_EQ(CUDFDVDFormatter::GetBlockSizeForMedia(FourCC("2.6G")), 0u);
}
