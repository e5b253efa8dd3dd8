#include "DVDUI/DVDProviderFormatter.h"

#include <gtest/gtest.h>

namespace {

TEST(DVDProviderFormatter, TypingFilter)
{
    struct Case {
        QString text;
        bool accepted;
        QString shown; // the proposed text afterwards
    } const cases[] = {
        {"", true, ""},
        {"ABC_09", true, "ABC_09"},
        {"abc", true, "abc"}, // small letters stay while typing
        {"a b", false, "a_b"},
        {"a b c", false, "a_b c"}, // one blank per call
        {"a-b", false, "a-b"},
        {"a.b", false, "a.b"},
        {"a\xc3\xa9", false, QString::fromUtf8("a\xc3\xa9")},
        {QString(32, u'A'), true, QString(32, u'A')},
        {QString(33, u'A'), false, QString(33, u'A')},
        {QString(32, u' ') + u'A', false, QString(32, u' ') + u'A'}, // too long before any blank counts
    };
    DVDProviderFormatter f;
    for (const Case& c : cases) {
        QString proposed = c.text;
        int selection = int(proposed.size());
        EXPECT_EQ(f.isPartialStringValid(&proposed, &selection, QString(), 0, nullptr), c.accepted) << c.text.toStdString();
        EXPECT_EQ(proposed, c.shown) << c.text.toStdString();
        EXPECT_EQ(selection, int(c.text.size()));
    }
}

TEST(DVDProviderFormatter, ValuesAreTheTypedTextShownInCapitals)
{
    DVDProviderFormatter f;
    QVariant value;
    EXPECT_TRUE(f.getObjectValue(&value, QStringLiteral("my_disc"), nullptr));
    EXPECT_EQ(value.toString(), "my_disc");
    EXPECT_EQ(f.stringForObjectValue(value), "MY_DISC");
    EXPECT_TRUE(f.stringForObjectValue(QVariant(42)).isNull());
    EXPECT_TRUE(f.getObjectValue(nullptr, QStringLiteral("x"), nullptr));
}

} // namespace
