#include "DataObjects/Tools/DVDNotifyHashList.h"

#include "../ModelTestSupport.h"

#include <QString>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Registry = DVDNotifyHashList;
using Object = Registry::Object;

struct Label {
    explicit Label(QString t) : text(std::move(t)) {}
    QString text;
};

Object label(const char* text) { return std::make_shared<Label>(QString::fromUtf8(text)); }
QString textOf(const Object& o) { return o ? static_cast<Label*>(o.get())->text : QString(); }

// Records which registrations were called, by their parameter's label.
struct Listener {
    QStringList called;
    bool answer = true;
    bool notify(const Object& message, const Object& parameter)
    {
        called << textOf(parameter) + QLatin1Char('/') + textOf(message);
        return answer;
    }
    bool filterYes(const Object&, const Object&) { return true; }
    bool filterNo(const Object&, const Object&) { return false; }
    bool filterByParameter(const Object&, const Object& parameter) { return textOf(parameter) == QLatin1String("pass"); }
    // Shapes that are not callbacks.
    void returnsNothing(const Object&, const Object&) {}
    bool takesOne(const Object&) { return true; }
    int returnsInt(const Object&, const Object&) { return 1; }
};

} // namespace

TEST(DVDNotifyHashList, ExactKeysAndWildcards)
{
    Registry registry(4, 3);
    Listener l;
    registry.addItem(5, 7, &l, &Listener::notify, label("r57"));
    registry.addItem(0, 7, &l, &Listener::notify, label("r07"));
    registry.addItem(5, 0, &l, &Listener::notify, label("r50"));
    {
        AssertionCapture capture;
        registry.addItem(0, 0, &l, &Listener::notify, label("r00")); // reported, registered, never called
        EXPECT_EQ(capture.count(), 1);
    }
    EXPECT_EQ(registry.registrationCount(), 4u);

    struct Case {
        uint64_t key1, key2;
        QStringList expected;
    } cases[] = {
        {5, 7, {QStringLiteral("r57/m"), QStringLiteral("r07/m"), QStringLiteral("r50/m")}},
        {5, 8, {QStringLiteral("r50/m")}},
        {5 + 4, 7, {QStringLiteral("r07/m")}}, // same bucket as 5, but not key 5
        {6, 7, {QStringLiteral("r07/m")}},
        {1, 1, {}},
    };
    for (const Case& c : cases) {
        l.called.clear();
        const bool answer = registry.notifyItems(label("m"), c.key1, c.key2);
        EXPECT_EQ(l.called, c.expected) << c.key1 << "," << c.key2;
        EXPECT_EQ(answer, !c.expected.isEmpty());
    }

    l.called.clear();
    EXPECT_FALSE(registry.notifyItems(label("m"), 0, 7));
    EXPECT_FALSE(registry.notifyItems(label("m"), 5, 0));
    EXPECT_TRUE(l.called.isEmpty());
}

TEST(DVDNotifyHashList, FiltersAndAnswers)
{
    Registry registry(8, 8);
    Listener yes, no;
    no.answer = false;
    registry.addItem(1, 1, &yes, &Listener::filterNo, label("f"), &yes, &Listener::notify, label("blocked"));
    EXPECT_FALSE(registry.notifyItems(label("m"), 1, 1));
    EXPECT_TRUE(yes.called.isEmpty());

    registry.addItem(2, 2, &no, &Listener::filterYes, nullptr, &no, &Listener::notify, label("quiet"));
    EXPECT_FALSE(registry.notifyItems(label("m"), 2, 2)); // called, but answered NO
    EXPECT_EQ(no.called, QStringList{QStringLiteral("quiet/m")});

    registry.addItem(2, 2, &yes, &Listener::notify, label("loud"));
    EXPECT_TRUE(registry.notifyItems(label("m"), 2, 2)); // ORed over all callbacks

    // The filter sees its own parameter.
    Listener f;
    registry.addItem(3, 3, &f, &Listener::filterByParameter, label("pass"), &f, &Listener::notify, label("a"));
    registry.addItem(3, 3, &f, &Listener::filterByParameter, label("stop"), &f, &Listener::notify, label("b"));
    registry.notifyItems(label("m"), 3, 3);
    EXPECT_EQ(f.called, QStringList{QStringLiteral("a/m")});

    // A filter of the wrong shape is left out: the registration is called unfiltered.
    Listener g;
    registry.addItem(4, 4, &g, &Listener::returnsNothing, nullptr, &g, &Listener::notify, label("unfiltered"));
    registry.notifyItems(label("m"), 4, 4);
    EXPECT_EQ(g.called, QStringList{QStringLiteral("unfiltered/m")});
}

