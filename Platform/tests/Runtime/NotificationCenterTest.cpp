#include "Runtime/NotificationCenter.h"

#include "Runtime/RegistrationCheck.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Platform;

namespace {

TEST(NotificationCenter, MatchesByNameAndOrObject)
{
    NotificationCenter center;
    int a = 0, b = 0;
    QStringList seen;
    ObserverGroup observers(&seen);
    observers.add(center, QStringLiteral("Changed"), nullptr, [&](const Notification& n) { seen << "name:" + n.name; });
    observers.add(center, QString(), &a, [&](const Notification& n) { seen << "obj-a:" + n.name; });
    observers.add(center, QStringLiteral("Changed"), &b,
                  [&](const Notification& n) { seen << "both-b:" + n.userInfo.value(QStringLiteral("k")).toString(); });
    center.postNotification(QStringLiteral("Changed"), &a);
    center.postNotification(QStringLiteral("Other"), &a);
    center.postNotification(QStringLiteral("Changed"), &b, {{QStringLiteral("k"), QStringLiteral("v")}});
    center.postNotification(QStringLiteral("Other"), &b);
    EXPECT_EQ(seen, (QStringList{"name:Changed", "obj-a:Changed", "obj-a:Other", "name:Changed", "both-b:v"}));
}

// Every kind of registration a post reaches (its name and object, its name from any object, any name
// from its object, everything) is called in the order the registrations were made, whichever kinds
// they are; one that ended in between is left out and the others keep their order. Posts without an
// object or with an empty name reach only what matches them.
TEST(NotificationCenter, ReceiversOfEveryKindAreCalledInTheOrderTheyRegistered)
{
    NotificationCenter center;
    int source = 0;
    QStringList seen;
    std::vector<ObserverToken> tokens;
    const auto add = [&](const QString& name, const void* object, const QString& label) {
        tokens.push_back(center.addObserver(nullptr, name, object, [&seen, label](const Notification&) { seen << label; }));
    };
    const QString changed = QStringLiteral("Changed");
    for (int round = 0; round < 3; ++round) {
        add(QString(), nullptr, QStringLiteral("all%1").arg(round));
        add(changed, &source, QStringLiteral("both%1").arg(round));
        add(QString(), &source, QStringLiteral("object%1").arg(round));
        add(changed, nullptr, QStringLiteral("name%1").arg(round));
        add(QStringLiteral("Other"), &source, QStringLiteral("other%1").arg(round));
    }
    tokens[6] = ObserverToken(); // round 1's "both"
    center.postNotification(changed, &source);
    EXPECT_EQ(seen.join(u' '), QStringLiteral("all0 both0 object0 name0 all1 object1 name1 all2 both2 object2 name2"));
    seen.clear();
    center.postNotification(changed);
    EXPECT_EQ(seen.join(u' '), QStringLiteral("all0 name0 all1 name1 all2 name2"));
    seen.clear();
    center.postNotification(QString(), &source);
    EXPECT_EQ(seen.join(u' '), QStringLiteral("all0 object0 all1 object1 all2 object2"));
    EXPECT_EQ(center.observerCount(), 14u);
    tokens.clear();
    EXPECT_EQ(center.observerCount(), 0u);
    EXPECT_FALSE(center.hasObserver(changed, &source));
}

// Whether a post would reach someone: by name and object as the post matches them, and never while
// the centre is disabled or after the registration ended.
TEST(NotificationCenter, HasObserverAnswersWhetherAPostWouldReachOne)
{
    NotificationCenter center;
    int source = 0, other = 0;
    EXPECT_FALSE(center.hasObserver(QStringLiteral("A"), &source));
    {
        ObserverToken named = center.addObserver(nullptr, QStringLiteral("A"), &source, [](const Notification&) {});
        EXPECT_TRUE(center.hasObserver(QStringLiteral("A"), &source));
        EXPECT_FALSE(center.hasObserver(QStringLiteral("A"), &other)) << "another object";
        EXPECT_FALSE(center.hasObserver(QStringLiteral("B"), &source)) << "another name";
        center.setEnabled(false);
        EXPECT_FALSE(center.hasObserver(QStringLiteral("A"), &source)) << "disabled";
        center.setEnabled(true);
    }
    EXPECT_FALSE(center.hasObserver(QStringLiteral("A"), &source)) << "the token ended";
    ObserverToken any = center.addObserver(nullptr, QString(), nullptr, [](const Notification&) {});
    EXPECT_TRUE(center.hasObserver(QStringLiteral("B"), &other)) << "every name from every object";
}

TEST(NotificationCenter, RegistrationsEndWithTheirTokenOrGroup)
{
    NotificationCenter center;
    int calls = 0;
    {
        ObserverToken token =
            center.addObserver(nullptr, QStringLiteral("N"), nullptr, [&](const Notification&) { ++calls; });
        ObserverToken moved = std::move(token);
        EXPECT_FALSE(token.isActive());
        center.postNotification(QStringLiteral("N"));
        EXPECT_EQ(calls, 1);
        ObserverToken other =
            center.addObserver(nullptr, QStringLiteral("N"), nullptr, [&](const Notification&) { calls += 10; });
        moved = std::move(other); // the first registration ends here
        center.postNotification(QStringLiteral("N"));
        EXPECT_EQ(calls, 11);
    }
    EXPECT_EQ(center.observerCount(), 0u);
    {
        int owner = 0;
        ObserverGroup group(&owner);
        group.add(center, QStringLiteral("N"), &owner, [&](const Notification&) { ++calls; });
        group.add(center, QStringLiteral("M"), nullptr, [&](const Notification&) { ++calls; });
        group.add(
            center, QStringLiteral("N"), nullptr, [&](const Notification&) { ++calls; }, QStringLiteral("tag"));
        EXPECT_EQ(center.observerCount(), 3u);
        group.removeTagged(QStringLiteral("tag"));
        group.remove(QStringLiteral("N"), &owner);
        EXPECT_EQ(group.count(), 1u);
        EXPECT_EQ(center.observerCount(), 1u);
    }
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST(NotificationCenter, RemovalDuringDelivery)
{
    NotificationCenter center;
    int calls = 0;
    int owner = 0;
    ObserverGroup first(&owner), second(&owner);
    // The first observer ends the second while the post is under way, and then itself: the second is not
    // called, and the running handler finishes.
    first.add(center, QStringLiteral("N"), nullptr, [&](const Notification&) {
        ++calls;
        second.clear();
        first.clear();
        ++calls;
    });
    second.add(center, QStringLiteral("N"), nullptr, [&](const Notification&) { calls += 100; });
    center.postNotification(QStringLiteral("N"));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST(NotificationCenter, AnObjectThatGoesTakesItsRegistrationsAlong)
{
    NotificationCenter center;
    int calls = 0;
    auto source = std::make_unique<int>(0);
    const void* address = source.get();
    ObserverGroup observers(&calls);
    observers.add(center, QStringLiteral("N"), address, [&](const Notification&) { ++calls; });
    observers.add(center, QStringLiteral("N"), nullptr, [&](const Notification&) { calls += 10; });
    center.forgetObject(address);
    source.reset();
    // A post naming the old address (as a new object there would) reaches only the untargeted observer.
    center.postNotification(QStringLiteral("N"), address);
    EXPECT_EQ(calls, 10);
    EXPECT_EQ(center.observerCount(), 1u);
    observers.clear(); // the ended registration's token ends quietly
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST(NotificationCenter, DisabledCentreDropsPosts)
{
    NotificationCenter center;
    int calls = 0;
    ObserverToken token = center.addObserver(nullptr, QString(), nullptr, [&](const Notification&) { ++calls; });
    center.setEnabled(false);
    center.postNotification(QStringLiteral("N"));
    center.setEnabled(true);
    center.postNotification(QStringLiteral("N"));
    EXPECT_EQ(calls, 1);
}

// The observer named at registration is held by the registration check until the registration ends.
TEST(NotificationCenter, TheObserverIsHeldWhileRegistered)
{
    if (!RegistrationCheck::isActive())
        GTEST_SKIP() << "the registration check runs in the sanitizer build";
    NotificationCenter center;
    struct Observer {
        char bytes[64];
    };
    auto observer = std::make_unique<Observer>();
    {
        ObserverGroup group(observer.get() + 0);
        group.add(center, QStringLiteral("N"), nullptr, [](const Notification&) {});
        EXPECT_EQ(RegistrationCheck::heldWithin(observer.get(), sizeof(Observer)), 1u);
    }
    EXPECT_EQ(RegistrationCheck::heldWithin(observer.get(), sizeof(Observer)), 0u);
}

using NotificationCenterDeathTest = ::testing::Test;

// An object freed while it is still registered stops the program, naming the registration.
TEST(NotificationCenterDeathTest, FreeingARegisteredObserverStopsTheProgram)
{
    if (!RegistrationCheck::isActive())
        GTEST_SKIP() << "the registration check runs in the sanitizer build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            struct Observer {
                int value = 0;
                ObserverToken token;
            };
            auto* observer = new Observer;
            // A registration kept apart from its observer, as the faulty code did.
            static ObserverToken* kept = new ObserverToken(NotificationCenter::defaultCenter().addObserver(
                &observer->value, QStringLiteral("LeftBehind"), nullptr, [](const Notification&) {}));
            (void)kept;
            delete observer;
        },
        "freed while it is still registered as a notification observer \\(LeftBehind\\)");
}

} // namespace
