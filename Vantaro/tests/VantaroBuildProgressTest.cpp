// The build's progress sheet in the program's window while a slideshow's transitions render: the bar
// and its text follow the rendering of each transition (the sheet's own bar changes its value several
// times while it names one transition), and the window's event loop keeps turning meanwhile. Return,
// typed on the sheet through the window system (xdotool), cancels nothing; Escape cancels the build.
// A disc a build here finishes is checked for its structure, as every disc the tests build.
#include "ProgramWindowFixture.h"
#include "../../Solvane/tests/Compiler/CompilerTestSupport.h"

#include "Application/VEZIAppDelegate.h"
#include "Commands/VEZIBuildCommands.h"
#include "Glaze/GlazeAttention.h"
#include "DataObjects/Menus/DVDTransition.h"
#include "DataObjects/OZRTextReporter.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDTransitionInterface.h"
#include "SlideShow/DVDSlide.h"
#include "UDFBridge/UI/BufferedProgressDisplay.h"
#include "UDFBridge/UI/ModalProgressSheet.h"
#include "Log/VEZIProjectLogModule.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectWorkspaceModule.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QScreen>
#include <QStandardPaths>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

namespace {

// Holds the build's thread at each report for which holdWhile(label, percent) answers true, until it
// answers false (asked again at each wake) or the hold is released: a moment of the build that is over
// in less than a turn of the test's look, or before the sheet has the keyboard, waits there for the
// test's real input. Reports from the main thread pass (it must go on to show them). Installed for the
// life of the object; holdWhile is asked on the build's thread.
class BuildHold {
public:
    explicit BuildHold(std::function<bool(const QString&, double)> holdWhile) : mHoldWhile(std::move(holdWhile))
    {
        BufferedProgressDisplay::setReportGate([this](const QString& label, int32_t part, int32_t total) {
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                return;
            // The percentage as the sheet's bar shows it, in tenths.
            const int64_t tenths = total > 0 ? std::clamp<int64_t>(int64_t(part) * 1000 / total, 0, 1000) : 0;
            std::unique_lock lock(mMutex);
            // Bounded only so that input that never comes fails the test rather than hangs it.
            mChanged.wait_for(lock, std::chrono::minutes(2),
                              [&] { return mReleased || !mHoldWhile(label, double(tenths) / 10.0); });
        });
    }
    ~BuildHold()
    {
        release();
        BufferedProgressDisplay::setReportGate({});
    }
    // After a change of what holdWhile reads.
    void wake()
    {
        const std::lock_guard lock(mMutex);
        mChanged.notify_all();
    }
    void release()
    {
        const std::lock_guard lock(mMutex);
        mReleased = true;
        mChanged.notify_all();
    }

private:
    std::function<bool(const QString&, double)> mHoldWhile;
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mReleased = false;
};

// Tells, once the program has handled it, each key pressed on a progress sheet or on its widgets.
class SheetKeysHandled : public QObject {
public:
    explicit SheetKeysHandled(std::function<void(int key)> handled) : mHandled(std::move(handled))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            if (auto* widget = qobject_cast<QWidget*>(receiver); widget && dynamic_cast<ModalProgressSheet*>(widget->window())) {
                const int key = static_cast<QKeyEvent*>(event)->key();
                QMetaObject::invokeMethod(this, [this, key] { mHandled(key); }, Qt::QueuedConnection);
            }
        return false;
    }

private:
    std::function<void(int key)> mHandled;
};