TEST(DVDNotifyHashList, CallbacksOfTheWrongShapeAreDropped)
{
    Registry registry(4, 4);
    Listener l;
    registry.addItem(1, 1, &l, &Listener::returnsNothing, nullptr);
    registry.addItem(1, 1, &l, &Listener::takesOne, nullptr);
    registry.addItem(1, 1, &l, &Listener::returnsInt, nullptr);
    registry.addItem(1, 1, static_cast<Listener*>(nullptr), &Listener::notify, nullptr);
    bool (Listener::*none)(const Object&, const Object&) = nullptr;
    registry.addItem(1, 1, &l, none, nullptr);
    EXPECT_EQ(registry.registrationCount(), 0u);
    EXPECT_FALSE(registry.notifyItems(label("m"), 1, 1));
}

TEST(DVDNotifyHashList, RemovalByKeys)
{
    struct Case {
        uint64_t key1, key2;
        QStringList remaining;
    } cases[] = {
        {5, 7, {QStringLiteral("58"), QStringLiteral("67")}},
        {5, 0, {QStringLiteral("07"), QStringLiteral("67")}},
        {0, 7, {QStringLiteral("50"), QStringLiteral("58")}},
        {0, 0, {}},
    };
    for (const Case& c : cases) {
        Registry registry(4, 4);
        Listener l;
        registry.addItem(5, 7, &l, &Listener::notify, label("57"));
        registry.addItem(5, 8, &l, &Listener::notify, label("58"));
        registry.addItem(5, 0, &l, &Listener::notify, label("50"));
        registry.addItem(0, 7, &l, &Listener::notify, label("07"));
        registry.addItem(6, 7, &l, &Listener::notify, label("67"));
        registry.removeItems(c.key1, c.key2);
        // Find what is left by notifying every pair that could reach a registration.
        l.called.clear();
        for (uint64_t k1 : {5u, 6u})
            for (uint64_t k2 : {7u, 8u})
                registry.notifyItems(label("m"), k1, k2);
        QStringList left;
        for (const QString& call : l.called) {
            const QString name = call.section(QLatin1Char('/'), 0, 0);
            if (!left.contains(name))
                left << name;
        }
        left.sort();
        QStringList expected = c.remaining;
        expected.sort();
        EXPECT_EQ(left, expected) << c.key1 << "," << c.key2;
        EXPECT_EQ(registry.registrationCount(), size_t(c.remaining.size()));
    }
}

TEST(DVDNotifyHashList, ParametersLiveAsLongAsTheRegistration)
{
    Listener l;
    Object parameter = label("p");
    std::weak_ptr<void> watch = parameter;
    {
        Registry registry(2, 2);
        registry.addItem(1, 1, &l, &Listener::notify, std::move(parameter));
        EXPECT_FALSE(watch.expired());
        registry.removeItems(1, 1);
        EXPECT_TRUE(watch.expired());
        Object again = label("q");
        watch = again;
        registry.addItem(1, 1, &l, &Listener::notify, std::move(again));
    }
    EXPECT_TRUE(watch.expired());
}

TEST(DVDNotifyHashList, CallbacksCannotChangeTheRegistryWhileNotifying)
{
    Registry registry(2, 2);
    struct Remover {
        Registry* registry;
        bool notify(const Object&, const Object&)
        {
            registry->removeItems(0, 0);
            return true;
        }
    } remover{&registry};
    registry.addItem(1, 1, &remover, &Remover::notify, nullptr);
    AssertionCapture capture;
    EXPECT_TRUE(registry.notifyItems(nullptr, 1, 1));
    EXPECT_EQ(capture.count(), 1);
    EXPECT_EQ(registry.registrationCount(), 1u);
}
