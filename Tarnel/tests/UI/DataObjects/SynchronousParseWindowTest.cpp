// The synchronous parse of an imported file on the main thread: the user sees a progress window
// while the scheduler's parse runs and can cancel the wait from it; a parse that ends before the
// window is due returns at once and shows none.
#include "../../DataObjects/DataObjectTestSupport.h"
#include "../UITestSupport.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAssetImportError.h"
#include "DVDUtils/ModalProgress/ModalProgressController.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "Runtime/Bundle.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

// A file kind that must be parsed and whose parse never gets anywhere.
class StuckParseAsset : public DVDAsset {
public:
    bool ofTypeThatMustBeParsed() override { return true; }
    uint64_t getAssetSize() override { return 1000; }
};

QDialog* visibleProgressWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible() &&
                                                    dialog->objectName() == QStringLiteral("ModalProgress"))
            return dialog;
    return nullptr;
}

// Presses the button with the real pointer: xdotool moves it to the button's middle on the X server
// and clicks.
bool clickWithXdotool(QWidget* button)
{
    const QPoint at = button->mapToGlobal(button->rect().center());
    QProcess run;
    run.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                                          QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
    return run.waitForFinished(10000) && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
}

QString errorText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Tarnel")).localizedString(QString::fromLatin1(key), QString(),
                                                            QStringLiteral("ErrorMessages"));
}

} // namespace

TEST(SynchronousParseWindow, ShowsProgressAndCancelEndsTheWait)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "the Cancel button is pressed on an X display";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    ProjectFixture f;
    DVDErrorContext::currentErrorContext().clear();
    auto asset = std::make_shared<StuckParseAsset>();
    ASSERT_TRUE(asset->init(f.project.get(), "stuck", f.disk.get(), true, "/nowhere/stuck.m2v", "", 1, 2));

    // While the main thread waits in the parse: wait for the window to be on the screen, check it,
    // press its Cancel. The watcher's own cancel is only a way out when no window ever comes.
    QString title, mainText;
    std::atomic<bool> windowSeen{false};
    bool clicked = false;
    std::atomic<bool> wayOutTaken{false};
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QDialog* window = visibleProgressWindow();
        if (!window || windowSeen)
            return;
        auto* text = window->findChild<QLabel*>(QStringLiteral("mainText"));
        auto* cancel = window->findChild<QPushButton*>(QStringLiteral("cancelButton"));
        if (!text || text->text().isEmpty() || !cancel || !window->windowHandle() || !window->windowHandle()->isExposed())
            return;
        windowSeen = true;
        title = window->windowTitle();
        mainText = text->text();
        clicked = clickWithXdotool(cancel);
    });
    poll.start(20);
    std::thread wayOut([&] {
        std::unique_lock lock(mutex);
        if (!done.wait_for(lock, std::chrono::seconds(30), [&] { return finished; })) {
            wayOutTaken = true;
            asset->cancelCalledInProgress();
        }
    });

    const int32_t status = asset->doSynchronousParse();
    {
        std::lock_guard lock(mutex);
        finished = true;
    }
    done.notify_all();
    wayOut.join();
    poll.stop();

    EXPECT_TRUE(windowSeen);
    EXPECT_TRUE(clicked);
    EXPECT_FALSE(wayOutTaken) << "the click on Cancel ended the wait";
    EXPECT_EQ(title, errorText("SynchParseTitle"));
    EXPECT_NE(title, QStringLiteral("SynchParseTitle"));
    EXPECT_EQ(mainText, errorText("SynchParseMainText"));
    EXPECT_EQ(status, kAssetSynchronousParseCancelled);
    auto error = std::dynamic_pointer_cast<DVDParsingCanceledError>(DVDErrorContext::currentErrorContext().currentError());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->filename(), "stuck.m2v");
    EXPECT_TRUE(spinUntil([] { return visibleProgressWindow() == nullptr; }));
    DVDErrorContext::currentErrorContext().clear();
}

// A parse that ends within the window's opening pause: the test ends it from inside the wait (a call
// queued before the parse is the first thing the waiting loop runs) and holds the wait there until the
// end has gone through. The parse's end, not the pause running out, ends the wait, and no window
// was shown.
TEST(SynchronousParseWindow, AParseThatEndsSoonerReturnsAtOnceWithNoWindow)
{
    ProjectFixture f;
    DVDErrorContext::currentErrorContext().clear();
    auto asset = std::make_shared<StuckParseAsset>();
    ASSERT_TRUE(asset->init(f.project.get(), "quick", f.disk.get(), true, "/nowhere/quick.m2v", "", 1, 2));

    const uint32_t shown = ModalProgressController::windowsShown();
    const uint32_t endedByWork = ModalProgressController::openingPausesEndedByWork();
    bool endedInWait = false;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            asset->_setParseProgress(100);
            asset->_setParsingState(DVDAsset::ePARSESTATE_PARSED);
            endedInWait = spinUntil([&] { return ModalProgressController::openingPausesEndedByWork() != endedByWork; });
        },
        Qt::QueuedConnection);
    const int32_t status = asset->doSynchronousParse();

    EXPECT_TRUE(endedInWait) << "the parse's end ended the wait";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ModalProgressController::openingPausesEndedByWork(), endedByWork + 1);
    EXPECT_EQ(ModalProgressController::windowsShown(), shown);
    EXPECT_EQ(visibleProgressWindow(), nullptr);
    EXPECT_FALSE(DVDErrorContext::currentErrorContext().currentError());
}