class ProgramBuildProgress : public ProgramWindowFixture {
protected:
    // A slideshow of three pictures, each of the first two dissolving into the next for two seconds.
    // keepFirstTrack leaves the new project's first track beside it.
    DVDOID dissolvingSlideshow(bool keepFirstTrack = false)
    {
        VEZIProject& project = *document->project();
        DVDTrackInterface tracks(project);
        if (!keepFirstTrack)
            EXPECT_TRUE(DVDDiskInterface(project).deleteTrack(tracks.getDiskTrackID(0))); // the empty track
        const DVDOID slideshow = DVDDiskInterface(project).newTrack(~0u, true);
        tracks.createEmptyStreamsForTrack(slideshow);
        DVDClipInterface clips(project);
        uint64_t at = 0;
        std::vector<DVDOID> slides;
        for (int i = 0; i < 3; ++i) {
            const QString file = home.filePath(QStringLiteral("slide%1.png").arg(i + 1));
            QImage image(720, 480, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 110, 170, 190));
            QPainter(&image).fillRect(QRect(100 + 150 * i, 100, 150, 150), Qt::white);
            EXPECT_TRUE(image.save(file));
            DVDOID asset = 0, unused = 0;
            DVDAssetFolderInterface(project).newAssetInMainFolder(file, &asset, &unused, 0, 0, true);
            const DVDOID clip = tracks.newSlideshowClip(slideshow, asset, at);
            EXPECT_TRUE(isValidOID(clip));
            slides.push_back(clip);
            at = clips.getClipEndTime(clip);
        }
        const uint64_t second = DVDDiskInterface(project).getDVDTimePerSecond();
        DVDSlide::setDurations(3 * second, slides, slideshow, &project);
        programRunUntilIdle();
        DVDTransitionInterface transitions(project);
        for (size_t k = 0; k + 1 < slides.size(); ++k) {
            clips.setSlideTransitionMode(slides[k], DVDTransition::kModeStill);
            programRunUntilIdle();
            transitions.setTransitionTypeKey(clips.getSlideTransitionID(slides[k]), QStringLiteral("Dissolve"), false);
            programRunUntilIdle();
            transitions.setTransitionDuration(clips.getSlideTransitionID(slides[k]), 2 * second);
            programRunUntilIdle();
        }
        DVDDiskInterface(project).setDiskStartupAction(slideshow);
        programRunUntilIdle();
        return slideshow;
    }
};

} // namespace

