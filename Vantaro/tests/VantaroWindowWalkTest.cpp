// A new user's whole way through the real program: the built executable runs as a process of its own
// with a fresh home, on this test process's private X server, and is driven only by key presses and
// mouse clicks sent through the server (xdotool). Every wait is for something the program shows or
// writes: a window and its title, a file, a line of its output, the pixels of a part of the screen.
// A picture of the screen is kept for each step in the test output folder (window-walk/, and
// window-walk-openbox/ under openbox). The disc it builds is read by tools of their own: ffmpeg
// decodes the menu's picture, the title and the slideshow, ffprobe reads the title's shape, the
// libdvdnav player runs its buttons' commands, the structural check reads the built VIDEO_TS (as it
// reads every disc the tests build), lsdvd and isoinfo read the disc image.
//
// The screen is the private server's 1600 x 1200 and the project window fills it with the basic
// layout, so the places clicked below are those of that layout; the places in the program's smaller
// windows are taken from each window's own corner, as the X server places its content. The walk runs
// on the bare server and, with VANTARO_TEST_WINDOW_MANAGER=openbox, under openbox, which keeps the
// project window's title bar on the screen: there the walk first has the frame taken away.
#include "ProgramWindowFixture.h"
#include "../../Solvane/tests/Compiler/CompilerTestSupport.h"

#include "DataObjects/DVDProjectBundle.h"
#include "Runtime/PropertyList.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <functional>
#include <sys/stat.h>

#include <xcb/xcb.h>

