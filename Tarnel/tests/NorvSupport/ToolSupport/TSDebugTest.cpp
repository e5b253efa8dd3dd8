#include "NorvSupport/ToolSupport/TSDebug.h"

#include "Runtime/Exception.h"
#include "Runtime/Log.h"
#include "Runtime/UserDefaults.h"

#include <gtest/gtest.h>

namespace {

// Captures what reaches the system log for the duration of a test.
class LogCapture {
public:
    LogCapture()
    {
        m_old = Platform::setLogSink([this](const QString& line) { lines << line; });
    }
    ~LogCapture() { Platform::setLogSink(m_old); }
    QStringList lines;

private:
    Platform::LogSink m_old;
};

class TSDebugTest : public ::testing::Test {
protected:
    void SetUp() override { TSSetLogIndentLevel(0); }
    void TearDown() override
    {
        TSSetLogIndentLevel(0);
        TSAssertionHandler::setCurrentHandler(nullptr);
    }
};

TEST_F(TSDebugTest, LevelsDecideWhatPrints)
{
    struct Case {
        const char* aspect;
        bool set;
        int32_t aspectLevel;
        uint32_t callLevel;
        bool prints;
    } cases[] = {
        {"NeverSetAspect", false, 0, 0, true},
        {"NeverSetAspect", false, 0, 1, false},
        {"LevelTwo", true, 2, 0, true},
        {"LevelTwo", true, 2, 2, true},
        {"LevelTwo", true, 2, 3, false},
        {"Everything", true, -1, 0xFFFFFFFFu, true}, // -1 compares as the largest unsigned level
        {"Everything", true, -1, 12345, true},
    };
    for (const Case& c : cases) {
        if (c.set)
            TSSetLogDetailLevelForAspect(QString::fromUtf8(c.aspect), c.aspectLevel);
        LogCapture capture;
        TSLog(QString::fromUtf8(c.aspect), c.callLevel, QStringLiteral("value %d"), 5);
        EXPECT_EQ(capture.lines.size(), c.prints ? 1 : 0) << c.aspect << " at " << c.callLevel;
        if (c.prints) {
            EXPECT_EQ(capture.lines.value(0), QStringLiteral("value 5"));
        }
    }
    TSSetLogDetailLevelForAspect(QStringLiteral("LevelTwo"), 0); // a later store replaces the level
    EXPECT_EQ(TSGetLogDetailLevelForAspect(QStringLiteral("LevelTwo")), 0);
}

TEST_F(TSDebugTest, IndentationMargins)
{
    LogCapture capture;
    TSSetLogIndentLevel(2);
    TSLog(QStringLiteral("Any"), 0, QStringLiteral("two"));
    TSSetLogIndentLevel(5);
    TSLog(QStringLiteral("Any"), 0, QStringLiteral("five"));
    TSSetLogIndentLevel(0);
    TSLog(QStringLiteral("Any"), 0, QStringLiteral("none"));
    EXPECT_EQ(capture.lines, (QStringList{QStringLiteral("|  |  two"), QStringLiteral("|  |  |  |  |  five"),
                                          QStringLiteral("none")}));
}

TEST_F(TSDebugTest, IndentAndOutdentPairUp)
{
    LogCapture capture;
    TSLogIndent(QStringLiteral("Any"), 0, QStringLiteral("open"));
    TSLog(QStringLiteral("Any"), 0, QStringLiteral("inside"));
    TSLogOutdent(QStringLiteral("Any"), 0, QStringLiteral("close"));
    EXPECT_EQ(capture.lines, (QStringList{QStringLiteral("open"), QStringLiteral("|  inside"), QStringLiteral("close")}));
    EXPECT_EQ(TSGetLogIndentLevel(), 0u);

    // A null format at a passing level prints nothing and still indents; a failing level changes nothing.
    capture.lines.clear();
    TSLogIndent(QStringLiteral("Any"), 0, QString());
    EXPECT_EQ(TSGetLogIndentLevel(), 1u);
    TSLogIndent(QStringLiteral("QuietAspect"), 4, QStringLiteral("hidden"));
    EXPECT_EQ(TSGetLogIndentLevel(), 1u);
    EXPECT_TRUE(capture.lines.isEmpty());

    // Outdent at 0 stays at 0 and still prints.
    TSSetLogIndentLevel(0);
    TSLogOutdent(QStringLiteral("Any"), 0, QStringLiteral("still printed"));
    EXPECT_EQ(TSGetLogIndentLevel(), 0u);
    EXPECT_EQ(capture.lines, QStringList{QStringLiteral("still printed")});
}

TEST_F(TSDebugTest, AssertionToLogResetsTheDefaultAndReports)
{
    auto& defaults = Platform::UserDefaults::standard();
    defaults.setInteger(5, QStringLiteral("VEZI_TSAssert"));
    LogCapture capture;
    TSAssert(1 + 1 == 3);
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("VEZI_TSAssert")), 0);
    EXPECT_EQ(TSGetLogDetailLevelForAspect(QStringLiteral("VEZI_TSAssert")), 0);
    ASSERT_EQ(capture.lines.size(), 1);
    const QString line = capture.lines.first();
    EXPECT_TRUE(line.startsWith(QStringLiteral("TSAssert: <TSAssertionToLog>\n\tFunction: "))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("\n\tFile: ") + QString::fromUtf8(__FILE__)));
    EXPECT_TRUE(line.contains(QStringLiteral("\n\tLine: ")));
    EXPECT_TRUE(line.contains(QStringLiteral("AssertionToLogResetsTheDefaultAndReports")));
}

