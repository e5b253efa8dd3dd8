#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "PropertyArchiveSupport.h"
#include "PropertyMessageSupport.h"

#include <QColor>
#include <QFont>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

using PropertyMessageSupport::answer;
using PropertyMessageSupport::change;

std::shared_ptr<DVDAttribStringProperty> styled(const QString& text = QString())
{
    return DVDProperty::createDVDAttribStringPropertyWithNSString(1, 0, true, "Text", "Text", text);
}

QFont font(const QString& name, double size)
{
    QFont f(name);
    f.setPointSizeF(size);
    return f;
}

TEST(DVDStyledText, RunsStayNormalisedAndSurviveQtDocuments)
{
    const QVariantMap red{{kDVDForegroundColorAttribute, QColor(255, 0, 0)}, {kDVDFontAttribute, font("Serif", 20)}};
    DVDStyledText t("Hello world");
    t.setAttributes(6, 5, red);
    ASSERT_EQ(t.runs().size(), 2u);
    t.setAttributes(0, 6, red);
    ASSERT_EQ(t.runs().size(), 1u); // equal neighbours merge
    t.setAttributes(2, 2, {});
    EXPECT_EQ(t.runs().size(), 3u);
    EXPECT_EQ(t.attributesAt(3), QVariantMap());
    EXPECT_EQ(t.attributesAt(4), red);

    const auto doc = t.toTextDocument();
    EXPECT_EQ(doc->toPlainText(), "Hello world");
    const DVDStyledText back = DVDStyledText::fromTextDocument(*doc);
    EXPECT_EQ(back.string(), t.string());
    EXPECT_EQ(back.attributesAt(4).value(kDVDForegroundColorAttribute).value<QColor>(), QColor(255, 0, 0));
    EXPECT_EQ(back.attributesAt(4).value(kDVDFontAttribute).value<QFont>().pointSizeF(), 20.0);

    const auto archived = DVDStyledText::fromArchivedData(t.archivedData());
    ASSERT_TRUE(archived);
    EXPECT_EQ(*archived, t);
    EXPECT_FALSE(DVDStyledText::fromArchivedData("not a list"));
}

// A subtitle script's ^B, ^I and ^U runs are saved with the project: bold, italic and underlined
// text come back so from the archive, and a plain run keeps its record as it was.
TEST(DVDStyledText, ArchiveKeepsBoldItalicAndUnderline)
{
    DVDStyledText t("plain bold italic under all");
    const auto styledFont = [](bool bold, bool italic, bool underline) {
        QFont f = font("Helvetica", 24);
        f.setBold(bold);
        f.setItalic(italic);
        f.setUnderline(underline);
        return f;
    };
    t.setAttributes(0, 6, {{kDVDFontAttribute, styledFont(false, false, false)}});
    t.setAttributes(6, 5, {{kDVDFontAttribute, styledFont(true, false, false)}});
    t.setAttributes(11, 7, {{kDVDFontAttribute, styledFont(false, true, false)}});
    t.setAttributes(18, 6, {{kDVDFontAttribute, styledFont(false, false, true)}});
    t.setAttributes(24, 3, {{kDVDFontAttribute, styledFont(true, true, true)}});
    const auto archived = DVDStyledText::fromArchivedData(t.archivedData());
    ASSERT_TRUE(archived);
    const struct {
        int at;
        bool bold, italic, underline;
    } cases[] = {{0, false, false, false}, {7, true, false, false}, {12, false, true, false},
                 {19, false, false, true}, {25, true, true, true}};
    for (const auto& c : cases) {
        const QFont f = archived->attributesAt(c.at).value(kDVDFontAttribute).value<QFont>();
        EXPECT_EQ(f.bold(), c.bold) << c.at;
        EXPECT_EQ(f.italic(), c.italic) << c.at;
        EXPECT_EQ(f.underline(), c.underline) << c.at;
        EXPECT_EQ(f.family(), "Helvetica") << c.at;
        EXPECT_EQ(f.pointSizeF(), 24.0) << c.at;
    }
    EXPECT_EQ(*archived, t);
    // The plain run's record holds the name and size alone.
    DVDStyledText plain("plain");
    plain.setAttributes(0, 5, {{kDVDFontAttribute, styledFont(false, false, false)}});
    EXPECT_FALSE(plain.archivedData().contains("FontBold"));
}

TEST(DVDAttribStringProperty, StringFormWritesFirstCharacterOverDefaults)
{
    auto p = styled();
    EXPECT_EQ(p->getStringRepresentation(),
              "(FColor:0x0 BColor:0x0 Align:Natural Font:(Size:12.000000 Name:Helvetica) Text:\"\")");
    const QVariantMap orange{{kDVDForegroundColorAttribute, QColor::fromRgbF(1.0f, 0.5f, 0.0f)},
                             {kDVDParagraphAlignmentAttribute, int(kDVDAlignCenter)}};
    p->setNSAttributedStringValue(DVDStyledText("Go", orange));
    EXPECT_EQ(p->getStringRepresentation(),
              "(FColor:0xff7f00 BColor:0x0 Align:Center Font:(Size:12.000000 Name:Helvetica) Text:\"Go\")");

    auto q = styled();
    EXPECT_TRUE(q->setWithStringRepresentation(p->getStringRepresentation()));
    EXPECT_EQ(q->getNSStringValue(), "Go");
    const QColor c = q->getNSAttributedStringValue().attributesAt(0).value(kDVDForegroundColorAttribute).value<QColor>();
    EXPECT_EQ(c.red(), 255);
    EXPECT_EQ(c.green(), 127);
    EXPECT_EQ(c.blue(), 0);
}

