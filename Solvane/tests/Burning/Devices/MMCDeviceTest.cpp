// The direct MMC recorder path through a scripted drive: command blocks and time-outs, readiness,
// writability, the long-write retry with its time-out, the time estimate, the writing state, the
// preparation of a DVD-R recording and the formatting of a DVD-RAM.
#include "Burning/Devices/CMMCDevice.h"
#include "Burning/Devices/UMMCDevice.h"
#include "UDFBuilder/Utilities/NimbrelErrorHandler.h"

#include "ScriptedTransport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace DeviceTest;

namespace {

// A recorder on a fake clock: each pause of 50 ms moves it on 3 ticks.
class ClockedRecorder : public CDVDRDevice {
public:
    using CDVDRDevice::CDVDRDevice;
    uint32_t now = 1000;
    int pauses = 0;

protected:
    uint32_t Ticks() override { return now; }
    void Pause(uint32_t ms) override
    {
        now += (ms * 60 + 999) / 1000;
        ++pauses;
    }
};

struct Drive {
    Drive() : access("/dev/sg9", "ACME", "DVR", "1.0", "ATAPI", 5) { access.StartDeviceAccess(); }
    ScopedScript s;
    UMMCDevice access;
};

} // namespace

TEST(MMCCommands, BlocksAndTimeouts)
{
    Drive d;
    EXPECT_EQ(d.access.Blank(kBlankDisc, 0, false), 0);
    EXPECT_EQ(d.access.Blank(kBlankMinimal, 0, true), 0);
    uint8_t timestamp[22] = {};
    EXPECT_EQ(d.access.SendDVDStructure(kDVDStructureTimestamp, timestamp, sizeof timestamp), 0);
    EXPECT_EQ(d.access.ReserveTrackRZone(0x12345), 0);
    std::vector<uint8_t> block(4096);
    EXPECT_EQ(d.access.Write(16, 4096, block.data()), 0);

    const auto& sent = d.s.script->sent;
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0].cdb[0], 0xA1);
    EXPECT_EQ(sent[0].cdb[1], 0x00);
    EXPECT_EQ(sent[0].timeoutMs, 6912000u) << "the whole disc";
    EXPECT_EQ(sent[1].cdb[1], 0x11) << "Immed and the minimal type";
    EXPECT_EQ(sent[1].timeoutMs, 512000u);
    EXPECT_EQ(sent[2].cdb[0], 0xBF);
    EXPECT_EQ(sent[2].cdb[7], 0x0F);
    EXPECT_EQ((sent[2].cdb[8] << 8) | sent[2].cdb[9], 22);
    ASSERT_EQ(sent[2].dataOut.size(), 22u);
    EXPECT_EQ(sent[2].dataOut[0], 0x00);
    EXPECT_EQ(sent[2].dataOut[1], 0x14) << "the structure's length less its own two bytes";
    EXPECT_EQ(sent[3].cdb, std::vector<uint8_t>({0x53, 0, 0, 0, 0, 0, 0x01, 0x23, 0x45, 0}));
    EXPECT_EQ(sent[4].cdb, std::vector<uint8_t>({0x2A, 0, 0, 0, 0, 16, 0, 0, 2, 0}));
}

TEST(MMCCommands, CurrentProfileAndProfileList)
{
    // Header (current profile 0x0011), then the profile list: DVD-R current, DVD-RW not.
    std::vector<uint8_t> config = {0, 0, 0, 16, 0, 0, 0x00, 0x11, 0, 0, 0x03, 8, 0x00, 0x11, 1, 0, 0x00, 0x13, 0, 0};
    EXPECT_EQ(UMMCDevice::GetCurrentProfile(config.data()), 0x11);
    EXPECT_TRUE(UMMCDevice::IsInCurrentProfile(0x11, config.data(), uint32_t(config.size())));
    EXPECT_FALSE(UMMCDevice::IsInCurrentProfile(0x13, config.data(), uint32_t(config.size())));
    EXPECT_FALSE(UMMCDevice::IsInCurrentProfile(0x12, config.data(), uint32_t(config.size())));
    EXPECT_FALSE(UMMCDevice::IsInCurrentProfile(0x11, config.data(), 8)) << "no features";
}