namespace {

// The test whose pictures fill the picture folder (test-output/window-walk/).
constexpr const char* kWalkName = "ANewUserAuthorsADiscFromFirstLaunchToAnImageAndReopensItUnchanged";

// The limit of any one wait: generous, since the program runs with the sanitizers beside other tests.
constexpr int kLongWait = 120000;

struct ToolRun {
    int exitCode = -1;
    QString output;
};

ToolRun runTool(const QString& tool, const QStringList& args, int ms = 60000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(tool, args);
    ToolRun result;
    if (process.waitForFinished(ms) && process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    else if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

// A question to the X server about its windows (xdotool's search, focus and names, xwininfo). Such a
// tool walks the windows one request at a time and ends with an X error when one of them goes away
// while it looks (a tooltip, a box closing, a manager's frame): that answer says nothing about the
// window asked for, and the question is asked again.
ToolRun lookUp(const QString& tool, const QStringList& args)
{
    ToolRun answer;
    for (int tries = 0; tries < 10; ++tries) {
        answer = runTool(tool, args);
        if (!answer.output.contains(QLatin1String("X Error of failed request")))
            break;
    }
    return answer;
}

// The places of the basic layout in the project window (which fills the screen).
namespace at {
const QPoint toolbarGap(1000, 40);       // an empty part of the toolbar: gives the window the keyboard
const QPoint binEmpty(1000, 450);        // below the assets bin's rows
const QPoint awayFromPanels(1500, 1100); // the viewer's corner, where no panel or list of the program opens
const QPoint binNameHeader(830, 105);    // the bin's Name column heading
const QRect binTypeText(1262, 0, 88, 10);  // where a row shows its kind ("Movie Audio")
const QRect binRateText(1560, 0, 36, 10);  // the end of its rate, which a sound and a movie show, a picture not
constexpr int binTypeColumn = 1300;        // a row of the bin is pressed here, away from its name
constexpr int binRow0 = 123;             // the first row of the bin; each further row 18 below
constexpr int binRowHeight = 18;
const QRect binNameText(846, 0, 40, 10);  // the start of a row's name (its top from the row's middle)
const QPoint outlineMenu(106, 143);      // the outline's rows: the first menu, track and slideshow
const QPoint outlineTrack(106, 179);
const QPoint outlineSlideshow(120, 215);
const QPoint timelineTab(165, 650);      // the editors' tabs while Log, Graphical and Timeline show
const QPoint playCursorField(380, 676);  // the track editor's play cursor time
const QRect markerRow(146, 692, 640, 12);
const QRect playCursorRow(146, 704, 640, 16); // the ruler, where the play cursor's head shows
const QRect audioRow2(150, 798, 600, 16);   // the track editor's second audio row
const QRect subtitleRow1(150, 830, 600, 16); // and its first subtitle row
const QPoint menuButton1(410, 878);      // the buttons the theme lays out on the 16:9 menu (their lines)
const QPoint menuButton2(410, 942);
const QPoint menuButton3(410, 1007);
const QPoint menuTextAboveLine(0, -16);  // a button's text above its line
const QRect menuCanvas(80, 680, 660, 490);
const QPoint menuEmpty(120, 1125);     // a part of the menu without buttons (low enough for the new button's caption)
const QPoint slideListEmpty(400, 900);   // the slideshow editor's list below its rows
const QPoint slideAudioWell(98, 1173);
const QRect slideTransitionField(680, 668, 115, 16);
const QPoint fitSlidesToAudio(168, 1184);
const QRect slideDurations(450, 716, 100, 95);
constexpr int slideThumbnailX = 58;       // the thumbnails of the first three slides
const int slideThumbnailY[3] = {726, 763, 800};
const QRect bottomPane(0, 660, 800, 540);
// Where the theme puts the texts of its three buttons (above each button's line), in the pixels of
// the 720 x 480 menu.
const QRect menuTextBands[3] = {{270, 140, 180, 50}, {270, 210, 180, 50}, {270, 280, 180, 50}};
// Parts of the menu (its 720 x 480 pixels) that the theme's buttons leave to its background.
const QRect backgroundPatches[] = {{20, 20, 120, 80}, {560, 20, 120, 80}, {20, 380, 120, 80}, {480, 390, 160, 70}};
// Where the menu editor shows the 16:9 menu's 720 x 480 pixels (at its 16:9 shape).
const QRect editorMenu(19, 695, 794, 441);
// The part of the 16:9 menu that a 4:3 pan-scan picture shows.
const QRect panScan(90, 0, 540, 480);
const QRect outline(0, 95, 790, 200);
const QRect outlineLeft(0, 95, 400, 150); // a part of the outline beside the program's boxes
// In the smaller windows, from their own corner.
const QPoint welcomeWide(30, 399);    // the first-launch dialog's 16:9
const QPoint importButtonFromCorner(-50, -53); // the import panel's button, from its lower right
const QPoint themeFirstRow(35, 44);
const QPoint inspectorTarget(230, 80);
const QRect inspectorTargetField(60, 70, 355, 20);
const QRect inspectorName(60, 38, 355, 20);
const QPoint inspectorText(160, 390);    // the Style tab's text of the button
const QPoint formatCancel(550, 582);
const QPoint sheetCancelFromCorner(-52, -23); // the progress sheet's Cancel, from its lower right
} // namespace at

class ProgramWindowWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || qEnvironmentVariableIsSet("VANTARO_SHARED_DISPLAY"))
            GTEST_SKIP() << "needs an X server of its own";
        for (const char* tool : {"xdotool", "xwininfo", "ffmpeg", "lsdvd", "isoinfo"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
#ifndef SOLVANE_DVDNAV_PLAY
        GTEST_SKIP() << "the libdvdnav player is not built (libdvdnav is not installed)";
#endif
        const QSize size = QGuiApplication::primaryScreen()->size();
        if (size != QSize(1600, 1200))
            GTEST_SKIP() << "the walk's places are those of a 1600 x 1200 screen, not " << size.width() << " x "
                         << size.height();
        ASSERT_TRUE(home.isValid());
        ::chmod(QFile::encodeName(home.path()).constData(), 0700);
        media = home.filePath(QStringLiteral("Media"));
        QDir().mkpath(media);
        QDir().mkpath(home.filePath(QStringLiteral("Disc")));
        shots = programTestOutputFolder() + (programUnderWindowManager() ? QStringLiteral("/window-walk-openbox") : QStringLiteral("/window-walk"));
        // The walk's pictures are the folder's; another test's go in a folder of its own inside it, so
        // that it keeps the walk's picture at a failure.
        const QString test = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        if (test != QLatin1String(kWalkName))
            shots += u'/' + test;
        QDir(shots).removeRecursively();
        QDir().mkpath(shots);
    }

    void TearDown() override
    {
        if (HasFailure() && !shots.isEmpty())
            shot(QStringLiteral("at-the-failure"));
        if (program.state() != QProcess::NotRunning) {
            ADD_FAILURE() << "the program still ran at the end; its output:\n" << output.toStdString();
            ::kill(pid_t(program.processId()), SIGKILL);
            program.waitForFinished(20000);
        }
    }

    // The program starts as a user starts it, with this test's home as the user's.
    void start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
        env.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(QStringLiteral(".local/state")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        env.remove(QStringLiteral("XDG_DATA_DIRS"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("VANTARO_PORT_SCOPE"));
        // The program's leak check at exit (the sanitizer options of the test process are its own): Mesa's
        // software driver and its EGL library are kept loaded to the end, as in the test programs
        // (Platform/tests/TestHome.cpp), so that what they never free is named by them and suppressed.
        QStringList keep;
        for (const char* library : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/x86_64-linux-gnu/libEGL_mesa.so.0"})
            if (QFileInfo::exists(QString::fromLatin1(library)))
                keep << QString::fromLatin1(library);
        if (!keep.isEmpty())
            env.insert(QStringLiteral("LD_PRELOAD"), keep.join(u':'));
        program.setProcessEnvironment(env);
        program.setProgram(QStringLiteral(VANTARO_PROGRAM_PATH));
        program.setWorkingDirectory(home.path());
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.disconnect();
        QObject::connect(&program, &QProcess::readyRead, &program, [this] { output += QString::fromUtf8(program.readAll()); });
        program.start();
        ASSERT_TRUE(program.waitForStarted(30000));
    }

    // Waits for done() while the program runs; false when the time ran out or the program ended first.
    bool waitFor(const std::function<bool()>& done, int ms = kLongWait)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (done())
                return true;
            if (program.state() == QProcess::NotRunning)
                return done();
            programRunLoop(100);
        }
        return done();
    }

    // Waits for the program to end by itself.
    bool waitForExit(int ms = kLongWait)
    {
        QElapsedTimer t;
        t.start();
        while (program.state() != QProcess::NotRunning && t.elapsed() < ms)
            programRunLoop(100);
        return program.state() == QProcess::NotRunning;
    }

    // Real input through the X server. This process's own events are served for a moment after each
    // (what the next step looks at is waited for by its own condition).
    void xdo(const QStringList& args)
    {
        const ToolRun done = runTool(QStringLiteral("xdotool"), args);
        EXPECT_EQ(done.exitCode, 0) << "xdotool " << args.join(u' ').toStdString() << ": " << done.output.toStdString();
        programRunLoop(20);
    }
    // xdotool waits half its delay after each press and each release, a modifier's too. The program
    // takes the keys from its queue in the order they came, a menu's Right opens the submenu that the
    // next keys go to, and every step that opens a window waits for it before its keys: the pause only
    // keeps the server's times of two presses of one key apart (40 ms; at 150 ms the keys were a
    // quarter of the walk's time).
    void keys(const QStringList& sequence)
    {
        xdo(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} + sequence);
    }
    void key(const QString& one) { keys({one}); }
    void type(const QString& text) { xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("25"), text}); }
    void moveTo(const QPoint& p) { xdo({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())}); }
    void click(const QPoint& p, int count = 1)
    {
        moveTo(p);
        xdo({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(count), QStringLiteral("1")});
    }
    void clickIn(const QString& window, const QPoint& p)
    {
        xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(p.x()), QString::number(p.y())});
        xdo({QStringLiteral("click"), QStringLiteral("1")});
    }
    void shiftClick(const QPoint& p)
    {
        moveTo(p);
        xdo({QStringLiteral("keydown"), QStringLiteral("shift"), QStringLiteral("click"), QStringLiteral("1"),
             QStringLiteral("keyup"), QStringLiteral("shift")});
    }
    // Presses at from, moves to to in steps (the drag starts after the first few) and lets go.
    // With shows, a row of the screen where the target draws the drop it would take (a drop shadow as
    // wide as a clip), the button is let go only once it shows there, as a user lets go of what they
    // see land: the drop lands where the program last followed the drag, and under load it follows the
    // mouse late. (A row's marker lines painted late are no shadow: only a change across many of its
    // columns is.)
    // A picture named picture is kept of the screen just before the button is let go.
    // False when shows was given and the drop did not show there within 20 seconds (the button is let go
    // all the same).
    bool drag(const QPoint& from, const QPoint& to, const QRect& shows = QRect(), const QString& picture = QString())
    {
        const QImage before = shows.isNull() ? QImage() : screen(shows);
        moveTo(from);
        xdo({QStringLiteral("mousedown"), QStringLiteral("1")});
        for (int i = 1; i <= 10; ++i) {
            moveTo(from + (to - from) * i / 10);
            programRunLoop(80);
        }
        programRunLoop(300);
        const bool shown = shows.isNull() || waitFor([&] { return changedColumns(screen(shows), before) >= shows.width() / 8; }, 20000);
        if (!picture.isEmpty())
            shot(picture);
        xdo({QStringLiteral("mouseup"), QStringLiteral("1")});
        return shown;
    }

    // How many columns of the middle line of two pictures of a row differ.
    static int changedColumns(const QImage& now, const QImage& before)
    {
        if (now.size() != before.size() || now.isNull())
            return 0;
        const int y = now.height() / 2;
        int n = 0;
        for (int x = 0; x < now.width(); ++x)
            n += now.pixel(x, y) != before.pixel(x, y);
        return n;
    }

    // The id of the visible top-level window with this title (empty when none shows).
    QString window(const QString& title)
    {
        const ToolRun found = lookUp(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                                          QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$')});
        return found.exitCode == 0 ? found.output.split(u'\n', Qt::SkipEmptyParts).value(0).trimmed() : QString();
    }
    // The window with the X server's input focus itself, where the next keys go: xdotool's plain answer
    // looks from the focus for the nearest window a manager framed, which names a window that has gone
    // or that never had the keyboard when the focus is on the manager's own window.
    QString focusedWindow()
    {
        const ToolRun focus = lookUp(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus"), QStringLiteral("-f")});
        return focus.exitCode == 0 ? focus.output.trimmed() : QString();
    }
    QString titleOf(const QString& id)
    {
        const ToolRun name = id.isEmpty() ? ToolRun() : lookUp(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), id});
        return name.exitCode == 0 ? name.output.trimmed() : QString();
    }
    QString focusedTitle() { return titleOf(focusedWindow()); }
    // How many windows of the program show (its pop-ups among them).
    int programWindows()
    {
        const ToolRun found = lookUp(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                                                  QString::number(program.processId())});
        return found.exitCode == 0 ? int(found.output.split(u'\n', Qt::SkipEmptyParts).size()) : 0;
    }
    // Opens a menu (a key of the menu bar, or a click that opens a context menu) and, once it shows (a
    // window more of the program), goes on with the keys in it: keys sent before the menu has the
    // keyboard go to the window under it (a Down moved the outline's selection and Return opened the
    // track, once under load).
    void inMenu(const std::function<void()>& open, const QStringList& then)
    {
        const int before = programWindows();
        open();
        EXPECT_TRUE(waitFor([&] { return programWindows() > before; }, 20000)) << "the menu shows";
        if (!then.isEmpty())
            keys(then);
    }
    void inMenu(const QString& opener, const QStringList& then)
    {
        inMenu([&] { key(opener); }, then);
    }

    // The project window shows behind a box in front of it: mapped, and its own picture (not black)
    // where the box leaves it in sight.
    void expectProjectWindowBehind(const char* step)
    {
        const ToolRun found = lookUp(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                                  QStringLiteral("--name"), QStringLiteral("^Untitled")});
        EXPECT_EQ(found.exitCode, 0) << step << ": the project window is not shown";
        const QImage part = screen(at::outlineLeft);
        qsizetype dark = 0;
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x) {
                const QRgb c = part.pixel(x, y);
                dark += std::max({qRed(c), qGreen(c), qBlue(c)}) < 12;
            }
        EXPECT_LT(dark, part.width() * part.height() / 2) << step << ": the project window is black behind the box";
    }
    bool waitForWindow(const QString& title) { return waitFor([&] { return !window(title).isEmpty(); }); }
    bool waitForNoWindow(const QString& title) { return waitFor([&] { return window(title).isEmpty(); }); }
    bool waitForFocus(const QString& title) { return waitFor([&] { return focusedTitle() == title; }); }
    // Where a window's own content lies on the screen (inside a window manager's frame, if any). The
    // X server's answer, not xdotool's: its position of a framed window adds the frame's offset twice.
    QRect frameOf(const QString& id)
    {
        // (xwininfo without a window waits for one to be clicked.)
        if (id.isEmpty()) {
            ADD_FAILURE() << "no window to read the geometry of";
            return QRect();
        }
        const ToolRun info = lookUp(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
        QRect frame;
        for (const QString& line : info.output.split(u'\n')) {
            const QString key = line.section(u':', 0, 0).trimmed();
            const int v = line.section(u':', 1).trimmed().toInt();
            if (key == QLatin1String("Absolute upper-left X"))
                frame.moveLeft(v);
            else if (key == QLatin1String("Absolute upper-left Y"))
                frame.moveTop(v);
            else if (key == QLatin1String("Width"))
                frame.setWidth(v);
            else if (key == QLatin1String("Height"))
                frame.setHeight(v);
        }
        EXPECT_FALSE(frame.isEmpty()) << "no geometry of window " << id.toStdString() << ": " << info.output.toStdString();
        return frame;
    }

    QImage screen(const QRect& part = QRect())
    {
        QScreen* s = QGuiApplication::primaryScreen();
        const QImage all = s->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        return part.isNull() ? all : all.copy(part);
    }
    // Waits until the part of the screen differs from before and then holds still (two looks alike).
    bool waitForChange(const QRect& part, const QImage& before)
    {
        QImage last;
        return waitFor([&] {
            const QImage now = screen(part);
            const bool settled = now != before && now == last;
            last = now;
            return settled;
        });
    }
    // Waits until the part of the screen looks the same three times running, a quarter second apart.
    bool waitForStill(const QRect& part, QImage* still)
    {
        QImage last;
        int alike = 0;
        return waitFor([&] {
            const QImage now = screen(part);
            alike = now == last ? alike + 1 : 0;
            last = now;
            if (alike < 2) {
                programRunLoop(250);
                return false;
            }
            *still = now;
            return true;
        });
    }
    void shot(const QString& name)
    {
        const QString path = QStringLiteral("%1/%2-%3.png").arg(shots).arg(++shotCount, 2, 10, QLatin1Char('0')).arg(name);
        EXPECT_TRUE(screen().save(path)) << path.toStdString();
    }
    // The places below are those of the project window's content filling the screen. Without a window
    // manager it does; a manager keeps the window's title bar on the screen, so there the walk has the
    // manager take the window's frame away (openbox's own state) and puts the window over the whole
    // screen, as a user can, before it looks at or clicks its content. (Full-screen would do, but a
    // full-screen window stays above the program's tool windows.)
    void fillTheScreen(const QString& id)
    {
        if (!programUnderWindowManager())
            return;
        const QRect whole(QPoint(0, 0), QGuiApplication::primaryScreen()->size());
        // Its content may fill the screen for a moment before the manager frames it: the manager's own
        // word that the frame is gone is what counts.
        const auto full = [&] {
            const ToolRun state = lookUp(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_STATE")});
            return state.output.contains(QLatin1String("_OB_WM_STATE_UNDECORATED")) && frameOf(id) == whole;
        };
        if (full())
            return;
        // The frame is taken away once the manager has framed the window and the program has fitted the
        // frame into the screen (its content then lies below the title bar): the panes take their sizes at
        // that first fitting and keep them, so a window changed before it came out other than the bare
        // server's.
        waitFor([&] { return frameOf(id).top() > 0; }, 5000);
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c) != 0) {
            xcb_disconnect(c);
            FAIL() << "no connection to the X server";
        }
        const auto atom = [c](const char* name) {
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
            const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
            std::free(reply);
            return a;
        };
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = xcb_window_t(id.toULong());
        message.type = atom("_NET_WM_STATE");
        message.data.data32[0] = 1; // add the state
        message.data.data32[1] = atom("_OB_WM_STATE_UNDECORATED");
        message.data.data32[3] = 1; // asked by an application
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        // The manager takes the request only of a window it has framed, which a window just shown may not
        // be yet: asked again until the window fills the screen.
        const bool filled = waitFor([&] {
            if (full())
                return true;
            xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&message));
            xcb_flush(c);
            xdo({QStringLiteral("windowsize"), id, QString::number(whole.width()), QString::number(whole.height())});
            xdo({QStringLiteral("windowmove"), id, QStringLiteral("0"), QStringLiteral("0")});
            return false;
        });
        xcb_disconnect(c);
        ASSERT_TRUE(filled) << "the project window fills the screen";
    }
    // Focus into the project window, as a click on it gives (nothing gives it back after a dialog closes
    // without a window manager). The click's own activation is the toolkit's alone here, and once (after the
    // theme palette had the keyboard, under load) it left the keyboard with the palette: the window gets the
    // keyboard for the click as a window manager gives it.
    void focusProjectWindow(const QRegularExpression& title)
    {
        const ToolRun found = lookUp(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                                  QStringLiteral("--name"), title.pattern()});
        const QString id = found.exitCode == 0 ? found.output.split(u'\n', Qt::SkipEmptyParts).value(0).trimmed() : QString();
        ASSERT_FALSE(id.isEmpty()) << "no window titled " << title.pattern().toStdString();
        ASSERT_NO_FATAL_FAILURE(fillTheScreen(id));
        click(at::toolbarGap);
        xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id});
        ASSERT_TRUE(waitFor([&] { return title.match(focusedTitle()).hasMatch(); })) << "focused: " << focusedTitle().toStdString();
    }

    // Media made now, as a phone and a camera leave them in one folder: a 16:9 1080p movie at 30 fps with
    // AAC sound, a 720p movie, a 44.1 kHz voice-over, a song, a portrait and two landscape photos of
    // their own colours, and a subtitle script.
    void makeMedia()
    {
        const auto ffmpeg = [](const QStringList& args) {
            const ToolRun done = runTool(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + args, 120000);
            ASSERT_EQ(done.exitCode, 0) << done.output.toStdString();
        };
        ASSERT_NO_FATAL_FAILURE(ffmpeg({"-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=30:duration=6", "-f", "lavfi", "-i",
                                        "sine=frequency=440:sample_rate=48000:duration=6", "-c:v", "libx264", "-preset",
                                        "ultrafast", "-pix_fmt", "yuv420p", "-g", "30", "-c:a", "aac", "-shortest",
                                        media + "/phone.mp4"}));
        ASSERT_NO_FATAL_FAILURE(ffmpeg({"-f", "lavfi", "-i", "testsrc=size=1280x720:rate=30:duration=2", "-c:v", "mpeg4",
                                        media + "/clip.mov"}));
        ASSERT_NO_FATAL_FAILURE(ffmpeg({"-f", "lavfi", "-i", "sine=frequency=660:sample_rate=44100:duration=6", "-ac", "2",
                                        "-c:a", "pcm_s16le", media + "/voice.wav"}));
        ASSERT_NO_FATAL_FAILURE(ffmpeg({"-f", "lavfi", "-i", "sine=frequency=550:sample_rate=44100:duration=9", "-ac", "2",
                                        "-c:a", "libmp3lame", "-b:a", "128k", media + "/music.mp3"}));
        const struct {
            const char* colour;
            const char* size;
        } photos[] = {{"red", "1080x1440"}, {"lime", "1440x1080"}, {"blue", "1600x1200"}};
        for (int i = 0; i < 3; ++i)
            ASSERT_NO_FATAL_FAILURE(ffmpeg({"-f", "lavfi", "-i",
                                            QStringLiteral("color=%1:size=%2").arg(QLatin1String(photos[i].colour), QLatin1String(photos[i].size)),
                                            "-frames:v", "1", QStringLiteral("%1/pic%2.png").arg(media).arg(i + 1)}));
        QFile script(media + QStringLiteral("/subs.txt"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("$FontSize = 28\n00:00:00:15,00:00:02:15,Hello\n00:00:03:00,00:00:05:00,World\n");
    }

    // Lines of the program's output that report a failed assertion.
    QStringList assertionLines() const
    {
        // With the function, file and line that follow an assertion's heading.
        QStringList found;
        const QStringList lines = output.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].contains(QLatin1String("assert"), Qt::CaseInsensitive) || lines[i].contains(QLatin1String("Internal Error")))
                found << lines.mid(i, 4).join(u' ');
        return found;
    }

    QTemporaryDir home;
    QString media;
    QString shots;
    int shotCount = 0;
    QProcess program;
    QString output;
};

