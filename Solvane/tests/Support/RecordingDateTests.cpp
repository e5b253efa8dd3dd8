#include "Support/RecordingDate.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

timestamp Make(int year, int month, int day, int hour, int minute, int second, uint16_t typeAndZone = 0x1801)
{
    timestamp t;
    t.typeAndTimezone = typeAndZone;
    t.year = int16_t(year);
    t.month = uint8_t(month);
    t.day = uint8_t(day);
    t.hour = uint8_t(hour);
    t.minute = uint8_t(minute);
    t.second = uint8_t(second);
    return t;
}

TEST(CRecordingDate, FreshDateHasNoZoneAndStaysFixed)
{
    CRecordingDate::InitRecordingDate();
    timestamp first = CRecordingDate::GetRecordingDateAndTime();
    EXPECT_EQ(first.typeAndTimezone, 0x1801);
    EXPECT_EQ(CRecordingDate::GetTimezone(), 2049);
    EXPECT_EQ(CRecordingDate::GetRecordingDateAndTime(), first);
    SDateTimeISO9660 iso;
    CRecordingDate::GetRecordingDateAndTime(iso);
    EXPECT_EQ(iso.offset, 0);
    uint8_t bytes[12];
    first.Store(bytes);
    EXPECT_EQ(bytes[0], 0x01);
    EXPECT_EQ(bytes[1], 0x18);
}

TEST(CRecordingDate, ZonesAndISOForm)
{
    timestamp ts;
    CRecordingDate::LongDateRec2Timestamp(0, 60, &ts);
    EXPECT_EQ(ts.typeAndTimezone, 0x103C);
    CRecordingDate::LongDateRec2Timestamp(0, -300, &ts);
    EXPECT_EQ(ts.typeAndTimezone, 0x1ED4);

    struct Case {
        uint16_t zone;
        int8_t offset;
    } cases[] = {{0x103C, 4}, {0x1ED4, -20}, {0x1801, 0}, {0x1000, 0}};
    for (const Case& c : cases) {
        CRecordingDate::SetRecordingDateAndTime(Make(2026, 1, 2, 3, 4, 5, c.zone));
        SDateTimeISO9660 iso;
        CRecordingDate::GetRecordingDateAndTime(iso);
        EXPECT_EQ(iso.offset, c.offset) << std::hex << c.zone;
        EXPECT_EQ(iso.years, 126);
    }
    CRecordingDate::DeleteRecordingDate();
}

TEST(CRecordingDate, PackedTimeValue)
{
    CRecordingDate::SetRecordingDateAndTime(Make(2006, 3, 15, 10, 20, 30));
    char text[21];
    std::memset(text, '#', sizeof text);
    CRecordingDate::GetRecordingTimeValue(text, 20);
    EXPECT_EQ(std::string(text, 8), "7A8A799A");
    EXPECT_EQ(text[8], '#');
    std::memset(text, '#', sizeof text);
    CRecordingDate::GetRecordingTimeValue(text, 4);
    EXPECT_EQ(std::string(text, 5), "7A8A#");
    CRecordingDate::DeleteRecordingDate();
}

TEST(CRecordingDate, SettersFromSeconds)
{
    // 2006-03-04 10:20:30 UTC
    CRecordingDate::SetRecordingDateAndTime(long(1141467630));
    timestamp t = CRecordingDate::GetRecordingDateAndTime();
    EXPECT_EQ(t, Make(2006, 3, 4, 10, 20, 30, 0x1801));
    // The same moment counted from 1904, with a zone of +60 minutes.
    CRecordingDate::SetRecordingDateAndTime(1141467630LL + 2082844800LL, short(60));
    EXPECT_EQ(CRecordingDate::GetRecordingDateAndTime(), Make(2006, 3, 4, 10, 20, 30, 0x103C));
    CRecordingDate::SetRecordingDateAndTimeNew(1141467630UL + 2082844800UL);
    EXPECT_EQ(CRecordingDate::GetRecordingDateAndTime(), Make(2006, 3, 4, 10, 20, 30, 0x1801));
    CRecordingDate::DeleteRecordingDate();
}

TEST(CRecordingDate, DateNotSpecified)
{
    EXPECT_TRUE(CRecordingDate::IsDateNotSpecified(timestamp()));
    timestamp onlyZone;
    onlyZone.typeAndTimezone = 0x1801;
    EXPECT_FALSE(CRecordingDate::IsDateNotSpecified(onlyZone));
}

} // namespace
