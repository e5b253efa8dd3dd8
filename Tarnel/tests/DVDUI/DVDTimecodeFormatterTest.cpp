#include "DVDUI/DVDTimecodeFormatter.h"

#include <gtest/gtest.h>

namespace {

constexpr uint64_t kFrame25 = 1080000; // DVD time of one frame at 25 fps

// Parses text in a fresh formatter of that format and shows the result as timecode text.
QString typed(int32_t format, const QString& text, DVDTimecodeFormatter* f = nullptr)
{
    DVDTimecodeFormatter own(format);
    DVDTimecodeFormatter& fm = f ? *f : own;
    QVariant value;
    EXPECT_TRUE(fm.getObjectValue(&value, text, nullptr));
    return DVDTimecode(format, value.toULongLong()).stringValue();
}

TEST(DVDTimecodeFormatter, TypedTextBecomesTimecode)
{
    struct Case {
        int32_t format;
        const char* text;
        const char* expected;
    } const cases[] = {
        {kTimeCode2997, "1:2:3:4", "01:02:03:04"},
        {kTimeCode2997, "1;2;3;4", "01:02:03:04"},
        {kTimeCode2997, "1.2.3.4", "01:02:03:04"},
        {kTimeCode2997Drop, "1:2:3:4", "01:02:03;04"}, // the format decides drop frame, not the separator
        {kTimeCode2997, "1 2", "00:00:01:02"},         // blanks pass; two digit runs are two fields
        {kTimeCode2997, "10:", "00:00:10:00"},         // a trailing separator is an empty field
        {kTimeCode2997, "1::2", "00:01:00:02"},        // each further separator is an empty field
        {kTimeCode2997, ":5", "00:00:00:05"},          // one field: a digit string
        {kTimeCode2997, "1:2:3:4:5", "02:03:04:05"},   // the first field is ignored
        {kTimeCode5994, "1234", "00:00:12:34"}, // a digit string, read from the right
        {kTimeCode5994, "12345", "00:01:23:45"},
        {kTimeCode2997, "1234", "00:00:13:04"}, // 34 frames carry at 30 labels a second
        {kTimeCode2997, "123456789", "23:46:09:29"}, // digits 23456789, then 89 frames and 67 s carry
        {kTimeCode25, "99", "00:00:03:24"},          // 99 frames carry into seconds
        {kTimeCode2997, "1x::2", "00:00:01:02"},     // letters skip up to the next digit, separators too
        {kTimeCode2997, "1:300", "00:00:02:14"},     // fields are 8-bit: 300 counts as 44 frames
        {kTimeCode2997Drop, "1:00:00", "00:01:00;02"},
        {kTimeCode2997, "", "00:00:00:00"},
        {kTimeCode2997, "abc", "00:00:00:00"},
        {kTimeCode2997, "  \n ", "00:00:00:00"},
        {kTimeCode2997, "99:99:99:99", "23:59:59:29"},              // the 24-hour ceiling
        {kTimeCode25, "99999999999999999999", "23:59:59:24"},       // a saturated digit string, clamped
        {kTimeCode2997, "2147483648:1", "00:04:15:01"}, // a saturated field keeps its low 8 bits: 255 s
    };
    for (const Case& c : cases)
        EXPECT_EQ(typed(c.format, QString::fromLatin1(c.text)), QString::fromLatin1(c.expected))
            << c.text << " in format " << c.format;
}

TEST(DVDTimecodeFormatter, ManyFieldsLetTheLastFourDecide)
{
    QString text;
    for (int i = 0; i < 500; ++i)
        text += QStringLiteral("7:");
    text += QStringLiteral("1:2:3:4");
    EXPECT_EQ(typed(kTimeCode2997, text), "01:02:03:04");
    EXPECT_EQ(typed(kTimeCode2997, QString(400, u':') + QStringLiteral("5:6")), "00:00:05:06");
}

TEST(DVDTimecodeFormatter, RelativeEntriesStartFromTheValueShown)
{
    struct Case {
        const char* text;
        const char* expected;
    } const cases[] = {
        {"+10", "00:00:01:10"}, {"-1:00", "00:00:00:00"}, {"+1:0:0", "00:01:01:00"},
        {"1+2", "00:00:01:02"}, // a sign counts only as the first character: two fields
        {"+", "00:00:00:00"},   // no fields: the sign is not looked at
    };
    for (const Case& c : cases) {
        DVDTimecodeFormatter f(kTimeCode25);
        EXPECT_EQ(f.stringForObjectValue(QVariant::fromValue<qulonglong>(25 * kFrame25)), "00:00:01:00");
        EXPECT_EQ(typed(kTimeCode25, QString::fromLatin1(c.text), &f), QString::fromLatin1(c.expected)) << c.text;
    }
}

TEST(DVDTimecodeFormatter, ItsOwnTextComesBackUnparsed)
{
    DVDTimecodeFormatter f(kTimeCode25);
    f.setMaxTimecode(10 * kFrame25);
    // A value above the maximum shows as it is; leaving the text unedited must not clamp it.
    const QString shown = f.stringForObjectValue(QVariant::fromValue<qulonglong>(100 * kFrame25));
    EXPECT_EQ(shown, "00:00:04:00");
    QVariant value;
    ASSERT_TRUE(f.getObjectValue(&value, shown, nullptr));
    EXPECT_EQ(value.toULongLong(), 100 * kFrame25);

    f.setEstimatedFlag(true);
    const QString estimated = f.stringForObjectValue(QVariant::fromValue<qulonglong>(50 * kFrame25));
    EXPECT_EQ(estimated, "~00:00:02:00");
    ASSERT_TRUE(f.getObjectValue(&value, estimated, nullptr));
    EXPECT_EQ(value.toULongLong(), 50 * kFrame25);
    // Edited, the same text is parsed (and clamped).
    ASSERT_TRUE(f.getObjectValue(&value, QStringLiteral("00:00:02:00"), nullptr));
    EXPECT_EQ(value.toULongLong(), 10 * kFrame25);
}

TEST(DVDTimecodeFormatter, FramesHiddenOffsetAndBounds)
{
    DVDTimecodeFormatter f(kTimeCode25);
    f.setDisplaysFrame(false);
    const uint64_t t = ((1 * 3600 + 2 * 60 + 3) * 25 + 4) * kFrame25;
    EXPECT_EQ(f.stringForObjectValue(QVariant::fromValue<qulonglong>(t)), "01:02:03");
    EXPECT_EQ(typed(kTimeCode25, "1:2:3", &f), "00:01:02:03"); // three fields: minutes, seconds, frames
    f.setDisplaysFrame(true);

    // An offset of one hour: 0 shows as 01:00:00:00; typed text loses the hour again.
    const uint64_t hour = 3600 * 25 * kFrame25;
    f.setOffsetSCR(hour);
    EXPECT_EQ(f.stringForObjectValue(QVariant::fromValue<qulonglong>(0)), "01:00:00:00");
    QVariant value;
    ASSERT_TRUE(f.getObjectValue(&value, QStringLiteral("01:00:10:00"), nullptr));
    EXPECT_EQ(value.toULongLong(), 250 * kFrame25);
    f.setOffsetSCR(0);

    f.setMinTimecode(50 * kFrame25);
    f.setMaxTimecode(100 * kFrame25);
    EXPECT_EQ(typed(kTimeCode25, "1", &f), "00:00:02:00");
    EXPECT_EQ(typed(kTimeCode25, "1:0:0", &f), "00:00:04:00");
    EXPECT_EQ(typed(kTimeCode25, "3:00", &f), "00:00:03:00");
    f.removeMaxTimecode();
    EXPECT_EQ(typed(kTimeCode25, "30:0:0:0", &f), "23:59:59:24");
    f.removeMinTimecode();
    EXPECT_EQ(typed(kTimeCode25, "", &f), "00:00:00:00");

    // Without a place for the value the only failure is reported.
    QString error = QStringLiteral("unset");
    EXPECT_FALSE(f.getObjectValue(nullptr, QStringLiteral("1:2"), &error));
    EXPECT_NE(error, "unset");
}

TEST(DVDTimecodeFormatter, TypingFilter)
{
    DVDTimecodeFormatter f;
    struct Case {
        const char* text;
        bool accepted;
    } const cases[] = {
        {"", true},        {"01:02:03;04", true}, {"1.2", true}, {"+10", true}, {"-1:00", true},
        {"1+2", false},    {"1:-2", false},       {"1a", false}, {"1 2", false}, {"++1", false},
        {"\xc3\xa9", false},
    };
    for (const Case& c : cases) {
        QString replacement = QStringLiteral("unset");
        EXPECT_EQ(f.isPartialStringValid(QString::fromUtf8(c.text), &replacement, nullptr), c.accepted) << c.text;
        EXPECT_TRUE(replacement.isNull()); // the typed text is never replaced
    }
}

TEST(DVDTimecodeFormatter, PlainFieldParseKeepsUnitsWithoutANumber)
{
    DVDTimecodeFormatter f(kTimeCode25);
    f.initTimecodeFromString(QStringLiteral("TC 01h02m03s04f"));
    EXPECT_EQ(f.getTimecodeString(), "01:02:03:04");
    f.initTimecodeFromString(QStringLiteral("5:6"));
    EXPECT_EQ(f.getTimecodeString(), "01:02:05:06"); // hours and minutes kept
    f.initTimecodeFromString(QStringLiteral("1220"));
    EXPECT_EQ(f.getTimecodeString(), "00:00:12:20");
    f.initTimecodeFromString(QStringLiteral("1:2:3:4:5:6:7"));
    EXPECT_EQ(f.getTimecodeString(), "02:03:04:05"); // reading stops at the fifth number
}

TEST(DVDTimecodeFormatter, FormatChangeRelabelsWithoutConverting)
{
    DVDTimecodeFormatter f(kTimeCode25);
    f.setMinTimecode(25 * kFrame25);
    f.stringForObjectValue(QVariant::fromValue<qulonglong>((60 * 25 + 5) * kFrame25));
    f.setTimecodeFormat(kTimeCode2997);
    EXPECT_EQ(f.getTimecodeString(), "00:01:00:05");
    EXPECT_EQ(typed(kTimeCode2997, "0", &f), "00:00:01:00"); // the minimum relabelled too
    EXPECT_EQ(f.stringForObjectValue(QStringLiteral("text")), QString());
}

} // namespace
