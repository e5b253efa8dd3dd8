#include "NorvSupport/NorvCore/NorvPListASCIIDescription.h"
#include "NorvSupport/NorvCore/NorvPListTextReader.h"

#include "Runtime/Exception.h"
#include "Runtime/PropertyList.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray utf8Of(const QVariant& v, uint32_t level = 0)
{
    QByteArray data;
    _appendPListDescriptionToUTF8Data(v, data, level);
    return data;
}

QString stringOf(const QVariant& v, uint32_t level = 0)
{
    QString s;
    _appendPListDescriptionToString(v, s, level);
    return s;
}

const QVariantMap& exampleArchive()
{
    static const QVariantMap archive{
        {"archiveVersion", "1"},
        {"classes", QVariantMap()},
        {"objects",
         QVariantMap{{"0A01", QVariantMap{{"isa", "Thing"}, {"name", "two words"}}},
                     {"1B02", QVariantMap{{"isa", "Holder"}, {"parts", QVariantList{"0A01"}}}}}},
        {"rootObject", "1B02"},
    };
    return archive;
}

const char kExampleText[] = "// !$*UTF8*$!\n"
                            "{\n"
                            "\tarchiveVersion = 1;\n"
                            "\tclasses = {\n"
                            "\t};\n"
                            "\tobjects = {\n"
                            "\t\t0A01 = {\n"
                            "\t\t\tisa = Thing;\n"
                            "\t\t\tname = \"two words\";\n"
                            "\t\t};\n"
                            "//0A0\n//0A1\n//0A2\n//0A3\n//0A4\n"
                            "//1B0\n//1B1\n//1B2\n//1B3\n//1B4\n"
                            "\t\t1B02 = {\n"
                            "\t\t\tisa = Holder;\n"
                            "\t\t\tparts = (\n"
                            "\t\t\t\t0A01,\n"
                            "\t\t\t);\n"
                            "\t\t};\n"
                            "\t};\n"
                            "\trootObject = 1B02;\n"
                            "}\n";

TEST(NorvPListASCIIDescription, WritesTheArchiveLayoutByteForByte)
{
    EXPECT_EQ(plistDescriptionUTF8Data(exampleArchive()), QByteArray(kExampleText));
    EXPECT_EQ(plistDescriptionData(exampleArchive()), QByteArray(kExampleText));
    EXPECT_EQ(plistDescription(exampleArchive()), QString::fromUtf8(kExampleText + 14));
    EXPECT_EQ(plistWithDescriptionData(QByteArray(kExampleText)), QVariant(exampleArchive()));
}

TEST(NorvPListASCIIDescription, BareAndQuotedStrings)
{
    for (const char* bare : {"abc", "a.b", "x/y", "$1", "_"})
        EXPECT_EQ(utf8Of(QString(bare)), QByteArray(bare)) << bare;
    for (const char* quoted : {"a b", "a-b", "a+b", "x//y"})
        EXPECT_EQ(utf8Of(QString(quoted)), "\"" + QByteArray(quoted) + "\"") << quoted;
    EXPECT_EQ(utf8Of(QString("")), "\"\"");
    EXPECT_EQ(utf8Of(QString::fromUtf8("caf\xC3\xA9")), "\"caf\xC3\xA9\"");
    EXPECT_EQ(stringOf(QString("")), "\"\"");

    EXPECT_EQ(utf8Of(QString("line one\ntwo")), "\"line one\\ntwo\"");
    EXPECT_EQ(utf8Of(QString("a\nb")), "\"a\nb\""); // short strings keep raw line ends in the UTF-8 form
    EXPECT_EQ(stringOf(QString("a\nb")), "\"a\\nb\"");
    EXPECT_EQ(utf8Of(QString("carriage\rreturn")), "\"carriage\\nreturn\"");
    EXPECT_EQ(utf8Of(QString("<?xml a\tb\n")), "\"<?xml a\tb\n\"");
    EXPECT_EQ(stringOf(QString("<?xml a\tb\n")), "\"<?xml a\tb\n\"");
    EXPECT_EQ(utf8Of(QString::fromUtf16(u"esc\x1b")), "\"esc\\U001b\"");
    EXPECT_EQ(utf8Of(QString("say \"hi\" \\")), "\"say \\\"hi\\\" \\\\\"");
    EXPECT_EQ(utf8Of(QString::fromUtf16(u"\a\b\v\f")), "\"\\a\\b\\v\\f\"");
    EXPECT_EQ(stringOf(QString::fromUtf16(u"x\uFFFF")), "\"x\\Uffff\"");
    // Each UTF-16 code unit is encoded on its own in the UTF-8 form.
    EXPECT_EQ(utf8Of(QString::fromUtf16(u"\U0001F600")), "\"\xED\xA0\xBD\xED\xB8\x80\"");
}