TEST_F(ProgramBuildProgress, TheSheetsBarFollowsEachTransitionAsItRenders)
{
    ASSERT_TRUE(isValidOID(dissolvingSlideshow()));

    // What the sheet's own widgets show at each change of its bar, and the turns of the event loop
    // while it names a transition.
    QPointer<ModalProgressSheet> sheet;
    std::map<QString, std::set<int>> valuesUnder;
    std::map<QString, int> turnsUnder;
    std::map<QString, std::set<QByteArray>> paintedUnder; // the bar's pixels on the screen
    // The screen is looked at once for each value the bar has come to (not by the clock: a fast machine
    // renders a transition in fewer tenths of a second than a slow one, but through the same values).
    int grabbedValue = -1;
    const auto label = [&]() -> QString {
        QLabel* field = sheet ? sheet->findChild<QLabel*>() : nullptr;
        return field ? field->text() : QString();
    };
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!sheet) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* s = dynamic_cast<ModalProgressSheet*>(w); s && s->isVisible())
                    sheet = s;
            if (!sheet && window)
                for (ModalProgressSheet* s : window->findChildren<ModalProgressSheet*>())
                    if (s->isVisible())
                        sheet = s;
            if (QProgressBar* bar = sheet ? sheet->findChild<QProgressBar*>() : nullptr)
                QObject::connect(bar, &QProgressBar::valueChanged, bar, [&](int value) {
                    const QString text = label();
                    if (text.contains(QStringLiteral("Transition")))
                        valuesUnder[text].insert(value);
                });
        }
        if (const QString text = label(); text.contains(QStringLiteral("Transition"))) {
            ++turnsUnder[text];
            QProgressBar* bar = sheet->findChild<QProgressBar*>();
            if (bar && bar->isVisible() && bar->value() != grabbedValue) {
                grabbedValue = bar->value();
                const QImage shown = bar->screen()->grabWindow(0, bar->mapToGlobal(QPoint()).x(), bar->mapToGlobal(QPoint()).y(),
                                                               bar->width(), bar->height()).toImage();
                paintedUnder[text].insert(QByteArray(reinterpret_cast<const char*>(shown.constBits()), shown.sizeInBytes()));
            }
        }
    });
    watch.start();
    const QString target = home.filePath(QStringLiteral("Build"));
    ASSERT_NO_FATAL_FAILURE(build(target));
    watch.stop();
    ASSERT_TRUE(QFileInfo::exists(target + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO")));

    QString seen;
    for (const auto& [text, turns] : turnsUnder)
        seen += QStringLiteral("\"%1\": %2 turns, %3 bar values, %4 pictures of the bar\n")
                    .arg(text)
                    .arg(turns)
                    .arg(valuesUnder[text].size())
                    .arg(paintedUnder[text].size());
    ASSERT_EQ(turnsUnder.size(), 2u) << "the sheet named both transitions:\n" << seen.toStdString();
    for (const auto& [text, turns] : turnsUnder) {
        SCOPED_TRACE(text.toStdString());
        // Sixty frames each: the bar moves with them (not only at the sheet's idle tick, twice a second),
        // and the screen shows it moving.
        EXPECT_GT(valuesUnder[text].size(), 20u) << seen.toStdString();
        EXPECT_GT(paintedUnder[text].size(), 3u) << seen.toStdString();
        EXPECT_GT(turns, 10) << "the window's event loop turns while the transition renders\n" << seen.toStdString();
    }
    std::printf("[ progress ] %s", qPrintable(seen));
}

TEST_F(ProgramBuildProgress, ReturnOnTheSheetCancelsNothingAndEscapeCancelsTheBuild)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    ASSERT_TRUE(isValidOID(dissolvingSlideshow()));
    const QString target = home.filePath(QStringLiteral("Build"));
    ASSERT_TRUE(QDir().mkpath(target));
    panels->chosenFiles = {target};
    panels->alerts.clear();
    const auto run = [](const QStringList& arguments) {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), arguments);
        xdotool.waitForFinished(10000);
        return QString::fromLatin1(xdotool.readAllStandardOutput()).trimmed();
    };

    // The build runs the sheet in a loop of its own: the keys go from a timer, each once the sheet has
    // the X server's focus. Return as soon as it has; Escape once a transition renders, which a build
    // cancelled by the Return would never have reached. The build waits for each key where it is sent
    // (at its first report for the Return, at the transition for the Escape) until the program has
    // handled it, however loaded the machine.
    std::atomic<bool> returned = false, escaped = false;
    BuildHold hold([&](const QString& label, double) {
        return !returned || (label.contains(QStringLiteral("Transition")) && !escaped);
    });
    SheetKeysHandled handled([&](int key) {
        if (key == Qt::Key_Return)
            returned = true;
        else if (key == Qt::Key_Escape)
            escaped = true;
        hold.wake();
    });
    QPointer<ModalProgressSheet> sheet;
    QString returnedAt, escapedAt;
    QTimer keys;
    keys.setInterval(20);
    QObject::connect(&keys, &QTimer::timeout, [&] {
        if (!sheet)
            for (ModalProgressSheet* s : window->findChildren<ModalProgressSheet*>())
                if (s->isVisible())
                    sheet = s;
        if (!sheet || !sheet->isVisible() || !escapedAt.isEmpty() ||
            run({"getwindowfocus", "-f"}).toULongLong() != qulonglong(sheet->winId()))
            return;
        if (returnedAt.isEmpty()) {
            returnedAt = sheet->textOfField_1();
            run({"key", "Return"});
        } else if (sheet->textOfField_1().contains(QStringLiteral("Transition"))) {
            escapedAt = sheet->textOfField_1();
            run({"key", "Escape"});
        }
    });
    keys.start();
    VEZIBuildCommands(*document).build();
    const bool ended = programWaitFor([&] { return !panels->alerts.empty(); }, 300000);
    hold.release();
    ASSERT_TRUE(ended);
    keys.stop();
    ASSERT_FALSE(returnedAt.isEmpty()) << "the sheet never had the keyboard";
    EXPECT_FALSE(escapedAt.isEmpty()) << "the build ended before its transitions, after the Return at \""
                                      << returnedAt.toStdString() << "\"";
    EXPECT_NE(panels->alerts.back().message, OZRTextReporter::mapErrCodeToNSString(0x41030007))
        << "Escape at \"" << escapedAt.toStdString() << "\" did not cancel the build";
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO")));
    std::printf("[ keys ] Return at \"%s\", Escape at \"%s\": \"%s\"\n", qPrintable(returnedAt), qPrintable(escapedAt),
                qPrintable(panels->alerts.back().message));
}