// The pixels of a part of a picture that are light grey or white (a text's, on a dark or blue ground).
int brightPixels(const QImage& picture, const QRect& part)
{
    int bright = 0;
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x) {
            const QRgb c = picture.pixel(x, y);
            bright += std::min({qRed(c), qGreen(c), qBlue(c)}) > 150;
        }
    return bright;
}

// The light pixels in each text band of a picture of the menu (of any size: the bands scale), which
// shows the part shown of the menu's 720 x 480 pixels.
QList<int> menuTextPixels(const QImage& menu, const QRect& shown = QRect(0, 0, 720, 480))
{
    QList<int> counts;
    const double sx = menu.width() / double(shown.width()), sy = menu.height() / double(shown.height());
    for (const QRect& band : at::menuTextBands)
        counts << brightPixels(menu, QRect(int((band.x() - shown.x()) * sx), int((band.y() - shown.y()) * sy),
                                           int(band.width() * sx), int(band.height() * sy)));
    return counts;
}

// The mean colour of a part of a picture.
QRgb meanColour(const QImage& picture, const QRect& part)
{
    qint64 r = 0, g = 0, b = 0, n = 0;
    for (int y = std::max(part.top(), 0); y <= std::min(part.bottom(), picture.height() - 1); ++y)
        for (int x = std::max(part.left(), 0); x <= std::min(part.right(), picture.width() - 1); ++x) {
            const QRgb c = picture.pixel(x, y);
            r += qRed(c), g += qGreen(c), b += qBlue(c), ++n;
        }
    return n ? qRgb(int(r / n), int(g / n), int(b / n)) : qRgb(0, 0, 0);
}

int colourDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The bounds of a picture's pixels near a pure colour (each channel within 60 of it).
QRect colourExtent(const QImage& picture, QRgb colour)
{
    QRect extent;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (colourDistance(picture.pixel(x, y), colour) < 60)
                extent |= QRect(x, y, 1, 1);
    return extent;
}

// The main colour of a slide's thumbnail: which of red, green and blue is strongest there.
char dominant(QRgb c)
{
    if (qRed(c) > 150 && qGreen(c) < 100 && qBlue(c) < 100)
        return 'r';
    if (qGreen(c) > 150 && qRed(c) < 100 && qBlue(c) < 100)
        return 'g';
    if (qBlue(c) > 150 && qRed(c) < 100 && qGreen(c) < 100)
        return 'b';
    return '?';
}

} // namespace

TEST_F(ProgramWindowWalk, ANewUserAuthorsADiscFromFirstLaunchToAnImageAndReopensItUnchanged)
{
    ASSERT_NO_FATAL_FAILURE(makeMedia());
    ASSERT_NO_FATAL_FAILURE(start());
    // The new project's window, with or without its mark of unsaved changes (which moving the play
    // cursor by its time field takes away).
    const QRegularExpression untitled(QStringLiteral("^Untitled\\*?$"));
    const auto context = [this] { return "focused \"" + focusedTitle().toStdString() + "\"; output:\n" + output.toStdString(); };

    // First launch: the dialog asks for the layout and defaults of the first project; NTSC, as the phone's
    // movie is, and 16:9 for new menus and tracks.
    ASSERT_TRUE(waitForFocus(QStringLiteral("Welcome"))) << context();
    clickIn(window(QStringLiteral("Welcome")), at::welcomeWide);
    shot(QStringLiteral("first-launch"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitForFocus(QStringLiteral("Untitled"))) << context();
    ASSERT_NO_FATAL_FAILURE(fillTheScreen(window(QStringLiteral("Untitled"))));
    shot(QStringLiteral("new-project"));

    // File > Import… of the whole folder: the panel opens the home folder typed first, the folder is
    // chosen in its list (a folder typed by name would be opened, not imported) and taken with the
    // panel's button.
    key(QStringLiteral("ctrl+shift+i"));
    ASSERT_TRUE(waitForFocus(QStringLiteral("Import Assets"))) << context();
    // The panel opens at the home folder (a new user's import folder) and lists its folders once it has
    // read them; the Media folder is chosen in the list from the keyboard (nothing is typed in the name
    // field, whose completion list would take the keys while it shows) and taken with the panel's button
    // once it shows chosen.
    const QString panel = window(QStringLiteral("Import Assets"));
    const QRect panelFrame = frameOf(panel);
    const QRect listed(panelFrame.left() + 110, panelFrame.top() + 68, 120, 58);
    const auto countPixels = [&](const QRect& part, const std::function<bool(QRgb)>& counts) {
        const QImage seen = screen(part);
        int n = 0;
        for (int y = 0; y < seen.height(); ++y)
            for (int x = 0; x < seen.width(); ++x)
                n += counts(seen.pixel(x, y));
        return n;
    };
    const auto dark = [](QRgb c) { return qGray(c) < 100; };
    const auto highlight = [](QRgb c) { return qBlue(c) > 150 && qBlue(c) > qRed(c) + 60; };
    moveTo(at::awayFromPanels);
    ASSERT_TRUE(waitFor([&] { return countPixels(listed, dark) > 50; })) << "the home folder listed; " << context();
    const int highlighted = countPixels(listed, highlight);
    key(QStringLiteral("shift+Tab"));
    type(QStringLiteral("Media"));
    ASSERT_TRUE(waitFor([&] { return countPixels(listed, highlight) > highlighted + 300; })) << "the folder chosen; " << context();
    shot(QStringLiteral("import-panel"));
    {
        const QRect frame = frameOf(panel);
        clickIn(panel, QPoint(frame.width(), frame.height()) + at::importButtonFromCorner);
    }
    // The folder's files but the script are imported; an alert of the same title as the panel names the
    // script and says where it goes.
    QString alert;
    ASSERT_TRUE(waitFor([&] {
        alert = window(QStringLiteral("Import Assets"));
        return !alert.isEmpty() && alert != panel;
    })) << "the script is named; " << context();
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), alert});
    shot(QStringLiteral("import-alert"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitForNoWindow(QStringLiteral("Import Assets"))) << context();
    // Nine rows: the folder, then by name the 720p movie, the song, the phone's movie and its sound, the
    // three pictures and the voice-over, each with its name.
    ASSERT_TRUE(waitFor([&] {
        const QImage bin = screen();
        for (int row = 0; row < 9; ++row)
            if (brightPixels(bin, at::binNameText.translated(0, at::binRow0 + row * at::binRowHeight - 5)) < 10)
                return false;
        return true;
    })) << "nine rows in the bin; " << context();
    // Where the closed panel leaves the focus is the window manager's choice; this X server runs
    // none, so the focus stays on the root window unless the program brings one of its windows
    // forward after the panel has gone, which depends on when the import's work ends. The user
    // clicks the window.
    ASSERT_NO_FATAL_FAILURE(focusProjectWindow(QRegularExpression(QStringLiteral("^Untitled\\*$"))))
        << "an import is an edit; " << context();
    // The bin lists the files as their imports end; a click on the Name heading sorts them by name
    // (a second click would turn the order round). Every file's row says its kind, the same text in
    // the same place for the same kind, so the Type cells of one kind match pixel for pixel: the movies
    // make a pair, the pictures and the sounds a group of three each, and of these only the sounds
    // show a rate. The sounds' rows are those three.
    const auto soundRows = [&] {
        const QImage bin = screen();
        const auto ink = [&](const QRect& part) {
            QByteArray mask;
            for (int y = part.top(); y <= part.bottom(); ++y)
                for (int x = part.left(); x <= part.right(); ++x) {
                    const QRgb c = bin.pixel(x, y);
                    mask += std::min({qRed(c), qGreen(c), qBlue(c)}) > 150 ? '1' : '0';
                }
            return mask;
        };
        QList<QByteArray> kinds;
        QList<bool> rated;
        for (int row = 0; row < 9; ++row) {
            const int top = at::binRow0 + row * at::binRowHeight - 5;
            kinds << ink(at::binTypeText.translated(0, top));
            rated << (brightPixels(bin, at::binRateText.translated(0, top)) >= 10);
        }
        QString rows;
        for (int row = 0; row < 9; ++row)
            if (kinds[row].count('1') >= 10 && rated[row] && kinds.count(kinds[row]) == 3)
                rows += QString::number(row);
        return rows;
    };
    const QRect binRows(650, at::binRow0 - 8, 700, 9 * at::binRowHeight);
    for (int i = 0; i < 3 && soundRows() != QLatin1String("248"); ++i) {
        const QImage before = screen(binRows);
        click(at::binNameHeader);
        ASSERT_TRUE(waitForChange(binRows, before)) << context();
    }
    shot(QStringLiteral("imported"));
    ASSERT_EQ(soundRows(), QLatin1String("248")) << "the bin sorted by name; " << context();
    const auto binRow = [](int row) { return QPoint(at::binTypeColumn, at::binRow0 + row * at::binRowHeight); };
    enum { kSongRow = 2, kPhoneRow = 3, kFirstPictureRow = 5, kVoiceRow = 8 };

    // The movie dropped on the project's track fills it.
    click(at::binEmpty);
    QImage outlineBefore = screen(at::outline);
    // The outline draws no drop on its row before the button is let go: a drop that landed short (the
    // program followed the drag late, under load) is dragged again, as a user does who sees it miss.
    for (int tries = 0; tries < 3; ++tries) {
        drag(binRow(kPhoneRow), at::outlineTrack);
        if (waitFor([&] { return screen(at::outline) != outlineBefore; }, 20000))
            break;
    }
    ASSERT_TRUE(waitForChange(at::outline, outlineBefore)) << "the track takes the movie's name; " << context();

    // Two chapter markers, at 2 and 4 seconds: the play cursor moved by its time field, then
    // Track > Add Chapter Marker at Play Cursor from the keyboard.
    click(at::outlineTrack, 2);
    QImage pane = screen(at::bottomPane);
    click(at::timelineTab);
    ASSERT_TRUE(waitForChange(at::bottomPane, pane)) << "the track editor shows; " << context();
    // The menu is opened once the play cursor shows at the time typed: before, its first item (the
    // marker at the play cursor) is off where a marker already lies, and Return chose the next, Import
    // Markers…, once under load.
    for (const char* time : {"00:00:02:00", "00:00:04:00"}) {
        const QImage cursor = screen(at::playCursorRow);
        click(at::playCursorField, 2);
        key(QStringLiteral("ctrl+a"));
        type(QString::fromLatin1(time));
        key(QStringLiteral("Return"));
        ASSERT_TRUE(waitForChange(at::playCursorRow, cursor)) << "the play cursor at " << time << "; " << context();
        const QImage markers = screen(at::markerRow);
        inMenu(QStringLiteral("alt+r"), {QStringLiteral("Return")});
        ASSERT_TRUE(waitForChange(at::markerRow, markers)) << "a marker at " << time << "; " << context();
    }
    shot(QStringLiteral("track-with-chapters"));

    // The voice-over dropped on the second audio row is the track's second audio stream.
    // The row draws the drop's shadow while the drag is over it and the clip once it takes the drop; a
    // drop it did not take leaves it as it was once the drag has gone, and the user drags again.
    QImage row = screen(at::audioRow2);
    bool landed = false;
    for (int tries = 0; tries < 3 && !landed; ++tries) {
        const bool shown = drag(binRow(kVoiceRow), at::audioRow2.center(), at::audioRow2, QStringLiteral("voice-over-drop"));
        moveTo(at::awayFromPanels);
        QImage still;
        landed = waitForStill(at::audioRow2, &still) && changedColumns(still, row) >= at::audioRow2.width() / 8;
        shot(QStringLiteral("voice-over-dropped"));
        if (!landed)
            std::fprintf(stderr, "The voice-over's drop left the second audio row as it was (try %d, %s).\n", tries + 1,
                         shown ? "its shadow showed" : "no shadow showed");
    }
    ASSERT_TRUE(landed) << "the voice-over on the second audio row; " << context();
    // The subtitle script imported on the first subtitle row from its context menu.
    row = screen(at::subtitleRow1);
    moveTo(at::subtitleRow1.center());
    inMenu([&] { xdo({QStringLiteral("click"), QStringLiteral("3")}); }, {QStringLiteral("Down"), QStringLiteral("Down")});
    shot(QStringLiteral("subtitle-row-menu"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitForFocus(QStringLiteral("Choose the subtitle file to import"))) << context();
    key(QStringLiteral("ctrl+a"));
    type(media + QStringLiteral("/subs.txt"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitForFocus(QStringLiteral("Subtitle Import"))) << "the count of subtitles imported; " << context();
    shot(QStringLiteral("subtitles-imported"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitForNoWindow(QStringLiteral("Subtitle Import"))) << context();
    ASSERT_TRUE(waitForChange(at::subtitleRow1, row)) << "the subtitles on their row; " << context();
    shot(QStringLiteral("track-streams"));

    // A slideshow of the three pictures in their order, with transitions, fitted to the song.
    ASSERT_NO_FATAL_FAILURE(focusProjectWindow(untitled));
    outlineBefore = screen(at::outline);
    key(QStringLiteral("ctrl+shift+t"));
    ASSERT_TRUE(waitForChange(at::outline, outlineBefore)) << "the slideshow in the outline; " << context();
    pane = screen(at::bottomPane);
    click(at::outlineSlideshow, 2);
    ASSERT_TRUE(waitForChange(at::bottomPane, pane)) << "the slideshow editor shows; " << context();
    click(binRow(kFirstPictureRow));
    shiftClick(binRow(kFirstPictureRow + 2));
    drag(binRow(kFirstPictureRow + 1), at::slideListEmpty);
    QString order;
    ASSERT_TRUE(waitFor([&] {
        const QImage all = screen();
        order.clear();
        for (int y : at::slideThumbnailY)
            order += QLatin1Char(dominant(all.pixel(at::slideThumbnailX, y)));
        return order == QLatin1String("rgb");
    })) << "the slides in the order of the pictures: " << order.toStdString() << "; " << context();
    // A transition between every two slides, chosen in the editor's Transition pop-up.
    QImage transitionField = screen(at::slideTransitionField);
    inMenu([&] { click(at::slideTransitionField.center()); }, {});
    shot(QStringLiteral("slide-transitions"));
    keys({QStringLiteral("Down"), QStringLiteral("Return")});
    ASSERT_TRUE(waitForChange(at::slideTransitionField, transitionField)) << "a transition chosen; " << context();
    drag(binRow(kSongRow), at::slideAudioWell);
    const QImage durations = screen(at::slideDurations);
    click(at::fitSlidesToAudio);
    ASSERT_TRUE(waitForChange(at::slideDurations, durations)) << "the slides' times fitted to the sound; " << context();
    shot(QStringLiteral("slideshow-fitted"));

    // The menu takes the first factory theme from Window > Themes; the same item puts the palette away.
    pane = screen(at::bottomPane);
    click(at::outlineMenu, 2);
    ASSERT_TRUE(waitForChange(at::bottomPane, pane)) << "the menu editor shows; " << context();
    inMenu(QStringLiteral("alt+w"), {QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    ASSERT_TRUE(waitForWindow(QStringLiteral("Themes"))) << context();
    const QImage plainMenu = screen(at::menuCanvas);
    clickIn(window(QStringLiteral("Themes")), at::themeFirstRow);
    ASSERT_TRUE(waitForChange(at::menuCanvas, plainMenu)) << "the theme's look on the menu; " << context();
    shot(QStringLiteral("menu-with-theme"));
    ASSERT_NO_FATAL_FAILURE(focusProjectWindow(untitled));
    inMenu(QStringLiteral("alt+w"), {QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    ASSERT_TRUE(waitForNoWindow(QStringLiteral("Themes"))) << context();

    // The slideshow dropped from the outline on an empty part of the menu gets a button of its own.
    QImage canvas = screen(at::menuCanvas);
    drag(at::outlineSlideshow, at::menuEmpty);
    ASSERT_TRUE(waitForChange(at::menuCanvas, canvas)) << "a button for the slideshow; " << context();
    shot(QStringLiteral("menu-slideshow-button"));

    // Its three buttons jump to the three chapters, chosen in the inspector's target menu, each with a
    // text typed into the inspector's Text box over what it held.
    click(at::menuButton1);
    key(QStringLiteral("ctrl+alt+i"));
    ASSERT_TRUE(waitForWindow(QStringLiteral("Button Properties"))) << context();
    const QString inspector = window(QStringLiteral("Button Properties"));
    const QRect inspectorFrame = frameOf(inspector);
    const auto inspectorPart = [&](const QRect& r) { return r.translated(inspectorFrame.topLeft()); };
    const struct {
        QPoint button;
        int chapterRow; // in the track's submenu: [Track], Chapter 1, 2, 3 (so the chapter's number)
        const char* text;
    } links[] = {{at::menuButton1, 1, "One"}, {at::menuButton2, 2, "Two"}, {at::menuButton3, 3, "Three"}};
    for (const auto& link : links) {
        if (link.button != at::menuButton1) {
            const QImage name = screen(inspectorPart(at::inspectorName));
            click(link.button);
            ASSERT_TRUE(waitForChange(inspectorPart(at::inspectorName), name)) << "the inspector follows; " << context();
        }
        const QImage target = screen(inspectorPart(at::inspectorTargetField));
        // not set, Resume, Menus, Tracks and Stories > the track > its chapter
        QStringList path{QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                         QStringLiteral("Right"), QStringLiteral("Right")};
        for (int i = 0; i < link.chapterRow; ++i)
            path << QStringLiteral("Down");
        inMenu([&] { clickIn(inspector, at::inspectorTarget); }, path);
        shot(QStringLiteral("button-target"));
        key(QStringLiteral("Return"));
        ASSERT_TRUE(waitForChange(inspectorPart(at::inspectorTargetField), target)) << "the target is set; " << context();
        // The button's text, typed in the inspector, shows on the menu in the editor.
        canvas = screen(at::menuCanvas);
        // The keys go to the Text box once the inspector has the keyboard (else its Ctrl+A selected every
        // button of the menu, once under load, and the text went to none).
        clickIn(inspector, at::inspectorText);
        xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), inspector});
        ASSERT_TRUE(waitFor([&] { return focusedWindow() == inspector; })) << "the inspector has the keyboard; " << context();
        key(QStringLiteral("ctrl+a"));
        type(QString::fromLatin1(link.text));
        ASSERT_TRUE(waitForChange(at::menuCanvas, canvas)) << "the button's text on the menu; " << context();
        shot(QStringLiteral("button-text"));
    }
    // The last one, still selected, clicked on its text on the canvas: the text opens in place with the
    // keyboard, and what is typed there replaces it until Enter ends the edit.
    canvas = screen(at::menuCanvas);
    click(at::menuButton3 + at::menuTextAboveLine);
    shot(QStringLiteral("text-in-place"));
    key(QStringLiteral("ctrl+a"));
    type(QStringLiteral("Last"));
    key(QStringLiteral("KP_Enter"));
    ASSERT_TRUE(waitForChange(at::menuCanvas, canvas)) << "the text edited in place; " << context();
    shot(QStringLiteral("text-edited-in-place"));
    // The theme's background as the editor draws it, for the disc's menu to be held against.
    const QImage editorMenu = screen(at::editorMenu);
    shot(QStringLiteral("buttons-linked"));
    ASSERT_NO_FATAL_FAILURE(focusProjectWindow(untitled));
    key(QStringLiteral("ctrl+alt+i"));
    ASSERT_TRUE(waitFor([&] { return window(QStringLiteral("Button Properties")).isEmpty(); })) << context();

    // Simulate the menu: its selected button's highlight moves with the arrow keys and comes back.
    click(at::outlineMenu);
    inMenu(QStringLiteral("alt+p"), {QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("Return")});
    ASSERT_TRUE(waitForFocus(QStringLiteral("Simulator"))) << context();
    const QRect simulator = frameOf(window(QStringLiteral("Simulator")));
    // The menu's picture: right of the remote control.
    const QRect picture(simulator.left() + 200, simulator.top() + 12, simulator.width() - 212, simulator.height() - 24);
    QImage first;
    ASSERT_TRUE(waitFor([&] { return waitForStill(picture, &first) && first.pixel(first.width() / 2, first.height() / 2) != first.pixel(0, 0); }))
        << "the menu shows in the simulator; " << context();
    shot(QStringLiteral("simulator-first-button"));
    // The menu's picture (the middle of the 16:9 menu, as the simulated 4:3 pan-scan set shows it) holds
    // the buttons' texts where the editor shows them.
    const QList<int> simulatedTexts = menuTextPixels(first, at::panScan);
    for (int n = 0; n < 3; ++n)
        EXPECT_GT(simulatedTexts[n], 100) << "the text of button " << n + 1 << " in the simulator";
    key(QStringLiteral("Down"));
    ASSERT_TRUE(waitForChange(picture, first)) << "the second button's highlight shows; " << context();
    shot(QStringLiteral("simulator-second-button"));
    key(QStringLiteral("Up"));
    ASSERT_TRUE(waitFor([&] { return screen(picture) == first; })) << "the first button's highlight is back; " << context();
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitForNoWindow(QStringLiteral("Simulator"))) << context();

    // Build into a folder chosen in the panel, and Cancel while the slideshow's transitions render: the
    // first rendered file in the build's transition folder marks the moment. The program holds still
    // (stopped) while the click is sent, so that the click lands on the sheet while the rendering is
    // under way, whatever the load.
    const QString disc = home.filePath(QStringLiteral("Disc"));
    const QDir transitions(disc + QStringLiteral("/VIDEO_TS.building/Transition Data"));
    const auto build = [&] {
        ASSERT_NO_FATAL_FAILURE(focusProjectWindow(untitled));
        key(QStringLiteral("ctrl+b"));
        ASSERT_TRUE(waitForFocus(QStringLiteral("Choose the folder to build the DVD in"))) << context();
        key(QStringLiteral("ctrl+a"));
        type(disc);
        key(QStringLiteral("Return"));
    };
    ASSERT_NO_FATAL_FAILURE(build());
    ASSERT_TRUE(waitFor([&] { return !transitions.entryList(QDir::Files).isEmpty(); }, 5 * kLongWait))
        << "a transition renders; " << context();
    ::kill(pid_t(program.processId()), SIGSTOP);
    shot(QStringLiteral("build-rendering-transitions"));
    {
        const QRect frame = frameOf(focusedWindow());
        xdo({QStringLiteral("mousemove"), QString::number(frame.right() + at::sheetCancelFromCorner.x()),
             QString::number(frame.bottom() + at::sheetCancelFromCorner.y()), QStringLiteral("click"), QStringLiteral("1")});
    }
    ::kill(pid_t(program.processId()), SIGCONT);
    // The build's result box (its title is the same for success and failure: the files tell).
    const auto result = [&] {
        ASSERT_TRUE(waitForFocus(QStringLiteral("Compiler"))) << context();
        shot(QStringLiteral("build-result"));
        expectProjectWindowBehind("the build's result box");
        key(QStringLiteral("Return"));
        ASSERT_TRUE(waitForNoWindow(QStringLiteral("Compiler"))) << context();
    };
    ASSERT_NO_FATAL_FAILURE(result());
    EXPECT_FALSE(QFileInfo::exists(disc + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO"))) << "no disc after the Cancel";

    // Build again, to the end.
    ASSERT_NO_FATAL_FAILURE(build());
    ASSERT_NO_FATAL_FAILURE(result());
    for (const char* file : {"VIDEO_TS/VIDEO_TS.IFO", "VIDEO_TS/VTS_01_0.IFO", "VIDEO_TS/VTS_02_0.IFO"})
        EXPECT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral("Disc/") + QLatin1String(file)))) << file;
    CompilerTest::expectSoundBuiltDisc(disc);

    // The built menu as an independent decoder shows it: the first picture of the track's title set
    // menu holds both buttons' texts.
    const QString builtMenu = QStringLiteral("%1/%2-built-menu.png").arg(shots).arg(++shotCount, 2, 10, QLatin1Char('0'));
    const ToolRun decoded = runTool(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                                              QStringLiteral("-i"), home.filePath(QStringLiteral("Disc/VIDEO_TS/VTS_01_0.VOB")),
                                                              QStringLiteral("-frames:v"), QStringLiteral("1"), builtMenu});
    ASSERT_EQ(decoded.exitCode, 0) << decoded.output.toStdString();
    const QImage menuPicture = QImage(builtMenu).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(menuPicture.size(), QSize(720, 480));
    const QList<int> builtTexts = menuTextPixels(menuPicture);
    for (int n = 0; n < 3; ++n)
        EXPECT_GT(builtTexts[n], 100) << "the text of button " << n + 1 << " on the disc";

    // The menu's background on the disc is the theme's, as the editor showed it: the mean colour of each
    // part of the menu without buttons is the editor's there, and the parts differ (no flat ground).
    QList<QRgb> discPatches;
    for (const QRect& patch : at::backgroundPatches) {
        const QRect inEditor(QPoint(int(patch.left() * editorMenu.width() / 720.0), int(patch.top() * editorMenu.height() / 480.0)),
                             QPoint(int(patch.right() * editorMenu.width() / 720.0), int(patch.bottom() * editorMenu.height() / 480.0)));
        const QRgb shown = meanColour(editorMenu, inEditor), decodedThere = meanColour(menuPicture, patch);
        discPatches << decodedThere;
        EXPECT_LT(colourDistance(shown, decodedThere), 24)
            << "menu part " << patch.x() << "," << patch.y() << ": editor " << qRed(shown) << "," << qGreen(shown) << ","
            << qBlue(shown) << ", disc " << qRed(decodedThere) << "," << qGreen(decodedThere) << "," << qBlue(decodedThere);
    }
    EXPECT_GT(colourDistance(discPatches.first(), discPatches.last()), 60) << "the theme's ground is no flat colour";

    // The track's title as ffprobe and ffmpeg read it: a 16:9 picture that fills its frame.
    const QString titleVob = disc + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB");
    const ToolRun probed = runTool(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                                              QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                                                              QStringLiteral("stream=width,height,display_aspect_ratio"),
                                                              QStringLiteral("-of"), QStringLiteral("default=nw=1"), titleVob});
    EXPECT_TRUE(probed.output.contains(QLatin1String("width=720")) && probed.output.contains(QLatin1String("height=480")) &&
                probed.output.contains(QLatin1String("display_aspect_ratio=16:9")))
        << probed.output.toStdString();
    const QString titleFrame = shots + QStringLiteral("/title-frame.png");
    ASSERT_EQ(runTool(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-ss"),
                                                 QStringLiteral("1"), QStringLiteral("-i"), titleVob, QStringLiteral("-frames:v"),
                                                 QStringLiteral("1"), titleFrame})
                  .exitCode,
              0);
    const QImage frame = QImage(titleFrame).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(frame.size(), QSize(720, 480));
    // The phone's picture reaches every edge: no bars of a squeezed or letterboxed shape.
    // (The movie's own picture is black at its left edge and white at its right.)
    for (const QRect& edge : {QRect(0, 4, 720, 8), QRect(0, 468, 720, 8), QRect(708, 0, 8, 480)})
        EXPECT_GT(colourDistance(meanColour(frame, edge), qRgb(16, 16, 16)), 40) << edge.x() << "," << edge.y();

    // Each photo keeps its shape in the slideshow's decoded pictures: the frame where its colour covers
    // most, its colour's extent there, in the display's shape (the title's pixels at 16:9).
    const QString slides = shots + QStringLiteral("/slides");
    QDir().mkpath(slides);
    ASSERT_EQ(runTool(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"),
                                                 disc + QStringLiteral("/VIDEO_TS/VTS_02_1.VOB"), QStringLiteral("-vf"),
                                                 QStringLiteral("fps=4"), slides + QStringLiteral("/%03d.png")})
                  .exitCode,
              0);
    const double pixelShape = (16.0 / 9.0) / (720.0 / 480.0);
    const struct {
        QRgb colour;
        double shape;
    } photoShapes[] = {{qRgb(255, 0, 0), 1080.0 / 1440.0}, {qRgb(0, 255, 0), 1440.0 / 1080.0}, {qRgb(0, 0, 255), 1600.0 / 1200.0}};
    for (const auto& photo : photoShapes) {
        QRect best;
        for (const QString& name : QDir(slides).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
            const QRect extent = colourExtent(QImage(slides + u'/' + name).convertToFormat(QImage::Format_RGB32), photo.colour);
            if (extent.width() * extent.height() > best.width() * best.height())
                best = extent;
        }
        ASSERT_FALSE(best.isEmpty()) << "a photo of colour " << std::hex << photo.colour;
        EXPECT_NEAR(best.width() * pixelShape / best.height(), photo.shape, 0.06 * photo.shape)
            << std::hex << photo.colour << std::dec << ": " << best.width() << " x " << best.height();
    }

    // Each button's command as libdvdnav runs it on the built disc: from first play to the menu, the
    // button activated lands on the chapter it was linked to, in the track's title (title 1); the
    // fourth on the slideshow's title.
