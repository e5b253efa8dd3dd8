#include "DataObjects/DVDMessage.h"

#include "DataObjects/DVDMessageClient.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/Tools/DVDString.h"
#include "ModelTestSupport.h"
#include "Runtime/NotificationCenter.h"
#include "TestProperty.h"

#include <gtest/gtest.h>

namespace {

// Stand-ins for the container objects that messages carry by reference.
struct Tracked {
    explicit Tracked(int* alive) : alive(alive) { ++*alive; }
    ~Tracked() { --*alive; }
    int* alive;
};

// Styled text is carried as whatever type the styled-text property uses.
struct StyledStub {
    int runs = 0;
};

TEST(DVDMessage, ValuesBeyondFiveAreChainedAndFoundByIndex)
{
    auto m = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, 1, 2);
    for (uint32_t i = 0; i < 6; ++i)
        m->appendUInt32Value(100 + i);
    m->appendFloatValue(2.5f);
    EXPECT_EQ(m->getCountValues(), 7);
    EXPECT_EQ(m->chainedValueCount(), 2u);
    for (uint16_t i = 0; i < 6; ++i)
        EXPECT_EQ(m->getUInt32Value(i), 100u + i);
    EXPECT_EQ(m->getValueType(6), eDATATYPE_FLOAT);
    EXPECT_EQ(m->getFloatValue(6), 2.5f);

    AssertionCapture asserts;
    EXPECT_EQ(m->getValueType(7), 0);
    EXPECT_EQ(asserts.count(), 1);

    // Many values: the chain keeps its order.
    auto big = DVDMessage::createDVDMessage(1, 0, 0);
    for (uint64_t i = 0; i < 1000; ++i)
        big->appendUInt64Value(i * 3);
    for (uint16_t i = 0; i < 1000; i += 37)
        EXPECT_EQ(big->getUInt64Value(i), uint64_t(i) * 3);
}

TEST(DVDMessage, GettersAcceptOnlyTheirTypeAndAnswerTheEmptyValue)
{
    auto m = DVDMessage::createDVDMessage(3, 1, 2);
    m->appendUInt64Value(7);
    m->appendNSStringValue(QStringLiteral("Name"));
    m->appendNSRectValue(QRectF(1, 2, 3, 4));
    int x = 0;
    m->appendVoidPointerValue(&x);
    m->appendPointerValue(&x);

    AssertionCapture asserts;
    EXPECT_EQ(m->getUInt32Value(0), 0u); // a UINT64 is no UINT32
    EXPECT_EQ(m->getSInt64Value(0), 0);
    EXPECT_EQ(m->getNSStringValue(0), QString());
    EXPECT_EQ(m->getNSRectValue(1), QRectF(0, 0, 0, 0));
    EXPECT_EQ(m->getVoidPointerValue(4), nullptr); // type 256 is not a character pointer
    EXPECT_EQ(m->getUInt64Value(9), 0u);           // no such value
    EXPECT_EQ(asserts.count(), 6);

    AssertionCapture none;
    EXPECT_EQ(m->getUInt64Value(0), 7u);
    EXPECT_EQ(m->getIDValue(1).toString(), QStringLiteral("Name")); // any object type
    EXPECT_EQ(m->getNSRectValue(2), QRectF(1, 2, 3, 4));
    EXPECT_EQ(m->getValueType(3), eDATATYPE_CHARP);
    EXPECT_EQ(m->getVoidPointerValue(3), &x);
    EXPECT_EQ(m->getPointerValue(3), &x); // any pointer type
    EXPECT_EQ(m->getPointerValue(4), &x);
    EXPECT_EQ(none.count(), 0);
}

TEST(DVDMessage, CloneSharesObjectsAndOutlivesTheOriginal)
{
    int alive = 0;
    auto cause = DVDMessage::createDVDMessage(2, 5, 6);
    DVDMessagePtr clone;
    {
        auto m = DVDMessage::createDVDMessage(4, 6, DVDMakeBroadcastOID(0, 3), cause);
        m->appendIDValue(QVariant::fromValue(std::make_shared<Tracked>(&alive)));
        m->appendSInt16Value(-5);
        m->appendBoolValue(true);
        m->setReceived();
        clone = m->cloneAlloc();
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 1); // the clone keeps the object
    EXPECT_EQ(clone->getMessageType(), 4);
    EXPECT_EQ(clone->getCauseMessage(), cause);
    EXPECT_TRUE(clone->isReceived());
    EXPECT_FALSE(clone->isProcessed());
    EXPECT_EQ(clone->getSInt16Value(1), -5);
    EXPECT_TRUE(clone->getBoolValue(2));
    clone->reset();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(clone->getCountValues(), 0);
    EXPECT_EQ(clone->getCauseMessage(), nullptr);
}

