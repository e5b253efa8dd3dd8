// The one recording date of the image being built. Every date the image records (volume
// descriptors, file stamps, directory records, the volume-set identifier) comes from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

// ECMA-167 1/7.3 timestamp (12 bytes on disc, little-endian). Type in bits 12-15 of the first word,
// the time zone in bits 0-11 as signed minutes; 0x801 (-2047) means no zone is given.
struct timestamp {
    uint16_t typeAndTimezone = 0;
    int16_t year = 0;
    uint8_t month = 0;
    uint8_t day = 0;
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    uint8_t centiseconds = 0;
    uint8_t hundredsOfMicroseconds = 0;
    uint8_t microseconds = 0;

    // Year to second from a broken-down time (gmtime_r, localtime_r); the type, zone and fractions stay.
    void SetCalendar(const struct tm& parts);
    // The 12 bytes as they lie on disc, and back.
    void Store(uint8_t* out) const;
    static timestamp Load(const uint8_t* in);
    bool operator==(const timestamp& other) const = default;
};

// The 7-byte date of ISO 9660 directory records.
struct SDateTimeISO9660 {
    uint8_t years = 0; // since 1900
    uint8_t month = 0;
    uint8_t day = 0;
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    int8_t offset = 0; // from GMT in 15-minute units
};

constexpr uint16_t kTimezoneNotSpecified = 0x801; // -2047 in 12 bits

// The signed minutes of a type-and-time-zone word (12-bit two's complement).
int TimezoneMinutes(uint16_t typeAndTimezone);

class CRecordingDate {
public:
    virtual ~CRecordingDate();

    static CRecordingDate* GetRecordingDate();
    static void InitRecordingDate();
    static void DeleteRecordingDate();

    static void SetRecordingDateAndTime(const timestamp& date);
    static void SetRecordingDateAndTime(long secondsSince1970);
    static void SetRecordingDateAndTime(long long secondsSince1904, short zone);
    static void SetRecordingDateAndTimeNew(unsigned long secondsSince1904);
    static void LongDateRec2Timestamp(long long secondsSince1904, short zone, timestamp* out);

    static timestamp GetRecordingDateAndTime();
    static void GetRecordingDateAndTime(SDateTimeISO9660& out);
    static void GetRecordingTimeValue(char* text, unsigned length);
    static int GetTimezone();
    static bool IsDateNotSpecified(const timestamp& date);

private:
    CRecordingDate();
    void StampWithCurrentLocalTime();

    timestamp mTimestamp;
    uint16_t mTimezone = 2049;
    static CRecordingDate* sRecordingDate;
};
