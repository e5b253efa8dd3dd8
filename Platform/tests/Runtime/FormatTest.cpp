#include "Runtime/Format.h"

#include <gtest/gtest.h>

using Platform::stringWithFormat;

namespace {

struct Thing : Platform::Describable {
    QString description() const override { return QStringLiteral("<Thing>"); }
};

TEST(Format, PrintfConversionsAndObjects)
{
    Thing thing;
    struct Case {
        QString got;
        const char* want;
    } cases[] = {
        {stringWithFormat(QStringLiteral("%d|%5d|%-5d|%05d"), 42, 42, 42, 42), "42|   42|42   |00042"},
        {stringWithFormat(QStringLiteral("%u %x %X %#x %o"), 255u, 255, 255, 255, 8), "255 ff FF 0xff 10"},
        {stringWithFormat(QStringLiteral("%s and %@"), "bytes", QStringLiteral("text")), "bytes and text"},
        {stringWithFormat(QStringLiteral("%@"), thing), "<Thing>"},
        {stringWithFormat(QStringLiteral("%.2f %g"), 3.14159, 0.5), "3.14 0.5"},
        {stringWithFormat(QStringLiteral("100%% %c"), 'A'), "100% A"},
        {stringWithFormat(QStringLiteral("%2$@ %1$@"), QStringLiteral("world"), QStringLiteral("hello")), "hello world"},
        {stringWithFormat(QStringLiteral("%.3s|%8s|%-4s|"), "abcdef", "right", "l"), "abc|   right|l   |"},
        {stringWithFormat(QStringLiteral("%s %@"), nullptr, QString()), "(null) (null)"},
        {stringWithFormat(QStringLiteral("%d %d"), 1), "1 0"}, // a missing argument prints as 0
        {stringWithFormat(QStringLiteral("%*d|"), 4, 7), "   7|"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, QString::fromUtf8(c.want));
}

TEST(Format, PlainConversionsAreThirtyTwoBitsWide)
{
    // The formats were written for a 32-bit program: %x of -1 is eight digits, %lu of a value
    // above 32 bits wraps, and only ll/q take 64 bits.
    EXPECT_EQ(stringWithFormat(QStringLiteral("%x"), -1), QStringLiteral("ffffffff"));
    EXPECT_EQ(stringWithFormat(QStringLiteral("%lu"), uint64_t(0x100000005ULL)), QStringLiteral("5"));
    EXPECT_EQ(stringWithFormat(QStringLiteral("%llu"), uint64_t(0x100000005ULL)), QStringLiteral("4294967301"));
    EXPECT_EQ(stringWithFormat(QStringLiteral("%qd"), int64_t(-5000000000LL)), QStringLiteral("-5000000000"));
    EXPECT_EQ(stringWithFormat(QStringLiteral("%d"), uint32_t(0xC1030002)), QStringLiteral("-1056767998"));
    EXPECT_EQ(stringWithFormat(QStringLiteral("%hhx"), 0x1FF), QStringLiteral("ff"));
}

TEST(Format, MalformedFormatsDoNotCrash)
{
    EXPECT_EQ(stringWithFormat(QStringLiteral("50%")), QStringLiteral("50%"));
    EXPECT_EQ(stringWithFormat(QStringLiteral("%5")), QStringLiteral("%5"));
    EXPECT_EQ(stringWithFormat(QStringLiteral("%k"), 1), QStringLiteral("%k"));
    EXPECT_EQ(stringWithFormat(QStringLiteral("%9$@"), QStringLiteral("x")), QStringLiteral("(null)"));
}

} // namespace