TEST(MMCRecorder, ReadinessFromSense)
{
    struct Case {
        Reply reply;
        int expected;
    } cases[] = {
        {Reply{}, 0},
        {CheckCondition(0x06, 0x28, 0), 1},
        {CheckCondition(0x06, 0x29, 0), 3},
        {CheckCondition(0x02, 0x04, 0x01), 1},
        {CheckCondition(0x02, 0x04, 0x02), 2},
        {CheckCondition(0x02, 0x30, 0x00), 4},
        {CheckCondition(0x02, 0x3A, 0x02), 2},
        {CheckCondition(0x02, 0x3A, 0x00), 3},
        {Reply{8, {}, {}, 0}, 3},
    };
    for (const Case& c : cases) {
        Drive d;
        CDVDRDevice recorder(&d.access);
        d.s.script->replies = {c.reply};
        EXPECT_EQ(recorder.TestUnitReady(), c.expected);
    }
}

TEST(MMCRecorder, DiscWritability)
{
    auto fail = CheckCondition(0x05, 0x24, 0x00);
    {
        // Every query fails: not writable.
        Drive d;
        CDVDRDevice recorder(&d.access);
        d.s.script->replies = {fail, fail, fail, fail};
        EXPECT_FALSE(recorder.IsDiscWritable());
        EXPECT_EQ(d.s.script->sent.size(), 4u);
    }
    {
        Drive d;
        CDVDRDevice recorder(&d.access);
        Reply protectedDisc;
        protectedDisc.dataIn = {0, 6, 0, 0, 0x04, 0, 0, 0};
        d.s.script->replies = {protectedDisc};
        EXPECT_FALSE(recorder.IsDiscWritable());
        d.s.script->replies = {Reply{{}, {}, {0, 6, 0, 0, 0, 0, 0, 0}, 0}};
        EXPECT_TRUE(recorder.IsDiscWritable());
    }
    {
        // Only the disc information answers: a finalised disc is not writable, an open one is.
        Drive d;
        CDVDRDevice recorder(&d.access);
        Reply complete;
        complete.dataIn.assign(34, 0);
        complete.dataIn[2] = 0x0E;
        d.s.script->replies = {fail, fail, fail, complete};
        EXPECT_FALSE(recorder.IsDiscWritable());
        complete.dataIn[2] = 0x01;
        d.s.script->replies = {fail, fail, fail, complete};
        EXPECT_TRUE(recorder.IsDiscWritable());
    }
}

TEST(MMCRecorder, LongWriteIsRetriedAndShortensTheTimeout)
{
    Drive d;
    ClockedRecorder recorder(&d.access);
    std::vector<uint8_t> block(2048);
    for (int i = 0; i < 134; ++i)
        d.s.script->replies.push_back(CheckCondition(0x02, 0x04, 0x08));
    d.s.script->replies.push_back(Reply{});
    uint32_t ticks = recorder.Write(0, 2048, block.data());
    EXPECT_NEAR(double(ticks), 400.0, 5.0);
    EXPECT_EQ(recorder.pauses, 134);
    EXPECT_EQ(recorder.GetWriteTimeout(), 30000u);

    // Busy beyond the shorter limit (30 000 ms / 17 = 1 764 ticks): timed out.
    d.s.script->replies.clear();
    for (int i = 0; i < 700; ++i)
        d.s.script->replies.push_back(CheckCondition(0x02, 0x04, 0x08));
    try {
        recorder.Write(1, 2048, block.data());
        FAIL() << "no time-out";
    } catch (const CDeviceException& e) {
        EXPECT_EQ(e.GetErrorCode(), CMMCDevice::kWriteTimedOutErr);
    }
    // Another failure is the sense's device error; blanking restores the long time-out.
    d.s.script->replies = {CheckCondition(0x03, 0x0C, 0x00), Reply{}};
    try {
        recorder.Write(2, 2048, block.data());
        FAIL() << "no error";
    } catch (const CDeviceException& e) {
        EXPECT_EQ(e.GetErrorCode(), CDevice::ComposeSenseError(3, 0x0C, 0));
    }
    recorder.Blank(kBlankMinimal);
    EXPECT_EQ(recorder.GetWriteTimeout(), CMMCDevice::kDefaultWriteTimeout);
}

