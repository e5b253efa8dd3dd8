#include "NorvSupport/NorvCore/NorvFoundationExtra.h"

#include "NorvSupport/NorvCore/NorvClass.h"
#include "Runtime/Exception.h"
#include "support/RecordingAssertionHandler.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(NorvFoundationExtra, BoolValueIsTrueOnlyForYes)
{
    for (const char* yes : {"YES", "yes", "Yes", "yEs"})
        EXPECT_TRUE(boolValue(yes)) << yes;
    for (const char* no : {"1", "true", "", "Y", "YES ", "NO"})
        EXPECT_FALSE(boolValue(no)) << no;
}

TEST(NorvFoundationExtra, TrimmingPrefixesAndSuffixes)
{
    EXPECT_EQ(stringByRemovingLeadingAndTrailingWhitespace(" \ta b\t "), "a b");
    EXPECT_EQ(stringByRemovingLeadingAndTrailingWhitespace("\na\n"), "\na\n"); // no line breaks in this set
    EXPECT_EQ(stringByRemovingLeadingAndTrailingWhitespaceAndNewlines("\r\n a \n"), "a");
    EXPECT_EQ(stringByRemovingLeadingAndTrailingWhitespace("   "), "");
    EXPECT_EQ(stringByRemovingPrefix("prefix-x", "prefix-"), "x");
    EXPECT_EQ(stringByRemovingPrefix("x", QString()), "x");
    EXPECT_EQ(stringByRemovingSuffix("a.txt", ".txt"), "a");
    EXPECT_EQ(stringByRemovingSuffix("a.txt", ".doc"), "a.txt");
    EXPECT_EQ(Norv_stringByReplacingBackslashWithSlash("a\\b\\c"), "a/b/c");
    EXPECT_EQ(stringByAppendingPathSeparatorIfNeeded("a"), "a/");
    EXPECT_EQ(stringByAppendingPathSeparatorIfNeeded("a/"), "a/");
    QByteArray data("x");
    appendCStringCharacters(data, "yz");
    EXPECT_EQ(data, QByteArray("xyz"));
}

TEST(NorvFoundationExtra, Quoting)
{
    EXPECT_EQ(stringByQuotingIfNeeded(""), "");
    EXPECT_EQ(stringByQuotingIfNeeded("a-b=c/d.e_f"), "a-b=c/d.e_f");
    EXPECT_EQ(stringByQuotingIfNeeded("a b"), "\"a b\"");
    EXPECT_EQ(stringByQuotingIfNeeded("say \"hi\""), "\"say \\\"hi\\\"\"");

    EXPECT_EQ(stringByQuotingOnlyIfNeeded("abc", true, true, true), "abc");
    EXPECT_EQ(stringByQuotingOnlyIfNeeded("a\\b", true, true, true), "a\\b");
    EXPECT_EQ(stringByQuotingOnlyIfNeeded("a\\\\b", true, true, true), "\"a\\\\\\\\b\"");
    EXPECT_EQ(stringByQuotingOnlyIfNeeded("a\rb", true, true, true), "\"a\\nb\"");
    EXPECT_EQ(stringByQuotingOnlyIfNeeded("a\tb", true, false, false), "\"a\tb\"");
    EXPECT_EQ(stringByQuotingOnlyIfNeeded("abc", false, true, true), "\"abc\"");
    EXPECT_EQ(stringByQuotingOnlyIfNeeded("", true, true, true), "\"\"");
    EXPECT_EQ(stringByQuotingOnlyIfNeeded(QString::fromUtf16(u"\u20AC\u00E9\x1b\a"), true, false, true),
              QString::fromUtf16(u"\"\\U20ac\u00E9\\U001b\\a\""));
    EXPECT_EQ(stringByQuotingOnlyIfNeeded(QString::fromUtf16(u"\u20AC"), true, false, false),
              QString::fromUtf16(u"\"\u20AC\""));

    EXPECT_EQ(stringByConcatenatingObjectsAsCommandLineArguments(QStringList{"a", "", "b c"}), "a \"\" \"b c\"");
}