TEST(DVDAttribStringProperty, StringFormReading)
{
    struct Case {
        const char* form;
        bool ok;
        QString text;      // the styled text afterwards
        double fontSize;   // of the default format afterwards
        bool formatHeld;   // whether the property holds a default format afterwards
    };
    const Case cases[] = {
        {"(Text:\"\")", true, "old", 0, false},                           // nothing given: no change
        {"(Font:(Size:30 Name:Times) )", true, "old", 30, true},          // no text: the format changes
        {" ( Font: ( Size: 30 Name:Times ) Text:\"new\") ", true, "new", 12, true},
        {"(Text:\"say \"hi\") there\")", true, "say \"hi", 12, true},     // cut at the first quote-bracket
        {"(FColor: Text:\"x\")", false, "old", 0, false},
        {"(Font:(Size:1 Name:Times)", false, "old", 0, false},
        {"(Text:\"unterminated)", false, "old", 0, false},
        {"Text:\"x\")", false, "old", 0, false},
    };
    for (const Case& c : cases) {
        auto p = styled("old");
        EXPECT_EQ(p->setWithStringRepresentation(c.form), c.ok) << c.form;
        EXPECT_EQ(p->getNSStringValue(), c.text) << c.form;
        if (c.fontSize > 0)
            EXPECT_EQ(p->getDefaultFormat().value(kDVDFontAttribute).value<QFont>().pointSizeF(), c.fontSize) << c.form;
        else
            EXPECT_FALSE(p->holdsDefaultFormat() && c.formatHeld) << c.form;
    }
}

TEST(DVDAttribStringProperty, ValueMessages)
{
    // A dictionary alone merges into the default format.
    auto p = styled("abc");
    auto m = change();
    m->appendNSDictionaryValue({{kDVDParagraphAlignmentAttribute, int(kDVDAlignRight)}});
    auto r = answer();
    EXPECT_EQ(p->setValueByMessage(m.get(), r.get()), kDVDPropertyChanged);
    ASSERT_EQ(r->getCountValues(), 3);
    EXPECT_EQ(r->getValueType(1), eDATATYPE_NSDICTIONARY);
    EXPECT_EQ(r->getValueType(2), eDATATYPE_NSDICTIONARY);
    EXPECT_EQ(p->getDefaultFormat().value(kDVDParagraphAlignmentAttribute).toInt(), int(kDVDAlignRight));
    EXPECT_TRUE(p->getDefaultFormat().contains(kDVDFontAttribute)); // merged, nothing removed

    // Plain text takes the held format's attributes, or none.
    auto bare = styled();
    auto text = change();
    text->appendNSStringValue("hi");
    EXPECT_EQ(bare->setValueByMessage(text.get()), kDVDPropertyChanged);
    EXPECT_TRUE(bare->getNSAttributedStringValue().attributesAt(0).isEmpty());
    EXPECT_EQ(p->setValueByMessage(text.get()), kDVDPropertyChanged);
    EXPECT_EQ(p->getNSAttributedStringValue().attributesAt(0), p->getDefaultFormat());

    // An equal non-empty styled text still changes the format.
    auto same = change();
    same->appendNSAttributedStringValue(QVariant::fromValue(p->getNSAttributedStringValue()));
    auto r2 = answer();
    EXPECT_EQ(p->setValueByMessage(same.get(), r2.get()), kDVDPropertyChanged);
    EXPECT_EQ(r2->getCountValues(), 3);
    auto none = styled();
    none->setNSAttributedStringValue(DVDStyledText());
    auto emptyText = change();
    emptyText->appendNSAttributedStringValue(QVariant::fromValue(DVDStyledText()));
    EXPECT_EQ(none->setValueByMessage(emptyText.get()), kDVDPropertyUnchanged);
    auto wrong = change();
    wrong->appendUInt32Value(1);
    EXPECT_EQ(p->setValueByMessage(wrong.get()), kDVDPropertyRefused);
}