// At every step of a build the sheet holds all of its contents, lies on the screen, and cannot be
// resized (a window manager frames a resizable one with a handle along its bottom edge, which looked
// like the sheet being cut there).
TEST_F(ProgramBuildProgress, TheSheetFitsItsContentsAndTheScreenAtEveryStep)
{
    ASSERT_TRUE(isValidOID(dissolvingSlideshow()));

    QPointer<ModalProgressSheet> sheet;
    std::map<QString, QString> faultsUnder; // the step's text, what did not fit
    int looks = 0;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!sheet && window)
            for (ModalProgressSheet* s : window->findChildren<ModalProgressSheet*>())
                if (s->isVisible())
                    sheet = s;
        if (!sheet || !sheet->isVisible())
            return;
        ++looks;
        QLabel* field = sheet->findChild<QLabel*>();
        const QString step = field ? field->text() : QString();
        QStringList faults;
        if (sheet->minimumSize() != sheet->maximumSize())
            faults << QStringLiteral("resizable from %1x%2 to %3x%4")
                          .arg(sheet->minimumWidth()).arg(sheet->minimumHeight())
                          .arg(sheet->maximumWidth()).arg(sheet->maximumHeight());
        if (sheet->width() < sheet->minimumSizeHint().width() || sheet->height() < sheet->minimumSizeHint().height())
            faults << QStringLiteral("%1x%2 for contents of %3x%4").arg(sheet->width()).arg(sheet->height())
                          .arg(sheet->minimumSizeHint().width()).arg(sheet->minimumSizeHint().height());
        for (QWidget* child : sheet->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible() && !sheet->rect().contains(child->geometry()))
                faults << QStringLiteral("%1 reaches outside").arg(QString::fromLatin1(child->metaObject()->className()));
        const QRect screen = sheet->screen()->availableGeometry();
        if (!screen.contains(sheet->frameGeometry()))
            faults << QStringLiteral("frame %1,%2 %3x%4 off the screen %5x%6")
                          .arg(sheet->frameGeometry().x()).arg(sheet->frameGeometry().y())
                          .arg(sheet->frameGeometry().width()).arg(sheet->frameGeometry().height())
                          .arg(screen.width()).arg(screen.height());
        if (!faults.isEmpty())
            faultsUnder[step] = faults.join(QStringLiteral("; "));
    });
    watch.start();
    ASSERT_NO_FATAL_FAILURE(build(home.filePath(QStringLiteral("Build"))));
    watch.stop();
    EXPECT_GT(looks, 0) << "the sheet was seen";
    QString seen;
    for (const auto& [step, faults] : faultsUnder)
        seen += QStringLiteral("\"%1\": %2\n").arg(step, faults);
    EXPECT_TRUE(faultsUnder.empty()) << seen.toStdString();
}

