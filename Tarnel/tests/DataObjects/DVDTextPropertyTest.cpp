#include "DataObjects/DVDDictionaryProperty.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDSavedForms.h"
#include "DataObjects/DVDStringProperty.h"
#include "ModelTestSupport.h"
#include "PropertyArchiveSupport.h"
#include "PropertyMessageSupport.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

using PropertyMessageSupport::answer;
using PropertyMessageSupport::change;

TEST(DVDTextSavedForm, EscapingRoundTrips)
{
    struct Case {
        QString text;
        QString saved;
    };
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\"\\ now\nnext\rend", "\"say \\\"hi\\\"\\\\ now\\nnext\\rend\""},
        {"", "\"\""},
        {"\"", "\"\\\"\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DVDStringEscapedWithQuotes(c.text), c.saved) << c.text.toStdString();
        EXPECT_EQ(DVDStringUnescapedWithoutQuotes(c.saved), c.text) << c.text.toStdString();
    }
    // Without surrounding quotes a value reads as itself, escapes still undone.
    EXPECT_EQ(DVDStringUnescapedWithoutQuotes("a\\tb\\n"), "atb\n");
    EXPECT_EQ(DVDStringUnescapedWithoutQuotes("\"half"), "\"half");
    EXPECT_EQ(DVDStringUnescapedWithoutQuotes("end\\"), "end\\");
}

TEST(DVDTextProperty, SavedFormsOfEveryTextKind)
{
    const QString tricky = "a \"quoted\" \\ path\nline";
    std::vector<std::shared_ptr<DVDTextProperty>> kinds = {
        DVDProperty::createDVDTextPropertyWithNSString(1, 0, true, "Comment", "Comment", tricky),
        std::make_shared<DVDStringProperty>(1, 0, true, "Label", "Label", tricky, 255),
        DVDProperty::createDVDFilenamePropertyWithNSString(1, 0, true, "File", "File", tricky),
    };
    for (const auto& p : kinds) {
        const QVariant saved = p->getDictValueRepresentation();
        auto q = std::static_pointer_cast<DVDTextProperty>(p->clone());
        q->setNSStringValue("other");
        EXPECT_TRUE(q->setWithDictValueRepresentation(saved));
        EXPECT_EQ(q->getNSStringValue(), tricky) << p->getPropertyType();
        EXPECT_FALSE(q->setWithDictValueRepresentation(QVariant(3)));
        EXPECT_EQ(p->getDataRepresentation().kind, 129);
        q->setNSStringValue("other");
        EXPECT_TRUE(q->setWithDataRepresentation(p->getDataRepresentation()));
        EXPECT_EQ(q->getNSStringValue(), tricky);
        EXPECT_FALSE(q->setWithDataRepresentation({130, "x"}));
    }
    // Kind 128 carries the eight-bit encoding.
    auto t = DVDProperty::createDVDTextPropertyWithNSString(1, 0, true, "Comment", "Comment", "");
    EXPECT_TRUE(t->setWithDataRepresentation({128, QByteArray("caf\x8E", 4)}));
    EXPECT_EQ(t->getNSStringValue(), QString::fromUtf8("café"));
}

TEST(DVDTextProperty, ValueMessages)
{
    auto p = DVDProperty::createDVDTextPropertyWithNSString(1, 0, true, "Comment", "Comment", "same");
    auto r = answer();
    auto m = change();
    m->appendNSStringValue("same");
    EXPECT_EQ(p->setValueByMessage(m.get(), r.get()), kDVDPropertyUnchanged);
    EXPECT_EQ(r->getCountValues(), 1);
    auto none = change();
    EXPECT_EQ(p->setValueByMessage(none.get()), kDVDPropertyUnchanged);

    // Only string properties hand over their text.
    auto text = change();
    text->appendPropertyValue(DVDProperty::createDVDTextPropertyWithNSString(1, 0, true, "x", "x", "new"));
    EXPECT_EQ(p->setValueByMessage(text.get()), kDVDPropertyRefused);
    auto str = change();
    str->appendPropertyValue(DVDProperty::createDVDStringPropertyWithNSString(1, 0, true, "x", "x", "new"));
    auto r2 = answer();
    EXPECT_EQ(p->setValueByMessage(str.get(), r2.get()), kDVDPropertyChanged);
    EXPECT_EQ(r2->getNSStringValue(1), "same");
    EXPECT_EQ(r2->getNSStringValue(2), "new");

    // The maximum length is not applied to values set by message.
    auto s = std::make_shared<DVDStringProperty>(1, 0, true, "Short", "Short", "ok", 10);
    auto longer = change();
    longer->appendNSStringValue(QString(300, 'x'));
    EXPECT_EQ(s->setValueByMessage(longer.get()), kDVDPropertyChanged);
    EXPECT_EQ(s->getStringLength(), 300u);
    auto wrong = change();
    wrong->appendUInt32Value(1);
    EXPECT_EQ(s->setValueByMessage(wrong.get()), kDVDPropertyRefused);

    AssertionCapture log;
    std::make_shared<DVDStringProperty>(1, 0, true, "Short", "Short", "far too long", 4);
    EXPECT_EQ(log.count(), 1);
}