TEST(DVDMessage, FreeingAMessageFreesTheValuesOfItsCauses)
{
    int alive = 0;
    auto question = DVDMessage::createDVDMessage(2, 5, 6);
    question->appendIDValue(QVariant::fromValue(std::make_shared<Tracked>(&alive)));
    auto answer = question->createResponseDVDMessage(4, 6);
    answer->appendIDValue(QVariant::fromValue(std::make_shared<Tracked>(&alive)));
    EXPECT_EQ(alive, 2);
    DVDMessage::freeDVDMessageAndRelease(answer);
    EXPECT_EQ(answer, nullptr);
    EXPECT_EQ(alive, 0); // the question's values too, although the question is still held
    EXPECT_EQ(question->getCountValues(), 0);
}

TEST(DVDMessage, ResponsesAnswerTheAskerAndBroadcastsHaveSerialZero)
{
    auto question = DVDMessage::createDVDMessage(eMESSAGE_FIND_CHILD_BY_ID, 0x10001000001ull, 0x10001000101ull);
    auto answer = question->createResponseDVDMessage(eMESSAGE_PROPERTY_CHANGED, 0x10001000101ull);
    EXPECT_EQ(answer->getMessageTarget(), question->getMessageSource());
    EXPECT_EQ(answer->getCauseMessage(), question);
    EXPECT_FALSE(question->isBroadcastMessage());
    EXPECT_TRUE(DVDMessage::createDVDMessage(4, 1, DVDMakeBroadcastOID(0, 3))->isBroadcastMessage());
    EXPECT_FALSE(DVDMessage::createDVDMessage(4, 1, DVDMakeOID(1, 1, 1))->isBroadcastMessage());

    // A long chain of answers is released without deep recursion.
    DVDMessagePtr chain = DVDMessage::createDVDMessage(1, 0, 0);
    for (int i = 0; i < 200000; ++i)
        chain = chain->createResponseDVDMessage(1, 0);
    chain.reset();
}

TEST(DVDMessage, PropertyHelpersReadTheFirstPropertyOfItsKind)
{
    auto m = DVDMessage::createDVDMessage(eMESSAGE_PROPERTY_CHANGED, 1, DVDMakeBroadcastOID(0, 3));
    m->appendUInt32Value(3);
    m->appendPropertyValue(TestProperty::make(kDVDPropertyKindSingleChoice, 101, QVariant::fromValue(qulonglong(9))));
    m->appendUInt64Value(4);
    m->appendUInt64Value(5);
    EXPECT_EQ(m->getPropertyNameNr(), 101);
    EXPECT_EQ(m->getValueFromChoiceListProperty(), 9u);
    EXPECT_TRUE(m->getBOOLValueFromChoiceListProperty());
    EXPECT_FALSE(m->hasChildPropertyType());
    EXPECT_EQ(DVDMessageClient::getPropertyFromMessage(m.get()), m->getPropertyFromMessage());

    AssertionCapture asserts;
    EXPECT_EQ(m->getValueFromFloatProperty(), 0.0f);          // wrong kind
    EXPECT_EQ(m->getOIDFromChildProperty(), ~DVDOID(0));      // wrong kind: all bits set
    EXPECT_EQ(m->getOldValueFromULIntegerProperty(), 0u);     // value 1 is the property
    EXPECT_EQ(asserts.count(), 3);

    auto child = DVDMessage::createDVDMessage(eMESSAGE_CHILD_ADDED, 1, DVDMakeBroadcastOID(0, 3));
    child->appendUInt32Value(0);
    child->appendUInt64Value(0x10001000105ull);
    child->appendPropertyValue(TestProperty::make(kDVDPropertyKindChild, 0, QVariant::fromValue(qulonglong(0x10001000105ull))));
    EXPECT_TRUE(child->hasChildPropertyType());
    EXPECT_EQ(child->getOIDFromChildProperty(), 0x10001000105ull);
    EXPECT_EQ(child->getOldValueFromULIntegerProperty(), 0x10001000105ull);

    // The client helper only looks at values 0 to 3.
    auto late = DVDMessage::createDVDMessage(1, 0, 0);
    for (int i = 0; i < 4; ++i)
        late->appendUInt32Value(0);
    late->appendPropertyValue(TestProperty::make(4, 1, 0u));
    EXPECT_EQ(DVDMessageClient::getPropertyFromMessage(late.get()), nullptr);
    EXPECT_NE(late->getPropertyFromMessage(), nullptr);
}

