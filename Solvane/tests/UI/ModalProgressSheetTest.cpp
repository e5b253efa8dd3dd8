#include "UDFBridge/UI/ModalProgressSheet.h"

#include "DVDUtils/ModalProgress/ModalProgressController.h"
#include "Glaze/GlazeAttention.h"
#include "UDFBridge/UI/FormatterProgress.h"

#include <QApplication>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class Callback : public ModalProgressCallback {
public:
    void idleProgress() override
    {
        ++idles;
        if (stopAfter > 0 && idles >= stopAfter && sheet)
            sheet->stopModalSession();
    }
    int32_t cancelProgress() override
    {
        ++cancels;
        return answer;
    }
    ModalProgressSheet* sheet = nullptr;
    int idles = 0;
    int stopAfter = 0;
    int cancels = 0;
    int32_t answer = 0;
};

// The application delegate's attention flag.
class AttentionFlag : public Glaze::AttentionDelegate {
public:
    AttentionFlag() { Glaze::setAttentionDelegate(this); }
    ~AttentionFlag() override { Glaze::setAttentionDelegate(nullptr); }
    void setBouncyBouncy(bool flag) override { on = flag; }
    bool doBouncyBouncy() const override { return on; }
    bool on = true;
};

} // namespace

TEST(ModalProgressSheet, NestedProgressWindowsGiveTheAttentionFlagBackOnlyAsTheLastGoes)
{
    AttentionFlag flag;
    QWidget window;
    window.show();

    // A long run's progress over another's: an import's sheet stays up under a build's session and a
    // tape read's sheet (closed twice, as a cancelled read may).
    ModalProgressController import(nullptr);
    import.openBarberPoleSheet(&window, QStringLiteral("Importing"));
    ASSERT_TRUE(import.window() && import.window()->isVisible());
    EXPECT_FALSE(flag.on);
    ModalProgressSheet build;
    Callback callback;
    callback.sheet = &build;
    callback.stopAfter = 1;
    build.setCallback(&callback);
    build.runModalSession(&window);
    EXPECT_FALSE(flag.on) << "the build's end gave the flag back under the import's sheet";
    {
        FormatterProgress tape;
        tape.show(&window);
        tape.closeProgress();
        tape.closeProgress();
    }
    EXPECT_FALSE(flag.on) << "the tape read's end gave the flag back under the import's sheet";
    EXPECT_EQ(Glaze::requestUserAttention(&window), 0);
    import.closeSheet();
    EXPECT_TRUE(flag.on) << "the last window's end gives the flag back";

    // A sheet opened while another is up takes its place; the one replaced holds nothing more.
    {
        ModalProgressController first(nullptr), second(nullptr);
        first.openBarberPoleSheet(&window, QStringLiteral("First"));
        second.openBarberPoleSheet(&window, QStringLiteral("Second"));
        EXPECT_FALSE(flag.on);
        second.closeSheet();
        EXPECT_TRUE(flag.on);
        first.closeSheet();
        EXPECT_TRUE(flag.on);
    }
    // A window that goes without being closed gives its hold back with it.
    {
        ModalProgressController dropped(nullptr);
        dropped.openBarberPoleSheet(&window, QStringLiteral("Dropped"));
        EXPECT_FALSE(flag.on);
    }
    EXPECT_TRUE(flag.on);
}

TEST(ModalProgressSheet, ShowsPartOfTotalCutToOneDecimal)
{
    ModalProgressSheet sheet;
    struct { int32_t part, total; const char* shown; } const table[] = {
        {1, 3, "33.3"}, {2, 3, "66.6"}, {0, 100, "0.0"}, {100, 100, "100.0"}, {5, 0, "0.0"}, {1, 1000, "0.1"},
        {1, 1001, "0.0"}, {2000000000, 2000000000, "100.0"},
    };
    for (const auto& row : table) {
        sheet.setProgress(row.part, row.total);
        EXPECT_EQ(sheet.percentText(), QString::fromLatin1(row.shown)) << row.part << "/" << row.total;
    }
    sheet.setTextOfField_1(QStringLiteral("Encoding Feature"));
    sheet.setTextOfField_2(QStringLiteral("12% complete"));
    EXPECT_EQ(sheet.textOfField_1(), QStringLiteral("Encoding Feature"));
    EXPECT_EQ(sheet.textOfField_2(), QStringLiteral("12% complete"));
    sheet.enableCancelButton(false);
    EXPECT_FALSE(sheet.isCancelEnabled());
}

TEST(ModalProgressSheet, UpdatesFromAWorkerThreadReachTheWindowOnTheMainThread)
{
    ModalProgressSheet sheet;
    std::thread worker([&] {
        sheet.setProgress(1, 3);
        sheet.setTextOfField_1(QStringLiteral("from the build thread"));
    });
    worker.join();
    EXPECT_EQ(sheet.percentText(), QStringLiteral("0.0")); // not yet: queued for the main thread
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet.percentText(), QStringLiteral("33.3"));
    EXPECT_EQ(sheet.textOfField_1(), QStringLiteral("from the build thread"));
}

