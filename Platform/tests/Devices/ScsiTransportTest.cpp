// The device registry over a sysfs tree written by the test, and the SG_IO transport on nodes that
// are not SCSI pass-through devices (this machine has no drive): both report "no device" cleanly.
#include "Devices/ScsiTransport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

void Write(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

void AddDevice(const std::string& root, const std::string& sg, const std::string& vendor, const std::string& model,
               int type)
{
    std::string dir = root + "/class/scsi_generic/" + sg + "/device/";
    Write(dir + "vendor", vendor + "   \n");
    Write(dir + "model", model + "\n");
    Write(dir + "rev", "V100\n");
    Write(dir + "type", std::to_string(type) + "\n");
}

} // namespace

TEST(ScsiRegistry, ListsDevicesFromSysfsInNameOrder)
{
    QTemporaryDir dir;
    std::string root = dir.path().toStdString();
    AddDevice(root, "sg10", "ATA", "DVD-RW DRIVE", 5);
    AddDevice(root, "sg2", "QUANTUM", "DLT8000", 1);
    Write(root + "/class/scsi_generic/other/device/type", "1\n");
    auto devices = Platform::scanScsiDevices(root);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].address, "/dev/sg2");
    EXPECT_EQ(devices[0].vendor, "QUANTUM");
    EXPECT_EQ(devices[0].product, "DLT8000");
    EXPECT_EQ(devices[0].revision, "V100");
    EXPECT_EQ(devices[0].peripheralType, 1);
    EXPECT_EQ(devices[0].interconnect, "SCSI");
    EXPECT_EQ(devices[1].address, "/dev/sg10");
    EXPECT_EQ(devices[1].interconnect, "ATAPI");
    EXPECT_TRUE(Platform::scanScsiDevices(root + "/missing").empty());
}

TEST(SgTransport, NodesThatAreNoPassThroughAreNoDevice)
{
    Platform::SgTransport missing("/dev/sg-vantaro-missing");
    EXPECT_EQ(missing.open(), Platform::kScsiNoDeviceErr);
    EXPECT_FALSE(missing.isOpen());

    QTemporaryDir dir;
    std::string plain = dir.filePath(QStringLiteral("plain")).toStdString();
    Write(plain, "not a device");
    Platform::SgTransport file(plain);
    EXPECT_EQ(file.open(), Platform::kScsiNoDeviceErr);

    Platform::SgTransport null("/dev/null");
    EXPECT_EQ(null.open(), Platform::kScsiNoDeviceErr);

    const uint8_t cdb[6] = {};
    Platform::ScsiCommand command;
    command.cdb = cdb;
    command.cdbLength = 6;
    EXPECT_EQ(missing.execute(command).error, Platform::kScsiNotOpenErr);
}

TEST(SgTransport, FactoryCanBeReplacedAndRestored)
{
    struct Fake : Platform::ScsiTransport {
        int32_t open() override { return 0; }
        void close() override {}
        bool isOpen() const override { return true; }
        Platform::ScsiResult execute(const Platform::ScsiCommand&) override { return {}; }
    };
    Platform::setScsiTransportFactory([](const std::string&) { return std::make_unique<Fake>(); });
    EXPECT_NE(dynamic_cast<Fake*>(Platform::makeScsiTransport("/dev/sg0").get()), nullptr);
    Platform::setScsiTransportFactory({});
    EXPECT_NE(dynamic_cast<Platform::SgTransport*>(Platform::makeScsiTransport("/dev/sg0").get()), nullptr);
}
