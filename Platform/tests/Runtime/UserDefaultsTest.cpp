#include "Runtime/NotificationCenter.h"
#include "Runtime/PropertyList.h"
#include "Runtime/UserDefaults.h"

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace Platform;

namespace {

TEST(UserDefaults, UserValuesOverRegisteredDefaultsAndPersist)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Vantaro/Vantaro.plist"));
    {
        UserDefaults d(path);
        d.registerDefaults({{QStringLiteral("Level"), 3}, {QStringLiteral("Name"), QStringLiteral("factory")}});
        EXPECT_EQ(d.integerForKey(QStringLiteral("Level")), 3);
        EXPECT_FALSE(d.hasUserValue(QStringLiteral("Level")));
        d.setInteger(7, QStringLiteral("Level"));
        d.setObject(QVariantList{QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("Recent"));
        d.setObject(QVariantMap{{QStringLiteral("x"), 1}}, QStringLiteral("Dict"));
        EXPECT_EQ(d.integerForKey(QStringLiteral("Level")), 7);
        EXPECT_TRUE(d.synchronize());
    }
    UserDefaults again(path);
    EXPECT_EQ(again.integerForKey(QStringLiteral("Level")), 7);
    EXPECT_EQ(again.stringArrayForKey(QStringLiteral("Recent")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(again.dictionaryForKey(QStringLiteral("Dict")).value(QStringLiteral("x")).toInt(), 1);
    // Registered defaults are not stored: a fresh store does not know "Name".
    EXPECT_TRUE(again.stringForKey(QStringLiteral("Name")).isEmpty());
    again.removeObjectForKey(QStringLiteral("Level"));
    EXPECT_FALSE(again.hasValue(QStringLiteral("Level")));
}

TEST(UserDefaults, TypedGettersConvertLikeThePlatform)
{
    QTemporaryDir dir;
    UserDefaults d(dir.filePath(QStringLiteral("d.plist")));
    d.registerDefaults({{QStringLiteral("yes"), QStringLiteral("yEs")},
                        {QStringLiteral("no"), QStringLiteral("NO")},
                        {QStringLiteral("num"), QStringLiteral("12")},
                        {QStringLiteral("real"), 2.75},
                        {QStringLiteral("flag"), true},
                        {QStringLiteral("list"), QVariantList{1, QStringLiteral("x")}}});
    EXPECT_TRUE(d.boolForKey(QStringLiteral("yes")));
    EXPECT_FALSE(d.boolForKey(QStringLiteral("no")));
    EXPECT_TRUE(d.boolForKey(QStringLiteral("num")));
    EXPECT_FALSE(d.boolForKey(QStringLiteral("missing")));
    EXPECT_EQ(d.integerForKey(QStringLiteral("num")), 12);
    EXPECT_EQ(d.integerForKey(QStringLiteral("real")), 2);
    EXPECT_EQ(d.integerForKey(QStringLiteral("flag")), 1);
    EXPECT_EQ(d.integerForKey(QStringLiteral("missing")), 0);
    EXPECT_EQ(d.stringForKey(QStringLiteral("num")), QStringLiteral("12"));
    EXPECT_TRUE(d.stringForKey(QStringLiteral("list")).isEmpty());
    EXPECT_TRUE(d.dictionaryForKey(QStringLiteral("list")).isEmpty());
    EXPECT_TRUE(d.stringArrayForKey(QStringLiteral("list")).isEmpty()); // not all strings
}

TEST(UserDefaults, DamagedFileIsSetAsideNotLost)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d.plist"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\"?><plist><dict><key>broken");
    }
    UserDefaults d(path);
    EXPECT_EQ(d.integerForKey(QStringLiteral("anything")), 0);
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".damaged")));
    d.setInteger(1, QStringLiteral("k"));
    EXPECT_TRUE(d.synchronize());
    EXPECT_TRUE(readPropertyListFile(path).has_value());
}

TEST(UserDefaults, ChangesPostANotificationNamingTheKey)
{
    QTemporaryDir dir;
    UserDefaults d(dir.filePath(QStringLiteral("d.plist")));
    QStringList keys;
    auto token = NotificationCenter::defaultCenter().addObserver(
        nullptr, kUserDefaultsDidChangeNotification, &d,
        [&](const Notification& n) { keys << n.userInfo.value(QStringLiteral("key")).toString(); });
    d.setBool(true, QStringLiteral("A"));
    d.removeObjectForKey(QStringLiteral("A"));
    d.removeObjectForKey(QStringLiteral("A")); // nothing to remove: no notification
    token.reset();
    EXPECT_EQ(keys, (QStringList{QStringLiteral("A"), QStringLiteral("A")}));
}

TEST(UserDefaults, ReadersOnWorkerThreadsWhileTheMainThreadWrites)
{
    QTemporaryDir dir;
    UserDefaults d(dir.filePath(QStringLiteral("d.plist")));
    std::atomic<bool> stop{false};
    std::atomic<long> bad{0};
    std::thread reader([&] {
        while (!stop) {
            const qint64 v = d.integerForKey(QStringLiteral("Counter"));
            if (v < 0 || v > 2000)
                ++bad;
        }
    });
    for (int i = 0; i <= 2000; ++i)
        d.setInteger(i, QStringLiteral("Counter"));
    stop = true;
    reader.join();
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(d.integerForKey(QStringLiteral("Counter")), 2000);
}

TEST(UserDefaults, StandardStoreLivesUnderTheConfigFolder)
{
    const QString folder = UserDefaults::configFolder();
    EXPECT_TRUE(folder.endsWith(QStringLiteral("/Vantaro")));
    EXPECT_EQ(UserDefaults::standard().filePath(), folder + QStringLiteral("/Vantaro.plist"));
}

} // namespace
