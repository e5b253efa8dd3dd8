#include "DataObjects/OZRContext.h"

#include "CoreUtils/ToolSupport/ErrorTable.h"
#include "DataObjects/OZRProgressReporter.h"
#include "DataObjects/OZRTextReporter.h"
#include "DataObjects/QAVPaneloftVersionChecker.h"
#include "ModelTestSupport.h"
#include "Runtime/MainThread.h"

#include <QCoreApplication>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// The application's reporters, recording what reached them and on which thread.
class AppProgress : public OZRAppProgressReporter {
public:
    bool setProgress(uint32_t thousandths) override
    {
        checkThread();
        values.push_back(thousandths);
        return thousandths < cancelAt;
    }
    bool setProgressText1(const QString& text) override
    {
        checkThread();
        texts << text;
        return true;
    }
    void checkThread()
    {
        if (!Platform::isMainThread())
            offMain = true;
    }
    std::vector<uint32_t> values;
    QStringList texts;
    uint32_t cancelAt = UINT32_MAX;
    std::atomic<bool> offMain{false};
};

class AppText : public OZRAppTextReporter {
public:
    void errorDialog(const QString& message, const QString& title) override
    {
        dialogs << (title + QLatin1Char('|') + message);
        if (!Platform::isMainThread())
            offMain = true;
    }
    void errorDialog(const QString& message) override { errorDialog(message, QStringLiteral("-")); }
    void logString(const QString& text, int32_t log, int32_t flag) override
    {
        logs << QStringLiteral("%1/%2/%3").arg(text).arg(log).arg(flag);
        if (!Platform::isMainThread())
            offMain = true;
    }
    int32_t openMissingAssetDialog(DVDOID project, const QList<DVDOID>& missing) override
    {
        return int32_t(project) + int32_t(missing.size());
    }
    QStringList dialogs;
    QStringList logs;
    std::atomic<bool> offMain{false};
};

TEST(OZRContext, StartStopAndReportsWithoutReporters)
{
    OZR::stop();
    EXPECT_EQ(OZR::theContext(), nullptr);
    EXPECT_TRUE(OZR::start());
    auto context = OZR::theContext();
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(OZR::start()); // a second start keeps the context
    EXPECT_EQ(OZR::theContext(), context);
    // Nothing installed: reports go nowhere and answer false.
    EXPECT_FALSE(context->progressReporter()->setProgress(10));
    EXPECT_EQ(context->textReporter()->openMissingAssetDialog(1, {}), 0);

    auto progress = std::make_shared<AppProgress>();
    context->setProgressReporter(progress);
    EXPECT_TRUE(context->progressReporter()->setProgress(10));
    std::weak_ptr<AppProgress> weak = progress;
    progress.reset();
    context.reset();
    EXPECT_TRUE(OZR::stop());
    EXPECT_EQ(OZR::theContext(), nullptr);
    EXPECT_TRUE(weak.expired()); // stop lets go of the application's objects
    // A fresh context has no reporters.
    OZR::start();
    EXPECT_FALSE(OZR::theContext()->progressReporter()->setProgress(10));
    OZR::stop();
}

TEST(OZRContext, AnOperationTheApplicationLeavesOutIsAnAssertion)
{
    OZR::start();
    auto context = OZR::theContext();
    context->setProgressReporter(std::make_shared<AppProgress>());
    AssertionCapture asserts;
    EXPECT_FALSE(context->progressReporter()->setProgressToBarberPole());
    EXPECT_EQ(asserts.count(), 1);
    EXPECT_TRUE(asserts.mentions(QStringLiteral("DataObjects/DVDMainThread")));
    OZR::stop();
}