TEST(MMCRecorder, EstimateAndMediumTypes)
{
    EXPECT_EQ(CDVDRDevice::EstimateSeconds(976, 1385), 865u);
    Drive d;
    CDVDRDevice recorder(&d.access);
    Reply rw;
    rw.dataIn.assign(8, 0);
    rw.dataIn[7] = 0x13;
    d.s.script->replies = {rw};
    EXPECT_FALSE(recorder.CheckIfMediumValid()) << "DVD-RW";
    EXPECT_EQ(recorder.GetCurrentMediumType(), kMediumDVDRW);
    rw.dataIn[7] = 0x11;
    d.s.script->replies = {rw};
    EXPECT_TRUE(recorder.CheckIfMediumValid());
}

TEST(MMCCommands, ReadFormatAndCueBlocks)
{
    Drive d;
    uint8_t buffer[512] = {};
    EXPECT_EQ(d.access.ReadCapacity(buffer), 0);
    EXPECT_EQ(d.access.ReadTrackInformation(buffer, 3), 0);
    EXPECT_EQ(d.access.ReadTrackInformationLBA(buffer, 0x10203), 0);
    EXPECT_EQ(d.access.ReadTOC(0x12, 1, 100, buffer), 0);
    EXPECT_EQ(d.access.SendCUESheet(buffer, 0x10), 0);
    EXPECT_EQ(d.access.Format(0x26, 0x00200000, 0xABCDEF, true), 0);
    EXPECT_EQ(d.access.ReadFormatCapacities(252, buffer), 0);
    EXPECT_EQ(d.access.Verify(0x123456, true), 0);

    const auto& sent = d.s.script->sent;
    ASSERT_EQ(sent.size(), 8u);
    struct Expected {
        std::vector<uint8_t> cdb;
        uint32_t length;
        uint32_t timeoutMs;
    } expected[] = {
        {{0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8, 0},
        {{0x52, 1, 0, 0, 0, 3, 0, 0, 28, 0}, 28, 0},
        {{0x52, 0, 0, 1, 2, 3, 0, 0, 28, 0}, 28, 0},
        {{0x43, 0, 0x02, 0, 0, 0, 1, 0, 100, 0}, 100, 0},
        {{0x5D, 0, 0, 0, 0, 0, 0, 0, 0x10, 0}, 0x10, 0x0FFFFFFFu << 4},
        {{0x04, 0x11, 0, 0, 0, 0}, 12, 512000},
        {{0x23, 0, 0, 0, 0, 0, 0, 0, 252, 0}, 252, 0},
        {{0x13, 0x02, 0x12, 0x34, 0x56, 0}, 0, 0x0FFFFFFFu << 4},
    };
    for (size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i].cdb, expected[i].cdb);
        EXPECT_EQ(sent[i].length, expected[i].length);
        EXPECT_EQ(sent[i].timeoutMs, expected[i].timeoutMs);
    }
    // The format parameter list: FOV and Immed, one 8-byte descriptor.
    EXPECT_EQ(sent[5].dataOut, std::vector<uint8_t>({0, 0x82, 0, 8, 0x00, 0x20, 0, 0, 0x26 << 2, 0xAB, 0xCD, 0xEF}));
}

