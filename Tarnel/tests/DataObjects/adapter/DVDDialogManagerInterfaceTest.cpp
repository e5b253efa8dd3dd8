// Dialog, log and progress requests reach the application's reporters.
#include "DataObjects/adapter/DVDDialogManagerInterface.h"

#include "DataObjects/OZRContext.h"
#include "DataObjects/OZRProgressReporter.h"
#include "DataObjects/OZRTextReporter.h"

#include "../ModelTestSupport.h"
#include "support/RecordingProgressReporter.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>

namespace {

class AppText : public OZRAppTextReporter {
public:
    void errorDialog(const QString& message) override { lines << "dialog " + message; }
    void errorDialog(const QString& message, const QString& title) override
    {
        lines << "dialog " + title + "|" + message;
    }
    void logString(const QString& text, int32_t log, int32_t flag) override
    {
        lines << QStringLiteral("log %1/%2/%3").arg(text).arg(log).arg(flag);
    }
    void showError(const QString& message, const QString& title) override { lines << "error " + title + "|" + message; }
    int32_t openMissingAssetDialog(DVDOID project, const QList<DVDOID>& missing) override
    {
        return int32_t(project) * 10 + int32_t(missing.size());
    }
    QStringList lines;
};

using AppProgress = RecordingProgressReporter;

struct Reporters {
    Reporters()
    {
        OZR::start();
        OZR::theContext()->setTextReporter(text);
        OZR::theContext()->setProgressReporter(progress);
    }
    ~Reporters() { OZR::stop(); }
    std::shared_ptr<AppText> text = std::make_shared<AppText>();
    std::shared_ptr<AppProgress> progress = std::make_shared<AppProgress>();
};

using D = DVDDialogManagerInterface;

TEST(DVDDialogManagerInterface, RequestsReachTheApplicationsReporters)
{
    Reporters r;
    EXPECT_EQ(D::sendOpenMissingAssetDialog(3, {7, 8}), 32);
    D::sendShowErrorDialog("disc full");
    D::sendShowErrorDialog("disc full", "Build");
    D::showError("bad asset");
    D::showError("bad asset", "Import");
    D::sendLogStringForProject("plain", nullptr);
    D::sendLogStringForProjectToLog("to log", nullptr, 2);
    D::sendLogStringForProjectWithFlag("with flag", nullptr, 4);
    D::sendLogStringForProject("both", nullptr, 5, 6);
    EXPECT_EQ(r.text->lines, (QStringList{"dialog disc full", "dialog Build|disc full", "error |bad asset",
                                          "error Import|bad asset", "log plain/0/0", "log to log/2/0",
                                          "log with flag/0/4", "log both/5/6"}));

    D::sendStartProgressDialog();
    D::sendStartProgressDialogNoCancelButton();
    D::sendSetProgress(250);
    D::sendSetProgressToBarberPole();
    D::sendSetProgressToNormal();
    D::setProgressUsesThreadedAnimation(true);
    D::sendSetProgressFinishingLoadingText();
    EXPECT_TRUE(D::sendStopProgressDialog());
    EXPECT_EQ(r.progress->lines,
              (QStringList{"start", "start without cancel", "progress 250", "barber pole", "normal", "threaded 1",
                           "text1 Loading project", "text2 Finishing", "stop"}));
}

TEST(DVDDialogManagerInterface, WithoutAContextRequestsAreDropped)
{
    OZR::stop();
    D::sendShowErrorDialog("nobody hears this");
    D::sendLogString("nor this", 1, 1, true);
    EXPECT_FALSE(D::sendStopProgressDialog());
    EXPECT_EQ(D::sendOpenMissingAssetDialog(1, {2}), 0);
}

TEST(DVDDialogManagerInterface, DelayedLineFromAThreadWithoutEventLoopComesAfterTheImmediateOnes)
{
    TestApplication app;
    Reporters r;
    // A build thread: no event loop of its own, gone before the line is due.
    std::thread worker([] { D::sendLogString("delayed", 1, 2, true); });
    worker.join();
    D::sendLogString("at once", 1, 0, false);
    D::sendLogStringForProject("also at once", nullptr, 3, 0, false);
    EXPECT_EQ(r.text->lines, (QStringList{"log at once/1/0", "log also at once/3/0"}));

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (r.text->lines.size() >= 3)
            QCoreApplication::quit();
    });
    poll.start(20);
    QTimer::singleShot(10 * D::kLogDelayMs, [] { QCoreApplication::quit(); }); // a lost line ends the wait
    app.app()->exec();
    EXPECT_EQ(r.text->lines, (QStringList{"log at once/1/0", "log also at once/3/0", "log delayed/1/2"}));
}

} // namespace
