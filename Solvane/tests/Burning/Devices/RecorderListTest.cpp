// Recorders as destinations: the list made from the disc-recording service's drives and the
// queries over a recorder and its disc, on a scripted drive source.
#include "Burning/Devices/CBrennicOutputJob.h"
#include "Burning/Devices/COutputDevice.h"
#include "DiscRecording/Burner.h"
#include "DiscRecording/DiscRecording.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <map>
#include <memory>

namespace DR = Platform::DiscRecording;

namespace {

struct ScriptedDrives : DR::DriveSource {
    std::vector<DR::DriveInfo> drives() override { return list; }
    DR::DriveStatus status(const std::string& address) override { return states[address]; }
    std::vector<DR::DriveInfo> list;
    std::map<std::string, DR::DriveStatus> states;
};

DR::DriveInfo Drive(const char* address, const char* vendor, const char* product, bool dvd, const char* bus = "ATAPI")
{
    DR::DriveInfo d;
    d.address = address;
    d.vendor = vendor;
    d.product = product;
    d.interconnect = bus;
    d.canWrite = true;
    d.canWriteCD = true;
    d.canWriteDVD = dvd;
    d.hasSupportLevel = true;
    d.supportLevel = DR::SupportLevel::SystemSupported;
    return d;
}

struct RecorderList : ::testing::Test {
    RecorderList() : drives(std::make_shared<ScriptedDrives>()) { DR::setDriveSource(drives); }
    ~RecorderList() override
    {
        DR::setDriveSource(nullptr);
        for (COutputDevice* d : devices)
            delete d;
    }
    void List() { CBrennicOutputJob::GetDevices(devices); }
    std::shared_ptr<ScriptedDrives> drives;
    std::vector<COutputDevice*> devices;
};

TEST_F(RecorderList, NoDVDRecorderGivesNothing)
{
    List();
    EXPECT_TRUE(devices.empty());
    drives->list = {Drive("/dev/sr0", "ACME", "CD-RW 52x", false)};
    List();
    EXPECT_TRUE(devices.empty());
}

TEST_F(RecorderList, DescriptionsBusesAndKinds)
{
    drives->list = {
        Drive("/dev/sr0", "ACME", "CD only", false),
        Drive("/dev/sr1", "PIONEER", "DVD-R   DVR-S201", true, "SCSI"),
        Drive("/dev/sr2", "PIONEER", "DVD-R  DVR-S201", true, "USB"), // two blanks: an ordinary recorder
        Drive("stdio:/tmp/x.iso", "Bürner", "Disk", true, ""),
        Drive("/dev/sr3", "ACME", "Fire", true, "Calbrant"),
    };
    drives->list[1].canWriteDVDPlusRDoubleLayer = true;
    drives->list[2].supportLevel = DR::SupportLevel::Unsupported;
    drives->list[3].canWrite = false;
    drives->list[3].hasSupportLevel = false; // libburn reads no profiles of a pseudo-drive
    drives->list[4].supportLevel = DR::SupportLevel::Shipping;
    List();
    ASSERT_EQ(devices.size(), 4u) << "the CD recorder is left out";

    const struct {
        std::string description;
        std::string shortDescription;
        EFormatterBusType bus;
        EFormatterDeviceType type;
        bool authoring;
        bool doubleLayer;
        bool shipping;
        bool supported;
        std::string address;
    } expected[] = {
        {"PIONEER DVD-R   DVR-S201", "BusType:SCSI, ", 0x73637369, kDeviceTypeAuthoringRecorder, true, true, false,
         true, "/dev/sr1"},
        {"PIONEER DVD-R  DVR-S201", "BusType:USB, ", 0x75736220, kDeviceTypeDVDRecorder, false, false, false, true,
         "/dev/sr2"},
        {"B.rner Disk", "BusType:unknown interface, ", 0x756E6B6E, kDeviceTypeNonDVDRecorder, false, false, false,
         false, "stdio:/tmp/x.iso"},
        {"ACME Fire", "BusType:Calbrant, ", 0x66697265, kDeviceTypeDVDRecorder, false, false, true, true, "/dev/sr3"},
    };
    for (size_t i = 0; i < devices.size(); ++i) {
        SCOPED_TRACE(expected[i].description);
        COutputDevice* d = devices[i];
        EXPECT_EQ(d->GetDescription(), expected[i].description);
        EXPECT_EQ(d->GetShortDescription(), expected[i].shortDescription);
        EXPECT_EQ(d->GetBusType(), expected[i].bus);
        EXPECT_EQ(d->GetDeviceType(), expected[i].type);
        EXPECT_EQ(dynamic_cast<CPyrelleAuthoringDevice*>(d) != nullptr, expected[i].authoring);
        EXPECT_EQ(d->IsDVDDoubleLayerRecordableDevice(), expected[i].doubleLayer);
        EXPECT_EQ(d->IsTovarinShippingDrive(), expected[i].shipping);
        EXPECT_EQ(d->IsOSSupportedDrive(), expected[i].supported);
        EXPECT_EQ(d->GetURL(), expected[i].address);
    }
}

TEST_F(RecorderList, LongNamesAreCut)
{
    drives->list = {Drive("/dev/sr0", std::string(200, 'V').c_str(), std::string(200, 'P').c_str(), true)};
    List();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0]->GetDescription().size(), 255u);
}

