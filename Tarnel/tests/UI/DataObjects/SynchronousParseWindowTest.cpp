// The synchronous parse of an imported file on the main thread: the user sees a progress window
// while the scheduler's parse runs and can cancel the wait from it.
#include "../../DataObjects/DataObjectTestSupport.h"
#include "../UITestSupport.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAssetImportError.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "Runtime/Bundle.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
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

QString errorText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Tarnel")).localizedString(QString::fromLatin1(key), QString(),
                                                            QStringLiteral("ErrorMessages"));
}

} // namespace

TEST(SynchronousParseWindow, ShowsProgressAndCancelEndsTheWait)
{
    ProjectFixture f;
    DVDErrorContext::currentErrorContext().clear();
    auto asset = std::make_shared<StuckParseAsset>();
    ASSERT_TRUE(asset->init(f.project.get(), "stuck", f.disk.get(), true, "/nowhere/stuck.m2v", "", 1, 2));

    // While the main thread waits in the parse: wait for the window, check it, press its Cancel. The
    // watcher's own cancel is only a way out when no window ever comes.
    QString title, mainText;
    std::atomic<bool> windowSeen{false};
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
        if (!text || text->text().isEmpty() || !cancel)
            return;
        windowSeen = true;
        title = window->windowTitle();
        mainText = text->text();
        cancel->click();
    });
    poll.start(20);
    std::thread wayOut([&] {
        std::unique_lock lock(mutex);
        if (!done.wait_for(lock, std::chrono::seconds(30), [&] { return finished; }))
            asset->cancelCalledInProgress();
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