#ifdef SOLVANE_DVDNAV_PLAY
    for (int n = 1; n <= 4; ++n) {
        const QString press = QStringLiteral("activate:%1").arg(n);
        const ToolRun played = runTool(QStringLiteral(SOLVANE_DVDNAV_PLAY), {QStringLiteral("--keys"), press, home.filePath(QStringLiteral("Disc"))});
        EXPECT_EQ(played.exitCode, 0) << played.output.toStdString();
        const QString afterPress = played.output.section(QStringLiteral("key ") + press, 1);
        const QRegularExpressionMatch landed =
            QRegularExpression(QStringLiteral("^landed domain=(\\w+) vts=\\d+ title=(\\d+) chapter=(\\d+)"),
                               QRegularExpression::MultilineOption)
                .match(afterPress);
        ASSERT_TRUE(landed.hasMatch()) << played.output.toStdString();
        EXPECT_EQ(landed.captured(1), QLatin1String("VTS")) << press.toStdString();
        EXPECT_EQ(landed.captured(2).toInt(), n <= 3 ? 1 : 2) << press.toStdString() << "\n" << played.output.toStdString();
        EXPECT_EQ(landed.captured(3).toInt(), n <= 3 ? links[n - 1].chapterRow : 1) << press.toStdString() << "\n" << played.output.toStdString();
    }