TEST(DVDAttribStringProperty, DictionaryValueAndArchive)
{
    auto p = styled("Title");
    p->setDefaultFormat({{kDVDFontAttribute, font("Times", 18)}});
    auto q = styled();
    EXPECT_TRUE(q->setWithDictValueRepresentation(p->getDictValueRepresentation()));
    EXPECT_EQ(q->getNSStringValue(), "Title");
    EXPECT_EQ(q->getDefaultFormat().value(kDVDFontAttribute).value<QFont>().family(), "Times");
    EXPECT_TRUE(q->setWithDictValueRepresentation(QVariantMap{{"String", QByteArray("junk")}}));
    EXPECT_EQ(q->getNSStringValue(), "Title");
    EXPECT_FALSE(q->setWithDictValueRepresentation(QVariant("x")));
    EXPECT_FALSE(q->setWithDataRepresentation({129, "x"}));

    auto back = std::dynamic_pointer_cast<DVDAttribStringProperty>(
        PropertyArchiveSupport::roundTrip(p, [] { return styled(); }));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getNSAttributedStringValue(), p->getNSAttributedStringValue());
    EXPECT_EQ(back->getDefaultFormat().value(kDVDFontAttribute).value<QFont>().pointSizeF(), 18.0);
    auto plain = styled("x");
    auto plainBack = std::dynamic_pointer_cast<DVDAttribStringProperty>(
        PropertyArchiveSupport::roundTrip(plain, [] { return styled(); }));
    EXPECT_FALSE(plainBack->holdsDefaultFormat());
}

TEST(DVDFontProperty, MessagesAndSavedForms)
{
    struct Case {
        const char* what;
        std::function<void(DVDMessage&)> values;
        uint32_t result;
        QString name;
        float size;
    };
    const Case cases[] = {
        {"name then size", [](DVDMessage& m) { m.appendNSStringValue("Times"); m.appendFloatValue(20); }, 1, "Times", 20},
        {"size then name", [](DVDMessage& m) { m.appendUInt32Value(16); m.appendNSStringValue("Times"); }, 1, "Arial", 16},
        {"two names", [](DVDMessage& m) { m.appendNSStringValue("Times"); m.appendNSStringValue("Courier"); }, 1, "Times", 12},
        {"same", [](DVDMessage& m) { m.appendNSStringValue("Arial"); m.appendFloatValue(12); }, 0, "Arial", 12},
        {"wrong", [](DVDMessage& m) { m.appendBoolValue(true); }, 2, "Arial", 12},
    };
    for (const Case& c : cases) {
        auto p = DVDProperty::createDVDFontProperty(1, 0, true, "Font", "Font", "Arial", 12);
        auto m = change();
        c.values(*m);
        EXPECT_EQ(p->setValueByMessage(m.get()), c.result) << c.what;
        EXPECT_EQ(p->getFontName(), c.name) << c.what;
        EXPECT_EQ(p->getFontSize(), c.size) << c.what;
    }
    auto p = DVDProperty::createDVDFontProperty(1, 0, true, "Font", "Font", "Arial", 12);
    EXPECT_EQ(p->getStringRepresentation(), "(Size:12.000000 Name:Arial)");
    EXPECT_EQ(p->getDictValueRepresentation(), QVariant(QVariantMap{{"FontName", "Arial"}, {"FontSize", "12"}}));
    auto q = DVDProperty::createDVDFontProperty(1, 0, true, "Font", "Font", "", 1);
    EXPECT_TRUE(q->setWithStringRepresentation(" ( Size: 9.5 Name:DejaVu Sans)"));
    EXPECT_EQ(q->getFontName(), "DejaVu Sans");
    EXPECT_EQ(q->getFontSize(), 9.5f);
    EXPECT_FALSE(q->setWithStringRepresentation("(Size:9.5)"));
    EXPECT_TRUE(q->setWithDictValueRepresentation(QVariantMap{{"FontName", "Times"}, {"FontSize", 30}}));
    EXPECT_EQ(q->getFontSize(), 9.5f); // a number object is not the saved text
    EXPECT_TRUE(q->setWithDictValueRepresentation(p->getDictValueRepresentation()));
    EXPECT_EQ(q->getFontSize(), 12.f);
    auto back = std::dynamic_pointer_cast<DVDFontProperty>(PropertyArchiveSupport::roundTrip(
        p, [] { return DVDProperty::createDVDFontProperty(1, 0, true, "Font", "Font", "", 0); }));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getFontName(), "Arial");
    EXPECT_EQ(back->getFontSize(), 12.f);
}

} // namespace

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// The byte form is an ordinary binary property list: plistutil reads it.
TEST(DVDStyledText, ByteFormReadsWithPlistutil)
{
    if (QStandardPaths::findExecutable("plistutil").isEmpty())
        GTEST_SKIP() << "plistutil is not installed";
    DVDStyledText t("Menu title", {{kDVDForegroundColorAttribute, QColor(255, 0, 0)},
                                   {kDVDFontAttribute, font("DejaVu Sans", 24)}});
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bin = dir.filePath("text.plist"), xml = dir.filePath("text.xml");
    QFile out(bin);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(t.archivedData());
    out.close();
    ASSERT_EQ(QProcess::execute("plistutil", {"-i", bin, "-o", xml, "-f", "xml"}), 0);
    QFile in(xml);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(in.readAll());
    EXPECT_TRUE(text.contains("<string>Menu title</string>"));
    EXPECT_TRUE(text.contains("<string>DejaVu Sans</string>"));
    EXPECT_TRUE(text.contains("<key>ForegroundColor</key>"));
    EXPECT_TRUE(text.contains("<integer>10</integer>")); // the run's length
}

} // namespace