TEST(DVDTextProperty, ArchiveRecords)
{
    auto f = DVDProperty::createDVDFilenamePropertyWithNSString(1, 0, true, "File", "File", "/media/a.m2v");
    auto back = std::dynamic_pointer_cast<DVDFilenameProperty>(PropertyArchiveSupport::roundTrip(f, [] {
        return DVDProperty::createDVDFilenamePropertyWithNSString(1, 0, true, "File", "File", "");
    }));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getFileName(), "/media/a.m2v");
    EXPECT_EQ(back->getMaxLength(), 0u); // 1024's low eight bits

    // A record that carries a measured file: size and read right come back from it, and a clone
    // starts without them.
    struct MeasuredRecord : PropertyArchiveSupport::Holder {
        using Holder::Holder;
        void encodeWithCoder(Platform::SequentialArchiver& coder) const override
        {
            static_cast<const DVDStringProperty&>(*property).DVDStringProperty::encodeWithCoder(coder);
            coder.encodeUnsignedLongLong(5000);
            coder.encodeChar(1);
        }
    } measured(f);
    auto read = std::dynamic_pointer_cast<DVDFilenameProperty>(PropertyArchiveSupport::readBack(
        Platform::SequentialArchiver::archivedDataWithRootObject(&measured), f->archiveClassName(),
        [] { return DVDProperty::createDVDFilenamePropertyWithNSString(1, 0, true, "File", "File", ""); }));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getFileName(), "/media/a.m2v");
    EXPECT_EQ(read->getFileSize(), 5000u);
    EXPECT_TRUE(read->haveRightToRead());
    auto copy = std::static_pointer_cast<DVDFilenameProperty>(read->clone());
    EXPECT_EQ(copy->getFileName(), "/media/a.m2v");
    EXPECT_EQ(copy->getFileSize(), 0u);
    EXPECT_FALSE(copy->haveRightToRead());
}

// ---- Dictionary ----

TEST(DVDDictionaryProperty, MessagesCheckPropertyLists)
{
    const QVariantMap start{{"a", 1}};
    auto persistent = std::make_shared<DVDDictionaryProperty>(1, 0, "Settings", "Settings", start);
    auto same = change();
    same->appendNSDictionaryValue(start);
    EXPECT_EQ(persistent->setValueByMessage(same.get()), kDVDPropertyUnchanged);

    const QVariantMap odd{{"p", QPointF(1, 2)}};
    auto bad = change();
    bad->appendNSDictionaryValue(odd);
    EXPECT_EQ(persistent->setValueByMessage(bad.get()), kDVDPropertyRefused);
    auto loose = std::make_shared<DVDDictionaryProperty>(1, 0, "Tmp", "Tmp", start, true, false, false);
    EXPECT_EQ(loose->setValueByMessage(bad.get()), kDVDPropertyChanged);

    auto good = change();
    good->appendNSDictionaryValue({{"b", "x"}});
    auto r = answer();
    EXPECT_EQ(persistent->setValueByMessage(good.get(), r.get()), kDVDPropertyChanged);
    EXPECT_EQ(r->getNSDictionaryValue(1), start);
    auto wrong = change();
    wrong->appendNSStringValue("x");
    EXPECT_EQ(persistent->setValueByMessage(wrong.get()), kDVDPropertyRefused);
}