TEST_F(RecorderList, DiscQueries)
{
    drives->list = {Drive("/dev/sr0", "ACME", "DVD", true)};
    drives->list[0].writeBufferSize = 2 << 20;
    drives->list[0].supportLevel = DR::SupportLevel::Unsupported;

    DR::DriveStatus dl;
    dl.mediaState = DR::MediaState::Present;
    dl.blank = dl.appendable = true;
    dl.mediaClass = "DVD";
    dl.mediaType = "DVD+R DL";
    dl.blocksFree = 4173824;
    dl.layer0Blocks = 2086912;
    drives->states["/dev/sr0"] = dl;

    const std::string d = "/dev/sr0";
    EXPECT_TRUE(CBrennicOutputJob::Is_OS_Supported_Drive(d)) << "unsupported still counts as known to the system";
    EXPECT_FALSE(CBrennicOutputJob::Is_Tovarin_Shipping_Drive(d));
    EXPECT_EQ(CBrennicOutputJob::Device_Write_Buffer_Size(d), 2u << 20);
    EXPECT_FALSE(CBrennicOutputJob::Is_OS_Supported_Drive("/dev/other")) << "an unknown drive";
    EXPECT_TRUE(CBrennicOutputJob::Device_Contains_Blank_Media(d));
    EXPECT_TRUE(CBrennicOutputJob::Device_Contains_DVD_Media(d));
    EXPECT_TRUE(CBrennicOutputJob::Device_Contains_DVDPlusR_DoubleLayer_Media(d));
    EXPECT_FALSE(CBrennicOutputJob::Device_Contains_DVDPlusR_Media(d));
    EXPECT_EQ(CBrennicOutputJob::Device_Get_Media_Type(d), 10);
    EXPECT_EQ(CBrennicOutputJob::Device_Media_Blocks_Free(d), 4173824u);
    EXPECT_EQ(CBrennicOutputJob::Device_DVDPlusR_DoubleLayer_Layer0_Media_Blocks_Free(d), 2086912u);

    // Blank but closed: not blank for these checks.
    drives->states[d].appendable = false;
    EXPECT_FALSE(CBrennicOutputJob::Device_Contains_Blank_Media(d));

    // The disc is taken out while the status still carries its numbers: every count reads 0.
    for (DR::MediaState state : {DR::MediaState::None, DR::MediaState::InTransition}) {
        drives->states[d].mediaState = state;
        EXPECT_EQ(CBrennicOutputJob::Device_Media_Blocks_Free(d), 0u);
        EXPECT_EQ(CBrennicOutputJob::Device_Media_Blocks_Used(d), 0u);
        EXPECT_EQ(CBrennicOutputJob::Device_Media_Blocks_Overwritable(d), 0u);
        EXPECT_EQ(CBrennicOutputJob::Device_DVDPlusR_DoubleLayer_Layer0_Media_Blocks_Free(d), 0u);
        EXPECT_FALSE(CBrennicOutputJob::Device_Contains_DVD_Media(d));
        EXPECT_EQ(CBrennicOutputJob::Device_Get_Media_Type(d), 255);
        EXPECT_FALSE(CBrennicOutputJob::Device_Is_Any_Media_Present(d));
    }
    EXPECT_TRUE(CBrennicOutputJob::Device_Is_Becoming_Ready(d));
}

// Through libburn itself: a held pseudo-drive is asked through the recorder that holds it, and
// libburn reports no profiles for it, so the system does not count it as supported.
TEST(RecorderSupport, PseudoDriveThroughLibburnIsNotSystemSupported)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string address = "stdio:" + dir.filePath("image.iso").toStdString();
    int32_t error = 0;
    auto recorder = DR::Recorder::Acquire(address, error);
    ASSERT_TRUE(recorder) << error;
    EXPECT_FALSE(CBrennicOutputJob::Is_OS_Supported_Drive(address));
    EXPECT_FALSE(CBrennicOutputJob::Is_Tovarin_Shipping_Drive(address));
}

} // namespace
