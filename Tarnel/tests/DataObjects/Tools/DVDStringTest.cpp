#include "DataObjects/Tools/DVDString.h"

#include "../ModelTestSupport.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<DVDString> c8(const char* text, bool constant = false, uint16_t capacity = 0)
{
    return DVDString::createDVDStringC(text, capacity, false, constant);
}
std::shared_ptr<DVDString> ns(const QString& text, bool constant = false)
{
    return DVDString::createDVDStringNS(text, 0, constant);
}
QByteArray bytesOf(const std::shared_ptr<DVDString>& s) { return s ? s->getStringValueC() : QByteArray("<nil>"); }
QString textOf(const std::shared_ptr<DVDString>& s) { return s ? s->getStringValueNS() : QStringLiteral("<nil>"); }

} // namespace

TEST(DVDString, FactoriesPickTheStorage)
{
    auto constantNS = ns(QStringLiteral("abc"), true);
    EXPECT_TRUE(dynamic_cast<DVDStringNS*>(constantNS.get()));
    EXPECT_FALSE(dynamic_cast<DVDStringNSmutable*>(constantNS.get()));
    EXPECT_TRUE(constantNS->isConstant());
    auto mutableNS = ns(QStringLiteral("abc"));
    EXPECT_TRUE(dynamic_cast<DVDStringNSmutable*>(mutableNS.get()));
    EXPECT_FALSE(mutableNS->isConstant());

    static const char literal[] = "shared";
    auto lit = DVDString::createDVDStringC(literal, 0, true, true);
    EXPECT_TRUE(static_cast<DVDStringC*>(lit.get())->isSharedLiteral());
    auto litCopy = lit->createCopy();
    EXPECT_TRUE(static_cast<DVDStringC*>(litCopy.get())->isSharedLiteral()); // stays shared
    auto owned = lit->createCopy(false);
    EXPECT_FALSE(static_cast<DVDStringC*>(owned.get())->isSharedLiteral());
    EXPECT_EQ(bytesOf(owned), QByteArray("shared"));

    EXPECT_EQ(DVDString::createDVDStringC(nullptr, 0, false, false)->getLength(), 0u);
    EXPECT_FALSE(DVDString::createDVDString(nullptr, true));
    auto copied = DVDString::createDVDString(mutableNS.get(), true);
    EXPECT_TRUE(copied->isConstant());
    EXPECT_EQ(textOf(copied), QStringLiteral("abc"));
}

TEST(DVDString, CapacityTruncatesModifiableByteStrings)
{
    struct Case {
        uint16_t capacity;
        QByteArray expected;
    } cases[] = {{3, "abc"}, {0xFFFF, "abcdef"}, {0, "abcdef"}, {10, "abcdef"}};
    for (const Case& c : cases)
        EXPECT_EQ(bytesOf(c8("abcdef", false, c.capacity)), c.expected) << c.capacity;
    EXPECT_EQ(bytesOf(c8("abcdef", true, 3)), QByteArray("abcdef")); // a constant copy is exact
}

TEST(DVDString, CopyIntoCallerBuffers)
{
    char buffer[4];
    c8("abc")->getStringValueC(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "abc");
    c8("abcde")->getStringValueC(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "abc");
    ns(QStringLiteral("abcde"))->getStringValueC(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "abc");
    AssertionCapture capture;
    c8("abc")->getStringValueC(nullptr, 4);
    EXPECT_EQ(capture.count(), 1);
}

