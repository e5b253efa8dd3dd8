#include "ShellTestSupport.h"

#include "DataObjects/DVDAssetImportError.h"
#include "DataObjects/OZRProgressReporter.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "DataObjects/OZRTextReporter.h"
#include "Utilities/VEZIProgress.h"

#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>

class DialogManagerTest : public ShellFixture {};

TEST_F(DialogManagerTest, ProgressPanelFillsAndCancelStopsEveryCall)
{
    Platform::ObserverGroup observers(this);
    EXPECT_FALSE(manager->setProgress(500)) << "no panel: callers are told to stop";
    EXPECT_FALSE(manager->stopProgressDialog());

    manager->startProgressDialog();
    VEZIProgress* panel = manager->progressDialog();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->isModal() || panel->windowModality() == Qt::ApplicationModal);
    EXPECT_TRUE(manager->setProgress(500));
    EXPECT_DOUBLE_EQ(panel->fraction(), 0.5);
    EXPECT_TRUE(manager->setProgress(1000));
    EXPECT_DOUBLE_EQ(panel->fraction(), 1.0);
    EXPECT_TRUE(manager->setProgressText1("Loading"));
    EXPECT_EQ(panel->text1(), "Loading");
    EXPECT_TRUE(manager->setProgressToBarberPole());
    EXPECT_TRUE(panel->isBarberPole());
    EXPECT_TRUE(manager->setProgressToNormal());

    int cancelNotes = 0;
    observers.add(QAVUserCancelledProgressNotification, nullptr, [&](const Platform::Notification&) { ++cancelNotes; });
    panel->cancelButton()->click();
    observers.clear();
    EXPECT_EQ(cancelNotes, 1);
    EXPECT_FALSE(manager->setProgress(600));
    EXPECT_FALSE(manager->setText2("x"));
    EXPECT_FALSE(manager->setProgressToNormal());
    EXPECT_FALSE(manager->stopProgressDialog()) << "the author cancelled";
    EXPECT_EQ(manager->progressDialog(), nullptr);

    // A new panel replaces a shown one and starts uncancelled.
    // The first panel is told apart by a mark, not by its address: the allocator may give the new panel
    // the very block the replaced one was freed from.
    manager->startProgressDialogNoCancelButton();
    ASSERT_NE(manager->progressDialog(), nullptr);
    manager->progressDialog()->setProperty("vantaroTestFirstPanel", true);
    manager->startProgressDialog();
    ASSERT_NE(manager->progressDialog(), nullptr);
    EXPECT_FALSE(manager->progressDialog()->property("vantaroTestFirstPanel").isValid());
    EXPECT_TRUE(manager->setProgress(10));
    EXPECT_TRUE(manager->stopProgressDialog());
}

TEST_F(DialogManagerTest, LogTargetsPostTheirNotifications)
{
    Platform::ObserverGroup observers(this);
    QList<Platform::Notification> notes;
    for (int t = 0; t <= 3; ++t)
        observers.add(QAVDialogManager::notificationStringFromLogTarget(t), nullptr,
                      [&](const Platform::Notification& n) { notes << n; });
    for (int t = 0; t <= 4; ++t)
        manager->logString("line", t, QAVDialogManager::kWarningText);
    ASSERT_EQ(notes.size(), 3) << "targets 1, 2 and 3 only";
    EXPECT_EQ(notes[0].name, "VEZIEncodeDidProduceOutputNotification");
    EXPECT_EQ(notes[1].name, "VEZIBuildDidProduceOutputNotification");
    EXPECT_EQ(notes[2].name, "VEZISimulateDidProduceOutputNotification");
    EXPECT_EQ(notes[1].userInfo.value("OutputText").toString(), "line");
    EXPECT_EQ(notes[1].userInfo.value("OutputTextTypeFlag").toInt(), 1);
    EXPECT_TRUE(notes[1].userInfo.value("OutputTextNeedsNewline").toBool());

    notes.clear();
    manager->showTimestampForTarget(0, 0);
    manager->showTimestampForTarget(7, 0);
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0].name, "VEZIAppGeneralDidProduceOutputNotification");
    EXPECT_EQ(notes[0].userInfo.value("OutputTimestamp").toInt(), 1);
    EXPECT_FALSE(notes[0].userInfo.contains("OutputText"));
    EXPECT_TRUE(QAVDialogManager::notificationStringFromLogTarget(4).isNull());
    observers.clear();
}