// A title without video stops the build at its check, and the alert names it by its kind: a slideshow
// without slides is not called a track, and an empty track still is.
TEST_F(ProgramBuildProgress, AnEmptySlideshowStopsTheBuildAsASlideshowWithNoSlides)
{
    VEZIProject& project = *document->project();
    DVDTrackInterface tracks(project);
    const DVDOID emptyTrack = tracks.getDiskTrackID(0);
    const DVDOID slideshow = DVDDiskInterface(project).newTrack(~0u, true);
    tracks.createEmptyStreamsForTrack(slideshow);
    programRunUntilIdle();
    const QString target = home.filePath(QStringLiteral("Build"));
    ASSERT_TRUE(QDir().mkpath(target));

    struct Case {
        bool keepTrack;
        QString expected;
    };
    const Case cases[] = {
        {true, QStringLiteral("The track \"%1\" has no video.").arg(tracks.getTrackName(emptyTrack))},
        {false, QStringLiteral("The slideshow \"%1\" has no slides.").arg(tracks.getTrackName(slideshow))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        if (!c.keepTrack) {
            ASSERT_TRUE(DVDDiskInterface(project).deleteTrack(emptyTrack));
            programRunUntilIdle();
        }
        panels->chosenFiles = {target};
        panels->alerts.clear();
        VEZIBuildCommands(*document).build();
        ASSERT_TRUE(programWaitFor([&] { return !panels->alerts.empty(); }, 120000));
        QStringList said;
        for (const VEZIAlert& alert : panels->alerts)
            said << alert.message;
        EXPECT_TRUE(said.contains(c.expected)) << said.join(u'\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO")));
    }
}

namespace {

// A disc as an author makes one: a track whose movie the build encodes (the encoder servers run), the
// project's menu, and a slideshow whose two slides dissolve into the next.
class ProgramBuildCancel : public ProgramBuildProgress {
protected:
    bool startsEncoderServers() const override { return true; }

    void makeDisc()
    {
        VEZIProject& project = *document->project();
        const QString movie = home.filePath(QStringLiteral("phone.mp4"));
        ASSERT_TRUE(writePhoneMovie(movie, 16));
        DVDOID asset = 0, unused = 0;
        DVDAssetFolderInterface(project).newAssetInMainFolder(movie, &asset, &unused, 0, 0, false);
        auto* video = dynamic_cast<DVDVimoVideoAsset*>(MethodsFromInterfaceLayer(project).getDataObject(asset));
        ASSERT_NE(video, nullptr);
        video->doParse();
        EXPECT_TRUE(programAwait("the movie is parsed", [&] { return video->isReadyForUse(); }, 60000));
        programRunUntilIdle();
        populateFirstTrack(asset);
        ASSERT_TRUE(isValidOID(dissolvingSlideshow(true)));
    }
};

// What the project log's Build transcript shows.
QString buildLogText(VEZIProjectWorkspaceModule* workspace)
{
    auto* log = dynamic_cast<VEZIProjectLogModule*>(workspace->moduleWithClass(QStringLiteral("VEZIProjectLogModule")));
    return log && log->buildTextView() ? log->buildTextView()->toPlainText() : QString();
}

// What the build's sheet said, one entry a change of its first line.
struct SheetTrail {
    QStringList labels;
    void note(const QString& label)
    {
        if (labels.isEmpty() || labels.back() != label)
            labels << label;
    }
    QString text() const { return labels.join(QLatin1Char('\n')); }
};

} // namespace

// Cancel clicked on the sheet through the window system (xdotool's pointer, as the author's mouse) in
// each long phase of the build: the encode of the movie, a transition's rendering (at its start and at
// its last frames), the multiplexing and the menu's. The sheet of each build is on the project window.
// The build answers cancelled, its log says so and never says it finished, no disc is left, and the
// sheet names no phase after the one clicked in.
TEST_F(ProgramBuildCancel, AClickOnCancelInEachPhaseStopsTheBuildThere)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    ASSERT_NO_FATAL_FAILURE(makeDisc());
    const auto xdotool = [](const QStringList& arguments) {
        QProcess run;
        run.start(QStringLiteral("xdotool"), arguments);
        run.waitForFinished(10000);
        return QString::fromLatin1(run.readAllStandardOutput()).trimmed();
    };
    // One Disc > Build… into a new folder; the sheet's Cancel is clicked at the first look at which
    // clickNow(label, percent) answers true. Answers the log of the build.
    struct Run {
        SheetTrail trail;
        int clickedAt = -1;    // the trail's length at the click
        bool onWindow = false; // the sheet was a child of the project window
        double lastPercent = 0;
        QString log;
    };
    int builds = 0;
    const auto buildClicking = [&](const std::function<bool(const QString&, double)>& clickNow, Run& run) {
        const QString target = home.filePath(QStringLiteral("Build%1").arg(++builds));
        ASSERT_TRUE(QDir().mkpath(target));
        panels->chosenFiles = {target};
        panels->alerts.clear();
        const qsizetype logBefore = buildLogText(workspace).size();
        // The build waits at the moment until the click has come through to Cancel (or the build has
        // ended): however loaded the machine, the moment lasts until it is clicked in.
        BuildHold hold(clickNow);
        QPointer<ModalProgressSheet> sheet;
        QTimer watch;
        watch.setInterval(20);
        std::function<void()> look;
        bool focused = false; // the X server gives the sheet the keyboard: it is there to be clicked
        // A look at each turn of the timer and at each change of the bar (no frame of a transition is
        // missed).
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!sheet) {
                for (QWidget* w : QApplication::allWidgets())
                    if (auto* s = dynamic_cast<ModalProgressSheet*>(w); s && s->isVisible())
                        sheet = s;
                if (QProgressBar* bar = sheet ? sheet->findChild<QProgressBar*>() : nullptr)
                    QObject::connect(bar, &QProgressBar::valueChanged, bar, [&] { look(); });
                // After the sheet's own answer to the click: the build goes on having been told.
                if (QPushButton* cancel = sheet ? sheet->findChild<QPushButton*>() : nullptr)
                    QObject::connect(cancel, &QPushButton::clicked, cancel, [&] { hold.release(); });
            }
            if (sheet && sheet->isVisible() && !focused)
                focused = xdotool({"getwindowfocus", "-f"}).toULongLong() == qulonglong(sheet->winId());
            look();
        });
        look = [&] {
            if (!sheet || !sheet->isVisible())
                return;
            const QString label = sheet->textOfField_1();
            const double percent = sheet->percentText().toDouble();
            run.trail.note(label);
            run.onWindow = sheet->parentWidget() == window;
            if (label.startsWith(QStringLiteral("Rendering Untitled Slideshow, Transition 2")))
                run.lastPercent = std::max(run.lastPercent, percent);
            if (run.clickedAt >= 0 || !focused || !clickNow(label, percent))
                return;
            QPushButton* cancel = sheet->findChild<QPushButton*>();
            ASSERT_NE(cancel, nullptr);
            const QPoint at = cancel->mapToGlobal(cancel->rect().center());
            run.clickedAt = int(run.trail.labels.size());
            xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
            xdotool({"click", "1"});
        };
        watch.start();
        VEZIBuildCommands(*document).build();
        const bool ended = programWaitFor([&] { return !panels->alerts.empty(); }, 300000);
        hold.release();
        ASSERT_TRUE(ended);
        watch.stop();
        run.log = buildLogText(workspace).mid(logBefore);
        // Each build's sheet sits on the project window, the second's too (no window is active once the
        // first build's box has gone).
        EXPECT_TRUE(run.onWindow) << "the sheet is not on the project window";
        if (run.clickedAt < 0) {
            EXPECT_EQ(panels->alerts.back().message, OZRTextReporter::mapErrCodeToNSString(0x41030007)) << run.log.toStdString();
            CompilerTest::expectSoundBuiltDisc(target);
            return;
        }
        EXPECT_EQ(panels->alerts.back().message, OZRTextReporter::mapErrCodeToNSString(0x41030008))
            << run.trail.text().toStdString() << "\n" << run.log.toStdString();
        EXPECT_TRUE(run.log.contains(OZRTextReporter::mapErrCodeToNSString(0x41030008))) << run.log.toStdString();
        EXPECT_FALSE(run.log.contains(OZRTextReporter::mapErrCodeToNSString(0x41030007))) << run.log.toStdString();
        EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO")));
    };
    const auto startsWith = [](const char* prefix) {
        return [prefix](const QString& label, double) { return label.startsWith(QString::fromLatin1(prefix)); };
    };
    const auto expectNoneAfterTheClick = [](const Run& run, const QStringList& later) {
        for (const QString& after : run.trail.labels.mid(run.clickedAt))
            for (const QString& phase : later)
                EXPECT_FALSE(after.startsWith(phase)) << "\"" << after.toStdString() << "\" after the click\n"
                                                      << run.trail.text().toStdString();
    };

    // The encode first: the builds after it find the movie encoded.
    {
        SCOPED_TRACE("the encode");
        Run run;
        ASSERT_NO_FATAL_FAILURE(buildClicking(startsWith("Encoding"), run));
        ASSERT_GE(run.clickedAt, 0) << run.trail.text().toStdString();
        expectNoneAfterTheClick(run, {QStringLiteral("Rendering"), QStringLiteral("Multiplexing")});
    }
    // A whole build: where the bar stands at the last transition's last frame.
    Run whole;
    ASSERT_NO_FATAL_FAILURE(buildClicking([](const QString&, double) { return false; }, whole));
    ASSERT_GT(whole.lastPercent, 0) << whole.trail.text().toStdString();

    struct Moment {
        const char* what;
        std::function<bool(const QString&, double)> clickNow;
        QStringList later; // the phases that must not start after the click
    };
    const double lastFrames = whole.lastPercent - 1.0;
    const std::vector<Moment> moments{
        {"a transition's start", startsWith("Rendering Untitled Slideshow, Transition 1"),
         {QStringLiteral("Rendering Untitled Slideshow, Transition 2"), QStringLiteral("Multiplexing Untitled Slideshow")}},
        {"the last transition's last frames",
         [lastFrames](const QString& label, double percent) {
             return label.startsWith(QStringLiteral("Rendering Untitled Slideshow, Transition 2")) && percent >= lastFrames;
         },
         {QStringLiteral("Multiplexing Untitled Slideshow")}},
        {"the movie's multiplexing", startsWith("Multiplexing Untitled Track"), {QStringLiteral("Rendering")}},
        {"the menu's multiplexing", startsWith("Multiplexing Untitled Menu"), {QStringLiteral("Multiplexing Untitled Track")}},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.what);
        Run run;
        ASSERT_NO_FATAL_FAILURE(buildClicking(moment.clickNow, run));
        ASSERT_GE(run.clickedAt, 0) << "no click under " << moment.what << ":\n" << run.trail.text().toStdString();
        expectNoneAfterTheClick(run, moment.later);
        std::printf("[ cancel ] clicked under %s: %s\n", moment.what,
                    qPrintable(run.trail.labels.mid(run.clickedAt - 1).join(QStringLiteral(" | "))));
    }
    document->setDocumentEdited(false);
}

