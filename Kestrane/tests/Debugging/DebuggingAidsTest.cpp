// The debugging notification centre's statistics and reports, and the model message tracer.
#include "Debugging/VEZIMessageTracer.h"
#include "Debugging/_NotificationCenter.h"

#include "DataObjects/DVDMessage.h"
#include "DataObjects/adapter/DVDLanguageInterface.h"
#include "NorvSupport/NorvInterface/NorvActionObserver.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "NorvSupport/NorvInterface/NorvWindowController.h"
#include "Runtime/Log.h"
#include "Runtime/UserDefaults.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include "WorkspaceTestSupport.h"
#include <gtest/gtest.h>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// A centre of its own whose registrations feed the debugging statistics; the statistics start
// empty for each test.
class NotificationStatsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& stats = _NotificationCenter::defaultCenter();
        stats._subclassData().setNameRegex(QString());
        center.setRegistrationWatcher(&stats);
        // Names of their own so that other tests' registrations do not show.
        stats._subclassData().stats() = _NotificationCenterStats();
        stats.mark();
    }
    void TearDown() override
    {
        center.setRegistrationWatcher(nullptr);
        _NotificationCenter::defaultCenter()._subclassData().setNameRegex(QString());
    }
    _NotificationCenterStats& stats() { return _NotificationCenter::defaultCenter()._subclassData().stats(); }
    QString report()
    {
        CaptureStdout();
        _NotificationCenter::defaultCenter().report();
        return QString::fromStdString(GetCapturedStdout());
    }
    QString reportSinceMark()
    {
        CaptureStdout();
        _NotificationCenter::defaultCenter().reportSinceMark();
        return QString::fromStdString(GetCapturedStdout());
    }
    Platform::NotificationCenter center;
    int observer = 0, objectA = 0, objectB = 0;
};

TEST_F(NotificationStatsTest, CountsObserversPerNameAndEveryAddition)
{
    auto observerObservation = center.addObserver(&observer, "NameOne", &objectA, [](const Platform::Notification&) {});
    auto observerObservation2 =
        center.addObserver(&observer, "NameOne", &objectB, [](const Platform::Notification&) {});
    EXPECT_EQ(stats().observerCountForName("NameOne"), 1);
    EXPECT_EQ(stats().totalAdds(), 2u);

    int second = 0;
    auto token = center.addObserver(&second, "NameOne", nullptr, [](const Platform::Notification&) {});
    auto secondObservation = center.addObserver(&second, "NameTwo", nullptr, [](const Platform::Notification&) {});
    EXPECT_EQ(stats().observerCountForName("NameOne"), 2);
    EXPECT_EQ(report(), "    NameOne 2\n    NameTwo 1\nTotal Adds: 4\n\n");

    // Ending one object's registration keeps the observer while it watches the other.
    observerObservation.reset();
    EXPECT_EQ(stats().observerCountForName("NameOne"), 2);
    token.reset();
    EXPECT_EQ(stats().observerCountForName("NameOne"), 1);
    observerObservation2.reset();
    EXPECT_EQ(stats().observerCountForName("NameOne"), 0);
    EXPECT_EQ(stats().observerCountForName("NameTwo"), 1);
    EXPECT_EQ(stats().totalAdds(), 4u);
    EXPECT_EQ(_NotificationCenter::_messageFreeKeyForObject(nullptr), "0");
    EXPECT_EQ(_NotificationCenter::_messageFreeKeyForObject(reinterpret_cast<void*>(0xAbC0)), "abc0");
}

TEST_F(NotificationStatsTest, ReportsTheChangeSinceTheMark)
{
    auto observerObservation = center.addObserver(&observer, "Kept", nullptr, [](const Platform::Notification&) {});
    auto objectAObservation = center.addObserver(&objectA, "Dropped", nullptr, [](const Platform::Notification&) {});
    _NotificationCenter::defaultCenter().mark();
    EXPECT_EQ(reportSinceMark(), "") << "nothing changed since the mark";

    auto objectBObservation = center.addObserver(&objectB, "Kept", nullptr, [](const Platform::Notification&) {});
    auto objectBObservation2 = center.addObserver(&objectB, "Added", nullptr, [](const Platform::Notification&) {});
    objectAObservation.reset();
    EXPECT_EQ(reportSinceMark(), "    Added +1 (1)\n    Dropped -1 (0)\n    Kept +1 (2)\n");
    // A mark after the changes makes the next report empty again; actions do the same.
    _NotificationCenter::defaultCenter().didSendAction("someAction:");
    EXPECT_EQ(reportSinceMark(), "");
}

TEST_F(NotificationStatsTest, TheNameFilterMatchesInAnyCase)
{
    auto& data = _NotificationCenter::defaultCenter()._subclassData();
    ASSERT_TRUE(data.setNameRegex("^VEZI"));
    Platform::ObserverGroup observers(&observer);
    for (const char* name : {"VEZISelectionDidChange", "veziLowerCase", "QAVTabModuleDidActivate"})
        observers.add(center, name, nullptr, [](const Platform::Notification&) {});
    EXPECT_EQ(report(), "    VEZISelectionDidChange 1\n    veziLowerCase 1\nTotal Adds: 3\n\n");

    // Registrations are logged through the filter.
    QStringList logged;
    const auto old = Platform::setLogSink([&](const QString& line) { logged << line; });
    _NotificationCenter::setLogMethods(true);
    auto objectAObservation = center.addObserver(&objectA, "VEZIThing", nullptr, [](const Platform::Notification&) {});
    auto objectAObservation2 =
        center.addObserver(&objectA, "OtherThing", nullptr, [](const Platform::Notification&) {});
    _NotificationCenter::setLogMethods(false);
    Platform::setLogSink(old);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith("addObserver:")) << logged[0].toStdString();
    EXPECT_TRUE(logged[0].contains("name:VEZIThing object:0"));
}

