#include "CoreUtils/CollectionAddition.h"

#include <QDateTime>
#include <QPoint>
#include <QStringList>
#include <gtest/gtest.h>

TEST(CollectionAddition, DeepCopiesOwnEveryContainer)
{
    const QVariantList inner{1, QStringLiteral("x")};
    const QVariantMap middle{{QStringLiteral("list"), inner}, {QStringLiteral("text"), QStringLiteral("shared text")}};
    const QVariantList source{QVariant(middle), QStringLiteral("top")};

    QVariantList copy = mutableRecursiveCopy(source);
    EXPECT_EQ(copy, source);
    EXPECT_NE(copy.constData(), source.constData());
    QVariantMap copiedMiddle = copy[0].toMap();
    const QVariantList copiedInner = copiedMiddle.value(QStringLiteral("list")).toList();
    EXPECT_NE(copiedInner.constData(), source[0].toMap().value(QStringLiteral("list")).toList().constData());
    // Leaves are shared, not copied.
    EXPECT_EQ(copiedMiddle.value(QStringLiteral("text")).toString().constData(),
              source[0].toMap().value(QStringLiteral("text")).toString().constData());

    // Changing the innermost array of the copy leaves the source as it was.
    QVariantList changed = copiedInner;
    changed.append(2);
    copiedMiddle.insert(QStringLiteral("list"), changed);
    copy[0] = copiedMiddle;
    EXPECT_EQ(source[0].toMap().value(QStringLiteral("list")).toList().size(), 2);
    EXPECT_EQ(copy[0].toMap().value(QStringLiteral("list")).toList().size(), 3);

    const QVariantMap dictionary{{QStringLiteral("a"), QVariant(source)}};
    const QVariantMap dictionaryCopy = mutableRecursiveCopy(dictionary);
    EXPECT_EQ(dictionaryCopy, dictionary);
}

TEST(CollectionAddition, CommonTail)
{
    const QStringList abc{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    const QStringList xbc{QStringLiteral("x"), QStringLiteral("b"), QStringLiteral("c")};
    const QStringList ab{QStringLiteral("a"), QStringLiteral("b")};
    const QStringList bc{QStringLiteral("b"), QStringLiteral("c")};
    const QStringList empty;
    EXPECT_EQ(getStartIndexOfSameTail(abc, &xbc), 2u);
    EXPECT_EQ(getStartIndexOfSameTail(ab, &abc), 0u);
    EXPECT_EQ(getStartIndexOfSameTail(bc, &abc), 2u);
    EXPECT_EQ(getStartIndexOfSameTail(abc, &abc), 3u);
    EXPECT_EQ(getStartIndexOfSameTail(abc, &empty), 0u);
    EXPECT_EQ(getStartIndexOfSameTail<QString>(abc, nullptr), 0u);
}

TEST(CollectionAddition, ReplacingTheStart)
{
    const QStringList uvw{QStringLiteral("u"), QStringLiteral("v"), QStringLiteral("w")};
    const QStringList uv{QStringLiteral("u"), QStringLiteral("v")};
    const QStringList v{QStringLiteral("v")};
    const QStringList x{QStringLiteral("x")};
    const QStringList none;
    struct Case {
        const char* what;
        const QStringList* start;
        const QStringList* replacement;
        std::optional<QStringList> expected;
    } cases[] = {
        {"prefix replaced", &uv, &x, QStringList{QStringLiteral("x"), QStringLiteral("w")}},
        {"not a prefix", &v, &x, std::nullopt},
        {"whole array", &uvw, &x, x},
        {"whole array, no replacement", &uvw, nullptr, std::nullopt},
        {"whole array, empty replacement", &uvw, &none, none},
        {"no start", nullptr, &x, QStringList{QStringLiteral("x"), QStringLiteral("u"), QStringLiteral("v"), QStringLiteral("w")}},
        {"no start, no replacement", nullptr, nullptr, uvw},
        {"prefix removed", &uv, nullptr, QStringList{QStringLiteral("w")}},
        {"start longer than the array", &uvw, &x, std::nullopt},
    };
    for (const Case& c : cases) {
        const QStringList& array = std::string(c.what) == "start longer than the array" ? uv : uvw;
        EXPECT_EQ(arrayByReplacingStart(array, c.start, c.replacement), c.expected) << c.what;
    }
}

TEST(CollectionAddition, PropertyListTest)
{
    const QVariantMap valid{{QStringLiteral("list"), QVariantList{42, QDateTime::currentDateTimeUtc()}},
                            {QStringLiteral("data"), QByteArray("\x01\x02")},
                            {QStringLiteral("nested"), QVariantMap{{QStringLiteral("flag"), true}}}};
    EXPECT_TRUE(isValidPList(valid));
    EXPECT_TRUE(isValidPList(QVariantMap()));

    QVariantMap invalid = valid;
    invalid.insert(QStringLiteral("point"), QPoint(1, 2));
    EXPECT_FALSE(isValidPList(invalid));
    QVariantMap deepInvalid{{QStringLiteral("a"), QVariantList{QVariant(QVariantList{QVariant()})}}};
    EXPECT_FALSE(isValidPList(deepInvalid));

    struct Case {
        QVariant value;
        int kind;
    } cases[] = {
        {QVariant(), kPListNone},
        {QStringLiteral("t"), kPListText},
        {QByteArray("d"), kPListData},
        {3.5, kPListNumber},
        {true, kPListNumber},
        {QDateTime::currentDateTimeUtc(), kPListDate},
        {QVariantList{QPoint()}, kPListArray}, // without the recursive flag only the container is looked at
        {QVariantMap(), kPListDictionary},
        {QPoint(), kPListNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_IsPList(c.value, false, nullptr), c.kind) << c.value.typeName();
    QSet<const void*> visited;
    EXPECT_EQ(_IsPList(QVariantList{QPoint()}, true, &visited), kPListNone);
    EXPECT_TRUE(visited.isEmpty()); // the path is unwound again
}