TEST(NorvFoundationExtra, MarkersAndReplacement)
{
    EXPECT_EQ(substringAfterString("key: value\nnext", "key: ", false), "value");
    EXPECT_EQ(substringAfterString("key: value\nnext", "key: ", true), "value\nnext");
    EXPECT_TRUE(substringAfterString("abc", "x", true).isNull());
    EXPECT_EQ(substringBeforeString("one\ntwo=3", "=", false), "two");
    EXPECT_EQ(substringBeforeString("one\ntwo=3", "=", true), "one\ntwo");
    EXPECT_EQ(substringBetweenString("<a>text</a>", "<a>", "</a>", false), "text");
    EXPECT_TRUE(substringBetweenString("<a>text", "<a>", "</a>", false).isNull());
    EXPECT_TRUE(substringBetweenString("x", QString(), "</a>", false).isNull());
    EXPECT_EQ(substringAfterString("a\rb", "a", false), "\rb"); // only a line feed is a boundary

    EXPECT_EQ(stringByReplacingSubstring("banana", "a", "aa"), "baanaanaa");
    EXPECT_EQ(stringByReplacingSubstring("banana", "an", ""), "ba");
    EXPECT_EQ(stringByReplacingSubstring("banana", "", "x"), "banana");
}

TEST(NorvFoundationExtra, SimpleAssignmentsRoundTrip)
{
    QString error;
    auto dict = dictionaryByParsingAsSimpleAssignmentsAndGetLocalizedErrorString(
        "A = 1;\r\nB=two words\n   \n\nA = 2", &error);
    ASSERT_TRUE(dict);
    EXPECT_EQ(*dict, (QVariantMap{{"A", "2"}, {"B", "two words"}}));

    EXPECT_FALSE(dictionaryByParsingAsSimpleAssignmentsAndGetLocalizedErrorString("9A = x", &error));
    EXPECT_EQ(error, "'9A' isn't a valid variable name");
    EXPECT_FALSE(dictionaryByParsingAsSimpleAssignmentsAndGetLocalizedErrorString("A=1\nhello\n", &error));
    EXPECT_EQ(error, "String 'hello' isn't a valid variable assignment");
    EXPECT_TRUE(dictionaryByParsingAsSimpleAssignmentsAndGetLocalizedErrorString("", nullptr)->isEmpty());

    EXPECT_EQ(stringByConcatenatingEntriesAsLinesOfSimpleAssignments({{"B", "x y"}, {"A", "z"}, {"C", ""}}),
              "A = z\nB = \"x y\"\nC = \n");
    EXPECT_EQ(stringByConcatenatingEntriesAsLinesOfSimpleAssignments({}), "");
    EXPECT_TRUE(stringByConcatenatingEntriesAsLinesOfSimpleAssignments({{"9", "x"}}).isNull());
    EXPECT_TRUE(stringByConcatenatingEntriesAsLinesOfSimpleAssignments({{"A", 3}}).isNull());
}

TEST(NorvFoundationExtra, ArraysAndDictionaries)
{
    QList<QString> list{"a", "b", "c", "d", "e"};
    const uint32_t remove[] = {3, 1};
    correctlyRemoveObjectsFromIndices(list, remove, 2);
    EXPECT_EQ(list, (QList<QString>{"a", "c", "e"}));

    list = {"a", "b", "c", "d"};
    const uint32_t move[] = {0, 2};
    EXPECT_TRUE(moveObjectsFromIndices(list, move, 2, 4));
    EXPECT_EQ(list, (QList<QString>{"b", "d", "a", "c"}));

    addObjectIfAbsent(list, QString("a"));
    addObjectsFromArrayIfAbsent(list, QList<QString>{"z", "b", "z"});
    EXPECT_EQ(list, (QList<QString>{"b", "d", "a", "c", "z"}));

    EXPECT_EQ(Norv_longestCommonPrefixForStrings({"abc", "abd"}), "ab");
    EXPECT_EQ(Norv_longestCommonPrefixForStrings({"x", "y"}), "");
    EXPECT_EQ(Norv_longestCommonPrefixForStrings({"only"}), "only");
    EXPECT_EQ(Norv_longestCommonPrefixForStrings({}), "");

    const QVariantMap nested{{"a", ""}, {"b", ""}, {"c", "x"}, {"list", QVariantList{QVariantMap{{"a", ""}}, ""}}};
    const QVariantMap elided = dictionaryByRecursivelyElidingEmptyStringValuesForKeysInSet(nested, {"a"});
    EXPECT_EQ(elided, (QVariantMap{{"b", ""}, {"c", "x"}, {"list", QVariantList{QVariantMap{}, ""}}}));

    EXPECT_EQ(dictionaryByAddingEntriesFromDictionary({{"a", 1}, {"b", 2}}, {{"b", 3}}),
              (QVariantMap{{"a", 1}, {"b", 3}}));
    EXPECT_EQ(arrayByPrefixingObjectsWithString({"x", 2}, "-"), (QStringList{"-x", "-2"}));
}