TEST_F(TSDebugTest, DefaultHandlerRaisesWithFileAndLine)
{
    try {
        NorvAssert(false);
        FAIL() << "the default handler must raise";
    } catch (const Platform::Exception& e) {
        EXPECT_EQ(e.name(), Platform::kInternalInconsistencyException);
        const QString expectedStart = QStringLiteral("ASSERTION FAILURE in ") + QString::fromUtf8(__FILE__) + QLatin1Char(':');
        EXPECT_TRUE(e.reason().startsWith(expectedStart)) << e.reason().toStdString();
        EXPECT_TRUE(e.reason().endsWith(QStringLiteral("Assertion failed: false"))) << e.reason().toStdString();
        EXPECT_TRUE(e.reason().contains(QStringLiteral("(function=")));
    }

    int object = 0;
    try {
        _TSAssertionFailureHandler(TSAssertionObject(&object), "doThing:", "fn", "File.cpp", 12,
                                   QStringLiteral("bad %d"), 7);
        FAIL();
    } catch (const Platform::Exception& e) {
        EXPECT_TRUE(e.reason().startsWith(QStringLiteral("ASSERTION FAILURE in File.cpp:12 (object=<int:0x")));
        EXPECT_TRUE(e.reason().endsWith(QStringLiteral(", selector=doThing:): bad 7"))) << e.reason().toStdString();
    }
}

class RecordingHandler : public TSAssertionHandler {
public:
    void handleFailureInFunction(const QString& fn, const QString&, uint32_t, const QString& format,
                                 const Platform::FormatArgList& args) override
    {
        messages << Platform::formatString(format, args);
    }
    QStringList messages;
};

TEST_F(TSDebugTest, HandlerReplacementAndAspectChecks)
{
    auto first = TSAssertionHandler::currentHandler();
    EXPECT_EQ(TSAssertionHandler::currentHandler(), first); // made once
    TSAssertionHandler::setCurrentHandler(first);            // same handler: no change
    EXPECT_EQ(TSAssertionHandler::currentHandler(), first);
    TSAssertionHandler::setCurrentHandler(nullptr);
    auto fresh = TSAssertionHandler::currentHandler();
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, first);

    auto recorder = std::make_shared<RecordingHandler>();
    TSAssertionHandler::setCurrentHandler(recorder);
    // With a handler that returns, the lookup and the store go ahead.
    EXPECT_EQ(TSGetLogDetailLevelForAspect(QString()), 0);
    TSSetLogDetailLevelForAspect(QString(), 3); // refused: no null key
    TSSetLogDetailLevelForAspect(QStringLiteral(""), 4);
    EXPECT_EQ(TSGetLogDetailLevelForAspect(QStringLiteral("")), 4);
    EXPECT_EQ(recorder->messages,
              (QStringList{QStringLiteral("aspect should be a non-empty string, but it is nil"),
                           QStringLiteral("aspect should be a non-empty string, but it is nil"),
                           QStringLiteral("aspect should be a non-empty string, but it's an empty string"),
                           QStringLiteral("aspect should be a non-empty string, but it's an empty string")}));
}

TEST(TSDebugDescriptions, ShortFormsOfObjects)
{
    const void* p = reinterpret_cast<const void*>(uintptr_t(0xabcd));
    EXPECT_EQ(descriptionForAssertionMessage(QStringLiteral("Track"), p), QStringLiteral("<Track:0x0000abcd>"));
    EXPECT_EQ(descriptionForAssertionMessage(QStringLiteral("Track"), nullptr), QStringLiteral("<Track>"));
    EXPECT_EQ(shortDescription(QStringLiteral("Module"), p), QStringLiteral("<Module:  0xabcd>"));
}

} // namespace
