#include "DVDUtils/FinalResults/FinalResults.h"
#include "DVDUtils/ModalProgress/ModalProgressController.h"
#include "Glaze/Glaze.h"
#include "UITestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace {

class Caller : public ModalProgressCaller {
public:
    explicit Caller(bool stopAtOnce) : stopAtOnce(stopAtOnce) {}
    bool cancelCalledInProgress(ModalProgressController*) override
    {
        ++asked;
        return stopAtOnce;
    }
    bool stopAtOnce;
    std::atomic<int> asked{0};
};

// Work that ends within the opening pause: the worker ends when the test lets it, from inside the
// pause (a call queued before doProgress is the first thing its waiting loop runs), and the test
// holds the pause there until the worker's end has gone through; however slow the machine, the work
// has ended before the pause has, and its end (not the pause's timer) ends the wait.
TEST(ModalProgressController, ShortWorkShowsNothing)
{
    Caller caller(false);
    ModalProgressController progress(&caller);
    std::vector<bool> attention;
    ModalProgressController::setAttentionHandler([&](bool allowed) { attention.push_back(allowed); });
    std::promise<void> letEnd;
    std::atomic<bool> ended{false};
    std::thread worker([&, mayEnd = letEnd.get_future()] {
        for (int i = 0; i < 20; ++i) {
            progress.setMainText(QStringLiteral("Step %1").arg(i));
            progress.setProgress(float(i), 20);
        }
        mayEnd.wait();
        progress.endProgress();
        ended = true;
    });
    bool endedInPause = false;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            letEnd.set_value();
            endedInPause = spinUntil([&] { return ended.load(); });
        },
        Qt::QueuedConnection);
    const uint32_t shown = ModalProgressController::windowsShown();
    const uint32_t endedByWork = ModalProgressController::openingPausesEndedByWork();
    progress.doProgress(QStringLiteral("Quick"), 0);
    worker.join();
    EXPECT_TRUE(endedInPause) << "the work ended within the opening pause";
    EXPECT_EQ(ModalProgressController::openingPausesEndedByWork(), endedByWork + 1);
    EXPECT_EQ(ModalProgressController::windowsShown(), shown);
    EXPECT_EQ(progress.window(), nullptr);
    EXPECT_TRUE(attention.empty());
    EXPECT_EQ(progress.currentMainText(), "Step 19");
    EXPECT_EQ(progress.scheduledRedraws(), 20u); // the bar's steps; the texts waited for a window
    ModalProgressController::setAttentionHandler(nullptr);
}

TEST(ModalProgressController, LongWorkShowsTheWindowAndCancelReachesTheWorker)
{
    Caller caller(false);
    ModalProgressController progress(&caller);
    std::vector<bool> attention;
    ModalProgressController::setAttentionHandler([&](bool allowed) { attention.push_back(allowed); });
    std::atomic<bool> sawCancel{false};
    std::thread worker([&] {
        progress.setMainText(QStringLiteral("Building the disc"));
        for (int i = 0; !progress.isCanceled() && i < 400; ++i) {
            progress.setSubText(QStringLiteral("Writing title %1").arg(i / 10 + 1));
            progress.setProgress(float(i), 400);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        sawCancel = progress.isCanceled();
        progress.endProgress();
    });
    bool shown = false;
    QString mainText;
    // Once the window is up (after its opening pause, however long the machine takes), it is looked at
    // and cancelled.
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (!progress.window() || !progress.window()->isVisible())
            return;
        look.stop();
        shown = true;
        mainText = progress.mainTextField() ? progress.mainTextField()->text() : QString();
        if (const QString dir = qEnvironmentVariable("VANTARO_SCREENSHOT_DIR"); !dir.isEmpty() && progress.window())
            progress.window()->grab().save(dir + QStringLiteral("/progress.png"));
        if (progress.cancelButton())
            progress.cancelButton()->click();
    });
    look.start();
    progress.doProgress(QStringLiteral("Build"), 0);
    worker.join();
    EXPECT_TRUE(shown);
    EXPECT_EQ(mainText, "Building the disc");
    EXPECT_EQ(caller.asked, 1);
    EXPECT_TRUE(sawCancel);
    EXPECT_TRUE(progress.isCanceled());
    EXPECT_FALSE(progress.window()->isVisible());
    EXPECT_EQ(attention, (std::vector<bool>{false, true}));
    ModalProgressController::setAttentionHandler(nullptr);
}

TEST(ModalProgressController, SheetRedrawsOnlyWhatChanged)
{
    Glaze::Window parent;
    parent.resize(500, 300);
    parent.show();
    Caller caller(true);
    ModalProgressController progress(&caller);
    progress.closeSheet(); // no sheet: nothing happens
    progress.setMainText(QStringLiteral("Importing"));
    progress.openSheetProgress(&parent);
    ASSERT_NE(progress.window(), nullptr);
    EXPECT_TRUE(progress.window()->isVisible());
    EXPECT_EQ(progress.mainTextField()->text(), "Importing");

    const uint32_t before = progress.scheduledRedraws();
    progress.setMainText(QStringLiteral("Reading"));
    progress.setMainText(QStringLiteral("Reading"));
    EXPECT_EQ(progress.scheduledRedraws(), before + 1);
    turnEventLoop();
    EXPECT_EQ(progress.mainTextField()->text(), "Reading");
    progress.setSubText(QStringLiteral("file 1")); // drawn at once in the sheet's session
    EXPECT_EQ(progress.subTextField()->text(), "file 1");

    // Below the granularity and a total change below 0.1: stored only; the next step draws the latest.
    progress.setProgress(50, 100);
    turnEventLoop();
    const uint32_t afterFirst = progress.scheduledRedraws();
    progress.setProgress(50.5f, 100.05f);
    EXPECT_EQ(progress.scheduledRedraws(), afterFirst);
    EXPECT_DOUBLE_EQ(progress.currentValue(), 50.5);
    progress.setProgress(75, 100.05f);
    EXPECT_EQ(progress.scheduledRedraws(), afterFirst + 1);
    turnEventLoop();
    EXPECT_NEAR(progress.progressBar()->value(), 7496, 2);

    progress.setProgressToBarberPole();
    EXPECT_EQ(progress.progressBar()->maximum(), 0);
    progress.disableCancelButton();
    EXPECT_FALSE(progress.cancelButton()->isVisible());
    progress.enableCancelButton();
    EXPECT_TRUE(progress.cancelButton()->isEnabled());
    progress.closeSheet();
    EXPECT_FALSE(progress.window()->isVisible());
}

TEST(FinalResults, ShowsTheRunsOutcomeAsPlainText)
{
    FinalResults_Delete();
    FinalResults_Initalize();
    FinalResults_SetResult(-50);
    FinalResults_SetResultMessageString(QStringLiteral("Cannot write <disc>.img"));
    QString heading, text;
    QTimer::singleShot(200, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            heading = box->text();
            text = box->informativeText();
            if (const QString dir = qEnvironmentVariable("VANTARO_SCREENSHOT_DIR"); !dir.isEmpty())
                box->grab().save(dir + QStringLiteral("/results.png"));
            box->accept();
        }
    });
    FinalResults_ShowResults();
    EXPECT_EQ(heading, "The operation failed");
    EXPECT_EQ(text, "Cannot write <disc>.img");
    FinalResults_Delete();
}

} // namespace