TEST(DVDDictionaryProperty, SavedForms)
{
    const QVariantMap value{{"name", "A b"}, {"list", QVariantList{"1", "two"}}, {"data", QByteArray("\x01\xff", 2)}};
    struct Case {
        bool undoable, persistent, extended;
        QVariant saved;
    };
    const Case cases[] = {
        {true, true, false, value},
        {true, true, true, QVariantMap{{"data", value}, {"undoable", true}}},
        {false, false, true, QVariantMap{{"data", value}, {"undoable", false}, {"persistent", false}}},
    };
    for (const Case& c : cases) {
        auto p = std::make_shared<DVDDictionaryProperty>(1, 0, "X", "X", value, c.undoable, c.persistent, c.extended);
        EXPECT_EQ(p->getDictValueRepresentation(), c.saved);
        // A loaded extended property starts undoable no, persistent yes, without dictionary.
        auto q = std::make_shared<DVDDictionaryProperty>(PROPERTYTYPE_DICTIONARY, 1, 0, "X", "X", std::nullopt, false,
                                                         true, c.extended);
        EXPECT_TRUE(q->setWithDictValueRepresentation(c.saved));
        EXPECT_EQ(q->getDictionaryValue(), value);
        EXPECT_EQ(q->isUndoable(), c.extended ? c.undoable : false);
        EXPECT_EQ(q->isPersistent(), c.persistent);
    }
    // "undoable" that is not a number reads as yes; a missing "data" answers NO after the flags.
    auto ext = std::make_shared<DVDDictionaryProperty>(PROPERTYTYPE_DICTIONARY, 1, 0, "X", "X", std::nullopt, false,
                                                       true, true);
    EXPECT_FALSE(ext->setWithDictValueRepresentation(QVariantMap{{"undoable", "no"}}));
    EXPECT_TRUE(ext->isUndoable());
    EXPECT_FALSE(ext->hasDictionary());

    // Text and data forms go through the old-style text.
    auto p = std::make_shared<DVDDictionaryProperty>(1, 0, "X", "X", value);
    auto q = std::make_shared<DVDDictionaryProperty>(1, 0, "X", "X", QVariantMap());
    EXPECT_TRUE(q->setWithStringRepresentation(p->getStringRepresentation()));
    EXPECT_EQ(q->getDictionaryValue(), value);
    EXPECT_TRUE(q->setWithDataRepresentation(p->getDataRepresentation()));
    EXPECT_EQ(q->getDictionaryValue(), value);
    EXPECT_FALSE(q->setWithDataRepresentation({130, "{}"}));
    // Text that is not a dictionary is refused and the dictionary kept.
    for (const QString& bad : {QStringLiteral("\"{unclosed\""), QStringLiteral("(a, b)"), QStringLiteral("{a = ;")}) {
        EXPECT_FALSE(q->setWithStringRepresentation(bad)) << bad.toStdString();
        EXPECT_FALSE(q->setWithDataRepresentation({kDVDDataKindUTF8, bad.toUtf8()})) << bad.toStdString();
        EXPECT_EQ(q->getDictionaryValue(), value) << bad.toStdString();
    }
    EXPECT_TRUE(std::make_shared<DVDDictionaryProperty>(1, 0, "X", "X", QVariantMap())->getNSStringValue().endsWith('\n'));

    auto back = std::dynamic_pointer_cast<DVDDictionaryProperty>(PropertyArchiveSupport::roundTrip(
        p, [] { return std::make_shared<DVDDictionaryProperty>(1, 0, "X", "X", QVariantMap()); }));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getDictionaryValue(), value);
}

TEST(DVDOldStylePropertyList, TextRoundTripsAndRefusesGarbage)
{
    const QVariantMap nested{{"k", QVariantMap{{"in ner", QVariantList{"a", QVariantMap{{"x", "y;z"}}}}}},
                             {"empty", QVariantList{}}, {"bytes", QByteArray("\x00\x10", 2)}};
    const QString text = DVDOldStylePropertyListText(nested);
    const auto back = DVDPropertyListFromText(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toMap(), nested) << text.toStdString();
    for (const char* bad : {"{a = b", "{a = b;} x", "(a, b", "<zz>", "{= b;}", ""})
        EXPECT_FALSE(DVDPropertyListFromText(bad)) << bad;
    std::string deep(2000, '(');
    EXPECT_FALSE(DVDPropertyListFromText(QString::fromStdString(deep)));
    EXPECT_TRUE(DVDIsValidPropertyList(QVariantMap{{"d", QDateTime::currentDateTimeUtc()}}));
    EXPECT_FALSE(DVDIsValidPropertyList(QVariantMap{{"p", QPointF()}}));
}

} // namespace

// A property keeps its type code and name number in small fields: a damaged record's values beyond
// them read as none, never as another kind or another property's name by their low bits.
TEST(DVDTextProperty, OutOfRangeTypeAndNameNumbersReadAsNone)
{
    struct Record : PropertyArchiveSupport::Holder {
        Record(std::shared_ptr<DVDProperty> p, int32_t typeCode, int32_t nameNumber)
            : Holder(std::move(p)), type(typeCode), number(nameNumber)
        {
        }
        void encodeWithCoder(Platform::SequentialArchiver& coder) const override
        {
            coder.encodeInt(type);
            coder.encodeUnsignedInt(3);
            coder.encodeString(QStringLiteral(""));
            coder.encodeString(QStringLiteral(""));
            coder.encodeInt(number);
            coder.encodeUnsignedChar(DVDProperty::kPersistent);
            coder.encodeString(QStringLiteral("kept text"));
        }
        int32_t type, number;
    };
    const auto fresh = [] { return DVDProperty::createDVDTextPropertyWithNSString(1, 0, true, "Note", "Note", ""); };
    struct Case {
        int32_t type, number, expectedType, expectedNumber;
    };
    for (const Case& c : {Case {PROPERTYTYPE_TEXT, 277, PROPERTYTYPE_TEXT, 277},
                          Case {256 + PROPERTYTYPE_TEXT, 65536 + 277, 0, 0}, Case {-1, -5, 0, 0},
                          Case {PROPERTYTYPE_STRING, 32768, PROPERTYTYPE_STRING, 0}}) {
        SCOPED_TRACE(c.type);
        Record record(fresh(), c.type, c.number);
        auto read = PropertyArchiveSupport::readBack(Platform::SequentialArchiver::archivedDataWithRootObject(&record),
                                                     QStringLiteral("DVDTextProperty"), fresh);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->getPropertyType(), c.expectedType);
        EXPECT_EQ(read->getPropertyNameNumber(), c.expectedNumber);
        EXPECT_EQ(read->getNSStringValue(), QStringLiteral("kept text"));
        EXPECT_EQ(read->getPropertyID(), 3u);
    }
}
