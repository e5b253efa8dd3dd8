#include "NorvSupport/ToolSupport/NorvTSStringAdditions.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(NorvTSStringAdditions, CommandLineArgumentsSplitLikeAShellWithoutOne)
{
    struct Case {
        QString line;
        QStringList args;
    };
    const Case cases[] = {
        {QString(), {}},
        {QStringLiteral("a \"b c\" ''"), {"a", "b c", ""}},
        {QStringLiteral("  a    b  "), {"a", "b"}},
        {QStringLiteral("a\\ b"), {"a b"}},
        {QStringLiteral("a\nb c"), {"a\nb", "c"}},
        {QStringLiteral("\"it's\" 'say \"hi\"'"), {"it's", "say \"hi\""}},
        {QStringLiteral("x\"y\"z"), {"xyz"}},
        {QStringLiteral("\"\\\"q\\\"\""), {"\"q\""}},
        {QStringLiteral("$(rm -rf /) ; ls"), {"$(rm", "-rf", "/)", ";", "ls"}}, // never interpreted
        {QStringLiteral("open \"unterminated"), {"open", "unterminated"}},
        {QStringLiteral("trailing\\"), {"trailing"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(arrayByParsingAsCommandLineArguments(c.line), c.args) << c.line.toStdString();
}

TEST(NorvTSStringAdditions, ExpandsReferencesInEveryForm)
{
    const QVariantMap dict{{"A", "x"}, {"B", "y"}, {"N", 7}};
    struct Case {
        QString in;
        uint32_t options;
        QString out;
    };
    const Case cases[] = {
        {"$(A)-$B", 0, "x-y"},
        {"${A}$[B]$%A%", 0, "xyx"},
        {"[$(Q)]$(A)", 0, "[]x"},
        {"[$(Q)]$(A)", kNorvLeaveUnresolvedReferences, "[$(Q)]x"},
        {"\\$(A)", 0, "\\$(A)"},
        {"'$(A)' $(A)", 0, "'$(A)' x"},
        {"$(A", 0, "$(A"},
        {"cost $", 0, "cost $"},
        {"$-", 0, "$-"},
        {"$(N)", 0, "7"},
        {"$(with space)", 0, ""},
        {"$(a\\)b)", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stringByExpandingVariables(c.in, dict, c.options), c.out) << c.in.toStdString();
}

TEST(NorvTSStringAdditions, RecursiveExpansionAndSelfReference)
{
    const QVariantMap dict{{"A", "$(B)"}, {"B", "y"}, {"S", "<$(S)>"}, {"P", "$(Q)"}, {"Q", "$(P)"}};
    EXPECT_EQ(stringByExpandingVariables("$(A)", dict, kNorvExpandRecursively), "y");
    EXPECT_EQ(stringByExpandingVariables("$(A)", dict, 0), "$(B)");
    // A value that refers to itself stops instead of growing without end.
    EXPECT_EQ(stringByExpandingVariables("$(S)!", dict, kNorvExpandRecursively), "<$(S)>!");
    EXPECT_EQ(stringByExpandingVariables("$(P)", dict, kNorvExpandRecursively), "$(P)");
    // A range limits the expansion to part of the string.
    EXPECT_EQ(stringByExpandingVariables("$(B)$(B)", dict, {4, 4}, 0), "$(B)y");
}

TEST(NorvTSStringAdditions, EnvironmentAndNames)
{
    qputenv("NORV_TEST_VAR", "value");
    EXPECT_EQ(stringByExpandingEnvironmentVariables("<$(NORV_TEST_VAR)>"), "<value>");
    EXPECT_EQ(namesOfExpandableVariables("$(A) $B $(A) \\$C '$D'"), QStringList({"A", "B", "A"}));

    NorvRange name, open, close;
    ASSERT_TRUE(_getVariableNameRange("ab$NAME.c", &name, &open, &close, {0, 9}));
    EXPECT_EQ(open, (NorvRange{2, 1}));
    EXPECT_EQ(name, (NorvRange{3, 4}));
    EXPECT_EQ(close, (NorvRange{7, 0}));
}

TEST(NorvTSStringAdditions, CommonPrefixAndSuffix)
{
    EXPECT_EQ(rangeNotHavingLiteralPrefixAndSuffixInCommonWithRange("abcXYZdef", {0, 10}, "abc$(V)def"),
              (NorvRange{3, 3}));
    // The suffix never overlaps the prefix.
    EXPECT_EQ(rangeNotHavingLiteralPrefixAndSuffixInCommonWithRange("aa", {0, 3}, "aaa"), (NorvRange{2, 0}));
}

TEST(NorvTSStringAdditions, WhitespaceDeletion)
{
    EXPECT_EQ(stringByDeletingTrailingWhitespace("a b \n"), "a b");
    EXPECT_EQ(stringByDeletingTrailingWhitespace("    "), "");
    EXPECT_EQ(stringByDeletingLeadingWhitespace("\t\r\n x "), "x ");
    QString s = "ab  cd";
    deleteCharactersFromSet(s, isspaceCharacterSet(), 0, 0);
    EXPECT_EQ(s, "ab  cd");
    deleteCharactersFromSet(s, isspaceCharacterSet(), 3, kNorvBackwardsSearch);
    EXPECT_EQ(s, "abcd");
    s = "a b\tc";
    deleteAllCharactersInSet(s, isspaceCharacterSet());
    EXPECT_EQ(s, "abc");
    appendSubstringWithRange(s, {1, 2}, "wxyz");
    EXPECT_EQ(s, "abcxy");
}

TEST(NorvTSStringAdditions, XmlEscapingAndIdentifiers)
{
    EXPECT_EQ(stringByEscapingForXML("a<b & 'c'>\"d\""), "a&lt;b &amp; &apos;c&apos;&gt;&quot;d&quot;");
    EXPECT_FALSE(isLegalCIdentifier("9a"));
    EXPECT_FALSE(isLegalCIdentifier(""));
    EXPECT_FALSE(isLegalCIdentifier("a-b"));
    EXPECT_TRUE(isLegalCIdentifier("_9"));
    EXPECT_EQ(stringByManglingToLegalCIdentifier("9a-b"), "_a_b");
    EXPECT_EQ(stringByManglingToLegalCIdentifier(QString::fromUtf8("é1")), "_1");
    EXPECT_EQ(stringByManglingToLegalCIdentifier(""), "");
}

TEST(NorvTSStringAdditions, LineStartOffsets)
{
    struct Case {
        QString text;
        std::vector<uint32_t> offsets;
    };
    const Case cases[] = {
        {"", {0, 0}},
        {"a\nb", {0, 2, 3}},
        {"a\n", {0, 2, 2}},
        {"a\r\nb\rc", {0, 3, 5, 6}},
        {QString::fromUtf16(u"x\u2028y\u0085"), {0, 2, 4, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getLineStartOffsets(c.text), c.offsets) << c.text.toStdString();
}

TEST(NorvTSStringAdditions, ReadsUnicodeOrLegacyRomanFiles)
{
    QTemporaryDir dir;
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    uint32_t encoding = 0;
    auto text = initWithUnicodeOrLegacyRomanContentsOfFile(write("le", QByteArray("\xFF\xFEh\0i\0", 6)), &encoding);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "hi");
    EXPECT_EQ(encoding, kNorvUnicodeStringEncoding);
    text = initWithUnicodeOrLegacyRomanContentsOfFile(write("be", QByteArray("\xFE\xFF\0h", 4)), &encoding);
    EXPECT_EQ(*text, "h");
    text = initWithUnicodeOrLegacyRomanContentsOfFile(write("one", "\xFF"), &encoding);
    EXPECT_EQ(encoding, kNorvMacRomanStringEncoding);
    EXPECT_EQ(*text, QString(QChar(0x02C7))); // caron in the 8-bit Roman code page
    text = initWithUnicodeOrLegacyRomanContentsOfFile(write("roman", "caf\x8E \xA5 \x80"), &encoding);
    EXPECT_EQ(*text, QString::fromUtf16(u"caf\u00E9 \u2022 \u00C4"));
    EXPECT_FALSE(initWithUnicodeOrLegacyRomanContentsOfFile(dir.filePath("missing")));
}

} // namespace