TEST(DVDString, PartsAndEditsOfByteStrings)
{
    struct Part {
        uint16_t from, to;
        QByteArray expected;
    } parts[] = {{1, 3, "bcd"}, {4, 10, "ef"}, {3, 1, ""}, {6, 9, ""}, {0, 0, "a"}};
    for (const Part& p : parts)
        EXPECT_EQ(bytesOf(c8("abcdef")->createCopyPartFrom(p.from, p.to, true)), p.expected) << p.from << "-" << p.to;

    struct Edit {
        const char* what;
        void (*edit)(DVDString&);
        QByteArray expected;
    } edits[] = {
        {"delete clipped", [](DVDString& s) { s.deleteFrom(2, 99); }, "ab"},
        {"delete inside", [](DVDString& s) { s.deleteFrom(1, 2); }, "adef"},
        {"delete from outside", [](DVDString& s) { s.deleteFrom(6, 9); }, "abcdef"},
        {"delete backwards", [](DVDString& s) { s.deleteFrom(3, 1); }, "abcdef"},
        {"insert past the end", [](DVDString& s) { s.insert(DVDString::createDVDStringC("XY", 0, true, true).get(), 99); }, "abcdefXY"},
        {"insert inside", [](DVDString& s) { s.insert(DVDString::createDVDStringC("XY", 0, true, true).get(), 2); }, "abXYcdef"},
        {"cut at begin, all", [](DVDString& s) { s.cutAtBegin(6); }, ""},
        {"cut at begin, more than all", [](DVDString& s) { s.cutAtBegin(9); }, ""},
        {"cut at begin", [](DVDString& s) { s.cutAtBegin(2); }, "cdef"},
        {"cut at end", [](DVDString& s) { s.cutAtEnd(2); }, "ab"},
        {"cut at end, longer", [](DVDString& s) { s.cutAtEnd(9); }, "abcdef"},
        {"cut both", [](DVDString& s) { s.cutAtBegin(1, 3); }, "bcd"},
        {"append", [](DVDString& s) { s.append(DVDString::createDVDStringNS(QStringLiteral("gh"), 0, true).get()); }, "abcdefgh"},
        {"set from QString", [](DVDString& s) { s.setStringValueNS(QStringLiteral("xyz")); }, "xyz"},
    };
    for (const Edit& e : edits) {
        auto s = c8("abcdef");
        e.edit(*s);
        EXPECT_EQ(bytesOf(s), e.expected) << e.what;
    }
}

TEST(DVDString, PartsAndEditsOfMutablePlatformStrings)
{
    EXPECT_EQ(textOf(ns(QStringLiteral("abcdef"))->createCopyPartFrom(1, 3, true)), QStringLiteral("bc"));
    EXPECT_FALSE(ns(QStringLiteral("abcdef"))->createCopyPartFrom(4, 6, true)); // to must lie inside
    EXPECT_FALSE(ns(QStringLiteral("abcdef"))->createCopyPartFrom(3, 3, true));
    auto part = ns(QStringLiteral("abcdef"))->createCopyPartFrom(0, 2, false);
    EXPECT_TRUE(dynamic_cast<DVDStringNSmutable*>(part.get()));

    struct Edit {
        const char* what;
        void (*edit)(DVDString&);
        QString expected;
    } edits[] = {
        {"insert past the end", [](DVDString& s) { s.insert(DVDString::createDVDStringC("XY", 0, true, true).get(), 99); }, QStringLiteral("abcdef")},
        {"insert inside", [](DVDString& s) { s.insert(DVDString::createDVDStringC("XY", 0, true, true).get(), 2); }, QStringLiteral("abXYcdef")},
        {"cut at begin, all", [](DVDString& s) { s.cutAtBegin(6); }, QStringLiteral("abcdef")},
        {"cut at begin", [](DVDString& s) { s.cutAtBegin(2); }, QStringLiteral("cdef")},
        {"delete", [](DVDString& s) { s.deleteFrom(1, 3); }, QStringLiteral("adef")},
        {"delete to the end", [](DVDString& s) { s.deleteFrom(1, 6); }, QStringLiteral("abcdef")},
        {"set null bytes", [](DVDString& s) { s.setStringValueC(nullptr); }, QString()},
        {"append", [](DVDString& s) { s.append(DVDString::createDVDStringC("gh", 0, true, true).get()); }, QStringLiteral("abcdefgh")},
    };
    for (const Edit& e : edits) {
        auto s = ns(QStringLiteral("abcdef"));
        e.edit(*s);
        EXPECT_EQ(textOf(s), e.expected) << e.what;
    }
}

TEST(DVDString, Searching)
{
    auto bytes = c8("abcabc");
    EXPECT_EQ(bytes->findCharacter('b'), 1u);
    EXPECT_EQ(bytes->findCharacter('b', 2), 4u);
    EXPECT_EQ(bytes->findCharacter('b', 7), DVDString::kNotFound);
    EXPECT_EQ(bytes->findCharacter('z'), DVDString::kNotFound);
    auto needle = c8("ca");
    EXPECT_EQ(bytes->findString(needle.get()), 2u);
    EXPECT_EQ(bytes->findString(needle.get(), 3), DVDString::kNotFound);

    auto text = ns(QStringLiteral("abcabc"), true);
    EXPECT_EQ(text->findCharacter('b', 2), 4u);
    EXPECT_EQ(text->findCharacter('b', 50), 1u); // past the end: the whole string
    EXPECT_EQ(text->findString(needle.get(), 50), 2u);
    EXPECT_EQ(text->findString(ns(QStringLiteral("zz")).get()), DVDString::kNotFound);

    AssertionCapture capture;
    EXPECT_EQ(bytes->findString(nullptr), DVDString::kNotFound);
    EXPECT_EQ(bytes->compare(nullptr), 0);
    EXPECT_EQ(capture.count(), 2);
}

