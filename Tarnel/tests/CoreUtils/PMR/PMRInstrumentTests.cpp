#include "CoreUtils/PMR/Instruments/PMRInstrumentFactory.h"
#include "CoreUtils/PMR/Instruments/PMRVeskInstrument.h"
#include "CoreUtils/PMR/Instruments/PMRXMLInstrument.h"
#include "CoreUtils/PMR/PMR.h"
#include "CoreUtils/PMR/PMRContext.h"
#include "Runtime/Log.h"
#include "Runtime/UserDefaults.h"
#include "support/XmlLogReader.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void writeAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// Captures the platform log for the lifetime of the object.
struct LogCapture {
    QStringList lines;
    LogCapture()
    {
        Platform::setLogSink([this](const QString& text) { lines << text; });
    }
    ~LogCapture() { Platform::setLogSink({}); }
};

// Points the performance context at a user-defaults store of its own for one test.
struct PMRFixture : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<Platform::UserDefaults> defaults;
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        defaults = std::make_unique<Platform::UserDefaults>(dir.filePath(QStringLiteral("defaults.plist")));
        pmrSetUserDefaults(defaults.get());
        const QVariantMap off{{QStringLiteral("enable"), QStringLiteral("NO")}};
        pmrInit(&off); // start every test from no instruments
    }
    void TearDown() override
    {
        const QVariantMap off{{QStringLiteral("enable"), QStringLiteral("NO")}};
        pmrInit(&off);
        pmrSetUserDefaults(nullptr);
    }
    QVariantMap enabled(const QVariantMap& instruments, const QString& defaultKind = QString()) const
    {
        QVariantMap p{{QStringLiteral("enable"), QStringLiteral("YES")},
                      {QStringLiteral("applicationName"), QStringLiteral("PerfTest")},
                      {QStringLiteral("logPath"), dir.path()},
                      {QStringLiteral("instruments"), instruments}};
        if (!defaultKind.isNull())
            p.insert(QStringLiteral("defaultInstrument"), defaultKind);
        return p;
    }
};

} // namespace

// Session threads ask for their instruments while other threads do: every name gets one instrument.
TEST_F(PMRFixture, InstrumentsAskedForOnSeveralThreadsAtOnceAreOnePerName)
{
    const QVariantMap console = enabled({}, QStringLiteral("Console"));
    pmrInit(&console);
    constexpr int kThreads = 8;
    constexpr int kNames = 200;
    std::vector<std::vector<PMRInstrument*>> got(kThreads, std::vector<PMRInstrument*>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&got, t] {
            for (int n = 0; n < kNames; ++n)
                got[t][n] = pmrContext_cppInstrument(QStringLiteral("Threaded %1").arg(n));
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int n = 0; n < kNames; ++n) {
        PMRInstrument* one = pmrContext_cppInstrument(QStringLiteral("Threaded %1").arg(n));
        for (int t = 0; t < kThreads; ++t)
            ASSERT_EQ(got[t][n], one) << t << " " << n;
    }
}

