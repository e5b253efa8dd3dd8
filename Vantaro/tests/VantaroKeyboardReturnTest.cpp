// The keyboard after a box closes, through the window system's own events (xdotool) on the program's X
// server: a message box answered with Escape and Preferences closed with its OK leave the keyboard with
// the project window, whose shortcuts then answer the keys typed, as they do under a window manager.

#include "ProgramWindowFixture.h"
#include "../../Kestrane/tests/ShownShellPanels.h"

#include "Application/VEZIAppDelegate.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "Preferences/VEZIPreferences.h"
#include "VEZIProjectDocument.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

// The shell's own boxes (the fixture answers them without showing any).
using ShownAlerts = ShownAlertPanels<ProgramTestPanels>;

class ProgramKeyboardReturn : public ProgramWindowFixture {
protected:
    bool needsFfmpeg() const override { return false; }
    bool needsXdotool() const override { return true; }

    // Blocking: it is asked from the box's timer and from the conditions of waits.
    static QString run(const QStringList& arguments)
    {
        QString output;
        programXdotool(arguments, ProgramXdotoolWait::Blocking, &output);
        return output;
    }
    // The window that has the X server's input focus.
    static qulonglong focusedWindow() { return run({"getwindowfocus", "-f"}).toULongLong(); }
    static void click(QWidget* w)
    {
        const QPoint at = w->mapToGlobal(w->rect().center());
        run({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
    }
    uint32_t tracks() const { return DVDDiskInterface(*document->project()).getNumDiskTracks(); }

    // After the box went: the project window has the server's focus and takes the keys typed (Ctrl+T,
    // Project > Add Track).
    void expectTheKeyboardBackInTheProjectWindow()
    {
        const qulonglong own = qulonglong(window->winId());
        EXPECT_TRUE(programWaitFor([&] { return focusedWindow() == own && window->isActiveWindow(); }))
            << "the X server's focus is on " << focusedWindow() << ", the project window is " << own;
        const uint32_t before = tracks();
        run({"key", "ctrl+t"});
        EXPECT_TRUE(programWaitFor([&] { return tracks() == before + 1; })) << "Ctrl+T typed after the box added no track";
    }
};

TEST_F(ProgramKeyboardReturn, AMessageBoxAnsweredWithEscape)
{
    auto shown = std::make_shared<ShownAlerts>();
    VEZIShellPanels::setShared(shown);
    ASSERT_TRUE(isValidOID(DVDDiskInterface(*document->project()).newTrack(~0u, false))); // a change to save
    programRunUntilIdle();
    ASSERT_TRUE(document->isDocumentEdited());
    QAction* close = menuItem(QStringLiteral("File"), QStringLiteral("Close"));
    ASSERT_NE(close, nullptr);
    // The box runs its own loop: it is answered from a timer once it has the keyboard.
    bool answered = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (answered || !box || focusedWindow() != qulonglong(box->winId()))
            return;
        answered = true;
        run({"key", "Escape"});
    });
    answer.start(100);
    QTimer::singleShot(0, close, &QAction::trigger);
    ASSERT_TRUE(programWaitFor([&] { return answered && !QApplication::activeModalWidget(); })) << "the box came and went";
    answer.stop();
    ASSERT_EQ(shown->alerts.size(), 1u);
    ASSERT_TRUE(window->isVisible()) << "Escape cancelled the close";
    VEZIShellPanels::setShared(panels);
    expectTheKeyboardBackInTheProjectWindow();
}

TEST_F(ProgramKeyboardReturn, PreferencesClosedWithOK)
{
    QAction* item = menuItem(QStringLiteral("Edit"), QStringLiteral("Preferences…"));
    ASSERT_NE(item, nullptr);
    item->trigger();
    VEZIPreferences* preferences = VEZIPreferences::sharedPreferences();
    ASSERT_TRUE(programWaitFor([&] { return preferences->isActiveWindow() && focusedWindow() == qulonglong(preferences->winId()); }))
        << "Preferences has the keyboard";
    QPushButton* ok = nullptr;
    for (QPushButton* b : preferences->findChildren<QPushButton*>())
        if (b->text().remove(u'&') == QLatin1String("OK") && b->isVisible())
            ok = b;
    ASSERT_NE(ok, nullptr);
    click(ok);
    ASSERT_TRUE(programWaitFor([&] { return !preferences->isVisible(); }));
    expectTheKeyboardBackInTheProjectWindow();
}

} // namespace