TEST_F(DialogManagerTest, LogLevelComesFromTheEnvironment)
{
    struct Case {
        const char* value; // nullptr: unset
        int level;
    } cases[] = {{"3", 3}, {nullptr, 1}, {"0", 0}, {"x", 1}};
    for (const Case& c : cases) {
        if (c.value)
            qputenv("QuenvelLogLevel", c.value);
        else
            qunsetenv("QuenvelLogLevel");
        QAVDialogManager m;
        EXPECT_EQ(TSGetLogDetailLevelForAspect("QAVDialogManager"), c.level) << (c.value ? c.value : "unset");
    }
    qunsetenv("QuenvelLogLevel");
}

TEST_F(DialogManagerTest, ErrorsAreShownVerbatim)
{
    manager->showErrorDialog("100%@ of <b>%d</b> files");
    ASSERT_EQ(panels->alerts.size(), 1u);
    EXPECT_EQ(panels->alerts[0].message, "100%@ of <b>%d</b> files");
    EXPECT_EQ(panels->alerts[0].title, "An error occurred");
    EXPECT_EQ(panels->alerts[0].buttons, QStringList{"OK"});

    DVDError summary("Import failed", {});
    // An import error names its file in the log; others give their message alone.
    const auto unreadable = DVDAssetImportError::withFilename<DVDBadAssetError>(QStringLiteral("/m/a.mov"));
    summary.setCoalescedErrors({unreadable, std::make_shared<DVDError>("no sound", Platform::FormatArgList{})});
    manager->showError(summary, "Import");
    ASSERT_EQ(panels->alerts.size(), 2u);
    EXPECT_EQ(panels->alerts[1].message, "Import failed\n\n");
    EXPECT_EQ(panels->alerts[1].title, "Import");
    EXPECT_EQ(QAVDialogManager::errorLogText(summary),
              "Import failed\n          a.mov: " + unreadable->message() + "\n          no sound\n");
    EXPECT_EQ(QAVDialogManager::errorLogText(DVDError("alone", {})), "alone\n");
}

// The real alert, closed by the "author": the message reaches it as plain text.
TEST_F(DialogManagerTest, RealAlertShowsPercentPlacesLiterally)
{
    VEZIShellPanels::setShared(nullptr);
    QString shown;
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown = box->text();
        box->buttons().first()->click();
    });
    manager->showErrorDialog("50%@ done");
    EXPECT_EQ(shown, "50%@ done");
}

// A worker reports progress, a log line and an error while the main thread waits in a modal loop
// (as a build does): every report is served on the main thread, the worker's error alert runs
// inside that loop, and nothing deadlocks.
TEST_F(DialogManagerTest, WorkerReportsReachTheMainThreadDuringAModalLoop)
{
    Platform::ObserverGroup observers(this);
    VEZIShellPanels::setShared(nullptr); // real alerts
    manager->startProgressDialog();
    ASSERT_NE(manager->progressDialog(), nullptr);

    std::atomic<bool> logOnMain{false};
    std::atomic<int> logs{0};
    observers.add(VEZIBuildDidProduceOutputNotification, nullptr, [&](const Platform::Notification& n) {
        logOnMain = QThread::currentThread() == qApp->thread();
        ++logs;
    });

    QString alertText;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            alertText = box->text();
            box->buttons().first()->click();
        }
    });
    closer.start();

    QEventLoop modal;
    std::atomic<bool> goOn{false};
    std::thread worker([&] {
        auto context = OZR::theContext();
        context->progressReporter()->setProgress(500);
        context->textReporter()->logString("compiling VTS 1", 2, 0);
        context->textReporter()->errorDialog("Stream %@ of VTS 1 is empty");
        goOn = context->progressReporter()->setProgress(750);
        QMetaObject::invokeMethod(&modal, [&] { modal.quit(); }, Qt::QueuedConnection);
    });
    QTimer::singleShot(10000, &modal, [&] { modal.quit(); }); // a deadlock fails, it does not hang
    modal.exec();
    worker.join();
    closer.stop();
    observers.clear();

    EXPECT_EQ(logs.load(), 1);
    EXPECT_TRUE(logOnMain.load());
    EXPECT_EQ(alertText, "Stream %@ of VTS 1 is empty");
    EXPECT_TRUE(goOn.load());
    ASSERT_NE(manager->progressDialog(), nullptr);
    EXPECT_DOUBLE_EQ(manager->progressDialog()->fraction(), 0.75);
    EXPECT_TRUE(manager->stopProgressDialog());
}
