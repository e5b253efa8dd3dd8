#include "DataObjects/DVDGeometryProperty.h"
#include "DataObjects/DVDMessage.h"
#include "PropertyMessageSupport.h"

#include <gtest/gtest.h>

namespace {

using PropertyMessageSupport::change;

TEST(DVDPointProperty, ChangeByMessage)
{
    auto p = DVDProperty::createDVDPointProperty(1, 0, true, "p", "p", QPointF(1, 2));
    auto one = change();
    one->appendFloatValue(3);
    EXPECT_EQ(p->setValueByMessage(one.get()), kDVDPropertyRefused);
    auto two = change();
    two->appendFloatValue(3);
    two->appendFloatValue(4);
    auto ret = DVDMessage::createDVDMessage(eMESSAGE_PROPERTY_CHANGED, 1, 0);
    EXPECT_EQ(p->setValueByMessage(two.get(), ret.get()), kDVDPropertyChanged);
    ASSERT_EQ(ret->getCountValues(), 5);
    EXPECT_EQ(ret->getFloatValue(1), 1.f);
    EXPECT_EQ(ret->getFloatValue(2), 2.f);
    EXPECT_EQ(ret->getFloatValue(3), 3.f);
    EXPECT_EQ(ret->getFloatValue(4), 4.f);
    auto none = change();
    EXPECT_EQ(p->setValueByMessage(none.get()), kDVDPropertyRefused);
}

TEST(DVDPointProperty, SavedForms)
{
    auto p = DVDProperty::createDVDPointProperty(1, 0, true, "p", "p", QPointF(1.5, 2.0));
    EXPECT_EQ(p->getStringRepresentation(), "(X:1.500000 Y:2.000000)");
    auto q = DVDProperty::createDVDPointProperty(1, 0, true, "p", "p", QPointF());
    EXPECT_TRUE(q->setWithStringRepresentation(" ( X: 1.500000 Y:2.000000 ) "));
    EXPECT_EQ(q->getPoint(), QPointF(1.5, 2.0));
    EXPECT_FALSE(q->setWithStringRepresentation("(X:9 )"));
    EXPECT_EQ(q->getPoint(), QPointF(1.5, 2.0));
    EXPECT_TRUE(q->setWithDictValueRepresentation(QVariantMap{{"x", 7}}));
    EXPECT_EQ(q->getPoint(), QPointF(7, 2.0));
    EXPECT_TRUE(q->setWithDictValueRepresentation(QVariantMap{{"X", "12"}, {"Y", "7"}}));
    EXPECT_EQ(q->getPoint(), QPointF(12, 7));
    EXPECT_FALSE(q->setWithDictValueRepresentation(QVariant(3)));
}

TEST(DVDRectProperty, ChangeAndSavedForms)
{
    auto r = DVDProperty::createDVDRectProperty(1, 0, true, "r", "r", QRectF(1, 2, 3, 4));
    auto same = change();
    same->appendNSRectValue(QRectF(1, 2, 3, 4));
    EXPECT_EQ(r->setValueByMessage(same.get()), kDVDPropertyUnchanged);
    auto other = change();
    other->appendNSRectValue(QRectF(5, 6, 7, 8));
    EXPECT_EQ(r->setValueByMessage(other.get()), kDVDPropertyChanged);
    EXPECT_EQ(r->getRect(), QRectF(5, 6, 7, 8));
    EXPECT_TRUE(r->setWithDictValueRepresentation(QVariantMap{{"width", 70.0}}));
    EXPECT_EQ(r->getRect(), QRectF(5, 6, 70, 8));
    const QString text = r->getStringRepresentation();
    auto back = DVDProperty::createDVDRectProperty(1, 0, true, "r", "r", QRectF());
    EXPECT_TRUE(back->setWithStringRepresentation(text));
    EXPECT_EQ(back->getRect(), r->getRect());
    EXPECT_FALSE(back->setWithStringRepresentation("(X:1 Y:2 W:3)"));
}

} // namespace