TEST(MMCCommands, OPCTableIsCutToTheCallersRoom)
{
    Drive d;
    Reply info;
    info.dataIn.assign(255, 0);
    info.dataIn[33] = 6;
    for (int e = 0; e < 6; ++e)
        info.dataIn[size_t(34 + e * 8)] = uint8_t(0xE0 + e);
    d.s.script->replies = {info, info};
    uint8_t entries[8 * 8] = {};
    int count = 4;
    EXPECT_EQ(d.access.ReadOPCTable(entries, count), 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(entries[24], 0xE3);
    EXPECT_EQ(entries[32], 0) << "nothing past the room given";
    EXPECT_EQ(d.s.script->sent[0].cdb[8], 0xFF);
    count = 8;
    EXPECT_EQ(d.access.ReadOPCTable(entries, count), 0);
    EXPECT_EQ(count, 6) << "no more than the disc lists";
}

TEST(MMCCommands, ReadCDFlagsAndRetries)
{
    Drive d;
    uint8_t buffer[2352 * 2] = {};
    EXPECT_EQ(d.access.ReadCD(buffer, 0, 0, 2048, 0, 0, 0), 0);
    EXPECT_EQ(d.access.ReadCD(buffer, 0, -1, 2048, 0, 0, 0), -50);
    EXPECT_EQ(d.access.ReadCD(buffer, 0, 1, 2000, 0, 0, 0), -50);
    EXPECT_TRUE(d.s.script->sent.empty()) << "nothing sent for a refused request";

    struct Case {
        uint32_t blockSize;
        uint8_t flags;
        std::vector<Reply> replies;
        int retries;
        int32_t result;
        size_t attempts;
    } cases[] = {
        {2048, 0x10, {Reply()}, 0, 0, 1},
        {2056, 0x50, {CheckCondition(0x01, 0x17, 0)}, 2, 0, 1},                                  // recovered
        {2352, 0xF8, {CheckCondition(0x03, 0x11, 0), CheckCondition(0x03, 0x11, 0)}, 1, 0x11, 2}, // the ASC
        {2352, 0xF8, {CheckCondition(0x03, 0x00, 0), Reply()}, 3, 0, 2},
        {2048, 0x10, {CheckCondition(0x03, 0x00, 0)}, 0, 2, 1}, // no ASC: 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blockSize);
        d.s.script->sent.clear();
        d.s.script->replies.assign(c.replies.begin(), c.replies.end());
        EXPECT_EQ(d.access.ReadCD(buffer, 0x100, 2, c.blockSize, 0, 0, c.retries), c.result);
        ASSERT_EQ(d.s.script->sent.size(), c.attempts);
        const Sent& s = d.s.script->sent[0];
        EXPECT_EQ(s.cdb[0], 0xBE);
        EXPECT_EQ(s.cdb[9], c.flags);
        EXPECT_EQ(s.cdb[8], 2);
        EXPECT_EQ(s.length, 2 * c.blockSize);
    }
}

TEST(MMCCommands, DeviceKindAndFeatures)
{
    // INQUIRY (peripheral type), then MODE SENSE of page 0x2A, then of page 5.
    auto inquiry = [](uint8_t type) {
        Reply r;
        r.dataIn.assign(36, 0);
        r.dataIn[0] = type;
        return r;
    };
    auto page = [](uint8_t code, uint8_t byte2, uint8_t byte3) {
        Reply r;
        r.dataIn.assign(40, 0);
        r.dataIn[8] = code;
        r.dataIn[10] = byte2;
        r.dataIn[11] = byte3;
        return r;
    };
    struct Case {
        const char* name;
        std::vector<Reply> replies;
        bool dvd;
    } dvdCases[] = {
        {"DVD-ROM reader", {inquiry(5), page(0x2A, 0x08, 0)}, true},
        {"CD only", {inquiry(5), page(0x2A, 0x03, 0)}, false},
        {"a tape", {inquiry(1)}, false},
    };
    for (const Case& c : dvdCases) {
        SCOPED_TRACE(c.name);
        Drive d;
        d.s.script->replies.assign(c.replies.begin(), c.replies.end());
        EXPECT_EQ(d.access.IsDVDDevice(), c.dvd);
    }
    Drive d;
    d.s.script->replies = {inquiry(5), page(0x2A, 0, 0x01), page(0x05, 0, 0)};
    EXPECT_TRUE(d.access.IsMMCCDRecorder());
    EXPECT_EQ(d.s.script->sent.back().cdb[2], 0x05);

    // Two features (4 and 8 bytes); a third that runs past the data is not there.
    std::vector<uint8_t> config = {0, 0, 0, 4 + 4 + 12 + 4, 0, 0, 0, 0x11,
                                   0, 0, 0, 0,                          // feature 0, no data
                                   0, 0x23, 0, 8, 1, 2, 3, 4, 5, 6, 7, 8, // feature 0x23
                                   0, 0x24, 0, 9};                      // 9 bytes promised, none there
    EXPECT_EQ(UMMCDevice::GetNumberOfConfigurations(config.data(), uint32_t(config.size())), 2u);
    const uint8_t* second = UMMCDevice::ExtractFeature(config.data(), uint32_t(config.size()), 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second[1], 0x23);
    EXPECT_EQ(UMMCDevice::ExtractFeature(config.data(), uint32_t(config.size()), 2), nullptr);
}

TEST(MMCRecorder, WritingStateFromSense)
{
    struct Case {
        const char* name;
        std::vector<Reply> replies;
        int state;
    } cases[] = {
        {"done", {Reply(), Reply()}, 0},
        {"unit attention", {CheckCondition(0x06, 0x29, 0)}, 1},
        {"long write in progress", {CheckCondition(0x02, 0x04, 0x08)}, 1},
        {"medium error", {CheckCondition(0x03, 0x0C, 0)}, 2},
        {"track information still busy", {Reply(), CheckCondition(0x02, 0x04, 0x07)}, 1},
        {"track information fails", {Reply(), [] { Reply r; r.status = 8; return r; }()}, 2},
        {"drive gone", {[] { Reply r; r.status = 0x18; return r; }()}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drive d;
        ClockedRecorder recorder(&d.access);
        d.s.script->replies.assign(c.replies.begin(), c.replies.end());
        EXPECT_EQ(recorder.TestWritingState(), c.state);
    }
    // Busy twice, then done: waits in between and ends.
    Drive d;
    ClockedRecorder recorder(&d.access);
    d.s.script->replies = {CheckCondition(0x02, 0x04, 0x08), CheckCondition(0x02, 0x04, 0x08), Reply(), Reply()};
    EXPECT_TRUE(recorder.IsWritingFinished());
    EXPECT_EQ(recorder.pauses, 2);
}

TEST(MMCRecorder, BeginWritingOfADVDR)
{
    auto discInformation = [](uint8_t status) {
        Reply r;
        r.dataIn.assign(34, 0);
        r.dataIn[2] = status;
        return r;
    };
    auto blankTrack = [](uint32_t freeBlocks) {
        Reply r;
        r.dataIn.assign(36, 0);
        r.dataIn[6] = 0x40;
        r.dataIn[16] = uint8_t(freeBlocks >> 24);
        r.dataIn[17] = uint8_t(freeBlocks >> 16);
        r.dataIn[18] = uint8_t(freeBlocks >> 8);
        r.dataIn[19] = uint8_t(freeBlocks);
        return r;
    };
    Reply writeParameters;
    writeParameters.dataIn.assign(64, 0);
    writeParameters.dataIn[8] = 0x05;
    writeParameters.dataIn[9] = 0x32;
    writeParameters.dataIn[10] = 0xA1; // a bit above the write type's field that must stay

    struct Case {
        const char* name;
        std::vector<Reply> replies;
        long sectors;
        int32_t error;
    } cases[] = {
        {"used disc", {discInformation(1)}, 1000, -2008},
        {"too small", {discInformation(0), Reply(), blankTrack(999)}, 1000, -2206},
        {"room", {discInformation(0), Reply(), blankTrack(5000), writeParameters}, 1000, 0},
        // A drive still becoming ready is waited for before its free space is read.
        {"spinning up", {discInformation(0), CheckCondition(0x02, 0x04, 0x01), Reply(), blankTrack(999)}, 1000, -2206},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NimbrelError_Reset();
        Drive d;
        ClockedRecorder recorder(&d.access);
        d.s.script->replies.assign(c.replies.begin(), c.replies.end());
        int32_t error = 0;
        std::string message;
        try {
            recorder.BeginWriting(c.sectors, true, true, 0x00);
        } catch (const LException& e) {
            error = int32_t(e.GetErrorCode());
            message.assign(reinterpret_cast<const char*>(e.GetErrorString() + 1), e.GetErrorString()[0]);
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(NimbrelError_GetError(), c.error);
        if (c.error == -2206) // the general texts' "not enough space" entry with both counts
            EXPECT_EQ(message, "Not enough space on the medium: 999 sectors free, 1000 sectors needed.");
        if (c.error != 0)
            continue;
        // Mode select of the write parameters, time stamp, copyright byte, reservation.
        std::vector<uint8_t> commands;
        for (const Sent& s : d.s.script->sent)
            commands.push_back(s.cdb[0]);
        EXPECT_EQ(commands, std::vector<uint8_t>({0x51, 0x00, 0x52, 0x5A, 0x55, 0xBF, 0xBF, 0x53}));
        const Sent& select = d.s.script->sent[4];
        ASSERT_GE(select.dataOut.size(), 8u + 14);
        const uint8_t* page = select.dataOut.data() + 8;
        EXPECT_EQ(page[0], 0x05);
        EXPECT_EQ(page[2], 0xA0 | 0x40 | 0x10 | 0x02) << "kept bit, BUFE, test write, disc at once";
        EXPECT_EQ(page[13], 16) << "packet size";
        EXPECT_EQ(d.s.script->sent[5].cdb[7], 0x0F);
        EXPECT_EQ(d.s.script->sent[6].cdb[7], 0x05);
        EXPECT_EQ(d.s.script->sent[7].cdb[8], 1000 & 0xFF);
    }
    NimbrelError_Reset();
}

TEST(MMCRecorder, DVDRAMFormatsItsFreeSpace)
{
    Drive d;
    CDVDRAMDevice recorder(&d.access);
    Reply capacities;
    capacities.dataIn.assign(12, 0);
    capacities.dataIn[3] = 8;
    capacities.dataIn[6] = 0x12; // 0x1234 blocks
    capacities.dataIn[7] = 0x34;
    d.s.script->replies = {capacities};
    EXPECT_EQ(recorder.Format(), 0);
    ASSERT_EQ(d.s.script->sent.size(), 2u);
    const Sent& format = d.s.script->sent[1];
    EXPECT_EQ(format.cdb[0], 0x04);
    EXPECT_EQ(format.dataOut, std::vector<uint8_t>({0, 0x82, 0, 8, 0, 0, 0x12, 0x34, 4 << 2, 0, 0, 0}));
}

namespace {

Reply Configuration(uint8_t profile)
{
    Reply r;
    r.dataIn.assign(8, 0);
    r.dataIn[3] = 4;
    r.dataIn[7] = profile;
    return r;
}

// MODE SENSE(10) of the capabilities page: header without block descriptors, then the page.
Reply CapabilitiesPage(uint16_t bufferKB, uint16_t currentWriteKBs)
{
    Reply r;
    r.dataIn.assign(8 + 22, 0);
    uint8_t* page = r.dataIn.data() + 8;
    page[0] = 0x2A;
    page[1] = 20;
    page[12] = uint8_t(bufferKB >> 8);
    page[13] = uint8_t(bufferKB);
    page[20] = uint8_t(currentWriteKBs >> 8);
    page[21] = uint8_t(currentWriteKBs);
    return r;
}

int32_t mmcThrownCode(const std::function<void()>& f)
{
    try {
        f();
    } catch (const LException& e) {
        return int32_t(e.GetErrorCode());
    }
    return 0;
}

} // namespace

TEST(MMCRecorder, ModelAnswers)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<CMMCDevice>(UMMCDevice*)> make;
        bool leadIn, simulation, cgms, dualLayer, newDriveOnATAPI;
        int32_t typeOfDVDR;
    } cases[] = {
        {"DVD-R", [](UMMCDevice* a) { return std::make_unique<CDVDRDevice>(a); }, true, true, false, false, false,
         kMediumDVDR},
        {"authoring", [](UMMCDevice* a) { return std::make_unique<CDVDRAuthoringDevice>(a); }, true, true, true, true,
         false, kMediumDVDR},
        {"Matsu", [](UMMCDevice* a) { return std::make_unique<CDVDRMatsuDevice>(a); }, false, false, false, false,
         false, kMediumDVDR},
        {"Matsu LF-D233", [](UMMCDevice* a) { return std::make_unique<CDVDRMatsuLFD233Device>(a); }, false, true,
         false, false, true, kMediumDVDRModel},
        {"Pio 103", [](UMMCDevice* a) { return std::make_unique<CDVDRPio103Device>(a); }, true, true, false, false,
         true, kMediumDVDRModel},
        {"DVD-RAM", [](UMMCDevice* a) { return std::make_unique<CDVDRAMDevice>(a); }, true, false, false, false,
         false, kMediumDVDR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedScript s;
        UMMCDevice atapi("/dev/sg9", "ACME", "DVR", "1.0", "ATAPI", 5);
        UMMCDevice scsi("/dev/sg8", "ACME", "DVR", "1.0", "SCSI", 5);
        atapi.StartDeviceAccess();
        auto recorder = c.make(&atapi);
        EXPECT_EQ(recorder->StartsWithLeadin(), c.leadIn);
        EXPECT_EQ(recorder->CanDoSimulationMode(), c.simulation);
        EXPECT_EQ(recorder->SupportsCGMS(), c.cgms);
        EXPECT_EQ(recorder->SupportsDualLayer(), c.dualLayer);
        EXPECT_FALSE(recorder->SupportsCSS());
        EXPECT_FALSE(recorder->SupportsMacrovision());
        EXPECT_EQ(recorder->IsNewTovarinDrive(), c.newDriveOnATAPI);
        EXPECT_FALSE(c.make(&scsi)->IsNewTovarinDrive()) << "not on the ATAPI bus";
        s.script->replies = {Configuration(0x11)};
        recorder->EngageDevice();
        EXPECT_EQ(recorder->GetCurrentMediumType(), c.typeOfDVDR);
        // Only a DVD-R for general is reported as the model kind.
        s.script->replies = {Configuration(0x12)};
        recorder->EngageDevice();
        EXPECT_EQ(recorder->GetCurrentMediumType(), kMediumDVDRAM);
    }
}

TEST(MMCRecorder, AuthoringRecorderSendsNoCopyrightByteOfItsOwn)
{
    Reply info;
    info.dataIn.assign(34, 0);
    Reply track;
    track.dataIn.assign(36, 0);
    track.dataIn[6] = 0x40;
    track.dataIn[18] = 0x10; // 4096 free blocks
    Reply parameters;
    parameters.dataIn.assign(8 + 56, 0);
    parameters.dataIn[8] = 0x05;
    parameters.dataIn[9] = 0x32;
    Drive d;
    CDVDRAuthoringDevice recorder(&d.access);
    d.s.script->replies = {info, Reply(), track, parameters};
    recorder.BeginWriting(100, false, false, 0x30);
    const auto& sent = d.s.script->sent;
    ASSERT_EQ(sent.size(), 8u);
    ASSERT_EQ(sent[6].cdb[7], kDVDStructureCopyright);
    EXPECT_EQ(sent[6].dataOut, std::vector<uint8_t>({0, 6, 0, 0, 0, 0, 0, 0}));
}

TEST(MMCRecorder, BufferSpeedTrayAndProtection)
{
    {
        // The buffer plus a fifth; a drive without the page has none to report.
        Drive d;
        CDVDRDevice recorder(&d.access);
        d.s.script->replies = {CapabilitiesPage(2048, 0), CheckCondition(0x05, 0x24, 0)};
        EXPECT_EQ(recorder.GetInternalBufferSizeInKBytes(), 2048 + 409);
        EXPECT_EQ(recorder.GetInternalBufferSizeInKBytes(), 0);
    }
    {
        // DVD-RAM estimate at the current write speed, 1200 kB/s when unknown or 0.
        Drive d;
        CDVDRAMDevice recorder(&d.access);
        d.s.script->replies = {CapabilitiesPage(0, 2770), CapabilitiesPage(0, 0), CheckCondition(0x05, 0x24, 0)};
        EXPECT_EQ(recorder.GetEstimatedTimeInSeconds(27700), 10000u);
        EXPECT_EQ(recorder.GetEstimatedTimeInSeconds(12000), 10000u);
        EXPECT_EQ(recorder.GetEstimatedTimeInSeconds(12000), 10000u);
    }
    {
        // Closing the tray: a refusal locks the medium and is raised with its sense.
        Drive d;
        CDVDRDevice recorder(&d.access);
        d.s.script->replies = {CheckCondition(0x02, 0x53, 0x00)};
        EXPECT_EQ(mmcThrownCode([&] { recorder.Close(); }), CDevice::ComposeSenseError(2, 0x53, 0));
        const auto& sent = d.s.script->sent;
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].cdb, std::vector<uint8_t>({0x1B, 0, 0, 0, 0x03, 0}));
        EXPECT_EQ(sent[1].cdb, std::vector<uint8_t>({0x1E, 0, 0, 0, 0x01, 0}));
    }
    {
        // Write protection: PWP in the 8-byte structure 0xC0.
        Drive d;
        CDVDRDevice recorder(&d.access);
        recorder.SendWriteProtection();
        ASSERT_EQ(d.s.script->sent.size(), 1u);
        EXPECT_EQ(d.s.script->sent[0].cdb[7], 0xC0);
        EXPECT_EQ(d.s.script->sent[0].dataOut, std::vector<uint8_t>({0, 6, 0, 0, 1, 0, 0, 0}));
    }
    {
        // Readiness waits while the drive becomes ready; the profile list is read from the current data.
        Drive d;
        ClockedRecorder recorder(&d.access);
        d.s.script->replies = {CheckCondition(0x02, 0x04, 0x01), Reply()};
        EXPECT_TRUE(recorder.IsMediumPresent());
        EXPECT_EQ(recorder.pauses, 1);
        d.s.script->replies = {CheckCondition(0x02, 0x3A, 0x00)};
        EXPECT_FALSE(recorder.IsReady());
        Reply list;
        list.dataIn = {0, 0, 0, 16, 0, 0, 0x00, 0x11, 0, 0, 0x03, 8, 0x00, 0x11, 1, 0, 0x00, 0x13, 0, 0};
        d.s.script->replies = {list, list};
        EXPECT_TRUE(recorder.IsInCurrentProfile(kProfileDVDRSequential));
        EXPECT_FALSE(recorder.IsInCurrentProfile(kProfileDVDRWRestricted));
    }
}

