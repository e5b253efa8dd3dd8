#include "NorvSupport/NorvCore/NorvPropertyListDictionary.h"

#include "Runtime/Exception.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString reasonOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Platform::Exception& e) {
        EXPECT_EQ(e.name(), NorvPropertyListDictionaryInconsistencyException);
        return e.reason();
    }
    return QString();
}

TEST(NorvPropertyListDictionary, TypedRequiredAndOptionalGetters)
{
    const NorvPropertyListDictionary d({{"list", QVariantList{1}}, {"name", "n"}, {"blob", QByteArray("x")},
                                        {"when", QDateTime::currentDateTimeUtc()}, {"n", 3}});
    EXPECT_EQ(d.stringForKey("name"), "n");
    EXPECT_EQ(d.arrayForKey("list").size(), 1);
    EXPECT_EQ(d.dataForKey("blob"), "x");
    EXPECT_EQ(d.objectForKey("n"), 3);
    EXPECT_EQ(d.stringOrNilForKey("missing"), std::nullopt);
    EXPECT_FALSE(d.objectOrNilForKey("missing").isValid());
    EXPECT_EQ(d.count(), 5u);

    EXPECT_EQ(reasonOf([&] { d.stringForKey("absent"); }),
              "malformed property list dictionary (required key 'absent' not present)");
    EXPECT_EQ(reasonOf([&] { d.stringForKey("list"); }),
              "malformed property list dictionary (required key 'list' should be a string, but is an array)");
    EXPECT_EQ(reasonOf([&] { d.stringOrNilForKey("list"); }),
              "malformed property list dictionary (optional key 'list' should be a string, but is an array)");
    EXPECT_EQ(reasonOf([&] { d.dictionaryForKey("blob"); }),
              "malformed property list dictionary (required key 'blob' should be a dictionary, but is a data block)");
    EXPECT_EQ(reasonOf([&] { d.arrayForKey("when"); }),
              "malformed property list dictionary (required key 'when' should be an array, but is an NSDate)");
    EXPECT_EQ(reasonOf([&] { d.dataForKey("n"); }),
              "malformed property list dictionary (required key 'n' should be a data block, but is an NSNumber)");
    EXPECT_EQ(reasonOf([&] { d.objectForKey("absent"); }),
              "malformed property list dictionary (required key 'absent' not present)");

    NorvPropertyListDictionary named{QVariantMap()};
    named.setLocalizedMessageDescription("project file");
    EXPECT_EQ(reasonOf([&] { named.stringForKey("name"); }), "malformed project file (required key 'name' not present)");
    EXPECT_THROW(named.stringForKey(""), Platform::Exception); // an empty key is an assertion failure
}

TEST(NorvPropertyListDictionary, FromTextAndFiles)
{
    EXPECT_EQ(NorvPropertyListDictionary::propertyListDictionaryWithContentsOfString("{}").count(), 0u);
    EXPECT_EQ(NorvPropertyListDictionary::propertyListDictionaryWithContentsOfString("").count(), 0u);
    EXPECT_EQ(reasonOf([] { NorvPropertyListDictionary::propertyListDictionaryWithContentsOfString("(a, b)"); }),
              "Top level container should be an NSDictionary but is an an array");
    EXPECT_THROW(NorvPropertyListDictionary::propertyListDictionaryWithContentsOfString("{ a = "), Platform::Exception);

    QTemporaryDir dir;
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    const QString utf8 = write("u", "{ k = \"caf\xC3\xA9\"; }");
    auto d = NorvPropertyListDictionary::propertyListDictionaryWithContentsOfFile(utf8, 4);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->stringForKey("k"), QString::fromUtf16(u"caf\u00E9"));
    EXPECT_EQ(NorvPropertyListDictionary::propertyListDictionaryWithContentsOfFile(utf8)->stringForKey("k"),
              QString::fromUtf16(u"caf\u00E9"));
    EXPECT_EQ(NorvPropertyListDictionary::propertyListDictionaryWithContentsOfFile(utf8, 30)->stringForKey("k"),
              QString::fromUtf16(u"caf\u221A\u00A9"));
    EXPECT_FALSE(NorvPropertyListDictionary::propertyListDictionaryWithContentsOfFile(write("bad", "{k=\"\xFF\";}"), 4));
    EXPECT_FALSE(NorvPropertyListDictionary::propertyListDictionaryWithContentsOfFile(utf8, 1));
    EXPECT_FALSE(NorvPropertyListDictionary::propertyListDictionaryWithContentsOfFile(dir.filePath("none"), 4));
    EXPECT_FALSE(NorvPropertyListDictionary::propertyListDictionaryWithContentsOfFile(dir.filePath("none")));
    const QString utf16 = write("w", QByteArray("\xFF\xFE{\0}\0", 6));
    EXPECT_EQ(NorvPropertyListDictionary::propertyListDictionaryWithContentsOfFile(utf16)->count(), 0u);
    EXPECT_EQ(NorvPropertyListDictionary::propertyListDictionaryWithContentsOfFile(write("r", "{k=\"\x8E\";}"))
                  ->stringForKey("k"),
              QString::fromUtf16(u"\u00E9"));
}

} // namespace