TEST(OZRContext, WorkerReportsRunOnTheMainThreadAndGetAnswersStress)
{
    TestApplication app;
    OZR::start();
    auto progress = std::make_shared<AppProgress>();
    progress->cancelAt = 900;
    auto text = std::make_shared<AppText>();
    OZR::theContext()->setProgressReporter(progress);
    OZR::theContext()->setTextReporter(text);

    constexpr int kThreads = 4;
    constexpr uint32_t kSteps = 250;
    std::atomic<int> running{kThreads};
    std::atomic<uint32_t> wrongAnswers{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            for (uint32_t i = 0; i < kSteps; ++i) {
                const uint32_t value = i * 4;
                auto context = OZR::theContext();
                const bool goOn = context->progressReporter()->setProgress(value);
                if (goOn != (value < 900))
                    ++wrongAnswers;
                context->textReporter()->logString(QStringLiteral("w%1").arg(t), t);
                if (context->textReporter()->openMissingAssetDialog(10, {1, 2}) != 12)
                    ++wrongAnswers;
            }
            if (--running == 0)
                Platform::performOnMainThread([] { QCoreApplication::quit(); });
        });
    app.app()->exec();
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(wrongAnswers, 0u);
    EXPECT_FALSE(progress->offMain);
    EXPECT_FALSE(text->offMain);
    EXPECT_EQ(progress->values.size(), size_t(kThreads * kSteps));
    EXPECT_EQ(text->logs.size(), kThreads * int(kSteps));
    EXPECT_TRUE(text->logs.contains(QStringLiteral("w3/3/0")));
    OZR::stop();
}

TEST(OZRTextReporter, ErrorTextsAndDialogs)
{
    OZR::start();
    auto text = std::make_shared<AppText>();
    OZR::theContext()->setTextReporter(text);
    OZRTextReporter* reporter = OZR::theContext()->textReporter();

    const uint32_t known = ErrorCodeForName(QStringLiteral("COMP_INIT_LOG_MSG"));
    ASSERT_NE(known, 0u);
    const QString knownText = ErrorMessageForCode(known);
    ASSERT_FALSE(knownText.isEmpty());
    EXPECT_EQ(OZRTextReporter::mapErrCodeToNSString(known), knownText);
    EXPECT_TRUE(OZRTextReporter::mapErrCodeToNSString(0).isNull());
    EXPECT_TRUE(OZRTextReporter::mapErrCodeToNSString(0xC1FF7777u).isNull());

    // Unknown codes and 0 still show a dialog, without a message.
    reporter->errorDialogWithCode(0xC1FF7777u);
    reporter->errorDialogWithCode(0, QStringLiteral("T"));
    reporter->errorDialogWithCode(known, QStringLiteral("T"), QString(), QString());
    reporter->logString(QStringLiteral("a"));
    reporter->logStringWithFlag(QStringLiteral("b"), 2);
    reporter->logString(QStringLiteral("c"), 5);
    EXPECT_EQ(text->dialogs, (QStringList{"-|", "T|", "T|" + knownText}));
    EXPECT_EQ(text->logs, (QStringList{"a/0/0", "b/0/2", "c/5/0"}));

    // A text with two string places takes both strings in order; strings are never formats.
    EXPECT_EQ(OZRTextReporter::formatErrorMessage(QStringLiteral("Disc %@ lacks %@."), QStringLiteral("A"),
                                                  QStringLiteral("%@")),
              QStringLiteral("Disc A lacks %@."));
    EXPECT_EQ(OZRTextReporter::formatErrorMessage(QStringLiteral("File %@ is missing."), QStringLiteral("x.vob"), QString()),
              QStringLiteral("File x.vob is missing."));
    OZR::stop();
}

TEST(QAVPaneloftVersionChecker, OldVersionsAreBelow800)
{
    EXPECT_TRUE(QAVPaneloftVersionChecker::isKeswoldPaneloftForVersion(799.9));
    EXPECT_FALSE(QAVPaneloftVersionChecker::isKeswoldPaneloftForVersion(800));
    EXPECT_FALSE(QAVPaneloftVersionChecker::isKeswoldPaneloftForVersion(949));
    EXPECT_FALSE(QAVPaneloftVersionChecker::isKeswoldPaneloft());
}

} // namespace