TEST(NorvFoundationExtra, RepeatedIndicesMoveAndRemoveEachObjectOnce)
{
    struct Case {
        std::vector<uint32_t> indices;
        uint32_t to;
        QList<QString> expected;
    } cases[] = {
        {{1, 1}, 4, {"a", "c", "d", "b"}},
        {{1, 1}, 0, {"b", "a", "c", "d"}},
        {{2, 0, 2}, 4, {"b", "d", "c", "a"}},
        {{3, 3, 3}, 1, {"a", "d", "b", "c"}},
        {{0, 2}, 4, {"b", "d", "a", "c"}},
        {{}, 2, {"a", "b", "c", "d"}},
    };
    for (const Case& c : cases) {
        QList<QString> list{"a", "b", "c", "d"};
        EXPECT_TRUE(moveObjectsFromIndices(list, c.indices.data(), uint32_t(c.indices.size()), c.to));
        EXPECT_EQ(list, c.expected) << c.indices.size() << " indices to " << c.to;
    }

    QList<QString> list{"a", "b", "c", "d", "e"};
    const uint32_t twice[] = {3, 1, 3};
    correctlyRemoveObjectsFromIndices(list, twice, 3);
    EXPECT_EQ(list, (QList<QString>{"a", "c", "e"}));
}

TEST(NorvFoundationExtra, OutOfRangeIndicesAreReported)
{
    // The default handler raises.
    QList<QString> list{"a", "b", "c", "d"};
    const uint32_t bad[] = {1, 9};
    EXPECT_THROW(moveObjectsFromIndices(list, bad, 2, 0), Platform::Exception);
    EXPECT_THROW(moveObjectsFromIndices(list, bad, 1, 5), Platform::Exception);
    EXPECT_THROW(correctlyRemoveObjectsFromIndices(list, bad, 2), Platform::Exception);
    EXPECT_EQ(list, (QList<QString>{"a", "b", "c", "d"}));

    // A handler that returns: the move changes nothing and answers false; the removal leaves out
    // only the index it cannot use.
    ScopedRecordingAssertionHandler handler;
    EXPECT_FALSE(moveObjectsFromIndices(list, bad, 2, 0));
    EXPECT_FALSE(moveObjectsFromIndices(list, bad, 1, 5));
    EXPECT_EQ(list, (QList<QString>{"a", "b", "c", "d"}));
    correctlyRemoveObjectsFromIndices(list, bad, 2);
    EXPECT_EQ(list, (QList<QString>{"a", "c", "d"}));
    EXPECT_EQ(handler.messages(),
              (QStringList{QStringLiteral("Assertion failed: index < count"),
                           QStringLiteral("Assertion failed: toIndex <= count"),
                           QStringLiteral("Assertion failed: index < count")}));
}