namespace {

// Whether the X window asks for attention, as a task bar reads it with xprop: the urgency bit of its
// WM_HINTS or the demands-attention state of its _NET_WM_STATE.
bool urgent(WId window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {"-id", QString::number(window), "WM_HINTS", "_NET_WM_STATE"});
    if (!xprop.waitForFinished(10000))
        return false;
    const QString hints = QString::fromLatin1(xprop.readAllStandardOutput());
    return hints.contains(QStringLiteral("urgency hint bit is set")) || hints.contains(QStringLiteral("_NET_WM_STATE_DEMANDS_ATTENTION"));
}

} // namespace

// A build that ends while another application's window is in front asks for the user's attention: the
// project window's urgency hint is set, and goes once the user comes back to the window. A build that
// ends while the program is in front asks nothing.
TEST_F(ProgramBuildProgress, ABuildEndingBehindAnotherApplicationAsksForTheUsersAttention)
{
    for (const char* tool : {"xdotool", "xprop", "xmessage"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    if (!programUnderWindowManager())
        GTEST_SKIP() << "only a window manager moves the keyboard between applications";
    ASSERT_TRUE(isValidOID(dissolvingSlideshow()));
    const WId projectWindow = window->winId();
    // Another application: a window of a program of its own on the same display.
    QProcess other;
    other.start(QStringLiteral("xmessage"), {"-title", "vantaro-stand-in", "another application"});
    ASSERT_TRUE(other.waitForStarted(10000));
    QString found;
    ASSERT_TRUE(programXdotool({"search", "--sync", "--name", "^vantaro-stand-in$"}, ProgramXdotoolWait::Blocking, &found));
    const QString otherWindow = found.section(u'\n', 0, 0);
    ASSERT_FALSE(otherWindow.isEmpty());

    // While the sheet shows, the other application is brought to the front (once) when leaveDuringRun.
    const auto buildInto = [&](const QString& name, bool leaveDuringRun) {
        const QString target = home.filePath(name);
        ASSERT_TRUE(QDir().mkpath(target));
        panels->chosenFiles = {target};
        panels->alerts.clear();
        bool leaving = false, leftWhileRunning = false;
        int askedWhileRunning = -1;
        // The build waits at its reports until the other application is in front (or that failed), so
        // it cannot end first however loaded the machine.
        std::atomic<bool> left = false;
        BuildHold hold([&](const QString&, double) { return leaveDuringRun && !left; });
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!leaveDuringRun || leaving)
                return;
            for (ModalProgressSheet* sheet : window->findChildren<ModalProgressSheet*>())
                if (QString focus; sheet->isVisible() && QApplication::applicationState() == Qt::ApplicationActive
                                   && programXdotool({"getwindowfocus", "-f"}, ProgramXdotoolWait::Blocking, &focus)
                                   && focus.toULongLong() == qulonglong(sheet->winId())) {
                    // Once the program has seen the keyboard go (the build goes on meanwhile), nothing
                    // may ask for attention while the run lasts: the sheet holds the flag off.
                    leaving = true;
                    leftWhileRunning = programXdotool({"windowactivate", "--sync", otherWindow})
                                       && programWaitFor([] { return QApplication::applicationState() != Qt::ApplicationActive; })
                                       && sheet->isVisible();
                    if (leftWhileRunning)
                        askedWhileRunning = Glaze::requestUserAttention(window);
                    left = true;
                    hold.wake();
                    return;
                }
        });
        watch.start();
        VEZIBuildCommands(*document).build();
        const bool ended = programWaitFor([&] { return !panels->alerts.empty(); }, 300000);
        hold.release();
        ASSERT_TRUE(ended);
        watch.stop();
        programRunUntilIdle();
        ASSERT_EQ(panels->alerts.back().message, OZRTextReporter::mapErrCodeToNSString(0x41030007)) << "the build succeeded";
        if (leaveDuringRun) {
            ASSERT_TRUE(leftWhileRunning) << "the build ended before the other application came to the front";
            EXPECT_EQ(askedWhileRunning, 0) << "asked for attention while the build ran";
        }
    };

    // The program has the X server's keyboard, taken from the other application as a user does.
    const auto activate = [&](const QString& id, bool ours) {
        ASSERT_TRUE(programXdotool({"windowactivate", "--sync", id}));
        ASSERT_TRUE(programWaitFor([&] { return (QApplication::applicationState() == Qt::ApplicationActive) == ours; }));
    };
    ASSERT_NO_FATAL_FAILURE(activate(otherWindow, false));
    ASSERT_NO_FATAL_FAILURE(activate(QString::number(projectWindow), true));
    ASSERT_NO_FATAL_FAILURE(buildInto(QStringLiteral("Behind"), true));
    EXPECT_NE(QApplication::applicationState(), Qt::ApplicationActive);
    EXPECT_TRUE(programWaitFor([&] { return urgent(projectWindow); })) << "the build's end asks for attention";
    // The user comes back: the request ends.
    ASSERT_NO_FATAL_FAILURE(activate(QString::number(projectWindow), true));
    EXPECT_TRUE(programWaitFor([&] { return !urgent(projectWindow); })) << "coming back ends the request";

    ASSERT_NO_FATAL_FAILURE(buildInto(QStringLiteral("InFront"), false));
    ASSERT_TRUE(programWaitFor([&] { return QApplication::applicationState() == Qt::ApplicationActive; }));
    programRunUntilIdle();
    EXPECT_FALSE(urgent(projectWindow)) << "a build ending in front asks nothing";
    other.kill();
    other.waitForFinished(10000);
}