#endif

    // Disc > Format… to a disc image chosen in the save panel.
    ASSERT_NO_FATAL_FAILURE(focusProjectWindow(untitled));
    inMenu(QStringLiteral("alt+d"), {QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    ASSERT_TRUE(waitForWindow(QStringLiteral("Format"))) << context();
    shot(QStringLiteral("format-window"));
    expectProjectWindowBehind("the Format window");
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitForFocus(QStringLiteral("Save Disc Image"))) << context();
    const QString image = home.filePath(QStringLiteral("Walk.iso"));
    key(QStringLiteral("ctrl+a"));
    type(image);
    key(QStringLiteral("Return"));
    // The image is complete once it has its name (it is written under another and renamed at the end)
    // and the program holds it open no more. The format's progress and its result box are both titled
    // "Vantaro", and the progress can still show with the keyboard for a moment after the image is
    // complete (a Return then goes to it, and the box that follows keeps the keyboard): a "Vantaro"
    // window seen with the keyboard before the image was complete is the progress, and the result box
    // is another, which keeps the keyboard for three looks running.
    const auto imageOpen = [&] {
        const QString target = QFileInfo(image).canonicalFilePath();
        QDir fds(QStringLiteral("/proc/%1/fd").arg(program.processId()));
        for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot))
            if (!target.isEmpty() && fd.symLinkTarget() == target)
                return true;
        return false;
    };
    const auto imageComplete = [&] { return QFileInfo(image).size() > 0 && !imageOpen(); };
    QStringList progress;
    QString box;
    int settled = 0;
    ASSERT_TRUE(waitFor([&] {
        const bool completeBefore = imageComplete();
        const QString focused = focusedWindow();
        const bool titled = !focused.isEmpty() && titleOf(focused) == QLatin1String("Vantaro");
        const bool completeAfter = imageComplete();
        if (titled && !completeAfter && !progress.contains(focused))
            progress << focused;
        const bool candidate = titled && completeBefore && !progress.contains(focused);
        settled = candidate && focused == box ? settled + 1 : candidate ? 1 : 0;
        box = candidate ? focused : QString();
        return settled >= 3;
    })) << "the progress was " << progress.join(u' ').toStdString() << "; " << context();
    shot(QStringLiteral("formatted"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitFor([&] { return focusedWindow() != box; })) << "the box is gone; " << context();
    clickIn(window(QStringLiteral("Format")), at::formatCancel);
    ASSERT_TRUE(waitForNoWindow(QStringLiteral("Format"))) << context();

    // The image, as independent readers see it: the track's title with its three chapters, two audio
    // streams and one subtitle stream, 16:9; the slideshow's of three slides fitted to the nine seconds
    // of the song.
    const ToolRun lsdvd = runTool(QStringLiteral("lsdvd"), {QStringLiteral("-c"), QStringLiteral("-v"), image});
    EXPECT_EQ(lsdvd.exitCode, 0) << lsdvd.output.toStdString();
    EXPECT_TRUE(lsdvd.output.contains(QRegularExpression(
        QStringLiteral("Title: 01, Length: 00:00:0[56]\\.\\d+ Chapters: 03, Cells: \\d+, Audio streams: 02, Subpictures: 01"))))
        << lsdvd.output.toStdString();
    EXPECT_TRUE(lsdvd.output.contains(QRegularExpression(QStringLiteral("Title: 01[^\\n]*\\n(\\s*VTS[^\\n]*\\n)?[^\\n]*Aspect ratio: 16/9"))))
        << lsdvd.output.toStdString();
    EXPECT_TRUE(lsdvd.output.contains(QRegularExpression(QStringLiteral("Title: 02, Length: 00:00:09\\.000 Chapters: 03"))))
        << lsdvd.output.toStdString();
    const ToolRun isoinfo = runTool(QStringLiteral("isoinfo"), {QStringLiteral("-i"), image, QStringLiteral("-l")});
    EXPECT_EQ(isoinfo.exitCode, 0) << isoinfo.output.toStdString();
    for (const char* file : {"VIDEO_TS.IFO;1", "VTS_01_1.VOB;1", "VTS_02_1.VOB;1"})
        EXPECT_TRUE(isoinfo.output.contains(QLatin1String(file))) << file << "\n" << isoinfo.output.toStdString();

    // Saved, then Quit ends the program with no question.
    ASSERT_NO_FATAL_FAILURE(focusProjectWindow(untitled));
    key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(waitForFocus(QStringLiteral("Save As"))) << context();
    key(QStringLiteral("ctrl+a"));
    type(home.filePath(QStringLiteral("Walk.qavproj")));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitForWindow(QStringLiteral("Walk"))) << context();
    ASSERT_NO_FATAL_FAILURE(focusProjectWindow(QRegularExpression(QStringLiteral("^Walk$"))));
    shot(QStringLiteral("saved"));
    key(QStringLiteral("ctrl+q"));
    ASSERT_TRUE(waitForExit()) << "Quit asked something; " << context();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << output.toStdString();
    QStringList asserted = assertionLines();

    // The next launch opens a new project; File > Open Recent brings the saved one back unchanged.
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(waitForFocus(QStringLiteral("Untitled"))) << context();
    inMenu(QStringLiteral("alt+f"), {QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Right")});
    shot(QStringLiteral("open-recent"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitForFocus(QStringLiteral("Walk"))) << "reopened with no change; " << context();
    ASSERT_TRUE(waitForNoWindow(QStringLiteral("Untitled"))) << context();
    shot(QStringLiteral("reopened"));
    // Under openbox the reopened window had the X server's focus, yet its Quit went untaken in 2 runs of
    // 3 (docs/build.md): the user clicks it, as after the other panels.
    ASSERT_NO_FATAL_FAILURE(focusProjectWindow(QRegularExpression(QStringLiteral("^Walk$"))));
    key(QStringLiteral("ctrl+q"));
    ASSERT_TRUE(waitForExit()) << "Quit asked something; " << context();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << output.toStdString();
    asserted += assertionLines();
    EXPECT_TRUE(asserted.isEmpty()) << asserted.join(u'\n').toStdString();
}

namespace {

// How many strings of the property-list tree name a slideshow (a new project already has some).
int slideshowNames(const QVariant& value)
{
    int n = 0;
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        for (const QVariant& v : map)
            n += slideshowNames(v);
    } else if (value.typeId() == QMetaType::QVariantList) {
        for (const QVariant& v : value.toList())
            n += slideshowNames(v);
    } else if (value.typeId() == QMetaType::QString) {
        n += value.toString().contains(QLatin1String("Slideshow"), Qt::CaseInsensitive) ? 1 : 0;
    }
    return n;
}

// The recovery case is a suite of its own, so that ctest runs it apart from the walk.
class ProgramWindowWalkRecovery : public ProgramWindowWalk {};

} // namespace

TEST_F(ProgramWindowWalkRecovery, UnsavedWorkKilledWithTheProgramIsOfferedAtTheNextLaunchAndSavedOnlyWhenTheAuthorSaves)
{
    // Copies every second, so that the test need not wait the minute a user's copies wait.
    const QString config = home.filePath(QStringLiteral(".config/Vantaro"));
    QDir().mkpath(config);
    ASSERT_TRUE(Platform::writePropertyListFile(QVariantMap{{QStringLiteral("AutosaveInterval"), 1}},
                                                config + QStringLiteral("/Vantaro.plist"), Platform::PropertyListFormat::XML));
    const QString recovery = home.filePath(QStringLiteral(".cache/Vantaro/Recovery"));
    const QString mine = home.filePath(QStringLiteral("Mine.qavproj"));
    const QRegularExpression mineTitle(QStringLiteral("^Mine\\*?$"));
    const auto context = [this] { return "focused \"" + focusedTitle().toStdString() + "\"; output:\n" + output.toStdString(); };
    const auto copies = [&] { return QDir(recovery).entryList({QStringLiteral("*.plist")}, QDir::Files); };
    const auto slideshows = [](const QString& project) {
        const std::optional<QVariantMap> data = DVDProjectBundle::readProjectData(project);
        return data ? slideshowNames(*data) : -1;
    };
    const auto savedBytes = [&] {
        QFile data(DVDProjectBundle::resourceItemPath(mine, QStringLiteral("ObjectDataB")));
        return data.open(QIODevice::ReadOnly) ? data.readAll() : QByteArray();
    };

    // A new project saved as the author's own bundle.
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(waitFor([&] { return focusedTitle() == QLatin1String("Welcome") || focusedTitle() == QLatin1String("Untitled"); }))
        << context();
    if (focusedTitle() == QLatin1String("Welcome")) {
        key(QStringLiteral("Return"));
        ASSERT_TRUE(waitForFocus(QStringLiteral("Untitled"))) << context();
    }
    key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(waitForFocus(QStringLiteral("Save As"))) << context();
    key(QStringLiteral("ctrl+a"));
    type(mine);
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitForWindow(QStringLiteral("Mine"))) << context();
    const QByteArray saved = savedBytes();
    ASSERT_FALSE(saved.isEmpty());
    const int before = slideshows(mine);
    ASSERT_GE(before, 0);
    // An unchanged project has no copy.
    programRunLoop(2500);
    EXPECT_TRUE(copies().isEmpty()) << copies().join(u' ').toStdString();

    // A change: within seconds the copy holds it, written whole in the program's cache; the author's
    // bundle is as it was saved.
    ASSERT_NO_FATAL_FAILURE(focusProjectWindow(mineTitle));
    key(QStringLiteral("ctrl+shift+t"));
    QString bundle;
    ASSERT_TRUE(waitFor([&] {
        if (copies().size() != 1)
            return false;
        bundle = recovery + u'/' + QFileInfo(copies().first()).completeBaseName() + QStringLiteral(".qavproj");
        return slideshows(bundle) > before;
    })) << context();
    EXPECT_EQ(savedBytes(), saved);
    EXPECT_EQ(QDir(home.path()).entryList({QStringLiteral("Mine*")}, QDir::AllEntries), QStringList{QStringLiteral("Mine.qavproj")});
    const qint64 killed = program.processId();
    ::kill(pid_t(killed), SIGKILL);
    ASSERT_TRUE(waitForExit()) << context();

    // The next launch offers the copy; its default button opens it as the author's project with the
    // changes not saved.
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(waitForFocus(QStringLiteral("Open the recovered project?"))) << context();
    shot(QStringLiteral("recovery-offer"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitForFocus(QStringLiteral("Mine*"))) << context();
    EXPECT_EQ(savedBytes(), saved);
    ASSERT_EQ(copies().size(), 1);
    const std::optional<QVariant> info = Platform::readPropertyListFile(recovery + u'/' + copies().first());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->toMap().value(QStringLiteral("Owner")).toLongLong(), program.processId()) << "killed " << killed;

    // Saving writes the recovered change into the author's bundle, and the copy goes.
    key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(waitForFocus(QStringLiteral("Mine"))) << context();
    EXPECT_TRUE(waitFor([&] { return slideshows(mine) > before; })) << before << " " << slideshows(mine);
    EXPECT_TRUE(waitFor([&] { return copies().isEmpty(); })) << copies().join(u' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(bundle));
    // File > Close of the saved project, the last one open: nothing is left to reach the program
    // through, and it ends.
    key(QStringLiteral("ctrl+w"));
    ASSERT_TRUE(waitForExit()) << "Close left the program running or asked something; " << context();
    EXPECT_EQ(program.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(assertionLines().isEmpty()) << assertionLines().join(u'\n').toStdString();
}
