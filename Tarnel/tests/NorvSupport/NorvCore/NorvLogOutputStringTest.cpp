#include "NorvSupport/NorvCore/NorvLogOutputString.h"

#include <gtest/gtest.h>

namespace {

TEST(NorvLogOutputString, StructureOfTitlesHeadingsAndText)
{
    NorvLogOutputString out;
    out.appendTitleNL("T%d", 1);
    EXPECT_EQ(out.string(), "T1\n\n");

    NorvLogOutputString pending;
    pending.setPendingConditionalHeading("H");
    pending.setPendingConditionalSubheading("S");
    pending.appendMessageText("M");
    EXPECT_EQ(pending.string(), "\nH\n\n\nS\nM");

    NorvLogOutputString bullets;
    bullets.setPendingConditionalSubheading("Sub");
    bullets.appendBulletText("%@ items", "two");
    bullets.appendNL();
    bullets.appendBulletText("more");
    EXPECT_EQ(bullets.string(), QString::fromUtf16(u"\nSub\n\u2022 two items\n\u2022 more"));
}

TEST(NorvLogOutputString, PendingTextsAreWrittenOnlyBeforeContent)
{
    NorvLogOutputString out;
    out.setPendingConditionalHeading("Unused");
    out.appendHeadingNL("Next");
    EXPECT_EQ(out.string(), "\nNext\n\n");

    NorvLogOutputString dropped;
    dropped.setPendingConditionalHeading("H");
    dropped.setPendingConditionalHeading(QString());
    dropped.appendErrorText("E");
    EXPECT_EQ(dropped.string(), "E");

    // Written literally: a percent sign in the formatted text stays.
    NorvLogOutputString literal;
    literal.setPendingConditionalHeading("%@", "100%d");
    literal.appendSubheadingNL("S");
    EXPECT_EQ(literal.string(), "\n100%d\n\n\nS\n");
    literal.appendWarningText("W");
    EXPECT_TRUE(literal.string().endsWith("S\nW"));
}

TEST(NorvLogOutputString, ForwardsToTheOwnedStringAndMakesRichText)
{
    auto backing = std::make_shared<NorvAttributedString>();
    NorvLogOutputString out(backing);
    out.appendLiteralText("a<b");
    EXPECT_EQ(backing->string(), "a<b"); // the given string itself, not a copy
    out.setAttributes({{"font-weight", "bold"}}, {0, 1});
    NorvRange effective;
    EXPECT_EQ(out.attributesAtIndex(0, &effective).value("font-weight"), "bold");
    EXPECT_EQ(effective, (NorvRange{0, 1}));
    out.appendNL(); // takes the attributes of the text before it
    EXPECT_TRUE(out.attributesAtIndex(3).isEmpty());
    out.replaceCharactersInRange({1, 1}, "--");
    EXPECT_EQ(out.string(), "a--b\n");
    EXPECT_EQ(out.toHtml(), "<html><body style=\"white-space: pre-wrap\"><span style=\"font-weight: bold\">a</span>"
                            "--b<br/></body></html>");
    EXPECT_FALSE(out.titleAttributes().has_value());
}

TEST(NorvAttributedString, RunsSplitAndMerge)
{
    NorvAttributedString s("abcdef", {{"c", 1}});
    s.setAttributes({{"c", 2}}, {2, 2});
    NorvRange r;
    s.attributesAtIndex(0, &r);
    EXPECT_EQ(r, (NorvRange{0, 2}));
    s.attributesAtIndex(3, &r);
    EXPECT_EQ(r, (NorvRange{2, 2}));
    s.setAttributes({{"c", 1}}, {2, 2});
    s.attributesAtIndex(5, &r);
    EXPECT_EQ(r, (NorvRange{0, 6}));
    s.replaceCharactersInRange({0, 6}, "");
    EXPECT_EQ(s.length(), 0u);
    s.appendString("x", {});
    s.attributesAtIndex(0, &r);
    EXPECT_EQ(r, (NorvRange{0, 1}));
}

} // namespace