TEST(NorvPListASCIIDescription, DataArraysDictionariesAndNumbers)
{
    EXPECT_EQ(utf8Of(QByteArray("\x0f\xa0", 2)), "<0fa0>");
    EXPECT_EQ(utf8Of(QByteArray()), "<>");
    EXPECT_EQ(utf8Of(QVariantMap(), 2), "{\n\t\t}");
    EXPECT_EQ(utf8Of(QVariantList{"a", "b"}), "(\n\ta,\n\tb,\n)");
    EXPECT_EQ(utf8Of(QVariantList()), "(\n)");
    EXPECT_EQ(utf8Of(QVariantMap{{"n", 7}, {"r", 0.5}}), "{\n\tn = 7;\n\tr = 0.5;\n}");
    EXPECT_EQ(stringOf(QVariantMap{{"n", 7}, {"r", 0.5}}), "{\n\tn = 7;\n\tr = 0.5;\n}");
    EXPECT_EQ(stringOf(QVariantList{7}), "(\n\t7,\n)");
    EXPECT_THROW(utf8Of(QVariantList{7}), Platform::Exception); // refused by the UTF-8 form
    // Keys sort by code unit: upper case before lower case.
    EXPECT_EQ(utf8Of(QVariantMap{{"b", "1"}, {"B", "2"}, {"a", "3"}}), "{\n\tB = 2;\n\ta = 3;\n\tb = 1;\n}");
}

TEST(NorvPListASCIIDescription, GroupLinesOnlyWhereIdsChangeTheirFirstTwoCharacters)
{
    const QVariantMap archive{{"objects", QVariantMap{{"0A01", "x"}, {"0A02", "y"}, {"1B02", "z"}}}};
    const QByteArray text = plistDescriptionUTF8Data(archive);
    EXPECT_EQ(text, QByteArray("// !$*UTF8*$!\n{\n\tobjects = {\n\t\t0A01 = x;\n\t\t0A02 = y;\n"
                               "//0A0\n//0A1\n//0A2\n//0A3\n//0A4\n//1B0\n//1B1\n//1B2\n//1B3\n//1B4\n"
                               "\t\t1B02 = z;\n\t};\n}\n"));
    EXPECT_EQ(plistDescriptionData(archive), text);

    // A key shorter than two characters on either side writes no lines; nested "objects" neither.
    const QVariantMap shortKey{{"objects", QVariantMap{{"0A01", "x"}, {"1", "w"}, {"1B02", "z"}}},
                               {"other", QVariantMap{{"objects", QVariantMap{{"AA", "1"}, {"BB", "2"}}}}}};
    EXPECT_FALSE(plistDescriptionUTF8Data(shortKey).contains("//0A"));
    EXPECT_FALSE(plistDescriptionUTF8Data(shortKey).contains("//AA"));
    EXPECT_EQ(plistDescriptionData(shortKey), plistDescriptionUTF8Data(shortKey));
}