TEST(DVDMessageHelper, NotificationUserInfoCarriesEveryValueAndItsType)
{
    int x = 0;
    auto prop = TestProperty::make(kDVDPropertyKindPoint, 0, QPointF(3, 4));
    auto m = DVDMessage::createDVDMessage(eMESSAGE_PROPERTY_CHANGED, 0x10001000101ull, DVDMakeBroadcastOID(0, 3));
    m->appendPropertyValue(prop);
    m->appendSInt32Value(-1);
    m->appendSInt32Value(2);
    m->appendUInt16Value(7);
    m->appendNSRectValue(QRectF(1, 2, 3, 4));
    m->appendCharPointerValue("abc");
    m->appendIDValue(QVariant()); // no object: index left out
    m->appendUInt64Value(42);
    m->appendNSDictionaryValue({{QStringLiteral("k"), 1}});
    m->appendNSAttributedStringValue(QVariant::fromValue(StyledStub{}));
    m->appendVoidPointerValue(&x);

    Platform::Notification note{QStringLiteral("n"), nullptr, DVDMessageHelper::userInfoForMessage(*m)};
    const QVariantMap& info = note.userInfo;
    EXPECT_EQ(info.value(QStringLiteral("DVDMessage")).value<DVDMessagePtr>(), m);
    EXPECT_EQ(info.value(QStringLiteral("MessageTypeKey")).metaType().id(), QMetaType::Int);
    EXPECT_EQ(info.value(QStringLiteral("NotificationSrcKey")).metaType().id(), QMetaType::ULongLong);
    EXPECT_EQ(info.value(QStringLiteral("CountValuesKey")).metaType().id(), QMetaType::UShort);
    EXPECT_EQ(info.value(QStringLiteral("4")).toString(), QStringLiteral("(x:1.000000 y:2.000000 width:3.000000 height:4.000000)"));
    EXPECT_FALSE(info.contains(QStringLiteral("6")));
    EXPECT_EQ(info.value(QStringLiteral("TypesKey")).toMap().size(), 11);

    EXPECT_EQ(DVDMessageHelper::getMessageTypeInNotification(note), eMESSAGE_PROPERTY_CHANGED);
    EXPECT_EQ(DVDMessageHelper::getSourceInNotification(note), 0x10001000101ull);
    EXPECT_EQ(DVDMessageHelper::countValuesInNotification(note), 11);
    EXPECT_EQ(DVDMessageHelper::getPropertyInNotification(note), prop);

    const struct {
        uint16_t index;
        int32_t type;
    } types[] = {{0, 2}, {1, 516}, {2, 516}, {3, 512}, {4, 4}, {5, 257}, {6, 0}, {7, 514}, {8, 9}, {9, 8}, {10, 257}, {11, 0}};
    for (const auto& t : types)
        EXPECT_EQ(DVDMessageHelper::getValueType(t.index, note), t.type) << t.index;

    AssertionCapture asserts;
    EXPECT_EQ(DVDMessageHelper::getSInt32Value(1, note), -1);
    EXPECT_EQ(DVDMessageHelper::getUInt64Value(7, note), 42u);
    EXPECT_EQ(DVDMessageHelper::getPointerValue(10, note), &x);
    EXPECT_EQ(DVDMessageHelper::getValueFromPointPropertyInNotification(note), QPointF(3, 4));
    EXPECT_EQ(DVDMessageHelper::getNSSizeFromPointPropertyInNotification(note), QSizeF(3, 4));
    EXPECT_EQ(DVDMessageHelper::getOldValueFromPointPropertyInNotification(note), QPointF(-1, 2));
    EXPECT_EQ(asserts.count(), 0);
    EXPECT_EQ(DVDMessageHelper::getUInt32Value(1, note), 0u); // recorded as SINT32
    EXPECT_EQ(DVDMessageHelper::getUInt64Value(3, note), 0u);
    EXPECT_EQ(DVDMessageHelper::getOldValueFromULIntegerPropertyInNotification(note), 0u);
    EXPECT_EQ(DVDMessageHelper::getPointerValue(3, note), nullptr);
    EXPECT_EQ(asserts.count(), 4);
}

TEST(DVDMessageHelper, ModelStringsAndBitSetsKeepTheirTypesInNotifications)
{
    auto text = DVDString::createDVDStringNS(QStringLiteral("Menu 1"), 65535, false);
    auto bits = DVDBitset::createDVDBitsetWithBits(0x5);
    auto m = DVDMessage::createDVDMessage(eMESSAGE_PROPERTY_CHANGED, 1, DVDMakeBroadcastOID(0, 3));
    m->appendStringValue(text);
    m->appendBitsetValue(bits);
    m->appendNSStringValue(QStringLiteral("plain"));
    m->appendNSDataValue(QByteArray("\x01\x02", 2));
    m->appendNSArrayValue({1, 2});
    EXPECT_EQ(m->getStringValue(0), text);
    EXPECT_EQ(m->getBitsetValue(1), bits);
    EXPECT_EQ(m->getIDValue(1).value<std::shared_ptr<DVDBitset>>(), bits);

    Platform::Notification note{QStringLiteral("n"), nullptr, DVDMessageHelper::userInfoForMessage(*m)};
    const int32_t expected[] = {eDATATYPE_STRING, eDATATYPE_BITSET, eDATATYPE_NSSTRING, eDATATYPE_NSDATA, eDATATYPE_NSARRAY};
    for (uint16_t i = 0; i < 5; ++i)
        EXPECT_EQ(DVDMessageHelper::getValueType(i, note), expected[i]) << i;
    EXPECT_EQ(note.userInfo.value(QStringLiteral("0")).value<std::shared_ptr<DVDString>>()->getStringValueNS(),
              QStringLiteral("Menu 1"));
}

} // namespace