TEST(MMCRecorder, WritePerformanceIsAskedAsNominalFigures)
{
    // Header (data length counts from byte 4), then one performance descriptor: start LBA,
    // start performance, end LBA, end performance.
    Reply performance;
    performance.dataIn = {0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0A, 0xD2, 0, 0x22, 0x3C, 0x5F, 0, 0, 0x2B, 0x48};
    struct Case {
        Reply reply;
        uint32_t expected;
    } cases[] = {
        {performance, 11080},                                 // the end performance, kB/s
        {Reply{{}, {}, {0, 0, 0, 4, 0, 0, 0, 0}, 0}, 1200},   // no descriptor
        {CheckCondition(0x05, 0x24, 0x00), 1200},             // refused
    };
    for (const Case& c : cases) {
        Drive d;
        CDVDRDevice recorder(&d.access);
        d.s.script->replies = {c.reply};
        EXPECT_EQ(recorder.GetPerformanceInkBs(), c.expected);
        ASSERT_EQ(d.s.script->sent.size(), 1u);
        // Type 0 (performance), data type: tolerance 10b (nominal), Write, no exceptions; 40 descriptors.
        EXPECT_EQ(d.s.script->sent[0].cdb, std::vector<uint8_t>({0xAC, 0x14, 0, 0, 0, 0, 0, 0, 0, 40, 0x00, 0}));
    }
}