TEST(NorvPListASCIIDescription, ReaderAcceptsTheNotation)
{
    const QByteArray text = "// !$*UTF8*$!\n/* block */ { a = (1, \"two\", <0f A0>, {}, ()); "
                            "\"quoted key\" = \"\\U20ac\\101\\t\\\"\"; b = c }";
    const QVariant v = plistWithDescriptionData(text);
    const QVariantMap m = v.toMap();
    EXPECT_EQ(m.value("a").toList().at(2), QByteArray("\x0f\xa0", 2));
    EXPECT_EQ(m.value("quoted key"), QString::fromUtf16(u"\u20ACA\t\""));
    EXPECT_EQ(m.value("b"), "c");
    // Without the header, bytes above 127 are 8-bit Roman.
    EXPECT_EQ(plistWithDescriptionData("{ k = \"caf\x8E\"; }").toMap().value("k"), QString::fromUtf16(u"caf\u00E9"));
    EXPECT_EQ(plistWithDescriptionData("// !$*UTF8*$!\n{ k = \"caf\xC3\xA9\"; }").toMap().value("k"),
              QString::fromUtf16(u"caf\u00E9"));
    EXPECT_FALSE(plistWithDescriptionData(QByteArray()).isValid());

    const char* broken[] = {"{ a = b", "( a b )", "{ a b }", "\"open", "<0g>", "<0>", "{ a = b; } junk", "/* open",
                            "{ = b; }", "// !$*UTF8*$!\n\"\xC3\x28\""};
    for (const char* b : broken)
        EXPECT_THROW(plistWithDescriptionData(b), Platform::Exception) << b;
    EXPECT_THROW(plistWithDescriptionData(QByteArray(100000, '(')), Platform::Exception);
}

TEST(NorvPListASCIIDescription, RoundTripsThroughBothWriters)
{
    const QVariantMap tree{
        {"strings", QVariantList{"", "plain", "with space", "tab\there", "new\nline", "quote\"", "back\\slash",
                                 QString::fromUtf16(u"\u00E9\u20AC\U0001F600"), "//comment", "<?xml \t x",
                                 QString::fromUtf16(u"ctl\x01\x1f")}},
        {"data", QByteArray("\x00\x01\xfe\xff", 4)},
        {"nested", QVariantMap{{"deeper", QVariantMap{{"list", QVariantList{QVariantList{}, QVariantMap{}}}}}}},
        {"objects", QVariantMap{{"AA1", QVariantMap{{"isa", "X"}}}, {"BB2", QVariantMap{{"isa", "Y"}}}}},
    };
    EXPECT_EQ(plistWithDescriptionData(plistDescriptionUTF8Data(tree)), QVariant(tree));
    EXPECT_EQ(plistWithDescriptionData(plistDescriptionData(tree)), QVariant(tree));
}

TEST(NorvPListASCIIDescription, TreesReadBackAreValidForPlistutil)
{
    // Our reader's tree, written as XML, converted by plistutil to binary and back, reads the same.
    const QVariant tree = plistWithDescriptionData(QByteArray(kExampleText));
    QTemporaryDir dir;
    const QString xml = dir.filePath("a.plist"), bin = dir.filePath("a.bplist"), back = dir.filePath("b.plist");
    ASSERT_TRUE(Platform::writePropertyListFile(tree, xml, Platform::PropertyListFormat::XML));
    ASSERT_EQ(QProcess::execute("plistutil", {"-i", xml, "-o", bin, "-f", "bin"}), 0);
    ASSERT_EQ(QProcess::execute("plistutil", {"-i", bin, "-o", back, "-f", "xml"}), 0);
    const auto reread = Platform::readPropertyListFile(back);
    ASSERT_TRUE(reread);
    EXPECT_EQ(*reread, tree);
    EXPECT_EQ(plistDescriptionUTF8Data(reread->toMap()), QByteArray(kExampleText));
}

TEST(NorvPListASCIIDescription, AppendHelpers)
{
    QByteArray data;
    appendIndentation(data, 10);
    EXPECT_EQ(data, QByteArray(10, '\t'));
    data.clear();
    appendUTF8String(data, "x");
    EXPECT_THROW(appendUTF8String(data, nullptr), Platform::Exception);
    appendStringAsUTF8(data, QString());
    const uint8_t bytes[] = {0, 0x7f, 0xff};
    appendHexadecimalRepresentationOfBytes(data, bytes, 3);
    EXPECT_EQ(data, "x007fff");
    EXPECT_EQ(NorvDecodeUTF8AllowingEncodedSurrogates("\xED\xA0\xBD\xED\xB8\x80"), QString::fromUtf16(u"\U0001F600"));
    EXPECT_FALSE(NorvDecodeUTF8AllowingEncodedSurrogates("\xC0\x80"));
    EXPECT_FALSE(NorvDecodeUTF8AllowingEncodedSurrogates("\xE2\x82"));
}

} // namespace