TEST(NorvFoundationExtra, ResourcePaths)
{
    EXPECT_TRUE(hasPathSuffix("/a/b/c", "b/c"));
    EXPECT_FALSE(hasPathSuffix("/a/b/c", "x/c"));
    EXPECT_FALSE(hasPathSuffix("/a/b/c", ""));
    EXPECT_FALSE(hasPathSuffix("b", "a/b"));
    EXPECT_EQ(languageFromResourcePath("/R/English.lproj/Menu.nib"), "English");
    EXPECT_EQ(languageFromResourcePath("/R/fr.lproj/sub/x.strings"), "fr");
    EXPECT_EQ(languageFromResourcePath("/R/Menu.nib"), "");
    EXPECT_EQ(resourcePathByAppendingLanguage("/R", "de", "x.strings"), "/R/de.lproj/x.strings");
    EXPECT_EQ(resourcePathByAppendingLanguage("/R/", "", "x.strings"), "/R/x.strings");
    EXPECT_TRUE(isEqualToFileName("A", "A"));
    EXPECT_FALSE(isEqualToFileName("A", "a"));
}

TEST(NorvFoundationExtra, CharsetNames)
{
    EXPECT_EQ(NorvCharsetNameForEncoding(134217984), "UTF8");
    EXPECT_EQ(NorvCharsetNameForEncoding(513), "ISO8859_1");
    EXPECT_EQ(NorvCharsetNameForEncoding(2352), "EUC_CN");
    EXPECT_EQ(NorvCharsetNameForEncoding(-1), "MacRoman");
    EXPECT_EQ(NorvCharsetNameForEncoding(999999), "MacRoman");
    EXPECT_FALSE(NorvDefaultCharsetName().isEmpty());
}

struct Counter {
    QStringList seen;
    void add(const QString& s) { seen.append(s); }
    void pair(const QString& k, const QVariant& v) { seen.append(k + "=" + v.toString()); }
};

TEST(NorvFoundationExtra, PerformWithEachElement)
{
    Counter c;
    performSelectorWithEachObjectInArray(c, &Counter::add, QList<QString>{"a", "b"}, true);
    performSelectorWithEachKeyAndObjectInDictionary(c, &Counter::pair, QVariantMap{{"k", "v"}});
    processObjectsUsingObject(QList<QString>{"x"}, c, &Counter::add);
    EXPECT_EQ(c.seen, (QStringList{"b", "a", "k=v", "x"}));
}

TEST(NorvFoundationExtra, ClassChainAndSubclasses)
{
    static NorvClass base("FETestBase", nullptr, "FETestBundleA");
    static NorvClass mid("FETestMid", &base, "FETestBundleA");
    static NorvClass leaf("FETestLeaf", &mid, "FETestBundleB");
    NorvClass::registerClass(&base);
    NorvClass::registerClass(&mid);
    EXPECT_EQ(base.allSubclasses(), (QList<const NorvClass*>{&mid}));
    NorvClass::registerClass(&leaf); // registering empties the cache
    EXPECT_EQ(base.allSubclasses(), (QList<const NorvClass*>{&mid, &leaf}));
    EXPECT_TRUE(leaf.isSubclassOfClass(&base));
    EXPECT_FALSE(base.isSubclassOfClass(&leaf));
    EXPECT_EQ(NorvClass::classNamed("FETestMid"), &mid);
    EXPECT_EQ(NorvClass::classNamed("NoSuchClass"), nullptr);

    // Resources are searched up the class chain, bundle by bundle.
    QTemporaryDir resources;
    QDir(resources.path()).mkpath("FETestBundleA");
    QFile icon(resources.filePath("FETestBundleA/icon.png"));
    ASSERT_TRUE(icon.open(QIODevice::WriteOnly));
    icon.close();
    const QByteArray oldRoot = qgetenv("VANTARO_RESOURCE_DIR");
    qputenv("VANTARO_RESOURCE_DIR", resources.path().toUtf8());
    EXPECT_EQ(leaf.pathForResource("icon", "png", true), resources.filePath("FETestBundleA/icon.png"));
    EXPECT_TRUE(leaf.pathForResource("icon", "png", false).isNull());
    EXPECT_EQ(mid.pathForResource("icon", "png", false), resources.filePath("FETestBundleA/icon.png"));
    EXPECT_TRUE(leaf.pathForResource("none", "png", true).isNull());
    if (oldRoot.isNull())
        qunsetenv("VANTARO_RESOURCE_DIR");
    else
        qputenv("VANTARO_RESOURCE_DIR", oldRoot);
}

} // namespace