TEST_F(NotificationStatsTest, AFilterThatDoesNotCompileIsReportedOnceAndFiltersNothing)
{
    auto& defaults = Platform::UserDefaults::standard();
    defaults.setString("(unclosed", "_NotificationCenter.nameRegex");
    QStringList logged;
    const auto old = Platform::setLogSink([&](const QString& line) { logged << line; });
    std::unique_ptr<_NotificationCenterSubclassData> data;
    EXPECT_NO_THROW(data = std::make_unique<_NotificationCenterSubclassData>());
    Platform::setLogSink(old);
    defaults.removeObjectForKey("_NotificationCenter.nameRegex");
    EXPECT_FALSE(data->hasNameRegex());
    EXPECT_TRUE(data->nameMatches("Anything"));
    EXPECT_EQ(logged.filter("does not compile").size(), 1) << logged.join('\n').toStdString();
}

TEST(NorvActionObserver, HearsEveryActionThatWasDelivered)
{
    // What "_NotificationCenter.reportActions" hooks: a report after each action sent.
    TestPane pane;
    NorvWindowController window(&pane);
    QStringList heard;
    const auto old = NorvSetActionObserver([&](const QString& action) { heard << action; });
    EXPECT_TRUE(NorvSendAction(QStringLiteral("testAction:"), nullptr, window.window()));
    EXPECT_FALSE(NorvSendAction(QStringLiteral("noSuchAction:"), nullptr, window.window()));
    NorvSetActionObserver(old);
    EXPECT_TRUE(NorvSendAction(QStringLiteral("testAction:"), nullptr, window.window()));
    EXPECT_EQ(heard, QStringList{"testAction:"});
    EXPECT_EQ(pane.performed, 2);
}

// ---- Message tracer ----

TEST(VEZIMessageTracer, NamesTheHundredAndOneMessageTypes)
{
    const std::pair<int32_t, const char*> names[] = {
        {0, "eMESSAGE_NONE"},           {4, "eMESSAGE_PROPERTY_CHANGED"},
        {206, "eMESSAGE_CHILD_ADDED"},  {1554, "eMESSAGE_PASTE_CHILD"},
        {3400, "eMESSAGE_START_COMPLEX_CHANGE"}, {2304, "eMESSAGE_SHOW_MISSING_FILES"},
        {7, "eMESSAGE"},                {-1, "eMESSAGE"},
    };
    for (const auto& [type, name] : names)
        EXPECT_EQ(VEZIMessageTracer::stringForMessageType(type), name) << type;
    int known = 0;
    for (int32_t type = 0; type <= 4000; ++type)
        known += VEZIMessageTracer::stringForMessageType(type) != "eMESSAGE";
    EXPECT_EQ(known, 101);
}

TEST(VEZIMessageTracer, WritesOneLinePerTracedMessage)
{
    const auto& dispatcher = DVDMessageDispatcher::sharedInstance();
    VEZIMessageTracer tracer;
    tracer.traceMessageType(4);
    const DVDOID unresolved = DVDMakeOID(0, 8, 0x7777);
    auto traced = DVDMessage::createDVDMessage(4, 0, unresolved);
    auto skipped = DVDMessage::createDVDMessage(206, 0, unresolved);
    CaptureStdout();
    tracer.willSendMessage(dispatcher.get(), traced.get());
    tracer.willSendMessage(dispatcher.get(), skipped.get());
    tracer.willSendMessage(dispatcher.get(), traced.get());
    const QStringList lines = QString::fromStdString(GetCapturedStdout()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    const QString target = QStringLiteral("nil:%1").arg(quint64(unresolved));
    const QRegularExpression format(QStringLiteral("^(\\d{6}) 0 %1\\.eMESSAGE_PROPERTY_CHANGED$").arg(target));
    const auto first = format.match(lines[0]);
    const auto second = format.match(lines[1]);
    ASSERT_TRUE(first.hasMatch()) << lines[0].toStdString();
    ASSERT_TRUE(second.hasMatch()) << lines[1].toStdString();
    // The untraced message was counted: the numbers show a gap.
    EXPECT_EQ(second.captured(1).toInt() - first.captured(1).toInt(), 2);
    EXPECT_EQ(VEZIMessageTracer::stringForOid(0, dispatcher.get()), "0");
}

class TracedRunTest : public WorkspaceFixture {};

TEST_F(TracedRunTest, AnInstalledTracerPrintsTheProjectsMessages)
{
    auto tracer = VEZIMessageTracer::install();
    tracer->traceMessageType(4);
    tracer->traceMessageType(2);
    tracer->traceMessageType(3);
    CaptureStdout();
    DVDLanguageInterface(*document->project()).setLanguageName(language2, QStringLiteral("Deutsch"));
    Platform::EndOfTurnQueue::instance().drain();
    const QString out = QString::fromStdString(GetCapturedStdout());
    DVDMessageDispatcher::setMessageTracer(nullptr);
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    const QRegularExpression format("^\\d{6} (0|\\d+|\\w+:\\d+) (\\d+|\\w+:\\d+)\\.(eMESSAGE_CHANGE_PROPERTY_BY_ID|eMESSAGE_CHANGE_PROPERTY_BY_PERSNAME|eMESSAGE_PROPERTY_CHANGED)$");
    for (const QString& line : lines)
        EXPECT_TRUE(format.match(line).hasMatch()) << line.toStdString();
    // The renamed language appears under its class name.
    EXPECT_TRUE(out.contains(QStringLiteral(":%1.").arg(quint64(language2))) ||
                out.contains(QStringLiteral(":%1 ").arg(quint64(language2))))
        << out.toStdString();
}

} // namespace