TEST_F(PMRFixture, WithoutConfigurationEveryInstrumentIsTheSameNoOp)
{
    pmrInit(nullptr); // no "PMR" default in the store
    PMRInstrument* first = pmrContext_cppInstrument(QStringLiteral("Templates"));
    ASSERT_NE(first, nullptr);
    EXPECT_NE(dynamic_cast<PMRNoOpInstrument*>(first), nullptr);
    EXPECT_EQ(pmrContext_cppInstrument(QStringLiteral("Templates")), first);
    EXPECT_EQ(pmrContext_instrument(QStringLiteral("Templates")), first);
    LogCapture log;
    pmrInstrument_logDouble(first, QStringLiteral("Load"), 1.5, QStringLiteral("seconds"));
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(PMRFixture, EnableAndKindKeysAreComparedAsSpecified)
{
    struct Case {
        const char* enable;
        const char* kind;
        bool console;
    } cases[] = {{"YES", "Console", true}, {"yes", "Console", true}, {"yEs", "Console", true},
                 {"1", "Console", false},  {"NO", "Console", false}, {"YES", "console", false},
                 {"YES", "xml", false},    {"YES", "Off", false},    {"YES", "Bogus", false}};
    for (const Case& c : cases) {
        QVariantMap p = enabled({{QStringLiteral("Perf"), QString::fromLatin1(c.kind)}});
        p.insert(QStringLiteral("enable"), QString::fromLatin1(c.enable));
        pmrInit(&p);
        PMRInstrument* i = pmrContext_cppInstrument(QStringLiteral("Perf"));
        EXPECT_EQ(dynamic_cast<PMRConsoleInstrument*>(i) != nullptr, c.console) << c.enable << " " << c.kind;
        if (!c.console) {
            EXPECT_NE(dynamic_cast<PMRNoOpInstrument*>(i), nullptr) << c.enable << " " << c.kind;
        }
    }
}

TEST_F(PMRFixture, ConfigurationFromTheUserDefaultAndTheDefaultKind)
{
    defaults->setObject(enabled({{QStringLiteral("Listed"), QStringLiteral("Vesk")}}, QStringLiteral("Console")),
                        QStringLiteral("PMR"));
    pmrInit(nullptr);
    EXPECT_EQ(pmrContext_logPath(), dir.path());
    EXPECT_EQ(pmrContext_applicationName(), QStringLiteral("PerfTest"));
    EXPECT_NE(dynamic_cast<PMRVeskInstrument*>(pmrContext_cppInstrument(QStringLiteral("Listed"))), nullptr);
    // A name that was not listed gets the default kind, and keeps its instrument.
    PMRInstrument* other = pmrContext_cppInstrument(QStringLiteral("Unlisted"));
    EXPECT_NE(dynamic_cast<PMRConsoleInstrument*>(other), nullptr);
    EXPECT_EQ(pmrContext_cppInstrument(QStringLiteral("Unlisted")), other);
}

TEST_F(PMRFixture, SwitchingOffSilencesEveryName)
{
    QVariantMap p = enabled({}, QStringLiteral("Console"));
    pmrInit(&p);
    EXPECT_NE(dynamic_cast<PMRConsoleInstrument*>(pmrContext_cppInstrument(QStringLiteral("Before"))), nullptr);
    const QVariantMap off{{QStringLiteral("enable"), QStringLiteral("NO")}};
    pmrInit(&off);
    EXPECT_NE(dynamic_cast<PMRNoOpInstrument*>(pmrContext_cppInstrument(QStringLiteral("Before"))), nullptr);
    EXPECT_NE(dynamic_cast<PMRNoOpInstrument*>(pmrContext_cppInstrument(QStringLiteral("After"))), nullptr);
}

TEST_F(PMRFixture, FactoryKinds)
{
    struct Case {
        const char* kind;
        bool (*is)(PMRInstrument*);
    } cases[] = {
        {"ConsoleXML", [](PMRInstrument* i) { return dynamic_cast<PMRMixedXMLInstrument*>(i) != nullptr; }},
        {"Console", [](PMRInstrument* i) { return dynamic_cast<PMRConsoleInstrument*>(i) != nullptr; }},
        {"Vesk", [](PMRInstrument* i) { return dynamic_cast<PMRVeskInstrument*>(i) != nullptr; }},
        {"Off", [](PMRInstrument* i) { return dynamic_cast<PMRNoOpInstrument*>(i) != nullptr; }},
        {"", [](PMRInstrument* i) { return dynamic_cast<PMRNoOpInstrument*>(i) != nullptr; }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<PMRInstrument> i(PMRInstrumentFactory::createInstrument(QString::fromLatin1(c.kind), "N"));
        EXPECT_TRUE(c.is(i.get())) << c.kind;
        EXPECT_EQ(i->name(), QStringLiteral("N"));
    }
}

TEST_F(PMRFixture, ValueTextsOfEachKind)
{
    LogCapture log;
    PMRConsoleInstrument console(QStringLiteral("C"));
    console.doLog(QStringLiteral("k"), 0.1, QStringLiteral("s"));
    console.doLog(QStringLiteral("k"), true, QStringLiteral("s"));
    console.doLog(QStringLiteral("k"), uint64_t(18446744073709551615ull), QString());
    console.doLog(QStringLiteral("k"), int32_t(-7), QStringLiteral("c"));
    PMRMixedXMLInstrument mixed(QStringLiteral("M"));
    mixed.doLog(QStringLiteral("k"), 0.1, QStringLiteral("s"));
    mixed.doLog(QStringLiteral("k"), false, QStringLiteral("s"));
    ASSERT_EQ(log.lines.size(), 6);
    EXPECT_EQ(log.lines[0], QStringLiteral("C\tk\t0.100000\ts"));
    EXPECT_EQ(log.lines[1], QStringLiteral("C\tk\tTRUE\ts"));
    EXPECT_EQ(log.lines[2], QStringLiteral("C\tk\t18446744073709551615\t(null)"));
    EXPECT_EQ(log.lines[3], QStringLiteral("C\tk\t-7\tc"));
    EXPECT_EQ(log.lines[4], QStringLiteral("<Measurement instrument=\"M\" key=\"k\" value=\"0.100000\" comment=\"s\"/>\n"));
    EXPECT_EQ(log.lines[5], QStringLiteral("<Measurement instrument=\"M\" key=\"k\" value=\"FALSE\" comment=\"s\"/>\n"));

    QList<QVariantMap> messages;
    PMRVeskInstrument::setMessageSink([&](const QVariantMap& m) { messages << m; });
    PMRVeskInstrument vesk(QStringLiteral("V"));
    vesk.doLog(QStringLiteral("k"), 0.1, QStringLiteral("s"));
    vesk.doLog(QStringLiteral("k"), true, QStringLiteral("s"));
    vesk.doLog(QStringLiteral("k"), int64_t(-5), QStringLiteral("s"));
    PMRVeskInstrument::setMessageSink({});
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0].value("value").toString(), QStringLiteral("0.100000"));
    EXPECT_EQ(messages[0].value("Level").toString(), QStringLiteral("6"));
    EXPECT_EQ(messages[0].value("instrument").toString(), QStringLiteral("V"));
    EXPECT_EQ(messages[1].value("value").toString(), QStringLiteral("true"));
    EXPECT_EQ(messages[2].value("value").toString(), QStringLiteral("-5"));
}

