// Quoting and escaping in place, the text-box correction of old styles and styled text from RTF.
#include "CoreUtils/DVDRTFReader.h"
#include "DataObjects/AttributedStringExtractor.h"
#include "DataObjects/DVDNumericProperty.h"
#include "DataObjects/DVDSavedForms.h"
#include "DataObjects/FixOldTextObjectSize.h"
#include "ModelTestSupport.h"

#include <QColor>
#include <QFont>
#include <gtest/gtest.h>

TEST(DVDStringForms, EscapeAndUnescapeCountTheirChanges)
{
    // backslash, line feed, double quote: three changes, six characters for the three
    QString s = QStringLiteral("a\\b\nc\"d");
    EXPECT_EQ(DVDEscapeString(s), 3);
    EXPECT_EQ(s, QStringLiteral("a\\\\b\\nc\\\"d"));
    EXPECT_EQ(s.size(), 4 + 6);
    EXPECT_EQ(DVDUnescapeString(s), 3);
    EXPECT_EQ(s, QStringLiteral("a\\b\nc\"d"));

    QString cr = QStringLiteral("\r");
    EXPECT_EQ(DVDEscapeString(cr), 1);
    EXPECT_EQ(cr, QStringLiteral("\\r"));
    QString other = QStringLiteral("\\t\\");
    EXPECT_EQ(DVDUnescapeString(other), 1); // the lone trailing backslash stays, uncounted
    EXPECT_EQ(other, QStringLiteral("t\\"));
}

TEST(DVDStringForms, QuotesTable)
{
    struct Case {
        QString in;
        QString without;
        int removed;
        std::optional<QString> inside;
    };
    const Case cases[] = {
        {QStringLiteral("\"ab\""), QStringLiteral("ab"), 2, QStringLiteral("ab")},
        {QStringLiteral("\""), QStringLiteral("\""), 0, std::nullopt},
        {QStringLiteral("\"\""), QString(), 2, std::nullopt},
        {QStringLiteral("plain"), QStringLiteral("plain"), 0, std::nullopt},
        {QStringLiteral("Button \"  Play it\" of"), QStringLiteral("Button \"  Play it\" of"), 0, QStringLiteral("Play it")},
        {QStringLiteral("open \"to the end"), QStringLiteral("open \"to the end"), 0, QStringLiteral("to the end")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DVDStringWithoutQuotes(c.in), c.without) << c.in.toStdString();
        QString m = c.in;
        EXPECT_EQ(DVDRemoveQuotes(m), c.removed) << c.in.toStdString();
        EXPECT_EQ(DVDStringInsideQuotes(c.in), c.inside) << c.in.toStdString();
    }
    QString q = QStringLiteral("x");
    EXPECT_EQ(DVDAddQuotes(q), 2);
    EXPECT_EQ(q, DVDStringWithQuotes(QStringLiteral("x")));
    EXPECT_EQ(q, QStringLiteral("\"x\""));
}

TEST(DVDStringForms, UnchangedTextIsTheSameString)
{
    const QString s = QString::fromLatin1("no quotes, no escapes");
    const QString out = DVDStringUnescapedWithoutQuotes(s);
    EXPECT_TRUE(out.isSharedWith(s));
    EXPECT_EQ(DVDStringUnescapedWithoutQuotes(DVDStringEscapedWithQuotes(QStringLiteral("\"q\"\\"))),
              QStringLiteral("\"q\"\\"));
}

TEST(DVDPropertyForms, KindsWithoutStoredFormReportTheirType)
{
    // A non-persistent property neither writes nor reads.
    DVDUIntegerProperty p(1, 0, true, QStringLiteral("N"), QStringLiteral("N"), 7);
    p.setPersistant(false);
    QVariantMap dict;
    p.saveToDictionary(dict);
    EXPECT_TRUE(dict.isEmpty());
    EXPECT_FALSE(p.loadFromDictionary({{QStringLiteral("N"), QStringLiteral("9")}}));
    EXPECT_EQ(p.getValue(), 7u);

    struct Bare : DVDProperty {
        Bare() : DVDProperty(12, 1, 0, true, QStringLiteral("B"), QStringLiteral("B")) {}
    } bare;
    AssertionCapture log;
    EXPECT_FALSE(bare.getDictValueRepresentation().isValid());
    EXPECT_FALSE(bare.setWithDictValueRepresentation(QStringLiteral("x")));
    EXPECT_EQ(log.count(), 2);
    EXPECT_TRUE(log.mentions(QStringLiteral("DataObjects/DVDProperty_LoadSave")));
}

