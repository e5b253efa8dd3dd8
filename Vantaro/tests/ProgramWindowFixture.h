// The launched program in the tests of its windows: a fresh user's folders, the shell's panels answered
// as a person would, the first-launch dialog accepted with the basic layout, and a project in its window.
#pragma once

#include "ProgramTestLoop.h"

#include "DataObjects/DVDObjectID.h"
#include "VEZIShellPanels.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

class QAbstractItemView;
class QAction;
class QLineEdit;
class QMainWindow;
class QWidget;
class VEZIButtonStylePIModule;
class VEZIInspectorMainCategoryViewModule;
class VEZIMenuEditorModule;
class VEZIAppDelegate;
class VEZIProjectDocument;
class VEZIProjectWorkspaceModule;

// Alerts answered "Don't Save" where they offer it (else the first button), the save panel answered
// with savePath and the file panel with chosenFiles (nothing chosen while it is empty); each is recorded,
// and the beeps are counted.
class ProgramTestPanels : public VEZIShellPanels {
public:
    QString savePath;
    QStringList chosenFiles;
    std::vector<VEZIAlert> alerts;
    std::vector<VEZIFilePanel> filePanels;
    int runAlert(const VEZIAlert& alert) override;
    QString runSavePanel(const QString&, const QString&) override { return savePath; }
    VEZIFilePanelResult runFilePanel(const VEZIFilePanel& panel) override;
    int beeps = 0;
    void beep() override { ++beeps; }
};

// Presses OK in the first-launch dialog with the basic layout chosen as soon as it shows; counts it.
// pictureShape 0 (4:3) or 1 (16:9) is clicked first; -1 leaves the dialog's choice.
void programAcceptFirstLaunchDialog(int* shown = nullptr, int pictureShape = -1);

// Runs the loop until the widget's picture of the area (the whole widget when empty) has held still
// for three looks 50 ms apart, as it does once what a change set off is drawn; whether it did
// within the milliseconds.
bool programWaitForStillPicture(QWidget* widget, QRect area = {}, int ms = 20000);

// The folder the window tests leave their screenshots in (build/test-output).
QString programTestOutputFolder();

// Whether the test program runs under a window manager (the main starts it on the program's X server
// when VANTARO_TEST_WINDOW_MANAGER names one): frames come a moment after a window shows, placement and
// activation are the manager's.
bool programUnderWindowManager();

// How programXdotool waits for xdotool to end. Blocking: the program's events wait until it has ended,
// as they must where a turn of the event loop would come back into the caller (a timer's slot, a
// wait's condition). Serving: the event loop runs meanwhile, as it must for a drag, whose own loop
// holds the program until the button is released.
enum class ProgramXdotoolWait { Blocking, Serving };
// Runs xdotool with the arguments on the program's X server (10 s at the most when blocking); whether
// it ended with success. Its output, trimmed, goes to output when given.
bool programXdotool(const QStringList& arguments, ProgramXdotoolWait wait = ProgramXdotoolWait::Blocking,
                    QString* output = nullptr);
// A drag with the left button in one run of xdotool, served: pressed at from (global coordinates) and
// moved in steps moves, pause seconds apart, to each point of through in turn, and released there.
bool programXdotoolDrag(QPoint from, const std::vector<QPoint>& through, int steps, double pause);

class ProgramWindowFixture : public ::testing::Test {
protected:
    // A fresh user (configuration and data folders in home) launches the program with a new project.
    void SetUp() override;
    void TearDown() override;

    // What the fixture needs beyond an X server; a test suite asks for more before the launch.
    virtual bool needsFfmpeg() const { return true; }
    // Whether every test of the suite drives the X server with xdotool (skipped when it is not installed).
    virtual bool needsXdotool() const { return false; }
    // Whether the window is brought to 1400 x 950 (the editors' tests) or keeps its saved frame.
    virtual bool resizesWindow() const { return true; }
    // The shape clicked in the first-launch dialog (-1: none, the dialog's own).
    virtual int firstLaunchPictureShape() const { return -1; }
    // Whether the program starts its encoder servers, as it does outside the tests (a build that
    // converts a movie's sound or video needs them).
    virtual bool startsEncoderServers() const { return false; }

