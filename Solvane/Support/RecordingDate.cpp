#include "Support/RecordingDate.h"

#include <cstdio>
#include <cstring>
#include <ctime>

CRecordingDate* CRecordingDate::sRecordingDate = nullptr;

namespace {

// Breaks a count of seconds since 1904-01-01 into calendar fields without applying any zone.
void BreakDown1904(long long seconds, timestamp& ts)
{
    time_t t = time_t(seconds - 2082844800LL);
    struct tm parts;
    gmtime_r(&t, &parts);
    ts.SetCalendar(parts);
    ts.centiseconds = ts.hundredsOfMicroseconds = ts.microseconds = 0;
}

} // namespace

void timestamp::SetCalendar(const struct tm& parts)
{
    year = int16_t(parts.tm_year + 1900);
    month = uint8_t(parts.tm_mon + 1);
    day = uint8_t(parts.tm_mday);
    hour = uint8_t(parts.tm_hour);
    minute = uint8_t(parts.tm_min);
    second = uint8_t(parts.tm_sec);
}

void timestamp::Store(uint8_t* out) const
{
    out[0] = uint8_t(typeAndTimezone);
    out[1] = uint8_t(typeAndTimezone >> 8);
    out[2] = uint8_t(uint16_t(year));
    out[3] = uint8_t(uint16_t(year) >> 8);
    out[4] = month;
    out[5] = day;
    out[6] = hour;
    out[7] = minute;
    out[8] = second;
    out[9] = centiseconds;
    out[10] = hundredsOfMicroseconds;
    out[11] = microseconds;
}

timestamp timestamp::Load(const uint8_t* in)
{
    timestamp ts;
    ts.typeAndTimezone = uint16_t(in[0] | in[1] << 8);
    ts.year = int16_t(uint16_t(in[2] | in[3] << 8));
    ts.month = in[4];
    ts.day = in[5];
    ts.hour = in[6];
    ts.minute = in[7];
    ts.second = in[8];
    ts.centiseconds = in[9];
    ts.hundredsOfMicroseconds = in[10];
    ts.microseconds = in[11];
    return ts;
}

int TimezoneMinutes(uint16_t typeAndTimezone)
{
    int zone = typeAndTimezone & 0xFFF;
    return zone >= 0x800 ? zone - 0x1000 : zone;
}

CRecordingDate::CRecordingDate() { StampWithCurrentLocalTime(); }

CRecordingDate::~CRecordingDate()
{
    if (sRecordingDate == this)
        sRecordingDate = nullptr;
}

void CRecordingDate::StampWithCurrentLocalTime()
{
    time_t now = time(nullptr);
    struct tm parts;
    localtime_r(&now, &parts);
    mTimestamp = timestamp();
    mTimestamp.typeAndTimezone = uint16_t(0x1000 + mTimezone);
    mTimestamp.SetCalendar(parts);
}

CRecordingDate* CRecordingDate::GetRecordingDate()
{
    if (!sRecordingDate)
        sRecordingDate = new CRecordingDate();
    return sRecordingDate;
}

void CRecordingDate::InitRecordingDate()
{
    DeleteRecordingDate();
    sRecordingDate = new CRecordingDate();
}

void CRecordingDate::DeleteRecordingDate() { delete sRecordingDate; }

void CRecordingDate::SetRecordingDateAndTime(const timestamp& date) { GetRecordingDate()->mTimestamp = date; }

void CRecordingDate::SetRecordingDateAndTime(long secondsSince1970)
{
    CRecordingDate* date = GetRecordingDate();
    time_t t = time_t(secondsSince1970);
    struct tm parts;
    gmtime_r(&t, &parts);
    timestamp& ts = date->mTimestamp;
    ts = timestamp();
    ts.typeAndTimezone = uint16_t(0x1000 + date->mTimezone);
    ts.SetCalendar(parts);
}

void CRecordingDate::LongDateRec2Timestamp(long long secondsSince1904, short zone, timestamp* out)
{
    if (!out)
        return;
    BreakDown1904(secondsSince1904, *out);
    out->typeAndTimezone = uint16_t(0x1000 | (uint16_t(zone) & 0xFFF));
}

void CRecordingDate::SetRecordingDateAndTime(long long secondsSince1904, short zone)
{
    LongDateRec2Timestamp(secondsSince1904, zone, &GetRecordingDate()->mTimestamp);
}

void CRecordingDate::SetRecordingDateAndTimeNew(unsigned long secondsSince1904)
{
    CRecordingDate* date = GetRecordingDate();
    BreakDown1904((long long)(secondsSince1904 & 0xFFFFFFFFUL), date->mTimestamp);
    date->mTimestamp.typeAndTimezone = uint16_t(0x1000 + date->mTimezone);
}

timestamp CRecordingDate::GetRecordingDateAndTime() { return GetRecordingDate()->mTimestamp; }

void CRecordingDate::GetRecordingDateAndTime(SDateTimeISO9660& out)
{
    const timestamp& ts = GetRecordingDate()->mTimestamp;
    out.years = uint8_t(ts.year - 1900);
    out.month = ts.month;
    out.day = ts.day;
    out.hour = ts.hour;
    out.minute = ts.minute;
    out.second = ts.second;
    uint16_t zone = ts.typeAndTimezone & 0xFFF;
    out.offset = zone == kTimezoneNotSpecified ? 0 : int8_t(TimezoneMinutes(zone) / 15);
}

void CRecordingDate::GetRecordingTimeValue(char* text, unsigned length)
{
    if (!text)
        return;
    const timestamp& ts = GetRecordingDate()->mTimestamp;
    uint32_t v = (uint32_t(ts.second / 2) & 0x1F) << 27 | (uint32_t(ts.minute) & 0x3F) << 21 |
                 (uint32_t(ts.hour) & 0x1F) << 16 | (uint32_t(ts.day) & 0x1F) << 11 | (uint32_t(ts.month) & 0xF) << 7 |
                 (uint32_t(ts.year - 1980) & 0x7F);
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", v);
    std::memcpy(text, digits, length < 8 ? length : 8);
}

int CRecordingDate::GetTimezone() { return GetRecordingDate()->mTimezone; }

bool CRecordingDate::IsDateNotSpecified(const timestamp& date)
{
    uint8_t bytes[12];
    date.Store(bytes);
    for (uint8_t b : bytes)
        if (b)
            return false;
    return true;
}
