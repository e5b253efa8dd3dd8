#include "CoreUtils/ToolSupport/CTimeCode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <string>

extern "C" {
#include <libavutil/timecode.h>
}

namespace {

CTimeCode makeTC(int format, int h, int m, int s, int f)
{
    CTimeCode tc{ETimeCodeFormat(format)};
    tc.hours = uint8_t(h);
    tc.minutes = uint8_t(m);
    tc.seconds = uint8_t(s);
    tc.frames = uint8_t(f);
    return tc;
}

TEST(CTimeCode, DropFrameRuleAndItsInverse)
{
    const struct {
        int64_t labels, frames;
    } drops[] = {{0, 0}, {1799, 1799}, {1800, 1800}, {1801, 1800}, {1802, 1800}, {1803, 1801},
                 {3600, 3598}, {17999, 17981}, {18000, 17982}, {18001, 17983}, {108000, 107892}};
    for (const auto& d : drops)
        EXPECT_EQ(CTimeCode::DropFrames(d.labels), d.frames) << d.labels;

    const struct {
        int64_t frames, labels;
    } undrops[] = {{1799, 1799}, {1800, 1802}, {3597, 3599}, {3598, 3602}, {17981, 17999}, {17982, 18000}, {107892, 108000}};
    for (const auto& u : undrops)
        EXPECT_EQ(CTimeCode::UnDropFrames(u.frames), u.labels) << u.frames;

    // Every frame count survives the round trip through its label.
    for (int64_t n = 0; n < 200000; ++n)
        ASSERT_EQ(CTimeCode::DropFrames(CTimeCode::UnDropFrames(n)), n) << n;
}

TEST(CTimeCode, FramesToLabelsInEveryFormat)
{
    const struct {
        int format;
        int64_t frames;
        const char* text;
    } cases[] = {
        {0, 107892, "00:59:56:12"}, {1, 1800, "00:01:00;02"}, {1, 17982, "00:10:00;00"}, {1, 107892, "01:00:00;00"},
        {1, 1799, "00:00:59;29"},   {2, 108000, "01:00:00:00"}, {3, 1800, "00:01:00;02"}, {4, 90000, "01:00:00:00"},
        {4, 24, "00:00:00:24"},     {5, 86400, "01:00:00:00"},  {6, 216000, "01:00:00:00"}, {7, 1800, "00:00:30;02"},
        {8, 59, "00:00:00:59"},     {9, 3598, "00:01:00;02"},   {10, 180000, "01:00:00:00"}, {0, -5, "00:00:00:00"},
    };
    for (const auto& c : cases) {
        CTimeCode tc{ETimeCodeFormat(c.format)};
        tc.SetFromTotalFrames(c.frames);
        EXPECT_EQ(tc.TimeCodeToString(true), c.text) << "format " << c.format << ", " << c.frames;
        if (c.frames >= 0) {
            EXPECT_EQ(tc.GetTotalFrames(), c.frames) << "format " << c.format;
        }
    }
    for (int format = 0; format <= 10; ++format)
        for (int64_t n = 0; n < 40000; n += 7) {
            CTimeCode tc{ETimeCodeFormat(format)};
            ASSERT_EQ(tc.SetFromTotalFrames(n).GetTotalFrames(), n) << "format " << format;
        }
}

TEST(CTimeCode, MatchesLibavutilDropFrameLabels)
{
    // libavutil's own timecode code is an independent reference for 29.97 drop-frame labels.
    void* lib = dlopen("libavutil.so.57", RTLD_NOW);
    if (!lib)
        GTEST_SKIP() << "libavutil not available";
    using InitFn = int (*)(AVTimecode*, AVRational, int, int, void*);
    using StringFn = char* (*)(const AVTimecode*, char*, int);
    auto init = reinterpret_cast<InitFn>(dlsym(lib, "av_timecode_init"));
    auto makeString = reinterpret_cast<StringFn>(dlsym(lib, "av_timecode_make_string"));
    ASSERT_TRUE(init && makeString);
    AVTimecode reference;
    ASSERT_EQ(init(&reference, AVRational{30000, 1001}, AV_TIMECODE_FLAG_DROPFRAME, 0, nullptr), 0);
    for (int frame = 0; frame < 24 * 107892; frame += 13) {
        char expected[AV_TIMECODE_STR_SIZE];
        makeString(&reference, expected, frame);
        CTimeCode tc(kTimeCode2997Drop);
        tc.SetFromTotalFrames(frame);
        ASSERT_EQ(tc.TimeCodeToString(true), expected) << frame;
    }
    dlclose(lib);
}

TEST(CTimeCode, RecalculateReplacesDroppedLabels)
{
    CTimeCode tc = makeTC(1, 0, 1, 0, 0);
    EXPECT_EQ(tc.TimeCodeToString(true), "00:01:00;02") << "a dropped label is shown as the frame it counts as";
    EXPECT_EQ(tc.TimeCodeToString(false), "00010002");
    tc.RecalculateTimecode();
    EXPECT_EQ(tc.frames, 2);
    EXPECT_EQ(tc.TimeCodeToString(true), "00:01:00;02");

    CTimeCode overflow = makeTC(4, 0, 0, 90, 30);
    overflow.RecalculateTimecode();
    EXPECT_EQ(overflow.TimeCodeToString(true), "00:01:31:05");

    CTimeCode huge(kTimeCode25);
    huge.SetFromTotalFrames(int64_t(300) * 3600 * 25);
    EXPECT_EQ(huge.hours, 255) << "counts past the hours byte stop at its last hour";
    EXPECT_EQ(huge.frames, 24);
}

TEST(CTimeCode, SecondsAndBCD)
{
    EXPECT_EQ(makeTC(0, 0, 1, 0, 0).GetTotalSeconds(), 60u) << "1800 frames at 29.97 are 60.06 s";
    EXPECT_EQ(makeTC(0, 1, 0, 0, 0).GetTotalSeconds(), 3603u);
    EXPECT_EQ(makeTC(1, 1, 0, 0, 0).GetTotalSeconds(), 3599u);
    EXPECT_EQ(makeTC(4, 2, 30, 0, 0).GetTotalMinutes(), 150u);
    EXPECT_EQ(makeTC(4, 2, 30, 0, 0).GetTotalHours(), 2u);

    CTimeCode tc(kTimeCode25);
    tc.frames = 9;
    tc.SetFromTotalSeconds(3725);
    EXPECT_EQ(tc.TimeCodeToString(true), "01:02:05:00");
    EXPECT_EQ(tc.format, kTimeCode25);

    EXPECT_EQ(makeTC(0, 1, 2, 3, 4).GetBCDEncodedTimeCodeHMSF(), 0x01020304u);
    EXPECT_EQ(makeTC(0, 23, 59, 59, 29).GetBCDEncodedTimeCodeHMSF(), 0x23595929u);
    CTimeCode fromBCD(kTimeCode2997Drop);
    fromBCD.SetFromBCDEncodedTimeCodeHMSF(0x12345628);
    EXPECT_EQ(fromBCD.TimeCodeToString(true), "12:34:56;28");
    EXPECT_EQ(fromBCD.format, kTimeCode2997Drop);
}

TEST(CTimeCode, PlaybackTimeRecords)
{
    const struct {
        int format;
        uint8_t bytes[4];
    } sd[] = {{0, {0x01, 0x02, 0x03, 0xC4}}, {1, {0x01, 0x02, 0x03, 0xC4}}, {4, {0x01, 0x02, 0x03, 0x44}},
              {10, {0x01, 0x02, 0x03, 0x44}}, {6, {0x01, 0x02, 0x03, 0xC4}}};
    for (const auto& c : sd) {
        PB_TIME_STRUCT pb{};
        makeTC(c.format, 1, 2, 3, 4).FillPBTimeStruct(&pb);
        EXPECT_EQ(pb.hours, c.bytes[0]);
        EXPECT_EQ(pb.minutes, c.bytes[1]);
        EXPECT_EQ(pb.seconds, c.bytes[2]);
        EXPECT_EQ(pb.frames, c.bytes[3]) << "format " << c.format;
    }
    PB_TIME_STRUCT pb{};
    makeTC(0, 23, 59, 59, 29).FillPBTimeStruct(&pb);
    EXPECT_EQ(pb.frames, 0xE9);
    CTimeCode back(kTimeCode24);
    back.SetPBTimeStruct(pb);
    EXPECT_EQ(back, makeTC(0, 23, 59, 59, 29));
    back.SetPBTimeStruct(PB_TIME_STRUCT{0x10, 0x20, 0x30, 0x64});
    EXPECT_EQ(back, makeTC(4, 10, 20, 30, 24));
    back.SetPBTimeStruct(PB_TIME_STRUCT{0, 0, 0, 0x80});
    EXPECT_EQ(back.format, kTimeCode2997) << "any rate code but 01 reads as 30 fps";

    const struct {
        int format;
        uint8_t bytes[4];
        int readBack;
    } hd[] = {{6, {0x01, 0x82, 0x83, 0x84}, 6}, {10, {0x01, 0x82, 0x03, 0x84}, 10}, {4, {0x01, 0x02, 0x03, 0x84}, 4},
              {0, {0x01, 0x02, 0x83, 0x84}, 0}, {8, {0x01, 0x82, 0x83, 0x84}, 6}};
    for (const auto& c : hd) {
        HD_PB_TIME_STRUCT h{};
        makeTC(c.format, 1, 2, 3, 4).FillHDPBTimeStruct(&h);
        EXPECT_EQ(h.hours, c.bytes[0]);
        EXPECT_EQ(h.minutes, c.bytes[1]);
        EXPECT_EQ(h.seconds, c.bytes[2]);
        EXPECT_EQ(h.frames, c.bytes[3]) << "format " << c.format;
        CTimeCode read;
        read.SetHDPBTimeStruct(h);
        EXPECT_EQ(read, makeTC(c.readBack, 1, 2, 3, 4));
    }
    HD_PB_TIME_STRUCT h{};
    makeTC(8, 9, 59, 59, 59).FillHDPBTimeStruct(&h);
    EXPECT_EQ(h.frames, 0xD9) << "three bits of frame tens hold 59";
    CTimeCode read;
    read.SetHDPBTimeStruct(h);
    EXPECT_EQ(read.frames, 59);
}

TEST(CTimeCode, TextForms)
{
    const struct {
        int format;
        const char* text;
        int64_t frames;
    } parses[] = {
        {5, "01:00:00:00", 86400}, {0, "00:00:01:15", 45},  {0, "00000115", 45},   {4, "00:01:00:00", 1500},
        {1, "00:01:00;02", 1800},  {1, "00:10:00;00", 17982}, {10, "00:00:01:00", 50}, {6, "00:00:01:00", 60},
        {0, "0x:00:01:00", 30},    {0, "", 0},
    };
    for (const auto& p : parses) {
        CTimeCode tc{ETimeCodeFormat(p.format)};
        tc.SetFromString(p.text);
        EXPECT_EQ(tc.GetTotalFrames(), p.frames) << p.text << " in format " << p.format;
    }

    EXPECT_EQ(CTimeCode::IsValidTCString("01:02:03:04"), 1);
    EXPECT_EQ(CTimeCode::IsValidTCString("01:02:03;04"), 0) << "';' is not accepted";
    EXPECT_EQ(CTimeCode::IsValidTCString("1:02:03:04"), 0);
    EXPECT_EQ(CTimeCode::IsValidTCString("01:02"), 0);
    EXPECT_EQ(CTimeCode::IsValidTCString(nullptr), 0);

    const struct {
        int format;
        const char* in;
        const char* out;
    } validations[] = {
        {0, "29:61:75:39", "19:51:55:29"}, {0, "23:59:59:29", "23:59:59:29"}, {0, "24:00:00:00", "14:00:00:00"},
        {4, "00:00:00:29", "00:00:00:24"}, {4, "00000029", "00000024"},       {5, "00:00:00:25", "00:00:00:23"},
        {1, "00:01:00:00", "00:01:00:02"}, {1, "00:01:00;01", "00:01:00;02"}, {1, "00:10:00:00", "00:10:00:00"},
        {1, "00010000", "00010002"},       {1, "00:01:01:00", "00:01:01:00"}, {0, "00:01:00:00", "00:01:00:00"},
        {0, "9", "2"},
        // 50 and 60 fps: frames tens at most '2', units as typed; the drop-frame rule still holds.
        {8, "00:00:00:59", "00:00:00:29"}, {10, "00:00:00:59", "00:00:00:29"}, {6, "00:00:00:45", "00:00:00:25"},
        {10, "00:00:00:27", "00:00:00:27"}, {9, "00000059", "00000029"},       {7, "00:01:00:00", "00:01:00:02"},
        {10, "00:01:00:00", "00:01:00:00"}, {6, "00:01:00:00", "00:01:00:00"},
    };
    for (const auto& v : validations) {
        char text[16];
        std::strcpy(text, v.in);
        CTimeCode::ValidateString(text, v.format);
        EXPECT_STREQ(text, v.out) << v.in << " in format " << v.format;
    }
    CTimeCode tc(kTimeCode2997Drop);
    tc.SetFromStringAndValidate("00:01:00:00");
    EXPECT_EQ(tc.TimeCodeToString(true), "00:01:00;02");
}

TEST(CTimeCode, Arithmetic)
{
    CTimeCode a = makeTC(0, 0, 0, 1, 0);
    a.AddTo(makeTC(4, 0, 0, 1, 0));
    EXPECT_EQ(a.GetTotalFrames(), 55) << "frame counts add without rate conversion";
    a.SubtractFrom(makeTC(0, 0, 0, 2, 0));
    EXPECT_EQ(a.GetTotalFrames(), 0) << "a result below 1 gives 0";
    a.AddTo(uint32_t(1800));
    EXPECT_EQ(a.TimeCodeToString(true), "00:01:00:00");
    a.SubtractFrom(uint32_t(1));
    EXPECT_EQ(a.TimeCodeToString(true), "00:00:59:29");
    a.SubtractFrom(uint32_t(5000));
    EXPECT_EQ(a.GetTotalFrames(), 0);

    CTimeCode clock(kTimeCode2997);
    clock.AddTo(uint64_t(27027000));
    EXPECT_EQ(clock.TimeCodeToString(true), "00:00:01:00");
    clock.AddTo(uint64_t(900899));
    EXPECT_EQ(clock.GetTotalFrames(), 31) << "clock values round to the nearest frame";
    clock.SubtractFrom(uint64_t(900900) * 40);
    EXPECT_EQ(clock.GetTotalFrames(), 0);

    for (int format = 0; format <= 10; ++format) {
        CTimeCode tc{ETimeCodeFormat(format)};
        tc.SetFromTotalFrames(12345);
        const int64_t clockValue = CTimeCode::FramesToClock(12345, format);
        EXPECT_EQ(CTimeCode::ClockToFrames(clockValue, format), 12345) << format;
        tc.AddTo(uint64_t(CTimeCode::FramesToClock(1, format)));
        EXPECT_EQ(tc.GetTotalFrames(), 12346) << format;
    }
    EXPECT_EQ(CTimeCode::NominalRate(42), 30) << "unknown formats count as format 0";
}

} // namespace