TEST_F(PMRFixture, XmlLogParsesAndHoldsEveryValueType)
{
    const QString folder = dir.filePath(QStringLiteral("Logs/App"));
    QString path;
    {
        PMRXMLInstrument xml(QStringLiteral("Launch"), folder);
        path = xml.logFilePath();
        EXPECT_TRUE(xml.isOpen());
        pmrInstrument_logString(&xml, QStringLiteral("Name & <kind>"), QStringLiteral("a \"quoted\"\nline\x01"),
                                QStringLiteral("unit"));
        pmrInstrument_logDouble(&xml, QStringLiteral("Double"), 0.1, QStringLiteral("seconds"));
        pmrInstrument_logUInt32(&xml, QStringLiteral("UInt32"), 4294967295u, QString());
        pmrInstrument_logSInt32(&xml, QStringLiteral("SInt32"), -2147483647 - 1, QString());
        pmrInstrument_logUInt64(&xml, QStringLiteral("UInt64"), 18446744073709551615ull, QString());
        pmrInstrument_logSInt64(&xml, QStringLiteral("SInt64"), -9223372036854775807ll, QString());
        pmrInstrument_logBool(&xml, QStringLiteral("True"), true, QString());
        pmrInstrument_logBool(&xml, QStringLiteral("False"), false, QString());
        pmrInstrument_logString(&xml, QString(), QString(), QString());
    }
    EXPECT_EQ(path, folder + QStringLiteral("/Launch.log"));
    QList<ParsedRun> runs;
    QString error;
    ASSERT_TRUE(parsePerformanceLog(path, &runs, &error)) << error.toStdString();
    ASSERT_EQ(runs.size(), 1);
    const ParsedRun& run = runs[0];
    EXPECT_EQ(run.attributes.keys(), (QList<QString>{"date", "instrument", "machine", "user"}));
    EXPECT_EQ(run.attributes.value("instrument"), QStringLiteral("Launch"));
    EXPECT_FALSE(run.attributes.value("date").isEmpty());
    ASSERT_EQ(run.measurements.size(), 9);
    auto m = [&](int i, const char* attr) { return run.measurements[i].attributes.value(QString::fromLatin1(attr)); };
    EXPECT_EQ(m(0, "key"), QStringLiteral("Name & <kind>"));
    EXPECT_EQ(m(0, "value"), QStringLiteral("a \"quoted\"\nline\uFFFD"));
    EXPECT_EQ(m(0, "comment"), QStringLiteral("unit"));
    EXPECT_EQ(m(1, "value"), QStringLiteral("0.1")); // the nearest 32-bit float, shortest text
    EXPECT_EQ(m(2, "value"), QStringLiteral("4294967295"));
    EXPECT_EQ(m(3, "value"), QStringLiteral("-2147483648"));
    EXPECT_EQ(m(4, "value"), QStringLiteral("18446744073709551615"));
    EXPECT_EQ(m(5, "value"), QStringLiteral("-9223372036854775807"));
    EXPECT_EQ(m(6, "value"), QStringLiteral("1"));
    EXPECT_EQ(m(7, "value"), QStringLiteral("0"));
    EXPECT_EQ(m(8, "key"), QStringLiteral("(null)"));
    EXPECT_EQ(m(8, "value"), QStringLiteral("(null)"));
    EXPECT_EQ(m(8, "comment"), QString());

    // The lines themselves: the start tag, a tab before each measurement, "</Run>" last.
    const QList<QByteArray> lines = readAll(path).split('\n');
    EXPECT_TRUE(lines[0].startsWith("<Run instrument=\"Launch\" machine=\""));
    EXPECT_TRUE(lines[0].endsWith("\">"));
    EXPECT_TRUE(lines[2].startsWith("\t<Measurement key=\"Double\" value=\"0.1\" comment=\"seconds\"/>"));
    EXPECT_EQ(lines[lines.size() - 2], QByteArray("</Run>"));
    EXPECT_EQ(lines.last(), QByteArray());
}

