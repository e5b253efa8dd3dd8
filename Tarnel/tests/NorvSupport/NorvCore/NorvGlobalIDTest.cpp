#include "NorvSupport/NorvCore/NorvGlobalID.h"

#include <QSet>
#include <ctime>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(NorvGlobalID, LayoutFromUserProcessSequenceClockAndHost)
{
    const uint32_t before = uint32_t(time(nullptr) - 978307200);
    const NorvGlobalID id;
    const uint32_t after = uint32_t(time(nullptr) - 978307200);
    const auto& b = id.bytes();
    EXPECT_EQ(b[0], uint8_t(getuid()));
    EXPECT_EQ(b[1], uint8_t(getpid()));
    EXPECT_EQ(b[8], uint8_t(getuid() >> 8));
    const uint32_t t = (uint32_t(b[4]) << 24) | (uint32_t(b[5]) << 16) | (uint32_t(b[6]) << 8) | b[7];
    EXPECT_GE(t, before);
    EXPECT_LE(t, after + 1);
    const uint32_t host = uint32_t(gethostid());
    if (host != 0 && host != 0x7F000001u) {
        EXPECT_EQ(b[9], uint8_t(host >> 16));
        EXPECT_EQ(b[10], uint8_t(host >> 8));
        EXPECT_EQ(b[11], uint8_t(host));
    }
    const QString hex = id.hexString();
    EXPECT_EQ(hex.size(), 24);
    EXPECT_EQ(hex, hex.toUpper());
}

TEST(NorvGlobalID, NeverRepeatsWithinOneSecond)
{
    NorvGlobalID::_setClockForTesting(700000000u);
    const NorvGlobalID first;
    const NorvGlobalID second;
    // Only the sequence bytes differ.
    for (int i : {0, 1, 4, 5, 6, 7, 8, 9, 10, 11})
        EXPECT_EQ(first.bytes()[i], second.bytes()[i]) << i;
    EXPECT_NE(first, second);

    QSet<QString> seen;
    uint32_t lastTime = 0;
    for (int i = 0; i < 70000; ++i) {
        const NorvGlobalID id;
        ASSERT_FALSE(seen.contains(id.hexString()));
        seen.insert(id.hexString());
        const auto& b = id.bytes();
        lastTime = (uint32_t(b[4]) << 24) | (uint32_t(b[5]) << 16) | (uint32_t(b[6]) << 8) | b[7];
    }
    EXPECT_EQ(lastTime, 700000001u); // the burst borrowed the next second
    NorvGlobalID::_setClockForTesting(std::nullopt);
}

TEST(NorvGlobalID, TextFormRoundTrips)
{
    const NorvGlobalID id;
    const auto back = NorvGlobalID::initWithHexString(id.hexString());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, id);
    EXPECT_EQ(back->hash(), id.hash());
    EXPECT_EQ(*NorvGlobalID::initWithHexString(id.hexString().toLower()), id);
    EXPECT_FALSE(NorvGlobalID::initWithHexString(QString(23, u'0')));
    EXPECT_FALSE(NorvGlobalID::initWithHexString(QString(25, u'0')));
    EXPECT_FALSE(NorvGlobalID::initWithHexString(QString()));

    const auto known = NorvGlobalID::initWithHexString("0A0B0C0D0E0F101112131415");
    EXPECT_EQ(known->bytes()[0], 0x0A);
    EXPECT_EQ(known->hexString(), "0A0B0C0D0E0F101112131415");
    EXPECT_EQ(known->hash(), 0x0D0C0B0Au ^ 0x11100F0Eu ^ 0x15141312u);
    // Letters beyond F count on (G is 16) and other characters as 0, as the parser always did.
    EXPECT_EQ(NorvGlobalID::initWithHexString("G0" + QString(22, u'0'))->bytes()[0], 0x00);
    EXPECT_EQ(NorvGlobalID::initWithHexString("0G" + QString(22, u'0'))->bytes()[0], 0x10);
    EXPECT_EQ(NorvGlobalID::initWithHexString("-1" + QString(22, u'0'))->bytes()[0], 0x01);
}

} // namespace