TEST(FixOldTextObjectSize, CorrectionByVersionAndAlignment)
{
    struct Box : DVDTextboxAlignmentP {
        int32_t a;
        explicit Box(int32_t v) : a(v) {}
        int32_t getTextboxAlignment() const override { return a; }
    };
    EXPECT_TRUE(FixOldTextObjectSize::_isOldVersion(0.6f));
    EXPECT_FALSE(FixOldTextObjectSize::_isOldVersion(0.61f));
    EXPECT_EQ(FixOldTextObjectSize::correctionDeltaFor(Box(2), 0.6f), 46);
    EXPECT_EQ(FixOldTextObjectSize::correctionDeltaFor(Box(3), 0.5f), -46);
    EXPECT_EQ(FixOldTextObjectSize::correctionDeltaFor(Box(2), 0.61f), 0);
    EXPECT_EQ(FixOldTextObjectSize::correctionDeltaFor(Box(1), 0.1f), 0);
    EXPECT_EQ(FixOldTextObjectSize::correctionDeltaFor(Box(2), int32_t(8)), 0);
    EXPECT_EQ(FixOldTextObjectSize::correctionDeltaFor(Box(2), int32_t(11)), 1); // 1.5 truncated
    EXPECT_EQ(FixOldTextObjectSize::correctionDeltaFor(Box(3), int32_t(11)), -1);
}

TEST(DVDRTFReader, TextFontsColoursAndAlignment)
{
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\cocoartf1038\n"
        "{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;\\f1\\fnil\\fcharset0 Times-Roman;}\n"
        "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\n"
        "{\\*\\expandedcolortbl;;}\n"
        "{\\info{\\title hidden}}\n"
        "\\pard\\qc\\f0\\fs48 \\cf1 Big \\b red\\b0 \\cf0\\par\n"
        "\\ql\\f1\\fs20\\i caf\\'e9 \\u8364?\\{x\\}\\line {\\field{\\*\\fldinst HYPERLINK}{\\fldrslt link}}}";
    const auto text = DVDStyledTextFromRTF(rtf);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->string(), QStringLiteral("Big red\ncaf\u00e9 \u20ac{x}\nlink"));

    const QVariantMap big = text->attributesAt(0);
    const QFont bigFont = big.value(kDVDFontAttribute).value<QFont>();
    EXPECT_EQ(bigFont.family(), QStringLiteral("Helvetica"));
    EXPECT_DOUBLE_EQ(bigFont.pointSizeF(), 24.0);
    EXPECT_FALSE(bigFont.bold());
    EXPECT_EQ(big.value(kDVDForegroundColorAttribute).value<QColor>(), QColor(255, 0, 0));
    EXPECT_EQ(big.value(kDVDParagraphAlignmentAttribute).toInt(), int(kDVDAlignCenter));
    EXPECT_TRUE(text->attributesAt(4).value(kDVDFontAttribute).value<QFont>().bold());

    const QVariantMap cafe = text->attributesAt(8);
    const QFont cafeFont = cafe.value(kDVDFontAttribute).value<QFont>();
    EXPECT_EQ(cafeFont.family(), QStringLiteral("Times-Roman"));
    EXPECT_DOUBLE_EQ(cafeFont.pointSizeF(), 10.0);
    EXPECT_TRUE(cafeFont.italic());
    EXPECT_FALSE(cafe.contains(kDVDForegroundColorAttribute)); // \cf0: the automatic colour
    EXPECT_EQ(cafe.value(kDVDParagraphAlignmentAttribute).toInt(), int(kDVDAlignLeft));
}

TEST(DVDRTFReader, RefusesWhatIsNotRTF)
{
    QString error;
    EXPECT_FALSE(DVDStyledTextFromRTF("plain text", &error).has_value());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(DVDStyledTextFromRTF("{\\rtf1" + QByteArray(300, '{'), &error).has_value());
    EXPECT_TRUE(error.contains(QStringLiteral("deeper")));
    // A document cut short still gives what it holds.
    const auto cut = DVDStyledTextFromRTF("{\\rtf1 abc\\");
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->string(), QStringLiteral("abc"));
}

TEST(AttributedStringExtractor, ReadsRTFAndOurOwnArchive)
{
    const auto fromRTF = AttributedStringExtractor::extractFrom("{\\rtf1 Hello}", true);
    ASSERT_TRUE(fromRTF.has_value());
    EXPECT_EQ(fromRTF->string(), QStringLiteral("Hello"));

    DVDStyledText styled(QStringLiteral("Title"), {{kDVDParagraphAlignmentAttribute, int(kDVDAlignRight)}});
    const auto back = AttributedStringExtractor::extractFrom(styled.archivedData(), false);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, styled);
    // Another program's archive of styled text is not readable.
    EXPECT_FALSE(AttributedStringExtractor::extractFrom("streamtyped\x81\xe8\x03\x84\x01@", false).has_value());
}