TEST(MMCRecorder, BridgeHandsADVDRAMToItsDelegate)
{
    // Not a DVD-RAM: refused, and nothing to hand over to.
    {
        NimbrelError_Reset();
        Drive d;
        CGenericMMCBridgeDevice bridge(&d.access, kDeviceTypeNonDVDRecorder);
        d.s.script->replies = {Configuration(0x11)};
        EXPECT_EQ(mmcThrownCode([&] { bridge.EngageDevice(); }), CMMCDevice::kNotDVDRAMErr);
        EXPECT_EQ(bridge.Delegate(), nullptr);
        EXPECT_EQ(bridge.GetClassID(), kDeviceTypeNonDVDRecorder);
        EXPECT_TRUE(bridge.IsNewTovarinDrive());
        EXPECT_FALSE(bridge.CanDoSimulationMode());
        EXPECT_EQ(bridge.GetEstimatedTimeInSeconds(1000), 0u);
        EXPECT_EQ(mmcThrownCode([&] { bridge.GetFreeSectors(); }), CMMCDevice::kNotDVDRAMErr);
        EXPECT_EQ(mmcThrownCode([&] { bridge.BeginWriting(10, false, false, 0); }), CMMCDevice::kNotDVDRAMErr);
        EXPECT_EQ(d.s.script->sent.size(), 1u) << "no command without a delegate";
    }
    NimbrelError_Reset();
    Drive d;
    CGenericMMCBridgeDevice bridge(&d.access, kDeviceTypeNonDVDRecorder);
    d.s.script->replies = {Configuration(0x12)};
    bridge.EngageDevice();
    ASSERT_NE(bridge.Delegate(), nullptr);
    EXPECT_EQ(bridge.GetClassID(), kDeviceTypeDVDRAMRecorder);
    EXPECT_FALSE(bridge.IsNewTovarinDrive());
    // Free space comes from the delegate's READ FORMAT CAPACITIES.
    Reply capacities;
    capacities.dataIn = {0, 0, 0, 8, 0, 0, 0x12, 0x34, 2, 0, 8, 0};
    d.s.script->replies = {capacities};
    EXPECT_EQ(bridge.GetFreeSectors(), 0x1234u);
    EXPECT_EQ(d.s.script->sent.back().cdb[0], 0x23);
    // Ending the recording ejects through the delegate and lets it go.
    bridge.EndWriting();
    EXPECT_EQ(d.s.script->sent.back().cdb, std::vector<uint8_t>({0x1B, 0, 0, 0, 0x02, 0}));
    EXPECT_EQ(bridge.Delegate(), nullptr);
    EXPECT_EQ(bridge.GetClassID(), kDeviceTypeNonDVDRecorder);
    NimbrelError_Reset();
}