    // The program starts with the files (none: a new project) as from the command line.
    void launch(const QStringList& files);
    // Quits as the user does; the project must have been saved or left unchanged.
    void quit();
    // The document's workspace and window become the fixture's, the window shown and active.
    void adopt(VEZIProjectDocument* document);

    // The file imported into the main asset folder and parsed; the id of its (first) asset, 0 when
    // none was made.
    DVDOID importFile(const QString& path);
    // Disc > Build… into the folder (made first), which must succeed; the disc it writes is checked for its
    // structure (CompilerTest::expectSoundBuiltDisc).
    void build(const QString& folder);
    // The frames of ffmpeg's lavfi source (its name and options; testsrc when none) written to the
    // file: PAL 720x576 at 25 fps with GOPs of 12, or NTSC 720x480 at 29.97 with GOPs of 15; closed
    // GOPs, 4:3. False when ffmpeg failed.
    static bool writeMovie(const QString& path, int frames, bool pal, const QString& source = {});
    // A phone's movie (H.264 of testsrc, NTSC 720x480 at 29.97) of the seconds written to the file, which a
    // disc needs encoded. False when ffmpeg failed.
    static bool writePhoneMovie(const QString& path, int seconds);
    // A movie asset of such frames made now and parsed (pal.m2v or ntsc.m2v in home). Its id, 0 when
    // it failed.
    DVDOID importMovie(int frames, bool pal, const QString& source = {});
    // The first track holding such a movie; PAL also sets the disc's video standard.
    DVDOID movieTrack(int frames, bool pal, const QString& source = {});
    // The disc's first track filled with the movie asset (its streams made first when it has none); the
    // track's id.
    DVDOID populateFirstTrack(DVDOID asset);
    // Clicks the object's line in the project outline of the window, as the mouse gives it: a click,
    // then (twice) the second press as a double click.
    void clickInOutline(DVDOID oid, bool twice);
    void doubleClickInOutline(DVDOID oid) { clickInOutline(oid, true); }
    // The item of the window's main menu of that title (its mnemonic left out) whose text is item; none
    // when there is none.
    QAction* menuItem(const QString& title, const QString& item) const;
    // File > Close, chosen from the window's menu: the project closes and no project is left open (the
    // fixture's document, workspace and window are none after it).
    void closeWithFileMenu();

    // The name field open over a row of the view (a rename); none when none is.
    static QLineEdit* openNameField(const QAbstractItemView* view);

    // ---- The inspector ----
    // Window > Inspector: its main view once the window shows; none when it does not show.
    VEZIInspectorMainCategoryViewModule* showInspector();
    // The inspector's button style tab, brought to the front; none when the inspector shows none.
    static VEZIButtonStylePIModule* selectButtonStyleTab(VEZIInspectorMainCategoryViewModule* inspector);

    // ---- Menus ----
    // The menu opened in its editor, shown and drawn by the editor's renderer; the editor, none when it
    // did not open.
    VEZIMenuEditorModule* openMenuEditor(DVDOID menu);
    // Window > Themes: the themes palette shown.
    void showThemes();
    // The theme's row clicked in the themes palette, as the user clicks it.
    void clickTheme(const QString& name);
    // The menu's picture in each of its first languages as the build's renderer draws it: by an export
    // renderer on a thread of its own (its offscreen context is that thread's). None without one.
    std::vector<QImage> exportedStills(DVDOID menu, uint8_t languages = 1);
    // Project > Simulate: the menu's picture as the simulator draws it, taken once the view has shown for
    // a second and its picture is no flat ground and holds still for three looks running (under load the
    // first picture comes later than any fixed wait); after 20 seconds, whatever it shows. Null when the
    // simulator showed no menu.
    QImage simulatedMenu();
    // Each language's menu picture of the first title set's menu VOB of the disc built into the folder,
    // as ffmpeg decodes it.
    std::vector<QImage> decodedMenus(const QString& disc);

    QTemporaryDir home;
    std::shared_ptr<ProgramTestPanels> panels = std::make_shared<ProgramTestPanels>();
    std::unique_ptr<VEZIAppDelegate> delegate;
    VEZIProjectDocument* document = nullptr;
    VEZIProjectWorkspaceModule* workspace = nullptr;
    QMainWindow* window = nullptr;
};