TEST(ModalProgressSheet, IdleTimerAndCancelDriveTheModalSession)
{
    QWidget window;
    window.show();
    ModalProgressSheet sheet;
    Callback callback;
    callback.sheet = &sheet;
    sheet.setCallback(&callback);

    // Cancel answered nonzero keeps the session; the idle callback ends it.
    callback.answer = -1;
    callback.stopAfter = 2;
    QTimer::singleShot(50, &sheet, [&] { sheet.findChild<QPushButton*>()->click(); });
    sheet.runModalSession(&window);
    EXPECT_EQ(callback.cancels, 1);
    EXPECT_EQ(callback.idles, 2);
    EXPECT_FALSE(sheet.isVisible());

    // Cancel answered 0 ends the session at once.
    callback.answer = 0;
    callback.stopAfter = 0;
    callback.idles = 0;
    QTimer::singleShot(50, &sheet, [&] { sheet.findChild<QPushButton*>()->click(); });
    sheet.runModalSession(&window);
    EXPECT_EQ(callback.cancels, 2);
    EXPECT_EQ(callback.idles, 0);
}

TEST(ModalProgressSheet, AWakeFromAWorkerRunsTheIdleCallbackOnTheMainThreadAndOnlyInASession)
{
    QWidget window;
    window.show();
    ModalProgressSheet sheet;
    struct Recording : ModalProgressCallback {
        void idleProgress() override
        {
            ++idles;
            onMain = onMain && QThread::currentThread() == QCoreApplication::instance()->thread();
            if (woken)
                sheet->stopModalSession();
        }
        int32_t cancelProgress() override { return 0; }
        ModalProgressSheet* sheet = nullptr;
        std::atomic<bool> woken{false};
        int idles = 0;
        bool onMain = true;
    } callback;
    callback.sheet = &sheet;
    sheet.setCallback(&callback);

    // Outside a modal run a wake calls nothing.
    std::thread([&] { sheet.wake(); }).join();
    QCoreApplication::processEvents();
    EXPECT_EQ(callback.idles, 0);

    // In a run, the work's end told from a worker thread reaches the callback on the main thread.
    std::thread worker;
    QTimer::singleShot(0, &sheet, [&] {
        worker = std::thread([&] {
            callback.woken = true;
            sheet.wake();
        });
    });
    sheet.runModalSession(&window);
    worker.join();
    EXPECT_GE(callback.idles, 1);
    EXPECT_TRUE(callback.onMain);
}

TEST(ModalProgressSheet, SuspendAndResumeFromAWorkerGoThroughTheCommunicator)
{
    OCThreadCommunicator::start();
    QWidget window;
    window.show();
    ModalProgressSheet sheet;
    sheet.show(&window);
    sheet.setProgress(1, 4);
    std::atomic<int> step{0};
    std::thread worker([&] {
        sheet.suspendProgress();
        step = 1;
        sheet.resumeProgress();
        step = 2;
    });
    bool wasHidden = false;
    while (step.load() < 2) {
        OCThreadCommunicator::idle();
        wasHidden = wasHidden || !sheet.isVisible();
        QCoreApplication::processEvents();
    }
    worker.join();
    EXPECT_TRUE(wasHidden);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.percentText(), QStringLiteral("25.0"));
    sheet.hide();
    OCThreadCommunicator::stop();
}

TEST(ModalProgressSheet, ASuspendedSheetKeepsItsModalSessionUntilTheWorkEnds)
{
    // A worker asks for another medium in the middle of the run (suspend, then resume); the run
    // goes on until the idle callback stops it after the worker has finished.
    OCThreadCommunicator::start();
    QWidget window;
    window.show();
    ModalProgressSheet sheet;
    std::atomic<int> step{0};
    struct Serving : ModalProgressCallback {
        ModalProgressSheet* sheet = nullptr;
        std::atomic<int>* step = nullptr;
        bool hiddenWhileRunning = false;
        void idleProgress() override
        {
            OCThreadCommunicator::idle();
            hiddenWhileRunning = hiddenWhileRunning || !sheet->isVisible();
            if (step->load() == 2)
                sheet->stopModalSession();
        }
        int32_t cancelProgress() override { return 0; }
    } callback;
    callback.sheet = &sheet;
    callback.step = &step;
    sheet.setCallback(&callback);
    std::thread worker([&] {
        sheet.suspendProgress();
        step = 1;
        sheet.resumeProgress();
        step = 2;
    });
    // Escape does not end the run either.
    QTimer::singleShot(20, &sheet, [&] { sheet.reject(); });
    sheet.runModalSession(&window);
    const int reached = step.load();
    while (step.load() < 2) // a session that ended early leaves the worker waiting for the main thread
        OCThreadCommunicator::idle();
    worker.join();
    EXPECT_EQ(reached, 2) << "the session ended while the sheet was suspended";
    EXPECT_TRUE(callback.hiddenWhileRunning);
    EXPECT_FALSE(sheet.isVisible());
    OCThreadCommunicator::stop();
}
