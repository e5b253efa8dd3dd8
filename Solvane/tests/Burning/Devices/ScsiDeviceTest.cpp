// SCSI access, device errors and the tape command set, run against a scripted transport: the
// command blocks sent, the data phases and how sense data turns into conditions and device errors.
#include "Burning/Devices/CDevice.h"
#include "Burning/Devices/COutputDevice.h"
#include "Burning/Devices/CSequentialAccessDevice.h"
#include "Burning/Devices/UAnyDevice.h"
#include "Devices/ScsiTransport.h"
#include "UDFBuilder/Utilities/NimbrelErrorHandler.h"
#include "UDFBuilder/Utilities/PStringUtils.h"

#include "ScriptedTransport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace DeviceTest;

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> v)
{
    std::vector<uint8_t> out;
    for (int b : v)
        out.push_back(uint8_t(b));
    return out;
}

int32_t ThrownCode(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CDeviceException& e) {
        return e.GetErrorCode();
    }
    return 0;
}

} // namespace

TEST(UAnyDevice, SenseOfARejectedCommandStaysUntilTheNextCommand)
{
    ScopedScript s;
    UAnyDevice device("/dev/sg9", "ACME", "DLT8000", "1.0", "SCSI", 1);
    ASSERT_EQ(device.StartDeviceAccess(), 0);
    s.script->replies = {CheckCondition(0x05, 0x24, 0x00), Reply{}};
    EXPECT_EQ(device.TestUnitReady(), 2);
    int16_t key, asc, ascq;
    device.GetSenseQ(&key, &asc, &ascq);
    EXPECT_EQ(key, 5);
    EXPECT_EQ(asc, 0x24);
    EXPECT_EQ(ascq, 0);
    EXPECT_EQ(device.TestUnitReady(), 0);
    device.GetSenseQ(&key, &asc, &ascq);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(asc, 0);
    ASSERT_EQ(s.script->sent.size(), 2u);
    EXPECT_EQ(s.script->sent[0].cdb, Bytes({0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(s.script->sent[0].timeoutMs, 5000u);
    device.StopDeviceAccess();
    EXPECT_FALSE(s.script->opened);
}

TEST(UAnyDevice, BusTypeFromInterconnect)
{
    struct Case {
        const char* interconnect;
        int16_t bus;
    } cases[] = {{"SCSI", 1}, {"Fibre", 1}, {"ATAPI", 2}, {"Calbrant", 4}, {"calbrant", 1}};
    for (const Case& c : cases) {
        UAnyDevice device("a", "v", "p", "r", c.interconnect, 5);
        EXPECT_EQ(device.GetDeviceBusType(), c.bus) << c.interconnect;
    }
}

TEST(UAnyDevice, ShortDataInReportsTheCountMovedAndModePagesAreFramed)
{
    ScopedScript s;
    UAnyDevice device("/dev/sg9", "ACME", "X", "1", "SCSI", 1);
    ASSERT_EQ(device.StartDeviceAccess(), 0);
    Reply inquiry;
    inquiry.dataIn = Bytes({1, 0, 5, 2, 31, 0, 0, 0});
    s.script->replies = {inquiry};
    uint8_t buffer[36] = {};
    uint32_t length = 36;
    const uint8_t cdb[6] = {0x12, 0, 0, 0, 36, 0};
    EXPECT_EQ(device.GetData(length, buffer, cdb, 6, 0, 50), 0);
    EXPECT_EQ(length, 8u);
    EXPECT_EQ(s.script->sent[0].timeoutMs, 800u); // 50 units of 16 ms

    // MODE SELECT(10) of a page whose length byte is 0x32: 8 + 52 bytes, page-format bit set.
    std::vector<uint8_t> page(52, 0xAB);
    page[0] = 0x2A;
    page[1] = 0x32;
    s.script->replies = {Reply{}};
    EXPECT_EQ(device.SetModePage(page.data()), 0);
    const Sent& select = s.script->sent.back();
    EXPECT_EQ(select.cdb, Bytes({0x55, 0x10, 0, 0, 0, 0, 0, 0, 60, 0}));
    ASSERT_EQ(select.dataOut.size(), 60u);
    EXPECT_EQ(std::vector<uint8_t>(select.dataOut.begin(), select.dataOut.begin() + 8), std::vector<uint8_t>(8, 0));
    EXPECT_EQ(select.dataOut[8], 0x2A);

    // MODE SENSE(10) skips the header and the block descriptors the header announces.
    Reply sense;
    sense.dataIn.assign(40, 0);
    sense.dataIn[7] = 8; // one block descriptor
    sense.dataIn[16] = 0x2A;
    sense.dataIn[17] = 0x14;
    s.script->replies = {sense};
    uint8_t out[4] = {};
    EXPECT_EQ(device.GetModePage(out, 0x2A, 2), 0);
    EXPECT_EQ(out[0], 0x2A);
    EXPECT_EQ(out[1], 0x14);
    EXPECT_EQ(s.script->sent.back().cdb, Bytes({0x5A, 0x04, 0x2A, 0, 0, 0, 0, 0, 0xFE, 0}));
}

TEST(UAnyDevice, RealTransportReportsNoDeviceCleanly)
{
    UAnyDevice device("/dev/sg-nonexistent-vantaro", "v", "p", "r", "SCSI", 1);
    EXPECT_EQ(device.StartDeviceAccess(), Platform::kScsiNoDeviceErr);
    EXPECT_EQ(device.TestUnitReady(), -36); // no task on a device that is not open
    EXPECT_EQ(device.StopDeviceAccess(), 0);

    auto* tape = CSequentialAccessDevice::CreateSequentialAccessDevice("/dev/sg-nonexistent-vantaro", "v", "p", "r",
                                                                       "SCSI", 1);
    EXPECT_EQ(ThrownCode([&] { tape->StartDeviceAccess(); }), kDeviceAccessErr);
    CSequentialAccessDevice::DeleteSequentialAccessDevice(tape);
    EXPECT_EQ(CDeviceException::sDevice, nullptr);
}

TEST(CDevice, ThrowIfErrComposesSenseResults)
{
    ScopedScript s;
    UAnyDevice access("/dev/sg9", "v", "p", "r", "SCSI", 5);
    CDevice device(&access, kDeviceTypeDVDRecorder, kRecorderErrorTableId);
    ASSERT_EQ(access.StartDeviceAccess(), 0);
    s.script->replies = {CheckCondition(0x03, 0x11, 0x00)};
    access.TestUnitReady();
    EXPECT_EQ(ThrownCode([&] { device.ThrowIfErr(2); }), 0x001103EE);
    EXPECT_EQ(ThrownCode([&] { device.ThrowIfErr(2, 5, 0x24, 0); }), 0x002405EE);
    EXPECT_EQ(ThrownCode([&] { device.ThrowIfErr(-36); }), -36);
    EXPECT_EQ(ThrownCode([&] { device.ThrowIfErr(0); }), 0);
    EXPECT_EQ(ThrownCode([&] { device.ThrowIfErr(5); }), 0);
    EXPECT_EQ(device.GetMinimumCapacity(), kNoMinimumCapacity);
}

TEST(SequentialAccess, EarlyWarningAndFilemarkConditions)
{
    ScopedScript s;
    auto* tape = CSequentialAccessDevice::CreateSequentialAccessDevice("/dev/sg9", "QUANTUM", "DLT8000", "1", "SCSI", 1);
    ASSERT_EQ(tape->GetAccessObject()->StartDeviceAccess(), 0);
    auto* access = static_cast<USequentialAccessDevice*>(tape->GetAccessObject());

    // A write into the early-warning zone: end-of-medium flag with ASCQ 2.
    s.script->replies = {CheckCondition(0x40, 0x00, 0x02)};
    eConditionFlags condition = kCondNone;
    long length = 2048;
    std::vector<uint8_t> data(2048, 1);
    int32_t result = access->WriteRecord(condition, length, data.data());
    EXPECT_EQ(condition, kCondEndOfMedium);
    EXPECT_EQ(result, 0x40);
    EXPECT_EQ(s.script->sent.back().cdb, Bytes({0x0A, 0x00, 0x00, 0x08, 0x00, 0x00}));
    s.script->replies = {CheckCondition(0x40, 0x00, 0x02)};
    int32_t code = ThrownCode([&] { tape->WriteRecord(2048, data.data()); });
    EXPECT_EQ(code & 0xFF, 0xEE);
    EXPECT_EQ((code >> 8) & 0x40, 0x40);

    // A read that meets a filemark returns the condition without raising.
    s.script->replies = {CheckCondition(0x80, 0x00, 0x01)};
    length = 2048;
    EXPECT_EQ(tape->ReadRecord(length, data.data()), kCondFilemark);
    // A read failing with a medium error raises it.
    s.script->replies = {CheckCondition(0x03, 0x11, 0x00)};
    length = 2048;
    EXPECT_EQ(ThrownCode([&] { tape->ReadRecord(length, data.data()); }), 0x001103EE);
    CSequentialAccessDevice::DeleteSequentialAccessDevice(tape);
}

TEST(SequentialAccess, BlockSizeSendsADescriptorWithNoDensityChange)
{
    ScopedScript s;
    auto* tape = CSequentialAccessDevice::CreateSequentialAccessDevice("/dev/sg9", "QUANTUM", "DLT", "1", "SCSI", 1);
    ASSERT_EQ(tape->GetAccessObject()->StartDeviceAccess(), 0);
    Reply header;
    header.dataIn = Bytes({11, 0x10, 0x10, 8, 0x1A, 0, 0, 9, 0, 0, 0x80, 0});
    s.script->replies = {header, Reply{}};
    tape->SetBlockSize(32768, true);
    const Sent& select = s.script->sent.back();
    EXPECT_EQ(select.cdb, Bytes({0x15, 0x10, 0, 0, 12, 0}));
    EXPECT_EQ(select.dataOut, Bytes({0, 0x10, 0x10, 8, 0x7F, 0, 0, 0, 0, 0x00, 0x80, 0x00}));

    s.script->replies = {header, Reply{}};
    tape->SetBlockSize(0, false);
    EXPECT_EQ(s.script->sent.back().dataOut, Bytes({0, 0x10, 0x10, 8, 0x7F, 0, 0, 0, 0, 0, 0, 0}));
    CSequentialAccessDevice::DeleteSequentialAccessDevice(tape);
}

TEST(SequentialAccess, ReadinessCodes)
{
    ScopedScript s;
    auto* tape = CSequentialAccessDevice::CreateSequentialAccessDevice("/dev/sg9", "Q", "DLT", "1", "SCSI", 1);
    ASSERT_EQ(tape->GetAccessObject()->StartDeviceAccess(), 0);
    struct Case {
        Reply reply;
        int expected;
    } cases[] = {
        {Reply{}, 0},
        {CheckCondition(0x06, 0x28, 0x00), 1},
        {CheckCondition(0x02, 0x04, 0x01), 1},
        {CheckCondition(0x02, 0x04, 0x00), 2},
        {CheckCondition(0x02, 0x3A, 0x02), 2},
        {CheckCondition(0x02, 0x3A, 0x01), 3},
        {CheckCondition(0x04, 0x44, 0x00), 3},
    };
    for (const Case& c : cases) {
        s.script->replies = {c.reply};
        EXPECT_EQ(tape->TestUnitReady(), c.expected);
    }
    Reply bad;
    bad.status = 8; // busy
    s.script->replies = {bad};
    EXPECT_EQ(tape->TestUnitReady(), 3);
    CSequentialAccessDevice::DeleteSequentialAccessDevice(tape);
}

TEST(SequentialAccess, SSCCommandBlocks)
{
    ScopedScript s;
    USequentialAccessDevice access("/dev/sg9", "Q", "DLT", "1", "SCSI", 1);
    ASSERT_EQ(access.StartDeviceAccess(), 0);
    eConditionFlags c;
    access.WriteFilemarks(3, true);
    access.Space(c, kSpaceFilemarks, 2);
    access.Erase(true, true);
    access.Locate(0x01020304, false);
    access.AllowMediumRemoval(false);
    access.Load(false, true);
    std::vector<std::vector<uint8_t>> expected = {
        Bytes({0x10, 1, 0, 0, 3, 0}),          Bytes({0x11, 1, 0, 0, 2, 0}),
        Bytes({0x19, 3, 0, 0, 0, 0}),          Bytes({0x2B, 0, 0, 1, 2, 3, 4, 0, 0, 0}),
        Bytes({0x1E, 0, 0, 0, 1, 0}),          Bytes({0x1B, 1, 0, 0, 0, 0}),
    };
    ASSERT_EQ(s.script->sent.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(s.script->sent[i].cdb, expected[i]) << i;
    EXPECT_EQ(s.script->sent[0].timeoutMs, 0x0FFFFFFFu << 4);
}

TEST(OutputDevices, TapeDescriptionsAndCapabilities)
{
    CBlockOutputDevice* tape = CBlockOutputDevice::CreateBlockOutputDevice("/dev/sg3", "QUANTUM", "DLT8000", "1",
                                                                           "SCSI", 1);
    EXPECT_EQ(tape->GetDescription(), "QUANTUM DLT8000");
    EXPECT_EQ(tape->GetDeviceType(), kDeviceTypeTapeDrive);
    EXPECT_EQ(tape->GetKind(), kDeviceKindTape);
    CBlockOutputDevice* files = CBlockOutputDevice::CreateDummyBlockOutputDevice();
    EXPECT_EQ(files->GetDescription(), "Tape Output to Files");
    EXPECT_EQ(files->GetDeviceType(), kDeviceTypeTapeFiles);
    for (COutputDevice* d : {static_cast<COutputDevice*>(tape), static_cast<COutputDevice*>(files)}) {
        EXPECT_TRUE(d->SupportsCMF() && d->SupportsCMF2() && d->SupportsDDP() && d->SupportsDDP3());
        EXPECT_TRUE(d->SupportsOnlySpecialFormatting());
        EXPECT_TRUE(d->SupportsCSS() && d->SupportsCGMS() && d->SupportsMacrovision());
        EXPECT_TRUE(d->Supports2054ByteBlocks() && d->SupportsDualLayer());
        EXPECT_FALSE(d->IsNewTovarinDrive());
    }
    EXPECT_EQ(tape->GetDevice()->GetOutputDevice(), tape);
    CBlockOutputDevice::DeleteBlockOutputDevice(tape);
    CBlockOutputDevice::DeleteDummyBlockOutputDevice(files);

    CPyrelleAuthoringDevice authoring(kDeviceTypeDVDRecorder, 0x66697265, 7, "Recorder", "Rec");
    EXPECT_EQ(authoring.GetDeviceType(), kDeviceTypeAuthoringRecorder);
    EXPECT_TRUE(authoring.SupportsCSS());
    CFileOutputDevice file;
    EXPECT_EQ(file.GetDescription(), "output to file");
    EXPECT_EQ(file.GetBusType(), kBusDisc);

    CTrueWritingActions actions(nullptr);
    EXPECT_EQ(actions.StartRecording(), 0);
    EXPECT_EQ(actions.WhileRecording(0.5), 0);
    EXPECT_EQ(actions.FinishRecording(), 0);
    EXPECT_EQ(actions.CheckingMedia(3), 0);
}

TEST(SequentialAccess, AccessMakesTheDeviceCurrentAndReadinessConsumesUnitAttention)
{
    PThreadUtils::InitPThreadUtils(); // the main thread yields instead of sleeping a second
    ScopedScript s;
    auto* tape = CSequentialAccessDevice::CreateSequentialAccessDevice("/dev/sg9", "Q", "DLT", "1", "SCSI", 1);
    tape->StartDeviceAccess();
    EXPECT_EQ(CDeviceException::sDevice, tape);
    EXPECT_TRUE(s.script->sent.empty()) << "a tape is not ejected before use";
    s.script->replies = {CheckCondition(0x06, 0x28, 0x00), Reply{}};
    EXPECT_TRUE(tape->IsReady());
    EXPECT_EQ(s.script->sent.size(), 2u);
    s.script->replies = {CheckCondition(0x02, 0x3A, 0x00), CheckCondition(0x02, 0x3A, 0x00)};
    EXPECT_FALSE(tape->IsReady());
    tape->StopDeviceAccess();
    EXPECT_EQ(CDeviceException::sDevice, nullptr);
    EXPECT_FALSE(s.script->opened);
    CSequentialAccessDevice::DeleteSequentialAccessDevice(tape);
}

TEST(SequentialAccess, CompressionPageIsReadAndWrittenBack)
{
    ScopedScript s;
    auto* tape = CSequentialAccessDevice::CreateSequentialAccessDevice("/dev/sg9", "Q", "DLT", "1", "SCSI", 1);
    ASSERT_EQ(tape->GetAccessObject()->StartDeviceAccess(), 0);
    Reply page;
    page.dataIn.assign(28, 0);
    page.dataIn[12] = 0x0F;
    page.dataIn[13] = 14;
    page.dataIn[14] = 0xC0; // compression enabled and capable
    page.dataIn[24] = 0x55; // reserved bytes the drive may report
    s.script->replies = {page};
    EXPECT_TRUE(tape->CanCompress());
    s.script->replies = {page, Reply{}};
    tape->DoCompress(false);
    const Sent& select = s.script->sent.back();
    ASSERT_EQ(select.dataOut.size(), 20u);
    EXPECT_EQ(select.dataOut[2], 0x10); // buffered mode
    EXPECT_EQ(select.dataOut[4], 0x0F);
    EXPECT_EQ(select.dataOut[6], 0x40); // DCE cleared, DCC kept
    EXPECT_EQ(select.dataOut[16], 0);   // reserved bytes sent as zero
    // A drive that cannot report the page is left alone.
    s.script->replies = {CheckCondition(0x05, 0x24, 0x00)};
    size_t before = s.script->sent.size();
    tape->DoCompress(true);
    EXPECT_EQ(s.script->sent.size(), before + 1);
    CSequentialAccessDevice::DeleteSequentialAccessDevice(tape);
}
