#include "Runtime/TypedStream.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace Platform;

namespace {

TEST(TypedStream, ItemsReadBackWithTheirTypes)
{
    TypedStreamWriter w;
    w.encodeUInt32(0xFFFFFFFFu);
    w.encodeUInt32(7, TypedItem::UInt32Int);
    w.encodeInt32(-5);
    w.encodeChar(-1);
    w.encodeUInt64(0xFFFFFFFFFFFFFFFFull);
    w.encodeInt64(-1234567890123LL);
    w.encodeDouble(29.97);
    w.encodeObject(QStringLiteral("text"));
    w.encodeObject(QVariant());
    w.encodeObject(QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));

    TypedStreamReader r(w.data());
    EXPECT_EQ(r.decodeUInt32(), 0xFFFFFFFFu);
    EXPECT_EQ(r.decodeUInt32(TypedItem::UInt32Int), 7u);
    EXPECT_EQ(r.decodeInt32(), -5);
    EXPECT_EQ(r.decodeChar(), -1);
    EXPECT_EQ(r.decodeUInt64(), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(r.decodeInt64(), -1234567890123LL);
    EXPECT_DOUBLE_EQ(r.decodeDouble(), 29.97);
    EXPECT_EQ(r.decodeObject().toString(), QStringLiteral("text"));
    EXPECT_FALSE(r.decodeObject().isValid());
    EXPECT_EQ(r.decodeObject().toDateTime(), QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_TRUE(r.atEnd());
    EXPECT_THROW(r.decodeInt32(), TypedStreamError);
}

TEST(TypedStream, WrongTypeOrForeignDataThrows)
{
    TypedStreamWriter w;
    w.encodeUInt32(12);
    TypedStreamReader r(w.data());
    EXPECT_THROW(r.decodeUInt32(TypedItem::UInt32Int), TypedStreamError);
    EXPECT_EQ(r.position(), 0); // a failed read consumes nothing
    EXPECT_EQ(r.decodeUInt32(), 12u);
    EXPECT_THROW(TypedStreamReader{QByteArray("garbage")}, TypedStreamError);
    EXPECT_THROW(TypedStreamReader{QByteArray()}, TypedStreamError);
}

} // namespace
