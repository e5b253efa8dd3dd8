#include "UDFBridge/UDFParameter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

namespace {

TEST(CUDFParameter, VolumeIdentifierForms)
{
    CUDFParameter p("My Disc");
    char udf[32];
    p.GetVolumeIdentifierUDF_dstring(udf, 32);
    EXPECT_EQ(udf[0], 8);
    EXPECT_EQ(std::string(udf + 1, 7), "MY_DISC");
    EXPECT_EQ(udf[31], 8);
    EXPECT_EQ(udf[8], 0);

    char iso[32];
    p.GetVolumeIdentifierISO_char(iso, 32);
    EXPECT_EQ(std::string(iso, 32), "M__D___" + std::string(25, ' '));

    char plain[8];
    p.GetVolumeIdentifier_char(plain, 4);
    EXPECT_EQ(std::string(plain, 4), "My D");

    CUDFParameter empty;
    char d[32];
    std::memset(d, 'x', sizeof d);
    empty.GetVolumeIdentifier_dstring(d, 32);
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(d[i], 0);
    EXPECT_EQ(d[31], 1);

    CUDFParameter odd("a{b}c?d");
    odd.GetVolumeIdentifierUDF_dstring(udf, 32);
    EXPECT_EQ(std::string(udf + 1, 7), "A{B}C_D");
}

TEST(CUDFParameter, LVInformation)
{
    CUDFParameter p;
    p.SetLVInfo1_dstring(std::string(40, 'L').c_str());
    char out[36];
    p.GetLVInfo1_dstring(out, 36);
    EXPECT_EQ(out[0], 8);
    EXPECT_EQ(std::string(out + 1, 34), std::string(34, 'L'));
    EXPECT_EQ(out[35], 35);
    p.SetLVInfo2_string("");
    p.GetLVInfo2_dstring(out, 36);
    for (char c : out)
        EXPECT_EQ(c, 0);
    p.SetLVInfo3_dstring("abc");
    char small[4];
    p.GetLVInfo3_dstring(small, 4);
    EXPECT_EQ(small[0], 8);
    EXPECT_EQ(std::string(small + 1, 2), "ab");
    EXPECT_EQ(small[3], 3);
}

TEST(CUDFParameter, ISODates)
{
    CUDFParameter p; // all four dates unset
    timestamp recording;
    recording.typeAndTimezone = 0x1801;
    recording.year = 2006;
    recording.month = 3;
    recording.day = 4;
    recording.hour = 10;
    recording.minute = 20;
    recording.second = 30;
    CRecordingDate::SetRecordingDateAndTime(recording);
    char date[17];
    p.GetVolumeCreationDateAndTime(date, 17);
    EXPECT_EQ(std::string(date, 16), "2006030410203000");
    EXPECT_EQ(date[16], 0);
    p.GetVolumeModificationDateAndTime(date, 17);
    EXPECT_EQ(std::string(date, 16), "0000000000000000");
    EXPECT_EQ(date[16], 0);

    struct Case {
        uint16_t zone;
        int8_t expected;
    } cases[] = {{uint16_t(0x1000 | (uint16_t(-300) & 0xFFF)), -20}, {0x1000 | 330, 22}, {0x1801, 0}};
    for (const Case& c : cases) {
        timestamp t = recording;
        t.typeAndTimezone = c.zone;
        p.SetVolumeEffectiveDateAndTime(t);
        p.GetVolumeEffectiveDateAndTime(date, 17);
        EXPECT_EQ(int8_t(date[16]), c.expected);
    }
    timestamp bad = recording;
    bad.month = 200;
    p.SetVolumeCreationDateAndTime(bad);
    p.GetVolumeCreationDateAndTime(date, 17);
    EXPECT_EQ(std::string(date, 16), "2001010112000000");
    CRecordingDate::DeleteRecordingDate();
}

TEST(CUDFParameter, CopyrightManagementAndAssign)
{
    CUDFParameter p;
    p.SetCopyrightManagementInformation(uint8_t(2), uint8_t(1), uint8_t(1));
    CopyrightManagementInformation cmi;
    p.GetCopyrightManagementInformation(cmi);
    const uint8_t expected[6] = {0xA0, 0, 1, 0, 0, 0};
    EXPECT_EQ(std::memcmp(cmi.bytes, expected, 6), 0);

    UDFWriterParams params;
    params.volumeIdentifier = "From Params";
    params.publisherIdentifier = "Publisher";
    params.cgmsKind = UDFWriterParams::kCGMSNoCopying;
    params.protection = UDFWriterParams::kCopyrighted;
    params.copyKind = UDFWriterParams::kCSS;
    p.SetApplicationIdentifier_shortRef("short");
    p.Assign(params);
    char name[11];
    p.GetVolumeIdentifier_char(name, 11);
    EXPECT_EQ(std::string(name, 11), "From Params");
    p.GetCopyrightManagementInformation(cmi);
    EXPECT_EQ(cmi.bytes[0], 0xB0);
    EXPECT_EQ(cmi.bytes[2], 1);
    char shortRef[5];
    p.GetApplicationIdentifier_shortRef(shortRef, 5);
    EXPECT_EQ(std::string(shortRef, 5), "short");
}

TEST(CUDFParameter, DefaultsAndImplementationIdentifier)
{
    CUDFParameter p;
    char app[128];
    p.GetApplicationIdentifier(app, 128);
    EXPECT_NE(app[0], ' ');
    EXPECT_EQ(app[66] != ' ', true);
    EXPECT_EQ(app[67], ' ');
    EntityID id;
    p.GetImplementationIdentifier(id);
    EXPECT_EQ(id.identifier[0], '*');
    EXPECT_EQ(std::strlen(id.identifier), 21u);
    uint64_t unique = 1ULL << 40;
    p.GetUniqueID(unique);
    EXPECT_LT(unique, 1ULL << 32);
}

TEST(LongToTimestamp, LocalOffsetAsZone)
{
    const char* saved = std::getenv("TZ");
    std::string keep = saved ? saved : "";
    struct Case {
        const char* tz;
        int minutes;
    } cases[] = {{"UTC-10", 600}, {"UTC+8", -480}};
    for (const Case& c : cases) {
        setenv("TZ", c.tz, 1);
        tzset();
        timestamp t = LongToTimestamp(3224000000u);
        int zone = t.typeAndTimezone & 0xFFF;
        if (zone >= 0x800)
            zone -= 0x1000;
        EXPECT_EQ(zone, c.minutes) << c.tz;
        EXPECT_EQ(t.typeAndTimezone >> 12, 1);
    }
    if (saved)
        setenv("TZ", keep.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

} // namespace
