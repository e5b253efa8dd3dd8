#include "Runtime/NotificationCenter.h"

#include <gtest/gtest.h>

using namespace Platform;

namespace {

TEST(NotificationCenter, MatchesByNameAndOrObject)
{
    NotificationCenter center;
    int a = 0, b = 0;
    QStringList seen;
    center.addObserver(nullptr, QStringLiteral("Changed"), nullptr, [&](const Notification& n) { seen << "name:" + n.name; });
    center.addObserver(nullptr, QString(), &a, [&](const Notification& n) { seen << "obj-a:" + n.name; });
    center.addObserver(nullptr, QStringLiteral("Changed"), &b, [&](const Notification& n) {
        seen << "both-b:" + n.userInfo.value(QStringLiteral("k")).toString();
    });
    center.postNotification(QStringLiteral("Changed"), &a);
    center.postNotification(QStringLiteral("Other"), &a);
    center.postNotification(QStringLiteral("Changed"), &b, {{QStringLiteral("k"), QStringLiteral("v")}});
    center.postNotification(QStringLiteral("Other"), &b);
    EXPECT_EQ(seen, (QStringList{"name:Changed", "obj-a:Changed", "obj-a:Other", "name:Changed", "both-b:v"}));
}

TEST(NotificationCenter, RemovalByTokenOwnerAndDuringDelivery)
{
    NotificationCenter center;
    int owner = 0;
    int calls = 0;
    NotificationCenter::Token second = 0;
    // The first observer removes the second while the post is under way: the second is not called.
    center.addObserver(&owner, QStringLiteral("N"), nullptr, [&](const Notification&) {
        ++calls;
        center.removeObserver(second);
    });
    second = center.addObserver(nullptr, QStringLiteral("N"), nullptr, [&](const Notification&) { calls += 100; });
    center.postNotification(QStringLiteral("N"));
    EXPECT_EQ(calls, 1);
    center.removeObserver(&owner);
    EXPECT_EQ(center.observerCount(), 0u);
    center.postNotification(QStringLiteral("N"));
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, DisabledCentreDropsPosts)
{
    NotificationCenter center;
    int calls = 0;
    center.addObserver(nullptr, QString(), nullptr, [&](const Notification&) { ++calls; });
    center.setEnabled(false);
    center.postNotification(QStringLiteral("N"));
    center.setEnabled(true);
    center.postNotification(QStringLiteral("N"));
    EXPECT_EQ(calls, 1);
}

} // namespace