TEST(DVDString, Comparing)
{
    EXPECT_LT(c8("abc")->compare(c8("abd").get()), 0);
    EXPECT_EQ(c8("abc")->compare(ns(QStringLiteral("abc")).get()), 0);
    EXPECT_EQ(c8("ABC")->compareIgnoreCase(c8("abc").get()), 0);
    EXPECT_EQ(ns(QStringLiteral("b"))->compare(c8("a").get()), 1);
    EXPECT_EQ(ns(QStringLiteral("a"))->compare(c8("b").get()), -1);
    EXPECT_EQ(ns(QStringLiteral("ABC"))->compareIgnoreCase(c8("abc").get()), 0);
}

TEST(DVDString, ConstantStringsRefuseEveryChange)
{
    static const char literal[] = "fixed";
    const std::shared_ptr<DVDString> strings[] = {
        DVDString::createDVDStringC(literal, 0, true, true),
        DVDString::createDVDStringC("fixed", 0, false, true),
        ns(QStringLiteral("fixed"), true),
    };
    auto other = c8("xy");
    for (const auto& s : strings) {
        AssertionCapture capture;
        s->setStringValueNS(QStringLiteral("x"));
        s->setStringValueC("x");
        s->setStringValue(other.get());
        s->append(other.get());
        s->insert(other.get(), 1);
        s->cutAtEnd(1);
        s->cutAtBegin(1);
        s->deleteFrom(0, 2);
        EXPECT_EQ(textOf(s), QStringLiteral("fixed"));
        EXPECT_EQ(capture.count(), 8);
    }
    EXPECT_STREQ(literal, "fixed");
}

TEST(DVDString, EightBitTextIsMacRoman)
{
    const QString text = QStringLiteral("Caf\u00e9 \u2022 \u00c4");
    const QByteArray bytes = DVDEightBitFromString(text);
    EXPECT_EQ(bytes, QByteArray("Caf\x8e \xa5 \x80"));
    EXPECT_EQ(DVDStringFromEightBit(bytes.constData(), bytes.size()), text);
    EXPECT_EQ(DVDEightBitFromString(QStringLiteral("\u4e2d")), QByteArray("?"));

    auto s = c8("");
    s->setStringValueNS(text);
    EXPECT_EQ(s->getLength(), 8u);
    EXPECT_EQ(s->getStringValueNS(), text);
    EXPECT_EQ(ns(text)->getStringValueC(), bytes);
}

TEST(DVDString, LengthsStayWithinSixteenBits)
{
    const std::string big(70000, 'x');
    auto s = c8("");
    AssertionCapture capture;
    s->setStringValueC(big.c_str());
    EXPECT_EQ(s->getLength(), DVDString::kMaxLength);
    auto m = ns(QString(70000, u'y'));
    EXPECT_EQ(m->getLength(), DVDString::kMaxLength);
    EXPECT_GE(capture.count(), 2);

    // A text too long for the lengths is cut and logged however the string is made.
    const struct {
        bool literal, constant;
        uint16_t capacity;
    } made[] = {{false, true, 0}, {false, false, 0}, {false, false, 0xFFFF}, {true, true, 0}};
    for (const auto& m : made) {
        SCOPED_TRACE(testing::Message() << "literal " << m.literal << " constant " << m.constant);
        const int before = capture.count();
        DVDStringC made(big.c_str(), m.capacity, m.literal, m.constant);
        EXPECT_EQ(made.getLength(), DVDString::kMaxLength);
        EXPECT_EQ(made.getStringValueC().size(), qsizetype(DVDString::kMaxLength));
        EXPECT_EQ(capture.count(), before + 1);
    }
}

TEST(DVDString, TheBaseClassIsAbstract)
{
    DVDString base(false);
    AssertionCapture capture;
    EXPECT_EQ(base.getLength(), 0u);
    EXPECT_FALSE(base.createCopy());
    base.append(nullptr);
    EXPECT_EQ(capture.count(), 3);
}
