// The direct MMC recorder path through a scripted drive: command blocks and time-outs, readiness,
// writability, the long-write retry with its time-out, and the time estimate.
#include "Burning/Devices/CMMCDevice.h"
#include "Burning/Devices/UMMCDevice.h"
#include "UDFBuilder/Utilities/NimbrelErrorHandler.h"

#include "ScriptedTransport.h"

#include <gtest/gtest.h>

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