TEST_F(PMRFixture, XmlLogRepairsAnUnclosedRun)
{
    const QString path = dir.filePath(QStringLiteral("Crash.log"));
    struct Case {
        QByteArray before;
        int addedRunCloses; // "</Run>" lines added before the new run
    } cases[] = {
        {"<Run instrument=\"Crash\">\n\t<Measurement key=\"a\" value=\"1\" comment=\"\"/>\n", 1},
        {"<Run instrument=\"Crash\">\n\t<Measurement key=\"a\" value=\"1\" comment=\"\"/>", 1}, // no line end
        {"<Run instrument=\"Crash\">\n</Run>\n", 0},
        {"<Run instrument=\"Crash\">\n</Run>", 0},
        {"abcdef", 0}, // 6 bytes or less: left alone
    };
    for (const Case& c : cases) {
        writeAll(path, c.before);
        { PMRXMLInstrument xml(QStringLiteral("Crash"), dir.path()); }
        const QByteArray after = readAll(path);
        ASSERT_TRUE(after.startsWith(c.before));
        QByteArray added = after.mid(c.before.size());
        if (!c.before.endsWith('\n') && c.addedRunCloses) {
            EXPECT_TRUE(added.startsWith('\n'));
        }
        added = added.trimmed();
        const int closesBeforeRun = added.left(added.indexOf("<Run")).count("</Run>");
        EXPECT_EQ(closesBeforeRun, c.addedRunCloses) << c.before.constData();
        if (c.before != "abcdef") {
            QList<ParsedRun> runs;
            QString error;
            EXPECT_TRUE(parsePerformanceLog(path, &runs, &error)) << error.toStdString();
            EXPECT_EQ(runs.size(), 2);
        }
    }
}

TEST_F(PMRFixture, EachInstrumentLifetimeIsOneRunAndTeeWritesBoth)
{
    QVariantMap p = enabled({{QStringLiteral("Load"), QStringLiteral("TeeXML")}});
    LogCapture log;
    pmrInit(&p);
    pmrInstrument_logUInt32(pmrContext_cppInstrument(QStringLiteral("Load")), QStringLiteral("Objects"), 12,
                            QStringLiteral("(Count)"));
    pmrInit(&p); // a new configuration closes the run and starts another
    pmrInstrument_logUInt32(pmrContext_cppInstrument(QStringLiteral("Load")), QStringLiteral("Objects"), 13,
                            QStringLiteral("(Count)"));
    const QVariantMap off{{QStringLiteral("enable"), QStringLiteral("NO")}};
    pmrInit(&off);

    const QString path = dir.path() + QStringLiteral("/PerfTest/Load.log");
    QList<ParsedRun> runs;
    QString error;
    ASSERT_TRUE(parsePerformanceLog(path, &runs, &error)) << error.toStdString();
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0].measurements.value(0).attributes.value("value"), QStringLiteral("12"));
    EXPECT_EQ(runs[1].measurements.value(0).attributes.value("value"), QStringLiteral("13"));
    EXPECT_EQ(log.lines,
              (QStringList{"<Measurement instrument=\"Load\" key=\"Objects\" value=\"12\" comment=\"(Count)\"/>\n",
                           "<Measurement instrument=\"Load\" key=\"Objects\" value=\"13\" comment=\"(Count)\"/>\n"}));
}

TEST_F(PMRFixture, AnUnusableLogFolderDropsMeasurementsQuietly)
{
    const QString blocker = dir.filePath(QStringLiteral("file"));
    writeAll(blocker, "x");
    PMRXMLInstrument xml(QStringLiteral("Nowhere"), blocker + QStringLiteral("/sub"));
    EXPECT_FALSE(xml.isOpen());
    xml.doLog(QStringLiteral("k"), 1.0, QStringLiteral("s")); // dropped, no crash
    EXPECT_FALSE(QFileInfo::exists(xml.logFilePath()));
}

TEST_F(PMRFixture, XmlLogAlsoPassesXmllint)
{
    if (QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("command -v xmllint >/dev/null")}) != 0)
        GTEST_SKIP() << "xmllint not installed";
    QString path;
    {
        PMRXMLInstrument xml(QStringLiteral("Lint"), dir.path());
        path = xml.logFilePath();
        xml.doLog(QStringLiteral("<&>"), 2.5, QStringLiteral("\"'"));
    }
    { PMRXMLInstrument again(QStringLiteral("Lint"), dir.path()); }
    // The log has no common root: wrap it through an external entity.
    const QString wrapper = dir.filePath(QStringLiteral("wrap.xml"));
    writeAll(wrapper, QStringLiteral("<!DOCTYPE Log [<!ENTITY runs SYSTEM \"%1\">]><Log>&runs;</Log>").arg(path).toUtf8());
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--noent"), wrapper});
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
}
